// The settings menu in the real velmo on a panel sandbox: the test plays the
// supervisor, touches the panel (2007, 2008), fires the menu's timers
// (2019), reads the requests on type 1000 and checks regions of the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "ipc_ids.h"
#include "ipc_msg.h"
#include "screen_check.h"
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
    bool Settle()
    {
        unit_.SendInts(IPC_MSG_ID_VELMO_TIMER, {12});
        return unit_.WaitLog("TIMER event : Not used TIMER event - 12\n", 30s, ++settled_);
    }
    // A touch, handled before the call returns.
    void Touch(int x, int y)
    {
        Press(x, y);
        EXPECT_TRUE(Settle()) << unit_.Log();
    }
    // A touch that leaves the menu (no settling: the menu no longer answers).
    void Press(int x, int y)
    {
        unit_.SendInts(IPC_MSG_ID_VELMO_MOUSE_DOWN, {x, y, 0});
        unit_.SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {x, y, 0});
    }
    Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit_.box(), kSuite, state); }
    // The next request other than a touch's 1053: its id and first word
    // (-1 without one); id 0 when none came in time.
    int Next(int* word = nullptr, std::chrono::milliseconds timeout = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        IPC_MSG m;
        while (std::chrono::steady_clock::now() < end) {
            if (!unit_.Receive(IPC_MSG_TYPE_TARSK, &m, 200ms)) continue;
            if (m.id == IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE) continue;
            if (word) {
                *word = -1;
                if (m.length >= 4) std::memcpy(word, m.payload, 4);
            }
            return m.id;
        }
        return 0;
    }
    int Setting(int id)
    {
        std::string out;
        if (unit_.box().run("bbsim", {"setting", std::to_string(id)}, &out) != 0) return -100;
        return std::stoi(out);
    }

private:
    VelmoUnit& unit_;
    int settled_ = 0;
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
// inactivity timer; the stored value chosen again still plays its test.
TEST(GuiListSetting, NoChangeLeavesWithoutALoadRequest)
{
    VelmoUnit unit;
    unit.Start("SETTING");
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    Menu menu(unit);
    ASSERT_EQ(menu.Next(), IPC_MSG_ID_TARSK_ENTER_SETTING) << unit.Log();
    menu.Touch(70, 160);   // "Audio"
    menu.Touch(200, 178);  // "Speaker Volume"
    menu.Touch(200, 123);  // "Normal", the stored value
    int word = 0;
    EXPECT_EQ(menu.Next(&word), IPC_MSG_ID_TARSK_SPEAKER_VOLUME_TEST);
    EXPECT_EQ(word, 75);
    ASSERT_TRUE(unit.WaitLog("GotoList(0). mainIndex:2, listIndex:0")) << unit.Log();
    unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {22});
    EXPECT_EQ(menu.Next(&word), IPC_MSG_ID_TARSK_EXIT_SETTING) << unit.Log();
    EXPECT_EQ(word, 0);
    EXPECT_TRUE(unit.WaitLog("TIMER event : GUI_TIMER_ID_SETTING_EXIT\n")) << unit.Log();
    EXPECT_EQ(menu.Next(nullptr, 2s), 0) << "no load request";
}

}  // namespace
