// The file-list screen in the real velmo on a panel sandbox whose card holds
// short recordings: the test plays the supervisor (it reads type 1000),
// sends touches (2007, 2008) and timer expiries (2019) and checks regions of
// what the panel shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ipc_ids.h"
#include "ipc_msg.h"
#include "media_files.h"
#include "screen_check.h"
#include "velmo_unit.h"

namespace {

using bbtest::Png;
using bbtest::VelmoUnit;
using namespace std::chrono_literals;

const char* const kSuite = "GuiPlayList";

std::string Name(const char* day, int second, const char* prefix, int channel = 1, const char* ext = "avi")
{
    char name[64];
    std::snprintf(name, sizeof name, "%s_1200%02d_%s_%d.%s", day, second, prefix, channel, ext);
    return name;
}

// A unit whose first card holds six drive and two event recordings.
class PlayUnit {
public:
    PlayUnit()
    {
        for (int i = 0; i < 6; ++i) Put("INF", Name("20240101", 10 * i, "INF"));
        for (int i = 0; i < 2; ++i) Put("EVENT", Name("20240102", 10 * i, "EVT"));
    }
    void Put(const std::string& folder, const std::string& name)
    {
        ASSERT_TRUE(bbtest::PutMedia(unit_.box().root(), "front.avi", "/mnt/mmc/" + folder + "/" + name));
    }
    VelmoUnit& unit() { return unit_; }

    bool Settle() { return unit_.Settle(); }
    void Touch(int x, int y) { unit_.Touch(x, y); }
    Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit_.box(), kSuite, state); }
    // The ids velmo sent the supervisor, but for the touches' 1053, until `last` came.
    // `last` itself is kept in lastRequest.
    std::vector<int> RequestsUntil(int last, std::chrono::milliseconds timeout = 20s)
    {
        std::vector<int> ids;
        const auto end = std::chrono::steady_clock::now() + timeout;
        IPC_MSG m;
        while (std::chrono::steady_clock::now() < end && unit_.Receive(IPC_MSG_TYPE_TARSK, &m, 1s)) {
            if (m.id == IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE) continue;
            ids.push_back(m.id);
            if (m.id == last) {
                lastRequest = m;
                break;
            }
        }
        return ids;
    }
    IPC_MSG lastRequest{};

    // A touch that the playback screen may take only to show its hidden
    // window (its 10 s time-out passed on a busy host): touched again then.
    bool TouchUntil(int x, int y, const std::string& line, std::chrono::milliseconds timeout = 30s)
    {
        const int before = VelmoUnit::Count(unit_.Log(), line);
        for (int i = 0; i < 3; ++i) {
            const int shown = VelmoUnit::Count(unit_.Log(), "Show Play Info\n");
            Touch(x, y);
            if (!bbtest::WaitFor(
                    [&] {
                        const std::string log = unit_.Log();
                        return VelmoUnit::Count(log, line) > before ||
                               VelmoUnit::Count(log, "Show Play Info\n") > shown;
                    },
                    timeout))
                return false;
            if (VelmoUnit::Count(unit_.Log(), line) > before) return true;
        }
        return false;
    }
    // The lines of the stand-in player's request log.
    std::vector<std::string> PlayerRequests()
    {
        std::vector<std::string> lines;
        const std::string log = unit_.box().read("/sim/fenwik.log");
        size_t start = 0;
        for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start))
            lines.push_back(log.substr(start, end - start));
        return lines;
    }

private:
    VelmoUnit unit_;
};

// Entering from the start mode: the list drawn with the newest drive
// recording selected, the entering and decoder-start requests; a folder tab
// shows its type once, the same tab again reads nothing; back leaves for the
// live view with its popup and requests.
TEST(GuiPlayList, TheListDrawsItsFolderAndLeavesForTheLiveView)
{
    PlayUnit u;
    VelmoUnit& unit = u.unit();
    unit.Start("PLAY", {"BB_DEBUG_PLAYLIST=2"});
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    ASSERT_TRUE(
        unit.WaitLog("CPlayList - PlayListOn - fileListType:0, totalNum:8, currNum:5, listSelectIndex:3\n", 20s))
        << unit.Log();
    const std::vector<int> entering = u.RequestsUntil(IPC_MSG_ID_TARSK_PLAY_DECODER_START);
    EXPECT_EQ(entering, (std::vector<int>{IPC_MSG_ID_TARSK_ENTER_PLAY, IPC_MSG_ID_TARSK_PLAY_DECODER_START}));
    ASSERT_TRUE(u.Settle());
    Png shot = u.Capture("01-list");
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(bbtest::Drawn(shot, 15, 4, 390, 33)) << "title";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(bbtest::Drawn(shot, 13, 56 + 52 * i, 340, 16)) << "row " << i;
    EXPECT_TRUE(bbtest::Drawn(shot, 4, 247, 412, 73)) << "folder tabs";
    EXPECT_TRUE(bbtest::Drawn(shot, 407, 40, 6, 206)) << "scroll bar";

    u.Touch(177, 283);  // Event
    ASSERT_TRUE(unit.WaitLog("fileListType:2, totalNum:2, currNum:1, listSelectIndex:1\n", 20s)) << unit.Log();
    ASSERT_TRUE(u.Settle());
    shot = u.Capture("02-event");
    EXPECT_TRUE(bbtest::Drawn(shot, 13, 56, 340, 16));
    EXPECT_TRUE(bbtest::Drawn(shot, 13, 108, 340, 16));
    u.Touch(177, 283);
    ASSERT_TRUE(unit.WaitLog("same type. readfolder skip.\n", 20s)) << unit.Log();

    u.Touch(447, 21);  // back
    ASSERT_TRUE(unit.WaitLog("PlaylistApp ------> Record Start Request.\n", 20s)) << unit.Log();
    const std::vector<int> leaving = u.RequestsUntil(IPC_MSG_ID_TARSK_EXIT_PLAY);
    EXPECT_EQ(leaving, (std::vector<int>{IPC_MSG_ID_TARSK_PLAY_DECODER_STOP, IPC_MSG_ID_TARSK_EXIT_PLAY}));
    int32_t menuOn = -1;
    ASSERT_GE(u.lastRequest.length, 4);
    std::memcpy(&menuOn, u.lastRequest.payload, 4);
    EXPECT_EQ(menuOn, 0);
    // The popup is drawn before the request line; the screen has exited.
    shot = u.Capture("03-recording-begins");
    EXPECT_TRUE(bbtest::Drawn(shot, 32, 20, 200, 20)) << "the popup's title";
    EXPECT_EQ(unit.Stop(), 1);
}

std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) (hex += digits[c >> 4]) += digits[c & 15];
    return hex;
}

// Pixels of the box that are plainly red (the first picture of the recordings).
int RedPixels(const Png& png, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const uint32_t c = png.At(i, j);
            n += (c >> 24) > 160 && ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90;
        }
    return n;
}

// The thumbnail view: one request to itself per cell, each cell showing the
// recording's picture; a first tap on a loaded cell selects it, a second
// plays it (the stand-in player starts with its path).
TEST(GuiPlayList, ThumbnailsFillOneByOneAndASecondTapPlays)
{
    PlayUnit u;
    VelmoUnit& unit = u.unit();
    unit.InstallFenwikStandIn();
    unit.Start("PLAY", {"BB_DEBUG_PLAYLIST=2"});
    ASSERT_TRUE(unit.WaitLog("CPlayList - PlayListOn - fileListType:0, totalNum:8", 30s)) << unit.Log();
    u.Touch(447, 283);
    ASSERT_TRUE(unit.WaitLog("USER event : GUI_MSG_ID_UI_PLAYER_THUMB_OK", 60s, 6)) << unit.Log();
    ASSERT_TRUE(u.Settle());
    const std::string log = unit.Log();
    EXPECT_EQ(VelmoUnit::Count(log, "USER event : GUI_MSG_ID_UI_PLAYER_THUMB_OK"), 6) << log;
    EXPECT_EQ(VelmoUnit::Count(log, "[PlaylistApp] Thumb - /mnt/mmc/"), 6) << log;
    EXPECT_NE(log.find("Next listSelectIndex:0,totalNum:8,pageMax:6,currNum:3\n"), std::string::npos) << log;
    const Png shot = u.Capture("04-thumbnails");
    ASSERT_TRUE(shot.ok());
    static const int kX[] = {6, 141, 276}, kY[] = {40, 145};
    for (int i = 0; i < 6; ++i) {
        const int x = kX[i % 3] + 4, y = kY[i / 3] + 18;
        EXPECT_TRUE(bbtest::Drawn(shot, x, y, 120, 64)) << "cell " << i;
        EXPECT_GT(RedPixels(shot, x, y, 120, 64), 120 * 64 / 2) << "cell " << i << ": the recording's picture";
    }

    u.Touch(205, 90);  // the second cell: selected
    ASSERT_TRUE(unit.WaitLog("GotoPlayVideo. type:1, index:1, updown:1, select:0\n", 20s)) << unit.Log();
    ASSERT_TRUE(u.Settle());
    EXPECT_EQ(unit.Log().find("[PlaylistApp] Play. currNum"), std::string::npos);
    EXPECT_FALSE(unit.box().exists("/sim/fenwik.argv"));
    u.Touch(205, 90);  // again: played
    ASSERT_TRUE(unit.WaitLog("Play. currNum:3, listSelectIndex:1, Num:4\n", 20s)) << unit.Log();
    ASSERT_TRUE(bbtest::WaitFor([&] { return unit.box().exists("/sim/fenwik.argv"); }, 30s)) << unit.Log();
    EXPECT_NE(unit.box().read("/sim/fenwik.argv").find("-f/mnt/mmc/INF/20240101_120030_INF_1.avi\n"), std::string::npos)
        << unit.box().read("/sim/fenwik.argv");
    EXPECT_EQ(unit.Stop(), 1);
}

// A row played with no player running: the real player starts with the
// recording; its play start shows the play window, pause pauses it and the
// control shows "play"; at the end of the last entry the list returns with
// that entry selected.
TEST(GuiPlayList, TheRealPlayerPlaysARowAndTheListReturnsAtItsEnd)
{
    PlayUnit u;
    VelmoUnit& unit = u.unit();
    unit.Start("PLAY", {"BB_DEBUG_PLAYLIST=2", "BB_DEBUG_PLAYVIDEO=2"});
    ASSERT_TRUE(unit.WaitLog("CPlayList - PlayListOn - fileListType:0, totalNum:8", 30s)) << unit.Log();
    u.Touch(177, 283);  // Event: two entries, the second selected
    ASSERT_TRUE(unit.WaitLog("fileListType:2, totalNum:2, currNum:1, listSelectIndex:1\n", 20s)) << unit.Log();
    u.Touch(200, 117);
    ASSERT_TRUE(unit.WaitLog("Play. currNum:1, listSelectIndex:1, Num:2\n", 20s)) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("[PlayVideo App] Player Response is play.", 60s)) << unit.Log();
    EXPECT_NE(unit.Log().find("fenwik -f/mnt/mmc/EVENT/20240102_120010_EVT_1.avi -s1 "), std::string::npos)
        << unit.Log();
    ASSERT_TRUE(u.Settle());
    const Png playing = u.Capture("05-play-window");
    ASSERT_TRUE(playing.ok());
    EXPECT_TRUE(bbtest::Drawn(playing, 5, 10, 470, 30)) << "information line";
    EXPECT_TRUE(bbtest::Drawn(playing, 0, 263, 480, 57)) << "control bar";
    EXPECT_TRUE(bbtest::Drawn(playing, 0, 316, 480, 4)) << "progress bar";
    EXPECT_TRUE(bbtest::Transparent(playing, 0, 60, 480, 190)) << "the player's picture shows through";

    ASSERT_TRUE(u.TouchUntil(185, 288, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_PAUSED\n")) << unit.Log();
    ASSERT_TRUE(u.Settle());
    const Png paused = u.Capture("06-paused");
    EXPECT_TRUE(bbtest::Differ(playing, paused, 160, 263, 51, 51)) << "the control shows play";
    ASSERT_TRUE(u.TouchUntil(185, 288, "USER event : GUI_MSG_ID_UI_PLAYER_PLAY_RESUME\n")) << unit.Log();

    ASSERT_TRUE(unit.WaitLog("USER event : GUI_MSG_ID_UI_PLAYER_END_OF_FILE\n", 90s)) << unit.Log();
    ASSERT_TRUE(
        unit.WaitLog("CPlayList - PlayListOn - fileListType:2, totalNum:2, currNum:1, listSelectIndex:1\n", 30s, 2))
        << unit.Log();
    ASSERT_TRUE(u.Settle());
    EXPECT_TRUE(bbtest::Drawn(u.Capture("07-back-in-the-list"), 15, 4, 390, 33));
    EXPECT_EQ(unit.Stop(), 1);
}

// A player that never answers: the start time-out stops it and asks for the
// next entry, and touches are taken again. A play error while rewinding the
// first entry returns to the list.
TEST(GuiPlayList, AnUnansweredPlayTimesOutAndARewindErrorOnTheFirstReturns)
{
    PlayUnit u;
    VelmoUnit& unit = u.unit();
    unit.InstallFenwikStandIn();
    unit.Start("PLAY", {"BB_DEBUG_PLAYLIST=2", "BB_DEBUG_PLAYVIDEO=2"});
    ASSERT_TRUE(unit.WaitLog("CPlayList - PlayListOn - fileListType:0, totalNum:8", 30s)) << unit.Log();
    u.Touch(177, 283);
    ASSERT_TRUE(unit.WaitLog("fileListType:2, totalNum:2, currNum:1, listSelectIndex:1\n", 20s)) << unit.Log();
    u.Touch(200, 65);  // the first
    ASSERT_TRUE(bbtest::WaitFor([&] { return unit.box().exists("/sim/fenwik.argv"); }, 30s)) << unit.Log();
    u.Touch(240, 100);
    ASSERT_TRUE(unit.WaitLog("player is in processing. Skip\n", 20s)) << unit.Log();

    unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {18});
    ASSERT_TRUE(bbtest::WaitFor([&] { return u.PlayerRequests().size() >= 2; }, 30s)) << unit.Log();
    std::vector<std::string> requests = u.PlayerRequests();
    EXPECT_EQ(requests[0], "3008 0 ");
    EXPECT_EQ(requests[1].rfind("3005 380 ", 0), 0u) << requests[1];
    EXPECT_NE(requests[1].find(Hex("/mnt/mmc/EVENT/20240102_120010_EVT_1.avi")), std::string::npos) << requests[1];
    const int skipped = VelmoUnit::Count(unit.Log(), "player is in processing. Skip\n");
    u.Touch(240, 100);
    ASSERT_TRUE(unit.WaitLog("MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(240, 100)\n", 20s)) << unit.Log();
    ASSERT_TRUE(u.Settle());
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "player is in processing. Skip\n"), skipped);

    // The second unanswered too: the end of the list, so the list again.
    // From now on the stand-in answers a play with its start and a rewind
    // with an error.
    unit.box().write("/sim/fenwik.script", "3005 2097 272:1 284:1 288:1 292:320 308:180\n3012 2103 272:0 332:2\n");
    unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {18});
    ASSERT_TRUE(unit.WaitLog("[PlaylistApp] CPlayList - Reload - ", 30s, 2)) << unit.Log();
    ASSERT_TRUE(u.Settle());
    u.Touch(200, 65);
    ASSERT_TRUE(unit.WaitLog("[PlayVideo App] Player Response is play.", 30s)) << unit.Log();
    ASSERT_TRUE(u.TouchUntil(133, 288, "PlayVideo App ------> REW -10 Request.\n")) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("Player Response is error(2). Goto Next. Num:1/2\n", 30s)) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("[PlaylistApp] CPlayList - Reload - ", 30s, 3)) << unit.Log();
    requests = u.PlayerRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "3012 4 f6ffffff");
    EXPECT_EQ(unit.Stop(), 1);
}

}  // namespace
