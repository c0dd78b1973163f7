// The real supervisor with its key, LED, Wi-Fi power and rear-camera
// drivers, read as a person would through "bbsim state" and driven with
// "bbsim key": the recording unit's LEDs and dimming, the Wi-Fi module
// powered at start and off before the link manager starts, the rear camera
// powered while driving, and the keys' events in the supervisor's log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "sandbox.h"

namespace {

using bbtest::Sandbox;
using bbtest::WaitFor;
using testing::HasSubstr;
using testing::Not;

TEST(UnitKeysAndLeds, TheRecordingUnitsLedsWifiPowerRearCameraAndKeys)
{
    Sandbox box;
    const std::string bbsim = bbtest::BinDir() + "/bbsim";
    auto state = [&] {
        std::string out;
        box.run(bbsim, {"state"}, &out);
        return out;
    };
    // Whether the supervisor's log holds `line` (or the state `text`).
    auto logged = [&](const std::string& line) { return box.log("tarsk").find(line) != std::string::npos; };
    auto shows = [&](const std::string& text) { return state().find(text) != std::string::npos; };

    const std::string before = state();
    EXPECT_THAT(before, HasSubstr("keys: 2 up, 8 up, 16 up\n"));
    EXPECT_THAT(before, HasSubstr("leds: 5 off, 6 off, 7 off, dimming 0\n"));
    EXPECT_THAT(before, HasSubstr("wifi power (gpio 195): low\n"));
    EXPECT_THAT(before, HasSubstr("rear camera power: 0\n"));

    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2"});
    ASSERT_GT(tarsk, 0);
    ASSERT_TRUE(WaitFor([&] { return logged("APP_MSG_ID_UI_ENCODING_STARTED"); }, std::chrono::seconds(60)))
        << box.log("tarsk");

    // Driving: the microphone's LED and LED 6 on, and the Wi-Fi LED once the
    // link manager has found the module; the dimming at the driving
    // setting's mode (flickering: 5).
    EXPECT_TRUE(WaitFor([&] { return shows("leds: 5 on, 6 on, 7 on, dimming 5\n"); })) << state();
    const std::string recording = state();
    EXPECT_THAT(recording, HasSubstr("rear camera power: 1\n"));
    EXPECT_THAT(recording, HasSubstr("wifi power (gpio 195): low\n"));
    std::string log = box.log("tarsk");
    const size_t on = log.find("[Wifi Driver] <<<<< WIFI POWER ON >>>>>");
    const size_t off = log.find("[Wifi Driver] <<<<< WIFI POWER OFF >>>>>");
    const size_t zorail = log.find("/mnt/blackbox/bin/zorail &");
    ASSERT_NE(on, std::string::npos) << log;
    ASSERT_NE(off, std::string::npos) << log;
    ASSERT_NE(zorail, std::string::npos) << log;
    EXPECT_LT(on, off);
    EXPECT_LT(off, zorail) << "powered off before the link manager starts";

    ASSERT_EQ(box.run(bbsim, {"key", "16", "press"}), 0);
    EXPECT_THAT(state(), HasSubstr("keys: 2 up, 8 up, 16 down\n"));
    // Held for a tap's time before the release: a busy host's key thread may
    // not sample a line that is down only between two commands.
    ASSERT_EQ(box.run(bbsim, {"key", "16", "tap"}), 0);
    EXPECT_THAT(state(), HasSubstr("keys: 2 up, 8 up, 16 up\n"));
    ASSERT_EQ(box.run(bbsim, {"key", "2", "tap"}), 0);
    EXPECT_TRUE(WaitFor([&] { return logged("[EVENT] 111 Short Key(2, Up)"); })) << box.log("tarsk");
    ASSERT_EQ(box.run(bbsim, {"key", "8", "long"}), 0);
    EXPECT_TRUE(WaitFor([&] { return logged("[EVENT] Long Key(8, Pushed)"); })) << box.log("tarsk");
    // The state machine acts on them: the Wi-Fi key while recording asks for
    // Wi-Fi on, the manual key for a manual event, the long sound key for
    // the speaker's switch.
    EXPECT_TRUE(WaitFor([&] { return logged("app Ui msg : APP_MSG_ID_UI_KEY_UP - 33554440\n"); })) << box.log("tarsk");
    log = box.log("tarsk");
    EXPECT_THAT(log, HasSubstr("app Ui msg : APP_MSG_ID_UI_KEY_UP - 16777232\n"));
    EXPECT_THAT(log, HasSubstr("input manual key\n"));
    EXPECT_THAT(log, Not(HasSubstr("Unknown msg - 222")));
    EXPECT_THAT(box.read("/sim/sysfs.log"), HasSubstr("echo PG9 1 > /sys/kernel/debug/sunxi_pinctrl/pull\n"));

    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace
