#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "file_write.h"
#include "panel_host.h"
#include "video_layer.h"

namespace zevplayer {

namespace {

// The whole picture at once: a reader never sees half of two pictures. For
// the panel's reader only, so not flushed to the disk.
bool ReplaceFile(const std::string& unitPath, const void* data, size_t size)
{
    BBReplaceOptions picture;
    picture.durable = false;
    return BBReplaceFile(BBPath(unitPath), data, size, picture);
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
