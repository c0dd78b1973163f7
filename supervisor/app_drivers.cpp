/*
 * Forwards the supervisor's driver calls to whichever driver objects g_driverRefs holds at that
 * moment. Each function looks its pointer up anew and tests it, so an absent driver turns a setter
 * into a no-op and a getter into a fallback: a stored setting, the system clock, 0 or -1. No
 * driver reading is kept here; the one piece of shared state written is the time-synced flag in
 * g_app, which the GPS retry clears. On/off pairs go through one template helper and the log
 * driver's flags through another, both taking the driver's methods as member pointers.
 */
#include "app_drivers.h"

#include "app_log.h"
#include "app_process.h"
#include "app_send.h"
#include "app_state.h"
#include "audio.h"
#include "battery.h"
#include "bbclock.h"
#include "gps.h"
#include "ipc_ids.h"
#include "lcd.h"
#include "led.h"
#include "log_driver.h"
#include "mic.h"
#include "process.h"
#include "rearcam.h"
#include "rtc.h"
#include "settings_access.h"
#include "speaker.h"
#include "temp.h"
#include "userdata.h"
#include "wifi.h"

namespace {

// Switches the driver, when there is one, through its own on and off calls.
template <typename Driver, typename Result>
void SwitchDriver(Driver* driver, int on, Result (Driver::*onCall)(), Result (Driver::*offCall)())
{
    // Any nonzero `on` picks onCall. The outer parentheses are needed because a function call
    // binds tighter than ->*.
    if (driver) (driver->*(on ? onCall : offCall))();
}

}  // namespace

void AppWifiDriverPowerOff(void)
{
    if (CWifi* wifi = g_driverRefs.wifi) wifi->SetPower(0);
}

void AppWifiSetFakePower(int on)
{
    if (CWifi* wifi = g_driverRefs.wifi) wifi->SetFakePower(on);
}

void AppLedSetWifiStatus(int status)
{
    if (CLed* led = g_driverRefs.led) led->SetWifiStatus(status);
}

void AppLedSetSecurityMode(int mode)
{
    if (CLed* led = g_driverRefs.led) led->SetSecurityMode(mode);
}

void AppLedSetMicStatus(int on)
{
    if (CLed* led = g_driverRefs.led) led->SetMicStatus(on);
}

void AppLedSetStatusMode(int mode)
{
    if (CLed* led = g_driverRefs.led) led->SetStatusMode(mode);
}

void AppLedRefresh(void)
{
    if (CLed* led = g_driverRefs.led) led->Refresh();
}

void AppMicSetVolume(int volume)
{
    if (CMic* mic = g_driverRefs.mic) mic->SetVolume(volume);
}

void AppMicSetMute(int mute)
{
    // Mute is passed as the on call, so a nonzero argument means silent, not sounding.
    SwitchDriver(g_driverRefs.mic, mute, &CMic::Mute, &CMic::Unmute);
}

int AppMicGetVolume(void)
{
    if (CMic* mic = g_driverRefs.mic) return mic->GetVolume();
    return GetMicVolumeValue();
}

int AppMicIsMute(void)
{
    if (CMic* mic = g_driverRefs.mic) return mic->IsMute();
    // The setting says whether audio is recorded, so the sense is turned round: a value of 1 gives
    // 0 (not muted), a value of 0 gives 1 (muted).
    return GetVoiceRecordValue() > 0 ? 0 : 1;
}

void AppSpeakerSetMute(int mute)
{
    SwitchDriver(g_driverRefs.speaker, mute, &CSpeaker::Mute, &CSpeaker::Unmute);
}

void AppSpeakerSetVolume(int volume)
{
    if (CSpeaker* speaker = g_driverRefs.speaker) speaker->SetVolume(volume);
}

int AppSpeakerGetVolume(void)
{
    const CSpeaker* speaker = g_driverRefs.speaker;
    return speaker ? speaker->GetVolume() : 0;
}

void AppRearCamSetUse(int use)
{
    CRearCam* rearCam = g_driverRefs.rearCam;
    if (!rearCam) return;
    // Power is switched on before Enable and off after Disable, so both calls are made between the
    // two power switches. Keep the two branches mirrored.
    if (use) {
        rearCam->SetPower(1);
        rearCam->Enable();
    } else {
        rearCam->Disable();
        rearCam->SetPower(0);
    }
}

void AppRearCamEnable(void)
{
    if (CRearCam* rearCam = g_driverRefs.rearCam) rearCam->Enable();
}

int AppRearCamGetResolution(int channel)
{
    CRearCam* rearCam = g_driverRefs.rearCam;
    return rearCam ? rearCam->GetRearResolution(channel) : -1;
}

void AppGpsSetPower(int on, int mode, int option)
{
    if (CGps* gps = g_driverRefs.gps) gps->SetPower(on, mode, option);
}

void AppGpsSetSpeedType(int type)
{
    if (CGps* gps = g_driverRefs.gps) gps->SetSpeedType(type);
}

void AppGpsRetryTimeSync(void)
{
    // Cleared before the driver is looked up, so the time counts as not synced even when no GPS
    // driver is there to sync it again.
    g_app.gpsTimeSynced = 0;
    if (CGps* gps = g_driverRefs.gps) gps->RetryTimeSync();
}

int AppGpsRead(AppGpsReading* out)
{
    CGps* gps = g_driverRefs.gps;
    // Returns before `out` is touched, so the caller's old values stay in place; check the result
    // before using a field. With a driver, `out` must point to a reading, as it is filled without
    // a test.
    if (!gps) return 0;
    out->connected = gps->IsConnected();
    out->status = gps->GetStatus();
    gps->GetPosition(&out->latitude, &out->longitude, &out->speed);
    out->latitudeDir = gps->GetLatitudeDir();
    out->longitudeDir = gps->GetLongitudeDir();
    out->distance = gps->GetDistance();
    out->maxSpeed = int(gps->GetMaxSpeed());
    out->auxStatus = gps->GetAuxStatus();
    gps->GetCo2Info(&out->co2);
    return 1;
}

int AppTempRead(int* celsius)
{
    CTemp* temp = g_driverRefs.temp;
    if (!temp) return 0;
    // `celsius` may be null; the result then just tells whether there is a temperature driver.
    if (celsius) *celsius = temp->GetTemperature();
    return 1;
}

void AppTempSetHighTempEvent(int on)
{
    if (CTemp* temp = g_driverRefs.temp) temp->SetHighTempEvent(on);
}

void AppBatterySetLowVoltageEvent(int on)
{
    if (CBattery* battery = g_driverRefs.battery) battery->SetLowVoltageEvent(on);
}

void AppBatterySetMonitor(int on)
{
    SwitchDriver(g_driverRefs.battery, on, &CBattery::EnableMonitor, &CBattery::DisableMonitor);
}

void AppBatterySetLowVoltageLimit(void)
{
    if (CBattery* battery = g_driverRefs.battery) battery->SetLowVoltageLimit();
}

void AppLcdSetOn(int on)
{
    SwitchDriver(g_driverRefs.lcd, on, &CLcd::LcdOn, &CLcd::LcdOff);
}

void AppLcdSetBrightness(int level)
{
    if (CLcd* lcd = g_driverRefs.lcd) lcd->SetBrightness(level);
}

void AppSoundSetPlayEnable(int on)
{
    if (CAudio* sound = g_driverRefs.sound) sound->SetPlayEnable(on);
}

void AppUserDataEnable(int rate, int nightVision)
{
    CUserData* userData = g_driverRefs.userData;
    if (!userData) return;
    // The callback and the rate are handed over before Enable, so both are in place when sampling
    // starts.
    userData->SetCallback(AppUserDataCallback);
    const UserDataInfo info{rate, nightVision};
    userData->SetInfo(&info);
    userData->Enable();
}

void AppUserDataDisable(void)
{
    if (CUserData* userData = g_driverRefs.userData) userData->Disable();
}

namespace {

// A flag of the log driver, 0 without the driver.
int LogDriverFlag(int (CLog::*flag)() const)
{
    // The flag methods share one signature, so a single lookup and a single fallback serve them
    // all.
    CLog* log = g_driverRefs.log;
    return log ? (log->*flag)() : 0;
}

}  // namespace

int AppLogDriverBootEnabled(void)
{
    return LogDriverFlag(&CLog::IsBootEnable);
}

int AppLogDriverTemperatureEnabled(void)
{
    return LogDriverFlag(&CLog::IsTemperatureEnable);
}

int AppLogDriverVoltageEnabled(void)
{
    return LogDriverFlag(&CLog::IsVoltageEnable);
}

int AppLogDriverGpsEnabled(void)
{
    return LogDriverFlag(&CLog::IsGpsEnable);
}

void AppLogDriverBootPush(int onOff, int code, int value)
{
    if (CLog* log = g_driverRefs.log) log->BootLogPush(onOff, code, value);
}

int AppLogDriverBootReady(void)
{
    return LogDriverFlag(&CLog::IsBootLogReady);
}

int AppRtcGetTime(struct tm* out)
{
    if (CRtc* rtc = g_driverRefs.rtc) return rtc->GetTime(out);
    // The system clock call reports success as 0 and this function as 1, so the comparison turns 0
    // into 1 and any other result into 0.
    return Clock_GetSystemTimeTM(out) == 0 ? 1 : 0;
}

int AppRtcSetSystemTime(const struct tm* tm)
{
    // Refused ahead of both paths, since the copy for the driver dereferences the pointer.
    if (!tm) return 0;
    if (CRtc* rtc = g_driverRefs.rtc) {
        // The driver works on a copy, so whatever it does to the structure, the caller's const
        // value stays as it was.
        struct tm local = *tm;
        return rtc->SetSystemRtcTime(&local, 1);
    }
    return Clock_SetSystemTimeTM(tm) == 0 ? 1 : 0;
}

int AppRtcGetReset(void)
{
    CRtc* rtc = g_driverRefs.rtc;
    return rtc ? rtc->GetRtcReset() : -1;
}

void AppRtcClearReset(void)
{
    if (CRtc* rtc = g_driverRefs.rtc) rtc->ClearRtcReset();
}

void AppRtcTimeAdjust(void)
{
    if (CRtc* rtc = g_driverRefs.rtc) rtc->TimeAdjust();
}

void AppLogSetProtect(int on)
{
    if (CLog* log = g_driverRefs.log) log->LogProtect(on);
}
