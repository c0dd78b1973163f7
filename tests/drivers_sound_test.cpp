// Speaker, microphone and the sound driver on the simulated board: the
// codec's elements in sim/codec as the mixer sets them, the sound queue, and
// the driver's thread playing the prompt files of the sandbox with the fake
// aplay (sim/sound.log, sim/calls.log).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "alsa_mixer.h"
#include "audio.h"
#include "bbclock.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "log_capture.h"
#include "mic.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "sim_codec.h"
#include "sound_table.h"
#include "speaker.h"
#include "text_order.h"

namespace {

using bbtest::WaitFor;
using testing::HasSubstr;
using testing::Not;

// Tests the sound path from the bottom up: the mixer calls on the simulated codec, the queue on
// its own, the driver with its thread, and the drivers as the manager builds and destroys them. A
// Push() fills the queue, the driver's thread takes entries from its head, sets the speaker to the
// entry's volume, runs the player and restores the speaker. The tests follow this through the
// codec file, the player's "play", "end" and "stop" lines and the driver's log. Because the thread
// works on its own, they wait for those lines or for WaitStop() before comparing.
const std::string kWav = "/mnt/blackbox/res/orbelin_wifi_no_lcd/wav/";

long Codec(const std::string& element)
{
    std::vector<SimCodecElement> elements;
    // Gives -1000 both for a codec file that cannot be read and for an element that is not in it;
    // no expected level has that value.
    if (!SimCodecRead(&elements)) return -1000;
    const SimCodecElement* e = SimCodecFind(elements, element);
    return e ? e->value : -1000;
}

// The microphone chain: LINEINL switch, ADC, gain control, AIF1 timeslot.
std::vector<long> MicChain()
{
    // The order has to match kMicOn and kMicOff, which are compared as whole vectors.
    return {Codec("LADC input Mixer LINEINL"), Codec("ADC volume"), Codec("ADC input gain control"),
            Codec("AIF1 ADC timeslot 0 volume")};
}

// The leading 1 is the state of a switch; the other three are levels.
const std::vector<long> kMicOn = {1, 160, 10, 160};
const std::vector<long> kMicOff = {0, 0, 0, 0};

using bbtest::Count;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a newline is returned too, and an empty text gives no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The "end" lines of sim/sound.log.
size_t Ends(const std::string& soundLog)
{
    size_t n = 0;
    // rfind with position 0 matches at the start of the line only, so "end " inside a path does
    // not count. The comparison adds 1 or 0.
    for (const std::string& line : Lines(soundLog)) n += line.rfind("end ", 0) == 0;
    return n;
}

// ------------------------------------------------------------ codec

TEST(SpeakerAndMic, TheCodecFollowsEveryOperation)
{
    // The sandbox and the log capture come before the drivers, whose constructors already set the
    // codec and write to the log.
    bbtest::Sandbox sb;
    bbtest::LogCapture log;
    CSpeaker speaker(DRIVER_ID_SPEAKER, "Speaker Driver");
    CMic mic(DRIVER_ID_MIC, "Mic Driver");
    // Construction: the speaker at half its range and unmuted, the
    // microphone's line-input path on.
    EXPECT_EQ(speaker.GetVolume(), 50);
    EXPECT_EQ(speaker.IsMute(), 0);
    EXPECT_EQ(Codec("lineout volume"), 31);  // 63 * 50 / 100
    EXPECT_EQ(mic.GetVolume(), 100);
    EXPECT_EQ(mic.IsMute(), 0);
    EXPECT_EQ(MicChain(), kMicOn);
    // Take() also empties the capture, so the first step below starts with no earlier text.
    EXPECT_THAT(log.Take(), HasSubstr("[Speaker Driver] SetVolume(0). Volume - 50 \n"));

    // Each step: the operation (its result, or 0 for none), then the codec's
    // level, the flags and a line of the log. A level of -1 means: as the
    // step found it.
    struct Step {
        // The steps build on each other: each starts from the volume, mute flag and codec level
        // that the one before left, so they cannot be reordered or run singly.
        const char* what;
        std::function<int()> op;
        int result;
        // Levels are whole steps out of 63, cut down: a sound at 70 gives 63 * 70 / 100 = 44. It
        // sounds at that level while the volume stays 50 and the mute flag stays set.
        long lineout;
        int volume, mute;
        const char* line;
    } steps[] = {
        {"mute", [&] { return speaker.Mute(); }, 1, 0, 50, 1, "Mute(0). mute:1\n"},
        {"mute again", [&] { return speaker.Mute(); }, 0, 0, 50, 1, "Mute. skip. already mute(1).\n"},
        {"muted, a sound at 70", [&] { return speaker.SetTempVolume(70); }, 1, 44, 50, 1,
         "SetTempVolume(0). Volume - 70 \n"},
        {"after the sound",
         [&] {
             // Ends the temporary sound: the level returns to 0 because the mute flag was set all
             // along.
             speaker.TempMute();
             return 0;
         },
         0, 0, 50, 1, "TempMute(0). mute:1\n"},
        {"unmute", [&] { return speaker.Unmute(); }, 1, 31, 50, 0, "Unmute(0)\n"},
        {"unmute again", [&] { return speaker.Unmute(); }, 0, 31, 50, 0,
         "Unmute. skip. volume(50) is zero or already unmute(0)\n"},
        {"volume 0 mutes",
         [&] {
             // Volume 0 sets the mute flag by itself, and the next step shows that Unmute()
             // refuses as long as the volume is 0.
             speaker.SetVolume(0);
             return speaker.IsMute();
         },
         1, 0, 0, 1, "SetVolume(0). Volume - 0 \n"},
        {"unmute at volume 0", [&] { return speaker.Unmute(); }, 0, 0, 0, 1,
         "Unmute. skip. volume(0) is zero or already unmute(1)\n"},
        {"level kept muted",
         [&] {
             // Writes 63 * 40 / 100 = 25 to the codec but leaves the mute flag set. With a volume
             // above 0 again, the next Unmute() succeeds.
             speaker.SetVolumeWithoutMute(40);
             return speaker.IsMute();
         },
         1, 25, 40, 1, "SetVolumeWithoutMute(0). Volume - 40 \n"},
        {"unmute restores it", [&] { return speaker.Unmute(); }, 1, 25, 40, 0, "Unmute(0)\n"},
        {"volume 60",
         [&] {
             // 63 * 60 / 100 is 37.8, which is cut to 37.
             speaker.SetVolume(60);
             return 0;
         },
         0, 37, 60, 0, "SetVolume(0). Volume - 60 \n"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.op(), s.result) << s.what;
        EXPECT_EQ(Codec("lineout volume"), s.lineout) << s.what;
        EXPECT_EQ(speaker.GetVolume(), s.volume) << s.what;
        EXPECT_EQ(speaker.IsMute(), s.mute) << s.what;
        // Taking the log at each step keeps a line of one step from satisfying a later one.
        EXPECT_THAT(log.Take(), HasSubstr(s.line)) << s.what;
    }

    // Unmuted, the same temporary level again writes nothing (the level set
    // behind the driver's back stays) and logs nothing.
    ASSERT_TRUE(SimCodecSet("lineout volume", "playback-volume", 5));
    EXPECT_EQ(speaker.SetTempVolume(60), 0);
    // A write at volume 60 would have put 37 here.
    EXPECT_EQ(Codec("lineout volume"), 5);
    EXPECT_EQ(log.Take(), "");

    // The microphone is on or off: 1 % and 100 % set the same four elements.
    mic.Mute();
    EXPECT_EQ(MicChain(), kMicOff);
    EXPECT_EQ(mic.IsMute(), 1);
    mic.Unmute();
    EXPECT_EQ(MicChain(), kMicOn);
    mic.SetVolume(0);
    EXPECT_EQ(MicChain(), kMicOff);
    mic.SetVolume(1);
    EXPECT_EQ(MicChain(), kMicOn);
    // Switched off again first; otherwise the levels found after SetVolume(100) could be left over
    // from the 1 % call.
    mic.SetVolume(0);
    mic.SetVolume(100);
    EXPECT_EQ(MicChain(), kMicOn);
    EXPECT_EQ(mic.IsMute(), 0);
    EXPECT_THAT(log.Take(), HasSubstr("[Mic Driver] SetVolume(0). Volume - 100 \n"));
}

TEST(SpeakerAndMic, AMissingElementReturnsSixAndTheNextCallOpensTheMixerAgain)
{
    bbtest::Sandbox sb;
    // Kept to put the complete codec back after each case.
    const std::string codec = sb.read("/sim/codec");
    // This first call opens the mixer, so the cases below start with a handle that is already in
    // use.
    ASSERT_EQ(AlsaSetVolume(ALSA_DEVICE_SPEAKER, 100), 0);
    EXPECT_EQ(Codec("lineout volume"), 63);

    struct Case {
        const char* element;
        int device;
        const char* printed;
    } cases[] = {
        {"lineout volume", ALSA_DEVICE_SPEAKER, "[ALSA SPK] selem id find failed........."},
        {"ADC input gain control", ALSA_DEVICE_MIC, "[ALSA MIC] selem id find failed........."},
    };
    for (const Case& c : cases) {
        // Builds the codec file without the case's element. The colon is part of the comparison,
        // so an element whose longer name merely begins the same way stays in.
        std::string without;
        for (const std::string& line : Lines(codec))
            if (line.compare(0, std::string(c.element).size() + 1, std::string(c.element) + ":") != 0)
                without += line + "\n";
        sb.write("/sim/codec", without);
        // The mixer functions print to standard output and not to the driver log, so LogCapture
        // would not see these lines.
        testing::internal::CaptureStdout();
        EXPECT_EQ(AlsaSetVolume(c.device, 100), 6) << c.element;
        // The handle went with the failure: without a codec the next call
        // fails in its open (3), not in a look-up of the old handle.
        std::remove(sb.path("/sim/codec").c_str());
        EXPECT_EQ(AlsaSetVolume(c.device, 100), 3) << c.element;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr(c.printed));
        // One close for each of the two failed calls: the failed look-up and the failed open.
        EXPECT_EQ(Count(out, "[ALSA] snd_mixer close !!!!"), 2u) << out;
        sb.write("/sim/codec", codec);
        // With the file back the next call succeeds, so an earlier failure leaves nothing behind
        // that blocks it.
        EXPECT_EQ(AlsaSetVolume(c.device, 100), 0) << c.element;
    }
    // The speaker logs the code and keeps its state.
    sb.write("/sim/codec", "Line: playback-switch=0\n");
    bbtest::LogCapture log;
    // The constructor's SetVolume(50) finds no "lineout volume" and gets 6, the code that the log
    // shows in parentheses. Volume and mute flag still read as after a successful start.
    CSpeaker speaker(DRIVER_ID_SPEAKER, "Speaker Driver");
    EXPECT_EQ(speaker.GetVolume(), 50);
    EXPECT_EQ(speaker.IsMute(), 0);
    EXPECT_THAT(log.Text(), HasSubstr("SetVolume(6). Volume - 50 \n"));
}

TEST(SimCodec, SetsClampToTheRangeAndRefuseAnotherControl)
{
    bbtest::Sandbox sb;
    // Out-of-range values are accepted and clamped: 99 to 63, -4 to 0, and 7 to 1 for the switch.
    EXPECT_TRUE(SimCodecSet("lineout volume", "playback-volume", 99));
    EXPECT_EQ(Codec("lineout volume"), 63);
    EXPECT_TRUE(SimCodecSet("lineout volume", "playback-volume", -4));
    EXPECT_EQ(Codec("lineout volume"), 0);
    EXPECT_TRUE(SimCodecSet("Line", "playback-switch", 7));
    EXPECT_EQ(Codec("Line"), 1);
    // A control of the wrong kind is refused, as is an unknown element in the next line; neither
    // is clamped or created.
    EXPECT_FALSE(SimCodecSet("Line", "capture-switch", 1));
    EXPECT_FALSE(SimCodecSet("No such element", "playback-volume", 1));
    // The alsa-side checks: a switch has no volume range, a volume no switch.
    testing::internal::CaptureStdout();
    EXPECT_EQ(AlsaSetSwitch(ALSA_DEVICE_SPEAKER, "Line", 0), 0);
    // "Line" has a playback switch only, so asking for it on the microphone's side gives 7, the
    // same code as for an element without a switch.
    EXPECT_EQ(AlsaSetSwitch(ALSA_DEVICE_MIC, "Line", 1), 7);
    EXPECT_EQ(AlsaSetSwitch(ALSA_DEVICE_SPEAKER, "lineout volume", 1), 7);
    // Ends the capture and drops the text. While a capture is active, a second CaptureStdout() is
    // not allowed.
    testing::internal::GetCapturedStdout();
    // Still 0 from the first call, so the refused call with value 1 changed nothing.
    EXPECT_EQ(Codec("Line"), 0);
    // Every line written back in the layout's form.
    std::vector<SimCodecElement> elements;
    ASSERT_TRUE(SimCodecRead(&elements));
    EXPECT_EQ(elements.size(), 9u);
    // Parsing and formatting have to give back the same bytes, or a set of one element would alter
    // the lines of the others.
    EXPECT_EQ(SimCodecFormat(SimCodecParse(sb.read("/sim/codec"))), sb.read("/sim/codec"));
}

// ------------------------------------------------------------ queue

// The sound driver's log for a queue tested on its own.
class QueueLog : public CDriverBase {
public:
    // AudioQueue logs through its owner, so this class supplies the identity and no thread; the
    // four overrides merely make it possible to create one.
    QueueLog() { SetIdentity(DRIVER_ID_AUDIO, "Audio Driver", "BB_DEBUG_AUDIO"); }
    int Create() override { return 0; }
    int Destroy() override { return 0; }
    int Enable() override { return 0; }
    int Disable() override { return 0; }
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> ids;
    // Both ends belong to the range: Range(0, 19) holds 20 ids, which fills the queue.
    for (int id = from; id <= to; ++id) ids.push_back(id);
    return ids;
}

TEST(AudioQueue, PushesDeletesAndTheirLimits)
{
    QueueLog owner;
    struct Case {
        const char* what;
        // Ids in queue order, head first, pushed one at a time before the operation.
        std::vector<int> before;
        std::function<int(AudioQueue&)> op;
        // Pushes return the number of waiting entries. The delete operations return 1 when they
        // removed something, however many entries that was, and -1 on an empty queue.
        int result;
        std::vector<int> after;
    } cases[] = {
        {"three ids of one record",
         {},
         [](AudioQueue& q) {
             // A record holds up to three ids and one volume. The -1 marks an unused place and is
             // passed over, so two entries are queued.
             return q.Push({4, -1, 6, 50});
         },
         2,
         {4, 6}},
        {"high priority before the waiting ones",
         {1, 2},
         [](AudioQueue& q) {
             // The two ids keep their own order in front of the waiting ones.
             return q.HighPriorityPush({7, 8, -1, 50});
         },
         4,
         {7, 8, 1, 2}},
        {"high priority on a full queue drops the newest", Range(0, 19),
         [](AudioQueue& q) {
             return q.HighPriorityPush({70, 80, -1, 50});
         },
         20,
         [] {
             // Two new ids and the 18 oldest, 0 to 17, make 20 again; 18 and 19 are lost.
             std::vector<int> v = {70, 80};
             for (int id : Range(0, 17)) v.push_back(id);
             return v;
         }()},
        {"delete the first of an id",
         {40, 41, 40},
         [](AudioQueue& q) {
             return q.Delete({40, -1, -1, 0});
         },
         1,
         {41, 40}},
        {"delete all of an id",
         {40, 40, 41},
         [](AudioQueue& q) {
             return q.DeleteAll({40, -1, -1, 0});
         },
         1,
         {41}},
        {"delete a range",
         {39, 40, 41, 42},
         [](AudioQueue& q) {
             // Both limits belong to the range: 40 and 41 go, 39 and 42 stay.
             return q.DeleteRange({40, -1, -1, 0}, {41, -1, -1, 0});
         },
         1,
         {39, 42}},
        {"delete on an empty queue",
         {},
         [](AudioQueue& q) {
             return q.Delete({1, -1, -1, 0});
         },
         -1,
         {}},
        {"delete all on an empty queue",
         {},
         [](AudioQueue& q) {
             return q.DeleteAll({1, -1, -1, 0});
         },
         -1,
         {}},
        {"range on an empty queue",
         {},
         [](AudioQueue& q) {
             return q.DeleteRange({1, -1, -1, 0}, {2, -1, -1, 0});
         },
         -1,
         {}},
        {"pop takes the head", {5, 6}, [](AudioQueue& q) { return q.Pop().id; }, 5, {6}},
        {"pop on an empty queue", {}, [](AudioQueue& q) { return q.Pop().id; }, -1, {}},
        {"clear",
         {5, 6},
         [](AudioQueue& q) {
             q.Clear();
             return q.Count();
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        // A new queue for each case, so counts and contents do not carry over.
        AudioQueue q(&owner);
        for (int id : c.before) q.Push({id, -1, -1, 50});
        EXPECT_EQ(c.op(q), c.result) << c.what;
        EXPECT_EQ(q.Ids(), c.after) << c.what;
        EXPECT_EQ(q.Count(), int(c.after.size())) << c.what;
    }
}

TEST(AudioQueue, TwentyOnePushesKeepTheNewestTwentyWithOneOverflowLine)
{
    QueueLog owner;
    AudioQueue q(&owner);
    bbtest::LogCapture log;
    // The result grows from 1 to 20 and stays there: the push of id 20 returns 20 again because id
    // 0 had to go. A plain push on a full queue thus drops the oldest entry, where a high-priority
    // push drops the newest.
    for (int id = 0; id < 21; ++id) EXPECT_EQ(q.Push({id, -1, -1, 30}), std::min(id + 1, 20));
    EXPECT_EQ(q.Ids(), Range(1, 20));
    const std::string text = log.Text();
    EXPECT_EQ(Count(text, "Queue Overflow"), 1u) << text;
    // In this line top is the last index of the full queue, 19, and id and volume are those of the
    // entry being pushed.
    EXPECT_THAT(text, HasSubstr("[QUEUE] Queue Overflow - top:19, id:20, volume:30\n"));
    // The popped entry carries its volume; the freed place is cleared.
    AudioQueueEntry head = q.Pop();
    EXPECT_EQ(head.id, 1);
    EXPECT_EQ(head.volume, 30);
    EXPECT_EQ(head.reserved1, -1);
    EXPECT_EQ(head.reserved2, -1);
}

// ------------------------------------------------------------ player

// A sandbox with the speaker and the sound driver running. The prompts play
// at once (sim/aplay_fast) unless a test wants them to last.
class SoundPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        SettingResetForTest();
        // The presence of this empty file is the switch; a test that needs a sound to last removes
        // it again.
        sb_.write("/sim/aplay_fast", "");
        // The sound driver keeps the speaker's pointer, so the speaker has to be built first and,
        // in TearDown(), destroyed last.
        speaker_.reset(new CSpeaker(DRIVER_ID_SPEAKER, "Speaker Driver"));
        audio_.reset(new CAudio(DRIVER_ID_AUDIO, speaker_.get(), "Audio Driver"));
        audio_->Enable();
    }
    void TearDown() override
    {
        audio_.reset();
        speaker_.reset();
    }
    std::string SoundLog() const { return sb_.read("/sim/sound.log"); }
    // Waits until `n` sounds have played to their end.
    bool WaitEnds(size_t n)
    {
        // The log grows over the whole test, so n counts from the test's start and not from the
        // last Push(). More than n is accepted because sounds may end between two looks.
        return WaitFor([&] { return Ends(SoundLog()) >= n; });
    }
    // Makes the table file of `unitPath` last `seconds` for the fake player
    // (the header's data size; the fake reads no further).
    void LongPrompt(const std::string& unitPath, int seconds)
    {
        std::string wav = sb_.read(unitPath).substr(0, 44);
        ASSERT_EQ(wav.size(), 44u);
        // 16000 bytes are one second of 8 kHz mono 16-bit sound. Ten seconds give 160000, or
        // 0x27100, stored low byte first at offsets 40 to 43 as 00 71 02 00.
        const uint32_t size = uint32_t(seconds) * 16000;
        for (int i = 0; i < 4; ++i) wav[size_t(40 + i)] = char((size >> (8 * i)) & 0xff);
        sb_.write(unitPath, wav);
    }

    bbtest::Sandbox sb_;
    bbtest::LogCapture log_;
    std::unique_ptr<CSpeaker> speaker_;
    std::unique_ptr<CAudio> audio_;
};

TEST_F(SoundPlayer, AMutedSpeakerPlaysThePromptAtItsOwnVolumeAndGoesSilentAgain)
{
    speaker_->SetVolume(0);
    ASSERT_EQ(Codec("lineout volume"), 0);
    SetLanguageTypeValue(1);
    // One record with two ids at volume 70: both prompts have to sound at 63 * 70 / 100 = 44.
    audio_->Push({0, 1, -1, 70});
    ASSERT_TRUE(WaitEnds(2)) << SoundLog();
    // The player writes its "end" line before the driver has finished with the sound, so this wait
    // is needed before the codec and the mute flag are read.
    ASSERT_EQ(audio_->WaitStop(), 1);
    const std::string root = sb_.root();
    EXPECT_EQ(SoundLog(), "play " + kWav + "eng/start_system.wav lineout=44/63\nend " + kWav +
                              "eng/start_system.wav\nplay " + kWav + "eng/turn_off.wav lineout=44/63\nend " + kWav +
                              "eng/turn_off.wav\n");
    // Turn-off plays in the shell's form of the command, the others not.
    EXPECT_EQ(sb_.read("/sim/calls.log"), "aplay -twav " + root + kWav + "eng/start_system.wav\naplay -t wav " + root +
                                              kWav + "eng/turn_off.wav\n");
    EXPECT_EQ(Codec("lineout volume"), 0);
    EXPECT_EQ(speaker_->IsMute(), 1);
    // The prompt's 70 was temporary and did not become the speaker's volume.
    EXPECT_EQ(speaker_->GetVolume(), 0);
    const std::string text = log_.Text();
    EXPECT_THAT(text, HasSubstr("TempMute(0). mute:1\n"));
    EXPECT_EQ(audio_->GetPlayStatus(), 0);
    EXPECT_EQ(audio_->GetPlayId(), -1);
    EXPECT_EQ(audio_->PlayerPid(), 0) << "the player was reaped";
}

TEST_F(SoundPlayer, SkippedEntriesAndTheKoreanOnlyPrompts)
{
    // Language 1: id 121 has no English file; volume 0 is dropped silently.
    SetLanguageTypeValue(1);
    audio_->Push({121, -1, -1, 60});
    audio_->Push({5, -1, -1, 0});
    audio_->Push({-7, -1, -1, 60});
    // This playable id comes last on purpose: entries are taken in order, so its "end" line shows
    // that the three before it were dealt with.
    audio_->Push({4, -1, -1, 60});
    ASSERT_TRUE(WaitEnds(1)) << SoundLog();
    ASSERT_EQ(audio_->WaitStop(), 1);
    EXPECT_EQ(SoundLog(), "play " + kWav + "eng/start_drive.wav lineout=37/63\nend " + kWav + "eng/start_drive.wav\n");
    std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("File is not exist. ID:121, volume:60, path:\n"));
    // One line for four entries: volume 0 and the negative id are passed over without a message.
    EXPECT_EQ(Count(text, "File is not exist"), 1u) << text;

    // A table file gone from the card is skipped the same way.
    std::remove(sb_.path(kWav + "eng/start_park.wav").c_str());
    audio_->Push({5, 4, -1, 60});
    // Two in all: one from the first half of the test and one from id 4 here, while id 5 adds
    // none.
    ASSERT_TRUE(WaitEnds(2)) << SoundLog();
    EXPECT_THAT(log_.Take(), HasSubstr("File is not exist. ID:5, volume:60, path:" + kWav + "eng/start_park.wav\n"));

    // Korean (0) and any other value take the Korean block, which has it.
    for (int language : {0, 4}) {
        SetLanguageTypeValue(language);
        audio_->Push({121, -1, -1, 60});
    }
    ASSERT_TRUE(WaitEnds(4)) << SoundLog();
    // Both plays are expected whether the thread reads the language as 0 or already as 4, since
    // both values lead to the Korean block.
    EXPECT_EQ(Count(SoundLog(), "play " + kWav + "kor/fcws_effect.wav lineout="), 2u) << SoundLog();
}

TEST_F(SoundPlayer, PlayStopEndsOnlyThePlayerOfTheDriver)
{
    // Without this file the fake player takes as long as the header says, so there is time to stop
    // it.
    std::remove(sb_.path("/sim/aplay_fast").c_str());
    SetLanguageTypeValue(1);
    LongPrompt(kWav + "eng/start_system.wav", 10);
    LongPrompt(kWav + "eng/no_sd.wav", 10);
    // Another player of the unit, started beside the driver.
    int err = 0;
    const pid_t other = BBStartTool("/usr/bin/aplay", {"aplay", "-twav", kWav + "eng/no_sd.wav"}, &err);
    ASSERT_GT(other, 0) << err;
    // The other player has to be running before the stop, or its survival would show nothing.
    ASSERT_TRUE(WaitFor([&] { return SoundLog().find("play " + kWav + "eng/no_sd.wav") != std::string::npos; }));

    audio_->Push({0, 2, 3, 60});
    ASSERT_EQ(audio_->WaitPlay(), 1);
    // WaitPlay() tells that the driver has started a player. The "play" line tells that the player
    // itself is under way, which the "stop" line checked below depends on.
    ASSERT_TRUE(WaitFor([&] { return SoundLog().find("play " + kWav + "eng/start_system.wav") != std::string::npos; }));
    EXPECT_EQ(audio_->GetPlayId(), 0);
    // Ids 2 and 3 are still waiting while 0 plays.
    EXPECT_EQ(audio_->IsQueued(), 1);
    EXPECT_EQ(audio_->PlayStop(), 1);
    EXPECT_EQ(audio_->IsQueued(), 0) << "the queue went with it";
    EXPECT_EQ(audio_->WaitStop(), 1);
    EXPECT_THAT(SoundLog(), HasSubstr("stop " + kWav + "eng/start_system.wav\n"));
    EXPECT_THAT(SoundLog(), Not(HasSubstr("system_reset")));
    EXPECT_THAT(log_.Text(), HasSubstr("Play Stopped\n"));

    // The other player plays on.
    int status = 0;
    // With WNOHANG, 0 means that the child exists and has not ended.
    EXPECT_EQ(waitpid(other, &status, WNOHANG), 0);
    EXPECT_THAT(SoundLog(), Not(HasSubstr("stop " + kWav + "eng/no_sd.wav")));
    kill(other, SIGTERM);
    // The test started this player itself, so it has to end it and collect its exit status.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    // 143 is 128 + 15, SIGTERM's number: the fake player catches the signal and exits with that
    // code instead of being killed by it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;

    // With nothing playing, a stop only empties the queue.
    EXPECT_EQ(audio_->PlayStop(), 1);
    EXPECT_EQ(audio_->WaitStop(), 1);
}

TEST_F(SoundPlayer, WaitsWithNothingQueued)
{
    // Drops the text from SetUp(), so the next check sees the lines of WaitStop().
    log_.Take();
    EXPECT_EQ(audio_->WaitStop(), 1);
    EXPECT_THAT(log_.Take(), HasSubstr("Wait Stop. Top:0, Status:0\n[Audio Driver] Wait End. Play Stopped(1)\n"));
    EXPECT_EQ(audio_->WaitStopWhileDc(nullptr), 1);
    // The time-out is measured on the driver's own clock, whole
    // milliseconds: read on another clock, 200 of them may be 199.5 ms.
    const uint64_t start = Clock_GetSystemElapseMSEC();
    EXPECT_EQ(audio_->WaitPlay(), 0);
    // Only a lower limit is checked, because a busy host can make the wait longer.
    EXPECT_GE(Clock_GetSystemElapseMSEC() - start, 200u);
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("Wait Play...time out.\n"));
    EXPECT_THAT(text, HasSubstr("Wait Play. Play Started(0)\n"));
}

TEST_F(SoundPlayer, APlayerThatCannotStartCountsAsNotPlayed)
{
    std::remove(sb_.path("/sim/bin/aplay").c_str());
    audio_->Push({0, -1, -1, 60});
    // The log line is the sign to wait for: with no player started, the sound log stays empty.
    ASSERT_TRUE(WaitFor([&] { return log_.Text().find("fork error") != std::string::npos; }));
    EXPECT_EQ(audio_->WaitStop(), 1);
    const std::string text = log_.Text();
    // pid -1 and error 2, ENOENT, come from the player's file that was removed above.
    EXPECT_THAT(text, HasSubstr("fork error. pid:-1, error:2(No such file or directory)\n"));
    EXPECT_THAT(text, Not(HasSubstr("Stop - id:0")));
    EXPECT_EQ(SoundLog(), "");
    EXPECT_EQ(audio_->GetPlayId(), -1);
}

TEST_F(SoundPlayer, DirectPlayBypassesTheQueue)
{
    SetLanguageTypeValue(1);
    // Returns 0 for a played sound and for the invalid id below alike, so the logs have to show
    // what happened.
    EXPECT_EQ(audio_->DirectPlay({0, -1, -1, 60}), 0);
    EXPECT_EQ(audio_->DirectPlay({-1, -1, -1, 60}), 0);
    EXPECT_EQ(audio_->DirectPlay2(1), 0);
    EXPECT_EQ(audio_->DirectPlay2(2), 0);  // only turn-off
    // Read without WaitEnds(): both direct calls return after their player has ended. The second
    // sound has the same 37/63 although DirectPlay2() is given no volume.
    EXPECT_EQ(SoundLog(), "play " + kWav + "eng/start_system.wav lineout=37/63\nend " + kWav +
                              "eng/start_system.wav\nplay " + kWav + "eng/turn_off.wav lineout=37/63\nend " + kWav +
                              "eng/turn_off.wav\n");
    const std::string root = sb_.root();
    EXPECT_EQ(sb_.read("/sim/calls.log"), "aplay -t wav " + root + kWav + "eng/start_system.wav\naplay -t wav " + root +
                                              kWav + "eng/turn_off.wav\n");
    const std::string text = log_.Text();
    EXPECT_THAT(text, HasSubstr("Invalid Audio ID:-1\n"));
    EXPECT_THAT(text, HasSubstr("DirectPlay2 ID: 1, " + kWav + "eng/turn_off.wav\n"));
}

// ------------------------------------------------------------ with the manager

TEST(SoundAfterTeardown, UpgradePromptsPlayAfterDeviceDrvDestroy)
{
    bbtest::Sandbox sb;
    SettingResetForTest();
    sb.write("/sim/aplay_fast", "");
    testing::internal::CaptureStdout();
    DeviceDrvInit();
    ASSERT_NE(g_driverRefs.sound, nullptr);
    ASSERT_NE(g_driverRefs.speaker, nullptr);
    // Muted before the teardown, so the prompts are heard only if the driver can still raise the
    // speaker for each sound.
    g_driverRefs.speaker->Mute();
    DeviceDrvDestroy();
    // The sound driver and the speaker it plays through are still there.
    ASSERT_EQ(GetDriver(DRIVER_ID_SPEAKER), static_cast<CDriverBase*>(g_driverRefs.speaker));
    // The microphone driver is gone, which shows that the teardown did take place.
    ASSERT_EQ(GetDriver(DRIVER_ID_MIC), nullptr);
    g_driverRefs.sound->Push({106, 107, 108, 80});
    g_driverRefs.sound->Push({109, 110, 111, 80});
    // The result is kept and asserted after the capture has ended, so a failure here cannot leave
    // standard output captured.
    const bool played = WaitFor([&] { return Ends(sb.read("/sim/sound.log")) == 6; });
    EXPECT_EQ(g_driverRefs.sound->WaitStop(), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(played) << sb.read("/sim/sound.log");
    std::vector<std::string> plays;
    for (const std::string& line : Lines(sb.read("/sim/sound.log")))
        if (line.rfind("play ", 0) == 0) plays.push_back(line);
    // Volume 80 gives 63 * 80 / 100 = 50. The order is that of the ids over both records.
    const std::vector<std::string> want = {
        "play /mnt/blackbox/upgrade/eng/start_system.wav lineout=50/63",
        "play /mnt/blackbox/upgrade/eng/touch.wav lineout=50/63",
        "play /mnt/blackbox/upgrade/eng/popup.wav lineout=50/63",
        "play /mnt/blackbox/upgrade/eng/upgrade.wav lineout=50/63",
        "play /mnt/blackbox/upgrade/eng/complete_reboot.wav lineout=50/63",
        "play /mnt/blackbox/upgrade/eng/system_reset.wav lineout=50/63",
    };
    EXPECT_EQ(plays, want);
    EXPECT_EQ(Codec("lineout volume"), 0) << "muted again after the prompts";
    // Frees the drivers that DeviceDrvDestroy() left in the table. Deleting an empty entry does
    // nothing, and clearing it avoids a second delete later.
    for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
        delete g_driverTable.entry[id];
        g_driverTable.entry[id] = nullptr;
    }
    // The references would otherwise point to the drivers just deleted.
    g_driverRefs = DriverRefs();
}

// ------------------------------------------------------------ the layout

// Every wav file the layout writes is a path of the table, and every
// non-empty path of the table has its file.
TEST(SoundLayout, PromptFilesAreTheTablesPaths)
{
    bbtest::Sandbox sb;
    std::set<std::string> table;
    // Empty paths are entries without a file and are left out. A path that occurs more than once
    // counts once in the set.
    for (int b = 0; b < kSoundBlockCount; ++b)
        for (int id = 0; id < kSoundIdCount; ++id)
            if (*SoundTablePath(b, id)) table.insert(SoundTablePath(b, id));
    std::set<std::string> files;
    // A std::function, because the function calls itself for subfolders and needs a name to do so.
    // Folder names have to end in a slash, since file names are simply appended.
    std::function<void(const std::string&)> walk = [&](const std::string& unitDir) {
        DIR* d = opendir(sb.path(unitDir).c_str());
        // A folder that cannot be opened adds no files, which the comparison at the end then shows
        // as missing paths.
        if (!d) return;
        while (struct dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (e->d_type == DT_DIR) {
                walk(unitDir + name + "/");
            } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
                // Stores the path as the unit sees it, without the sandbox's root, because the
                // table has it in that form.
                files.insert(unitDir + name);
            }
        }
        closedir(d);
    };
    walk(kWav);
    walk("/mnt/blackbox/upgrade/");
    // Comparing the sets finds both a file that the table does not know and a table path without a
    // file.
    EXPECT_EQ(files, table);
    // Each is the short tone: 8 kHz mono 16-bit PCM, 0.2 s.
    const std::string wav = sb.read(kWav + "on_autopark.wav");
    // 8000 samples a second for 0.2 s at 2 bytes are 3200 bytes, behind a header of 44.
    ASSERT_EQ(wav.size(), 44u + 3200u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // Bytes 4 to 7 hold the RIFF length and are passed over.
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
}

}  // namespace
