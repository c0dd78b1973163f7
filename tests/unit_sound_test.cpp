// The real supervisor sets the codec: while the unit records, the speaker
// stands at the setting's volume and the microphone's path is on; a stopped
// supervisor leaves the speaker silent. Read as a person would, through
// "bbsim state".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "sandbox.h"

namespace {

using bbtest::Contains;
using bbtest::Sandbox;
using bbtest::WaitFor;
using testing::HasSubstr;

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
    ASSERT_TRUE(
        WaitFor([&] { return Contains(box.log("tarsk"), "APP_MSG_ID_UI_ENCODING_STARTED"); }, std::chrono::seconds(60)))
        << box.log("tarsk");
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

}  // namespace
