// Voice prompts: the gate every prompt passes (quick power-off, the voice
// settings, the volume preview, head or tail of the queue) over a sound
// driver whose thread is stopped, so its queue keeps what was asked for;
// then with the driver playing the sandbox's prompt files through the fake
// aplay (sim/calls.log, sim/sound.log); and the card announcements of the
// state machine's timers 12 and 16.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_ids.h"
#include "app_prompt.h"
#include "app_state.h"
#include "app_ui.h"
#include "audio.h"
#include "driver_table.h"
#include "micom_cmd.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "speaker.h"
#include "system_msg.h"
#include "tarsk_harness.h"
#include "timer_service.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// (id, volume) of every queued entry, in playing order; the queue is left
// empty.
std::vector<std::pair<int, int>> Drain(CAudio& audio)
{
    std::vector<std::pair<int, int>> out;
    while (audio.Queue().Count() > 0) {
        const AudioQueueEntry e = audio.Queue().Pop();
        out.emplace_back(e.id, e.volume);
    }
    return out;
}

std::vector<int> IdsOf(const std::vector<std::pair<int, int>>& entries)
{
    std::vector<int> ids;
    for (const auto& e : entries) ids.push_back(e.first);
    return ids;
}

// The supervisor core with a speaker and the sound driver. By default the
// driver's thread has ended: nothing plays and the queue records what was
// asked for; a playing driver plays the sandbox's prompt files.
class Prompts : public tarsktest::SupervisorCore {
protected:
    explicit Prompts(bool playing = false) : playing_(playing) {}

    void SetUp() override
    {
        SupervisorCore::SetUp();
        SetLanguageTypeValue(1);
        speaker_.reset(new CSpeaker(DRIVER_ID_SPEAKER, "Speaker Driver"));
        audio_.reset(new CAudio(DRIVER_ID_AUDIO, speaker_.get(), "Audio Driver"));
        if (!playing_) audio_->Destroy();
        g_driverRefs.speaker = speaker_.get();
        g_driverRefs.sound = audio_.get();
    }
    void TearDown() override
    {
        g_driverRefs.sound = nullptr;
        g_driverRefs.speaker = nullptr;
        audio_.reset();
        speaker_.reset();
        SupervisorCore::TearDown();
    }
    int Dispatch(int id, int param1 = 0)
    {
        SYSTEM_MSG m = SystemMessageMake(APP_MSG_TYPE_UI, id, param1);
        out_ = {-2, -2};
        return AppUiDispatch(&m, &out_);
    }

    const bool playing_;
    std::unique_ptr<CSpeaker> speaker_;
    std::unique_ptr<CAudio> audio_;
    AppPowerCommand out_{-2, -2};
    tarsktest::LogCapture log_;
};

TEST_F(Prompts, TheGateQueuesOrDropsEachPromptByItsState)
{
    struct Case {
        const char* what;
        bool loaded;  // the settings store loaded (else the file holds the values)
        int voiceMent, speaker, preview, quickOff, priority;
        int result;
        std::vector<std::pair<int, int>> queued;
        const char* line;  // logged, nullptr: no AppPlayWav line at all
    } cases[] = {
        {"speaker at 0 before the settings load", false, 1, 0, 0, 0, 0, 0, {}, nullptr},
        {"speaker at 0, settings loaded", true, 1, 0, 0, 0, 0, 0, {}, nullptr},
        {"voice off in a store not loaded yet", false, 0, 60, 0, 0, 0, 1, {{kSoundRing, 60}}, nullptr},
        {"voice off", true, 0, 60, 0, 0, 0, 0, {}, "AppPlayWav(id:48, volume:60) load:1, ment:0, s-volume:75\n"},
        {"voice off, urgent",
         true,
         0,
         60,
         0,
         0,
         1,
         0,
         {},
         "AppPlayWav(id:48, volume:60) load:1, ment:0, s-volume:75\n"},
        {"voice off while the volume is previewed", true, 0, 60, 1, 0, 0, 1, {{kSoundRing, 60}}, nullptr},
        {"voice on", true, 1, 60, 0, 0, 0, 1, {{kSoundRing, 60}}, nullptr},
        {"quick power-off",
         true,
         1,
         60,
         0,
         1,
         0,
         0,
         {},
         "AppPlayWav Skipped. Set quick power off. id:48, priority:0\n"},
        {"quick power-off, urgent",
         true,
         1,
         60,
         0,
         1,
         1,
         0,
         {},
         "AppPlayWav Skipped. Set quick power off. id:48, priority:1\n"},
        {"quick power-off while previewed",
         true,
         1,
         60,
         1,
         1,
         1,
         0,
         {},
         "AppPlayWav Skipped. Set quick power off. id:48, priority:1\n"},
    };
    for (const Case& c : cases) {
        SettingResetForTest();
        SetVoiceMentValue(c.voiceMent);
        ASSERT_EQ(SettingSave(0), 1);
        SettingResetForTest();
        if (c.loaded) {
            ASSERT_EQ(SettingLoad(0), 0) << c.what;
        }
        ASSERT_EQ(IsSystemSettingLoad() != 0, c.loaded) << c.what;
        speaker_->SetVolume(c.speaker);
        g_app.volumePreview = c.preview;
        g_app.quickPowerOff = c.quickOff;
        log_.Take();

        EXPECT_EQ(AppPlayPrompt(kSoundRing, c.priority), c.result) << c.what;
        EXPECT_EQ(Drain(*audio_), c.queued) << c.what;
        const std::string text = log_.Take();
        if (c.line)
            EXPECT_THAT(text, HasSubstr(c.line)) << c.what;
        else
            EXPECT_THAT(text, Not(HasSubstr("AppPlayWav"))) << c.what;
        // The gate reads a store that is not loaded without loading it.
        EXPECT_EQ(IsSystemSettingLoad() != 0, c.loaded) << c.what;
    }
}

TEST_F(Prompts, UrgentPromptsGoAheadOfTheWaitingOnesInTheirOrder)
{
    speaker_->SetVolume(60);
    ASSERT_EQ(AppPlayPrompt(1, 0), 1);
    ASSERT_EQ(AppPlayPrompt(2, 0), 1);
    EXPECT_EQ(AppPlayPrompts(5, 6, -1, 1), 1);
    EXPECT_EQ(AppPlayPrompts(7, 8, -1, 0), 1);
    EXPECT_EQ(AppPlayPrompts(9, -1, 10, 1), 1);
    EXPECT_EQ(audio_->Queue().Ids(), (std::vector<int>{9, 10, 5, 6, 1, 2, 7, 8}));
    EXPECT_EQ(AppIsPlaying(), 1);

    // The deletes: the first of an id, all of an id, a range.
    ASSERT_EQ(AppPlayPrompts(5, 5, -1, 0), 1);
    EXPECT_EQ(AppPlayDelete(5), 1);
    EXPECT_EQ(audio_->Queue().Ids(), (std::vector<int>{9, 10, 6, 1, 2, 7, 8, 5, 5}));
    EXPECT_EQ(AppPlayDeleteAll(5), 1);
    EXPECT_EQ(AppPlayDeleteRange(6, 8), 1);
    EXPECT_EQ(audio_->Queue().Ids(), (std::vector<int>{9, 10, 1, 2}));
    audio_->Queue().Clear();
    EXPECT_EQ(AppIsPlaying(), 0);
    EXPECT_EQ(AppPlayDelete(1), -1);

    // The caller's volume: 0 plays nothing, even with the speaker up.
    EXPECT_EQ(AppPlayPromptVolume(3, 0, 0), 0);
    EXPECT_EQ(AppPlayPromptsVolume(3, 4, -1, 0, 1), 0);
    EXPECT_EQ(AppPlayPromptsVolume(3, 4, -1, 30, 0), 1);
    speaker_->SetVolume(0);
    EXPECT_EQ(AppPlayPromptVolume(11, 40, 1), 1);
    EXPECT_EQ(Drain(*audio_), (std::vector<std::pair<int, int>>{{11, 40}, {3, 30}, {4, 30}}));

    // Without a sound driver nothing is queued and the waits return at once.
    g_driverRefs.sound = nullptr;
    speaker_->SetVolume(60);
    EXPECT_EQ(AppPlayPrompt(1, 0), 0);
    EXPECT_EQ(AppIsPlaying(), 0);
    EXPECT_EQ(AppPlayStopWait(1), 1);
    EXPECT_EQ(speaker_->IsMute(), 1);
    EXPECT_EQ(AppAudioSetPowerOff(1), 1);
}

// ------------------------------------------------------------ the player

// The sandbox's prompt files played by the running sound driver.
class PromptPlayer : public Prompts {
protected:
    PromptPlayer() : Prompts(true) {}

    // The files aplay was given, unit paths, in order.
    std::vector<std::string> Played() const
    {
        std::vector<std::string> out;
        const std::string root = sandbox_.root();
        const std::string calls = sandbox_.read("/sim/calls.log");
        for (size_t at = 0; at < calls.size();) {
            size_t eol = calls.find('\n', at);
            if (eol == std::string::npos) eol = calls.size();
            const std::string line = calls.substr(at, eol - at);
            at = eol + 1;
            if (line.rfind("aplay ", 0) != 0) continue;
            const size_t path = line.find(root);
            if (path != std::string::npos) out.push_back(line.substr(path + root.size()));
        }
        return out;
    }
};

const std::string kWav = "/mnt/blackbox/res/orbelin_wifi_no_lcd/wav/eng/";

TEST_F(PromptPlayer, PromptsPlayInTheGatesOrderAndTheWaitEndsWithTheLast)
{
    speaker_->SetVolume(60);
    // While the first prompt plays, two more wait and an urgent pair comes:
    // the pair plays next, in its order; a dropped prompt never plays.
    ASSERT_EQ(AppPlayPrompt(0, 0), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return sandbox_.read("/sim/sound.log").find("play ") != std::string::npos; },
                                std::chrono::seconds(30)));
    ASSERT_EQ(AppPlayPrompts(8, 10, -1, 0), 1);
    ASSERT_EQ(AppPlayPrompts(kSoundRing, 12, -1, 1), 1);
    g_app.quickPowerOff = 1;
    EXPECT_EQ(AppPlayPrompt(3, 1), 0);
    g_app.quickPowerOff = 0;
    EXPECT_EQ(AppPlayStopWait(1), 1);
    EXPECT_EQ(AppIsPlaying(), 0);
    EXPECT_EQ(Played(),
              (std::vector<std::string>{kWav + "start_system.wav", kWav + "ring.wav", kWav + "need_format2.wav",
                                        kWav + "no_sd.wav", kWav + "sd_error.wav"}))
        << sandbox_.read("/sim/calls.log");
    EXPECT_EQ(speaker_->IsMute(), 1);
    EXPECT_THAT(log_.Text(), HasSubstr("AppPlayStopWait - Mute:1\n"));
}

TEST_F(PromptPlayer, TheStopEndsThePlayingPromptAndDropsTheWaitingOnes)
{
    // A prompt ten seconds long (its header's length; the fake player waits
    // for it), then one behind it.
    std::string wav(44, '\0');
    wav.replace(0, 4, "RIFF");
    wav.replace(8, 8, "WAVEfmt ");
    wav.replace(36, 4, "data");
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
    };
    put32(28, 8000);
    put32(40, 80000);
    sandbox_.write(kWav + "ring.wav", wav);
    speaker_->SetVolume(60);
    ASSERT_EQ(AppPlayPrompts(kSoundRing, 8, -1, 0), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return sandbox_.read("/sim/sound.log").find("play ") != std::string::npos; },
                                std::chrono::seconds(30)));
    EXPECT_EQ(AppIsPlaying(), 1);
    EXPECT_EQ(AppPlayStopNoWait(0), 1);
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsPlaying() == 0; }, std::chrono::seconds(30)));
    EXPECT_THAT(sandbox_.read("/sim/sound.log"), HasSubstr("stop " + kWav + "ring.wav\n"));
    EXPECT_EQ(Played(), std::vector<std::string>{kWav + "ring.wav"});
    EXPECT_EQ(speaker_->IsMute(), 0);
    EXPECT_THAT(log_.Text(), HasSubstr("AppPlayStopNoWait - Mute:0\n"));
}

// ------------------------------------------------------------ card announcements

class CardAnnouncements : public Prompts {
protected:
    int Timer(int id) { return Dispatch(APP_MSG_ID_UI_TIMER, id); }
};

TEST_F(CardAnnouncements, AWriteProtectedCardInParkIsAnnouncedThreeTimesThenTheUnitGoesOff)
{
    speaker_->SetVolume(60);
    g_tarskInfo.recordMode = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0), APP_UI_CONTINUE);
    EXPECT_EQ(g_tarskInfo.sdStatus, 8);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_ERROR_ANNOUNCE), 1);
    EXPECT_EQ(IdsOf(Drain(*audio_)), std::vector<int>{10});  // 0 s
    for (const char* at : {"20 s", "40 s"}) {
        log_.Take();
        EXPECT_EQ(Timer(APP_TIMER_ID_ERROR_ANNOUNCE), APP_UI_CONTINUE) << at;
        EXPECT_EQ(IdsOf(Drain(*audio_)), std::vector<int>{10}) << at;
        EXPECT_THAT(log_.Take(), HasSubstr(">>>>> APP_TIMER_ID_ERROR_ANNOUNCE 8 <<<<<\n")) << at;
    }
    EXPECT_EQ(Timer(APP_TIMER_ID_ERROR_ANNOUNCE), APP_UI_RETURN);  // 60 s
    EXPECT_EQ(out_.command, MICOM_CMD_ACC_POWER_OFF);
    EXPECT_EQ(out_.subtype, 0);
    EXPECT_TRUE(Drain(*audio_).empty());
    KillTimer(APP_TIMER_ID_ERROR_ANNOUNCE);

    // While driving the announcement never ends.
    g_tarskInfo.recordMode = 0;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0), APP_UI_CONTINUE);
    EXPECT_EQ(IdsOf(Drain(*audio_)), std::vector<int>{10});
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(Timer(APP_TIMER_ID_ERROR_ANNOUNCE), APP_UI_CONTINUE) << n;
        EXPECT_EQ(IdsOf(Drain(*audio_)), std::vector<int>{10}) << n;
    }
    EXPECT_EQ(g_app.writeProtectCount, 0);
}

TEST_F(CardAnnouncements, EachCardStatusHasItsAnnouncement)
{
    speaker_->SetVolume(60);
    struct Case {
        int sdStatus;
        std::vector<int> played;
    } cases[] = {
        {0, {8}}, {1, {}}, {2, {10}}, {3, {10}}, {4, {9}}, {5, {}}, {6, {30}}, {7, {}}, {8, {10}}, {-1, {}},
    };
    for (const Case& c : cases) {
        g_tarskInfo.sdStatus = c.sdStatus;
        g_app.writeProtectCount = 0;
        log_.Take();
        EXPECT_EQ(Timer(APP_TIMER_ID_ERROR_ANNOUNCE), APP_UI_CONTINUE) << c.sdStatus;
        EXPECT_EQ(IdsOf(Drain(*audio_)), c.played) << c.sdStatus;
        EXPECT_THAT(log_.Take(),
                    HasSubstr(">>>>> APP_TIMER_ID_ERROR_ANNOUNCE " + std::to_string(c.sdStatus) + " <<<<<\n"))
            << c.sdStatus;
    }

    // A card to format: the question's prompt, then need_format2 every time
    // the format timer runs out.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SD_NEED_FORMAT, 0), APP_UI_CONTINUE);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_FORMAT_ANNOUNCE), 1);
    Drain(*audio_);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(Timer(APP_TIMER_ID_FORMAT_ANNOUNCE), APP_UI_CONTINUE);
        EXPECT_EQ(IdsOf(Drain(*audio_)), std::vector<int>{12});
    }
}

}  // namespace
