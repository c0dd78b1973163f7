// What the GUI's benches share: the rounds asked for on the command line, a
// unit with a panel and the GUI's display up, the unit's fonts, the pictures
// decoded as the drawing layer's loader decodes them, and the figure lines.
#pragma once
#include <SDL_image.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "gui_resource.h"
#include "sandbox.h"
#include "support/gui_display.h"

namespace bbbench {

// The rounds of a run: the first argument (at least `least`), else `fallback`.
inline int Rounds(int argc, char** argv, int fallback, int least = 10)
{
    return argc > 1 ? std::max(least, std::atoi(argv[1])) : fallback;
}

// Whether the unit's display came up; when not, the reason under the bench's name.
inline bool DisplayUp(const bbtest::PanelUnit& unit, const char* bench)
{
    if (unit.display.ok()) return true;
    std::fprintf(stderr, "%s: no display: %s\n", bench, unit.display.error().c_str());
    return false;
}

// The unit's fonts, open for the bench's life.
struct Fonts {
    Fonts() { opened = GuiFontTableOpen(&table); }
    ~Fonts() { GuiFontTableClose(&table); }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    FontTable table{};
    int opened = 0;
};

// Each file read and converted to the display's format with per-pixel alpha
// (IMG_Load and SDL_DisplayFormatAlpha), then freed.
inline void DecodePictures(const std::vector<std::string>& files)
{
    for (const std::string& f : files) {
        SDL_Surface* raw = IMG_Load(f.c_str());
        SDL_Surface* image = raw ? SDL_DisplayFormatAlpha(raw) : nullptr;
        if (raw) SDL_FreeSurface(raw);
        if (image) SDL_FreeSurface(image);
    }
}

// "  LABEL   median / p99 us", the figures in one column.
inline void PrintFigures(const char* label, const Figures& f)
{
    std::printf("  %-37s%9.1f / %9.1f us\n", label, f.median, f.p99);
}

// "  ratio R.RRx (target T.Tx)": `measured` over `reference` (0 without a reference).
inline void PrintRatio(double measured, double reference, double target)
{
    std::printf("  ratio %.2fx (target %.1fx)\n", reference > 0 ? measured / reference : 0.0, target);
}

}  // namespace bbbench
