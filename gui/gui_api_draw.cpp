// Drawing layer: fills, outlines, pixels, lines and circles.
#include <cstdlib>
#include <cstring>

#include "gui_api.h"
#include "gui_api_state.h"

using namespace guiapi;

namespace {

// Writes bytes-per-pixel bytes of the value at a byte offset of the pixels.
inline void Put(SDL_Surface* s, size_t offset, Uint32 pixel)
{
    Uint8* p = static_cast<Uint8*>(s->pixels) + offset;
    switch (s->format->BytesPerPixel) {
        case 4:
            std::memcpy(p, &pixel, 4);
            break;
        case 3:
            p[0] = Uint8(pixel);
            p[1] = Uint8(pixel >> 8);
            p[2] = Uint8(pixel >> 16);
            break;
        case 2: {
            const Uint16 v = Uint16(pixel);
            std::memcpy(p, &v, 2);
            break;
        }
        default:
            p[0] = Uint8(pixel);
    }
}

// The direct writers refuse rectangles that begin before the surface as well
// as those that end past it.
bool DirectRectOk(const char* fn, SDL_Surface* s, const SDL_Rect& r)
{
    if (r.x < 0 || r.y < 0 || !EndsInside(s, r.x, r.y, r.w, r.h)) {
        RectError(fn, "Rect", r.x, r.y, r.w, r.h);
        return false;
    }
    return true;
}

// Holds the surface lock over a run of GuiDrawPixel calls, so that the
// drawing surface is encoded again once at the end rather than per pixel.
class Held {
public:
    explicit Held(SDL_Surface* s) : s_(s) { SDL_LockSurface(s_); }
    ~Held() { SDL_UnlockSurface(s_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    SDL_Surface* s_;
};

int FillChecked(const char* fn, SDL_Surface* s, SDL_Rect r, Uint32 pixel, int rotation)
{
    const int W = s->w, H = s->h;
    int x = r.x, y = r.y, w = r.w, h = r.h;
    if (rotation == 90) {
        x = W - r.h - r.y, y = r.x, w = r.h, h = r.w;
    } else if (rotation == 180) {
        x = W - r.w - r.x, y = H - r.h - r.y;
    } else if (rotation != 0) {
        x = r.y, y = H - r.w - r.x, w = r.h, h = r.w;
    }
    if (W < x + w || H < y + h) {
        RectError(fn, "Rect", x, y, w, h);
        return 0;
    }
    // Negative x or y pass: SDL clips them.
    SDL_Rect to{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_FillRect(s, &to, pixel);
    return 1;
}

}  // namespace

int GuiDrawFillRect(SDL_Surface* surface, SDL_Rect rect, Uint32 pixel)
{
    if (!surface) {
        NullSurface("GuiDrawFillRect");
        return 0;
    }
    return FillChecked("GuiDrawFillRect", surface, rect, pixel, 0);
}

int GuiDrawRotateFillRect(SDL_Surface* surface, SDL_Rect rect, Uint32 pixel, int rotation)
{
    if (!surface) return 0;
    return FillChecked("GuiDrawRotateFillRect", surface, rect, pixel, rotation);
}

int GuiDrawRect(SDL_Surface* surface, SDL_Rect rect, Uint32 outline, Uint32 fill, int fillFlag)
{
    const char* fn = "GuiDrawRect";
    if (!surface) {
        NullSurface(fn);
        return 0;
    }
    // An empty rectangle would put its outline on the row or column before it.
    if (rect.x < 0 || rect.y < 0 || rect.w == 0 || rect.h == 0 ||
        !EndsInside(surface, rect.x, rect.y, rect.w, rect.h)) {
        RectError(fn, "Rect", rect.x, rect.y, rect.w, rect.h);
        return 0;
    }
    if (fillFlag != 0) GuiDrawFillRect(surface, rect, fill);
    Held lock(surface);
    const size_t bpp = surface->format->BytesPerPixel, pitch = surface->pitch;
    const int x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.w - 1, y1 = rect.y + rect.h - 1;
    for (int x = x0; x <= x1; ++x) {
        Put(surface, size_t(y0) * pitch + size_t(x) * bpp, outline);
        Put(surface, size_t(y1) * pitch + size_t(x) * bpp, outline);
    }
    for (int y = y0; y <= y1; ++y) {
        Put(surface, size_t(y) * pitch + size_t(x0) * bpp, outline);
        Put(surface, size_t(y) * pitch + size_t(x1) * bpp, outline);
    }
    return 1;
}

namespace {

// What the direct writers share: the checks, the surface's lock when asked,
// and `write` once the surface has pixels.
template <typename Write>
int DirectWrite(const char* fn, SDL_Surface* surface, const SDL_Rect& rect, int lock, Write write)
{
    if (!surface) {
        NullSurface(fn);
        return 0;
    }
    if (!DirectRectOk(fn, surface, rect)) return 0;
    if (lock >= 1) SDL_LockSurface(surface);
    if (surface->pixels) write();
    if (lock >= 1) SDL_UnlockSurface(surface);
    return 1;
}

}  // namespace

int GuiDirectDrawFillRect(SDL_Surface* surface, SDL_Rect rect, Uint32 pixel, int lock)
{
    return DirectWrite("GuiDirectDrawFillRect", surface, rect, lock, [&] {
        if (rect.w <= 0 || rect.h <= 0) return;
        const size_t bpp = surface->format->BytesPerPixel;
        const size_t stride = size_t(surface->w) * bpp, row = size_t(rect.w) * bpp;
        const size_t offset = bpp * (size_t(surface->w) * rect.y + rect.x);
        for (size_t i = 0; i < rect.w; ++i) Put(surface, offset + i * bpp, pixel);
        Uint8* first = static_cast<Uint8*>(surface->pixels) + offset;
        for (int r = 1; r < rect.h; ++r) std::memcpy(first + size_t(r) * stride, first, row);
    });
}

int GuiDirectDrawClear(SDL_Surface* surface, SDL_Rect rect, int lock)
{
    return DirectWrite("GuiDirectDrawClear", surface, rect, lock, [&] {
        const size_t bpp = surface->format->BytesPerPixel;
        const size_t stride = size_t(surface->w) * bpp, row = size_t(rect.w) * bpp;
        Uint8* first = static_cast<Uint8*>(surface->pixels) + bpp * (size_t(surface->w) * rect.y + rect.x);
        // Pixel value 0: black with alpha 0.
        for (int r = 0; r < rect.h; ++r) std::memset(first + size_t(r) * stride, 0, row);
    });
}

void GuiDrawPixel(SDL_Surface* surface, int x, int y, Uint32 pixel)
{
    // Circles and lines near an edge reach past it: those points are skipped.
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return;
    Held lock(surface);
    if (surface->pixels) Put(surface, size_t(y) * surface->pitch + size_t(x) * surface->format->BytesPerPixel, pixel);
}

void __GuiDrawLine(SDL_Surface* surface, int x0, int y0, int x1, int y1, Uint32 pixel)
{
    if (!surface) return;
    Held lock(surface);
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Steps along the longer axis (y on a tie); the other moves when the
    // error runs out.
    const bool alongX = dx > dy;
    int x = x0, y = y0;
    int& major = alongX ? x : y;
    int& minor = alongX ? y : x;
    const int end = alongX ? x1 : y1, step = alongX ? sx : sy, side = alongX ? sy : sx;
    const int run = alongX ? dx : dy, rise = alongX ? dy : dx;
    for (int err = run / 2;; major += step) {
        GuiDrawPixel(surface, x, y, pixel);
        if (major == end) break;
        err -= rise;
        if (err < 0) {
            minor += side;
            err += run;
        }
    }
}

void GuiDrawLine(SDL_Surface* surface, int x0, int y0, int x1, int y1, Uint32 pixel)
{
    if (!surface) return NullSurface("GuiDrawLine");
    __GuiDrawLine(surface, x0, y0, x1, y1, pixel);
}

void GuiDrawCircle(SDL_Surface* surface, int cx, int cy, int radius, Uint32 outline, Uint32 fill, int fillFlag)
{
    if (!surface || radius < 0) return;
    Held lock(surface);
    int x = 0, y = radius, d = 3 - 2 * radius;
    while (x <= y) {
        if (fillFlag != 0) {
            __GuiDrawLine(surface, cx + x - 1, cy + y - 1, cx + x - 1, cy - y + 1, fill);
            __GuiDrawLine(surface, cx - x + 1, cy + y - 1, cx - x + 1, cy - y + 1, fill);
            __GuiDrawLine(surface, cx + y - 1, cy + x - 1, cx + y - 1, cy - x + 1, fill);
            __GuiDrawLine(surface, cx - y + 1, cy + x - 1, cx - y + 1, cy - x + 1, fill);
        }
        const int px[8] = {cx + x, cx - x, cx + x, cx - x, cx + y, cx - y, cx + y, cx - y};
        const int py[8] = {cy + y, cy + y, cy - y, cy - y, cy + x, cy + x, cy - x, cy - x};
        for (int i = 0; i < 8; ++i) GuiDrawPixel(surface, px[i], py[i], outline);
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}
