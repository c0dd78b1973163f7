// Drawing layer: module state, surface and colour operations, image loading
// and the display-engine device.
#include <SDL_image.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bbroot.h"
#include "framebuffer.h"
#include "gui_api.h"
#include "gui_api_state.h"
#include "trace.h"

namespace {

// Holds the state the drawing layer shares (the screen surface, the last colour key, the
// display-engine descriptor) and wraps SDL calls on single surfaces. The update operations fetch
// the screen through ScreenSurface() and skip their copy while it is null, so GuiSetScreenSurface
// has to come first for anything to be copied. The report helpers in guiapi also serve the other
// drawing files and pass everything to one log call.
SDL_Surface* g_screen = nullptr;
Uint32 g_colourKey = 0;
int g_dispFd = -1;

}  // namespace

namespace guiapi {

SDL_Surface* ScreenSurface()
{
    return g_screen;
}

Uint32 ColourKey()
{
    return g_colourKey;
}

void Report(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    BBLogV(0, 0, nullptr, fmt, ap);
    va_end(ap);
}

void NullSurface(const char* fn)
{
    Report("[GuiApi] %s - Null surface\n", fn);
}

void NullImage(const char* fn)
{
    Report("[GuiApi] %s - Null image surfae\n", fn);
}

void RectError(const char* fn, const char* what, int x, int y, int w, int h)
{
    Report("[GuiApi] %s - %s error. x:%d,y:%d,w:%d,h:%d\n", fn, what, x, y, w, h);
}

}  // namespace guiapi

using namespace guiapi;

void GuiSetScreenSurface(SDL_Surface* screen)
{
    g_screen = screen;
    // On a host the pan presents this surface in the sandbox's framebuffer.
    if (screen)
        BBFbSetSource(screen->pixels, screen->pitch, screen->w, screen->h);
    else
        BBFbSetSource(nullptr, 0, 0, 0);
}

void GuiSetAlpha(SDL_Surface* surface, int alpha)
{
    if (!surface) return NullSurface("GuiSetAlpha");
    SDL_SetAlpha(surface, SDL_SRCALPHA | SDL_RLEACCEL, Uint8(alpha));
}

void GuiSetColorKey(SDL_Surface* surface, Uint32 key)
{
    // One key is kept for the whole layer, so ColourKey() returns the key set last, whichever
    // surface it was set on.
    g_colourKey = key;
    SDL_SetColorKey(surface, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
}

Uint32 GuiGetColor(SDL_Surface* surface, Uint32 colour)
{
    if (!surface) {
        NullSurface("GuiGetColor");
        return 0;
    }
    // Red sits in the low byte of the colour: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
    Uint32 pixel = SDL_MapRGB(surface->format, Uint8(colour), Uint8(colour >> 8), Uint8(colour >> 16));
    // The display has no alpha mask: every colour made here is opaque.
    if (surface->format->BytesPerPixel == 4) pixel |= 0xFF000000u;
    return pixel;
}

int GuiGetBpp(SDL_Surface* surface)
{
    if (!surface) {
        NullSurface("GuiGetBpp");
        // The result counts bytes, not bits, and a null surface still yields a usable nonzero
        // size.
        return 3;
    }
    return surface->format->BytesPerPixel;
}

void* GuiGetPixels(SDL_Surface* surface)
{
    return surface ? surface->pixels : nullptr;
}

void GuiLockSurface(SDL_Surface* surface, int lock)
{
    // Zero and negative values unlock, so each call with 1 needs a matching call with 0.
    if (lock >= 1)
        SDL_LockSurface(surface);
    else
        SDL_UnlockSurface(surface);
}

void GuiFreeSurface(SDL_Surface* surface)
{
    if (!surface) return NullSurface("GuiFreeSurface");
    SDL_FreeSurface(surface);
}

void GuiLoadImage(SDL_Surface** out, const char* path)
{
    *out = nullptr;
    if (!path) {
        Report("IMG_Load path NULL\n");
        return;
    }
    SDL_Surface* loaded = IMG_Load(BBPath(path).c_str());
    if (!loaded) {
        Report("IMG_Load: %s(%s)\n", SDL_GetError(), path);
        return;
    }
    *out = SDL_DisplayFormatAlpha(loaded);  // null before a video mode exists
    if (!*out) Report("IMG_Load: %s(%s)\n", SDL_GetError(), path);
    // The converted surface is a separate copy, so the loaded one is freed whether or not the
    // conversion worked; the caller owns *out.
    SDL_FreeSurface(loaded);
}

void GuiLoadImageRect(SDL_Surface** out, const char* path, SDL_Rect* rect)
{
    GuiLoadImage(out, path);
    // After a failed load the rectangle keeps its old contents, so callers should test *out first.
    if (*out && rect) *rect = SDL_Rect{0, 0, Uint16((*out)->w), Uint16((*out)->h)};
}

int GuiDispOpen()
{
    // A second open keeps the descriptor already held and reports success, so one GuiDispClose
    // undoes any number of opens.
    if (g_dispFd >= 0) return 0;
    g_dispFd = open(BBPath("/dev/disp").c_str(), O_RDWR | O_CLOEXEC);
    if (g_dispFd < 0) {
        std::fprintf(stderr, "Can't open /dev/disp(%s)\n", std::strerror(errno));
        return -1;
    }
    return 0;
}

int GuiDispClose()
{
    if (g_dispFd < 0) return 0;
    close(g_dispFd);
    g_dispFd = -1;
    return 0;
}
