// The settings menu's constant tables: eight categories, each with its items,
// each value-list item with its values. A value-list item's values stand at
// their own positions (value k at index k), so a stored value indexes its
// table; the folder list names folders by position and no setting.
#pragma once
#include <cstdint>

// Item kinds.
enum {
    SETTING_KIND_LIST = 0,  // a category: opens the page of its items
    SETTING_KIND_VALUE = 1,
    SETTING_KIND_TOUCH_CALIBRATION = 2,
    SETTING_KIND_TIME = 3,
    SETTING_KIND_FORMAT = 4,
    SETTING_KIND_FOLDER_INIT = 5,
    SETTING_KIND_SYSTEM_INFO = 6,
    SETTING_KIND_ADAS_CALIBRATION = 7,
};

struct SettingValueRecord {
    int32_t settingId;  // -1: names no setting
    int32_t value;
    int32_t text;
};

struct SettingItemRecord {
    int32_t index;
    int32_t kind;
    int32_t valueCount;
    int32_t text;
    const SettingValueRecord* values;  // null without a value table
};

struct SettingMenuRecord {
    int32_t index;
    int32_t kind;
    int32_t itemCount;
    int32_t text;
    SettingItemRecord* items;
};

constexpr int SETTING_CATEGORY_COUNT = 8;
constexpr int SETTING_TIME_ZONE_COUNT = 39;

extern const SettingMenuRecord SettingMenuTable[SETTING_CATEGORY_COUNT];
extern const SettingValueRecord SettingVoltageTable12[4];
extern const SettingValueRecord SettingVoltageTableOther[4];
// Category 0's items: writable, "Cutoff volt" (row 1) takes the voltage
// table of the car's supply.
extern SettingItemRecord SettingRecordItems[7];

// The item at `row` of a category, or null outside it.
const SettingItemRecord* SettingItemAt(int category, int row);
