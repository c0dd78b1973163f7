// Drawing layer: the update operations and the framebuffer pan.
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "framebuffer.h"
#include "gui_api.h"
#include "gui_api_state.h"

using namespace guiapi;

namespace {

// Opened by the first pan and kept; < 0 while not open.
int g_fbFd = -1;
// Filled when the framebuffer is opened and handed to every pan after that, until __GuiPanReset
// forces a new read.
struct fb_var_screeninfo g_var;

// SDL's own update of a surface; SDL dereferences its video device even for
// a surface that is not the screen, so only while video is up.
void SdlUpdate(SDL_Surface* surface, int x, int y, int w, int h)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_UpdateRect(surface, Sint32(x), Sint32(y), Uint32(w), Uint32(h));
}

void SdlFlip(SDL_Surface* surface)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_Flip(surface);
}

// Updates one area in a fixed order: SDL's own update, the optional copy to the screen surface,
// then the pan, which must come last to present what was copied. It takes two names because the
// null and rectangle reports name different functions.
int UpdateArea(const char* nullName, const char* rectName, SDL_Surface* surface, int x, int y, int w, int h, int copy)
{
    if (!surface) {
        Report("[GuiApi] %s - Null surface\n", nullName);
        return -1;
    }
    if (!EndsInside(surface, x, y, w, h)) {
        RectError(rectName, "Rect", x, y, w, h);
        return -1;
    }
    SdlUpdate(surface, x, y, w, h);
    SDL_Surface* screen = ScreenSurface();
    // Without a screen surface the copy is skipped without an error, and the pan still runs.
    if (copy > 0 && screen) {
        SDL_Rect src{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
        // The area keeps its position on the screen. SDL writes the clipped rectangle back into
        // dst, so it needs a copy of its own.
        SDL_Rect dst = src;
        SDL_BlitSurface(surface, &src, screen, &dst);
    }
    return __GuiPanDisplay();
}

// The whole-surface form of UpdateArea: it needs no rectangle check, and the copy lands at the
// screen's top left, where SDL clips whatever does not fit.
int UpdateSurface(const char* name, SDL_Surface* surface, bool copy)
{
    if (!surface) {
        NullSurface(name);
        return -1;
    }
    SdlFlip(surface);
    SDL_Surface* screen = ScreenSurface();
    if (copy && screen) {
        SDL_Rect src{0, 0, Uint16(surface->w), Uint16(surface->h)};
        SDL_Rect dst = src;
        SDL_BlitSurface(surface, &src, screen, &dst);
    }
    return __GuiPanDisplay();
}

}  // namespace

int __GuiUpdateArea(SDL_Surface* surface, int x, int y, int w, int h, int copy)
{
    return UpdateArea("GuiUpdateArea", "__GuiUpdateArea", surface, x, y, w, h, copy);
}

int __GuiUpdateRect(SDL_Surface* surface, SDL_Rect rect, int copy)
{
    return UpdateArea("GuiUpdateRect", "__GuiUpdateRect", surface, rect.x, rect.y, rect.w, rect.h, copy);
}

int GuiUpdateArea(SDL_Surface* surface, int x, int y, int w, int h)
{
    return __GuiUpdateArea(surface, x, y, w, h, 1);
}

int GuiUpdateRect(SDL_Surface* surface, SDL_Rect rect)
{
    return __GuiUpdateRect(surface, rect, 1);
}

int GuiUpdateAreaNoCopy(SDL_Surface* surface, int x, int y, int w, int h)
{
    return __GuiUpdateArea(surface, x, y, w, h, 0);
}

int GuiUpdateRectNoCopy(SDL_Surface* surface, SDL_Rect rect)
{
    return __GuiUpdateRect(surface, rect, 0);
}

int GuiUpdateSurface(SDL_Surface* surface)
{
    return UpdateSurface("GuiUpdateSurface", surface, true);
}

int GuiUpdateSurfaceNoCopy(SDL_Surface* surface)
{
    return UpdateSurface("GuiUpdateSurface", surface, false);
}

void GuiCopyRectToScreen(SDL_Surface* surface, SDL_Rect rect)
{
    SDL_Surface* screen = ScreenSurface();
    // This only copies: nothing is panned here, so the caller follows it with GuiPanDisplay or an
    // update call.
    if (!screen) return;
    SDL_Rect dst = rect;
    SDL_BlitSurface(surface, &rect, screen, &dst);
}

int __GuiPanDisplay()
{
    // The device is opened on the first pan, not at startup, and later pans go straight to
    // BBFbPan.
    if (g_fbFd < 0) {
        char dev[32];
        std::snprintf(dev, sizeof dev, "/dev/fb%d", 0);
        g_fbFd = BBFbOpen(dev);
        if (g_fbFd < 0) {
            Report("/dev/fb0 open failed\n");
            return -1;
        }
        if (BBFbVarInfo(g_fbFd, &g_var) < 0) {
            Report("Failed FBIOGET_VSCREENINFO\n");
            close(g_fbFd);
            // Closing and resetting here lets the next pan try the whole open again instead of
            // using a g_var that was never filled.
            g_fbFd = -1;
            return -1;
        }
        // These fields are set once per open, after the read that would overwrite them, and stay
        // in g_var for the later pans.
        g_var.reserved[0] = 0;
        g_var.reserved[1] = 0;
        g_var.reserved[2] = 480;
        g_var.reserved[3] = 320;
    }
    if (BBFbPan(g_fbFd, &g_var) == 0) return 0;
    // ESHUTDOWN is left out of the log but still returns -1. The test must directly follow the
    // pan, before another call can change errno.
    if (errno != ESHUTDOWN) Report("Failed FBIOPAN_DISPLAY\n");
    return -1;
}

int GuiPanDisplay()
{
    return __GuiPanDisplay();
}

void __GuiPanReset()
{
    if (g_fbFd >= 0) close(g_fbFd);
    // With the descriptor back at -1, the next pan opens the device and reads g_var again.
    g_fbFd = -1;
}
