// Inside the drawing layer: its module state and report lines.
#pragma once
#include <SDL.h>

namespace guiapi {

SDL_Surface* ScreenSurface();  // null until GuiSetScreenSurface
Uint32 ColourKey();            // the value of the last GuiSetColorKey

// One line on the console, unconditionally, with no prefix of its own.
void Report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "[GuiApi] <fn> - Null surface" / "[GuiApi] <fn> - Null image surfae".
void NullSurface(const char* fn);
void NullImage(const char* fn);
// "[GuiApi] <fn> - <what> error. x:%d,y:%d,w:%d,h:%d".
void RectError(const char* fn, const char* what, int x, int y, int w, int h);

// x + w and y + h within the surface (the layer's own bounds check).
inline bool EndsInside(const SDL_Surface* s, int x, int y, int w, int h)
{
    return x + w <= s->w && y + h <= s->h;
}

}  // namespace guiapi
