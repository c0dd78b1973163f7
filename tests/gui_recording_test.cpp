// The live view in the real velmo on a panel sandbox: the test plays the
// supervisor, touches the panel (2007, 2008), fires timers (2019) and reads
// the requests velmo sends on type 1000 and what the panel shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ipc_ids.h"
#include "ipc_msg.h"
#include "recording.h"
#include "screen_check.h"
#include "settings.h"
#include "settings_access.h"
#include "velmo_unit.h"

namespace {

using bbtest::Png;
using bbtest::VelmoUnit;
using namespace std::chrono_literals;

const char* const kSuite = "GuiRecording";

class Live {
public:
    explicit Live(VelmoUnit& unit) : unit_(unit) {}

    // Until velmo has handled everything sent so far: a timer the screen
    // does not use answers with its line, after the messages before it.
    bool Settle()
    {
        unit_.SendInts(IPC_MSG_ID_VELMO_TIMER, {13});
        return unit_.WaitLog("TIMER event : Not used TIMER event - 13\n", 30s, ++settled_);
    }
    void Touch(int x, int y)
    {
        unit_.SendInts(IPC_MSG_ID_VELMO_MOUSE_DOWN, {x, y, 0});
        unit_.SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {x, y, 0});
    }
    void Timer(int id) { unit_.SendInts(IPC_MSG_ID_VELMO_TIMER, {id}); }
    Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit_.box(), kSuite, state); }
    // Every request to the supervisor until velmo has settled, without the
    // report each touch release sends (1053).
    std::multiset<int> Requests()
    {
        EXPECT_TRUE(Settle()) << unit_.Log();
        std::multiset<int> ids;
        IPC_MSG m;
        while (unit_.Receive(IPC_MSG_TYPE_TARSK, &m, 300ms))
            if (m.id != IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE) ids.insert(m.id);
        return ids;
    }

private:
    VelmoUnit& unit_;
    int settled_ = 0;
};

bool LiveMenuShown(const Png& shot)
{
    return bbtest::Drawn(shot, 25, 194, 430, 85) && bbtest::Drawn(shot, 0, 295, 480, 25) &&
           bbtest::Transparent(shot, 0, 0, 480, 190);
}

// A blinking caution box is up half of the time: captures until one shows
// it (the warning's own 500-ms timer runs in real time).
bool CaptureCautionBox(Live& live, const std::string& state, Png* shot)
{
    return bbtest::WaitFor(
        [&] {
            *shot = live.Capture(state);
            return bbtest::Drawn(*shot, 26, 130, 426, 60);
        },
        30s);
}

// Start, the live menu, the main menu, the screen off and back, the plain
// live view and the touches that change nothing.
TEST(GuiRecording, TheLiveMenuMainMenuAndScreenOffAnswerTouches)
{
    VelmoUnit unit;
    unit.Start("DRIVE");
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
    Live live(unit);
    std::multiset<int> requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_LCD_ON), 1u);
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_ON), 1u);
    Png shot = live.Capture("01-live-menu");
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(LiveMenuShown(shot));
    EXPECT_TRUE(bbtest::Drawn(shot, 11, 300, 229, 14)) << "the info line";

    // A touch on the status bar leaves the live menu as it is.
    live.Touch(240, 310);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Same(shot, live.Capture("02-status-bar-touch"), 0, 0, 480, 290));

    live.Touch(297, 236);  // Menu
    ASSERT_TRUE(live.Settle());
    shot = live.Capture("03-main-menu");
    EXPECT_TRUE(bbtest::Drawn(shot, 0, 0, 480, 190)) << "Main Main";

    live.Touch(383, 91);  // Screen off
    requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_LCD_OFF), 1u);
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_OFF), 1u);
    EXPECT_TRUE(bbtest::AllBlack(live.Capture("04-screen-off"), 0, 0, 480, 320));

    live.Touch(100, 100);  // any touch turns it on again
    requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_LCD_ON), 1u);
    EXPECT_TRUE(LiveMenuShown(live.Capture("05-screen-on")));

    live.Touch(240, 100);  // away from the buttons: the plain live view
    ASSERT_TRUE(live.Settle());
    shot = live.Capture("06-plain-live");
    EXPECT_TRUE(bbtest::Transparent(shot, 0, 0, 480, 295));
    EXPECT_TRUE(bbtest::Drawn(shot, 443, 297, 28, 20)) << "the record-mode icon";
    EXPECT_TRUE(bbtest::Transparent(shot, 0, 295, 440, 25)) << "no status bar";

    // The live menu's time-out in drive mode returns to the plain live view.
    live.Touch(240, 100);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(LiveMenuShown(live.Capture("07-live-menu-again")));
    live.Timer(10);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Transparent(live.Capture("08-menu-timed-out"), 0, 0, 480, 295));
    EXPECT_EQ(unit.Stop(), 1);
}

// Park start while the unit sleeps: the screen stays black and asks for the
// LCD off; the live-menu time-out in park turns the LCD off.
TEST(GuiRecording, ParkStartsAndTimesOutToTheLcdOff)
{
    VelmoUnit unit;
    unit.Start("PARK");
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
    Live live(unit);
    ASSERT_TRUE(live.Settle());
    ASSERT_NE(unit.Log().find("Start - PARK("), std::string::npos) << unit.Log();
    EXPECT_TRUE(LiveMenuShown(live.Capture("park-01-live-menu")));
    (void)live.Requests();
    live.Timer(10);
    const std::multiset<int> requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_LCD_OFF), 1u);
    EXPECT_TRUE(bbtest::AllBlack(live.Capture("park-02-lcd-off"), 0, 0, 480, 320));
    EXPECT_EQ(unit.Stop(), 1);
}

// The manual button asks for an event and shows the plain live view; the
// event's start and end change the record-mode icon and bring it back.
TEST(GuiRecording, ManualEventChangesTheRecordIconUntilItsEnd)
{
    VelmoUnit unit;
    unit.Start("DRIVE");
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
    Live live(unit);
    (void)live.Requests();
    live.Touch(67, 236);  // Manual
    EXPECT_EQ(live.Requests().count(IPC_MSG_ID_TARSK_MANUAL), 1u);
    const Png regular = live.Capture("manual-01-plain-live");
    EXPECT_TRUE(bbtest::Transparent(regular, 0, 0, 480, 295));
    unit.Send(IPC_MSG_ID_VELMO_MANUAL_START);
    ASSERT_TRUE(live.Settle());
    const Png manual = live.Capture("manual-02-event");
    EXPECT_FALSE(bbtest::Same(regular, manual, 443, 297, 28, 20)) << "the manual icon";
    EXPECT_TRUE(bbtest::Same(regular, manual, 0, 0, 440, 320));
    unit.Send(IPC_MSG_ID_VELMO_MANUAL_STOP);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Same(regular, live.Capture("manual-03-ended"), 0, 0, 480, 320));
    EXPECT_EQ(unit.Stop(), 1);
}

// Play waits for the record stop behind "Recording ends."; the stop report
// opens the play list. Without a report the wait ends by itself: recording
// again and the live menu.
TEST(GuiRecording, PlayWaitsForTheRecordStopAndTheWaitIsBounded)
{
    VelmoUnit unit;
    for (bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "stop reported" : "no stop report");
        unit.Start("DRIVE");
        ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
        Live live(unit);
        (void)live.Requests();
        live.Touch(297, 236);  // Menu
        live.Touch(101, 91);   // Play
        EXPECT_EQ(live.Requests().count(IPC_MSG_ID_TARSK_DRIVE_STOP), 1u);
        const Png wait = live.Capture(reported ? "play-01-wait" : "play-11-wait");
        EXPECT_TRUE(bbtest::Drawn(wait, 0, 0, 480, 320));
        EXPECT_FALSE(bbtest::Transparent(wait, 100, 100, 280, 100));
        if (reported) {
            unit.Send(IPC_MSG_ID_VELMO_DRIVE_STOP);
            ASSERT_TRUE(unit.WaitLog("Active App ID Changed. 1 -> 4\n", 20s)) << unit.Log();
            EXPECT_FALSE(bbtest::Same(wait, live.Capture("play-02-preparation"), 0, 0, 480, 320));
        } else {
            live.Timer(26);
            const std::multiset<int> requests = live.Requests();
            EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_RECORD_START), 1u);
            EXPECT_TRUE(LiveMenuShown(live.Capture("play-12-live-menu")));
            EXPECT_NE(unit.Log().find("no record stop report (status:8)"), std::string::npos) << unit.Log();
        }
        EXPECT_EQ(unit.Stop(), 1);
    }
}

// A lane-departure warning in the plain live view shows its box at once,
// ends after its 20th tick with the overlay cleared and asks for the camera
// picture once; over the live menu it is not shown.
TEST(GuiRecording, AnAdasWarningBlinksAndEndsByItself)
{
    VelmoUnit unit;
    SettingResetForTest();
    ASSERT_EQ(SaveSettingValue(SETTING_ID_ADAS_LDWS, 1), 1);
    ASSERT_EQ(SettingSave(1), 1);
    unit.Start("DRIVE");
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
    Live live(unit);
    unit.Send(IPC_MSG_ID_VELMO_LDWS_LEFT);  // over the live menu: skipped
    ASSERT_TRUE(live.Settle());
    EXPECT_NE(unit.Log().find("ADAS Warning display is skip. display mode is live.(2)"), std::string::npos)
        << unit.Log();
    live.Touch(240, 100);  // the plain live view
    (void)live.Requests();
    unit.Send(IPC_MSG_ID_VELMO_LDWS_LEFT);
    Png box;
    EXPECT_TRUE(CaptureCautionBox(live, "adas-01-box", &box)) << unit.Log();
    // The warning's own 500-ms timer runs it to its end.
    ASSERT_TRUE(unit.WaitLog("ADAS Warning is too long.(What?) GUI stop.\n", 60s)) << unit.Log();
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Transparent(live.Capture("adas-02-ended"), 0, 0, 480, 295));
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "ADAS Warning stop. Mode:0, Step:20, uiStatus:16"), 1) << unit.Log();
    EXPECT_EQ(live.Requests().count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_ON), 1u);
    EXPECT_EQ(unit.Stop(), 1);
}

// A CO2 level of 2 and above blinks the ventilation box over the plain
// live view, its ticks asking nothing of the supervisor; level 3 shows the
// other text in the same box. Level 1 shows nothing.
TEST(GuiRecording, ACo2WarningBlinksItsCautionBox)
{
    VelmoUnit unit;
    unit.Start("DRIVE");
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
    Live live(unit);
    live.Touch(240, 100);  // the plain live view
    (void)live.Requests();
    unit.SendInts(IPC_MSG_ID_VELMO_CO2_SENSOR_UPDATE, {1});
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Transparent(live.Capture("co2-01-level-1"), 0, 0, 480, 295));

    Png ventilate, drowsy;
    unit.SendInts(IPC_MSG_ID_VELMO_CO2_SENSOR_UPDATE, {2});
    ASSERT_TRUE(CaptureCautionBox(live, "co2-02-level-2", &ventilate)) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("CO2 Warning is too long.(What?) GUI stop.\n", 60s)) << unit.Log();
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Transparent(live.Capture("co2-03-ended"), 0, 0, 480, 295));
    // Once at the start, once by the plain live view at the end; no tick asks.
    EXPECT_EQ(live.Requests().count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_ON), 2u);

    unit.SendInts(IPC_MSG_ID_VELMO_CO2_SENSOR_UPDATE, {3});
    ASSERT_TRUE(CaptureCautionBox(live, "co2-04-level-3", &drowsy)) << unit.Log();
    EXPECT_TRUE(bbtest::Same(ventilate, drowsy, 26, 130, 60, 60)) << "the box and its icon";
    EXPECT_TRUE(bbtest::Differ(ventilate, drowsy, 90, 130, 362, 60)) << "the text";
    EXPECT_EQ(unit.Stop(), 1);
}

// The picture-in-picture cycle by the number of rear cameras, and the
// position cycle.
TEST(GuiRecordingTables, PipCycleAndPositions)
{
    const struct {
        int type, rearNum, next;
    } cycle[] = {{0, 1, 1},   {1, 1, 2},   {2, 1, 3},   {3, 1, 0},   {3, 2, 7},  {4, 1, 2},  {6, 1, 2},
                 {8, 1, 2},   {9, 1, 2},   {13, 1, 2},  {5, 1, 6},   {7, 2, 4},  {7, 3, 10}, {10, 3, 9},
                 {10, 4, 11}, {11, 4, 12}, {12, 4, 13}, {14, 4, 14}, {20, 1, 20}};
    for (const auto& c : cycle) EXPECT_EQ(NextPipType(c.type, c.rearNum), c.next) << c.type << "/" << c.rearNum;
    const int positions[][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {7, 1}};
    for (const auto& p : positions) EXPECT_EQ(NextPipPosition(p[0]), p[1]) << p[0];
}

// A drag on the picture-in-picture window: the layouts that allow it, where
// it must start, where it lands, and the mirrored picture of two rear
// cameras. The windows are 160 x 90 at the four corners: (8, 8), (312, 8),
// (8, 196), (312, 196).
TEST(GuiRecordingTables, PipDrag)
{
    const int c[4][2] = {{88, 53}, {392, 53}, {88, 241}, {392, 241}};  // the windows' middles
    const struct {
        const char* what;
        int rearNum, type, position, mirror, x0, y0, x1, y1, destination;
    } cases[] = {
        {"one rear, type 0", 1, 0, 0, 0, c[0][0], c[0][1], c[1][0], c[1][1], 1},
        {"one rear, type 1", 1, 1, 0, 0, c[0][0], c[0][1], c[3][0], c[3][1], 3},
        {"from the window's corner", 1, 0, 0, 0, 168, 98, c[2][0], c[2][1], 2},
        {"to a window's edge", 1, 0, 2, 0, c[2][0], c[2][1], 312, 8, 1},
        {"not from the window", 1, 0, 0, 0, c[1][0], c[1][1], c[3][0], c[3][1], -1},
        {"back onto itself", 1, 0, 0, 0, c[0][0], c[0][1], 100, 60, -1},
        {"off the windows", 1, 0, 0, 0, c[0][0], c[0][1], 240, 160, -1},
        {"one rear, type 2", 1, 2, 0, 0, c[0][0], c[0][1], c[1][0], c[1][1], -1},
        {"two rears, type 5", 2, 5, 2, 0, c[2][0], c[2][1], c[0][0], c[0][1], 0},
        {"two rears, type 3", 2, 3, 0, 0, c[0][0], c[0][1], c[1][0], c[1][1], -1},
        {"three rears", 3, 9, 0, 0, c[0][0], c[0][1], c[1][0], c[1][1], -1},
        {"four rears, type 12", 4, 12, 3, 0, c[3][0], c[3][1], c[2][0], c[2][1], 2},
        {"mirrored, from the window", 2, 4, 0, 2, c[0][0], c[0][1], c[1][0], c[1][1], 1},
        {"mirrored, from its mirror image", 2, 4, 0, 2, c[1][0], c[1][1], c[3][0], c[3][1], 2},
        {"mirrored, from elsewhere", 2, 6, 0, 2, c[3][0], c[3][1], c[0][0], c[0][1], -1},
        {"mirrored, type 1", 2, 1, 0, 2, c[0][0], c[0][1], c[1][0], c[1][1], -1},
        {"mirror setting 1 is plain", 2, 4, 0, 1, c[1][0], c[1][1], c[3][0], c[3][1], -1},
    };
    const PipDragLog collect = [](void* lines, int level, const char* line) {
        if (level < 0) static_cast<std::string*>(lines)->append(line);
    };
    for (const auto& k : cases) {
        std::string errors;
        EXPECT_EQ(PipDragDestination(k.rearNum, k.type, k.position, k.mirror, k.x0, k.y0, k.x1, k.y1, collect, &errors),
                  k.destination)
            << k.what;
        EXPECT_EQ(errors.empty(), k.destination >= 0) << k.what << ": " << errors;
    }
    std::string errors;
    EXPECT_EQ(PipDragDestination(1, 2, 0, 0, 0, 0, 0, 0, collect, &errors), -1);
    EXPECT_EQ(errors, "[2CH PIPDragCheck] Can't support PIP Drag in 2 PIP type\n");
    errors.clear();
    EXPECT_EQ(PipDragDestination(2, 1, 0, 2, 0, 0, 0, 0, collect, &errors), -1);
    EXPECT_EQ(errors, "[3CH PIPDragCheck] Can't support PIP Drag in 1 PIP type\n");
    errors.clear();
    EXPECT_EQ(PipDragDestination(1, 0, 0, 0, c[1][0], c[1][1], c[2][0], c[2][1], collect, &errors), -1);
    EXPECT_EQ(errors, "PIP Drag Error -1(0) -> 2\n");
}

}  // namespace
