// The real supervisor sets the codec: while the unit records, the speaker
// stands at the setting's volume and the microphone's path is on; a stopped
// supervisor leaves the speaker silent. Read as a person would, through
// "bbsim state". Its prompts play through the sound driver (sim/calls.log).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox.h"

namespace {

using bbtest::Contains;
using bbtest::Sandbox;
using bbtest::WaitFor;
using testing::HasSubstr;
using testing::Not;

std::string State(Sandbox& box)
{
    std::string out;
    box.run(bbtest::BinDir() + "/bbsim", {"state"}, &out);
    return out;
}

TEST(UnitSound, RecordingUnitHoldsTheSpeakerAtTheSettingAndStopsSilent)
{
    Sandbox box;
    const std::string before = State(box);
    EXPECT_THAT(before, HasSubstr("speaker: lineout 0/63\n"));
    EXPECT_THAT(before, HasSubstr("mic path: off\n"));
    EXPECT_THAT(before, HasSubstr("sound: none\n"));

    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2"});
    ASSERT_GT(tarsk, 0);
    ASSERT_TRUE(box.waitLog("tarsk", "APP_MSG_ID_UI_ENCODING_STARTED", std::chrono::seconds(60))) << box.log("tarsk");
    // Speaker volume step 1 (normal): 75 % of the lineout range.
    const std::string recording = State(box);
    EXPECT_THAT(recording, HasSubstr("speaker: lineout 47/63\n"));
    EXPECT_THAT(recording, HasSubstr("mic path: on\n"));
    EXPECT_THAT(box.log("tarsk"), HasSubstr("[Speaker Driver] SetVolume(0). Volume - 75 \n"));

    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
    EXPECT_THAT(State(box), HasSubstr("speaker: lineout 0/63\n"));
    const std::string log = box.log("tarsk");
    EXPECT_THAT(log, HasSubstr("[Speaker Driver] Mute(0). mute:1\n"));
}

// The prompt files the fake player was given, by name, in order.
std::vector<std::string> Played(Sandbox& box)
{
    std::vector<std::string> out;
    std::istringstream in(box.read("/sim/calls.log"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("aplay ", 0) != 0) continue;
        const size_t slash = line.rfind('/');
        out.push_back(line.substr(slash + 1));
    }
    return out;
}

size_t Count(const std::vector<std::string>& names, const std::string& name)
{
    return size_t(std::count(names.begin(), names.end(), name));
}

TEST(UnitSound, AWriteProtectedCardIsAnnouncedAtStartAndAgainEveryTwentySeconds)
{
    Sandbox box;
    ASSERT_EQ(box.run(bbtest::BinDir() + "/bbsim", {"card", "protect", "on"}), 0);
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2"});
    ASSERT_GT(tarsk, 0);
    // The error's own announcement, then the timer's.
    ASSERT_TRUE(WaitFor([&] { return Count(Played(box), "sd_error.wav") >= 2; }, std::chrono::seconds(90)))
        << box.read("/sim/calls.log") << box.log("tarsk");
    const std::vector<std::string> played = Played(box);
    EXPECT_EQ(Count(played, "start_drive.wav"), 0u) << "nothing records on the card";
    const std::string log = box.log("tarsk");
    EXPECT_THAT(log, HasSubstr("app Ui msg : APP_MSG_ID_UI_SD0_WRITE_PROTECT_ERROR"));
    EXPECT_THAT(log, HasSubstr(">>>>> APP_TIMER_ID_ERROR_ANNOUNCE 8 <<<<<"));
    // While driving the unit stays on.
    EXPECT_THAT(log, Not(HasSubstr("AppSystemPowerOff")));
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

}  // namespace
