// Typed access to the settings store: the ids of the table by name, and the
// pattern for typed getters and setters over GetSettingValue/SaveSettingValue.
//
// A plain setting gets its accessors from the two macros:
//
//   BB_SETTING_GETTER(GetParkOffValue, SETTING_ID_PARK_OFF)
//   BB_SETTING_SETTER(SetParkOffValue, SETTING_ID_PARK_OFF)
//
// Accessors with their own arguments or arithmetic (a value per channel, a
// derived rectangle) are written as inline functions below the macros, still
// only over the by-id calls, so the store keeps one path for every value.
#pragma once

#include <cstdint>
#include <cstring>

#include "quonta_info.h"
#include "settings.h"

enum SettingId {
#define BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX) SYMBOL = (ID),
#include "settings_table.h"
#undef BB_SETTING
};

// int NAME(void): the current value (lazy-loads the store on first use).
#define BB_SETTING_GETTER(NAME, ID) \
    inline int NAME(void)           \
    {                               \
        return GetSettingValue(ID); \
    }

// void NAME(int value): stores the value; out-of-range values are refused by
// the store and leave the setting as it was. The change is persisted by the
// next SettingSave.
#define BB_SETTING_SETTER(NAME, ID)          \
    inline void NAME(int value)              \
    {                                        \
        (void)SaveSettingValue((ID), value); \
    }

// Language, security LED and park rear-camera use.
BB_SETTING_GETTER(GetLanguageTypeValue, SETTING_ID_LANGUAGE)
BB_SETTING_SETTER(SetLanguageTypeValue, SETTING_ID_LANGUAGE)
BB_SETTING_GETTER(GetParkRearCameraUseValue, SETTING_ID_PARK_REAR_CAMERA)
BB_SETTING_SETTER(SetParkRearCameraUseValue, SETTING_ID_PARK_REAR_CAMERA)
// mode 0 drive, 1 park.
inline int GetSecurityLedValue(int mode)
{
    return GetSettingValue(mode ? SETTING_ID_SECURITY_LED_PARK : SETTING_ID_SECURITY_LED_DRIVE);
}
inline int GetSecurityLedDefaultValue(int mode)
{
    return GetSettingDefaultValue(mode ? SETTING_ID_SECURITY_LED_PARK : SETTING_ID_SECURITY_LED_DRIVE);
}
inline void SetSecurityLedValue(int mode, int value)
{
    (void)SaveSettingValue(mode ? SETTING_ID_SECURITY_LED_PARK : SETTING_ID_SECURITY_LED_DRIVE, value);
}

// The network time zone (an index into the zone list); the access point's
// lowest channel depends on it.
BB_SETTING_GETTER(GetNetTimeZoneSettingValue, SETTING_ID_NET_TIME_ZONE)
BB_SETTING_SETTER(SetNetTimeZoneSettingValue, SETTING_ID_NET_TIME_ZONE)
// The zone list (below): the offset from UTC in seconds of a zone.
inline int GetTimeZoneListValue(int index, int* offsetSeconds);
// The offset from UTC in seconds of the time-zone setting.
inline int GetTimeZoneValue(void)
{
    int offset = 0;
    GetTimeZoneListValue(GetNetTimeZoneSettingValue(), &offset);
    return offset;
}
// Whether the clock follows GPS time (0 off, 1 on).
BB_SETTING_GETTER(GetGPSTimeSyncValue, SETTING_ID_GPS_TIME_SYNC)
BB_SETTING_SETTER(SetGPSTimeSyncValue, SETTING_ID_GPS_TIME_SYNC)

// Supply cut-off in volts for the system voltage type (24, or 12 for any
// other type), from the "Cutoff volt" setting.
inline float GetLowBatteryVoltageValue(int voltageType)
{
    static const float kCutoff12[] = {11.7f, 11.9f, 12.1f, 12.3f};
    static const float kCutoff24[] = {23.7f, 23.9f, 24.1f, 24.3f};
    int v = GetSettingValue(SETTING_ID_CUTOFF_VOLT);
    if (v < 0 || v > 3) v = GetSettingDefaultValue(SETTING_ID_CUTOFF_VOLT);
    if (v < 0 || v > 3) return 0.0f;
    return voltageType == 24 ? kCutoff24[v] : kCutoff12[v];
}

// G-sensor trigger levels for record mode 0 (drive) or 1 (park): the spread
// (maximum minus minimum over the last second of samples) each axis must
// reach, in raw counts of 256 per g. Returns the sensitivity setting (0 off,
// 1 low, 2 normal, 3 high); off gives levels of 0. Parked, a lighter knock
// counts: nobody is in the car to notice it.
inline int GetGSesorSensitivityValue(int mode, int* triggerX, int* triggerY, int* triggerZ)
{
    static const int kDriveLevel[] = {0, 384, 256, 160};  // off, 1.5 g, 1.0 g, 0.625 g
    static const int kParkLevel[] = {0, 256, 192, 128};   // off, 1.0 g, 0.75 g, 0.5 g
    int sense = GetSettingValue(mode ? SETTING_ID_GSENSOR_PARK : SETTING_ID_GSENSOR_DRIVE);
    int level = (sense >= 0 && sense <= 3) ? (mode ? kParkLevel : kDriveLevel)[sense] : 0;
    if (triggerX) *triggerX = level;
    if (triggerY) *triggerY = level;
    if (triggerZ) *triggerZ = level;
    return sense;
}
inline void SetGSesorSensitivityValue(int mode, int value)
{
    (void)SaveSettingValue(mode ? SETTING_ID_GSENSOR_PARK : SETTING_ID_GSENSOR_DRIVE, value);
}

// Whether shocks while driving count as events (1) or not (0).
BB_SETTING_GETTER(GetDriveModeValue, SETTING_ID_DRIVE_EVENT)
BB_SETTING_SETTER(SetDriveModeValue, SETTING_ID_DRIVE_EVENT)
BB_SETTING_GETTER(GetCutoffVoltValue, SETTING_ID_CUTOFF_VOLT)
BB_SETTING_SETTER(SetCutoffVoltValue, SETTING_ID_CUTOFF_VOLT)

// ---------------------------------------------------------------------------
// Recording: the values the supervisor copies into the recorder information
// block, and the record-mode set-up around it.

BB_SETTING_GETTER(GetDriveTypeValue, SETTING_ID_DRIVE_TIMELAPSE)  // > 0: time-lapse
BB_SETTING_SETTER(SetDriveTypeValue, SETTING_ID_DRIVE_TIMELAPSE)
BB_SETTING_GETTER(GetParkTypeValue, SETTING_ID_PARK_TIMELAPSE)  // > 0: time-lapse
BB_SETTING_SETTER(SetParkTypeValue, SETTING_ID_PARK_TIMELAPSE)
BB_SETTING_GETTER(GetParkModeValue, SETTING_ID_PARK_MODE)  // 0 motion, 1 continuous, 2 off
BB_SETTING_SETTER(SetParkModeValue, SETTING_ID_PARK_MODE)
BB_SETTING_GETTER(GetAutoParkValue, SETTING_ID_AUTO_PARK)
BB_SETTING_SETTER(SetAutoParkValue, SETTING_ID_AUTO_PARK)
BB_SETTING_GETTER(GetParkOffValue, SETTING_ID_PARK_OFF)  // 1: no park recording
BB_SETTING_SETTER(SetParkOffValue, SETTING_ID_PARK_OFF)
BB_SETTING_GETTER(GetParkEventNotiTypeValue, SETTING_ID_PARK_EVENT_NOTICE)  // > 0: notice after parking
BB_SETTING_SETTER(SetParkEventNotiTypeValue, SETTING_ID_PARK_EVENT_NOTICE)
BB_SETTING_GETTER(GetSleepMode, SETTING_ID_SLEEP_MODE)  // the setting, not the sleep state
BB_SETTING_SETTER(SetSleepModeValue, SETTING_ID_SLEEP_MODE)
BB_SETTING_GETTER(GetGpsSpeedTypeValue, SETTING_ID_SPEED_UNIT)
BB_SETTING_SETTER(SetGpsSpeedTypeValue, SETTING_ID_SPEED_UNIT)
BB_SETTING_GETTER(GetFrontWDRValue, SETTING_ID_FRONT_WDR)
BB_SETTING_SETTER(SetFrontWDRValue, SETTING_ID_FRONT_WDR)
// The screen's brightness: the backlight level (percent) of a brightness
// step (0 low, 1 normal, 2 high; -1 for another step), of the setting and
// of its default.
inline int GetLCDBrightnessValueParam(int step)
{
    static const int kLevel[] = {30, 65, 100};
    return step >= 0 && step <= 2 ? kLevel[step] : -1;
}
inline int GetLCDBrightnessValue(void)
{
    return GetLCDBrightnessValueParam(GetSettingValue(SETTING_ID_LCD_BRIGHTNESS));
}
inline int GetLCDBrightnessDefaultValue(void)
{
    return GetLCDBrightnessValueParam(GetSettingDefaultValue(SETTING_ID_LCD_BRIGHTNESS));
}
BB_SETTING_GETTER(GetVoiceRecordValue, SETTING_ID_VOICE_RECORD)
BB_SETTING_SETTER(SetVoiceRecordValue, SETTING_ID_VOICE_RECORD)
// Speaker and microphone: the volume step (0 low, 1 normal, 2 high) and the
// percentage each step stands for.
inline int GetVolumeStepPercent(int step)
{
    static const int kPercent[] = {50, 75, 100};
    return step >= 0 && step <= 2 ? kPercent[step] : kPercent[1];
}
BB_SETTING_GETTER(GetSpeakerVolumeSettingValue, SETTING_ID_SPEAKER_VOLUME)
// Moves the step on by n; past high it wraps to low.
inline void SetSpeakerVolumeStep(int n)
{
    int step = GetSettingValue(SETTING_ID_SPEAKER_VOLUME) + n;
    if (step < 0 || step > 2) step = 0;
    (void)SaveSettingValue(SETTING_ID_SPEAKER_VOLUME, step);
}
inline int GetSpeakerVolumeValue(void)
{
    return GetVolumeStepPercent(GetSettingValue(SETTING_ID_SPEAKER_VOLUME));
}
// The volume of a step the phone asks to hear (0 low, 1 normal, 2 high);
// 0 for any other value, which plays nothing.
inline int GetSpeakerVolumeValueParam(int step)
{
    return step >= 0 && step <= 2 ? GetVolumeStepPercent(step) : 0;
}
inline int GetSpeakerDefaultVolumeValue(void)
{
    return GetVolumeStepPercent(GetSettingDefaultValue(SETTING_ID_SPEAKER_VOLUME));
}
// The default step itself.
inline int GetSpeakerDefaultVolume(void)
{
    return GetSettingDefaultValue(SETTING_ID_SPEAKER_VOLUME);
}
inline int GetMicVolumeValue(void)
{
    return GetVolumeStepPercent(GetSettingValue(SETTING_ID_MIC_VOLUME));
}
BB_SETTING_GETTER(GetWifiOnOffValue, SETTING_ID_WIFI_AUTO_ON)
BB_SETTING_SETTER(SetWifiOnOffValue, SETTING_ID_WIFI_AUTO_ON)
BB_SETTING_GETTER(GetHighTempStatus, SETTING_ID_HIGH_TEMP_STATUS)
BB_SETTING_SETTER(SetHighTempStatus, SETTING_ID_HIGH_TEMP_STATUS)

// The high-temperature protection's levels (degrees C) and waits (ms).
struct HighTempValue {
    int32_t powerOn, powerOff, lcdOn, lcdOff, clockDown, clockUp;
    int32_t tempWait, lcdWait, clkWait;
};
// Fills the record for the unit's chip id; no setting changes them, and
// every chip of this unit takes the same: screen off above 70 C, back on
// below 65 C, power off above 95 C, each after a minute. Returns 1.
inline int GetHighTempValue(HighTempValue* record, int chipId)
{
    (void)chipId;
    if (!record) return 0;
    *record = HighTempValue{60, 95, 65, 70, 80, 75, 60000, 60000, 60000};
    return 1;
}
BB_SETTING_GETTER(GetPIPPosValue, SETTING_ID_PIP_POSITION)
BB_SETTING_SETTER(SetPIPPosValue, SETTING_ID_PIP_POSITION)
BB_SETTING_SETTER(SetPIPTypeValue, SETTING_ID_PIP_TYPE)
// The GUI's settings: the driving-assistance switches by their setting id
// (61 LDWS, 62 Stop&Go, 63 FCWS), the audio guide, the file list's view and
// the effect sound.
inline int GetAdasTypeValue(int id)
{
    return GetSettingValue(id);
}
inline void SetAdasTypeValue(int id, int value)
{
    (void)SaveSettingValue(id, value);
}
BB_SETTING_GETTER(GetVoiceMentValue, SETTING_ID_VOICE_MENT)
BB_SETTING_SETTER(SetVoiceMentValue, SETTING_ID_VOICE_MENT)
BB_SETTING_GETTER(GetPlayListTypeValue, SETTING_ID_PLAY_LIST_TYPE)
BB_SETTING_SETTER(SetPlayListTypeValue, SETTING_ID_PLAY_LIST_TYPE)
BB_SETTING_GETTER(GetEffectSoundValue, SETTING_ID_EFFECT_SOUND)
BB_SETTING_SETTER(SetEffectSoundValue, SETTING_ID_EFFECT_SOUND)
// The live view's display: the LCD-off time in ms (0 never) for record mode
// 0 drive or 1 park, the screen-saver type, the drag mirror and the menu
// that stays on.
inline int GetLcdOffTimeDurationValue(int mode)
{
    (void)mode;
    static const int kMs[] = {0, 10000, 30000, 60000};
    const int v = GetSettingValue(SETTING_ID_LCD_OFF_INTERVAL);
    return v >= 0 && v <= 3 ? kMs[v] : 0;
}
BB_SETTING_GETTER(GetScreenSaverTypeValue, SETTING_ID_SCREEN_SAVER)
BB_SETTING_GETTER(GetDragMirrorValue, SETTING_ID_DRAG_MIRROR)
BB_SETTING_GETTER(GetMenuAlwaysOnValue, SETTING_ID_MENU_ALWAYS_ON)
// Lane-departure lines (settings 57, 59, 60).
BB_SETTING_GETTER(GetAdasHorizonValue, SETTING_ID_ADAS_HORIZON)
BB_SETTING_SETTER(SetAdasHorizonValue, SETTING_ID_ADAS_HORIZON)
BB_SETTING_GETTER(GetAdasBonnetValue, SETTING_ID_ADAS_BONNET)
BB_SETTING_SETTER(SetAdasBonnetValue, SETTING_ID_ADAS_BONNET)
BB_SETTING_GETTER(GetAdasCenterValue, SETTING_ID_ADAS_CENTER)
BB_SETTING_SETTER(SetAdasCenterValue, SETTING_ID_ADAS_CENTER)

// Park recording time-out in milliseconds, 0 for none (always on).
inline int GetParkOffTimeValue(void)
{
    static const int kHours[] = {6, 12, 24, 48, 0};
    int v = GetSettingValue(SETTING_ID_PARK_OFF_TIME);
    if (v < 0 || v > 4) v = GetSettingDefaultValue(SETTING_ID_PARK_OFF_TIME);
    if (v < 0 || v > 4) return 0;
    return kHours[v] * 3600 * 1000;
}

// Picture-in-picture type for the number of rear cameras in use; without a
// rear camera there is nothing to lay out (0).
inline int GetPIPTypeValue(int rearTotal)
{
    return rearTotal > 0 ? GetSettingValue(SETTING_ID_PIP_TYPE) : 0;
}

// The picture-in-picture windows over the live picture: 160 x 90 at the
// corner of the position setting (0 top left, 1 top right, 2 bottom left,
// 3 bottom right), a second rear camera's window beside the first, toward
// the middle. GetTargetPipRectValue gives the window at position `index`.
struct PipRect {
    int32_t x, y, w, h;
};
inline int GetTargetPipRectValue(int rearTotal, int index, PipRect* rect)
{
    (void)rearTotal;
    if (!rect || index < 0 || index > 3) return 0;
    *rect = PipRect{index % 2 ? 312 : 8, index / 2 ? 196 : 8, 160, 90};
    return 1;
}
inline int GetPipRectValue(int rearTotal, PipRect table[2])
{
    const int position = GetSettingValue(SETTING_ID_PIP_POSITION);
    if (!GetTargetPipRectValue(rearTotal, position, &table[0])) GetTargetPipRectValue(rearTotal, 1, &table[0]);
    table[1] = table[0];
    table[1].x += table[0].x < 240 ? 168 : -168;
    return rearTotal < 2 ? rearTotal : 2;
}

// Capture and encode sizes of a camera channel (0 front, 1-3 rear). The
// front follows its resolution setting; the rear cameras deliver 1280 x 720.
// Returns 1, or 0 (sizes untouched) for a channel outside 0..3.
inline int GetCameraResolution(int channel, int32_t* captureWidth, int32_t* captureHeight, int32_t* driveWidth,
                               int32_t* driveHeight, int32_t* parkWidth, int32_t* parkHeight)
{
    static const int32_t kSizes[][2] = {{1920, 1080}, {1280, 720},  {720, 240},
                                        {2560, 1440}, {3840, 2160}, {2304, 1296}};
    if (channel < 0 || channel >= QUONTA_CHANNELS) return 0;
    int32_t w = 1280, h = 720;
    if (channel == 0) {
        int code = GetSettingValue(SETTING_ID_FRONT_RESOLUTION);
        if (code < 0 || code > 5) code = 0;
        w = kSizes[code][0];
        h = kSizes[code][1];
    }
    if (captureWidth) *captureWidth = w;
    if (captureHeight) *captureHeight = h;
    if (driveWidth) *driveWidth = w;
    if (driveHeight) *driveHeight = h;
    if (parkWidth) *parkWidth = w;
    if (parkHeight) *parkHeight = h;
    return 1;
}

// Frame rates of a channel: capture and encode for normal recording, and for
// time-lapse (one frame a second; the file plays it back at the play rate).
inline void GetDriveFPSValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps)
{
    (void)channel;
    if (capFps) *capFps = 30;
    if (encFps) *encFps = 30;
    if (timelapseCapFps) *timelapseCapFps = 1;
    if (timelapseEncFps) *timelapseEncFps = 1;
}
inline void GetParkFPSValue(int channel, int* capFps, int* encFps, int* timelapseCapFps, int* timelapseEncFps)
{
    GetDriveFPSValue(channel, capFps, encFps, timelapseCapFps, timelapseEncFps);
}
inline int GetDriveTimelapsePlayFPSValue(int channel)
{
    (void)channel;
    return 30;
}
inline int GetParkTimelapsePlayFPSValue(int channel)
{
    (void)channel;
    return 30;
}
// GOP and P-frame count of time-lapse files; 0 lets the encoder use one GOP a second.
inline void GetDriveTimelapseGOP_P_Value(int channel, int* gop, int* pCount)
{
    (void)channel;
    if (gop) *gop = 0;
    if (pCount) *pCount = 0;
}
inline void GetParkTimelapseGOP_P_Value(int channel, int* gop, int* pCount)
{
    GetDriveTimelapseGOP_P_Value(channel, gop, pCount);
}
// Real time a time-lapse file covers, in seconds, from the fixed durations
// of GetRecordFixedSize (entries 1 and 4, milliseconds).
inline int GetDriveTimelapseDurationValue(const int32_t fixedDuration[QUONTA_FIXED_DURATIONS])
{
    return fixedDuration ? fixedDuration[1] / 1000 : 0;
}
inline int GetParkTimelapseDurationValue(const int32_t fixedDuration[QUONTA_FIXED_DURATIONS])
{
    return fixedDuration ? fixedDuration[4] / 1000 : 0;
}

// Video bitrates in bits per second by the recording definition (setting 0):
// the same Mbit/s per camera that the fixed file sizes are computed from.
inline void GetRecordVideoBitrateValue(QUONTA_BITRATE* bitrate)
{
    static const int kMbit[][2] = {{3, 2}, {5, 3}, {7, 5}};  // front, rear
    if (!bitrate) return;
    int v = GetSettingValue(SETTING_ID_REC_DEFINITION);
    if (v < 0 || v > 2) v = GetSettingDefaultValue(SETTING_ID_REC_DEFINITION);
    if (v < 0 || v > 2) v = 0;
    bitrate->driveFrontBitrate = bitrate->parkFrontBitrate = kMbit[v][0] * 1000000;
    bitrate->driveRearBitrate = bitrate->parkRearBitrate = kMbit[v][1] * 1000000;
}

// Parked motion detection from the front and rear sensitivity settings:
// the sensitivity and the pipeline's two thresholds (changed blocks, change
// level), lower thresholds for a higher sensitivity.
inline void GetMotionThresoldValue(QUONTA_MOTION* motion)
{
    static const int32_t kParam[][2] = {{0, 0}, {10, 15}, {6, 10}, {3, 6}};
    if (!motion) return;
    std::memset(motion, 0, sizeof *motion);
    int front = GetSettingValue(SETTING_ID_FRONT_MOTION);
    int rear = GetSettingValue(SETTING_ID_REAR_MOTION);
    if (front < 0 || front > 3) front = 0;
    if (rear < 0 || rear > 3) rear = 0;
    motion->frontMotionSense = uint8_t(front);
    motion->frontMotionParam[0] = kParam[front][0];
    motion->frontMotionParam[1] = kParam[front][1];
    motion->rearMotionEnable = uint8_t(rear > 0);
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i) {
        motion->rearMotionSense[i] = uint8_t(rear);
        motion->rearMotionParam[i][0] = kParam[rear][0];
        motion->rearMotionParam[i][1] = kParam[rear][1];
    }
}

// Camera sensor options of a channel, 4 bytes: [3] night vision (parked);
// the others are not used by this unit (0).
inline void GetSensorSettingValue(int channel, uint8_t record[4])
{
    (void)channel;
    if (!record) return;
    std::memset(record, 0, 4);
    record[3] = uint8_t(GetSettingValue(SETTING_ID_NIGHT_VISION) > 0);
}

// Picture-in-picture windows on the 480 x 320 display. The front camera
// fills the screen; each rear camera in use gets a 160 x 106 window in the
// corner of the position setting, further ones below or above it.
inline void GetPipDefaultPositionValue(int rearTotal, QUONTA_PIP_WINDOW* front,
                                       QUONTA_PIP_WINDOW rear[QUONTA_REAR_CHANNELS])
{
    (void)rearTotal;
    if (front) BBPipWindow(front, 0, 0, 480, 320, 1);
    if (rear) std::memset(rear, 0, sizeof(QUONTA_PIP_WINDOW) * QUONTA_REAR_CHANNELS);
}
inline void GetPipPositionValue(int rearTotal, QUONTA_PIP_WINDOW* front, QUONTA_PIP_WINDOW rear[QUONTA_REAR_CHANNELS],
                                int recordMode)
{
    (void)recordMode;
    GetPipDefaultPositionValue(rearTotal, front, rear);
    if (!rear) return;
    int pos = GetSettingValue(SETTING_ID_PIP_POSITION);
    if (pos < 0 || pos > 3) pos = 1;
    const int x = (pos == 1 || pos == 3) ? 480 - 160 : 0;
    const bool bottom = pos >= 2;
    for (int i = 0; i < rearTotal && i < QUONTA_REAR_CHANNELS; ++i) {
        const int y = bottom ? 320 - 106 * (i + 1) : 106 * i;
        BBPipWindow(&rear[i], x, y, 160, 106, 2);
    }
}
// Live view of one camera only: liveOnly > 0 shows rear camera liveOnly on
// the whole screen, any other value the front camera.
inline void GetPipLiveOnlyPositionValue(int liveOnly, QUONTA_PIP_WINDOW* front,
                                        QUONTA_PIP_WINDOW rear[QUONTA_REAR_CHANNELS])
{
    if (front) std::memset(front, 0, sizeof *front);
    if (rear) std::memset(rear, 0, sizeof(QUONTA_PIP_WINDOW) * QUONTA_REAR_CHANNELS);
    if (liveOnly > 0 && liveOnly <= QUONTA_REAR_CHANNELS) {
        if (rear) BBPipWindow(&rear[liveOnly - 1], 0, 0, 480, 320, 1);
    } else if (front) {
        BBPipWindow(front, 0, 0, 480, 320, 1);
    }
}

// Event sound: one switch for every event kind in both modes. drive is 1 in
// DRIVE and 0 in PARK; kind 1 G-sensor, 2 motion, 3 manual, 4 snapshot.
inline int GetEventSoundValue(int drive, int kind)
{
    (void)drive;
    (void)kind;
    return GetSettingValue(SETTING_ID_EVENT_SOUND);
}
BB_SETTING_SETTER(SetEventSoundValue, SETTING_ID_EVENT_SOUND)

// Driving-assistance alarms of warning kind 1 to 7 (lane departure, forward
// collision, stop-and-go, traffic signal, rear collision, pedestrian front,
// pedestrian rear); 0 for any other kind.
inline int BBAdasAlarmSetting(int first, int kind)
{
    return kind >= 1 && kind <= 7 ? GetSettingValue(first + kind - 1) : 0;
}
inline int GetAdasAudioAlarm(int kind)
{
    return BBAdasAlarmSetting(SETTING_ID_ADAS_AUDIO_LDWS, kind);
}
inline int GetAdasDisplayAlarm(int kind)
{
    return BBAdasAlarmSetting(SETTING_ID_ADAS_DISPLAY_LDWS, kind);
}
inline int GetAdasLEDAlarm(int kind)
{
    return BBAdasAlarmSetting(SETTING_ID_ADAS_LED_LDWS, kind);
}

// ---------------------------------------------------------------------------
// The phone's device settings (DEVICE_CONFIGURATION): the phone reads and
// writes the store's own values.

BB_SETTING_GETTER(GetNetRecordVideoBitrateSettingValue, SETTING_ID_REC_DEFINITION)
BB_SETTING_SETTER(SetNetRecordVideoBitrateSettingValue, SETTING_ID_REC_DEFINITION)
BB_SETTING_GETTER(GetNetMemorySpaceAssignRatioSettingValue, SETTING_ID_SD_ALLOCATION)
BB_SETTING_SETTER(SetNetMemorySpaceAssignRatioSettingValue, SETTING_ID_SD_ALLOCATION)
BB_SETTING_SETTER(SetSpeakerVolumeSettingValue, SETTING_ID_SPEAKER_VOLUME)
// The cut-off step, the same for a 12 V and a 24 V system.
inline int GetNetLowBatteryVoltageSettingValue(int voltageType)
{
    (void)voltageType;
    return GetSettingValue(SETTING_ID_CUTOFF_VOLT);
}
BB_SETTING_SETTER(SetNetLowBatteryVoltageSettingValue, SETTING_ID_CUTOFF_VOLT)
// mode 0 drive, 1 park.
inline int GetNetGSesorSensitivitySettingValue(int mode)
{
    return GetSettingValue(mode ? SETTING_ID_GSENSOR_PARK : SETTING_ID_GSENSOR_DRIVE);
}
inline void SetNetGSesorSensitivitySettingValue(int mode, int value)
{
    SetGSesorSensitivityValue(mode, value);
}
BB_SETTING_GETTER(GetNetParkOffTimeSettingValue, SETTING_ID_PARK_OFF_TIME)
BB_SETTING_SETTER(SetNetParkOffTimeSettingValue, SETTING_ID_PARK_OFF_TIME)
BB_SETTING_GETTER(GetNetAutoParkValue, SETTING_ID_AUTO_PARK)
// channel 0 front, 1 rear.
inline int GetNetMotionThresoldSettingValue(int channel)
{
    return GetSettingValue(channel ? SETTING_ID_REAR_MOTION : SETTING_ID_FRONT_MOTION);
}
inline void SetNetMotionThresoldSettingValue(int channel, int value)
{
    (void)SaveSettingValue(channel ? SETTING_ID_REAR_MOTION : SETTING_ID_FRONT_MOTION, value);
}
BB_SETTING_GETTER(GetParkTypeValueNoLcdModel, SETTING_ID_PARK_TIMELAPSE)
BB_SETTING_GETTER(GetSummerTimeValue, SETTING_ID_SUMMER_TIME)
BB_SETTING_SETTER(SetSummerTimeValue, SETTING_ID_SUMMER_TIME)
BB_SETTING_GETTER(GetSpeedcamSettingValue, SETTING_ID_SPEED_CAMERA)
BB_SETTING_SETTER(SetSpeedcamSettingValue, SETTING_ID_SPEED_CAMERA)
// The offset from UTC, in seconds, of time zone `index` (0-38, the values of
// SETTING_ID_NET_TIME_ZONE; 15 is UTC). 0 when the index names no zone; then
// -1 is returned.
inline int GetTimeZoneListValue(int index, int* offsetSeconds)
{
    static const int16_t kMinutes[39] = {-720, -660, -600, -570, -540, -480, -420, -360, -300, -270, -240, -210, -180,
                                         -120, -60,  0,    60,   120,  180,  210,  240,  270,  300,  330,  345,  360,
                                         390,  420,  480,  525,  540,  570,  600,  630,  660,  720,  765,  780,  840};
    const bool known = index >= 0 && index < 39;
    if (offsetSeconds) *offsetSeconds = known ? kMinutes[index] * 60 : 0;
    return known ? 0 : -1;
}
