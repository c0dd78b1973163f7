// The supervisor's calls into its drivers, as record-mode control, the
// state machine and the IPC answers make them: each goes to the driver
// through the driver manager's references, and without that driver does what
// the unit does then (nothing, or the reading a missing driver gives).
#pragma once

#include <cstdint>
#include <ctime>

#include "app_core.h"
#include "tarsk_info.h"

// The first card's readiness, the Wi-Fi module powered off through its
// driver, the LED's Wi-Fi status.
int AppSdCardReady(void);
// The settings saved to the first card when it is ready.
void AppSettingSaveWhenCardReady(void);
void AppWifiDriverPowerOff(void);
// The module's power as the Wi-Fi driver records it, set without switching.
void AppWifiSetFakePower(int on);
void AppLedSetWifiStatus(int status);

// Driver calls as record-mode control makes them. Without the driver each
// does what the unit does then: nothing, or the reading a missing driver
// gives (0, or the setting the driver would have been set to).
// LED (status modes, security blinking, microphone lamp), through its driver.
void AppLedSetSecurityMode(int mode);
void AppLedSetMicStatus(int on);
void AppLedSetStatusMode(int mode);
void AppLedRefresh(void);
// Microphone: volume and mute through its driver; without one nothing is
// set and the readings are the settings' (volume, audio recording switched
// off = muted).
void AppMicSetVolume(int volume);
void AppMicSetMute(int mute);
int AppMicGetVolume(void);
int AppMicIsMute(void);
// Speaker: mute (1) or unmute (0) and the volume through its driver;
// nothing without one.
void AppSpeakerSetMute(int mute);
void AppSpeakerSetVolume(int volume);
int AppSpeakerGetVolume(void);  // 0 without a speaker
// Rear camera: in use, powered and enabled, or disabled and powered off;
// the channel's resolution (-1: none, or no rear-camera driver).
void AppRearCamSetUse(int use);
void AppRearCamEnable(void);
int AppRearCamGetResolution(int channel);
// GPS receiver, through the GPS driver: power for the mode and the speed
// unit; its readings for the status block (0: no driver, nothing filled).
void AppGpsSetPower(int on, int mode, int option);
void AppGpsSetSpeedType(int type);
// The system time taken from the receiver again: until it comes, the time
// counts as not synced.
void AppGpsRetryTimeSync(void);
struct AppGpsReading {
    int connected;
    int status;  // 0 none, 1 connected, 2 position received
    float latitude, longitude, speed;
    int latitudeDir, longitudeDir;
    int distance, maxSpeed, auxStatus;
    Co2Info co2;
};
int AppGpsRead(AppGpsReading* out);
// Temperature, through the temperature driver: the average (0: no driver)
// and the high-temperature power-off event armed (1) or not (0).
int AppTempRead(int* celsius);
void AppTempSetHighTempEvent(int on);
// Battery: the low-voltage power-off event armed (1) or not (0); its
// monitoring on (1) or off (0).
void AppBatterySetLowVoltageEvent(int on);
void AppBatterySetMonitor(int on);
// The low-voltage limit taken again from the settings.
void AppBatterySetLowVoltageLimit(void);
// Screen: the LCD switched on (1) or off (0); sound: prompts allowed to play
// (1) or held (0). Nothing without the driver.
void AppLcdSetOn(int on);
void AppLcdSetBrightness(int level);
void AppSoundSetPlayEnable(int on);
// User-data sampler: samples sent to the recorder at `rate` a second (with
// the night-vision flag), or off. Nothing without the driver.
void AppUserDataEnable(int rate, int nightVision);
void AppUserDataDisable(void);
// Log driver: which sensor logs are open and whether the boot log is
// switched on (0 without the driver); a boot-log event (onOff 1: one that
// ends the run); > 0 when the boot log can take records (0 without the
// driver: a waiting record stays waiting).
int AppLogDriverBootEnabled(void);
int AppLogDriverTemperatureEnabled(void);
int AppLogDriverVoltageEnabled(void);
int AppLogDriverGpsEnabled(void);
void AppLogDriverBootPush(int onOff, int code, int value);
int AppLogDriverBootReady(void);
// Clock, through the clock driver: the chip's time (the system's when the
// chip cannot be read), the clock and chip set (1 done, 0 not), the chip's
// reset flag, and the daily second. Without a clock driver the system clock
// stands in and the reset flag reads -1.
int AppRtcGetTime(struct tm* out);
int AppRtcSetSystemTime(const struct tm* tm);
int AppRtcGetReset(void);
void AppRtcClearReset(void);
void AppRtcTimeAdjust(void);
// Log driver: no log file opened, written or closed while on (after a
// recorder error, while the card changes).
void AppLogSetProtect(int on);
