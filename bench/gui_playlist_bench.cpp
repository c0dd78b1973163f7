// Entering the file-list screen (the play list prepared: both cards scanned,
// the play list made, the screen entered and its first page drawn) on a
// card of 4,000 recordings, against the file list's own scan and play-list
// build of the same card plus the same entry on a card of 4 recordings:
// what the screen adds must not grow with the list (target: within 1.3x).
// Interleaved rounds in one run, medians.
//   gui_playlist_bench [ROUNDS]   (default 20)
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench_cards.h"
#include "file_list.h"
#include "gui_app_base.h"
#include "gui_bench.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "play_list.h"
#include "system_msg.h"
#include "trace.h"

using bbbench::Median;
using bbbench::Micros;

namespace {

// `count` drive recordings, two channels a minute, in the folder.
void Fill(const std::string& dir, int count)
{
    mkdir(dir.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        const time_t t = 1704067200 + time_t(i / 2) * 60;
        bbbench::MakeEmptyFile(dir + "/" + bbbench::RecordingName(t, "INF", i % 2 ? '2' : '1'));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = bbbench::Rounds(argc, argv, 20, 3);
    bbtest::PanelUnit unit;
    if (!bbbench::DisplayUp(unit, "gui_playlist_bench")) return 1;
    const std::string card = unit.box.path("/mnt/mmc");
    mkdir(card.c_str(), 0755);
    const std::string big = card + "/INF.4000", small = card + "/INF.4", folder = card + "/INF";
    Fill(big, 4000);
    Fill(small, 4);

    GuiContextInit();
    Gui().drawingSurface = unit.display.drawing();
    GuiFontTableOpen(&Gui().fontTable);
    SystemMessageInit(0x45b00000 + getpid(), "playlist-bench");
    FileListInit();
    CreateApps();
    PlayListInfoInit();
    FILE* quiet = std::fopen("/dev/null", "w");
    BBLogSetStream(quiet);

    auto use = [&](const std::string& dir) { return std::rename(dir.c_str(), folder.c_str()) == 0; };
    auto unuse = [&](const std::string& dir) { return std::rename(folder.c_str(), dir.c_str()) == 0; };
    auto enter = [&] {
        PreparePlayList(0);
        SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
    };
    auto drain = [] {
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0)
            if (m.data) bbMemFree(m.data);
    };
    std::vector<double> entering, scanning, entering4;
    int listed = 0, listed4 = 0;
    for (int r = 0; r < rounds; ++r) {
        if (!use(big)) break;
        entering.push_back(Micros(enter));
        listed = GetPlayListInfo()->totalNum;
        GuiGetApp(GUI_APP_ID_PLAY_LIST)->Exit();
        scanning.push_back(Micros([] {
            PlaySDScanInit(0);
            MakePlayList(0, 1);
        }));
        unuse(big);
        use(small);
        entering4.push_back(Micros(enter));
        listed4 = GetPlayListInfo()->totalNum;
        GuiGetApp(GUI_APP_ID_PLAY_LIST)->Exit();
        unuse(small);
        drain();
    }
    BBLogSetStream(stdout);
    std::fclose(quiet);
    DeleteAllApps();
    FileListDeinit();
    SystemMessageRemove();
    GuiFontTableClose(&Gui().fontTable);
    GuiContextDeinit();

    const double e = Median(entering), s = Median(scanning), e4 = Median(entering4);
    std::printf("%d interleaved rounds, medians (%d and %d entries listed)\n", rounds, listed, listed4);
    std::printf("  entering the file list, 4,000 recordings     %10.1f us\n", e);
    std::printf("  the file list's scan and play list of them   %10.1f us\n", s);
    std::printf("  entering the file list, 4 recordings         %10.1f us\n", e4);
    bbbench::PrintRatio(e, s + e4, 1.3);
    return listed == 4000 && listed4 == 4 ? 0 : 1;
}
