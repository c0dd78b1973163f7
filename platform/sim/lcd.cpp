// bbsim screen / lcd pixel: what the simulated LCD shows. The panel is
// sim/lcd, the GUI's framebuffer dev/fb0 and the player's video layer
// sim/lcd.video (same size and byte order; missing, it is black). Per pixel
// the LCD shows the video where the framebuffer holds the colour key
// (1, 2, 3), elsewhere the framebuffer over the video by its alpha a:
// (f*a + v*(255-a) + 127) / 255 per channel. --osd gives the framebuffer
// itself.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bbsim.h"
#include "board_io.h"
#include "display.h"
#include "lcd_view.h"
#include "lcd_window.h"
#include "panel_host.h"
#include "png_file.h"
#include "touch_sim.h"

namespace {

bool ReadLcd(BBLcdImage* lcd)
{
    if (BBLcdRead(lcd)) return true;
    std::fprintf(stderr, "bbsim: the unit has no panel\n");
    return false;
}

bool WritePng(const std::string& path, const BBLcdImage& lcd, bool osd)
{
    const int channels = osd ? 4 : 3;
    std::vector<uint8_t> rows(size_t(lcd.width) * size_t(lcd.height) * size_t(channels));
    for (size_t i = 0; i < lcd.fb.size(); ++i) {
        const uint32_t p = osd ? lcd.fb[i] : BBLcdShown(lcd.fb[i], lcd.video[i]);
        uint8_t* out = &rows[i * size_t(channels)];
        out[0] = uint8_t(p >> 16);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p);
        if (osd) out[3] = uint8_t(p >> 24);
    }
    if (BBPngWrite(path, lcd.width, lcd.height, channels, rows.data())) return true;
    std::fprintf(stderr, "bbsim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

std::atomic<bool> g_windowStop{false};

void StopWindow(int)
{
    g_windowStop = true;
}

// bbsim lcd window [--scale N]: until the window is closed or the program
// is asked to end.
int LcdWindow(const bbsim::Args& args)
{
    int scale = 1;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--scale" && i + 1 < args.size() && bbsim::ParseInt(args[i + 1], 1, 8, &scale))
            ++i;
        else
            return bbsim::Usage("lcd");
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "bbsim: no DISPLAY for the LCD window\n");
        return 2;
    }
    if (!BBDisplayPresent()) {
        std::fprintf(stderr, "bbsim: the unit has no panel\n");
        return 2;
    }
    // The GUI that starts the window runs SDL on its dummy driver: this one
    // is a window of the host's display.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_FBDEV");
    unsetenv("SDL_NOMOUSE");
    std::signal(SIGTERM, StopWindow);
    std::signal(SIGINT, StopWindow);
    BBLcdWindow window;
    if (!window.Open(scale)) {
        std::fprintf(stderr, "bbsim: cannot open the LCD window: %s\n", SDL_GetError());
        return 1;
    }
    window.Run(&g_windowStop);
    return 0;
}

}  // namespace

BBSIM_COMMAND(screen, "FILE.png [--osd]", "save what the LCD shows (--osd: the framebuffer, RGBA)")
{
    bool osd = false;
    std::string file;
    for (const auto& a : args) {
        if (a == "--osd")
            osd = true;
        else if (file.empty() && !a.empty() && a[0] != '-')
            file = a;
        else
            return bbsim::Usage("screen");
    }
    if (file.empty()) return bbsim::Usage("screen");
    BBLcdImage lcd;
    if (!ReadLcd(&lcd)) return 2;
    return WritePng(file, lcd, osd) ? 0 : 1;
}

BBSIM_COMMAND(lcd, "pixel X Y [--osd] | window [--scale N]",
              "one pixel the LCD shows, rrggbb (--osd: the framebuffer word, aarrggbb); the LCD in an x11 window")
{
    if (!args.empty() && args[0] == "window") return LcdWindow(args);
    if (args.empty() || args[0] != "pixel") return bbsim::Usage("lcd");
    bool osd = false;
    std::vector<std::string> xy;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--osd")
            osd = true;
        else
            xy.push_back(args[i]);
    }
    if (xy.size() != 2) return bbsim::Usage("lcd");
    BBLcdImage lcd;
    if (!ReadLcd(&lcd)) return 2;
    int x = 0, y = 0;
    if (!bbsim::ParseInt(xy[0], 0, lcd.width - 1, &x) || !bbsim::ParseInt(xy[1], 0, lcd.height - 1, &y)) {
        std::fprintf(stderr, "bbsim: %s %s lies outside the %dx%d panel\n", xy[0].c_str(), xy[1].c_str(), lcd.width,
                     lcd.height);
        return 2;
    }
    const size_t i = size_t(y) * size_t(lcd.width) + size_t(x);
    if (osd)
        std::printf("%08x\n", lcd.fb[i]);
    else
        std::printf("%06x\n", BBLcdShown(lcd.fb[i], lcd.video[i]));
    return 0;
}

BBSIM_STATE(lcd)
{
    BBPanel panel;
    if (!BBPanelRead(&panel)) {
        out << "lcd: none\n";
        return;
    }
    out << "lcd: " << panel.xres << "x" << panel.yres << "x" << panel.bpp << ", touch readers: " << BBTouchReaderCount()
        << "\n";
}
