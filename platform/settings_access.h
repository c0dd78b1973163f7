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

#include "settings.h"

enum SettingId {
#define BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX) SYMBOL = (ID),
#include "settings_table.h"
#undef BB_SETTING
};

// int NAME(void): the current value (lazy-loads the store on first use).
#define BB_SETTING_GETTER(NAME, ID) \
    inline int NAME(void) { return GetSettingValue(ID); }

// void NAME(int value): stores the value; out-of-range values are refused by
// the store and leave the setting as it was. The change is persisted by the
// next SettingSave.
#define BB_SETTING_SETTER(NAME, ID) \
    inline void NAME(int value) { (void)SaveSettingValue((ID), value); }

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
    static const int kDriveLevel[] = {0, 384, 256, 160};   // off, 1.5 g, 1.0 g, 0.625 g
    static const int kParkLevel[] = {0, 256, 192, 128};    // off, 1.0 g, 0.75 g, 0.5 g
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
