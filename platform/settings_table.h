// The settings table: one row per setting, addressed by its numeric id.
//
//   BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX)
//
// SYMBOL names the id in code (enum SettingId, settings_access.h); NAME is the
// menu title and is written next to the value in the settings file; a value
// outside MIN..MAX is never stored. Define BB_SETTING before including this
// file; it is expanded several times (no include guard on purpose).
//
// Adding a setting is adding a row here (and its typed accessors in
// settings_access.h); the store's logic does not change.

#ifndef BB_SETTING
#error "define BB_SETTING(SYMBOL, ID, NAME, DEFAULT, MIN, MAX) before including settings_table.h"
#endif

// Recording bitrate: 0 low, 1 middle, 2 high definition. High by default: the
// recordings are evidence, and the storage split keeps the card usable.
BB_SETTING(SETTING_ID_REC_DEFINITION, 0, "Rec. definition", 2, 0, 2)

// Memory assignment: 0 drive first, 1 event first, 2 park first, 3 drive only.
// Drive first by default: continuous drive recording is the unit's main job.
BB_SETTING(SETTING_ID_SD_ALLOCATION, 114, "SD allocation", 0, 0, 3)

// Network time zone: an index into the store's list of 39 zones (0..38). The
// Wi-Fi access point keeps off channels 1-4 in zone 22. The default is the
// first zone until the zone list is settled.
BB_SETTING(SETTING_ID_NET_TIME_ZONE, 129, "Time zone", 0, 0, 38)

// Voice-prompt language: 1 English, 2 Chinese, 3 Japanese, 0 Korean (every
// other value also selects Korean). English by default.
BB_SETTING(SETTING_ID_LANGUAGE, 200, "Language", 1, 0, 3)

// Security LED (blinking while the unit records), per mode: drive and park.
// On in both by default; the phone sets the two together.
BB_SETTING(SETTING_ID_SECURITY_LED_DRIVE, 201, "Security LED (drive)", 1, 0, 1)
BB_SETTING(SETTING_ID_SECURITY_LED_PARK, 202, "Security LED (park)", 1, 0, 1)

// Whether parking records the rear camera as well; on by default.
BB_SETTING(SETTING_ID_PARK_REAR_CAMERA, 203, "Park rear camera", 1, 0, 1)

// Supply cut-off: 0 11.7/23.7 V, 1 11.9/23.9 V, 2 12.1/24.1 V, 3 12.3/24.3 V
// (12 V / 24 V systems). The lowest by default: it guards the car battery
// and keeps park watch the longest.
BB_SETTING(SETTING_ID_CUTOFF_VOLT, 1, "Cutoff volt", 0, 0, 3)

// G-sensor event sensitivity while driving and while parked: 0 events off,
// 1 low, 2 normal, 3 high. Normal in both by default.
BB_SETTING(SETTING_ID_GSENSOR_DRIVE, 38, "Sense on Drive", 2, 0, 3)
BB_SETTING(SETTING_ID_GSENSOR_PARK, 39, "Sense on Park", 2, 0, 3)

// Whether shocks while driving make event files (1) or only parked shocks
// do (0). On by default.
BB_SETTING(SETTING_ID_DRIVE_EVENT, 204, "Drive events", 1, 0, 1)
