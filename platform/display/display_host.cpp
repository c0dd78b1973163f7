#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/wait.h>

#include "bbroot.h"
#include "board_io.h"
#include "display.h"
#include "panel_host.h"
#include "process.h"

namespace {

// A driver name SDL 1.2 does not know: SDL_Init fails as on a unit without
// a framebuffer.
constexpr const char* kNoPanelDriver = "nopanel";

std::mutex g_windowLock;
pid_t g_window = -1;

}  // namespace

void BBDisplaySetVideoEnv()
{
    // Never fbcon (it would take the host's console) nor x11.
    setenv("SDL_VIDEODRIVER", BBDisplayPresent() ? "dummy" : kNoPanelDriver, 1);
    setenv("SDL_FBDEV", BBPath("/dev/fb0").c_str(), 1);
    setenv("SDL_NOMOUSE", "1", 1);
}

int BBDisplayCurrentMode(int* width, int* height, int* bpp)
{
    // The dummy driver reports 0x0x8, which no video mode accepts: the
    // panel's own description holds the mode.
    BBPanel p;
    if (!BBPanelRead(&p)) return -1;
    *width = p.xres;
    *height = p.yres;
    *bpp = p.bpp;
    return 0;
}

int BBDisplayPresent()
{
    return BBFileExists("/sim/lcd") ? 1 : 0;
}

void BBDisplayWindowStart()
{
    const char* wanted = std::getenv("BB_LCD_WINDOW");
    const char* display = std::getenv("DISPLAY");
    if (!wanted || std::string(wanted) != "1" || !display || !*display || !BBDisplayPresent()) return;
    std::lock_guard<std::mutex> lock(g_windowLock);
    if (g_window > 0) return;
    g_window = BBSpawn(BBPath("/mnt/blackbox/bin/bbsim"), {"bbsim", "lcd", "window"});
}

void BBDisplayWindowStop()
{
    std::lock_guard<std::mutex> lock(g_windowLock);
    if (g_window <= 0) return;
    ::kill(g_window, SIGTERM);
    while (::waitpid(g_window, nullptr, 0) < 0 && errno == EINTR) {}
    g_window = -1;
}
