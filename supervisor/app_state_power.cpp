// State machine: the unit's power inputs (ignition, DC, low voltage, high
// temperature, park time-out, the park-off switch), the keys, and the rear
// camera and gear inputs. They switch DRIVE and PARK, stop the recorder with
// the stop type whose follow-up ends the cycle with the right power command,
// or cut the power at once when nothing records.
#include <string>

#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_net_config.h"
#include "app_power_off.h"
#include "app_prompt.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_ui.h"
#include "app_wifi.h"
#include "battery.h"
#include "driver_manager.h"
#include "ipc_ids.h"
#include "key.h"
#include "lcd.h"
#include "log_driver.h"
#include "sdcard.h"
#include "settings.h"
#include "settings_access.h"
#include "speaker.h"
#include "timer_service.h"

namespace {

constexpr int kLedStatusFrontError = 30;
// Requested before the recorder is stopped for a protection or a park time-out, unless the unit is
// in sleep mode.
constexpr int kEventMotionRequest = 2;

// Record-off reasons.
constexpr int kOffDcOut = 1;
constexpr int kOffPowerKey = 2;
// The remote settings handler in the network part uses the same value as a plain 3; keep the two
// equal.
constexpr int kOffParkDisabled = 3;
constexpr int kOffLowVoltage = 4;
constexpr int kOffHighTemp = 5;
constexpr int kOffParkTimeOut = 6;
constexpr int kOffAccOn = 7;
constexpr int kOffAccOut = 8;
// Recorded for a connected rear camera and for a different one, but not for a disconnected one.
constexpr int kOffRearChange = 9;

// Key bits of a released key.
constexpr int kKeyPower = 0x1;
constexpr int kKeyManual = 0x2;
constexpr int kKeyPark = 0x4;
constexpr int kKeySound = 0x8;
constexpr int kKeyWifi = 0x10;
constexpr int kKeyNetworkReset = 0x20;
constexpr int kKeyFactoryReset = 0x40;

bool InGuiState()
{
    // The GUI state means that the player or the settings are open; ignition and rear camera
    // changes then start no recording.
    return g_tarskInfo.playEnter == 1 || g_tarskInfo.settingEnter == 1;
}

void BatteryEnable()
{
    // The driver pointer may be null, in which case there is nothing to enable.
    if (CBattery* battery = g_driverRefs.battery) battery->Enable();
}

// An ignition change in the factory mode only enables the battery driver.
bool FactoryIgnition(const char* name)
{
    if (!g_app.factoryMode) return false;
    AppLog(0, "%s - Factory Mode\n", name);
    BatteryEnable();
    return true;
}

// A change that leaves recording stopped while the player or the settings
// are open.
void LogGuiStateKept(const char* change)
{
    AppLog(0, "%s. Don't care. Already Stop!!!(play:%d, setting:%d)\n", change, g_tarskInfo.playEnter,
           g_tarskInfo.settingEnter);
}

bool LcdPresent()
{
    CLcd* lcd = g_driverRefs.lcd;
    // A missing driver counts as no screen.
    return lcd && lcd->IsPresent();
}

bool FirstCardWriteProtected()
{
    CSDcard* sd = g_driverRefs.sdcard;
    // Card 0 is the first card. Without a card driver it counts as writable, so the ignition
    // handlers go on normally.
    return sd && sd->WriteProtectCheck(0) >= 1;
}

// The live view on the recorder's display (and on the screen, twice, when
// there is one).
void LiveDisplayStart()
{
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START);
    if (LcdPresent()) {
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_START);
        AppLcdSetOn(1);
    }
}

// A power-off protection's event armed for PARK, unless its switch file on
// the card keeps the protection off (`disabled`).
void ProtectionForPark(int32_t disabled, void (*setEvent)(int on), const char* name)
{
    // The setter is passed in, so low voltage and high temperature share this rule. Ignition on
    // switches both events off again whatever `disabled` says.
    if (disabled) {
        setEvent(0);
        AppLog(-1, "***** %s Protected:%d *****\n", name, disabled);
    } else {
        setEvent(1);
    }
}

// The CO2 sensor's start and cycle timers stopped, its time-out cleared.
void Co2Stop()
{
    // Ignition on arms the start timer again later in the same handler, so this must run before
    // that, or it would cancel the new timer.
    KillTimer(APP_TIMER_ID_CO2_START_TIMEOUT);
    KillTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT);
    g_app.co2Sensor_time_out = 0;
}

void PlayAndWait(int sound)
{
    AppPlayPrompt(sound, 0);
    // The wait lets the prompt finish before the caller goes on to stop the recorder.
    AppPlayStopWait(0);
}

int QuickOff(int notify, int recording, int stopType, AppPowerCommand* out)
{
    // Non-zero means that `out` holds a command that must end the cycle now; zero lets the loop go
    // on.
    return AppQuickPowerOff(notify, recording, stopType, out) ? APP_UI_RETURN : APP_UI_CONTINUE;
}

// Ignition changed with the first card write-protected: the mode changes,
// recording stops for the write-protect handling.
void WriteProtectedModeChange(int mode)
{
    KillTimer(APP_TIMER_ID_ERROR_ANNOUNCE);
    // The mode is set before the stop or the error message is requested, so their handling already
    // sees the new mode.
    g_tarskInfo.recordMode = mode;
    BatteryEnable();
    if (AppIsRecording())
        AppRecordStop(1, 1, 1, APP_STOP_WRITE_PROTECT);
    else
        AppSendUiMsgParam(APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0);
}

// A power-off request (low voltage, high temperature, park time-out) while
// stopped: the cycle ends with `command` unless a pending stop comes first.
int PowerOffWhenStopped(int id, int sound, int command, const char* name, AppPowerCommand* out)
{
    // Closes the player or the settings first, since the power is about to go.
    AppExitGuiState(1);
    AppPlayPrompt(sound, 0);
    // If this returns false, the pending stop must not be replaced: the request is logged and the
    // command is not returned from here.
    if (AppStopDuplicateCheck(id)) return AppUiReturnCommand(out, command, 0);
    AppLog(-1, ">>>>> wait for stopping(%s) <<<<<\n", name);
    return APP_UI_CONTINUE;
}

// Low voltage and high temperature: stop the recording for the power-off,
// or power off now.
int ProtectionPowerOff(int id, int reason, int sound, int stopType, int command, const char* name, AppPowerCommand* out)
{
    // The reason and the event request belong to a running recording, so the stopped case branches
    // off before them.
    if (!AppIsRecording()) return PowerOffWhenStopped(id, sound, command, name, out);
    SetRecordOffReason(reason);
    AppLcdSetOn(0);
    // Awake (0 or less), an event is requested and the prompt is heard to its end before the stop.
    // In sleep mode the prompt is merely started and the stop follows directly.
    if (AppGetSleepMode() <= 0) {
        AppEventRequest(kEventMotionRequest);
        PlayAndWait(sound);
    } else {
        AppPlayPrompt(sound, 0);
    }
    AppRecordStop(0, 0, 0, stopType);
    return APP_UI_CONTINUE;
}

// Rear camera connected or disconnected: recording restarts in the mode.
int RearChange(bool in, AppPowerCommand* out)
{
    // Noted before the factory mode test, so a change during factory mode counts too, but one made
    // in PARK does not.
    if (AppIsDriveMode()) g_app.rearChanged = 1;
    if (g_app.factoryMode) {
        AppLog(0, in ? "APP_MSG_ID_UI_REAR_IN - Factory Mode\n" : "APP_MSG_ID_UI_REAR_OUT - Factory Mode\n");
        AppRearCamEnable();
        return APP_UI_CONTINUE;
    }
    // The type carries the mode to restart in, taken as it is now, before the stop.
    const int type = AppIsDriveMode() ? APP_STOP_REAR_CHANGE_DRIVE : APP_STOP_REAR_CHANGE_PARK;
    if (AppIsRecording()) {
        AppLog(0, in ? "Rear IN. Record Restart!!!...........\n" : "Rear Out. Record Restart!!!...........\n");
        AppLiveDisplay(1);
        AppPlayPrompt(in ? kSoundRearConnect : kSoundRearDisconnect, 0);
        // Just a connection writes a boot-log entry and an off reason; a disconnection restarts
        // the recording without either.
        if (in) {
            AppLogDriverBootPush(0, BOOT_LOG_REAR_IN, 0);
            SetRecordOffReason(kOffRearChange);
        }
        AppRecordStop(0, 0, 0, type);
    } else if (InGuiState()) {
        // The player or settings keep recording stopped, so no restart is requested.
        LogGuiStateKept(in ? "Rear IN" : "Rear Out");
    } else if (!AppIsStopNone()) {
        // A stop is already running: it is turned into a restart in the current mode. With no stop
        // pending and recording stopped, nothing happens.
        AppStopRequestTypeChange(type);
    }
    return APP_UI_CONTINUE;
}

}  // namespace

// ------------------------------------------------------------ ignition

int AppUiBatteryAccIn(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_IN(recordMode:%d)\n", g_tarskInfo.recordMode);
    if (FactoryIgnition("APP_MSG_ID_UI_BATTERY_ACC_IN")) return APP_UI_CONTINUE;
    // Must be tested before anything below, which undoes the PARK settings and would disturb a
    // drive in progress.
    if (AppIsDriveMode()) {
        // Already driving: nothing changes, and the ignition check stays off.
        AppLog(-1,
               "[ERROR] >>>>>>>>>>> APP_MSG_ID_UI_BATTERY_ACC_IN. tried to change park to drive. but now drive mode. "
               "What?\n");
        return APP_UI_CONTINUE;
    }
    AppSetSleepMode(0, 0);
    // Withdraws the change that ignition off had asked for; while it is 1 in DRIVE, a remote
    // record start is refused.
    g_tarskInfo.parkChangeRequest = 0;
    // The low voltage and high temperature events are armed for PARK, so both go off for the
    // drive.
    AppBatterySetLowVoltageEvent(0);
    AppTempSetHighTempEvent(0);
    AppGpsSetPower(1, 2, 0);
    // The announcement and time-sync marks are cleared, so that each can happen once more in the
    // new drive.
    g_app.gpsAnnounced = 0;
    g_app.co2Announced = 0;
    Co2Stop();
    g_app.gpsTimeSynced = 0;
    KillTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT);
    AppParkTimeOutSet(0);
    // Comes before the recording test because the helper deals with both a running and a stopped
    // recorder.
    if (FirstCardWriteProtected()) {
        WriteProtectedModeChange(0);
        return APP_UI_CONTINUE;
    }
    if (AppIsRecording()) {
        LiveDisplayStart();
        // Armed after Co2Stop above, so the CO2 announcement counts from this ignition.
        StartTimer(APP_TIMER_ID_CO2_START_TIMEOUT, kAppCo2StartMs);
        SetRecordOffReason(kOffAccOn);
        AppLogDriverBootPush(0, BOOT_LOG_PARK_TO_DRIVE, 0);
        // recordMode is not changed on this path; the stop type tells what follows. On the stopped
        // path below the mode is set directly.
        AppRecordStop(1, 0, 0, APP_STOP_ACC_ON);
        return APP_UI_CONTINUE;
    }
    g_tarskInfo.recordMode = 0;
    BatteryEnable();
    // The mode is DRIVE from here on, but with the player or settings open nothing is started. If
    // a stop is pending, its follow-up becomes the change to DRIVE instead.
    if (InGuiState()) {
        LogGuiStateKept("ACC IN");
    } else if (!AppIsStopNone()) {
        AppStopRequestTypeChange(APP_STOP_ACC_ON);
    }
    return APP_UI_CONTINUE;
}

int AppUiBatteryAccOut(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BATTERY_ACC_OUT(recordMode:%d)\n", g_tarskInfo.recordMode);
    if (FactoryIgnition("APP_MSG_ID_UI_BATTERY_ACC_OUT")) return APP_UI_CONTINUE;
    CBattery* battery = g_driverRefs.battery;
    // Without a battery driver PARK counts as available, so the settings alone decide.
    const bool parkAvailable = !battery || battery->IsParkAvailable() > 0;
    if (!AppIsDriveMode()) {
        BatteryEnable();
        AppLog(-1,
               "[ERROR] >>>>>>>>>>> APP_MSG_ID_UI_BATTERY_ACC_OUT. tried to change drive to park. but now park mode. "
               "What?\n");
        return APP_UI_CONTINUE;
    }
    // Wi-Fi goes off before the choice between PARK and power-off, so it is off in both cases.
    AppWifiOnOff(0, 0, 0);
    // One condition is enough to power off instead of parking. With auto park 1, park-off 0 and
    // park mode 1 the unit parks; with park mode 2 it switches off.
    if (!parkAvailable || GetParkOffValue() != 0 || GetAutoParkValue() <= 0 || GetParkModeValue() > 1) {
        SetRecordOffReason(kOffParkDisabled);
        return QuickOff(1, g_tarskInfo.recordStatus, APP_STOP_ACC_POWER_OFF, out);
    }
    Co2Stop();
    // Set while recordMode is still DRIVE: it marks the time between the ignition change and PARK,
    // during which remote starts are refused.
    g_tarskInfo.parkChangeRequest = 1;
    // Each protection is armed or kept off on its own, so a switch file for one does not affect
    // the other.
    ProtectionForPark(g_app.lowVoltageProtect, AppBatterySetLowVoltageEvent, "Low Voltage");
    ProtectionForPark(g_app.highTempProtect, AppTempSetHighTempEvent, "High Temp");
    AppGpsSetPower(0, 3, 0);
    // The counterpart of the 0 passed at ignition on, which ends the time-out again.
    AppParkTimeOutSet(1);
    if (FirstCardWriteProtected()) {
        WriteProtectedModeChange(1);
        return APP_UI_CONTINUE;
    }
    if (AppIsRecording()) {
        LiveDisplayStart();
        SetRecordOffReason(kOffAccOut);
        // The prompt finishes before the recorder is told to stop.
        PlayAndWait(kSoundStartPark);
        AppLogDriverBootPush(0, BOOT_LOG_DRIVE_TO_PARK, 0);
        AppRecordStop(1, 0, 0, APP_STOP_ACC_OFF);
        return APP_UI_CONTINUE;
    }
    const int sd = g_tarskInfo.sdStatus;
    // 1 and negative values go on to PARK; 0 and values from 2 up power off, since PARK could not
    // record. So 0 switches off, while -1 continues.
    if (sd != 1 && sd >= 0) {
        AppLog(-1, ">>>>> ACC OUT. but SD card is not ready. Turn Off System <<<<<\n");
        if (AppStopDuplicateCheck(APP_MSG_ID_UI_BATTERY_DC_OUT))
            return AppUiReturnCommand(out, MICOM_CMD_ACC_POWER_OFF, 0);
        // A pending stop takes precedence, so the unit is not switched off from here.
        return APP_UI_CONTINUE;
    }
    // Must be set before the messages below are posted: the record start handler reads it to
    // choose PARK.
    g_tarskInfo.recordMode = 1;
    BatteryEnable();
    if (InGuiState()) {
        LogGuiStateKept("ACC OUT");
    } else if (AppIsStopNone()) {
        // The phone's session, live view and playback are ended before recording starts, which
        // relies on the messages being handled in the order posted. The last one finds recordMode
        // 1 and recording stopped, and so posts the PARK start.
        AppSendUiMsgParam(APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, 0);
        AppSendUiMsgParam(APP_MSG_ID_UI_NETWORK_LIVE_STOP, 0);
        AppSendUiMsgParam(APP_MSG_ID_UI_NETWORK_VOD_STOP, 0);
        AppSendUiMsgParam(APP_MSG_ID_UI_NETWORK_REMOTE_REC_START, 0);
    } else {
        AppStopRequestTypeChange(APP_STOP_ACC_OFF);
    }
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ supply and protection

int AppUiBatteryDcOut(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BATTERY_DC_OUT(quick:%d)\n", 1);
    SetRecordOffReason(kOffDcOut);
    // Loss of supply is handled the same way in DRIVE and PARK; the current status tells the
    // power-off whether a recording is running.
    return QuickOff(1, g_tarskInfo.recordStatus, APP_STOP_DC_OUT, out);
}

int AppUiBatteryDcIn(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BATTERY_DC_IN\n");
    return APP_UI_CONTINUE;
}

int AppUiTempPowerOff(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_TEMP_POWER_OFF\n");
    // Set before the recording test inside ProtectionPowerOff, so the status is kept on both of
    // its paths.
    SetHighTempStatus(1);
    // While recording, ProtectionPowerOff switches the screen off again before its prompt; while
    // stopped, this handler leaves it on.
    AppLcdSetOn(1);
    return ProtectionPowerOff(APP_MSG_ID_UI_TEMP_POWER_OFF, kOffHighTemp, kSoundHighTemp, APP_STOP_HIGH_TEMP,
                              MICOM_CMD_HITH_TEMP_OFF, "APP_MSG_ID_UI_TEMP_POWER_OFF", out);
}

int AppUiBatteryLowVoltage(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE\n");
    return ProtectionPowerOff(APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE, kOffLowVoltage, kSoundBatteryCut, APP_STOP_LOW_VOLTAGE,
                              MICOM_CMD_VOLTAGE_CUT_OFF, "APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE", out);
}

int AppUiBatteryParkTimeout(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT\n");
    if (!AppIsRecording())
        return PowerOffWhenStopped(APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT, kSoundBatteryCut, MICOM_CMD_PARK_TIME_OUT,
                                   "APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT", out);
    if (AppGetSleepMode() > 0) {
        // Woken from sleep: an event being kept finishes first.
        if (AppIsEventRunning()) {
            AppLog(-1, ">>>>> skip (APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT) <<<<<\n");
            return APP_UI_CONTINUE;
        }
        // In sleep mode the recorder stops without a reason, prompt or event request; those belong
        // to the awake path below.
        AppRecordStop(0, 0, 0, APP_STOP_PARK_TIMEOUT);
        return APP_UI_CONTINUE;
    }
    SetRecordOffReason(kOffParkTimeOut);
    // The same sequence as the awake path of ProtectionPowerOff: screen off, event request, prompt
    // to its end, then the stop.
    AppLcdSetOn(0);
    AppEventRequest(kEventMotionRequest);
    PlayAndWait(kSoundBatteryCut);
    AppRecordStop(0, 0, 0, APP_STOP_PARK_TIMEOUT);
    return APP_UI_CONTINUE;
}

int AppUiParkOffChange(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_PARKOFF_CHANGE(%ld)\n", long(msg->param1));
    SetSettingUpdate();
    // In DRIVE the switch has no immediate effect; ignition off reads the same value later and
    // then powers off instead of parking.
    if (GetParkOffValue() >= 1 && !AppIsDriveMode()) {
        SetRecordOffReason(kOffParkDisabled);
        return QuickOff(1, g_tarskInfo.recordStatus, APP_STOP_ACC_POWER_OFF, out);
    }
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ keys

int AppUiKeyDown(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_KEY_DOWN - %ld\n", long(msg->param1));
    return APP_UI_CONTINUE;
}

int AppUiKeyEnable(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    if (CKey* key = g_driverRefs.key) key->Enable();
    return APP_UI_CONTINUE;
}

int AppUiKeyUp(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const int param = msg->param1;
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_KEY_UP - %ld\n", long(param));
    // The low byte holds the key and the bits above it the kind of press, so the two are compared
    // separately.
    const bool shortPress = (param & ~0xff) == KEY_EVENT_SHORT;
    const bool longPress = (param & ~0xff) == KEY_EVENT_LONG;
    if (!shortPress && !longPress) return APP_UI_CONTINUE;
    // The whole byte is compared, not single bits: power and manual released together give 0x3,
    // which matches no case and is ignored.
    switch (param & 0xff) {
        case kKeyPower:
            if (g_app.factoryMode) {
                AppLog(0, "Factory Mode. Key Drv re-enable.\n");
                return APP_UI_CONTINUE;
            }
            // A short and a long press of the power key do the same.
            SetRecordOffReason(kOffPowerKey);
            return QuickOff(1, g_tarskInfo.recordStatus, APP_STOP_POWER_KEY, out);
        case kKeyManual:
            if (g_app.factoryMode) {
                AppLog(0, "input manual key - Factory Mode.\n");
                return APP_UI_CONTINUE;
            }
            AppLog(0, "input manual key\n");
            AppSendUiMsg(APP_MSG_ID_UI_MANUAL);
            return APP_UI_CONTINUE;
        case kKeyPark:
            // Acts on a running PARK recording alone; in DRIVE, or while stopped, the key is
            // skipped.
            if (AppIsRecording() && !AppIsDriveMode()) {
                AppLog(0, "Park Mode. Park Disabled.\n");
                SetRecordOffReason(kOffParkDisabled);
                return QuickOff(1, 1, APP_STOP_ACC_POWER_OFF, out);
            }
            AppLog(0, "Drive Mode. Park Key Skip.\n");
            return APP_UI_CONTINUE;
        case kKeySound:
            // One key serves two settings: a short press the microphone, a long press the speaker.
            // The message carries the mute state as it is before the change.
            if (shortPress) {
                AppSendUiMsgParam(APP_MSG_ID_UI_VOICE_SETTING_CHANGE, AppMicIsMute());
            } else {
                CSpeaker* speaker = g_driverRefs.speaker;
                // Without a speaker driver the state is sent as 0, not muted.
                AppSendUiMsgParam(APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE, speaker ? speaker->IsMute() : 0);
            }
            return APP_UI_CONTINUE;
        case kKeyWifi:
            // UserWifiSwitch repeats this test when the message is handled, because recording may
            // have stopped in between.
            if (AppIsRecording())
                AppSendUiMsg(g_tarskInfo.wifiOn ? APP_MSG_ID_UI_WIFI_OFF : APP_MSG_ID_UI_WIFI_ON);
            else
                AppPlayPrompt(kSoundError, 0);
            return APP_UI_CONTINUE;
        case kKeyFactoryReset:
            // Needs a long press and DRIVE, so neither a short touch nor a press while parked can
            // erase the settings.
            if (!longPress || !AppIsDriveMode()) return APP_UI_CONTINUE;
            if (AppIsRecording())
                AppRecordStop(1, 1, 1, APP_STOP_FACTORY_RESET);
            else
                AppSendUiMsg(APP_MSG_ID_UI_SETTING_FACTORY_RESET);
            return APP_UI_CONTINUE;
        case kKeyNetworkReset:
            if (!longPress) return APP_UI_CONTINUE;
            // Both network files are removed before the card format is requested.
            AppRemoveNetworkApConfig();
            AppRemoveNetworkApChannelConfig();
            AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
            return APP_UI_CONTINUE;
        default:
            return APP_UI_CONTINUE;
    }
}

// ------------------------------------------------------------ rear camera and gear

int AppUiRearIn(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_REAR_IN(%ld)\n", long(msg->param1));
    return RearChange(true, out);
}

int AppUiRearOut(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_REAR_OUT\n");
    return RearChange(false, out);
}

int AppUiRearDifferent(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_REAR_DIFFERENT\n");
    AppPlayPrompt(kSoundRearConnect, 0);
    if (AppIsRecording()) {
        SetRecordOffReason(kOffRearChange);
        // Unlike a plain connection, a different camera leads to a reset: through this stop type
        // while recording, or directly below when nothing records.
        AppRecordStop(1, 1, 1, APP_STOP_REAR_RESOLUTION);
        return APP_UI_CONTINUE;
    }
    AppExitGuiState(1);
    // The reset goes now if no stop is pending that must not be replaced; otherwise the request is
    // just logged.
    if (AppStopDuplicateCheck(APP_MSG_ID_UI_REAR_DIFFERENT)) return AppUiReset(out, 4);
    AppLog(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_REAR_DIFFERENT) <<<<<\n");
    return APP_UI_CONTINUE;
}

int AppUiRearGear(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const int count = DeviceDrvGetRearCamCount();
    if (count < 1) AppLog(-1, "[ERROR] Can't change front pip.(%d, %d)\n", g_tarskInfo.recordStatus, count);
    return APP_UI_CONTINUE;
}

namespace {

// The first report of a camera sensor's error: true, with its banner;
// false (logged) when it was reported already.
bool FirstSensorError(int32_t* reported, const char* sensor, int width, long code)
{
    // The caller passes its own flag in g_app, so the front and rear errors are each reported
    // once, independently of each other.
    if (*reported) {
        AppLog(-1, "already %s ERROR is occurred.\n", sensor);
        return false;
    }
    *reported = 1;
    AppLogRuled(-1, '=', width, " %s ERROR(%ld) \n", sensor, code);
    return true;
}

}  // namespace

int AppUiFrontSensorError(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // A repeated report leaves here, so the clean-up, prompt and LED change below are not run
    // twice.
    if (!FirstSensorError(&g_app.frontSensorError, "FRONT-SENSOR", 24, long(msg->param1))) return APP_UI_CONTINUE;
    // Supervision ends before the record state is cleared, so it does not act on a recorder that
    // is no longer expected to run.
    AppKillRecordSupervision();
    AppClearRecordState();
    AppPlayPrompt(kSoundFrontError, 0);
    AppLedSetStatusMode(kLedStatusFrontError);
    return APP_UI_CONTINUE;
}

int AppUiRearSensorError(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // The result is not needed: a rear sensor error is logged and remembered, and this handler
    // leaves the recording as it is.
    FirstSensorError(&g_app.rearSensorError, "REAR-SENSOR", 23, long(msg->param1));
    return APP_UI_CONTINUE;
}
