// The clock screen saver: its first full draw (background, clock face,
// digits, colon, date, the whole screen updated) against the 500-ms refresh
// of a new second within the minute, which redraws and updates only the
// colon; target within 0.2x. Runs are interleaved; median and p99 of N
// rounds (default 200).
//   gui_saver_bench [N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench_timing.h"
#include "gui_api.h"
#include "gui_resource.h"
#include "recording.h"
#include "sandbox.h"
#include "support/gui_display.h"

using bbbench::Micros;
using bbbench::Summarise;

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    bbtest::PanelUnit unit;
    if (!unit.display.ok()) {
        std::fprintf(stderr, "gui_saver_bench: no display: %s\n", unit.display.error().c_str());
        return 1;
    }
    SDL_Surface* surface = unit.display.drawing();
    FontTable fonts{};
    GuiFontTableOpen(&fonts);

    ScreenSaverInfo full{};
    full.type = 1;
    full.start = 1;
    full.w = 480, full.h = 320;
    const time_t t = 1798366810;  // 10:20:10
    gmtime_r(&t, &full.now);
    full.last = full.now;
    ScreenSaverInfo tick = full;
    tick.start = 0;
    const time_t next = t + 1;
    gmtime_r(&next, &tick.now);

    std::vector<double> first, refresh;
    for (int r = 0; r < rounds; ++r) {
        first.push_back(Micros([&] { DrawScreenSaver(surface, &fonts, full); }));
        refresh.push_back(Micros([&] { DrawScreenSaver(surface, &fonts, tick); }));
    }
    const auto f = Summarise(first), k = Summarise(refresh);
    std::printf("%d interleaved rounds: median / p99\n", rounds);
    std::printf("  clock's first full draw              %9.1f / %9.1f us\n", f.median, f.p99);
    std::printf("  refresh, only the colon changed      %9.1f / %9.1f us\n", k.median, k.p99);
    std::printf("  ratio %.2fx (target 0.2x)\n", f.median > 0 ? k.median / f.median : 0.0);
    GuiFontTableClose(&fonts);
    return 0;
}
