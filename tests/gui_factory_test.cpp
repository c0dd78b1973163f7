// The factory screens: the simple factory page in the real velmo on a panel
// sandbox (the test plays the supervisor: status block, touches, timer
// expiries), and the factory menu, which nothing registers, in-process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gui_resource.h"
#include "ipc_ids.h"
#include "ipc_msg.h"
#include "screen_check.h"
#include "tarsk_info.h"
#include "velmo_unit.h"

namespace {

using bbtest::Png;
using bbtest::VelmoUnit;
using namespace std::chrono_literals;

const char* const kSuite = "GuiFactory";

uint32_t Rgb(int colourId)
{
    return uint32_t(ColorTable[colourId][0]) << 16 | uint32_t(ColorTable[colourId][1]) << 8 | ColorTable[colourId][2];
}

class GuiSimpleFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit.Start("POWERON", {"BB_DEBUG_FACTORY=4"});
        ASSERT_TRUE(unit.WaitReady(60s)) << unit.Log();
        TARSK_INFO info{};
        info.voltageLevel = 12.5f;
        info.temperature = 31;
        info.gpsStatus = 1;
        info.gsensorX = 0.25f;
        unit.Send(IPC_MSG_ID_VELMO_APPUPDATE, &info, sizeof info);
        unit.Send(IPC_MSG_ID_VELMO_SIMPLE_FACTORY);
        ASSERT_TRUE(unit.WaitLog("[SimpleFactory App] Reload\n", 30s)) << unit.Log();
    }
    // Until velmo has handled everything sent so far.
    bool Settle() { return unit.Settle(); }
    int Refreshes() const { return VelmoUnit::Count(unit.Log(), "TIMER event : GUI_TIMER_ID_FACTORY_UPDATE\n"); }
    std::string Calls() { return unit.box().read("/sim/calls.log"); }

    VelmoUnit unit;
};

TEST_F(GuiSimpleFactory, StatusPageTouchTestAndMicrophoneLoopBack)
{
    ASSERT_TRUE(Settle());
    const Png page = bbtest::CaptureScreen(unit.box(), kSuite, "01-status");
    const int bars[5] = {0, 2, 3, 4, 5};
    // The top-right mark lies on the blue bar.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(bbtest::AllColour(page, 330 + 30 * i, 0, 30, 47, Rgb(bars[i]))) << i;
        EXPECT_TRUE(bbtest::AllColour(page, 330 + 30 * i, 53, 30, 107, Rgb(bars[i]))) << i;
    }
    for (const auto& m : {std::pair<int, int>{47, 47}, {427, 47}, {237, 157}})
        EXPECT_TRUE(bbtest::AllColour(page, m.first, m.second, 6, 6, Rgb(2)));
    // Ten rows of 14 pixels below the middle: each has text, the rest is black.
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(bbtest::Drawn(page, 0, 165 + 14 * k, 100, 14)) << "row " << k;
    EXPECT_TRUE(bbtest::AllBlack(page, 0, 305, 330, 15));

    // A release on the centre mark: the TOUCH row changes at the next refresh.
    const int touchRow = 165 + 3 * 14;
    unit.Touch(240, 160);
    ASSERT_TRUE(unit.WaitLog("[SimpleFactory App] MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(240, 160)\n")) << unit.Log();
    ASSERT_TRUE(Settle());
    EXPECT_NE(Calls().find("amixer -c 0 sset SPXMIX Mixer Mic1,0 on\n"), std::string::npos) << Calls();
    const int before = Refreshes();
    unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {24});
    ASSERT_TRUE(unit.WaitLog("TIMER event : GUI_TIMER_ID_FACTORY_UPDATE\n", 30s, before + 1));
    ASSERT_TRUE(Settle());
    const Png touched = bbtest::CaptureScreen(unit.box(), kSuite, "02-touched-centre");
    EXPECT_TRUE(bbtest::Differ(page, touched, 100, touchRow, 380, 14));
    // The loop-back ends on its own timer, a second after the release.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Calls().find("Mic1,0 off\n") != std::string::npos; }, 30s)) << Calls();
    const std::string calls = Calls();
    EXPECT_LT(calls.find("Mic1,0 on\n"), calls.find("Mic1,0 off\n"));
}

TEST_F(GuiSimpleFactory, LeavingThePageSwitchesTheLoopBackOff)
{
    unit.SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {100, 100, 0});
    unit.Send(IPC_MSG_ID_VELMO_GOTO_IMAGE);
    ASSERT_TRUE(unit.WaitLog("[ImageViewer App] Reload\n", 30s)) << unit.Log();
    // By the time the next screen is entered the microphone is off again,
    // whether its timer or the page's exit switched it.
    const std::string calls = Calls();
    ASSERT_NE(calls.find("Mic1,0 on\n"), std::string::npos) << calls;
    ASSERT_NE(calls.find("Mic1,0 off\n"), std::string::npos) << calls;
    EXPECT_LT(calls.find("Mic1,0 on\n"), calls.find("Mic1,0 off\n")) << calls;
}

TEST_F(GuiSimpleFactory, TheSpeakerTestIsAskedOnEntryAndEveryFifthRefresh)
{
    for (int i = 0; i < 9; ++i) unit.SendInts(IPC_MSG_ID_VELMO_TIMER, {24});
    ASSERT_TRUE(unit.WaitLog("TIMER event : GUI_TIMER_ID_FACTORY_UPDATE\n", 30s, 9)) << unit.Log();
    ASSERT_TRUE(Settle());
    unit.Stop();
    const int refreshes = Refreshes();
    int asked = 0;
    IPC_MSG m;
    while (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 200) > 0) asked += m.id == IPC_MSG_ID_TARSK_SPEAKER_TEST;
    // Entry, then refreshes 5, 10, ... (the last refresh's request may not
    // have left before the stop).
    EXPECT_LE(asked, 1 + refreshes / 5) << refreshes;
    EXPECT_GE(asked, 1 + (refreshes - 1) / 5) << refreshes;
    EXPECT_GE(asked, 2);
}

}  // namespace
