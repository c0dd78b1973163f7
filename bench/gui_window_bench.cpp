// A window of 12 image buttons drawn whole (CWindowBase::DrawAll), which
// reads and converts each button's PNG again at every draw, against only
// decoding the same 12 files (IMG_Load and SDL_DisplayFormatAlpha) in the
// same run. Target: the window within 1.5x of the decoding. Runs are
// interleaved; medians of N rounds (default 100) are printed.
//   gui_window_bench [N]
#include <cstdio>
#include <string>
#include <vector>

#include "bbroot.h"
#include "gui_bench.h"
#include "gui_window.h"

using bbbench::Median;
using bbbench::Micros;

int main(int argc, char** argv)
{
    const int rounds = bbbench::Rounds(argc, argv, 100);
    bbtest::PanelUnit unit;
    if (!bbbench::DisplayUp(unit, "gui_window_bench")) return 1;
    bbbench::Fonts fonts;
    CWindowBase window(1, "bench", 0, 0, 480, 320, unit.display.drawing(), &fonts.table);
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        const int image = 20 + i;  // twelve images of the table
        ButtonInfo b{};
        b.id = i;
        b.x = (i % 4) * 120, b.y = (i / 4) * 100, b.w = 120, b.h = 100;
        b.bgColor = b.selectBgColor = b.focusBgColor = -1;
        b.imageX = b.x, b.imageY = b.y;
        b.image = b.selectImage = b.focusImage = image;
        b.text = b.selectText = b.focusText = -1;
        window.AddComponent(GUI_COMPONENT_BUTTON, &b);
        files.push_back(BBPath(GetImagePath(image)));
    }
    std::vector<double> draw, decode;
    for (int r = 0; r < rounds; ++r) {
        draw.push_back(Micros([&] { window.DrawAll(0); }));
        decode.push_back(Micros([&] { bbbench::DecodePictures(files); }));
    }
    const double d = Median(draw), c = Median(decode);
    std::printf("Window of 12 image buttons, %d interleaved rounds, medians\n", rounds);
    std::printf("  DrawAll (reads every PNG)          %9.1f us\n", d);
    std::printf("  decoding the 12 PNGs alone         %9.1f us\n", c);
    bbbench::PrintRatio(d, c, 1.5);
    return 0;
}
