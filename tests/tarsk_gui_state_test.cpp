// The state machine's GUI rows with the real drivers on the simulated board:
// the playback and settings states (battery monitor, LED, Wi-Fi, the record
// start posted on leaving), the setting changes and the refused
// picture-in-picture change, the settings resets, the sound tests, the GPS
// states and clock synchronisation, and the CO2 announcements with timers 38
// and 39.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app_quonta_info.h"
#include "app_ui.h"
#include "app_wifi.h"
#include "audio.h"
#include "battery.h"
#include "bbclock.h"
#include "driver_manager.h"
#include "gps.h"
#include "gps_rmc.h"
#include "ipc_ids.h"
#include "led.h"
#include "mic.h"
#include "settings_access.h"
#include "speaker.h"
#include "tarsk_harness.h"

namespace {

using bbtest::WaitFor;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

// Lies apart from the -2 that Dispatch preloads, so "the cycle goes on" and "a return that left
// the command unfilled" can't be taken for each other.
constexpr int kContinue = -3;

// Runs on the process-wide globals (g_tarskInfo, g_app, the driver table) instead of handing a
// context to the dispatcher. A test sets these fields directly, dispatches one message
// synchronously and then reads the globals, the drivers, the queues and the log. Prompts are the
// exception: the sound driver plays them later, so they have to be waited for.
class GuiRequests : public tarsktest::SupervisorCore {
protected:
    // The base comes first and the drivers are built on top of it; TearDown goes the other way
    // round. The ASSERTs matter here: a fatal failure in SetUp keeps googletest from running the
    // test body, which would otherwise dereference a null driver.
    void SetUp() override
    {
        SupervisorCore::SetUp();
        DeviceDrvInit();
        ASSERT_NE(g_driverRefs.battery, nullptr);
        ASSERT_NE(g_driverRefs.led, nullptr);
        ASSERT_NE(g_driverRefs.speaker, nullptr);
        ASSERT_NE(g_driverRefs.sound, nullptr);
        // The battery driver gets ready some time after DeviceDrvInit has returned, hence the wait
        // of up to 30 s before a test may start.
        ASSERT_TRUE(WaitFor([] { return g_driverRefs.battery->IsReady() != 0; }, 30s));
        g_tarskInfo.sdStatus = 1;
        // What the start-up itself posted and logged is thrown away, so the first check of a test
        // sees only what its own messages caused.
        TakePosted();
        log_.Take();
    }
    void TearDown() override
    {
        // The drivers are deleted through the table alone, and g_driverRefs is then only cleared.
        // Deleting through the refs as well would free the drivers twice. An entry that was never
        // filled is null, which delete accepts.
        for (int id = 0; id < DRIVER_ID_COUNT; ++id) {
            delete g_driverTable.entry[id];
            g_driverTable.entry[id] = nullptr;
        }
        // Without this the refs would go on pointing at the deleted drivers while the base tears
        // down and into the next test.
        g_driverRefs = DriverRefs();
        SupervisorCore::TearDown();
    }

    // Dispatches one event; the cycle's power command, kContinue when it goes on.
    int Dispatch(int id, int param1 = 0, const void* data = nullptr, int size = 0)
    {
        // The zeroed message is what a caller without a block relies on: data stays null and
        // param2 stays 0.
        SYSTEM_MSG m;
        std::memset(&m, 0, sizeof m);
        m.type = APP_MSG_TYPE_UI;
        m.id = id;
        m.param1 = param1;
        if (data) {
            // The caller's bytes are copied into a block from bbMemAlloc, so the caller may pass a
            // local array. Nothing here frees that block; it goes along with the message. param2
            // carries the size, which is how the tests present blocks that are too short or too
            // long.
            m.data = bbMemAlloc(size);
            std::memcpy(m.data, data, size_t(size));
            m.param2 = size;
        }
        // A handler that returns without filling in its command shows up as -2, which a check for
        // kContinue does not accept. The subtype is preloaded for the same reason.
        out_ = {-2, -2};
        return AppUiDispatch(&m, &out_) == APP_UI_RETURN ? out_.command : kContinue;
    }
    // The record starts and the done id posted (the drivers post their own
    // reports beside them).
    std::vector<int> PostedIds()
    {
        // TakePosted empties the queue, so the ids filtered out here are gone as well, and a
        // second call reports only what was posted in between. The order of posting is kept, which
        // the ElementsAre checks need.
        std::vector<int> ids;
        for (const tarsktest::Posted& p : TakePosted())
            if (p.id == APP_MSG_ID_UI_DRIVE_START || p.id == APP_MSG_ID_UI_PARK_START ||
                p.id == APP_MSG_ID_UI_EXIT_SETTING_LIVE_DONE)
                ids.push_back(p.id);
        return ids;
    }
    // Only the status fields are set; no recording is started. The mode decides which start is
    // posted when playback or the settings are left: 0 gives the drive start, 1 the park start.
    void Recording(int mode)
    {
        g_tarskInfo.recordStatus = 1;
        g_tarskInfo.recordMode = mode;
    }

    // Waits until the sound driver has played the prompt's file.
    bool Played(const std::string& name)
    {
        // The leading slash and the ".wav" pin down the whole file name, so "co2_2" would not
        // match a file called "co2_21.wav". The log is not cleared between calls: a prompt played
        // earlier in the same test satisfies this at once.
        return WaitFor([&] { return sandbox_.read("/sim/sound.log").find("/" + name + ".wav") != std::string::npos; },
                       60s);
    }
    // Looks once and does not wait. It is meant for showing that a prompt has not been played yet,
    // before a later Played is to prove that it has.
    bool Heard(const std::string& name) const
    {
        return sandbox_.read("/sim/sound.log").find("/" + name + ".wav") != std::string::npos;
    }

    // Keeps the answer of the last Dispatch, so a test can check the subtype after the command;
    // the next Dispatch overwrites it.
    AppPowerCommand out_{0, 0};
    tarsktest::LogCapture log_;
};

TEST_F(GuiRequests, PlaybackAndSettingsPauseTheUnitAndLeavingThemStartsRecordingAgain)
{
    Recording(0);
    AppWifiOnOff(1, 0, 0);  // on, or on already
    // Switching Wi-Fi on may leave connect messages of its own in the queue. They are drained so
    // that the ElementsAre below finds the stop alone.
    TakeIpc(IPC_MSG_TYPE_CONNECT);
    log_.Take();

    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENTER_PLAY), kContinue);
    std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("app Ui msg : APP_MSG_ID_UI_ENTER_PLAY(0)"));
    EXPECT_THAT(text, HasSubstr("Battery Monitor Disable"));
    EXPECT_EQ(g_tarskInfo.playEnter, 1);
    EXPECT_EQ(g_driverRefs.sound->GetPlayEnable(), 0);
    EXPECT_EQ(g_driverRefs.led->GetStatusMode(), 20);
    EXPECT_THAT(Ids(TakeIpc(IPC_MSG_TYPE_CONNECT)), ElementsAre(IPC_MSG_ID_ZORAIL_CONNECT_STOP));
    EXPECT_TRUE(PostedIds().empty());

    // The parameter is the "setting" of the log line, and menuOn takes its value.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_EXIT_PLAY, 1), kContinue);
    text = log_.Take();
    EXPECT_THAT(text, HasSubstr("app Ui msg : APP_MSG_ID_UI_EXIT_PLAY(setting:1, menuOn:1)"));
    EXPECT_THAT(text, HasSubstr("Battery Monitor Enable"));
    EXPECT_EQ(g_tarskInfo.playEnter, 0);
    EXPECT_EQ(g_tarskInfo.menuOn, 1);
    EXPECT_EQ(g_driverRefs.sound->GetPlayEnable(), 1);
    EXPECT_THAT(PostedIds(), ElementsAre(APP_MSG_ID_UI_DRIVE_START));

    // The settings: parked, leaving posts the park start; leaving for the
    // live view only the done id.
    Recording(1);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENTER_SETTING), kContinue);
    EXPECT_EQ(g_tarskInfo.settingEnter, 1);
    EXPECT_EQ(g_driverRefs.led->GetStatusMode(), 21);
    EXPECT_THAT(log_.Take(), HasSubstr("Battery Monitor Disable"));
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_EXIT_SETTING, 0), kContinue);
    EXPECT_EQ(g_tarskInfo.settingEnter, 0);
    EXPECT_THAT(PostedIds(), ElementsAre(APP_MSG_ID_UI_PARK_START));
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENTER_SETTING), kContinue);
    // Both ways of leaving log the same APP_MSG_ID_UI_EXIT_SETTING line, so the text can't tell
    // them apart. The posted id does: the done id here, and no record start beside it.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_EXIT_SETTING_LIVE, 1), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_EXIT_SETTING(setting:1, menuOn:1)"));
    EXPECT_THAT(PostedIds(), ElementsAre(APP_MSG_ID_UI_EXIT_SETTING_LIVE_DONE));
    // The dispatcher has no case for the done id it posted itself: it logs the number as unknown
    // and the cycle goes on.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_EXIT_SETTING_LIVE_DONE), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : Unknown msg - 371"));

    // Menus pause and resume the monitor only; the decoder requests go to
    // the player.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENTER_MENU), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("Battery Monitor Disable"));
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_EXIT_MENU), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("Battery Monitor Enable"));
    TakeIpc(IPC_MSG_TYPE_FENWIK);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_PLAY_DECODER_START), kContinue);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_PLAY_DECODER_STOP), kContinue);
    EXPECT_THAT(Ids(TakeIpc(IPC_MSG_TYPE_FENWIK)),
                ElementsAre(IPC_MSG_ID_FENWIK_DECODER_START, IPC_MSG_ID_FENWIK_DECODER_STOP));
    // Leaving a menu posts no record start, unlike leaving playback or the settings.
    EXPECT_TRUE(PostedIds().empty());
}

TEST_F(GuiRequests, SettingChangesActAtOnceAndPictureInPictureNeedsRecordingWithARearCamera)
{
    struct Change {
        int id, value, setting;
    };
    // The voice setting has to stay the last row: the checks after the loop read the microphone
    // state it leaves and take the last message sent to the recorder as its own.
    const Change table[] = {
        {APP_MSG_ID_UI_VOICE_MENT_CHANGE, 0, SETTING_ID_VOICE_MENT},
        {APP_MSG_ID_UI_EVENT_SOUND_CHANGE, 0, SETTING_ID_EVENT_SOUND},
        {APP_MSG_ID_UI_EFFECT_SOUND_CHANGE, 0, SETTING_ID_EFFECT_SOUND},
        {APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE, 1, SETTING_ID_PLAY_LIST_TYPE},
        {APP_MSG_ID_UI_LANGUAGE_SAVE, 0, SETTING_ID_LANGUAGE},
        {APP_MSG_ID_UI_VOICE_SETTING_CHANGE, 0, SETTING_ID_VOICE_RECORD},
    };
    for (const Change& c : table) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Dispatch(c.id, c.value), kContinue);
        EXPECT_EQ(GetSettingValue(c.setting), c.value);
    }
    // The microphone off: muted, its lamp off, the recorder told with the
    // block's microphone bytes.
    EXPECT_EQ(g_driverRefs.mic->IsMute(), 1);
    EXPECT_EQ(g_driverRefs.led->GetMicStatus(), 0);
    std::vector<IPC_MSG> sent = TakeIpc(IPC_MSG_TYPE_QUONTA);
    // Fatal on purpose, since back() on an empty vector is undefined.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().id, IPC_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET);
    // The payload is read as a whole QUONTA_INFO. The flag runs opposite to the setting: voice
    // recording 0 means micMute 1.
    EXPECT_EQ(reinterpret_cast<const QUONTA_INFO*>(sent.back().payload)->micMute, 1);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_VOICE_SETTING_CHANGE, 1), kContinue);
    EXPECT_EQ(g_driverRefs.mic->IsMute(), 0);
    EXPECT_EQ(g_driverRefs.led->GetMicStatus(), 1);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_VOICE_SETTING_CHANGE - 1"));
    // Drained so that the check at the end of the test speaks only for the refused changes.
    TakeIpc(IPC_MSG_TYPE_QUONTA);

    // Picture in picture: refused while stopped and without a rear camera.
    const int pipType = GetSettingValue(SETTING_ID_PIP_TYPE);
    const int pipPos = GetSettingValue(SETTING_ID_PIP_POSITION);
    struct Refusal {
        int recording, id;
        const char* line;
    };
    // The first number of the line is the record status, set per row; the second stays 0, there
    // being no rear camera. The rows with 1 show that recording alone is not enough. The start
    // screen change goes through the same refusal.
    const Refusal refusals[] = {
        {0, APP_MSG_ID_UI_PIP_TYPE_CHANGE, "[ERROR] Can't change pip.(0, 0)"},
        {1, APP_MSG_ID_UI_PIP_TYPE_CHANGE, "[ERROR] Can't change pip.(1, 0)"},
        {1, APP_MSG_ID_UI_PIP_POSITION_CHANGE, "[ERROR] Can't change pip.(1, 0)"},
        {0, APP_MSG_ID_UI_START_SCREEN_CHANGE, "[ERROR] Can't change pip.(0, 0)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.line);
        g_tarskInfo.recordStatus = r.recording;
        EXPECT_EQ(Dispatch(r.id, 3), kContinue);
        EXPECT_THAT(log_.Take(), HasSubstr(r.line));
        EXPECT_EQ(GetSettingValue(SETTING_ID_PIP_TYPE), pipType);
        EXPECT_EQ(GetSettingValue(SETTING_ID_PIP_POSITION), pipPos);
    }
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_QUONTA).empty());
}

// Switching off is a matter of order: the prompt has to get out before the mute, or it could not
// be heard. The test therefore waits for the prompt first and checks the mute afterwards.
// Switching on is checked at once, because the speaker has to be open before its prompt plays. The
// announcement setting follows the key both ways.
TEST_F(GuiRequests, TheSpeakerKeyMutesAfterItsPromptAndUnmutesToTheDefault)
{
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, 0), kContinue);
    EXPECT_TRUE(Played("speaker_off")) << sandbox_.read("/sim/sound.log");
    EXPECT_EQ(g_driverRefs.speaker->IsMute(), 1);
    EXPECT_EQ(g_driverRefs.speaker->GetVolume(), 0);
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), 0);
    EXPECT_EQ(GetVoiceMentValue(), 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, 1), kContinue);
    EXPECT_EQ(g_driverRefs.speaker->IsMute(), 0);
    // Two scales are in play: the driver is compared with the default's volume, the stored setting
    // with the default's step. The sound test below shows such a pair, step 2 being volume 100.
    EXPECT_EQ(g_driverRefs.speaker->GetVolume(), GetSpeakerDefaultVolumeValue());
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), GetSpeakerDefaultVolume());
    EXPECT_EQ(GetVoiceMentValue(), 1);
    EXPECT_TRUE(Played("speaker_on")) << sandbox_.read("/sim/sound.log");
}

TEST_F(GuiRequests, SoundTestsSetTheSpeakerAndTheFactoryPromptPassesTheMuteAndTheVoiceSetting)
{
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SPEAKER_VOLUME, 0), kContinue);
    EXPECT_EQ(g_driverRefs.speaker->IsMute(), 1);
    EXPECT_EQ(g_driverRefs.speaker->GetVolume(), 0);
    // Muted at a volume, announcements off: the factory prompt still plays.
    g_driverRefs.speaker->SetVolume(75);
    g_driverRefs.speaker->Mute();
    SetVoiceMentValue(0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SPEAKER_TEST), kContinue);
    // Searched for as a bare piece of text and not through Played, so more may follow
    // "factory_kor" in the file name.
    ASSERT_TRUE(WaitFor([&] { return sandbox_.read("/sim/sound.log").find("factory_kor") != std::string::npos; }, 60s))
        << sandbox_.read("/sim/sound.log");

    SetVoiceMentValue(1);
    // The parameter is a step and is stored as the setting; the log gives both step and volume,
    // 2/100. It also lifts the mute left from the factory prompt.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, 2), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST(volume:2/100)"));
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), 2);
    EXPECT_EQ(g_driverRefs.speaker->IsMute(), 0);
    EXPECT_EQ(g_driverRefs.speaker->GetVolume(), 100);
    EXPECT_TRUE(Played("ring")) << sandbox_.read("/sim/sound.log");

    // The preview puts the speaker back as it was.
    g_driverRefs.speaker->SetVolume(50);
    // By the time the dispatch returns the preview is already over: the volume is back at 50 and
    // the preview flag cleared.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_NETWORK_VOLUME_TEST, 0), kContinue);
    EXPECT_EQ(g_driverRefs.speaker->GetVolume(), 50);
    EXPECT_EQ(g_app.volumePreview, 0);

    // Here the parameter is the volume itself, not a step: 30 goes to the driver as 30.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SPEAKER_VOLUME_TEST, 30), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_SPEAKER_VOLUME_TEST(volume:30)"));
    EXPECT_EQ(g_driverRefs.speaker->GetVolume(), 30);
}

TEST_F(GuiRequests, ResetsRestartTheUnitAndTheInitKeepsOnlyTheTimeZone)
{
    sandbox_.write("/mnt/userdata/network_ap.cfg", "SSID=mine\n");
    sandbox_.write("/mnt/userdata/network_ap_channel.cfg", "6\n");
    // The voice and effect settings are moved to 0 so that their return to 1 proves the init ran,
    // while the zone has to come through it with its 30.
    SetNetTimeZoneSettingValue(30);
    SetVoiceMentValue(0);
    SetEffectSoundValue(0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SETTING_INIT), MICOM_CMD_RESET);
    // The subtype tells the resets apart: 0 for the init, 12 for the others checked in this test.
    EXPECT_EQ(out_.subtype, 0);
    EXPECT_FALSE(sandbox_.exists("/mnt/userdata/network_ap.cfg"));
    EXPECT_FALSE(sandbox_.exists("/mnt/userdata/network_ap_channel.cfg"));
    EXPECT_EQ(GetNetTimeZoneSettingValue(), 30);
    EXPECT_EQ(GetVoiceMentValue(), 1);
    EXPECT_EQ(GetEffectSoundValue(), 1);

    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SETTING_RESET), MICOM_CMD_RESET);
    EXPECT_EQ(out_.subtype, 12);

    // The factory reset: a changed definition asks for the card's format
    // instead of the restart; else the restart, unless a stop is pending.
    SetNetRecordVideoBitrateSettingValue(0);
    TakePosted();
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SETTING_FACTORY_RESET), kContinue);
    std::vector<tarsktest::Posted> posted = TakePosted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().id, APP_MSG_ID_UI_SD_FORMAT_BY_GUI);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SETTING_FACTORY_RESET), MICOM_CMD_RESET);
    EXPECT_EQ(out_.subtype, 12);
    g_app.stopRequestType = 8;  // the power key's stop
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SETTING_FACTORY_RESET), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr(">>>>> wait for stopping(APP_MSG_ID_UI_SETTING_FACTORY_RESET) <<<<<"));
    // Takes the pending stop away again before the debug requests, which are expected to restart.
    g_app.stopRequestType = -1;

    // The debug block: a short one is taken as far as it goes, a long one
    // only for its 24 bytes.
    unsigned char shortBlock[3] = {1, 2, 3};
    // The 0x55 fill makes untouched bytes visible. A block of 3 bytes must give 1, 2, 3 and then
    // zeros; any 0x55 left over would mean that the old contents had survived.
    std::memset(&g_tarskInfo.debugMode, 0x55, sizeof g_tarskInfo.debugMode);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, 0, shortBlock, 3), MICOM_CMD_RESET);
    EXPECT_EQ(out_.subtype, 12);
    unsigned char expected[sizeof(DEBUG_MODE_PARAM)] = {1, 2, 3};
    EXPECT_EQ(std::memcmp(&g_tarskInfo.debugMode, expected, sizeof expected), 0);
    unsigned char longBlock[40];
    std::memset(longBlock, 7, sizeof longBlock);
    // The whole status block is kept so that everything behind debugMode can be compared. Of the
    // 40 bytes sent 24 may land; the other 16 would run into the fields that follow.
    const TARSK_INFO before = g_tarskInfo;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, 0, longBlock, int(sizeof longBlock)), MICOM_CMD_RESET);
    EXPECT_EQ(std::memcmp(&g_tarskInfo.debugMode, longBlock, sizeof(DEBUG_MODE_PARAM)), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&g_tarskInfo) + offsetof(TARSK_INFO, debugMode) + 24,
                          reinterpret_cast<const char*>(&before) + offsetof(TARSK_INFO, debugMode) + 24,
                          sizeof(TARSK_INFO) - offsetof(TARSK_INFO, debugMode) - 24),
              0);
}

TEST_F(GuiRequests, GpsStatesReachTheStatusBlockAndTheLed)
{
    struct State {
        int id, status;
    };
    // The receive state comes twice, so that power-off and disconnect each have a 2 to bring down
    // to 0.
    const State table[] = {{APP_MSG_ID_UI_GPS_CONNECT, 1},
                           {APP_MSG_ID_UI_GPS_RECEIVE_OK, 2},
                           {APP_MSG_ID_UI_GPS_POWEROFF, 0},
                           {APP_MSG_ID_UI_GPS_RECEIVE_OK, 2},
                           {APP_MSG_ID_UI_GPS_DISCONNECT, 0}};
    for (const State& s : table) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(Dispatch(s.id), kContinue);
        EXPECT_EQ(g_tarskInfo.gpsStatus, s.status);
        EXPECT_EQ(g_driverRefs.led->GetGpsStatus(), s.status);
    }
    // The position prompt's flag: set once while the recorder records, until
    // a disconnect.
    Recording(0);
    // Recording above sets only the supervisor's status. The prompt also looks at the recorder's
    // block, which is copied, changed in one field and stored back so that its other fields stay
    // as they were.
    QUONTA_INFO q = AppQuontaInfoCopy();
    q.recordStatus = 1;
    AppQuontaInfoStore(q);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_GPS_RECEIVE_OK), kContinue);
    EXPECT_EQ(g_app.gpsAnnounced, 1);
    EXPECT_TRUE(Played("gps_connect")) << sandbox_.read("/sim/sound.log");
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_GPS_DISCONNECT), kContinue);
    EXPECT_EQ(g_app.gpsAnnounced, 0);
}

// Builds a valid record from a GMT time. The year is cut to two digits, 2026 becoming 26, and the
// fields not set here are zero.
GpsRmcRecord Rmc(int year, int month, int day, int hour, int minute, int second)
{
    GpsRmcRecord r;
    std::memset(&r, 0, sizeof r);
    r.year = uint8_t(year % 100);
    r.month = uint8_t(month);
    r.day = uint8_t(day);
    r.hour = uint8_t(hour);
    r.minute = uint8_t(minute);
    r.second = uint8_t(second);
    r.valid = 1;
    return r;
}

TEST_F(GuiRequests, GpsTimeSetsTheClockOnceWhenWantedAndInRange)
{
    struct Case {
        const char* what;
        int synced, option, zone;
        GpsRmcRecord rmc;
        int size;
        const char* line;
        bool set;
    };
    // The expected lines show what the zones do: 15 leaves the time as it is, 30 adds nine hours
    // (10:00 becomes 19:00). Zone 35 carries 20:00 on the last day of 2030 into 2031, so the range
    // is checked on the local time, not on GMT. The first row differs from an accepted one only in
    // its size, 64 instead of 65.
    const Case table[] = {
        {"short block", 0, 1, 15, Rmc(2026, 5, 1, 10, 0, 0), 64,
         "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC - data is invalid.", false},
        {"already synced", 1, 1, 15, Rmc(2026, 5, 1, 10, 0, 0), 65, "Already GPS time is synched.", false},
        {"option off", 0, 0, 15, Rmc(2026, 5, 1, 10, 0, 0), 65, "GPS Time Sync is cancel because option is disable.(0)",
         false},
        {"2019 converted as old and new", 0, 1, 15, Rmc(2019, 12, 31, 23, 0, 0), 65,
         "GPS Time. Old:2019/12/31-23:00:00 -> New:2019/12/31-23:00:00", false},
        {"local 2031 refused", 0, 1, 35, Rmc(2030, 12, 31, 20, 0, 0), 65, "Year(2031) is out of range(2020~2030)",
         false},
        {"good", 0, 1, 30, Rmc(2026, 5, 1, 10, 0, 0), 65,
         "GPS Time Update. GMT:2026/05/01-10:00:00 -> LocalTime:2026/05/01-19:00:00", true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Each row sets all its conditions and stops the timer, so no row depends on what the one
        // before left behind.
        g_app.gpsTimeSynced = c.synced;
        SetGPSTimeSyncValue(c.option);
        SetNetTimeZoneSettingValue(c.zone);
        KillTimer(APP_TIMER_ID_TIME_ADJUST);
        const time_t before = Clock_GetSystemTime();
        log_.Take();
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_GPS_TIME_SYNC, 0, &c.rmc, c.size), kContinue);
        const std::string text = log_.Take();
        EXPECT_THAT(text, HasSubstr(c.line));
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), c.set ? 1 : 0);
        if (c.set) {
            struct tm local;
            const time_t now = Clock_GetSystemTime();
            // The system clock itself holds local time, so gmtime_r, which applies no zone, must
            // already give 19 and not 10.
            gmtime_r(&now, &local);
            EXPECT_EQ(local.tm_year + 1900, 2026);
            EXPECT_EQ(local.tm_hour, 19);
            EXPECT_EQ(g_app.gpsTimeSynced, 1);
        } else {
            // The clock runs on during the dispatch, so equality can't be asked for; 120 s leaves
            // room for a slow run.
            EXPECT_LT(std::abs(std::difftime(Clock_GetSystemTime(), before)), 120.0);
            EXPECT_THAT(text, Not(HasSubstr("GPS Time Update.")));
        }
    }
}

// Puts the reading into the GPS driver, where the CO2 messages find it; the messages carry no
// level themselves. It has to be called before the dispatch. The ppm follows the level, so level 3
// reads 1200.
void SensorLevel(int level)
{
    Co2Info info;
    std::memset(&info, 0, sizeof info);
    info.ppm = 400 * level;
    info.state = 2;
    info.level = level;
    g_driverRefs.gps->SetCo2Info(&info);
}

TEST_F(GuiRequests, Co2LevelsAreAnnouncedOnlyAfterTheStartTimeout)
{
    ASSERT_NE(g_driverRefs.gps, nullptr);
    g_tarskInfo.recordMode = 0;
    SensorLevel(3);
    // Before timer 38 an update only refreshes the record.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_CO2_SENSOR_UPDATE, 0), kContinue);
    EXPECT_EQ(g_tarskInfo.co2Info.level, 3);
    EXPECT_EQ(g_tarskInfo.co2Info.ppm, 1200);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_CYCLE_TIMEOUT), 0);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg: APP_MSG_ID_UI_CO2_SENSOR_UPDATE level: 3, param: 0"));

    // Timer 38 in PARK does nothing more; in DRIVE it opens the
    // announcements and the level's cycle.
    g_tarskInfo.recordMode = 1;
    // Armed only so that the check below can see the handler stop it. The expiry is dispatched by
    // hand, and the DRIVE round further down does without arming it.
    StartTimer(APP_TIMER_ID_CO2_START_TIMEOUT, 600000);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_TIMER, APP_TIMER_ID_CO2_START_TIMEOUT), kContinue);
    EXPECT_EQ(g_app.co2Sensor_time_out, 0);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_START_TIMEOUT), 0);
    EXPECT_THAT(log_.Take(), HasSubstr(">>>>> APP_TIMER_ID_CO2_START_TIMEOUT recordMode: 1, co2Sensor_time_out: 0"));
    g_tarskInfo.recordMode = 0;
    // The sound log is never cleared, so this look beforehand is what ties the later prompt to the
    // DRIVE expiry.
    EXPECT_FALSE(Heard("co2_2"));
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_TIMER, APP_TIMER_ID_CO2_START_TIMEOUT), kContinue);
    EXPECT_EQ(g_app.co2Sensor_time_out, 1);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_CYCLE_TIMEOUT), 1);
    EXPECT_TRUE(Played("co2_2")) << sandbox_.read("/sim/sound.log");

    struct Update {
        int level, param;
        bool cycle;        // timer 39 armed afterwards
        const char* line;  // nullptr: no error line
    };
    // The order counts: each row that must end without the cycle follows a state in which it was
    // armed, the first one the timer 38 expiry above. So "not armed" means stopped, not merely
    // never started. Level 1 ends the cycle quietly with parameter 0 and with the error line with
    // parameter 1.
    const Update table[] = {
        {1, 0, false, nullptr}, {2, 0, true, nullptr}, {1, 1, false, "UPDATE ERR: 1"},
        {4, 1, true, nullptr},  {3, 0, true, nullptr}, {5, 0, false, "UPDATE ERR: 5"},
    };
    for (const Update& u : table) {
        // Packs the row into one number for the failure text: level 4 with parameter 1 reads 41.
        SCOPED_TRACE(u.level * 10 + u.param);
        SensorLevel(u.level);
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_CO2_SENSOR_UPDATE, u.param), kContinue);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_CYCLE_TIMEOUT), u.cycle ? 1 : 0);
        const std::string text = log_.Take();
        if (u.line)
            EXPECT_THAT(text, HasSubstr(u.line));
        else
            EXPECT_THAT(text, Not(HasSubstr("UPDATE ERR")));
    }
    // The cycle's expiry repeats the level's prompt and keeps running; a bad
    // level is only the error line.
    SensorLevel(3);
    // Level 5, the last row, left the cycle stopped, so it is armed again by hand.
    StartTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT, 600000);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_CO2_SENSOR_CONNECT), kContinue);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_TIMER, APP_TIMER_ID_CO2_CYCLE_TIMEOUT), kContinue);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_CYCLE_TIMEOUT), 1);
    SensorLevel(7);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_CO2_SENSOR_POWEROFF), kContinue);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_TIMER, APP_TIMER_ID_CO2_CYCLE_TIMEOUT), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg: APP_MSG_ID_UI_CO2_SENSOR_UPDATE ERR: 7"));
    // A bad level at the expiry leaves the cycle running, whereas a bad level in an update stops
    // it.
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_CYCLE_TIMEOUT), 1);
    // The cycle would otherwise still be armed when the drivers are torn down.
    KillTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT);
}

}  // namespace
