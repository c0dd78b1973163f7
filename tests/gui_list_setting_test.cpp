// The settings menu in the real velmo on a panel sandbox: the test plays the
// supervisor, touches the panel (2007, 2008), fires the menu's timers
// (2019), reads the requests on type 1000 and checks regions of the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "ipc_ids.h"
#include "ipc_msg.h"
#include "list_setting.h"
#include "screen_check.h"
#include "tarsk_info.h"
#include "velmo_unit.h"

namespace {

using bbtest::Png;
using bbtest::VelmoUnit;
using namespace std::chrono_literals;

struct Box {
    int x, y, w, h;
};

const char* const kSuite = "GuiListSetting";

class Menu {
public:
    explicit Menu(VelmoUnit& unit) : unit_(unit) {}

    // Until velmo has handled everything sent so far: a timer the menu
    // does not use answers with its line, after the messages before it.
    bool Settle() { return unit_.Settle(); }
    // A touch, handled before the call returns.
    void Touch(int x, int y)
    {
        Press(x, y);
        EXPECT_TRUE(Settle()) << unit_.Log();
    }
    // A touch that leaves the menu (no settling: the menu no longer answers).
    void Press(int x, int y) { unit_.Touch(x, y); }
    Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit_.box(), kSuite, state); }
    // The next request other than a touch's 1053: its id and first word
    // (-1 without one); id 0 when none came in time.
    int Next(int* word = nullptr, std::chrono::milliseconds timeout = 10s)
    {
        IPC_MSG m;
        if (!unit_.NextRequest(&m, timeout)) return 0;
        if (word) *word = VelmoUnit::FirstWord(m);
        return m.id;
    }
    int Setting(int id)
    {
        std::string out;
        if (unit_.box().run("bbsim", {"setting", std::to_string(id)}, &out) != 0) return -100;
        // The value is the last line; the store's notes (no file yet) come before it.
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const size_t start = out.rfind('\n');
        return std::atoi(out.c_str() + (start == std::string::npos ? 0 : start + 1));
    }

private:
    VelmoUnit& unit_;
};

Box Row(int k)
{
    return Box{6, 42 + 55 * k, 408, 52};
}

// Rows a and b of one picture look alike.
bool SameRows(const Png& png, int a, int b)
{
    for (int j = 0; j < 52; ++j)
        for (int i = 0; i < 408; ++i)
            if (png.At(Row(a).x + i, Row(a).y + j) != png.At(Row(b).x + i, Row(b).y + j)) return false;
    return true;
}

// The value column of a category row.
Box ValueOf(int k)
{
    return Box{228, 42 + 55 * k + 10, 170, 32};
}

// Main page, a category's two pages, a value page, a value chosen and kept,
// and LIVE: the notice, the load request, the exit request.
TEST(GuiListSetting, PagesShowTheTablesAndAChosenValueIsStoredAndLoaded)
{
    VelmoUnit unit;
    unit.Start("SETTING");
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Menu menu(unit);
    ASSERT_EQ(menu.Next(), IPC_MSG_ID_TARSK_ENTER_SETTING) << unit.Log();
    ASSERT_TRUE(menu.Settle());
    const Png main = menu.Capture("01-main");
    ASSERT_TRUE(main.ok());
    for (const Box& b :
         {Box{14, 12, 113, 98}, Box{127, 12, 113, 98}, Box{241, 12, 114, 197}, Box{14, 111, 113, 98},
          Box{127, 111, 113, 98}, Box{14, 210, 226, 100}, Box{241, 210, 114, 100}, Box{355, 12, 113, 298}})
        EXPECT_TRUE(bbtest::Drawn(main, b.x, b.y, b.w, b.h)) << b.x << "," << b.y;

    menu.Touch(70, 61);  // "Screen"
    ASSERT_TRUE(unit.WaitLog("Event : SETTINGMAIN_ID_DISPLAY\n")) << unit.Log();
    const Png first = menu.Capture("02-screen");
    EXPECT_TRUE(bbtest::Differ(main, first, 0, 0, 480, 320));
    for (int k = 0; k < 5; ++k) {
        const Box r = ValueOf(k);
        EXPECT_TRUE(bbtest::Drawn(first, r.x, r.y, r.w, r.h)) << "value of row " << k;
    }
    // The first page's up arrow is disabled: touching it changes nothing.
    menu.Touch(447, 140);
    EXPECT_TRUE(bbtest::Same(first, menu.Capture("03-up-on-first"), 0, 0, 480, 320));

    menu.Touch(447, 219);  // down: rows 5 and 6, three empty rows
    const Png second = menu.Capture("04-screen-second");
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(bbtest::Differ(first, second, Row(k).x, Row(k).y, Row(k).w, Row(k).h));
    // The three empty rows look alike: no title, no value.
    for (int k = 3; k < 5; ++k) EXPECT_TRUE(SameRows(second, 2, k)) << k;
    menu.Touch(200, 233);  // an empty row only logs
    EXPECT_TRUE(unit.WaitLog("Click empty list. 9/7\n")) << unit.Log();
    menu.Touch(447, 219);  // down on the last page does nothing
    EXPECT_TRUE(bbtest::Same(second, menu.Capture("05-down-on-last"), 0, 0, 480, 320));
    menu.Touch(447, 140);
    EXPECT_TRUE(bbtest::Same(first, menu.Capture("06-up-again"), 0, 0, 480, 320));

    menu.Touch(200, 178);  // "Screen saver"
    ASSERT_TRUE(unit.WaitLog("GotoItem. mainIndex:3, listIndex:2")) << unit.Log();
    const Png values = menu.Capture("07-screen-saver");
    EXPECT_TRUE(bbtest::Drawn(values, 17, 42, 380, 52));
    EXPECT_TRUE(bbtest::Drawn(values, 17, 97, 380, 52));
    // Rows 2-4 of a two-value table are the empty picture, alike.
    EXPECT_TRUE(SameRows(values, 2, 4));
    EXPECT_FALSE(SameRows(values, 0, 2));

    menu.Touch(200, 123);  // "Display clock"
    ASSERT_TRUE(unit.WaitLog("GotoList(1). mainIndex:3, listIndex:0")) << unit.Log();
    const Png changed = menu.Capture("08-screen-changed");
    const Box v2 = ValueOf(2);
    EXPECT_TRUE(bbtest::Differ(first, changed, v2.x, v2.y, v2.w, v2.h)) << "the row shows the new value";
    EXPECT_TRUE(bbtest::Same(first, changed, 6, 42, 408, 104)) << "rows 0 and 1 unchanged";

    menu.Press(447, 21);  // LIVE
    int word = 0;
    EXPECT_EQ(menu.Next(), IPC_MSG_ID_TARSK_LOADSETTING);
    EXPECT_EQ(menu.Next(&word), IPC_MSG_ID_TARSK_EXIT_SETTING);
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(unit.WaitLog("[ListSetting App] Exit\n")) << unit.Log();
    EXPECT_TRUE(bbtest::Differ(changed, menu.Capture("09-recording-begins"), 0, 0, 480, 320));
    EXPECT_EQ(menu.Setting(99), 1);
}

// Leaving without a change sends the exit request alone, by LIVE or by the
// inactivity timer; the stored value chosen again still sends its test.
TEST(GuiListSetting, NoChangeLeavesWithoutALoadRequest)
{
    const struct {
        const char* name;
        int categoryY, rowY;  // the category's button on the main page, the row on its page
        int test, word;       // the test request and its value
        int mainIndex;
        bool byTimer;  // leave by the inactivity timer, otherwise by LIVE
    } cases[] = {
        {"Brightness: Normal", 61, 68, IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_TEST, 1, 3, false},
        {"Speaker Volume: Normal", 160, 178, IPC_MSG_ID_TARSK_SPEAKER_VOLUME_TEST, 75, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VelmoUnit unit;
        unit.Start("SETTING");
        ASSERT_TRUE(unit.WaitReady()) << unit.Log();
        Menu menu(unit);
        ASSERT_EQ(menu.Next(), IPC_MSG_ID_TARSK_ENTER_SETTING) << unit.Log();
        menu.Touch(70, c.categoryY);
        menu.Touch(200, c.rowY);
        menu.Touch(200, 123);  // "Normal", the stored value
        int word = 0;
        EXPECT_EQ(menu.Next(&word), c.test);
        EXPECT_EQ(word, c.word);
        ASSERT_TRUE(unit.WaitLog("GotoList(0). mainIndex:" + std::to_string(c.mainIndex) + ", listIndex:0"))
            << unit.Log();
        if (c.byTimer)
            unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {22});
        else
            menu.Press(447, 21);  // LIVE
        EXPECT_EQ(menu.Next(&word), IPC_MSG_ID_TARSK_EXIT_SETTING) << unit.Log();
        EXPECT_EQ(word, 0);
        if (c.byTimer) {
            EXPECT_TRUE(unit.WaitLog("TIMER event : GUI_TIMER_ID_SETTING_EXIT\n")) << unit.Log();
        }
        EXPECT_TRUE(unit.WaitLog("[ListSetting App] Exit\n")) << unit.Log();
        EXPECT_EQ(menu.Next(nullptr, 2s), 0) << "no load request";
        EXPECT_EQ(menu.Setting(92), 1);
    }
}

// One step of the time page on a date: the date after it.
TEST(GuiListSetting, TimeStepsWrapAndKeepTheDayInItsMonth)
{
    const struct {
        int year, month, day, hour, minute;
        int event;
        int wantYear, wantMonth, wantDay, wantHour, wantMinute;
    } cases[] = {
        {2015, 1, 1, 12, 0, 1127, 2016, 1, 1, 12, 0},      // the default date, year up
        {2015, 1, 1, 12, 0, 1126, 2030, 1, 1, 12, 0},      // down from below 2020
        {2030, 6, 1, 0, 0, 1127, 2020, 6, 1, 0, 0},        // up from 2030
        {2020, 6, 1, 0, 0, 1126, 2030, 6, 1, 0, 0},        // down from 2020
        {2024, 2, 29, 8, 30, 1127, 2025, 2, 28, 8, 30},    // leap day, next year
        {2024, 2, 29, 8, 30, 1126, 2023, 2, 28, 8, 30},    // leap day, year before
        {2023, 1, 31, 10, 20, 1129, 2023, 2, 28, 10, 20},  // month up into February
        {2024, 1, 31, 10, 20, 1129, 2024, 2, 29, 10, 20},  // ... of a leap year
        {2023, 3, 31, 0, 0, 1129, 2023, 4, 30, 0, 0},
        {2023, 3, 31, 0, 0, 1128, 2023, 2, 28, 0, 0},
        {2023, 12, 31, 0, 0, 1129, 2023, 1, 31, 0, 0},  // December wraps to January
        {2023, 1, 15, 0, 0, 1128, 2023, 12, 15, 0, 0},
        {2024, 2, 29, 0, 0, 1131, 2024, 2, 1, 0, 0},  // day up past the month's end
        {2024, 2, 1, 0, 0, 1130, 2024, 2, 29, 0, 0},  // day down from the first
        {2100, 2, 1, 0, 0, 1130, 2100, 2, 28, 0, 0},  // 2100 is no leap year
        {2000, 2, 1, 0, 0, 1130, 2000, 2, 29, 0, 0},  // 2000 is one
        {2023, 4, 30, 23, 59, 1133, 2023, 4, 30, 0, 59},
        {2023, 4, 30, 0, 59, 1132, 2023, 4, 30, 23, 59},
        {2023, 4, 30, 23, 59, 1135, 2023, 4, 30, 23, 0},
        {2023, 4, 30, 23, 0, 1134, 2023, 4, 30, 23, 59},
        {2023, 4, 30, 23, 0, 1140, 2023, 4, 30, 23, 0},  // an unused event
    };
    for (const auto& c : cases) {
        struct tm t {};
        t.tm_year = c.year - 1900, t.tm_mon = c.month - 1, t.tm_mday = c.day, t.tm_hour = c.hour, t.tm_min = c.minute;
        AdjustTimeSet(&t, c.event);
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " event " << c.event);
        EXPECT_EQ(t.tm_year + 1900, c.wantYear);
        EXPECT_EQ(t.tm_mon + 1, c.wantMonth);
        EXPECT_EQ(t.tm_mday, c.wantDay);
        EXPECT_EQ(t.tm_hour, c.wantHour);
        EXPECT_EQ(t.tm_min, c.wantMinute);
    }
}

// With two cards a change of "SD allocation" asks first; No goes back and
// sends nothing, Yes saves, asks for the reload and formats both cards.
TEST(GuiListSetting, AllocationChangeAsksAndFormatsBothCards)
{
    VelmoUnit unit;
    unit.Start("SETTING");
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Menu menu(unit);
    ASSERT_EQ(menu.Next(), IPC_MSG_ID_TARSK_ENTER_SETTING) << unit.Log();
    std::vector<int32_t> status(TARSK_INFO_SIZE / 4, 0);
    status[88 / 4] = 2 << 24;  // byte 91: two cards
    unit.SendInts(IPC_MSG_ID_VELMO_APPUPDATE, status);
    ASSERT_TRUE(menu.Settle());
    menu.Touch(183, 160);  // "Memory"
    menu.Touch(200, 68);   // "SD allocation"
    menu.Touch(200, 123);  // value 1
    const Png question = menu.Capture("10-allocation-question");
    EXPECT_TRUE(bbtest::Drawn(question, 32, 20, 200, 20));
    menu.Touch(351, 262);  // No
    ASSERT_TRUE(unit.WaitLog("ASSIGN_MEMORY_FORMAT_POPUP_ID_NO\n")) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("GotoList(0). mainIndex:4, listIndex:0")) << unit.Log();
    EXPECT_EQ(menu.Next(nullptr, 1s), 0);
    EXPECT_EQ(menu.Setting(114), 0);

    menu.Touch(200, 68);
    menu.Touch(200, 123);
    menu.Touch(126, 262);  // Yes
    int word = 0;
    EXPECT_EQ(menu.Next(), IPC_MSG_ID_TARSK_LOADSETTING);
    EXPECT_EQ(menu.Next(&word), IPC_MSG_ID_TARSK_SD_FORMAT);
    EXPECT_EQ(word, 2);
    EXPECT_EQ(menu.Setting(114), 1);
    const Png notice = menu.Capture("11-allocation-formatting");
    EXPECT_TRUE(bbtest::Differ(question, notice, 0, 0, 480, 320));
    // The notice stays: the inactivity timer is no longer running.
    EXPECT_TRUE(unit.WaitLog("SD2 Format Request.\n")) << unit.Log();
}

// The time page edits the clock as UTC whatever the zone, sets it on BACK
// and tells the supervisor; a clock that refuses is not reported as set.
TEST(GuiListSetting, TimePageSetsTheClockInUtc)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "set");
        VelmoUnit unit;
        ASSERT_EQ(unit.box().run("bbsim", {"time", "2023-01-31 10:20:00"}, nullptr, {"TZ=UTC"}), 0);
        unit.Start("SETTING", {"TZ=Asia/Seoul"});
        ASSERT_TRUE(unit.WaitReady()) << unit.Log();
        Menu menu(unit);
        ASSERT_EQ(menu.Next(), IPC_MSG_ID_TARSK_ENTER_SETTING) << unit.Log();
        menu.Touch(183, 61);   // "Time"
        menu.Touch(200, 178);  // "Time setting"
        const Png page = menu.Capture(refuse ? "13-time-page-refused" : "12-time-page");
        for (const Box& f : {Box{6, 179, 89, 20}, Box{99, 179, 76, 20}, Box{179, 179, 76, 20}, Box{259, 179, 76, 20},
                             Box{338, 179, 76, 20}})
            EXPECT_TRUE(bbtest::Drawn(page, f.x, f.y, f.w, f.h)) << f.x;
        menu.Touch(137, 121);  // month up: 2023-02-28
        const Png stepped = menu.Capture(refuse ? "13-time-refused-stepped" : "12-time-stepped");
        EXPECT_TRUE(bbtest::Differ(page, stepped, 99, 179, 76, 20));
        EXPECT_TRUE(bbtest::Differ(page, stepped, 179, 179, 76, 20));
        EXPECT_TRUE(bbtest::Same(page, stepped, 6, 179, 89, 20));
        if (refuse) std::ofstream(unit.box().path("/sim/clock.fail")) << "";
        menu.Touch(447, 64);  // BACK
        std::string state;
        ASSERT_EQ(unit.box().run("bbsim", {"state"}, &state, {"TZ=UTC"}), 0);
        if (!refuse) {
            EXPECT_EQ(menu.Next(), IPC_MSG_ID_TARSK_TIME_CHANGE);
            EXPECT_NE(state.find("clock: 2023-02-28 10:20:"), std::string::npos) << state;
        } else {
            EXPECT_TRUE(unit.WaitLog("ApplyTime. The clock was not set to 2023-02-28 10:20\n")) << unit.Log();
            EXPECT_EQ(menu.Next(nullptr, 2s), 0);
            EXPECT_NE(state.find("clock: 2023-01-31 10:2"), std::string::npos) << state;
        }
        ASSERT_TRUE(unit.WaitLog("GotoList(0). mainIndex:5, listIndex:0")) << unit.Log();
    }
}

}  // namespace
