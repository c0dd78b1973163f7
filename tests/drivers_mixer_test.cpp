// The mixer functions: level arithmetic and the microphone walk, failing
// cleanly without a sound card and opening again on the next call, and the
// amixer command builder. The codec's elements themselves: drivers_sound_test.
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "alsa_mixer.h"
#include "sandbox.h"

namespace {

using testing::HasSubstr;

TEST(AlsaMixer, SpeakerLevelIsAShareOfTheRangeMaximum)
{
    struct Case {
        long max;
        int percent;
        long level;
    } cases[] = {{63, 0, 0}, {63, 100, 63}, {63, 33, 20}, {255, 50, 127}, {31, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(AlsaSpeakerLevel(c.max, c.percent), c.level) << c.max << " " << c.percent;
}

TEST(AlsaMixer, MicrophoneWalkIsOnOrOff)
{
    AlsaMicStep one[kAlsaMicSteps], hundred[kAlsaMicSteps], zero[kAlsaMicSteps];
    AlsaMicPlan(1, one);
    AlsaMicPlan(100, hundred);
    AlsaMicPlan(0, zero);
    const char* order[] = {"LADC input Mixer LINEINL", "ADC volume", "ADC input gain control",
                           "AIF1 ADC timeslot 0 volume"};
    const long on[] = {1, 160, 10, 160};
    for (int i = 0; i < kAlsaMicSteps; ++i) {
        EXPECT_STREQ(one[i].element, order[i]);
        EXPECT_STREQ(zero[i].element, order[i]);
        EXPECT_EQ(one[i].value, on[i]) << order[i];
        EXPECT_EQ(hundred[i].value, one[i].value) << order[i];
        EXPECT_EQ(hundred[i].playbackSwitch, one[i].playbackSwitch) << order[i];
        EXPECT_EQ(zero[i].value, 0) << order[i];
    }
    EXPECT_TRUE(one[0].playbackSwitch);
    EXPECT_FALSE(one[1].playbackSwitch);
    // A failed gain-control set is 8 when it sets 10, every other failure 7.
    EXPECT_EQ(one[2].failCode, 8);
    EXPECT_EQ(zero[2].failCode, 7);
    for (int i : {0, 1, 3}) EXPECT_EQ(one[i].failCode, 7);
}

TEST(AlsaMixer, UnknownDeviceTouchesNothing)
{
    bbtest::Sandbox sb;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AlsaSetVolume(1, 50), 1);
    EXPECT_EQ(AlsaSetVolume(3, 50), 1);
    EXPECT_EQ(AlsaSetVolume(-1, 50), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");  // not even an open and close
    EXPECT_EQ(AlsaSetLineSwitch(nullptr, 1), 1);
}

TEST(AlsaMixer, WithoutCodecEveryCallFailsAndOpensAgain)
{
    bbtest::Sandbox sb;
    std::remove(sb.path("/sim/codec").c_str());  // a board without a sound card
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(AlsaMixerOpen(), 3);
        EXPECT_EQ(AlsaSetVolume(ALSA_DEVICE_SPEAKER, 50), 3);
        EXPECT_EQ(AlsaSetVolume(ALSA_DEVICE_MIC, 100), 3);
        EXPECT_EQ(AlsaSetSwitch(ALSA_DEVICE_MIC, "ADC volume", 1), 3);
        EXPECT_EQ(AlsaSetSwitch(ALSA_DEVICE_SPEAKER, "Line", 0), 3);
        std::string out = testing::internal::GetCapturedStdout();
        // Each attempt opened afresh and closed its half-open mixer.
        size_t closes = 0;
        for (size_t at = out.find("[ALSA] snd_mixer close !!!!"); at != std::string::npos;
             at = out.find("[ALSA] snd_mixer close !!!!", at + 1))
            ++closes;
        EXPECT_EQ(closes, 5u) << out;
    }
    AlsaMixerClose();  // closing a closed mixer is harmless
}

TEST(AlsaMixer, AmixerCommandByKey)
{
    bbtest::Sandbox sb;
    // A fake amixer that records its arguments like the others.
    sb.write("/sim/bin/amixer", "#!/usr/bin/env bash\n. \"$(dirname \"$0\")/_record\"\nbb_record \"$@\"\n");
    chmod(sb.path("/sim/bin/amixer").c_str(), 0755);

    EXPECT_EQ(AmixerSet(0, 7), 0);
    EXPECT_EQ(AmixerSet(1, 7), 0);
    EXPECT_EQ(AmixerSet(2, 50), 0);
    EXPECT_EQ(AmixerSet(5, 50), 0);  // no word for the key: nothing runs
    EXPECT_EQ(AmixerSet(-1, 50), 0);
    EXPECT_EQ(sb.read("/sim/calls.log"), "amixer IN 7\namixer IN 7\namixer OUT 50\n");
}

}  // namespace
