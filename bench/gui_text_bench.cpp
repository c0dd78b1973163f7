// Text drawing against SDL_ttf's rendering alone: GuiDrawUnicodeStringAlign
// of a 20-character label (render, place, blend onto the surface, free)
// against TTF_RenderUNICODE_Blended of the same text and font (render,
// free), interleaved in the same run (target: within 1.3x). The label is
// drawn on an off-screen surface and on the GUI's drawing surface after a
// first update (which SDL keeps run-length encoded: each locked write
// encodes it again).
//   gui_text_bench [N]
#include <cstdio>
#include <vector>

#include "gui_bench.h"

using bbbench::Median;
using bbbench::Micros;

int main(int argc, char** argv)
{
    const int rounds = bbbench::Rounds(argc, argv, 2000);
    bbtest::PanelUnit unit;
    if (!bbbench::DisplayUp(unit, "gui_text_bench")) return 1;
    bbbench::Fonts fonts;
    if (fonts.opened != GUI_FONT_COUNT) {
        std::fprintf(stderr, "gui_text_bench: the unit's font did not open\n");
        return 1;
    }
    SDL_Surface* drawing = unit.display.drawing();
    SDL_Surface* offscreen = bbtest::MakeSurface(480, 320, 0xFF202020);
    GuiDrawFillRect(drawing, SDL_Rect{0, 0, 480, 320}, GetColor(drawing, 16));
    GuiUpdateRect(drawing, SDL_Rect{0, 0, 480, 320});

    TTF_Font* font = fonts.table[GetFontIndex(16)];
    const char* ascii = "Recording definition";  // 20 characters
    Uint16 label[21];
    for (int i = 0; i < 21; ++i) label[i] = Uint16(ascii[i]);
    Uint32 colour = 0;
    GetColorRGBA(&colour, 0);
    const SDL_Rect box{39, 42, 380, 52};
    std::vector<double> draw, onDrawing, render;
    for (int i = 0; i < rounds; ++i) {
        render.push_back(Micros([&] {
            SDL_Surface* s = TTF_RenderUNICODE_Blended(font, label, SDL_Color{255, 255, 255, 0});
            SDL_FreeSurface(s);
        }));
        draw.push_back(Micros([&] { GuiDrawUnicodeStringAlign(offscreen, box, font, label, colour, 1, 0); }));
        if (i % 10 == 0)
            onDrawing.push_back(Micros([&] { GuiDrawUnicodeStringAlign(drawing, box, font, label, colour, 1, 0); }));
    }
    const double r = Median(render), d = Median(draw), e = Median(onDrawing);
    std::printf("Text drawing, DejaVu Sans 16 pt, \"%s\", %d interleaved rounds, medians\n", ascii, rounds);
    std::printf("  TTF_RenderUNICODE_Blended alone           %8.1f us\n", r);
    std::printf("  GuiDrawUnicodeStringAlign, off-screen     %8.1f us\n", d);
    std::printf("  ratio                                     %8.2fx  (target <= 1.30x)%s\n", d / r,
                d / r <= 1.3 ? "" : "  MISSED");
    std::printf("  GuiDrawUnicodeStringAlign, drawing surface %7.1f us  (%.2fx; includes SDL's encoding)\n", e, e / r);
    SDL_FreeSurface(offscreen);
    return 0;
}
