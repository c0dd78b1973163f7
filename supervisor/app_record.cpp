/*
 * Drives the recorder process through its cycle: a mode is chosen, recording is started and
 * watched by timers, a stop is requested, and the recorder's stop report is turned into the next
 * action. State is shared through g_app, g_tarskInfo and g_quontaInfo, the last accessed here
 * under AppQuontaInfoLock. AppRecordModeSetup has to set recordMode before AppRecordStart, which
 * picks its command and timers from it. AppRecordStop leaves one pending type in
 * g_app.stopRequestType; AppStopDuplicateCheck and AppStopRequestTypeChange decide whether a later
 * event may displace it, and AppStopDispatch consumes it.
 */
#include "app_record.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app_debug_files.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_park_event.h"
#include "app_process.h"
#include "app_prompt.h"
#include "app_quonta_info.h"
#include "app_send.h"
#include "app_state.h"
#include "app_threads.h"
#include "app_transfer_queue.h"
#include "battery.h"
#include "bbclock.h"
#include "bbroot.h"
#include "driver_manager.h"
#include "gsensor.h"
#include "history_db.h"
#include "ipc_ids.h"
#include "lcd.h"
#include "log_driver.h"
#include "process.h"
#include "rtc.h"
#include "sdcard.h"
#include "settings_access.h"
#include "temp.h"
#include "timer_service.h"

namespace {

constexpr int kLedStatusGsensor = 8;
constexpr int kLedStatusMotion = 12;
constexpr int kLedStatusManual = 10;
constexpr int kLedStatusDrive = 5;
constexpr int kLedStatusPark = 6;
constexpr int kLedStatusRemoteStop = 21;
constexpr int kUserDataRate = 20;
// Park time-outs that replace the user's setting while sleep mode is on. The short one applies
// after an automatic wake-up whose duration is 30; see AppParkTimeOutSet.
constexpr int kSleepParkTimeoutMs = 80000;
constexpr int kAutoWakeupParkTimeoutMs = 10000;

std::atomic<int32_t> g_startTimeoutMs{60000};
std::atomic<int32_t> g_heartbeatMs{70000};
std::atomic<int32_t> g_stopTimeoutMs{60000};

const char* kBoldRed = "\33[1m\33[31m";
const char* kReset = "\33[0m";

bool IsDrive()
{
    return g_tarskInfo.recordMode == 0;
}

bool OneOf(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (v == s) return true;
    return false;
}

// Returns a copy taken under the lock, so callers can test its fields after the lock is released
// without seeing a half-written update.
QUONTA_SD_RATIO FirstCardRatio()
{
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    return g_quontaInfo.sdRatio[0];
}

void Post(int id, int param)
{
    AppSendUiMsgParam(id, param);
}

// With withValue set, text is used as the format and has to hold one %d. Otherwise it is printed
// through "%s", so a percent sign in it would come out as it stands.
void ParkLines(const char* rule, const char* text, int value, bool withValue)
{
    AppLog(0, "%s", rule);
    if (withValue)
        AppLog(0, text, value);
    else
        AppLog(0, "%s", text);
    AppLog(0, "%s", rule);
}

// Stop types with a plain follow-up: a power command for the cycle to end
// with (command, subtype), or a message to the own queue (id, parameter).
struct PlainFollowUp {
    int32_t type;
    bool command;  // else a message
    int id, param;
};
// Each stop type appears here once and has no case of its own in the switch of AppStopDispatch.
// Keep it so: the lookup does not stop at the first match, and a type found in both places would
// trigger two follow-ups.
const PlainFollowUp kPlainFollowUps[] = {
    {APP_STOP_REMOTE_START_DRIVE, false, APP_MSG_ID_UI_DRIVE_START_AUTO, 1},
    {APP_STOP_POWER_KEY, true, MICOM_CMD_KEY_POWER_OFF, 0},
    {APP_STOP_RESET, true, MICOM_CMD_RESET, 0},
    {APP_STOP_FORMAT, false, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0},
    {APP_STOP_FORMAT_ALL, false, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2},
    {APP_STOP_FORMAT_OTHER, false, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2},
    {APP_STOP_HIGH_TEMP, true, MICOM_CMD_HITH_TEMP_OFF, 0},
    {APP_STOP_LOW_VOLTAGE, true, MICOM_CMD_VOLTAGE_CUT_OFF, 0},
    {APP_STOP_PARK_TIMEOUT, true, MICOM_CMD_PARK_TIME_OUT, 0},
    {APP_STOP_RESET_2, true, MICOM_CMD_RESET, 2},
    {APP_STOP_DC_OUT, true, MICOM_CMD_DCOUT_POWER_OFF, 0},
    {APP_STOP_REAR_RESOLUTION, true, MICOM_CMD_RESET, 3},
    {APP_STOP_RESET_4, true, MICOM_CMD_RESET, 4},
    {APP_STOP_REAR_CHANGE_DRIVE, false, APP_MSG_ID_UI_DRIVE_START_AUTO, 1},
    {APP_STOP_REAR_CHANGE_PARK, false, APP_MSG_ID_UI_PARK_START_AUTO, 1},
    {APP_STOP_SD_INSERT, false, APP_MSG_ID_SYSTEM_SD_INSERT, 0},
    {APP_STOP_RESET_5, true, MICOM_CMD_RESET, 5},
    {APP_STOP_RESET_6, true, MICOM_CMD_RESET, 6},
    {APP_STOP_RESET_7, true, MICOM_CMD_RESET, 7},
    {APP_STOP_CALLBACK_ERROR, true, MICOM_CMD_RESET, 8},
    {APP_STOP_RESET_9, true, MICOM_CMD_RESET, 9},
    {APP_STOP_RESET_10, true, MICOM_CMD_RESET, 10},
    {APP_STOP_WRITE_PROTECT, false, APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0},
};

const char kRule39[] = "=======================================\n";
const char kRule49[] = "=================================================\n";
const char kRule63[] = "===============================================================\n";

}  // namespace

// ------------------------------------------------------------ supervision

AppRecordTimeouts AppGetRecordTimeouts(void)
{
    return {g_startTimeoutMs.load(), g_heartbeatMs.load(), g_stopTimeoutMs.load()};
}

// A value below 1 puts the default back, even if an earlier call had set something else: (500, 0,
// -1) gives 500, 70000 and 60000. The periods are read when AppRecordStart and AppRecordStop arm
// their timers, so a change counts from the next start or stop.
void AppSetRecordTimeouts(int startMs, int heartbeatMs, int stopMs)
{
    g_startTimeoutMs = startMs > 0 ? startMs : 60000;
    g_heartbeatMs = heartbeatMs > 0 ? heartbeatMs : 70000;
    g_stopTimeoutMs = stopMs > 0 ? stopMs : 60000;
}

// ------------------------------------------------------------ start-up

int AppSettingBackupLoad(void)
{
    g_app.backupLoadResult = SettingBackupLoad();
    return g_app.backupLoadResult;
}

// Gives screen, LED and speaker a first state before the record mode is known. The LED value is
// therefore the one with index 0, which AppRecordModeSetup uses for DRIVE; that function later
// sets all three again.
int AppSettingApply(void)
{
    const bool defaults = g_app.backupLoadResult < 1;
    const int brightness = defaults ? GetLCDBrightnessDefaultValue() : GetLCDBrightnessValue();
    const int led = defaults ? GetSecurityLedDefaultValue(0) : GetSecurityLedValue(0);
    const int volume = defaults ? GetSpeakerDefaultVolumeValue() : GetSpeakerVolumeValue();
    if (CLcd* lcd = g_driverRefs.lcd) {
        lcd->LcdOn();
        lcd->SetBrightness(brightness);
    }
    AppLedSetSecurityMode(led);
    // The mute flag is the inverse of the volume: volume 0 mutes, and anything above 0 unmutes.
    AppSpeakerSetMute(volume > 0 ? 0 : 1);
    AppSpeakerSetVolume(volume);
    return 1;
}

// ------------------------------------------------------------ record mode

int AppRecordModeSetup(int reload)
{
    int result = 0;
    // The first set-up loads with 1. A reload passes 1 if the card is ready and 0 if it is not or
    // there is no card driver. A reload in sleep mode loads nothing and keeps the settings in
    // memory.
    if (reload < 1) {
        result = SettingLoad(1);
    } else if (AppGetSleepMode() <= 0) {
        CSDcard* sd = g_driverRefs.sdcard;
        result = SettingLoad(sd && sd->SDReady(0) > 0 ? 1 : 0);
    }

    // Without a battery monitor nothing tells the ignition state; the unit
    // then records as it does with the ignition on.
    CBattery* battery = g_driverRefs.battery;
    const bool accOn = !battery || battery->GetAccStatus() != 0;
    // DRIVE is the base state, and the two checks below can only turn it into PARK. Both fields
    // are written each time, so nothing is left over from the previous cycle.
    g_tarskInfo.recordMode = 0;
    g_tarskInfo.parkChangeRequest = 0;
    if (accOn) {
        AppLog(0, "%s[DRIVE RECORD]\n%s", kBoldRed, kReset);
    } else {
        g_tarskInfo.recordMode = 1;
        g_tarskInfo.parkChangeRequest = 1;
        AppLog(0, "%s[PARK RECORD]\n%s", kBoldRed, kReset);
    }
    // Comes after the ignition check so that it wins over it: with the ignition on and forcedPark
    // at 1, the unit still ends up in PARK.
    if (g_app.forcedPark > 0) {
        AppLog(0, "Forced Park Recording.\n");
        g_tarskInfo.recordMode = 1;
        g_tarskInfo.parkChangeRequest = 1;
    }
    g_tarskInfo.adasWarning = 0;
    g_tarskInfo.recordStatus = 0;
    g_tarskInfo.eventStatus = 0;

    // A reload during sleep keeps the screen dark. Otherwise a brightness override above 0
    // replaces the setting; an override of 0 means there is none.
    if (CLcd* lcd = g_driverRefs.lcd) {
        if (reload > 0 && AppGetSleepMode() > 0) {
            lcd->LcdOff();
        } else {
            lcd->LcdOn();
            lcd->SetBrightness(g_app.brightnessOverride > 0 ? g_app.brightnessOverride : GetLCDBrightnessValue());
        }
    }
    const bool park = g_tarskInfo.recordMode == 1;
    AppLedSetSecurityMode(GetSecurityLedValue(park ? 1 : 0));

    AppMicSetVolume(GetMicVolumeValue());
    const bool voice = GetVoiceRecordValue() > 0;
    AppMicSetMute(voice ? 0 : 1);
    AppLedSetMicStatus(voice ? 1 : 0);

    // Unlike the brightness override, 0 is a real value here and means silence. Negative means no
    // override, so the setting applies: -1 uses the stored volume, 0 mutes, and 5 unmutes at
    // volume 5.
    const int override = g_app.speakerVolumeOverride;
    if (override < 0) {
        AppSpeakerSetMute(GetSpeakerVolumeValue() > 0 ? 0 : 1);
        AppSpeakerSetVolume(GetSpeakerVolumeValue());
    } else if (override == 0) {
        AppSpeakerSetMute(1);
        AppSpeakerSetVolume(0);
    } else {
        AppSpeakerSetMute(0);
        AppSpeakerSetVolume(override);
    }

    // DRIVE uses the rear camera whatever the setting says; PARK uses it only if the park setting
    // allows it.
    AppRearCamSetUse(!park || GetParkRearCameraUseValue() != 0);
    if (park)
        AppGpsSetPower(0, 3, 0);
    else
        AppGpsSetPower(1, 2, 0);
    AppGpsSetSpeedType(GetGpsSpeedTypeValue());
    if (battery) battery->SetLowVoltageLimit();
    HighTempValue high;
    GetHighTempValue(&high, AppGetChipID());
    if (CTemp* temp = g_driverRefs.temp)
        temp->SetTempThreshold(high.powerOn, high.powerOff, high.lcdOn, high.lcdOff, high.clockDown, high.clockUp,
                               high.tempWait, high.lcdWait, high.clkWait);

    // Set after the devices are configured. A start report held back until now is posted to the
    // queue again and then cleared, so the next set-up does not replay it.
    g_tarskInfo.modeReady = 1;
    if (g_app.pendingStartReport != 0) {
        // The recorder's start report that came too early is handled now.
        AppSendUiMsgParam(g_app.pendingStartReport, g_app.pendingStartParam);
        g_app.pendingStartReport = 0;
        g_app.pendingStartParam = 0;
    }
    return result;
}

// Makes sure a recorder process exists before a command is sent to it. AppRecordStart and
// AppLiveStart both call it first. It returns 1 whether the recorder was already there or has just
// been launched.
int AppQuontaRunCheck(void)
{
    if (AppIsRunning("fenwik") > 0) AppFenwikCommand(IPC_MSG_ID_FENWIK_RESET);
    // A recorder just launched may not show under its name yet: the child we
    // started counts as running, so that no second one is ever started.
    if (AppIsRunning("quonta") >= 0 || AppChildPid("quonta") > 0) return 1;
    AppLog(0, "TARSK run QUONTA.\n");
    AppRunQuonta();
    // Reached only after a fresh launch; a recorder that was already running returned above and
    // keeps its user data set-up.
    uint8_t sensor[4];
    GetSensorSettingValue(0, sensor);
    AppUserDataEnable(kUserDataRate, sensor[3]);
    return 1;
}

// Prepares the shared info, arms the supervision and then sends the start command. The recorder's
// answer is not awaited: the 1 returned says that the start was requested, not that recording
// runs.
int AppRecordStart(int startType, int mute)
{
    const uint64_t ms = Clock_GetSystemElapseMSEC();
    // Splits milliseconds into seconds and a three-digit rest: 12045 ms prints as 12.045sec.
    AppLog(-1, "[Elapse Record Start] time: %d.%03dsec\n", int(ms / 1000), int(ms % 1000));
    AppLog(0, "AppRecordStart start. startType:%d, recordMode:%d(menuon:%d, mute:%d)\n", startType,
           g_tarskInfo.recordMode, g_tarskInfo.menuOn, mute);
    AppQuontaRunCheck();
    // The info is rebuilt and given the mute flag before the start command goes out, so the start
    // does not run with the data of the previous cycle.
    QuontaInfoBuild(1, 0);
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        g_quontaInfo.returnMute = uint8_t(mute);
    }
    AppInfoUpdate();

    // Clears timers left from the previous cycle. The CO2 start timer is among them because it is
    // armed again below in DRIVE alone; without the kill, a PARK start could inherit it.
    for (int id : {APP_TIMER_ID_MOTION_WAIT_TIMEOUT, APP_TIMER_ID_FCWS_END, APP_TIMER_ID_LDWS_END,
                   APP_TIMER_ID_STOP_GO_END, APP_TIMER_ID_UNUSED_24, APP_TIMER_ID_CO2_START_TIMEOUT})
        KillTimer(id);
    // The retry timer runs only with network and server both at 1 and something queued. In every
    // other case it is stopped, so an empty queue causes no wake-ups.
    if (g_tarskInfo.network == 1 && g_tarskInfo.server == 1 && !TransferQueueIsEmpty())
        StartTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY, kTransferRetryMs);
    else
        KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    if (AppLogOptionCheck() == 0) AppLogDriverBootPush(0, IsDrive() ? BOOT_LOG_DRIVE_ON : BOOT_LOG_PARK_ON, 0);

    // Armed before the command is sent, so a recorder that does not answer at all still runs into
    // the start time-out.
    const AppRecordTimeouts t = AppGetRecordTimeouts();
    StartTimer(APP_TIMER_ID_START_TIMEOUT, t.startMs);
    StartTimer(APP_TIMER_ID_HEARTBEAT, t.heartbeatMs);
    // Start type 0 sends the general start command. Any other value names the mode outright, taken
    // from recordMode.
    if (startType == 0)
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_START);
    else
        AppQuontaCommand(IsDrive() ? IPC_MSG_ID_QUONTA_ENCODING_DRIVE_START : IPC_MSG_ID_QUONTA_ENCODING_PARK_START);
    if (IsDrive()) StartTimer(APP_TIMER_ID_CO2_START_TIMEOUT, kAppCo2StartMs);
    AppLog(0, "AppRecordStart end.\n");
    return 1;
}

// Asks the recorder to stop and remembers why. The follow-up waits for AppStopDispatch, so a
// return of 1 means that the stop is under way, not finished. Returns 0 and changes nothing while
// another stop is pending.
int AppRecordStop(int lcd, int audio, int notification, int type)
{
    AppLog(0, "AppRecordStop start. lcd:%d, audio:%d, notification:%d, record:%d, type:%d\n", lcd, audio, notification,
           g_tarskInfo.recordMode, type);
    // The test is against APP_STOP_NONE, which is -1. Type 0 therefore counts as pending too and
    // blocks a second stop.
    if (g_app.stopRequestType != APP_STOP_NONE) {
        AppLogRuled(0, '+', 60, " Already stop is requested. but encoder is not stopped.(%d) \n",
                    g_app.stopRequestType);
        return 0;
    }
    // A caller that wants the screen gets the live display started before the panel is lit. With
    // no LCD driver or no panel present, both steps are left out.
    if (lcd != 0) {
        if (CLcd* screen = g_driverRefs.lcd) {
            if (screen->IsPresent()) {
                AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START);
                screen->LcdOn();
            }
        }
    }
    DeviceDrvSensorDisable();
    if (audio != 0) AppPlayPrompt(kSoundStopRecord, 0);
    AppClearRecordState();
    // Not every stop that leads to a power command is in this list: high temperature, low voltage
    // and park time-out use the ordinary stop. A new stop type gets the ordinary one unless it is
    // added here.
    if (OneOf(type, {APP_STOP_POWER_KEY, APP_STOP_ACC_POWER_OFF, APP_STOP_DC_OUT, APP_STOP_RESET_7,
                     APP_STOP_CALLBACK_ERROR, APP_STOP_RESET_9})) {
        AppLog(0, "Request record poweroff stop. stop type:%d\n", type);
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP);
    } else {
        AppLog(0, "Request record stop. stop type:%d\n", type);
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_STOP);
    }
    // Supervision changes over from start and heartbeat to the stop answer. If the heartbeat timer
    // stayed alive, it could expire during a normal stop, when the recorder no longer has to
    // report.
    KillTimer(APP_TIMER_ID_START_TIMEOUT);
    KillTimer(APP_TIMER_ID_HEARTBEAT);
    StartTimer(APP_TIMER_ID_STOP_TIMEOUT, AppGetRecordTimeouts().stopMs);
    for (int id : {APP_TIMER_ID_FCWS_END, APP_TIMER_ID_LDWS_END, APP_TIMER_ID_STOP_GO_END, APP_TIMER_ID_UNUSED_24,
                   APP_TIMER_ID_CO2_START_TIMEOUT, APP_TIMER_ID_CO2_CYCLE_TIMEOUT})
        KillTimer(id);
    g_app.co2Sensor_time_out = 0;
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    // Set after the command has gone out. This is early enough, because the recorder's report is
    // handled on this same thread and so cannot be dispatched before this function returns.
    g_app.stopRequestType = type;
    AppLog(0, "AppRecordStop end(type:%d).\n", type);
    return 1;
}

// ------------------------------------------------------------ stop requests

int AppIsStopNone(void)
{
    return g_app.stopRequestType == APP_STOP_NONE ? 1 : 0;
}

// Decides whether a new event may run while a stop is pending. 1 means run it, 0 means drop it and
// let the pending stop finish. Power-off stops yield to nothing, a high-temperature stop to other
// power-offs, resets to any power-off, and the remaining types also to card, ignition, rear camera
// and encoder events.
int AppStopDuplicateCheck(int command)
{
    const int s = g_app.stopRequestType;
    // Covers both none (-1) and type 0, which has no follow-up that could be lost.
    if (s <= 0) {
        AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is none(%d). Run command(%d). <<<<<\n", s, command);
        return 1;
    }
    const bool powerOffCommand =
        OneOf(command, {APP_MSG_ID_UI_KEY_UP, APP_MSG_ID_UI_TEMP_POWER_OFF, APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE,
                        APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT, APP_MSG_ID_UI_BATTERY_DC_OUT});
    if (OneOf(s, {APP_STOP_POWER_KEY, APP_STOP_LOW_VOLTAGE, APP_STOP_PARK_TIMEOUT, APP_STOP_DC_OUT})) {
        AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is power-off(%d). Cancel command(%d). <<<<<\n", s, command);
        return 0;
    }
    // A repeated APP_MSG_ID_UI_TEMP_POWER_OFF is missing from this list on purpose of the rule
    // above it: it would replace the stop by itself, so it is cancelled.
    if (s == APP_STOP_HIGH_TEMP) {
        // The high-temperature stop already powers off; only another power-off may replace it.
        if (OneOf(command, {APP_MSG_ID_UI_KEY_UP, APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE, APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT,
                            APP_MSG_ID_UI_BATTERY_DC_OUT})) {
            AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is temp-off(%d). Run power-off command(%d). <<<<<\n", s,
                   command);
        } else {
            AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is temp-off(%d). Cancel command(%d). <<<<<\n", s,
                   command);
            return 0;
        }
    } else if (OneOf(s, {APP_STOP_RESET, APP_STOP_FACTORY_RESET, APP_STOP_RESET_2, APP_STOP_ACC_POWER_OFF,
                         APP_STOP_REAR_RESOLUTION, APP_STOP_RESET_4, APP_STOP_RESET_5, APP_STOP_RESET_6,
                         APP_STOP_RESET_7, APP_STOP_CALLBACK_ERROR, APP_STOP_RESET_9})) {
        if (powerOffCommand) {
            AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is reset(%d). Run power-off command(%d). <<<<<\n", s,
                   command);
        } else {
            AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is reset(%d). Cancel command(%d). <<<<<\n", s, command);
            return 0;
        }
    } else if (OneOf(command, {APP_MSG_ID_SYSTEM_SD_INSERT, APP_MSG_ID_SYSTEM_SD_REMOVE, APP_MSG_ID_UI_SD_FORMAT_BY_GUI,
                               APP_MSG_ID_UI_SD_RE_INSERT, APP_MSG_ID_UI_BATTERY_ACC_IN, APP_MSG_ID_UI_BATTERY_ACC_OUT,
                               APP_MSG_ID_UI_REAR_IN, APP_MSG_ID_UI_REAR_OUT, APP_MSG_ID_UI_REAR_DIFFERENT,
                               APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, APP_MSG_ID_UI_ENCODING_SIGNAL_ERROR})) {
        AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is etc(%d). Run reset command(%d). <<<<<\n", s, command);
    } else if (powerOffCommand) {
        AppLog(-1, ">>>>> Stop Duplicate Check. Stop status is etc(%d). Run power-off command(%d). <<<<<\n", s,
               command);
    } else {
        AppLog(-1, ">>>>> Stop Duplicate Check. Stop command(%d) is not clear. Run prev-stop command(%d). <<<<<\n",
               command, s);
        return 0;
    }
    AppLog(-1, ">>>>> Stop Duplicate Check. Prev-stop status(%d) is cancel(%d). <<<<<\n", s, command);
    // Stores 0, not APP_STOP_NONE, because the recorder is still stopping. AppRecordStop goes on
    // refusing, AppStopDispatch would do nothing for this type, and AppStopRequestTypeChange can
    // put the new reason in its place.
    g_app.stopRequestType = 0;
    return 1;
}

// Replaces the reason of a stop already under way without sending the recorder another command.
void AppStopRequestTypeChange(int type)
{
    const int pending = g_app.stopRequestType;
    AppLog(0, "%s>>>>> Stop Request Type Changed. [%d] ==> [%d] <<<<<\n%s", kBoldRed, pending, type, kReset);
    // Types 8 to 32 are kept, apart from the five listed, since they lead to power-off, reset or
    // formatting. Example: pending 15 (low voltage) stays when 3 is asked for, whereas pending 7
    // or 0 gives way to it.
    const bool kept = pending >= 8 && pending <= 32 &&
                      !OneOf(pending, {APP_STOP_NOTHING_17, APP_STOP_REAR_CHANGE_DRIVE, APP_STOP_REAR_CHANGE_PARK,
                                       APP_STOP_SD_INSERT, APP_STOP_ERROR_RESTART});
    if (!kept) g_app.stopRequestType = type;
}

// To be called once per stop report. Messages go to the own queue and run later; a power command
// is handed back for the caller to carry out. Type 21 gives {MICOM_CMD_RESET, 3} and returns 1,
// while type 11 posts a format message with 0 and returns 0.
int AppStopDispatch(AppPowerCommand* out)
{
    AppKillRecordSupervision();
    out->command = 0;
    out->subtype = 0;
    auto command = [out](int c, int subtype) {
        out->command = c;
        out->subtype = subtype;
    };
    // The plain follow-ups come from the table, the others from the switch.
    const int32_t type = g_app.stopRequestType;
    for (const PlainFollowUp& f : kPlainFollowUps) {
        if (f.type != type) continue;
        if (f.command)
            command(f.id, f.param);
        else
            Post(f.id, f.param);
    }
    switch (type) {
        case APP_STOP_ACC_ON:
            // The park events are closed before the drive start is queued, so the new cycle begins
            // after the old one has been summed up.
            AppParkEventEnd();
            Post(APP_MSG_ID_UI_DRIVE_START, 1);
            break;
        case APP_STOP_TO_DRIVE:
            AppParkEventLoad(1);
            Post(APP_MSG_ID_UI_DRIVE_START, 1);
            break;
        case APP_STOP_ACC_OFF:
            AppParkEventLoad(1);
            Post(APP_MSG_ID_UI_PARK_START, 1);
            break;
        case APP_STOP_FACTORY_RESET:
            AppSendUiMsg(APP_MSG_ID_UI_SETTING_FACTORY_RESET);
            break;
        case APP_STOP_ACC_POWER_OFF:
            // A reset into parking, unless parking is switched off: the unit
            // would come back recording in PARK against the setting.
            if (GetParkOffValue() == 0 && GetAutoParkValue() > 0 && GetParkModeValue() <= 1)
                command(MICOM_CMD_RESET, 1);
            else
                command(MICOM_CMD_ACC_POWER_OFF, 0);
            break;
        case APP_STOP_ERROR_RESTART:
            AppSendUiMsg(APP_MSG_ID_UI_RECORD_ERROR_RESTART);
            break;
        case APP_STOP_REMOTE_STOP_1:
        case APP_STOP_REMOTE_STOP_2:
        case APP_STOP_REMOTE_STOP_3:
            AppLedSetStatusMode(kLedStatusRemoteStop);
            break;
        case APP_STOP_RESTART_1:
        case APP_STOP_RESTART_2:
        case APP_STOP_RESTART_3:
            Post(IsDrive() ? APP_MSG_ID_UI_DRIVE_START : APP_MSG_ID_UI_PARK_START, 1);
            break;
        default:  // a type of the table; none, 0, 2, 4, 5, 17, 33 and unknown types: nothing follows
            break;
    }
    // Cleared whatever the type was, unknown ones included. Without this, AppRecordStop would
    // refuse every stop of the next cycle.
    g_app.stopRequestType = APP_STOP_NONE;
    return out->command != 0 ? 1 : 0;
}

// The reason is stored before the update command is sent, so that the recorder finds the new
// value. The lock ends with the inner block and is not held during the logging, the command or the
// history call. The shared field has 8 bits, so reasons have to stay within 0 to 255.
void SetRecordOffReason(int reason)
{
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        g_quontaInfo.offReason = uint8_t(reason);
    }
    AppLog(0, "SetRecordOffReason:%d\n", reason);
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_OFFREASON_UPDATE);
    history_set_off(reason);
}

// ------------------------------------------------------------ small commands

int AppEventRequest(int kind)
{
    if (IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT)) {
        AppLog(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT cancel(%d) <<<<<\n", kind);
        KillTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT);
    }
    struct Kind {
        int kind, led, command;
    };
    static const Kind kKinds[] = {
        {1, kLedStatusGsensor, IPC_MSG_ID_QUONTA_ENCODING_GSENSOR},
        {2, kLedStatusMotion, IPC_MSG_ID_QUONTA_ENCODING_MOTION},
        {3, kLedStatusManual, IPC_MSG_ID_QUONTA_ENCODING_MANUAL},
        {5, kLedStatusGsensor, IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR},
        {6, kLedStatusManual, IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL},
    };
    for (const Kind& k : kKinds) {
        if (k.kind != kind) continue;
        AppLedSetStatusMode(k.led);
        AppQuontaCommand(k.command);
        break;
    }
    return 1;
}

int AppEventStop(void)
{
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_EVENT_STOP);
    return 1;
}

int AppLedRecordMode(void)
{
    AppLedSetStatusMode(IsDrive() ? kLedStatusDrive : kLedStatusPark);
    return 1;
}

int AppSnapshotEnd(void)
{
    AppSendUiMsg(APP_MSG_ID_UI_SNAPSHOT_END);
    return 1;
}

// Like a record start, this needs a running recorder and freshly built info first, but it arms
// none of the supervision timers.
int AppLiveStart(void)
{
    AppQuontaRunCheck();
    QuontaInfoBuild(1, 1);
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_LIVE_START);
    return 1;
}

int AppLiveStop(void)
{
    g_tarskInfo.recordStatus = 0;
    g_tarskInfo.eventStatus = 0;
    g_tarskInfo.adasWarning = 0;
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_LIVE_STOP);
    // Written directly, without the pending check of AppRecordStop and without a stop timer. When
    // the report arrives, AppStopDispatch finds a type with no follow-up and merely clears it.
    g_app.stopRequestType = APP_STOP_LIVE_OFF;
    return 1;
}

// Changes only the picture layout in the shared info and then tells the recorder to read it. A
// channel above 0 gives position 1 and pipType 2; 0 or below gives position -1 and pipType 3.
int AppRecordLiveChange(int channel)
{
    AppLog(0, "AppRecordLiveChange:%d\n", channel);
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        QUONTA_PIP& pip = g_quontaInfo.pip;
        GetPipLiveOnlyPositionValue(channel > 0 ? 1 : -1, &pip.front, pip.rear);
        pip.pipType = channel > 0 ? 2 : 3;
    }
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE);
    return 1;
}

int AppPipTest(int key)
{
    // The level returned here is put back at the end, so the test leaves the log setting as it
    // was.
    const int level = AppLogSetLevel(-1);
    if (key == 'b') {
        QuontaInfoBuild(0, 0);
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE);
    } else if (key == '^') {
        QuontaInfoBuild(0, 0);
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_PIP_POSITION_CHANGE);
    }
    AppLogSetLevel(level);
    return 1;
}

int AppLiveDisplay(int on)
{
    AppQuontaCommand(on != 0 ? IPC_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START
                             : IPC_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_STOP);
    return 1;
}

// ------------------------------------------------------------ park time-out, sleep

void AppParkTimeOutStop(void)
{
    KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
    g_app.parkTimeoutRunning = 0;
    ParkLines(kRule39, "[Record Stop] - Park Time Out Disable.\n", 0, false);
}

// Arms the park time-out once per parking period. Any value of arm other than 1 switches it off.
void AppParkTimeOutSet(int arm)
{
    if (arm != 1) {
        KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
        g_app.parkTimeoutRunning = 0;
        ParkLines(kRule39, "[Drive Record] - Park Time Out Disable.\n", 0, false);
        return;
    }
    // A time-out already running is left alone. Restarting it on each PARK start would push the
    // end back every time, and the unit might not reach it.
    if (g_app.parkTimeoutRunning) {
        ParkLines(kRule49, "[Park Record] - Continue Park Time Out. Value - %d\n", g_app.parkTimeoutValue, true);
        return;
    }
    // The duration is chosen in rising priority: the setting, then the sleep values, then the
    // override. With sleep on and no automatic wake-up, any setting becomes 80000; an override of
    // 5000 makes it 5000 in either case.
    int v = GetParkOffTimeValue();
    const bool sleep = GetSleepMode() > 0;
    if (sleep)
        v = (g_app.autoWakeupCheck > 0 && g_app.autoWakeupDuration == 30) ? kAutoWakeupParkTimeoutMs
                                                                          : kSleepParkTimeoutMs;
    if (g_app.parkTimeoutOverride > 0) {
        ParkLines(kRule49, "[Park Record] - Timeout value is set:%d\n", g_app.parkTimeoutOverride, true);
        v = g_app.parkTimeoutOverride;
    }
    // A setting of 0 means no time-out. The state is still marked as running, with value 0, so
    // later calls take the "Continue" path instead of deciding again; AppParkTimeOutUpdate resets
    // the mark when the setting changes.
    if (!sleep && g_app.parkTimeoutOverride <= 0 && v == 0) {
        KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
        g_app.parkTimeoutRunning = 1;
        g_app.parkTimeoutValue = 0;
        ParkLines(kRule63, "[Park Record] - Park Time Out Disable. Setting value is disble.\n", 0, false);
        return;
    }
    StartTimer(APP_TIMER_ID_PARK_TIMEOUT, v);
    g_app.parkTimeoutValue = v;
    g_app.parkTimeoutRunning = 1;
    ParkLines(kRule49, "[Park Record] - Start Park Time Out. Value - %d\n", v, true);
}

// For use after the settings were changed: previousSetting is the value from before the change. An
// unchanged setting lets the timer run on, so saving other settings does not lengthen the parking
// time.
void AppParkTimeOutUpdate(int arm, int previousSetting)
{
    if (arm != 1) {
        AppParkTimeOutStop();
        return;
    }
    if (GetParkOffTimeValue() == previousSetting) {
        ParkLines(kRule49, "[Park Record] - Continue Park Time Out. Value - %d\n", g_app.parkTimeoutValue, true);
        return;
    }
    // Without this reset AppParkTimeOutSet would see a running time-out and keep the old duration.
    // The new one starts from its full length; time already spent in PARK is not deducted.
    g_app.parkTimeoutRunning = 0;
    AppParkTimeOutSet(1);
}

// Returns 1 when the unit goes to sleep in place of the power command, and 0 when the caller
// should carry the command out.
int AppSleepOffCheck(int command)
{
    if (GetSleepMode() < 1) {
        AppLog(-1, "AppSleepOffCheck type:%d - off\n", command);
        return 0;
    }
    // Low voltage overrides sleep: staying asleep would go on draining the battery, so sleep mode
    // is switched off and the power command goes ahead.
    if (command == MICOM_CMD_VOLTAGE_CUT_OFF) {
        AppLog(-1, "AppSleepOffCheck. MICOM_CMD_VOLTAGE_CUT_OFF. off\n");
        AppSetSleepMode(0, 0);
        return 0;
    }
    AppLog(-1, "AppSleepOffCheck type:%d. sleep\n", command);
    AppParkTimeOutStop();
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENTER_SLEEP);
    return 1;
}

// ------------------------------------------------------------ driver readings

void AppInfoUpdate(void)
{
    TARSK_INFO& t = g_tarskInfo;
    const bool drive = IsDrive();
    const int rearCount = DeviceDrvGetRearCamCount();
    t.rearNum = uint8_t(rearCount);
    t.rearConnect = uint8_t(rearCount != 0);
    // In PARK with the rear camera switched off, a connected camera is reported as absent. This
    // has to come before AppSetRearCamUse, which takes the corrected value.
    if (!drive && GetParkRearCameraUseValue() == 0) {
        t.rearNum = 0;
        t.rearConnect = 0;
    }
    AppSetRearCamUse(t.rearConnect);

    // Zeroed because the history call below uses it even if the read fails. Status and direction
    // letters are then 0, while speed and position come from the last values kept in TARSK_INFO.
    AppGpsReading gps{};
    const bool haveGps = AppGpsRead(&gps) > 0;
    if (haveGps) {
        t.gpsConnected = uint8_t(gps.connected);
        t.gpsLatitude = gps.latitude;
        t.gpsLongitude = gps.longitude;
        t.gpsSpeed = gps.speed;
        t.co2Info = gps.co2;
        t.gpsDistance = gps.distance;
        t.gpsMaxSpeed = uint8_t(gps.maxSpeed);
        t.gpsAuxStatus = uint8_t(gps.auxStatus);
    }
    if (CBattery* battery = g_driverRefs.battery) {
        t.accStatus = battery->GetAccRaw();
        t.voltageType = battery->GetVoltageType();
        t.voltageLevel = battery->GetVoltage();
    }
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->GetGValue(&t.gsensorX, &t.gsensorY, &t.gsensorZ);
    int celsius = 0;
    if (AppTempRead(&celsius) > 0) t.temperature = celsius;
    int mem[4];
    AppGetMemInfo(mem);
    // The log driver's thread reads these words beside us.
    for (int i = 0; i < 4; ++i) __atomic_store_n(&t.memInfo[i], mem[i], __ATOMIC_RELAXED);
    t.bootCount[2] = g_app.sleepCount;

    const int eventStatus = t.eventStatus;
    // Event status 1 (G-sensor) and 2 (motion) each set their own flag; a manual event, 3, sets
    // neither.
    history_set_drive(drive ? 1 : 0, eventStatus == 1 ? 1 : 0, eventStatus == 2 ? 1 : 0, drive ? 1 : 0);
    history_set_gps(drive ? 1 : 0, gps.status == 2 ? 1 : 0, int(t.gpsSpeed), gps.latitudeDir, t.gpsLatitude,
                    t.gpsLongitude, gps.longitudeDir);
    history_data_setinfo();

    // Raw line states and clock are collected in factory mode only.
    if (g_app.factoryMode > 0) {
        if (CBattery* battery = g_driverRefs.battery) {
            t.rawAccStatus = battery->GetAccRaw();
            t.rawDcStatus = battery->GetDcRaw();
        }
        if (CRtc* rtc = g_driverRefs.rtc) {
            struct tm now {};
            if (rtc->GetRTCTime(&now)) {
                // struct tm counts years from 1900 and months from 0, so tm_year 100 with tm_mon 0
                // becomes year 2000, month 1.
                t.rtcYear = now.tm_year + 1900;
                t.rtcMonth = uint8_t(now.tm_mon + 1);
                t.rtcDay = uint8_t(now.tm_mday);
                t.rtcHour = uint8_t(now.tm_hour);
                t.rtcMinute = uint8_t(now.tm_min);
                t.rtcSecond = uint8_t(now.tm_sec);
            }
            t.rtcChipType = uint8_t(rtc->GetRtcType());
        }
    }
    AppLog(4, "AppInfoUpdate\n");
}

void AppKillRecordSupervision(void)
{
    KillTimer(APP_TIMER_ID_START_TIMEOUT);
    KillTimer(APP_TIMER_ID_HEARTBEAT);
    KillTimer(APP_TIMER_ID_STOP_TIMEOUT);
}

// AppLiveStop clears the same fields by hand except snapshotStatus, so a new state field may have
// to be added in both places.
void AppClearRecordState(void)
{
    g_tarskInfo.recordStatus = 0;
    g_tarskInfo.eventStatus = 0;
    g_tarskInfo.snapshotStatus = 0;
    g_tarskInfo.adasWarning = 0;
}

// ------------------------------------------------------------ queries

int AppIsRecording(void)
{
    return g_tarskInfo.recordStatus == 1 ? 1 : 0;
}

// Status values 1 to 3 are G-sensor, motion and manual, each with its own query below; anything
// else counts as no event.
int AppIsEventRunning(void)
{
    const int e = g_tarskInfo.eventStatus;
    return e >= 1 && e <= 3 ? 1 : 0;
}

int AppIsManualEvent(void)
{
    return g_tarskInfo.eventStatus == 3 ? 1 : 0;
}

int AppIsMotionEvent(void)
{
    return g_tarskInfo.eventStatus == 2 ? 1 : 0;
}

int AppIsGsensorEvent(void)
{
    return g_tarskInfo.eventStatus == 1 ? 1 : 0;
}

int AppIsDriveMode(void)
{
    return IsDrive() ? 1 : 0;
}

int AppIsSnapshotRunning(void)
{
    return g_tarskInfo.snapshotStatus == 4 ? 1 : 0;
}

int AppIsParkTypeSet(void)
{
    return GetParkTypeValue() > 0 ? 1 : 0;
}

int AppIsDriveTypeSet(void)
{
    return GetDriveTypeValue() > 0 ? 1 : 0;
}

// Needs a value of 2 or more. A value of 1 answers 0 here, although the ACC power-off case in
// AppStopDispatch already accepts it.
int AppIsAutoParkSet(void)
{
    return GetAutoParkValue() > 1 ? 1 : 0;
}

// This and the next two queries read the ratio entry of the first card, so they reflect the info
// last built for the recorder rather than the settings themselves.
int AppIsMotionEventEnable(void)
{
    return FirstCardRatio().parkEnable != 0 ? 1 : 0;
}

int AppIsManualEventEnable(void)
{
    return FirstCardRatio().userEnable != 0 ? 1 : 0;
}

int AppIsSnapshotEnable(void)
{
    return FirstCardRatio().ujpegEnable != 0 ? 1 : 0;
}

int AppGetQuickPowerOff(void)
{
    return g_app.quickPowerOff;
}

void AppSetQuickPowerOff(int value)
{
    g_app.quickPowerOff = value;
}
