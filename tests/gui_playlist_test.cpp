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

    // Until velmo has handled everything sent so far: a timer no screen of
    // playback uses answers with its line, after the messages before it.
    bool Settle()
    {
        unit_.SendInts(IPC_MSG_ID_VELMO_TIMER, {12});
        return unit_.WaitLog("TIMER event : Not used TIMER event - 12\n", 30s, ++settled_);
    }
    void Touch(int x, int y)
    {
        unit_.SendInts(IPC_MSG_ID_VELMO_MOUSE_DOWN, {x, y, 0});
        unit_.SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {x, y, 0});
    }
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

private:
    VelmoUnit unit_;
    int settled_ = 0;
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

}  // namespace
