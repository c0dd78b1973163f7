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
