/*
 * Reads the framebuffer and video files into pixel arrays and blends single pixels of the two on
 * request.
 */
#include "lcd_view.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "panel_host.h"

namespace {

constexpr uint32_t kColourKey = 0x010203;

std::vector<uint32_t> ReadWords(const std::string& unitPath, size_t count)
{
    // Starts as zeros, so a missing or short file leaves the remaining pixels 0; surplus bytes are
    // ignored.
    std::vector<uint32_t> words(count, 0);
    std::string bytes;
    if (!BBReadFile(unitPath, &bytes)) return words;
    const size_t n = std::min(bytes.size() / 4, count);
    for (size_t i = 0; i < n; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i;
        words[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return words;
}

}  // namespace

bool BBLcdRead(BBLcdImage* lcd)
{
    BBPanel panel;
    if (!BBPanelRead(&panel)) return false;
    lcd->width = panel.xres;
    lcd->height = panel.yres;
    const size_t count = size_t(panel.xres) * size_t(panel.yres);
    {
        // Under the pan's lock (framebuffer_host.cpp): one whole frame.
        const int lock = open(BBPath("/dev/fb0").c_str(), O_RDONLY | O_CLOEXEC);
        // Shared, so several readers can hold it together while a pan's exclusive lock waits.
        // Closing the descriptor releases it.
        if (lock >= 0) flock(lock, LOCK_SH);
        lcd->fb = ReadWords("/dev/fb0", count);
        if (lock >= 0) close(lock);
    }
    lcd->video = ReadWords("/sim/lcd.video", count);
    return true;
}

uint32_t BBLcdShown(uint32_t f, uint32_t v)
{
    // Compared without the alpha byte, so the key works at any alpha.
    if ((f & 0xFFFFFF) == kColourKey) return v & 0xFFFFFF;
    const uint32_t a = f >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t fc = (f >> shift) & 0xFF, vc = (v >> shift) & 0xFF;
        // Adding 127 rounds to nearest: fc 200, vc 100 and a 128 give (25600 + 12700 + 127) / 255
        // = 150.
        out |= ((fc * a + vc * (255 - a) + 127) / 255) << shift;
    }
    return out;
}
