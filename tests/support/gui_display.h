// The GUI's display for tests, brought up through the display seam as the
// GUI process does at start: SDL on the panel's video driver (the dummy one
// in a sandbox with a panel), a video mode at the panel's size, the drawing
// surface over a buffer of its own (pitch width x 4), per-surface alpha 255
// and the colour key (colour 14: 1, 2, 3) on both surfaces, the display
// surface registered with the drawing layer. Images load only once a video
// mode exists, so a test that loads one brings the display up first.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <string>
#include <vector>

#include "display.h"
#include "gui_api.h"
#include "gui_app_base.h"
#include "gui_msg_ids.h"
#include "gui_resource.h"
#include "sandbox.h"
#include "system_msg.h"

namespace bbtest {

class GuiDisplay {
public:
    GuiDisplay()
    {
        BBDisplaySetVideoEnv();
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
            error_ = std::string("SDL_Init: ") + SDL_GetError();
            return;
        }
        sdl_ = true;
        if (!(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG)) {
            error_ = std::string("IMG_Init: ") + SDL_GetError();
            return;
        }
        SDL_ShowCursor(SDL_DISABLE);
        int w = 0, h = 0, bpp = 0;
        if (BBDisplayCurrentMode(&w, &h, &bpp) < 0) {
            error_ = "no current video mode";
            return;
        }
        screen_ = SDL_SetVideoMode(w, h, bpp, SDL_FULLSCREEN | SDL_NOFRAME | SDL_HWSURFACE);
        if (!screen_) {
            error_ = std::string("SDL_SetVideoMode: ") + SDL_GetError();
            return;
        }
        key_ = GetColor(screen_, GUI_COLOR_KEY);
        GuiSetAlpha(screen_, 255);
        GuiSetColorKey(screen_, key_);
        const SDL_PixelFormat* f = screen_->format;
        const int bytes = bpp / 8;
        pixels_ = bbMemAlloc(w * h * bytes);
        drawing_ = SDL_CreateRGBSurfaceFrom(pixels_, w, h, bpp, w * bytes, f->Rmask, f->Gmask, f->Bmask, f->Amask);
        if (!drawing_) {
            error_ = std::string("CreateRGBSurface: ") + SDL_GetError();
            return;
        }
        GuiSetAlpha(drawing_, 255);
        GuiSetColorKey(drawing_, key_);
        GuiSetScreenSurface(screen_);
    }
    ~GuiDisplay()
    {
        GuiSetScreenSurface(nullptr);
        __GuiPanReset();
        if (drawing_) SDL_FreeSurface(drawing_);
        if (pixels_) bbMemFree(pixels_);
        if (sdl_) {
            IMG_Quit();
            SDL_Quit();  // frees the display surface
        }
    }
    GuiDisplay(const GuiDisplay&) = delete;
    GuiDisplay& operator=(const GuiDisplay&) = delete;

    bool ok() const { return drawing_ && screen_; }
    const std::string& error() const { return error_; }
    SDL_Surface* screen() const { return screen_; }
    SDL_Surface* drawing() const { return drawing_; }
    Uint32 key() const { return key_; }  // 0xFF010203

private:
    bool sdl_ = false;
    SDL_Surface* screen_ = nullptr;
    SDL_Surface* drawing_ = nullptr;
    void* pixels_ = nullptr;
    Uint32 key_ = 0;
    std::string error_;
};

// A unit with a panel and the GUI's display up on it.
struct PanelUnit {
    Sandbox box{std::vector<std::string>{"--lcd"}};
    GuiDisplay display;
};

// An off-screen surface in the display's format: bytes blue, green, red,
// alpha (0xAARRGGBB), pitch width x 4, filled with `fill`.
inline SDL_Surface* MakeSurface(int w, int h, Uint32 fill = 0)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    if (s) {
        auto* p = static_cast<Uint32*>(s->pixels);
        for (int i = 0; i < w * h; ++i) p[i] = fill;
    }
    return s;
}

inline Uint32& PixelAt(SDL_Surface* s, int x, int y)
{
    return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
}

// How many pixels of `box` on `s` are other than `colour`.
inline int Other(SDL_Surface* s, const SDL_Rect& box, Uint32 colour)
{
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) n += PixelAt(s, x, y) != colour;
    return n;
}

// A touch of a screen in this process: pressed and released at (x, y).
template <class Screen>
void Touch(Screen& screen, int x, int y)
{
    screen.onMouseEvent(GuiMouseEvent{GUI_MSG_ID_UI_MOUSE_DOWN, x, y, 0, {}});
    screen.onMouseEvent(GuiMouseEvent{GUI_MSG_ID_UI_MOUSE_UP, x, y, 0, {}});
}

// The pixels of `r` on `s`, row by row.
inline std::vector<Uint32> Pixels(SDL_Surface* s, const SDL_Rect& r)
{
    std::vector<Uint32> out;
    out.reserve(size_t(r.w) * size_t(r.h));
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) out.push_back(PixelAt(s, x, y));
    return out;
}

}  // namespace bbtest
