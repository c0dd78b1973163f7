// The state machine's power, key and rear-camera rows: which requests stop
// the recorder with which stop type, which end the cycle at once with which
// power command, and which wait for a pending stop; the ignition changes
// between DRIVE and PARK; the keys. Last, the real supervisor and recorder:
// ignition off and on while recording, the park-off switch, and the supply
// lost while parked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app_ids.h"
#include "app_park_event.h"
#include "app_record.h"
#include "app_ui.h"
#include "ipc_ids.h"
#include "key.h"
#include "sandbox.h"
#include "settings_access.h"
#include "tarsk_harness.h"
#include "timer_service.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// What stopRequestType holds when no stop is pending. It is not 0: one row below expects 0 as a
// value of its own.
constexpr int kNone = -1;
// Differs from the -2 that Dispatch puts into out_ beforehand, so a cycle that ended without
// naming a command is not mistaken for one that goes on.
constexpr int kContinue = -3;  // the cycle goes on
// A key message carries the kind of press in its high bits and the key in the low ones. A long
// press of key 0x40 is 33554432 + 64 = 33554496, the number seen in the logged lines.
constexpr int kShort = KEY_EVENT_SHORT;
constexpr int kLong = KEY_EVENT_LONG;

// Feeds single messages to AppUiDispatch and looks at what each leaves behind. A request either
// ends the cycle with a power command in out_, or sets stopRequestType and waits; the later
// APP_MSG_ID_UI_ENCODING_STOPPED message then turns that pending type into the command or the next
// mode. Follow-up messages and orders to the recorder are read from their queues.
class PowerRequests : public tarsktest::SupervisorCore {
protected:
    PowerRequests() : SupervisorCore(false) {}

    void SetUp() override
    {
        SupervisorCore::SetUp();
        // A ready card. Without it an ignition off while stopped switches the unit off and does
        // not park.
        g_tarskInfo.sdStatus = 1;
    }
    // Dispatches one event; the cycle's power command, kContinue when it goes on.
    int Dispatch(int id, int param1 = 0)
    {
        SYSTEM_MSG m;
        // Clears the whole message, so a handler that reads a field not set here sees zero.
        std::memset(&m, 0, sizeof m);
        m.type = APP_MSG_TYPE_UI;
        m.id = id;
        m.param1 = param1;
        out_ = {-2, -2};
        // The command counts only when the dispatcher answers that the cycle ends. The subtype
        // stays in out_ for the caller to check.
        return AppUiDispatch(&m, &out_) == APP_UI_RETURN ? out_.command : kContinue;
    }
    // Recording (or not) in DRIVE (0) or PARK (1).
    void Set(int recording, int mode)
    {
        // Sets just the two flags the handlers look at; nothing is started. A test plays the
        // recorder's part by sending the stopped report itself.
        g_tarskInfo.recordStatus = recording;
        g_tarskInfo.recordMode = mode;
    }
    std::vector<int> PostedIds()
    {
        std::vector<int> ids;
        // Reading takes the messages out of the queue, so a second call shows only what was posted
        // in between.
        for (const tarsktest::Posted& p : TakePosted()) ids.push_back(p.id);
        return ids;
    }

    AppPowerCommand out_{0, 0};
    tarsktest::LogCapture log_;
};

// One request and its result. A row expects either a command, with the subtype then checked too,
// or kContinue, where the stop left pending is what matters.
struct Request {
    const char* what;
    int id, param;
    int recording, mode;
    int pending;  // the stop pending before, kNone none
    int command;  // the cycle's power command, kContinue: it goes on
    int subtype;
    int stopType;      // pending after, kNone none
    const char* line;  // logged, nullptr: nothing particular
};

TEST_F(PowerRequests, EachRequestStopsWithItsTypeOrEndsTheCycleWithItsCommand)
{
    // The same request takes two paths: low voltage while recording leaves stop type 15 and goes
    // on, while stopped it ends the cycle with the voltage cut-off. A pending stop that already
    // leads to power-off, such as 8 or 20, makes later requests wait, but a drive stop (2) gives
    // way to high temperature.
    const Request table[] = {
        {"DC out while stopped", 238, 0, 0, 0, kNone, MICOM_CMD_DCOUT_POWER_OFF, 0, kNone,
         "Quick Power Off - Noti:1, Record:0, Type:20"},
        {"DC out while recording", 238, 0, 1, 1, kNone, kContinue, 0, 20,
         "Quick Power Off - Noti:1, Record:1, Type:20"},
        {"DC in", 239, 0, 1, 0, kNone, kContinue, 0, kNone, "app Ui msg : APP_MSG_ID_UI_BATTERY_DC_IN"},
        {"low voltage while recording", 234, 0, 1, 1, kNone, kContinue, 0, 15, "SetRecordOffReason:4"},
        {"low voltage while stopped", 234, 0, 0, 1, kNone, MICOM_CMD_VOLTAGE_CUT_OFF, 0, kNone, nullptr},
        {"low voltage behind a power-key stop", 234, 0, 0, 1, 8, kContinue, 0, 8,
         ">>>>> wait for stopping(APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE) <<<<<"},
        {"high temperature while recording", 230, 0, 1, 0, kNone, kContinue, 0, 14, "SetRecordOffReason:5"},
        {"high temperature while stopped", 230, 0, 0, 0, kNone, MICOM_CMD_HITH_TEMP_OFF, 0, kNone, nullptr},
        {"high temperature behind a DC-out stop", 230, 0, 0, 0, 20, kContinue, 0, 20,
         ">>>>> wait for stopping(APP_MSG_ID_UI_TEMP_POWER_OFF) <<<<<"},
        {"high temperature replaces a drive stop", 230, 0, 0, 0, 2, MICOM_CMD_HITH_TEMP_OFF, 0, 0, nullptr},
        {"park time-out while recording", 235, 0, 1, 1, kNone, kContinue, 0, 16, "SetRecordOffReason:6"},
        {"park time-out while stopped", 235, 0, 0, 1, kNone, MICOM_CMD_PARK_TIME_OUT, 0, kNone, nullptr},
        {"power key while stopped", 222, kShort | 0x1, 0, 0, kNone, MICOM_CMD_DCOUT_POWER_OFF, 0, kNone,
         "Quick Power Off - Noti:1, Record:0, Type:8"},
        {"power key long while recording", 222, kLong | 0x1, 1, 0, kNone, kContinue, 0, 8, "SetRecordOffReason:2"},
        {"park key while parking", 222, kShort | 0x4, 1, 1, kNone, kContinue, 0, 19, "Park Mode. Park Disabled."},
        {"park key while driving", 222, kShort | 0x4, 1, 0, kNone, kContinue, 0, kNone, "Drive Mode. Park Key Skip."},
        {"factory-reset key while driving", 222, kLong | 0x40, 1, 0, kNone, kContinue, 0, 10, nullptr},
        {"factory-reset key while parking", 222, kLong | 0x40, 1, 1, kNone, kContinue, 0, kNone,
         "app Ui msg : APP_MSG_ID_UI_KEY_UP - 33554496"},
        {"factory-reset key short", 222, kShort | 0x40, 1, 0, kNone, kContinue, 0, kNone, nullptr},
        {"key released after a repeat", 222, KEY_EVENT_LONG_RELEASE | 0x1, 0, 0, kNone, kContinue, 0, kNone, nullptr},
        {"rear camera in while driving", 258, 1, 1, 0, kNone, kContinue, 0, 23, "Rear IN. Record Restart!!!"},
        {"rear camera out while parking", 259, 0, 1, 1, kNone, kContinue, 0, 24, "Rear Out. Record Restart!!!"},
        {"rear camera in while stopped, a stop pending", 258, 1, 0, 1, 5, kContinue, 0, 24, nullptr},
        {"other rear camera while recording", 260, 0, 1, 0, kNone, kContinue, 0, 21, "SetRecordOffReason:9"},
        {"other rear camera while stopped", 260, 0, 0, 0, kNone, MICOM_CMD_RESET, 4, kNone, nullptr},
        {"gear without a rear camera", 251, 0, 1, 0, kNone, kContinue, 0, kNone,
         "[ERROR] Can't change front pip.(1, 0)"},
    };
    for (const Request& r : table) {
        SCOPED_TRACE(r.what);
        // Drops the stop, the flags and the power status that the row before left behind. The
        // row's own values have to be set after it.
        AppStateCycleReset();
        g_tarskInfo.sdStatus = 1;
        Set(r.recording, r.mode);
        g_app.stopRequestType = r.pending;
        log_.Take();
        const int command = Dispatch(r.id, r.param);
        EXPECT_EQ(command, r.command);
        // When the cycle goes on, out_ holds only the values Dispatch put in, so there is no
        // subtype to compare.
        if (r.command != kContinue) {
            EXPECT_EQ(out_.subtype, r.subtype);
        }
        EXPECT_EQ(g_app.stopRequestType, r.stopType);
        const std::string text = log_.Take();
        if (r.line) {
            EXPECT_THAT(text, HasSubstr(r.line));
        }
        // Several rows expect nothing but a cycle that goes on, which an unhandled number would
        // give as well. This makes sure that every number in the table has a handler.
        EXPECT_THAT(text, Not(HasSubstr("Unknown msg")));
        // Both queues are emptied, so nothing a row posted or sent carries over into the next one.
        TakePosted();
        TakeIpc(IPC_MSG_TYPE_QUONTA);
    }
}

// A power-off request while recording: the motion event is kept with the
// announcement, except for a unit woken from sleep; an event being kept after
// a wake-up holds the park time-out back.
TEST_F(PowerRequests, ProtectionStopsKeepAMotionEventUnlessWokenFromSleep)
{
    struct Case {
        int id, sleep, eventStatus;
        bool motion;
        int stopType;
    };
    // The last row holds the park time-out back: the unit was woken from sleep and an event is
    // still being kept, so no stop is set at all. With eventStatus 0 the same request stops with
    // type 16.
    const Case cases[] = {
        {230, 0, 0, true, 14}, {230, 1, 0, false, 14}, {234, 0, 0, true, 15},     {234, 1, 0, false, 15},
        {235, 0, 0, true, 16}, {235, 1, 0, false, 16}, {235, 1, 1, false, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " sleep " + std::to_string(c.sleep) + " event " +
                     std::to_string(c.eventStatus));
        AppStateCycleReset();
        // Sleep mode and event status are set after the cycle reset, so that they hold when the
        // request arrives.
        AppSetSleepMode(c.sleep, 0);
        Set(1, 1);
        g_tarskInfo.eventStatus = c.eventStatus;
        TakeIpc(IPC_MSG_TYPE_QUONTA);
        log_.Take();
        EXPECT_EQ(Dispatch(c.id), kContinue);
        EXPECT_EQ(g_app.stopRequestType, c.stopType);
        const std::vector<int> sent = Ids(TakeIpc(IPC_MSG_TYPE_QUONTA));
        // Counted and not just looked for, so that a motion event sent twice fails too.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), IPC_MSG_ID_QUONTA_ENCODING_MOTION), c.motion ? 1 : 0);
        if (c.stopType == kNone) {
            EXPECT_THAT(log_.Take(), HasSubstr(">>>>> skip (APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT) <<<<<"));
        }
    }
    // Ends the sleep mode the last rows turned on.
    AppSetSleepMode(0, 0);
    // The high-temperature stop leaves its mark for the wake-up.
    EXPECT_EQ(GetHighTempStatus(), 1);
}

// A request that stopped the recorder ends the cycle at its stopped report.
TEST_F(PowerRequests, TheStoppedReportEndsTheCycleOfAStopForPowerOff)
{
    struct Case {
        int id, param, mode, command, subtype;
    };
    // The way to the command can change it. The power key ends here with its own command, but with
    // the DC-out one when nothing was recording; the other rear camera gives reset subtype 3 here
    // and 4 when stopped.
    const Case cases[] = {
        {222, kShort | 0x1, 0, MICOM_CMD_KEY_POWER_OFF, 0},
        {238, 0, 1, MICOM_CMD_DCOUT_POWER_OFF, 0},
        {234, 0, 1, MICOM_CMD_VOLTAGE_CUT_OFF, 0},
        {230, 0, 0, MICOM_CMD_HITH_TEMP_OFF, 0},
        {235, 0, 1, MICOM_CMD_PARK_TIME_OUT, 0},
        {260, 0, 0, MICOM_CMD_RESET, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        AppStateCycleReset();
        g_tarskInfo.sdStatus = 1;
        Set(1, c.mode);
        // The stopped report acts on the pending type alone, so the request has to leave one
        // first. If the cycle ended here, the next step would test nothing.
        ASSERT_EQ(Dispatch(c.id, c.param), kContinue);
        // The low-voltage request, for example, left type 15, and the report turns that into the
        // voltage cut-off command.
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), c.command);
        EXPECT_EQ(out_.subtype, c.subtype);
    }
}

TEST_F(PowerRequests, IgnitionOffParksAndIgnitionOnDrivesAgain)
{
    // Recording in DRIVE with the defaults: stop for PARK.
    Set(1, 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
    std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_OUT(recordMode:0)\n"));
    EXPECT_THAT(text, HasSubstr("SetRecordOffReason:8\n"));
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_ACC_OFF);
    // The change to PARK is only noted while the recorder is still running.
    EXPECT_EQ(g_tarskInfo.parkChangeRequest, 1);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT), 1) << "the park time-out runs";
    // A stop for an ignition change does not end the cycle: the report posts the start of the next
    // mode.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), kContinue);
    EXPECT_THAT(PostedIds(), Contains(APP_MSG_ID_UI_PARK_START));

    // Parked and recording: ignition on stops for DRIVE.
    Set(1, 1);
    // Sleep is on before the ignition comes back, so that the 0 below shows ignition on ending it.
    AppSetSleepMode(1, 2);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_IN), kContinue);
    text = log_.Take();
    EXPECT_THAT(text, HasSubstr("app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_IN(recordMode:1)\n"));
    EXPECT_THAT(text, HasSubstr("SetRecordOffReason:7\n"));
    EXPECT_EQ(AppGetSleepMode(), 0);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_ACC_ON);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT), 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), kContinue);
    EXPECT_THAT(PostedIds(), Contains(APP_MSG_ID_UI_DRIVE_START));
    // Coming back to DRIVE also closes the parking period; this is the line its end logs, here
    // with both counts at 0.
    EXPECT_THAT(log_.Take(), HasSubstr("Park Event:0, Motion:0, ON:"));

    // Ignition on while already in DRIVE only logs.
    Set(1, 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_IN), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("[ERROR] >>>>>>>>>>> APP_MSG_ID_UI_BATTERY_ACC_IN. tried to change park to "
                                       "drive. but now drive mode. What?\n"));
    // No cycle reset comes in between, so this also shows that the stopped report cleared the type
    // it handled.
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
    // Ignition off while already in PARK the same.
    Set(1, 1);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("tried to change drive to park. but now park mode. What?\n"));
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
}

TEST_F(PowerRequests, IgnitionChangesWhileStopped)
{
    // No stop pending: the mode changes and the network side is told.
    Set(0, 0);
    // With nothing to stop there is no stopped report to wait for, so the mode changes within this
    // one dispatch.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
    EXPECT_EQ(g_tarskInfo.recordMode, 1);
    // The whole list is compared, so the order of these messages counts and one too many fails.
    EXPECT_EQ(PostedIds(), (std::vector<int>{APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, APP_MSG_ID_UI_NETWORK_LIVE_STOP,
                                             APP_MSG_ID_UI_NETWORK_VOD_STOP, APP_MSG_ID_UI_NETWORK_REMOTE_REC_START}));
    // A stop pending takes the ignition's follow-up.
    Set(0, 0);
    g_app.stopRequestType = APP_STOP_DRIVE;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
    // The recorder is already stopping, so no second stop is asked for; only the reason is
    // replaced, and the report will then lead to PARK and not to what the old stop wanted.
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_ACC_OFF);
    g_app.stopRequestType = APP_STOP_PARK;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_IN), kContinue);
    EXPECT_EQ(g_tarskInfo.recordMode, 0);
    // The same in the other direction, and the mode is already back to DRIVE before the report
    // arrives.
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_ACC_ON);
    // The GUI playing: left alone.
    g_app.stopRequestType = APP_STOP_DRIVE;
    g_tarskInfo.playEnter = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("ACC OUT. Don't care. Already Stop!!!(play:1, setting:0)\n"));
    // While the GUI plays, the pending stop keeps its type and the ignition change is dropped.
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_DRIVE);
    g_tarskInfo.playEnter = 0;
    TakePosted();

    // The card not ready: the unit goes off instead of parking.
    Set(0, 0);
    g_app.stopRequestType = APP_STOP_NONE;
    // Everything else is as in the first step, where the unit parked, so the card alone makes the
    // difference.
    g_tarskInfo.sdStatus = 0;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), MICOM_CMD_ACC_POWER_OFF);
    EXPECT_THAT(log_.Take(), HasSubstr(">>>>> ACC OUT. but SD card is not ready. Turn Off System <<<<<\n"));

    // Factory mode: only the line.
    g_app.factoryMode = 1;
    Set(1, 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("APP_MSG_ID_UI_BATTERY_ACC_OUT - Factory Mode\n"));
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
    EXPECT_EQ(g_tarskInfo.recordMode, 0);
}

// Parking impossible by the settings: the unit goes off at ignition off, at
// once when stopped, after the recorder's stop when recording; the stop does
// not come back as a reset into parking.
TEST_F(PowerRequests, IgnitionOffWithParkingSwitchedOffPowersOff)
{
    struct Case {
        int parkOff, autoPark, parkMode;
    };
    // Three settings, each of which is enough to rule parking out: the park-off switch on,
    // automatic parking off, or park mode 2. In every case the other two allow it.
    for (const Case& c : {Case{1, 1, 0}, Case{0, 0, 0}, Case{0, 1, 2}}) {
        SCOPED_TRACE(std::to_string(c.parkOff) + " " + std::to_string(c.autoPark) + " " + std::to_string(c.parkMode));
        ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF, c.parkOff), 1);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_AUTO_PARK, c.autoPark), 1);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_MODE, c.parkMode), 1);
        AppStateCycleReset();
        g_tarskInfo.sdStatus = 1;
        Set(0, 0);
        // Stopped, the quick power-off answers with the DC-out command at once. Recording, it
        // waits, and the stopped report below gives the ACC command.
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), MICOM_CMD_DCOUT_POWER_OFF);
        std::string text = log_.Take();
        EXPECT_THAT(text, HasSubstr("Quick Power Off - Noti:1, Record:0, Type:19\n"));
        EXPECT_THAT(text, HasSubstr("End Of Zurirevo Application(Quick Off-19)"));

        // The first half has already announced the end and gone through the sequencing, so the
        // recording half needs a fresh cycle.
        AppStateCycleReset();
        g_tarskInfo.sdStatus = 1;
        Set(1, 0);
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_BATTERY_ACC_OUT), kContinue);
        EXPECT_THAT(log_.Take(), HasSubstr("Quick Power Off - Noti:1, Record:1, Type:19\n"));
        EXPECT_EQ(g_app.stopRequestType, APP_STOP_ACC_POWER_OFF);
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), MICOM_CMD_ACC_POWER_OFF);
    }
    // The switch turned on while parking.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF, 1), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_AUTO_PARK, 1), 1);
    // Together with automatic parking this puts back the values that allow parking, so the switch
    // is the one thing left to stop it.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_MODE, 0), 1);
    AppStateCycleReset();
    Set(1, 1);
    // The parameter 1 is the switch's new state. Parking ends as at an ignition off without
    // parking: with a stop first, as the unit is recording.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_PARKOFF_CHANGE, 1), kContinue);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_ACC_POWER_OFF);
    EXPECT_EQ(IsSettingUpdate(), 1);
    // The park key stops parking for a reset into it, when parking is on.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF, 0), 1);
    AppStateCycleReset();
    Set(1, 1);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_KEY_UP, kShort | 0x4), kContinue);
    // The park key leaves the same stop type 19 as an ignition off without parking. The setting
    // makes the difference at the report: with parking allowed the result is a reset with subtype
    // 1, the one recorded as "RESET-PARK", and not a power-off.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), MICOM_CMD_RESET);
    EXPECT_EQ(out_.subtype, 1);
}

TEST_F(PowerRequests, KeysPostTheirRequests)
{
    struct Case {
        int param, recording, mode, wifiOn;
        // The exact messages in order; an empty list means the key posts nothing.
        std::vector<int> posted;
    };
    // The recording state matters for some keys. The Wi-Fi key posts nothing while stopped, and a
    // long press of 0x40 posts the factory reset while stopped in DRIVE, but while recording sets
    // a stop first, as in the request table above.
    const Case cases[] = {
        {kShort | 0x2, 1, 0, 0, {APP_MSG_ID_UI_MANUAL}},
        {kLong | 0x2, 1, 1, 0, {APP_MSG_ID_UI_MANUAL}},
        {kShort | 0x8, 1, 0, 0, {APP_MSG_ID_UI_VOICE_SETTING_CHANGE}},
        {kLong | 0x8, 1, 0, 0, {APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE}},
        {kShort | 0x10, 1, 0, 0, {APP_MSG_ID_UI_WIFI_ON}},
        {kLong | 0x10, 1, 0, 1, {APP_MSG_ID_UI_WIFI_OFF}},
        {kShort | 0x10, 0, 0, 0, {}},  // stopped: the error sound only
        {kLong | 0x20, 1, 0, 0, {APP_MSG_ID_UI_SD_FORMAT_BY_GUI}},
        {kShort | 0x20, 1, 0, 0, {}},
        {kLong | 0x40, 0, 0, 0, {APP_MSG_ID_UI_SETTING_FACTORY_RESET}},
        {kLong | 0x40, 0, 1, 0, {}},
        {kShort | 0x80, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.param & 0xff) + (c.param & kLong ? " long" : " short"));
        AppStateCycleReset();
        Set(c.recording, c.mode);
        g_tarskInfo.wifiOn = uint8_t(c.wifiOn);
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_KEY_UP, c.param), kContinue);
        EXPECT_EQ(PostedIds(), c.posted);
        // None of these keys stops the recorder directly; whatever follows is left to the handler
        // of the posted message.
        EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
    }
    // The microphone's mute flag goes with its key (without a driver: the
    // audio-recording setting, on).
    Set(1, 0);
    Dispatch(APP_MSG_ID_UI_KEY_UP, kShort | 0x8);
    const std::vector<tarsktest::Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].param1, 0);

    // Pressing down is only logged, and the action comes with the release. The number is 33554432
    // for a long press plus 8 for the key.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_KEY_DOWN, kLong | 0x8), kContinue);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_KEY_DOWN - 33554440\n"));
    g_app.factoryMode = 1;
    Set(1, 0);
    // In factory mode the power key turns the key driver back on and does not switch the unit off,
    // and the manual key is only logged.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_KEY_UP, kShort | 0x1), kContinue);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_KEY_UP, kShort | 0x2), kContinue);
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("Factory Mode. Key Drv re-enable.\n"));
    EXPECT_THAT(text, HasSubstr("input manual key - Factory Mode.\n"));
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
}

TEST_F(PowerRequests, SensorErrorsAreReportedOnce)
{
    Set(1, 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_FRONT_SENSOR_ERROR, 7), kContinue);
    // A front sensor error also marks the recording as stopped.
    EXPECT_EQ(g_tarskInfo.recordStatus, 0);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_FRONT_SENSOR_ERROR, 7), kContinue);
    // Front and rear errors are remembered separately: the rear one still gets its full report
    // after the front one, and only its own repeat is answered with the "already" line.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_REAR_SENSOR_ERROR, 8), kContinue);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_REAR_SENSOR_ERROR, 8), kContinue);
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr(" FRONT-SENSOR ERROR(7) \n"));
    EXPECT_THAT(text, HasSubstr("already FRONT-SENSOR ERROR is occurred.\n"));
    EXPECT_THAT(text, HasSubstr(" REAR-SENSOR ERROR(8) \n"));
    EXPECT_THAT(text, HasSubstr("already REAR-SENSOR ERROR is occurred.\n"));
}

}  // namespace
