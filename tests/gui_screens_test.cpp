// The small screens: the image viewer in the real velmo (-s IMAGE) on a
// panel sandbox, and the screens nothing registers (GPS check, system
// information, service screen, main menu, factory menu) constructed on the
// sandbox panel's display in-process, with what they post to the UI
// request thread.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "back_door.h"
#include "gps_sense.h"
#include "gui_context.h"
#include "gui_display.h"
#include "gui_in_process.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_resource.h"
#include "ipc_ids.h"
#include "log_capture.h"
#include "main_menu.h"
#include "media_files.h"
#include "menu_factory.h"
#include "screen_check.h"
#include "settings_access.h"
#include "sys_info.h"
#include "system_msg.h"
#include "text_order.h"
#include "velmo_unit.h"

namespace {

using bbtest::InOrder;
using bbtest::Touch;
using bbtest::VelmoUnit;
using namespace std::chrono_literals;

// Passed with every capture of this file; the state names are numbered through all the tests, from
// 01 to 11.
const char* const kSuite = "GuiScreens";

class GuiImageViewer : public ::testing::Test {
protected:
    // Without a source, the file gets a single byte, enough for entries that are to be rejected by
    // name. The temporary stream closes at the end of its statement, so the content is written
    // before Put returns.
    void Put(const std::string& name, const std::string& from = "")
    {
        const std::string to = unit.box().path("/mnt/mmc/" + name);
        if (from.empty())
            std::ofstream(to) << "x";
        else
            bbtest::RunQuiet({"cp", from, to});
    }
    // count is the total of release lines expected in the log since the start, not the number of
    // new ones, so the caller passes a running count. False means that the line did not appear
    // within 30 seconds.
    bool Release(int x, int count)
    {
        unit.Touch(x, 160);
        return unit.WaitLog("[ImageViewer App] MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(", 30s, count);
    }
    VelmoUnit unit;
};

TEST_F(GuiImageViewer, ListsThePicturesAtTheCardsRootAndPagesThemRound)
{
    const std::string art = unit.box().path("/mnt/blackbox/upgrade/touch_bg.png");
    Put("a.PNG", art);
    // Makes a second real picture, one plain green frame of the panel's size, so that the two
    // captures can be told apart. Its mixed-case extension, like that of a.PNG, shows that case
    // does not matter.
    ASSERT_EQ(bbtest::RunQuiet({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=green:s=480x320",
                                "-frames:v", "1", unit.box().path("/mnt/mmc/b.Jpg")}),
              0);
    Put("c.png.bak", art);
    Put("d");
    // The path is 9 + 60 + 4 = 73 characters long, counting /mnt/mmc/, the name and the extension.
    Put(std::string(60, 'e') + ".png", art);  // its path does not fit a slot
    // A directory whose name looks like a picture's: the name alone must not be enough to get it
    // listed.
    bbtest::RunQuiet({"mkdir", "-p", unit.box().path("/mnt/mmc/f.png")});
    // The card is filled before the start, because the viewer reports its total after starting and
    // the test expects that total to be 2 of the six entries.
    unit.Start("IMAGE", {"BB_DEBUG_IMAGEVIEWER=2"});
    ASSERT_TRUE(unit.WaitLog("[ImageViewer App] m_imageTotal:2\n", 60s)) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("[ImageViewer App] load[1/2]:", 30s)) << unit.Log();
    const std::string log = unit.Log();
    for (const char* line : {"no image file. /mnt/mmc/c.png.bak file skip\n", "no externsion. /mnt/mmc/d file skip\n",
                             "/mnt/mmc/f.png subfolder skip\n", "path too long. /mnt/mmc/eeee"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The order in which a directory is read is not fixed, so the log decides which picture is
    // first, and the rest of the test follows that order.
    const bool aFirst = log.find("insert[0]:/mnt/mmc/a.PNG\n") != std::string::npos;
    EXPECT_NE(log.find(aFirst ? "insert[1]:/mnt/mmc/b.Jpg\n" : "insert[1]:/mnt/mmc/a.PNG\n"), std::string::npos) << log;
    const std::string first = aFirst ? "/mnt/mmc/a.PNG" : "/mnt/mmc/b.Jpg";
    const std::string second = aFirst ? "/mnt/mmc/b.Jpg" : "/mnt/mmc/a.PNG";
    ASSERT_TRUE(unit.WaitLog("[GUI] IPC Gui Interface - create ok", 30s));
    const bbtest::Png one = bbtest::CaptureScreen(unit.box(), kSuite, "01-first-image");
    EXPECT_TRUE(bbtest::Drawn(one, 0, 0, 480, 320));

    // Right: the next; right again wraps to the first; left wraps to the last.
    const struct {
        int x;
        std::string shown;
    } steps[] = {{400, "load[2/2]:" + second}, {300, "load[1/2]:" + first}, {100, "load[2/2]:" + second}};
    // Counts the releases so far. The start has already logged one load line, so release n waits
    // for load line n + 1: the first release waits for the second line.
    int n = 0;
    for (const auto& s : steps) {
        ASSERT_TRUE(Release(s.x, ++n)) << unit.Log();
        ASSERT_TRUE(unit.WaitLog("[ImageViewer App] load[", 30s, n + 1)) << unit.Log();
        const std::string now = unit.Log();
        // Takes the text from the last load line up to its newline, so earlier loads of the same
        // picture cannot satisfy the check.
        const size_t last = now.rfind("load[");
        EXPECT_EQ(now.substr(last, now.find('\n', last) - last), s.shown) << s.x;
    }
    const bbtest::Png two = bbtest::CaptureScreen(unit.box(), kSuite, "02-second-image");
    EXPECT_TRUE(bbtest::Differ(one, two, 0, 0, 480, 320));
}

TEST_F(GuiImageViewer, AnEmptyCardShowsNoImage)
{
    unit.Start("IMAGE", {"BB_DEBUG_IMAGEVIEWER=2"});
    ASSERT_TRUE(unit.WaitLog("[ImageViewer App] m_imageTotal:0\n", 60s)) << unit.Log();
    ASSERT_TRUE(unit.WaitLog("[GUI] IPC Gui Interface - create ok", 30s));
    unit.SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {400, 160, 0});
    ASSERT_TRUE(unit.WaitLog("[ImageViewer App] MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(400, 160)\n", 30s));
    const bbtest::Png none = bbtest::CaptureScreen(unit.box(), kSuite, "03-no-image");
    EXPECT_TRUE(bbtest::Drawn(none, 140, 140, 200, 40));  // "No Image!"
    EXPECT_TRUE(bbtest::AllBlack(none, 0, 0, 480, 100));
    // Checked after the release has been logged, so it also shows that paging through an empty
    // list tries to load nothing.
    EXPECT_EQ(unit.Log().find("load["), std::string::npos);
}

// The unregistered screens on the panel's display, in-process.
class GuiScreens : public bbtest::GuiInProcess {
protected:
    void SetUp() override
    {
        GuiInProcess::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so it has to be
        // checked here before the display is used.
        if (HasFatalFailure()) return;
        SystemMessageInit(98769878, "screens-test");
        Gui().drawingSurface = unit.display.drawing();
    }
    void TearDown() override
    {
        // Undone in reverse: the shared drawing pointer is cleared and the queue removed before
        // the base class takes the rest down.
        Gui().drawingSurface = nullptr;
        SystemMessageRemove();
        GuiInProcess::TearDown();
    }
    // The requests posted to the UI request thread so far: id and first parameter.
    std::vector<std::pair<int, int>> Posted()
    {
        std::vector<std::pair<int, int>> out;
        SYSTEM_MSG m;
        // Receiving takes the messages off the queue, so each call returns only what was posted
        // since the last one. Tests also call this just to discard requests. Attached data belongs
        // to the receiver and is freed here.
        while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0) {
            out.push_back({m.id, m.param1});
            if (m.data) bbMemFree(m.data);
        }
        return out;
    }
    // Empties the queue like Posted(), so a check of ids and a check of parameters cannot both
    // look at the same requests.
    std::vector<int> PostedIds()
    {
        std::vector<int> ids;
        for (const auto& p : Posted()) ids.push_back(p.first);
        return ids;
    }
    bbtest::Png Capture(const std::string& state) { return bbtest::CaptureScreen(unit.box, kSuite, state); }

    // A service screen takes nothing before its enable timer, everything
    // after it and nothing once exited, until it is entered again.
    template <typename S>
    void EnabledFromItsTimerUntilExit(S& screen, int enableTimer)
    {
        // An id the screens have no case for. Once it gets past the enable check it leaves a line
        // of its own in the log, which tells an event that was handled from one that was skipped.
        const GuiUserEvent unknown{9999, {0, 0, 0, 0}};
        screen.Reload();
        bbtest::LogCapture log;
        screen.onUserEvent(unknown);
        Touch(screen, 50, 290);
        EXPECT_TRUE(InOrder(log.Text(), {"onUserEvent[9999]. Not Enable. Skip\n", "onMouseEvent. Not Enable. Skip\n"}))
            << log.Text();
        screen.onTimerEvent(enableTimer);
        EXPECT_EQ(screen.Enabled(), 1);
        screen.onUserEvent(unknown);
        EXPECT_NE(log.Text().find("USER event : Not used USER event - 9999\n"), std::string::npos) << log.Text();

        screen.Exit();
        EXPECT_EQ(screen.Enabled(), 0);
        screen.onUserEvent(unknown);
        // The timer may still fire after the exit. It must not enable the screen again; only
        // Reload followed by the timer does.
        screen.onTimerEvent(enableTimer);
        EXPECT_EQ(screen.Enabled(), 0);
        EXPECT_TRUE(InOrder(
            log.Text(), {"Exit\n", "onUserEvent[9999]. Already exit. Skip\n", "onTimerEvent. Already exit. Skip\n"}))
            << log.Text();

        screen.Reload();
        EXPECT_EQ(screen.Enabled(), 0);
        screen.onUserEvent(unknown);
        // Two in all: one from before the first timer and one from now. The event sent after Exit
        // logged a different line, so it is not counted.
        EXPECT_EQ(bbtest::Count(log.Text(), "onUserEvent[9999]. Not Enable. Skip\n"), 2u) << log.Text();
        Posted();
    }
};

TEST_F(GuiScreens, GpsCheckColdStartAndThePictureInPictureCycle)
{
    CGPSSense gps(10, "GPSSense App", drawing(), &fonts);
    // The number of rear cameras selects the layouts in the cycle. It and the stored layout are
    // set before Reload, so the screen starts from layout 2.
    Gui().tarskInfo.rearNum = 2;
    SetPIPTypeValue(2);
    gps.Reload();
    // Press and release are sent separately so that the pressed button can be captured between
    // them. The single request found after the release shows that the press posted nothing.
    gps.onMouseEvent(GuiMouseEvent{GUI_MSG_ID_UI_MOUSE_DOWN, 420, 30, 0, {}});
    const bbtest::Png pressed = Capture("04-gps-cold-start-pressed");
    EXPECT_TRUE(bbtest::Drawn(pressed, 360, 0, 120, 60));
    gps.onMouseEvent(GuiMouseEvent{GUI_MSG_ID_UI_MOUSE_UP, 420, 30, 0, {}});
    EXPECT_EQ(PostedIds(), std::vector<int>{GUI_MSG_ID_UI_GPS_COLD_START});
    // A key release is the button too.
    gps.onKeyEvent(GUI_MSG_ID_UI_KEY_UP, 1);
    EXPECT_EQ(PostedIds(), std::vector<int>{GUI_MSG_ID_UI_GPS_COLD_START});

    // The first release elsewhere leaves the page; with two rear cameras
    // the layouts then run 2 → 3 → 7 → 4 → 2 and the page is back.
    Touch(gps, 100, 200);
    EXPECT_EQ(PostedIds(), std::vector<int>{GUI_MSG_ID_UI_RECORD_PREVIEW_ON});
    EXPECT_EQ(gps.InfoScreen(), 0);
    EXPECT_TRUE(bbtest::Transparent(Capture("05-gps-live"), 0, 100, 480, 220));
    // Starting from 2, each release moves one layout on and posts it. The fourth arrives at 2
    // again, and that is when the information page returns.
    for (int type : {3, 7, 4, 2}) {
        Touch(gps, 100, 200);
        EXPECT_EQ(gps.PipType(), type);
        EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{GUI_MSG_ID_UI_PIP_TYPE_CHANGE, type}}));
    }
    EXPECT_EQ(gps.InfoScreen(), 1);

    // Without a rear camera the cycle stays at 2: each release after the
    // first leaves the page again.
    Gui().tarskInfo.rearNum = 0;
    gps.Reload();
    Touch(gps, 100, 200);
    Touch(gps, 100, 200);
    EXPECT_EQ(gps.PipType(), 2);
    EXPECT_EQ(gps.InfoScreen(), 1);
    Posted();
}

TEST_F(GuiScreens, SystemInformationWarmsUpThenDrawsItsBandsInTurn)
{
    CSysInfo info(11, "SysInfo App", drawing(), &fonts);
    TARSK_INFO& t = Gui().tarskInfo;
    t.voltageLevel = 12.0f;
    t.temperature = 40;
    t.memInfo[0] = 100, t.memInfo[1] = 0;  // no total: 0 %, no division
    // These two add up to the 15 expected from CpuMax() below.
    t.memInfo[2] = 10, t.memInfo[3] = 5;
    info.Reload();
    // Clears the surface first, so that the transparency check proves that the warm-up ticks drew
    // nothing.
    GuiDrawFillRect(drawing(), SDL_Rect{0, 0, 480, 320}, 0);
    for (int i = 0; i < 4; ++i) info.onTimerEvent(GUI_TIMER_ID_SYSINFO_UPDATE);
    EXPECT_TRUE(bbtest::Transparent(Capture("06-sysinfo-warming-up"), 0, 0, 480, 320));
    EXPECT_EQ(info.Page(), 0);
    const float volts[] = {11.5f, 13.0f, 12.5f};
    // Each tick reads the shared values as they are at that moment and draws one more band, so
    // three ticks bring the page to 3. The last voltage, 12.5, is neither the highest nor the
    // lowest, so the extremes must have been kept from the earlier ticks.
    for (float v : volts) {
        t.voltageLevel = v;
        info.onTimerEvent(GUI_TIMER_ID_SYSINFO_UPDATE);
    }
    EXPECT_EQ(info.Page(), 3);
    EXPECT_FLOAT_EQ(info.VoltMax(), 13.0f);
    EXPECT_FLOAT_EQ(info.VoltMin(), 11.5f);
    EXPECT_EQ(info.TempMax(), 40);
    EXPECT_EQ(info.CpuMax(), 15);
    const bbtest::Png bands = Capture("07-sysinfo-bands");
    EXPECT_TRUE(bbtest::Drawn(bands, 20, 20, 300, 80));
    EXPECT_TRUE(bbtest::Drawn(bands, 20, 100, 300, 60));
    EXPECT_TRUE(bbtest::Drawn(bands, 20, 180, 300, 100));
    // A release resets the page; the button only takes presses.
    Touch(info, 420, 30);
    EXPECT_EQ(info.Page(), 0);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(GuiScreens, ServiceScreenWaitsThenSwitchesTheVoicePromptsUntilOk)
{
    CBackDoor door(12, "BackDoor App", drawing(), &fonts);
    // Starts from 1, so that the two SND touches below go to 0 and back to 1.
    SetVoiceMentValue(1);
    door.Reload();
    const bbtest::Png page = Capture("08-service-screen");
    EXPECT_TRUE(bbtest::Drawn(page, 30, 30, 400, 35));
    EXPECT_TRUE(bbtest::Drawn(page, 10, 265, 180, 55));
    bbtest::LogCapture log;
    Touch(door, 50, 290);
    EXPECT_NE(log.Text().find("[BackDoor App] onMouseEvent. Not Enable. Skip\n"), std::string::npos);
    EXPECT_TRUE(Posted().empty());

    door.onTimerEvent(GUI_TIMER_ID_BACK_DOOR_ENABLE);
    Touch(door, 50, 290);  // SND
    EXPECT_EQ(GetVoiceMentValue(), 0);
    Touch(door, 50, 290);
    EXPECT_EQ(GetVoiceMentValue(), 1);
    // One request for each change, and none for the touch made before the screen was enabled.
    EXPECT_EQ(PostedIds(), (std::vector<int>{GUI_MSG_ID_UI_VOICE_MENT_CHANGE, GUI_MSG_ID_UI_VOICE_MENT_CHANGE}));
    EXPECT_TRUE(InOrder(log.Text(), {"Event : BACKDOOR_BUTTON_VOICE_MENT\n", "Voice Ment Change Request. : 0\n",
                                     "Voice Ment Change Request. : 1\n"}))
        << log.Text();
    Touch(door, 400, 290);  // OK
    EXPECT_EQ(door.MenuState(), 3);
    // Touches the button that switched the voice prompts before. The value staying at 1 and the
    // empty queue show that OK has shut the menu.
    Touch(door, 50, 290);
    EXPECT_NE(log.Text().find("[BackDoor App] onMouseEvent. not Menu status\n"), std::string::npos);
    EXPECT_EQ(GetVoiceMentValue(), 1);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(GuiScreens, BothServiceScreensAreEnabledFromTheirTimerUntilExit)
{
    {
        // Names the screen in any failure reported from the shared template. Each block also
        // destroys its screen before the next one is built on the same surface.
        SCOPED_TRACE("service screen");
        CBackDoor door(12, "BackDoor App", drawing(), &fonts);
        EnabledFromItsTimerUntilExit(door, GUI_TIMER_ID_BACK_DOOR_ENABLE);
    }
    {
        SCOPED_TRACE("factory menu");
        CMenuFactory menu(13, "MenuFactory App", drawing(), &fonts);
        EnabledFromItsTimerUntilExit(menu, GUI_TIMER_ID_MENU_FACTORY_ENABLE);
    }
}

class TestMainMenu : public CMainMenu {
public:
    using CMainMenu::CMainMenu;
    // Stores the two pointers and nothing more; surface and fonts stay owned by the fixture. C++
    // does not dispatch to this override while the base constructor runs, so it takes effect only
    // for calls made after construction.
    void Reset(SDL_Surface* surface, FontTable* fonts) override
    {
        m_surface = surface;
        m_fonts = fonts;
    }
};

TEST_F(GuiScreens, MainMenuReturnsToRecordingAndOpensTheSettings)
{
    // The Setting button activates another app, so the apps have to be created first. The inner
    // block destroys the test's own menu before DeleteAllApps runs.
    CreateApps();
    {
        TestMainMenu menu(13, "MainMenu App", drawing(), &fonts);
        menu.Reload();
        EXPECT_TRUE(bbtest::Drawn(Capture("09-main-menu"), 31, 21, 140, 140));
        Touch(menu, 383, 231);  // Live
        EXPECT_EQ(PostedIds(), std::vector<int>{GUI_MSG_ID_UI_RECORD_START_REQUEST});
        bbtest::LogCapture log;
        Touch(menu, 240, 310);  // nothing there
        Touch(menu, 100, 230);  // Setting
        // The logged change of the active app tells the Setting button from the touch before it,
        // which hits no button.
        EXPECT_NE(log.Text().find("Active App ID Changed. -1 -> 6\n"), std::string::npos) << log.Text();
        // Left and entered again: the window comes back.
        menu.Exit();
        menu.Reload();
        EXPECT_NE(menu.Window(), nullptr);
        menu.onTimerEvent(GUI_TIMER_ID_MAINMENU_EXIT);
        // The settings screen asked for its entry; the exit asks for the recording.
        EXPECT_EQ(PostedIds(), (std::vector<int>{GUI_MSG_ID_UI_ENTER_SETTING, GUI_MSG_ID_UI_RECORD_START_REQUEST}));
    }
    DeleteAllApps();
}

TEST_F(GuiScreens, FactoryMenuButtonsAndItsColourTest)
{
    CMenuFactory menu(13, "MenuFactory App", drawing(), &fonts);
    menu.Reload();
    // Entering the menu posts 220 with parameter 0. The LED button below posts the same id with 1.
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{220, 0}}));
    EXPECT_TRUE(bbtest::Drawn(Capture("10-factory-menu"), 10, 212, 180, 60));
    bbtest::LogCapture log;
    Touch(menu, 320, 240);
    EXPECT_NE(log.Text().find("onMouseEvent. Not Enable. Skip\n"), std::string::npos);
    menu.onTimerEvent(GUI_TIMER_ID_MENU_FACTORY_ENABLE);

    Touch(menu, 320, 240);  // LED
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{220, 1}}));
    Touch(menu, 200, 300);  // COLOR: black, blue, green, red, white, then back
    // The step stays at 6 for the whole colour test while the colour index moves. The first touch
    // shows index 2, black; four more go through 3, 4 and 5 to 6, white; the sixth ends the test
    // and sets the step to -1.
    EXPECT_EQ(menu.TestStep(), 6);
    for (int i = 0; i < 4; ++i) Touch(menu, 200, 300);
    EXPECT_EQ(menu.ColorIndex(), 6);
    Touch(menu, 200, 300);
    EXPECT_EQ(menu.TestStep(), -1);
    EXPECT_TRUE(InOrder(log.Text(), {"[LCD_TEST] 2 BLACK\n", "[LCD_TEST] 3 BLUE\n", "[LCD_TEST] 4 GREEN\n",
                                     "[LCD_TEST] 5 RED\n", "[LCD_TEST] 6 WHITE\n"}))
        << log.Text();
    Touch(menu, 100, 300);  // CAMERA: 4 → 3
    EXPECT_EQ(menu.PipType(), 3);
    // Discards what the earlier buttons posted, so that the check after FINISH sees only its own
    // request.
    Posted();
    Touch(menu, 300, 300);  // FINISH
    EXPECT_EQ(menu.TestStep(), 7);
    EXPECT_EQ(PostedIds(), std::vector<int>{222});
    EXPECT_TRUE(bbtest::AllBlack(Capture("11-factory-finished"), 0, 0, 480, 320));
}

// The automatic test ends at its timer once the microphone test is done;
// the aging run at any release. Both end with the LEDs off and the menu back.
TEST_F(GuiScreens, FactoryMenuTestsEndBackAtTheMenuWithTheLedsOff)
{
    CMenuFactory menu(13, "MenuFactory App", drawing(), &fonts);
    menu.Reload();
    menu.onTimerEvent(GUI_TIMER_ID_MENU_FACTORY_ENABLE);
    // Removes the request posted on entry, so that the exact list checked after the automatic test
    // starts with the test's own.
    Posted();
    const GuiUserEvent micDone{GUI_MSG_ID_UI_FACTORY_MIC_TEST_END, {0, 0, 0, 0}};

    Touch(menu, 50, 240);  // AUTO
    EXPECT_EQ(menu.TestKind(), FACTORY_TEST_AUTO);
    EXPECT_EQ(menu.TestStep(), 2);
    // The test waits at step 2 for this event and goes on to step 3. The timer sent next then ends
    // it.
    menu.onUserEvent(micDone);
    EXPECT_EQ(menu.TestStep(), 3);
    menu.onTimerEvent(GUI_TIMER_ID_MENU_FACTORY_AGING);
    // The whole run posts exactly two requests, 220 with 1 at its start and 220 with 0 at its end.
    EXPECT_EQ(Posted(), (std::vector<std::pair<int, int>>{{220, 1}, {220, 0}}));
    EXPECT_EQ(menu.TestKind(), FACTORY_TEST_NONE);
    EXPECT_EQ(menu.TestStep(), -1);
    // No button may stay selected after the test, as the menu is in use again.
    EXPECT_EQ(menu.Selected(), -1);

    Touch(menu, 400, 180);  // AGING: every LED on, then the camera layouts
    EXPECT_EQ(menu.TestKind(), FACTORY_TEST_AGING);
    EXPECT_EQ(menu.LedOn(), 29);
    menu.onUserEvent(micDone);
    EXPECT_EQ(menu.TestStep(), 5);
    // The timer that ended the automatic test does not end this one: it moves the layout from 4 to
    // 3 and the run goes on.
    menu.onTimerEvent(GUI_TIMER_ID_MENU_FACTORY_AGING);
    EXPECT_EQ(menu.PipType(), 3);
    Posted();
    Touch(menu, 240, 100);  // any release ends it, the layout back to 4
    EXPECT_EQ(menu.PipType(), 4);
    EXPECT_EQ(menu.LedOn(), 0);
    EXPECT_EQ(menu.TestKind(), FACTORY_TEST_NONE);
    EXPECT_EQ(menu.TestStep(), -1);
    const auto posted = Posted();
    // back() on an empty vector is undefined, so an empty list has to stop the test here. Only the
    // last request is compared, because others may come before it when the run ends.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), (std::pair<int, int>{220, 0}));
}

}  // namespace
