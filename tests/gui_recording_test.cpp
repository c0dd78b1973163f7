// The live view in the real velmo on a panel sandbox: the test plays the
// supervisor, touches the panel (2007, 2008), fires timers (2019) and reads
// the requests velmo sends on type 1000 and what the panel shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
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
    void Touch(int x, int y) { unit_.Touch(x, y); }
    void Timer(int id) { unit_.SendInts(IPC_MSG_ID_VELMO_TIMER, {id}); }
    Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit_.box(), kSuite, state); }
    // Every request to the supervisor until velmo has settled, without the
    // report each touch release sends (1053).
    std::vector<IPC_MSG> Messages()
    {
        EXPECT_TRUE(Settle()) << unit_.Log();
        std::vector<IPC_MSG> all;
        IPC_MSG m;
        while (unit_.Receive(IPC_MSG_TYPE_TARSK, &m, 300ms))
            if (m.id != IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE) all.push_back(m);
        return all;
    }
    std::multiset<int> Requests()
    {
        std::multiset<int> ids;
        for (const IPC_MSG& m : Messages()) ids.insert(m.id);
        return ids;
    }
    // The drive start with a status block: the live view starts again.
    void DriveStart(const TARSK_INFO& status)
    {
        unit_.Send(IPC_MSG_ID_VELMO_DRIVE_START, &status, int(sizeof status));
        EXPECT_TRUE(unit_.WaitLog("[Recording App] Start. menuOn:0\n", 20s, ++started_)) << unit_.Log();
    }

private:
    VelmoUnit& unit_;
    int settled_ = 0;
    int started_ = 1;
};

// velmo in a start mode, until its live view has started.
testing::AssertionResult StartLive(VelmoUnit& unit, const std::string& mode)
{
    unit.Start(mode);
    if (unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no live view: " << unit.Log();
}

// The words of a request's data.
std::vector<int32_t> Words(const IPC_MSG& m)
{
    std::vector<int32_t> w(size_t(m.length > 0 ? m.length : 0) / sizeof(int32_t));
    if (!w.empty()) std::memcpy(w.data(), m.payload, w.size() * sizeof(int32_t));
    return w;
}

// The data of every request `id` among `all`.
std::vector<std::vector<int32_t>> Sent(const std::vector<IPC_MSG>& all, int id)
{
    std::vector<std::vector<int32_t>> out;
    for (const IPC_MSG& m : all)
        if (m.id == id) out.push_back(Words(m));
    return out;
}

// Settings written to the unit's store, taken by velmo at its next start or
// at the supervisor's reload (2063).
void StoreSettings(const std::vector<std::pair<int, int>>& values)
{
    SettingResetForTest();
    for (const auto& v : values) ASSERT_EQ(SaveSettingValue(v.first, v.second), 1) << v.first;
    ASSERT_EQ(SettingSave(1), 1);
}

bool LiveMenuShown(const Png& shot)
{
    return bbtest::Drawn(shot, 25, 194, 430, 85) && bbtest::Drawn(shot, 0, 295, 480, 25) &&
           bbtest::Transparent(shot, 0, 0, 480, 190);
}

// A blinking caution box is up half of the time: captures until one shows
// it whole (the warning's own 500-ms timer runs in real time, and a capture
// may fall into the copy of a frame, top rows new, bottom rows old).
bool CaptureCautionBox(Live& live, const std::string& state, Png* shot)
{
    return bbtest::WaitFor(
        [&] {
            *shot = live.Capture(state);
            return bbtest::Drawn(*shot, 26, 134, 426, 4) && bbtest::Drawn(*shot, 26, 184, 426, 4);
        },
        30s);
}

// Start, the live menu, the main menu, the screen off and back, the plain
// live view and the touches that change nothing.
TEST(GuiRecording, TheLiveMenuMainMenuAndScreenOffAnswerTouches)
{
    VelmoUnit unit;
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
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
    ASSERT_TRUE(StartLive(unit, "PARK"));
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
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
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
        ASSERT_TRUE(StartLive(unit, "DRIVE"));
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
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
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

    // Lane departure switched off: the warning shows nothing.
    StoreSettings({{SETTING_ID_ADAS_LDWS, 0}});
    unit.Send(IPC_MSG_ID_VELMO_LOADSETTING);
    unit.Send(IPC_MSG_ID_VELMO_LDWS_LEFT);
    EXPECT_TRUE(live.Requests().empty());
    EXPECT_TRUE(bbtest::Transparent(live.Capture("adas-03-switched-off"), 0, 0, 480, 295));
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "ADAS Warning stop."), 1) << unit.Log();
    EXPECT_EQ(unit.Stop(), 1);
}

// A CO2 level of 2 and above blinks the ventilation box over the plain
// live view, its ticks asking nothing of the supervisor; level 3 shows the
// other text in the same box. Level 1 shows nothing.
TEST(GuiRecording, ACo2WarningBlinksItsCautionBox)
{
    VelmoUnit unit;
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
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

// With the clock screen saver and the shortest LCD-off interval, the live
// menu's time-out gives the plain live view and the LCD-off time-out the
// clock: screen saver on, camera picture off. Each second's refresh
// redraws the colon alone.
TEST(GuiRecording, TheClockScreenSaverRedrawsOnlyTheColonWithinAMinute)
{
    VelmoUnit unit;
    StoreSettings({{SETTING_ID_SCREEN_SAVER, 1}, {SETTING_ID_LCD_OFF_INTERVAL, 1}});
    ASSERT_EQ(unit.box().run("bbsim", {"time", "2026-12-27 10:20:10"}), 0);
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
    Live live(unit);
    (void)live.Requests();
    live.Timer(10);  // the live menu's time-out
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Transparent(live.Capture("saver-01-plain-live"), 0, 0, 480, 295));
    (void)live.Requests();
    live.Timer(11);  // the LCD-off time-out
    const std::multiset<int> requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_SCREENSAVER_ON), 1u);
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_OFF), 1u);
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_LCD_OFF), 0u);
    const Png clock = live.Capture("saver-02-clock");
    EXPECT_TRUE(bbtest::Drawn(clock, 133, 104, 209, 66)) << "the digits";
    EXPECT_TRUE(bbtest::Drawn(clock, 122, 200, 235, 21)) << "the date";
    EXPECT_TRUE(bbtest::Drawn(clock, 233, 123, 7, 26)) << "the colon";
    EXPECT_FALSE(bbtest::Transparent(clock, 0, 0, 480, 40)) << "the saver's background";

    // The saver's own 500-ms refresh runs in real time: the colon changes
    // with the next second.
    Png next;
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            next = live.Capture("saver-03-next-second");
            return bbtest::Differ(clock, next, 233, 123, 7, 26);
        },
        20s));
    EXPECT_TRUE(bbtest::Same(clock, next, 0, 0, 480, 123));
    EXPECT_TRUE(bbtest::Same(clock, next, 0, 149, 480, 171));
    EXPECT_TRUE(bbtest::Same(clock, next, 0, 123, 233, 26));
    EXPECT_TRUE(bbtest::Same(clock, next, 240, 123, 240, 26));
    EXPECT_EQ(unit.Stop(), 1);
}

// The wallpaper of a drawn saver, from its "Wallpaper Image is" line; the
// n-th such line of the latest start (1 the first).
std::string WallpaperShown(const VelmoUnit& unit, int n)
{
    const std::string log = unit.Log(), mark = "Wallpaper Image is /";
    size_t at = std::string::npos;
    for (int i = 0; i < n; ++i) {
        at = log.find(mark, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return "";
    }
    const size_t start = at + mark.size() - 1;
    return log.substr(start, log.find('\n', start) - start);
}

// The wallpaper screen saver: a wallpaper other than the last one, drawn
// whole, and a new one on the minute. With no wallpaper on the unit the
// saver tries 20 times, draws nothing and does not ask for the saver.
TEST(GuiRecording, TheWallpaperScreenSaverChangesOnTheMinuteAndNeedsItsFiles)
{
    VelmoUnit unit;
    StoreSettings({{SETTING_ID_SCREEN_SAVER, 4}, {SETTING_ID_LCD_OFF_INTERVAL, 1}});
    ASSERT_EQ(unit.box().run("bbsim", {"time", "2026-12-27 10:20:10"}), 0);
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
    Live live(unit);
    live.Timer(10);  // the live menu's time-out
    (void)live.Requests();
    live.Timer(11);  // the LCD-off time-out
    std::multiset<int> requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_SCREENSAVER_ON), 1u);
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_OFF), 1u);
    const std::string first = WallpaperShown(unit, 1);
    ASSERT_FALSE(first.empty()) << unit.Log();
    EXPECT_NE(first, "/mnt/blackbox/res/orbelin_wifi_no_lcd/wallpaper/01.png") << "the one before the start";
    const Png wallpaper = bbtest::ReadPng(unit.box().path(first));
    ASSERT_TRUE(wallpaper.ok()) << first;
    EXPECT_TRUE(bbtest::Same(wallpaper, live.Capture("wallpaper-01"), 0, 0, 480, 320));

    ASSERT_EQ(unit.box().run("bbsim", {"time", "2026-12-27 10:20:58"}), 0);
    ASSERT_TRUE(unit.WaitLog("Wallpaper Image is /", 30s, 2)) << unit.Log();
    const std::string second = WallpaperShown(unit, 2);
    EXPECT_NE(second, first);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Same(bbtest::ReadPng(unit.box().path(second)), live.Capture("wallpaper-02-next-minute"), 0, 0,
                             480, 320));

    for (int n = 1; n <= 20; ++n) {
        char name[96];
        std::snprintf(name, sizeof name, "/mnt/blackbox/res/orbelin_wifi_no_lcd/wallpaper/%02d.png", n);
        ASSERT_EQ(unlink(unit.box().path(name).c_str()), 0) << name;
    }
    live.DriveStart(TARSK_INFO{});
    live.Timer(10);
    (void)live.Requests();
    live.Timer(11);
    requests = live.Requests();
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_SCREENSAVER_ON), 0u);
    EXPECT_EQ(requests.count(IPC_MSG_ID_TARSK_RECORD_PREVIEW_OFF), 1u);
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "Wallpaper Image open error. retry:"), 20) << unit.Log();
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "Wallpaper Image is not found\n"), 1) << unit.Log();
    EXPECT_TRUE(bbtest::Transparent(live.Capture("wallpaper-03-none"), 0, 0, 480, 295)) << "the plain live view";
    EXPECT_EQ(unit.Stop(), 1);
}

// After parking, the status-block counts of park events show the notice at
// the drive start and tell the supervisor; a release closes it, and the
// next drive start goes to the live menu.
TEST(GuiRecording, TheParkEventNoticeShowsOnceAfterParking)
{
    VelmoUnit unit;
    ASSERT_TRUE(StartLive(unit, "PARK"));
    Live live(unit);
    (void)live.Requests();
    TARSK_INFO status{};
    status.parkGsensorEventNum = 3;
    status.parkMotionEventNum = 2;
    status.parkStartTime = ParkTime{2026, 12, 27, 1, 2, 3, {}};
    status.parkEndTime = ParkTime{2026, 12, 27, 7, 8, 9, {}};
    live.DriveStart(status);
    const std::vector<IPC_MSG> sent = live.Messages();
    EXPECT_EQ(Sent(sent, IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION), (std::vector<std::vector<int32_t>>{{3, 2}}));
    const Png notice = live.Capture("park-event-01-notice");
    EXPECT_FALSE(bbtest::Transparent(notice, 0, 0, 480, 20)) << "the notice's background";
    EXPECT_TRUE(bbtest::Drawn(notice, 36, 69, 401, 129)) << "the event box";
    for (int y : {86, 112, 137, 163}) EXPECT_TRUE(bbtest::Drawn(notice, 207, y, 200, 16)) << "the value at y " << y;
    EXPECT_TRUE(bbtest::Drawn(notice, 0, 215, 480, 68)) << "the three lines under the box";

    live.Touch(240, 160);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(LiveMenuShown(live.Capture("park-event-02-closed")));

    live.DriveStart(status);
    EXPECT_TRUE(Sent(live.Messages(), IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION).empty());
    EXPECT_TRUE(LiveMenuShown(live.Capture("park-event-03-not-again")));
    EXPECT_EQ(unit.Stop(), 1);
}

// Reverse gear shows the rear camera alone and gives back the view before
// it; without a rear camera the gear changes nothing.
TEST(GuiRecording, ReverseGearAsksForTheRearViewOnlyWithARearCamera)
{
    VelmoUnit unit;
    StoreSettings({{SETTING_ID_PIP_TYPE, 1}});
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
    Live live(unit);
    (void)live.Requests();
    unit.Send(IPC_MSG_ID_VELMO_REAR_GEAR_ON);
    unit.Send(IPC_MSG_ID_VELMO_REAR_GEAR_OFF);
    EXPECT_TRUE(Sent(live.Messages(), IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE).empty());
    EXPECT_NE(unit.Log().find("DisplayRearGearStatus. there is no rear camera."), std::string::npos);
    EXPECT_NE(unit.Log().find("DisapearRearGearStatus. there is no rear camera."), std::string::npos);

    TARSK_INFO status{};
    status.rearConnect = 1;
    status.rearNum = 1;
    live.DriveStart(status);
    (void)live.Requests();
    unit.Send(IPC_MSG_ID_VELMO_REAR_GEAR_ON);
    EXPECT_EQ(Sent(live.Messages(), IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE), (std::vector<std::vector<int32_t>>{{3}}));
    EXPECT_TRUE(bbtest::Transparent(live.Capture("gear-01-reversing"), 0, 0, 480, 295)) << "the plain live view";
    unit.Send(IPC_MSG_ID_VELMO_REAR_GEAR_OFF);
    EXPECT_EQ(Sent(live.Messages(), IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE), (std::vector<std::vector<int32_t>>{{1}}));
    EXPECT_EQ(unit.Stop(), 1);
}

// The record-mode icon through events and snapshots: a snapshot's end
// brings back the icon of the event still running, or the plain one; a
// touch during a snapshot leaves the plain live view.
TEST(GuiRecording, TheRecordIconFollowsEventsAndSnapshots)
{
    VelmoUnit unit;
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
    Live live(unit);
    live.Touch(240, 100);  // the plain live view
    ASSERT_TRUE(live.Settle());
    std::map<std::string, Png> icons{{"regular", live.Capture("icon-00")}};
    const struct {
        int id;
        const char* icon;  // the first step naming an icon records it
    } steps[] = {
        {IPC_MSG_ID_VELMO_SNAPSHOT_START, "photo"}, {IPC_MSG_ID_VELMO_SNAPSHOT_STOP, "regular"},
        {IPC_MSG_ID_VELMO_MANUAL_START, "manual"},  {IPC_MSG_ID_VELMO_SNAPSHOT_START, "photo"},
        {IPC_MSG_ID_VELMO_SNAPSHOT_STOP, "manual"}, {IPC_MSG_ID_VELMO_MANUAL_STOP, "regular"},
        {IPC_MSG_ID_VELMO_GSENSOR_START, "impact"}, {IPC_MSG_ID_VELMO_SNAPSHOT_START, "photo"},
        {IPC_MSG_ID_VELMO_SNAPSHOT_STOP, "impact"}, {IPC_MSG_ID_VELMO_GSENSOR_STOP, "regular"},
        {IPC_MSG_ID_VELMO_MOTION_START, "motion"},  {IPC_MSG_ID_VELMO_SNAPSHOT_START, "photo"},
        {IPC_MSG_ID_VELMO_SNAPSHOT_STOP, "motion"}, {IPC_MSG_ID_VELMO_MOTION_STOP, "regular"},
    };
    int n = 0;
    for (const auto& step : steps) {
        unit.Send(step.id);
        // While a snapshot runs a touch opens no menu.
        if (step.id == IPC_MSG_ID_VELMO_SNAPSHOT_START) live.Touch(240, 100);
        ASSERT_TRUE(live.Settle());
        char state[16];
        std::snprintf(state, sizeof state, "icon-%02d", ++n);
        const Png shot = live.Capture(state);
        EXPECT_TRUE(bbtest::Same(icons["regular"], shot, 0, 0, 440, 320)) << state << ": only the icon changes";
        const auto known = icons.find(step.icon);
        if (known == icons.end()) {
            for (const auto& other : icons)
                EXPECT_TRUE(bbtest::Differ(other.second, shot, 443, 297, 28, 20)) << step.icon << " vs " << other.first;
            icons.emplace(step.icon, shot);
        } else {
            EXPECT_TRUE(bbtest::Same(known->second, shot, 443, 297, 28, 20)) << state << ": " << step.icon;
        }
    }
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "snapshot is not finished. wait...\n"), 4) << unit.Log();
    EXPECT_EQ(unit.Stop(), 1);
}

// An event that starts while the main menu is open changes the stored icon
// only; the live menu after the main menu's time-out shows it.
TEST(GuiRecording, AnEventUnderTheMainMenuShowsItsIconOnTheWayBack)
{
    VelmoUnit unit;
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
    Live live(unit);
    unit.Send(IPC_MSG_ID_VELMO_MANUAL_START);  // over the live menu: drawn at once
    ASSERT_TRUE(live.Settle());
    const Png manual = live.Capture("menu-icon-01-live-menu");
    unit.Send(IPC_MSG_ID_VELMO_MANUAL_STOP);
    ASSERT_TRUE(live.Settle());
    const Png regular = live.Capture("menu-icon-02-live-menu");
    ASSERT_TRUE(bbtest::Differ(manual, regular, 443, 297, 28, 20));

    live.Touch(297, 236);  // Menu
    ASSERT_TRUE(live.Settle());
    const Png menu = live.Capture("menu-icon-03-main-menu");
    unit.Send(IPC_MSG_ID_VELMO_MANUAL_START);
    ASSERT_TRUE(live.Settle());
    EXPECT_TRUE(bbtest::Same(menu, live.Capture("menu-icon-04-event"), 0, 0, 480, 320));
    live.Timer(12);  // the main menu's time-out
    ASSERT_TRUE(live.Settle());
    const Png back = live.Capture("menu-icon-05-back");
    EXPECT_TRUE(LiveMenuShown(back));
    EXPECT_TRUE(bbtest::Same(manual, back, 443, 297, 28, 20));
    EXPECT_EQ(unit.Stop(), 1);
}

// A tap on a picture-in-picture window of the plain live view changes the
// view; taps elsewhere, or in a view without windows, open the live menu.
// The windows: the first at (8, 8, 160, 90), the second beside it at x 176.
TEST(GuiRecording, TapsOnThePictureInPictureWindows)
{
    VelmoUnit unit;
    ASSERT_TRUE(StartLive(unit, "DRIVE"));
    Live live(unit);
    const struct {
        int rearConnect, rearNum, type, x, y, next;  // next -1: no change, the live menu
    } taps[] = {
        {1, 1, 0, 88, 53, 1},   {1, 1, 1, 8, 8, 0},    {1, 2, 4, 88, 53, 3},
        {1, 2, 4, 256, 53, 7},  {1, 2, 5, 256, 53, 7}, {1, 2, 6, 168, 98, 4},
        {1, 1, 1, 256, 53, -1}, {1, 1, 2, 88, 53, -1}, {0, 1, 0, 88, 53, -1},
    };
    for (const auto& t : taps) {
        SCOPED_TRACE(testing::Message() << "rear " << t.rearConnect << "/" << t.rearNum << ", type " << t.type << ", ("
                                        << t.x << "," << t.y << ")");
        StoreSettings({{SETTING_ID_PIP_TYPE, t.type}, {SETTING_ID_PIP_POSITION, 0}});
        unit.Send(IPC_MSG_ID_VELMO_LOADSETTING);
        TARSK_INFO status{};
        status.rearConnect = uint8_t(t.rearConnect);
        status.rearNum = uint8_t(t.rearNum);
        live.DriveStart(status);
        live.Touch(240, 100);  // the plain live view
        (void)live.Requests();
        live.Touch(t.x, t.y);
        const std::vector<IPC_MSG> sent = live.Messages();
        if (t.next >= 0) {
            EXPECT_EQ(Sent(sent, IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE), (std::vector<std::vector<int32_t>>{{t.next}}));
            EXPECT_TRUE(bbtest::Transparent(live.Capture("pip-tap"), 0, 0, 480, 295));
        } else {
            EXPECT_TRUE(Sent(sent, IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE).empty());
            EXPECT_TRUE(LiveMenuShown(live.Capture("pip-tap-menu")));
        }
    }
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
