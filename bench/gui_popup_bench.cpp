// A question popup (the card-format question: background, icon, title,
// two lines, Yes and No) built, drawn whole, shown and deleted, against
// decoding its four picture files alone (IMG_Load and SDL_DisplayFormatAlpha)
// in the same run; target within 1.5x. And one frame of the upgrade
// animation from its kept frames against the same frame read from its file
// and drawn; target within 0.2x. Runs are interleaved; median and p99 of
// N rounds (default 200).
//   gui_popup_bench [N]
#include <cstdio>
#include <string>
#include <vector>

#include "bbroot.h"
#include "gui_api.h"
#include "gui_bench.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "window_callbacks.h"

using bbbench::DecodePictures;
using bbbench::Micros;
using bbbench::PrintFigures;
using bbbench::PrintRatio;
using bbbench::Summarise;

int main(int argc, char** argv)
{
    const int rounds = bbbench::Rounds(argc, argv, 200);
    bbtest::PanelUnit unit;
    if (!bbbench::DisplayUp(unit, "gui_popup_bench")) return 1;
    SDL_Surface* surface = unit.display.drawing();
    bbbench::Fonts fontTable;
    FontTable* fonts = &fontTable.table;
    std::vector<std::string> files;
    for (int image : {312, 327, 313, 315}) files.push_back(BBPath(GetImagePath(image)));

    ImageInfo frame{};
    frame.id = 3004;
    frame.x = 206, frame.y = 100, frame.w = 68, frame.h = 68;
    frame.image = frame.focusImage = 348;
    DrawUpgradeLoadAnimation(surface, fonts, &frame, 3, 0);  // the frames decoded once

    std::vector<double> popup, decode, cached, loaded;
    for (int r = 0; r < rounds; ++r) {
        popup.push_back(Micros([&] {
            CWindowBase* w = BuildFormatConfirmPopup(surface, fonts, 0, 0, 480, 320, 400, 401);
            w->DrawAll(0);
            w->UpdateArea();
            delete w;
        }));
        decode.push_back(Micros([&] { DecodePictures(files); }));
        frame.focusImage = 348;
        cached.push_back(Micros([&] { DrawUpgradeLoadAnimation(surface, fonts, &frame, 3, 0); }));
        loaded.push_back(Micros([&] {
            SDL_Surface* image = nullptr;
            GuiLoadImage(&image, GetImagePath(348));
            if (image) {
                GuiDrawImage(surface, SDL_Rect{206, 100, 0, 0}, image);
                GuiFreeSurface(image);
            }
        }));
    }
    const auto p = Summarise(popup), d = Summarise(decode), c = Summarise(cached), l = Summarise(loaded);
    std::printf("%d interleaved rounds: median / p99\n", rounds);
    PrintFigures("question popup built, drawn, shown", p);
    PrintFigures("decoding its 4 pictures alone", d);
    PrintRatio(p.median, d.median, 1.5);
    PrintFigures("upgrade frame from the kept frames", c);
    PrintFigures("the same frame read from its file", l);
    PrintRatio(c.median, l.median, 0.2);
    return 0;
}
