// The clock screen saver: its first full draw (background, clock face,
// digits, colon, date, the whole screen updated) against the 500-ms refresh
// of a new second within the minute, which redraws and updates only the
// colon; target within 0.2x. Runs are interleaved; median and p99 of N
// rounds (default 200).
//   gui_saver_bench [N]
#include <cstdio>
#include <ctime>
#include <vector>

#include "gui_api.h"
#include "gui_bench.h"
#include "recording.h"

using bbbench::Micros;
using bbbench::PrintFigures;
using bbbench::Summarise;

int main(int argc, char** argv)
{
    const int rounds = bbbench::Rounds(argc, argv, 200);
    bbtest::PanelUnit unit;
    if (!bbbench::DisplayUp(unit, "gui_saver_bench")) return 1;
    SDL_Surface* surface = unit.display.drawing();
    bbbench::Fonts fontTable;
    FontTable* fonts = &fontTable.table;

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
        first.push_back(Micros([&] { DrawScreenSaver(surface, fonts, full); }));
        refresh.push_back(Micros([&] { DrawScreenSaver(surface, fonts, tick); }));
    }
    const auto f = Summarise(first), k = Summarise(refresh);
    std::printf("%d interleaved rounds: median / p99\n", rounds);
    PrintFigures("clock's first full draw", f);
    PrintFigures("refresh, only the colon changed", k);
    bbbench::PrintRatio(k.median, f.median, 0.2);
    return 0;
}
