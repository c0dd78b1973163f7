// A question popup (the card-format question: background, icon, title,
// two lines, Yes and No) built, drawn whole, shown and deleted, against
// decoding its four picture files alone (IMG_Load and SDL_DisplayFormatAlpha)
// in the same run; target within 1.5x. And one frame of the upgrade
// animation from its kept frames against the same frame read from its file
// and drawn; target within 0.2x. Runs are interleaved; median and p99 of
// N rounds (default 200).
//   gui_popup_bench [N]
#include <SDL_image.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bbroot.h"
#include "bench_timing.h"
#include "gui_api.h"
#include "gui_resource.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "sandbox.h"
#include "support/gui_display.h"
#include "window_callbacks.h"

using bbbench::Micros;
using bbbench::Summarise;

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    bbtest::PanelUnit unit;
    if (!unit.display.ok()) {
        std::fprintf(stderr, "gui_popup_bench: no display: %s\n", unit.display.error().c_str());
        return 1;
    }
    SDL_Surface* surface = unit.display.drawing();
    FontTable fonts{};
    GuiFontTableOpen(&fonts);
    std::vector<std::string> files;
    for (int image : {312, 327, 313, 315}) files.push_back(BBPath(GetImagePath(image)));

    ImageInfo frame{};
    frame.id = 3004;
    frame.x = 206, frame.y = 100, frame.w = 68, frame.h = 68;
    frame.image = frame.focusImage = 348;
    DrawUpgradeLoadAnimation(surface, &fonts, &frame, 3, 0);  // the frames decoded once

    std::vector<double> popup, decode, cached, loaded;
    for (int r = 0; r < rounds; ++r) {
        popup.push_back(Micros([&] {
            CWindowBase* w = BuildFormatConfirmPopup(surface, &fonts, 0, 0, 480, 320, 400, 401);
            w->DrawAll(0);
            w->UpdateArea();
            delete w;
        }));
        decode.push_back(Micros([&] {
            for (const std::string& f : files) {
                SDL_Surface* raw = IMG_Load(f.c_str());
                SDL_Surface* image = raw ? SDL_DisplayFormatAlpha(raw) : nullptr;
                if (raw) SDL_FreeSurface(raw);
                if (image) SDL_FreeSurface(image);
            }
        }));
        frame.focusImage = 348;
        cached.push_back(Micros([&] { DrawUpgradeLoadAnimation(surface, &fonts, &frame, 3, 0); }));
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
    std::printf("  question popup built, drawn, shown   %9.1f / %9.1f us\n", p.median, p.p99);
    std::printf("  decoding its 4 pictures alone        %9.1f / %9.1f us\n", d.median, d.p99);
    std::printf("  ratio %.2fx (target 1.5x)\n", d.median > 0 ? p.median / d.median : 0.0);
    std::printf("  upgrade frame from the kept frames   %9.1f / %9.1f us\n", c.median, c.p99);
    std::printf("  the same frame read from its file    %9.1f / %9.1f us\n", l.median, l.p99);
    std::printf("  ratio %.2fx (target 0.2x)\n", l.median > 0 ? c.median / l.median : 0.0);
    GuiFontTableClose(&fonts);
    return 0;
}
