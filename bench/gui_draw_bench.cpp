// The drawing layer against SDL's own blitter, in a unit with a panel and
// the GUI's display up (SDL's dummy driver, the host pan into dev/fb0):
//  - the blend kernel (GuiIndirectDrawImage) of a 480 x 320 image with
//    per-pixel alpha onto the drawing surface, against SDL_BlitSurface of the
//    same image onto the same surface (target: within 1.5x);
//  - a full-screen GuiUpdateRect (copy to the display surface and the pan)
//    against one full-screen SDL_BlitSurface of the drawing surface to the
//    display surface (target: within 3x).
// Runs are interleaved; medians of N rounds (default 300) are printed.
//   gui_draw_bench [N]
#include <cstdio>
#include <vector>

#include "gui_bench.h"

namespace {

// A full-screen image as GuiLoadImage makes it: the display's format with
// per-pixel alpha, every alpha from 0 to 255 across it.
SDL_Surface* AlphaImage()
{
    SDL_Surface* raw = bbtest::MakeSurface(480, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x)
            bbtest::PixelAt(raw, x, y) =
                Uint32((x + y) % 256) << 24 | Uint32(x % 256) << 16 | Uint32(y % 256) << 8 | 0x40;
    SDL_Surface* image = SDL_DisplayFormatAlpha(raw);
    SDL_FreeSurface(raw);
    return image;
}

}  // namespace

using bbbench::Median;
using bbbench::Micros;

int main(int argc, char** argv)
{
    const int rounds = bbbench::Rounds(argc, argv, 300);
    bbtest::PanelUnit unit;
    if (!bbbench::DisplayUp(unit, "gui_draw_bench")) return 1;
    SDL_Surface* drawing = unit.display.drawing();
    SDL_Surface* screen = unit.display.screen();
    SDL_Surface* image = AlphaImage();
    if (!image) {
        std::fprintf(stderr, "gui_draw_bench: no image: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_Rect whole{0, 0, 480, 320};
    GuiDrawFillRect(drawing, whole, GuiGetColor(drawing, 0x808080));
    if (GuiUpdateRect(drawing, whole) != 0) {  // opens the framebuffer, encodes the drawing surface
        std::fprintf(stderr, "gui_draw_bench: the first update failed\n");
        return 1;
    }

    std::vector<double> kernel, sdlBlend, update, sdlCopy;
    for (int i = 0; i < rounds; ++i) {
        kernel.push_back(Micros([&] { GuiIndirectDrawImage(drawing, SDL_Rect{0, 0, 0, 0}, image); }));
        sdlBlend.push_back(Micros([&] {
            SDL_Rect to = whole;
            SDL_BlitSurface(image, nullptr, drawing, &to);
        }));
        update.push_back(Micros([&] { GuiUpdateRect(drawing, whole); }));
        sdlCopy.push_back(Micros([&] {
            SDL_Rect from = whole, to = whole;
            SDL_BlitSurface(drawing, &from, screen, &to);
        }));
    }
    const double k = Median(kernel), b = Median(sdlBlend), u = Median(update), c = Median(sdlCopy);
    std::printf("Drawing layer, 480x320x32, %d interleaved rounds, medians\n", rounds);
    std::printf("  blend kernel (GuiIndirectDrawImage)   %9.1f us\n", k);
    std::printf("  SDL_BlitSurface, per-pixel alpha      %9.1f us\n", b);
    std::printf("  ratio                                 %9.2fx  (target <= 1.50x)%s\n", k / b,
                k / b <= 1.5 ? "" : "  MISSED");
    std::printf("  GuiUpdateRect, copy and host pan      %9.1f us\n", u);
    std::printf("  SDL_BlitSurface, drawing to display   %9.1f us\n", c);
    std::printf("  ratio                                 %9.2fx  (target <= 3.00x)%s\n", u / c,
                u / c <= 3.0 ? "" : "  MISSED");
    SDL_FreeSurface(image);
    return 0;
}
