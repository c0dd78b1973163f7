// The screen registry on its screens, in-process: what CreateApps
// registers, which screen each switch, entry and return operation exits and
// enters (the stubs log every call), what the returns post to the UI request
// thread, and that a screen that is not active only skips events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui_app_base.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "log_capture.h"
#include "notification.h"
#include "play_list.h"
#include "sandbox.h"
#include "system_msg.h"
#include "text_order.h"

namespace {

using bbtest::InOrder;

class GuiRegistry : public ::testing::Test {
protected:
    // The screens entered here look at the card and the user data (the
    // integrity checks, the calibration file): in a sandbox of their own.
    bbtest::Sandbox box_{false};

    void SetUp() override
    {
        GuiContextInit();
        SystemMessageInit(98769876, "registry-test");
        CreateApps();
    }
    void TearDown() override
    {
        DeleteAllApps();
        SystemMessageRemove();
        GuiContextDeinit();
    }
    // What the operation logged.
    static std::string Run(const std::function<void()>& op)
    {
        bbtest::LogCapture log;
        op();
        return log.Text();
    }
    // The ids posted to the UI request thread so far.
    static std::vector<int> Posted()
    {
        std::vector<int> ids;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0) {
            // The live view's own display requests and the file list's
            // entering requests are not the registry's.
            const bool liveView = m.id == GUI_MSG_ID_UI_RECORD_PREVIEW_ON || m.id == GUI_MSG_ID_UI_RECORD_PREVIEW_OFF ||
                                  m.id == GUI_MSG_ID_UI_LCD_ON_REQUEST || m.id == GUI_MSG_ID_UI_LCD_OFF_REQUEST;
            const bool fileList = m.id == GUI_MSG_ID_UI_ENTER_PLAY || m.id == GUI_MSG_ID_UI_PLAY_DECODER_START;
            if (!liveView && !fileList) ids.push_back(m.id);
            if (m.data) bbMemFree(m.data);
        }
        return ids;
    }
};

TEST_F(GuiRegistry, CreateAppsRegistersEveryScreenAndNoneIsActive)
{
    const struct {
        int id;
        const char* name;
    } screens[] = {{0, "Notification App"}, {1, "Recording App"},    {2, "Calibration App"}, {3, "PlayFolderMenuApp"},
                   {4, "PlaylistApp"},      {5, "PlayVideo App"},    {6, "ListSetting App"}, {7, "SimpleFactory App"},
                   {8, "ImageViewer App"},  {9, "KS Integrity App"}, {10, "GPSSense App"},   {14, "DebuSetting App"}};
    for (const auto& s : screens) {
        CApplicationBase* app = GuiGetApp(s.id);
        ASSERT_NE(app, nullptr) << s.id;
        EXPECT_EQ(app->GetID(), s.id);
        EXPECT_STREQ(app->GetName(), s.name);
        EXPECT_EQ(app->IsExited(), 1) << s.name;
    }
    for (int id : {11, 12, 13, 15, 16, -1}) EXPECT_EQ(GuiGetApp(id), nullptr) << id;
    EXPECT_EQ(GuiGetActiveAppId(), -1);
    EXPECT_EQ(static_cast<CApplicationBase*>(Gui().notification), GuiGetApp(0));
    EXPECT_EQ(GuiGetApp(GUI_APP_ID_LIST_SETTING)->DebugLevel(), 3);
    // The calibration screen carries the panel's geometry.
    const std::string out = Run([] {
        DeleteAllApps();
        CreateApps();
    });
    EXPECT_NE(out.find("[Calibration App] Calibration App, ID:2, Dbg:0, width:320, height:480\n"), std::string::npos)
        << out;
}

TEST_F(GuiRegistry, SwitchesExitTheActiveScreenAndEnterTheNew)
{
    // Entered here, the calibration screen's thread finds no touch device and
    // ends at once; holding the GUI lock keeps its return out of the cases
    // (a screen left meanwhile gets none).
    GuiLockGuard hold;
    const struct {
        const char* what;
        int from;  // made active first (-1: none)
        std::function<void()> op;
        std::vector<std::string> lines;  // in this order
        std::vector<std::string> absent;
        int active;
    } cases[] = {
        {"first switch",
         -1,
         [] { SwitchActiveApp(1); },
         {"[GUI] Active App ID Changed. -1 -> 1\n", "[Recording App] Start. menuOn:0\n"},
         {"App] Exit"},
         1},
        {"same id",
         1,
         [] { SwitchActiveApp(1); },
         {"-> 1\n", "[Recording App] Exit\n", "[Recording App] Start. menuOn:0\n"},
         {},
         1},
        {"load type ignored",
         1,
         [] { SwitchActiveAppLoadType(4, 7); },
         {"[GUI] Active App ID Changed. 1 -> 4. loadType:7\n", "[Recording App] Exit\n",
          "[PlaylistApp] CPlayList - Reload - "},
         {},
         4},
        {"notification by load type",
         4,
         [] { SwitchActiveAppLoadType(0, 8); },
         {"4 -> 0. loadType:8\n", "[PlaylistApp] Exit\n", "[Notification App] Show(8, 0)\n"},
         {},
         0},
        {"notification with parameter",
         1,
         [] { SwitchActiveAppParam(0, 8, 5); },
         {"[GUI] Active App ID Changed. 1 -> 0. loadType:8, param:5\n", "[Notification App] Show(8, 5)\n"},
         {},
         0},
        {"parameter ignored",
         0,
         [] { SwitchActiveAppParam(6, 8, 5); },
         {"[Notification App] Exit\n", "[ListSetting App] Reload\n"},
         {},
         6},
        {"live view start variant",
         6,
         [] { SwitchActiveAppLoadType(1, 1); },
         {"[Recording App] Start. menuOn:1\n"},
         {},
         1},
        {"integrity start variant",
         1,
         [] { SwitchActiveAppLoadType(9, 2); },
         {"[KS Integrity App] Reload. type:2\n"},
         {},
         9},
        {"display off",
         6,
         [] { SwitchActiveAppLcdOff(1); },
         {"6 -> 1\n", "[ListSetting App] Exit\n", "[Recording App] Start. menuOn:0\n"},
         {},
         1},
        {"calibration from live",
         1,
         [] { GotoCalibrationFromLive(); },
         {"[Calibration App] SetReturnApp(1)\n", "1 -> 2\n", "[Recording App] Exit\n", "[Calibration App] Reload\n"},
         {},
         2},
        {"first calibration",
         -1,
         [] { GotoCalibration(); },
         {"SetReturnApp(-1)\n", "[Calibration App] Reload\n"},
         {},
         2},
        {"integrity from settings",
         6,
         [] { GotoKSIntegrityFromSetting(3); },
         {"[KS Integrity App] SetReturnApp(6)\n", "6 -> 9. loadType:3\n", "[KS Integrity App] Reload. type:3\n"},
         {},
         9},
        {"unregistered id",
         1,
         [] { SwitchActiveApp(12); },
         {"[GUI] [ERROR] Switch to app id 12 refused: no such screen\n"},
         {"Exit", "Changed"},
         1},
        {"outside the table", 1, [] { SwitchActiveAppParam(40, 1, 1); }, {"app id 40 refused"}, {"Exit"}, 1},
    };
    for (const auto& c : cases) {
        if (c.from >= 0)
            SwitchActiveApp(c.from);
        else
            Gui().activeAppId = -1;
        const std::string out = Run(c.op);
        EXPECT_TRUE(InOrder(out, c.lines)) << c.what << ":\n" << out;
        for (const auto& a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << c.what << ": " << a;
        EXPECT_EQ(GuiGetActiveAppId(), c.active) << c.what;
    }
    // Only the settings screen's entry posts a request of its own.
    for (int id : Posted()) EXPECT_EQ(id, GUI_MSG_ID_UI_ENTER_SETTING);
}

TEST_F(GuiRegistry, ReturnsSetTheActiveIdAndPostTheirRequests)
{
    // Entered here, the calibration screen's thread finds no touch device and
    // ends at once; holding the GUI lock keeps its return out of the cases
    // (a screen left meanwhile gets none).
    GuiLockGuard hold;
    const struct {
        const char* what;
        int from;
        std::function<void()> op;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
        int active;
        std::vector<int> posted;
    } cases[] = {
        // The factory screen gets Exit and Reload; the calibration screen never Exit.
        {"factory",
         2,
         [] { CalibrationReturnFactory(); },
         {"2 -> 7\n", "7 -> 7\n", "[SimpleFactory App] Exit\n", "[SimpleFactory App] Reload\n"},
         {"[Calibration App] Exit"},
         7,
         {GUI_MSG_ID_UI_SPEAKER_TEST}},  // the factory page's speaker test on entry
        // The live view waits for the supervisor's answer: calibration stays active.
        {"live",
         2,
         [] { CalibrationReturnLive(); },
         {"[GUI] Active App ID Changed. 2 -> 1\n", "[GUI] Calibration ------> Record Start Request.\n"},
         {"Exit", "Reload"},
         2,
         {GUI_MSG_ID_UI_RECORD_START_REQUEST}},
        {"none",
         2,
         [] { CalibrationReturnNone(); },
         {},
         {"Exit", "Reload", "Show"},
         0,
         {GUI_MSG_ID_UI_CALIBRATION_DONE}},
        {"setting",
         2,
         [] { CalibrationReturnSetting(); },
         {"2 -> 6\n", "[ListSetting App] ReturnFromCalibration\n"},
         {"Exit", "Reload"},
         6,
         {}},
        {"integrity to live",
         9,
         [] { KSIntegrityReturnLive(); },
         {"9 -> 1\n", "[GUI] KSIntegrity ------> Record Start Request.\n"},
         {"Exit", "Reload"},
         9,
         {GUI_MSG_ID_UI_RECORD_START_REQUEST}},
        {"integrity to setting",
         9,
         [] { KSIntegrityReturnSetting(); },
         {"9 -> 6\n", "[ListSetting App] ReturnFromKSIntegrity\n"},
         {"Exit", "Reload"},
         6,
         {}},
        {"integrity to setting and live",
         9,
         [] { KSIntegrityReturnSettingLive(); },
         {"[ListSetting App] GotoLive : 0, 0\n", "Record Start Request.\n", "[ListSetting App] Exit\n"},
         {"Reload"},
         6,
         {GUI_MSG_ID_UI_EXIT_SETTING_REQUEST}},
        {"main menu",
         6,
         [] { GotoLiveMainMenu(); },
         {"6 -> 1\n", "[CWindowBase] Main Main, ID:"},
         {"App] Exit", "App] Start", "App] Reload"},
         1,
         {}},
        {"log only",
         4,
         [] { LogSwitchToSetting(); },
         {"[GUI] Active App ID Changed. 4 -> 6\n"},
         {"Exit", "Reload"},
         4,
         {}},
    };
    for (const auto& c : cases) {
        SwitchActiveApp(c.from);
        (void)Posted();  // the settings screen's entry request
        const std::string out = Run(c.op);
        EXPECT_TRUE(InOrder(out, c.lines)) << c.what << ":\n" << out;
        for (const auto& a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << c.what << ": " << a;
        EXPECT_EQ(GuiGetActiveAppId(), c.active) << c.what;
        EXPECT_EQ(Posted(), c.posted) << c.what;
    }
    // After a return that reloads nothing the screen's flag is as before.
    SwitchActiveApp(2);
    CalibrationReturnNone();
    EXPECT_EQ(GuiGetApp(0)->IsExited(), 1);
}

TEST_F(GuiRegistry, OnlyTheEnteredScreenHandlesEvents)
{
    SwitchActiveApp(1);
    const GuiUserEvent e{261, {1, 2, 3, 4}};
    std::string out = Run([&] {
        GuiGetApp(0)->onUserEvent(e);
        GuiGetApp(1)->onUserEvent(e);
        GuiGetApp(0)->onKeyEvent(223, 5);
        GuiGetApp(0)->onTimerEvent(12);
        GuiGetApp(0)->onMouseEvent(GuiMouseEvent{212, 10, 20, 0, {}});
    });
    EXPECT_TRUE(InOrder(out, {"[Notification App] onUserEvent. Already exit. Skip\n",
                              "[Recording App] USER event : GUI_MSG_ID_UI_RECORD_DRIVE_STOP(",
                              "[Notification App] onKeyEvent. Already exit. Skip\n",
                              "[Notification App] onTimerEvent. Already exit. Skip\n",
                              "[Notification App] onMouseEvent. Already exit. Skip\n"}))
        << out;
    EXPECT_EQ(out.find("[Notification App] onUserEvent("), std::string::npos);
    // Show enters the notification screen; the live view exits.
    SwitchActiveAppParam(0, 1, 0);
    out = Run([&] {
        GuiGetApp(1)->onUserEvent(e);
        GuiGetApp(0)->onUserEvent(e);
    });
    EXPECT_NE(out.find("[Recording App] onUserEvent. Already exit. Skip\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("[Notification App] onUserEvent. Already exit. Skip\n"), std::string::npos) << out;
    EXPECT_EQ(GuiGetApp(0)->IsExited(), 0);
}

TEST_F(GuiRegistry, PreparePlayListSetsTheTypeAndScans)
{
    PlayListInfo* p = GetPlayListInfo();
    p->totalNum = 12;
    p->currNum = 7;
    p->listSelectIndex = 2;
    const std::string out = Run([] { PreparePlayList(3); });
    EXPECT_EQ(p->fileListType, 3);
    EXPECT_EQ(p->totalNum, 0);
    EXPECT_EQ(p->currNum, 0);
    EXPECT_EQ(p->listSelectIndex, 2);
    EXPECT_NE(out.find("[PlaylistApp] ScanSD\n"), std::string::npos) << out;
    PlayListInfoInit();
    EXPECT_EQ(p->listSelectIndex, 0);
}

}  // namespace
