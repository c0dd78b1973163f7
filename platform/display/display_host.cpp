#include <cstdlib>
#include <string>

#include "bbroot.h"
#include "board_io.h"
#include "display.h"
#include "panel_host.h"

namespace {

// A driver name SDL 1.2 does not know: SDL_Init fails as on a unit without
// a framebuffer.
constexpr const char* kNoPanelDriver = "nopanel";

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
