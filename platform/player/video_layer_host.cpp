#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "panel_host.h"
#include "video_layer.h"

namespace zevplayer {

namespace {

// Writes the whole file beside its final name and renames it there, so a
// reader never sees half of two pictures.
bool ReplaceFile(const std::string& unitPath, const void* data, size_t size)
{
    const std::string path = BBPath(unitPath);
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool ok = close(fd) == 0 && done == size;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool VideoLayerPanel(PanelSize* out)
{
    BBPanel panel;
    if (!BBPanelRead(&panel)) return false;
    if (out) *out = PanelSize{std::min(panel.xres, 4096), std::min(panel.yres, 4096)};
    return true;
}

bool VideoLayerWrite(const uint8_t* bgra, int width, int height)
{
    return ReplaceFile("/sim/lcd.video", bgra, size_t(width) * size_t(height) * 4);
}

bool VideoLayerWriteState(const std::string& text)
{
    return ReplaceFile("/sim/lcd.video.state", text.data(), text.size());
}

void VideoLayerClear()
{
    unlink(BBPath("/sim/lcd.video").c_str());
}

}  // namespace zevplayer
