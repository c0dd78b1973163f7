// State machine: record start and stop requests, the recorder's start, stop
// and status reports, what follows a stop, and the recorder's errors.
#include <cstring>
#include <string>
#include <unistd.h>

#include "app_card_files.h"
#include "app_debug_files.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_park_event.h"
#include "app_power_off.h"
#include "app_prompt.h"
#include "app_question.h"
#include "app_quonta_info.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_ui.h"
#include "app_wifi.h"
#include "bbclock.h"
#include "driver_manager.h"
#include "history_db.h"
#include "ipc_ids.h"
#include "log_driver.h"
#include "sdcard.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

// Handles the record messages of the supervisor's state machine. Start and stop requests mark the
// state and call on the recorder; its later reports then settle the device mode, the prompts, the
// Wi-Fi and the sleep mode, and its errors lead to a stop or a reset. Requests and reports meet
// only in g_tarskInfo, g_app and the lock-guarded g_quontaInfo, so a request sets recordMode and
// recordStatus before any report comes. A handler returns APP_UI_CONTINUE to stay in the message
// loop, or another result with the command in out.
constexpr int kIspFirstWaitMs = 2000;
constexpr int kIspWaitMs = 1000;
// Added to the code of an error report, so that it differs from the plain code AppUiEncodingError
// keeps in the same field: code 5 is stored as 8197.
constexpr int kEncoderErrorReportBase = 8192;
// Wake-up types AppUiEncodingStarted tells apart; any other type is just logged with its number.
constexpr int kSleepWakeShock = 3;
constexpr int kSleepWakeMotion = 4;
constexpr int kSleepWakeLowTemp = 8;

// Recording marked at once on a start request: the snapshot state stays.
void MarkRecording()
{
    // Set when the start is asked for, not when the recorder answers, so a status of 1 doesn't
    // prove that encoding runs yet.
    g_tarskInfo.recordStatus = 1;
    g_tarskInfo.eventStatus = 0;
    g_tarskInfo.adasWarning = 0;
}

// Used by the reports of a finished mode change or restart, where the snapshot state is dropped as
// well.
void SetRecording()
{
    MarkRecording();
    g_tarskInfo.snapshotStatus = 0;
}

// The returnMute of the start, taken and cleared in one step.
int TakeReturnMute()
{
    // Reading and clearing under one lock keeps a value that another thread sets in between from
    // being lost.
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    const int mute = g_quontaInfo.returnMute;
    // One mute covers one start; the next start sounds again unless it is set anew.
    g_quontaInfo.returnMute = 0;
    return mute;
}

// Applies the user data settings to the recorder: on with a rate above 0, off otherwise, so an
// enable with rate 0 counts as off.
void UserDataByInfo()
{
    int enable = 0, rate = 0;
    {
        // The two values are copied as a pair and the lock is released before the settings and the
        // recorder are called.
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        enable = g_quontaInfo.userDataEnable;
        rate = g_quontaInfo.userDataRate;
    }
    if (enable && rate > 0) {
        uint8_t sensor[4];
        GetSensorSettingValue(0, sensor);
        // Of the four sensor bytes only the last one goes along with the rate.
        AppUserDataEnable(rate, sensor[3]);
    } else {
        AppUserDataDisable();
    }
}

// Switches on only: with neither the setting nor the user asking for Wi-Fi, its state is left as
// it is.
void WifiOnForDrive()
{
    if (GetWifiOnOffValue() > 0 || g_tarskInfo.wifiUserOn) AppWifiOnOff(1, 1, 0);
}

// DRIVE records again: the Wi-Fi as the settings want it (kept as it is
// after a rear camera change), and the park events told.
void DriveRecording()
{
    // The flag is used up here, so just the first DRIVE recording after a rear camera change skips
    // the settings.
    if (g_app.rearChanged)
        g_app.rearChanged = 0;
    else
        WifiOnForDrive();
    // Runs on both paths, so a Wi-Fi that is already powered gets its on command after a rear
    // camera change too.
    if (g_app.wifiPowerOn) AppWifiOnOff(1, 1, 0);
    AppParkEventNotiWithoutGUI();
}

// GetSleepMode here is not AppGetSleepMode, which AppUiEncodingStarted asks to learn whether the
// unit woke from sleep.
void SleepModeBySetting()
{
    if (GetSleepMode() > 0) AppSetSleepMode(1, 0);
}

// The text must bring its own line end, since none is added between it and the lower rule.
void Banner(char c, int width, const std::string& text)
{
    const std::string rule(size_t(width), c);
    AppLog(-1, "%s\n", rule.c_str());
    AppLog(-1, "%s", text.c_str());
    AppLog(-1, "%s\n\n", rule.c_str());
}

// Both numbers are passed whatever the format uses; snprintf ignores a surplus one. Text beyond
// 255 characters is cut.
std::string Format(const char* fmt, int a, int b = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// A start request in DRIVE or PARK, refused while that mode records (with
// the mode's prompt; an automatic park start is refused in silence).
int StartRequest(const SYSTEM_MSG* msg, bool drive, int autoId, const char* refused)
{
    const bool automatic = msg->id == autoId;
    // Refuses only a start of the mode that already records. A DRIVE start while PARK records
    // passes, and recordMode is switched to 0 below.
    if ((AppIsDriveMode() != 0) == drive && AppIsRecording()) {
        AppLog(-1, "%s", refused);
        if (drive || !automatic) AppPlayPrompt(drive ? kSoundStartDrive : kSoundStartPark, 0);
        return APP_UI_CONTINUE;
    }
    // recordMode is 0 for DRIVE and 1 for PARK throughout. It is set before AppRecordStart, so the
    // state already shows the new mode when the recorder is called.
    g_tarskInfo.recordMode = drive ? 0 : 1;
    MarkRecording();
    AppRecordStart(msg->param1, automatic ? 1 : 0);
    return APP_UI_CONTINUE;
}

// A stop request, refused when nothing records; a stop for a setting goes
// without audio.
int StopRequest(const SYSTEM_MSG* msg, int forSettingId, int stopType, const char* refused)
{
    // Only asks for the stop; the record state is cleared when the recorder reports back, in
    // AppUiEncodingStopped.
    if (AppIsRecording())
        AppRecordStop(1, msg->id != forSettingId ? 1 : 0, 0, stopType);
    else
        AppLog(-1, "%s", refused);
    return APP_UI_CONTINUE;
}

// In encoder test mode a recorder error only stops the automatic tests.
void IgnoredInTestMode(const std::string& line)
{
    // Without this the automatic tests would go on posting starts, stops and events to a recorder
    // in error.
    AppKillAutoTestTimers();
    const std::string rule(50, '=');
    AppLog(-1, "%s\n", rule.c_str());
    AppLog(-1, "%s", line.c_str());
    AppLog(-1, " Encoder Test Mode(%d). Ignore encoder error. \n", g_app.encoderTestMode);
    AppLog(-1, "%s\n\n", rule.c_str());
}

}  // namespace

// ------------------------------------------------------------ requests

int AppUiRecordStartByGui(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_RECORD_START_BY_GUI\n");
    // Posts the request for the current mode instead of calling its handler, so the GUI's start
    // passes the same checks in StartRequest as any other.
    AppSendUiMsg(AppIsDriveMode() ? APP_MSG_ID_UI_DRIVE_START : APP_MSG_ID_UI_PARK_START);
    return APP_UI_CONTINUE;
}

// Turns the GUI's stop into the stop message of the mode that holds when this message is handled.
int AppUiRecordStopByGui(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_RECORD_STOP_BY_GUI\n");
    AppSendUiMsg(AppIsDriveMode() ? APP_MSG_ID_UI_DRIVE_STOP : APP_MSG_ID_UI_PARK_STOP);
    return APP_UI_CONTINUE;
}

// Starts again in the mode recordMode already holds and skips the refusal of StartRequest, which
// would turn the restart down while the state still says recording.
int AppUiRecordErrorRestart(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_RECORD_ERROR_RESTART\n");
    AppLog(-1, "[ERROR] Recording will be restarted. Some problem is detected.\n");
    MarkRecording();
    AppRecordStart(0, 16);
    return APP_UI_CONTINUE;
}

// Also takes the automatic start, told apart by its message id. Unlike in PARK, a refused
// automatic start is still announced.
int AppUiDriveStart(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_DRIVE_START(param:%d)\n", msg->param1);
    return StartRequest(msg, true, APP_MSG_ID_UI_DRIVE_START_AUTO,
                        "[ERROR] Already drive record is started. drive record start reqeust is cancel.\n");
}

// Serves the plain stop and the stop for a setting; the id decides whether audio goes with it.
int AppUiDriveStop(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_DRIVE_STOP\n");
    return StopRequest(msg, APP_MSG_ID_UI_DRIVE_STOP_FOR_SETTING, APP_STOP_DRIVE,
                       "[ERROR] Already drive record is stopped. drive record stop reqeust is cancel.\n");
}

int AppUiParkStart(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_PARK_START(param:%d)\n", msg->param1);
    return StartRequest(msg, false, APP_MSG_ID_UI_PARK_START_AUTO,
                        "[ERROR] Already park record is started. park record start reqeust is cancel.\n");
}

// Both notices are only logged; the record state changes with the recorder's own reports.
int AppUiParkNotice(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    if (msg->id == APP_MSG_ID_UI_PARK_START_NOTI)
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_PARK_START_NOTI(%d)\n", msg->param1);
    else
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_PARK_SAVE_START\n");
    return APP_UI_CONTINUE;
}

int AppUiParkStop(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_PARK_STOP\n");
    return StopRequest(msg, APP_MSG_ID_UI_PARK_STOP_FOR_SETTING, APP_STOP_PARK,
                       "[ERROR] Already record is stopped. park record stop reqeust is cancel.\n");
}

// Takes the answer to the one-channel question: a button below 1 resets the unit, 1 or more
// records in the current mode.
int AppUi1chRecordCheckPopup(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP(btn:%d)\n", msg->param1);
    // An answer that AppQuestionAnswered turns down is dropped before it can reset the unit or
    // start a recording.
    if (!AppQuestionAnswered(APP_QUESTION_ONE_CHANNEL, "APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP")) return APP_UI_CONTINUE;
    if (msg->param1 < 1) {
        // Holds up this handler for a second before the reset is returned.
        sleep(1);
        return AppUiReset(out, 0);
    }
    MarkRecording();
    AppRecordStart(0, 0);
    return APP_UI_CONTINUE;
}

int AppUiFrontLiveOn(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_FRONT_LIVE_ON\n");
    AppLiveStart();
    return APP_UI_CONTINUE;
}

int AppUiFrontLiveOff(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_FRONT_LIVE_OFF\n");
    AppLiveStop();
    return APP_UI_CONTINUE;
}

// Shared by the on and off messages; any id but the on message switches the preview off.
int AppUiRecordPreview(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLiveDisplay(msg->id == APP_MSG_ID_UI_RECORD_PREVIEW_ON);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ recorder reports

int AppUiEncodingStarted(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    if (!g_tarskInfo.modeReady) {
        // Kept until the record mode is set up (AppRecordModeSetup posts it
        // again) rather than posted back to our own queue at once, which
        // would spin until then.
        AppLog(-1, "[Wake-up Error] Encoder inited too fast. resend it.\n");
        // There is room for one report: a second one that comes before the mode is set up replaces
        // the first.
        g_app.pendingStartReport = msg->id;
        g_app.pendingStartParam = msg->param1;
        return APP_UI_CONTINUE;
    }
    const bool drive = AppIsDriveMode();
    if (!drive && g_app.highTempProtect == 0) AppTempSetHighTempEvent(1);
    // Read before the sleep mode is set below, since the start prompt of PARK depends on it
    // further down.
    const bool woke = AppGetSleepMode() > 0;
    if (woke) {
        const uint64_t ms = Clock_GetSystemElapseMSEC();
        const int type = AppGetSleepType();
        // Splits the milliseconds for the log: 2345 gives 2.345sec.
        AppLog(0, "[Elapse Encoder Start] time: %d.%03dsec, wakeuptype:%d\n", int(ms / 1000), int(ms % 1000), type);
        // The shock that woke the unit came before recording ran, so it is posted as a G-sensor
        // event now; a motion wake-up makes no event.
        if (type == kSleepWakeShock)
            AppSendUiMsg(APP_MSG_ID_UI_GSENSOR);
        else if (type == kSleepWakeMotion)
            AppLog(0, "Motion wake-up. motion event skip\n");
        else if (type == kSleepWakeLowTemp)
            AppLog(-1, "[[ SLEEP_WAKEUP_LOW_TEMP ]]\n");
        AppSetSleepMode(1, 0);
    }
    DeviceDrvPowerHoldOn();
    // Taken only past the modeReady test, so a report held back above leaves the mute in place for
    // when it is posted again.
    const int returnMute = TakeReturnMute();
    AppBatterySetMonitor(1);
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:%d)\n", returnMute);
    // The recorder has answered; left running, this timer would end in StartTimeout and a reset.
    KillTimer(APP_TIMER_ID_START_TIMEOUT);
    if (drive) {
        SetHighTempStatus(0);
        DeviceDrvSetRecordMode(0, 1);
        if (!returnMute) AppPlayPrompt(kSoundStartDrive, 0);
        g_tarskInfo.menuOn = 0;
        DriveRecording();
    } else {
        DeviceDrvSetRecordMode(1, 0);
        // PARK starts in silence after a mute, after a wake-up from sleep, and when the report
        // came under another message id.
        if (!returnMute && msg->id == APP_MSG_ID_UI_ENCODING_STARTED && !woke) AppPlayPrompt(kSoundStartPark, 0);
        g_tarskInfo.menuOn = 0;
        SleepModeBySetting();
    }
    UserDataByInfo();
    // Counterpart of the history_suspend in AppUiEncodingStopped.
    history_restart();
    if (drive) {
        // Told once: the flag is set with the prompt, and later DRIVE starts find it set. A sensor
        // connected while PARK starts waits for the next DRIVE start.
        if (g_tarskInfo.co2Info.state > 0 && g_app.co2Announced == 0) {
            g_app.co2Announced = 1;
            AppPlayPrompt(kSoundCo2Connect, 0);
        }
        if (g_tarskInfo.gpsStatus == 2 && g_app.gpsAnnounced == 0) {
            g_app.gpsAnnounced = 1;
            AppPlayPrompt(kSoundGpsConnect, 0);
        }
    }
    return APP_UI_CONTINUE;
}

// Closes the recording's state, user data, log and history first, and only then lets
// AppStopDispatch decide what the stop was for.
int AppUiEncodingStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // Copied before AppStopDispatch runs, so the type given to AppQuickPowerOff is the one this
    // stop was asked with.
    const int pending = g_app.stopRequestType;
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(%d)\n", pending);
    AppClearRecordState();
    AppUserDataDisable();
    AppLogClose(0, 0);
    history_suspend();
    if (AppStopDispatch(out)) {
        // The command chosen by AppStopDispatch is kept over the power-off call and written back,
        // so the caller gets it whatever that call does to the shared state.
        const AppPowerCommand command = *out;
        AppQuickPowerOff(0, 0, pending, nullptr);
        *out = command;
        return APP_UI_RETURN;
    }
    return APP_UI_CONTINUE;
}

int AppUiEncodingRestarted(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_RESTARTED\n");
    return APP_UI_CONTINUE;
}

// PARK turned into DRIVE without a stop report, so what a stop and a start would do to the state
// is done here. The park events are closed before recordMode changes.
int AppUiEncodingParkToDriveDone(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_TO_DRIVE_DONE\n");
    AppParkEventEnd();
    g_tarskInfo.recordMode = 0;
    SetRecording();
    // The first argument stands for PARK and the second for DRIVE; in this file exactly one of
    // them is 1.
    DeviceDrvSetRecordMode(0, 1);
    AppPlayPrompt(kSoundStartDrive, 0);
    AppBatterySetMonitor(1);
    AppLogDriverBootPush(0, BOOT_LOG_PARK_TO_DRIVE, 0);
    DriveRecording();
    return APP_UI_CONTINUE;
}

// The way into PARK: no prompt and no Wi-Fi command, but the sleep mode is set if the settings ask
// for it.
int AppUiEncodingDriveToParkDone(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_DRIVE_TO_PARK_DONE\n");
    AppParkEventLoad(1);
    SetRecording();
    g_tarskInfo.recordMode = 1;
    DeviceDrvSetRecordMode(1, 0);
    AppBatterySetMonitor(1);
    // Comes after recordMode and the device mode are set, so the LEDs are refreshed with PARK in
    // place.
    AppLedRefresh();
    AppLogDriverBootPush(0, BOOT_LOG_DRIVE_TO_PARK, 0);
    SleepModeBySetting();
    return APP_UI_CONTINUE;
}

// The recorder restarted within one mode. The message id, not the earlier recordMode, decides
// which mode is written to the state and the device.
int AppUiEncodingModeRestarted(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const bool drive = msg->id == APP_MSG_ID_UI_ENCODING_DRIVE_RESTARTED;
    AppLog(1, drive ? "app Ui msg : APP_MSG_ID_UI_ENCODING_DRIVE_RESTARTED\n"
                    : "app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_RESTARTED\n");
    SetRecording();
    g_tarskInfo.recordMode = drive ? 0 : 1;
    DeviceDrvSetRecordMode(drive ? 0 : 1, drive ? 1 : 0);
    AppBatterySetMonitor(1);
    // Calls WifiOnForDrive directly, so a pending rearChanged stays set for DriveRecording and the
    // park events are not told again.
    if (drive)
        WifiOnForDrive();
    else
        SleepModeBySetting();
    return APP_UI_CONTINUE;
}

int AppUiEncodingLiveStarted(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_LIVE_STARTED\n");
    UserDataByInfo();
    return APP_UI_CONTINUE;
}

// A live stop may also be the step before a reset or a mode change, so it goes through
// AppStopDispatch too, but without clearing the record state or closing the log.
int AppUiEncodingLiveStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_LIVE_STOPPED(%d)\n", g_app.stopRequestType);
    AppUserDataDisable();
    return AppStopDispatch(out) ? APP_UI_RETURN : APP_UI_CONTINUE;
}

int AppUiEncodingAlive(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(4, "app Ui msg : APP_MSG_ID_UI_ENCODING_ALIVE\n");
    // Each sign of life restarts the heartbeat time. One that arrives after a stop must not, or
    // the timer would later expire with no recorder running and reset the unit.
    if (AppIsRecording())
        StartTimer(APP_TIMER_ID_HEARTBEAT, AppGetRecordTimeouts().heartbeatMs);
    else
        AppLog(4, "app Ui msg : APP_MSG_ID_UI_ENCODING_ALIVE - App record status is not recording. ignore it.\n");
    return APP_UI_CONTINUE;
}

int AppUiEncodingFileCount(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_FILECOUNT(%d)\n", msg->param1);
    return APP_UI_CONTINUE;
}

// A restart the recorder made by itself: the device mode and user data are set again, with no
// prompt and no change to the record state.
int AppUiEncodingErrorRestarted(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    DeviceDrvPowerHoldOn();
    // Called for its clearing alone, so that an unused mute doesn't silence the next ordinary
    // start.
    TakeReturnMute();
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_ERROR_RESTARTED\n");
    AppLog(-1, "[ERROR] Recording was restarted. There is no notification. Be silent!!!\n");
    KillTimer(APP_TIMER_ID_START_TIMEOUT);
    const int mode = g_tarskInfo.recordMode;
    DeviceDrvSetRecordMode(mode != 0 ? 1 : 0, mode == 0 ? 1 : 0);
    UserDataByInfo();
    return APP_UI_CONTINUE;
}

int AppUiEncodingRunning(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(4, "===================\n");
    AppLog(4, " Encoder Run Update\n");
    AppLog(4, "===================\n");
    // Gives a slow start its full time again, but never starts a timer that isn't running, which
    // would expire after the start was already reported.
    if (IsTimerStart(APP_TIMER_ID_START_TIMEOUT)) {
        AppLog(4, "Update Record start-timeout timer.\n");
        StartTimer(APP_TIMER_ID_START_TIMEOUT, AppGetRecordTimeouts().startMs);
    } else {
        AppLog(-1, "Record start-timeout timer don't run now. What???\n");
    }
    return APP_UI_CONTINUE;
}

int AppUiEncodingIspSet(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // The first ISP setting waits 2000 ms, the following ones 1000 ms, as the flag is cleared
    // below.
    const int32_t wait = g_tarskInfo.ispFirstSet ? kIspFirstWaitMs : kIspWaitMs;
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_ISP_SET mode:%d, wait time:%d\n", msg->param1, wait);
    g_tarskInfo.ispFirstSet = 0;
    AppQuontaDataCommand(IPC_MSG_ID_QUONTA_ENCODING_ISP_UPDATED, &wait, int(sizeof wait));
    return APP_UI_CONTINUE;
}

int AppUiEncodingFileOpen(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // param2 is the size of the name in bytes, so a missing pointer or a size of 0 is turned away
    // before the name is read.
    if (!msg->data || msg->param2 <= 0) {
        AppLog(-1, "app Ui msg : APP_MSG_ID_UI_ENCODING_FILE_OPEN - data is invalid.\n");
        return APP_UI_CONTINUE;
    }
    const char* name = static_cast<const char*>(msg->data);
    // The name needn't end in a zero: strnlen stops at param2, and the precision keeps the log
    // from reading further.
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_FILE_OPEN(%.*s)\n", int(strnlen(name, size_t(msg->param2))), name);
    return APP_UI_CONTINUE;
}

int AppUiEncodingRtcUpdate(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_RTC_UPDATE\n");
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ recorder errors

int AppUiEncodingError(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const int code = msg->param1;
    const bool signal = msg->id == APP_MSG_ID_UI_ENCODING_SIGNAL_ERROR;
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_ERROR(%d, error_type:%x)\n", msg->id, unsigned(code));
    // Done ahead of the test mode branch, so supervision ends there too.
    AppKillRecordSupervision();
    g_app.encoderErrorCode = code;
    if (g_app.encoderTestMode > 0) {
        IgnoredInTestMode(
            signal ? Format(" Encoder Signal is occurred. system reset.(%d) \n", g_tarskInfo.recordStatus)
                   : Format(" Encoder Error is occurred(%d). system reset.(%d) \n", code, g_tarskInfo.recordStatus));
        AppLogDriverBootPush(1, signal ? BOOT_LOG_SIG_ERROR : BOOT_LOG_ENC_ERROR, code);
        return APP_UI_CONTINUE;
    }
    if (!signal) {
        Banner('=', 50, Format(" Encoder Error is occurred(%x). system reset.(%d) \n", code, g_tarskInfo.recordStatus));
        // While recording, the recorder is first asked to stop, and AppUiEncodingStopped goes on
        // from there through AppStopDispatch. With nothing recording no stop report would come, so
        // the reset is returned at once.
        if (AppIsRecording()) {
            SetRecordOffReason(11);
            AppRecordStop(0, 0, 0, APP_STOP_CALLBACK_ERROR);
            return APP_UI_CONTINUE;
        }
        AppStopDuplicateCheck(msg->id);
        return AppUiReset(out, 8);
    }
    Banner('=', 51, Format(" Encoder Signal is occurred(%d). system reset.(%d) \n", code, g_tarskInfo.recordStatus));
    // After a signal no stop is asked for, so the status is cleared here by hand, after the banner
    // has logged its old value.
    g_tarskInfo.recordStatus = 0;
    AppStopDuplicateCheck(msg->id);
    return AppUiReset(out, 7);
}

// Marks the card as failed besides resetting. Test mode is checked last, so the state, the card
// status and the log protection change there as well.
int AppUiEncodingErrorReport(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const int code = msg->param1;
    Banner('=', 45, Format(" Encoder Error is occurred(%d). system reset.\n", code));
    AppKillRecordSupervision();
    g_app.encoderErrorCode = code + kEncoderErrorReportBase;
    AppClearRecordState();
    // The driver reference may be null, in which case there is no card status to set.
    if (CSDcard* sd = g_driverRefs.sdcard) sd->SetSDStatus(0, SD_STATUS_ERROR);
    AppLogSetProtect(1);
    if (g_app.encoderTestMode <= 0) return AppUiReset(out, 8);
    IgnoredInTestMode(Format(" Encoder Error is occurred(%x). system reset.\n", code));
    return APP_UI_CONTINUE;
}
