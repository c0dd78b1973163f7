/*
 * Holds the settings menu as constant data and looks items up in it. SettingMenuTable lists the
 * categories, each category points to its array of items, and an item with a value table points to
 * rows of setting id, value and text number. The arrays are therefore defined from the bottom up:
 * values first, then items, then the menu. SettingItemAt is the bounds-checked way in. Only the
 * record items and the two voltage tables are visible outside by name, so that an item's table can
 * be exchanged.
 */
#include "setting_tables.h"

namespace {


// Each row gives the setting id, the value and the text number. A stored value is used as the
// index, so rows can't be reordered or left out: value 2 of setting 0 finds text 91 at index 2.
const SettingValueRecord kRecDefinition[] = {{0, 0, 89}, {0, 1, 90}, {0, 2, 91}};
const SettingValueRecord kCutoffTime[] = {{2, 0, 100}, {2, 1, 101}, {2, 2, 102}, {2, 3, 103}, {2, 4, 104}};
const SettingValueRecord kWinterMode[] = {{4, 0, 175}, {4, 1, 176}};
const SettingValueRecord kAutoPark[] = {{3, 0, 105}, {3, 1, 106}};
const SettingValueRecord kParkRearCamera[] = {{6, 0, 187}, {6, 1, 188}};
const SettingValueRecord kNightVision[] = {{20, 0, 199}, {20, 1, 200}};

const SettingValueRecord kSenseDrive[] = {{38, 0, 107}, {38, 1, 108}, {38, 2, 109}, {38, 3, 110}};
const SettingValueRecord kSensePark[] = {{39, 0, 111}, {39, 1, 112}, {39, 2, 113}, {39, 3, 114}};
const SettingValueRecord kFrontMotion[] = {{40, 0, 115}, {40, 1, 116}, {40, 2, 117}, {40, 3, 118}};
// Shares its texts with kFrontMotion; the setting id, 41 against 40, is what keeps the two apart.
const SettingValueRecord kRearMotion[] = {{41, 0, 115}, {41, 1, 116}, {41, 2, 117}, {41, 3, 118}};
const SettingValueRecord kParkType[] = {{42, 0, 157}, {42, 1, 158}};
const SettingValueRecord kEventNotice[] = {{43, 0, 182}, {43, 1, 183}};

const SettingValueRecord kAudioRecord[] = {{118, 0, 140}, {118, 1, 141}};
const SettingValueRecord kAudioGuide[] = {{119, 0, 142}, {119, 1, 143}};
const SettingValueRecord kSpeakerVolume[] = {{120, 0, 144}, {120, 1, 145}, {120, 2, 146}};
const SettingValueRecord kMicVolume[] = {{121, 0, 189}, {121, 1, 190}, {121, 2, 191}};

const SettingValueRecord kBrightness[] = {{92, 0, 127}, {92, 1, 128}, {92, 2, 129}};
const SettingValueRecord kOffInterval[] = {{93, 0, 130}, {93, 1, 131}, {93, 2, 132}, {93, 3, 133}};
const SettingValueRecord kScreenSaver[] = {{99, 0, 169}, {99, 1, 170}};
const SettingValueRecord kRearLocation[] = {{94, 0, 149}, {94, 1, 150}, {94, 2, 151}, {94, 3, 152}};
const SettingValueRecord kLedDrive[] = {{96, 0, 134}, {96, 1, 135}, {96, 2, 136}};
const SettingValueRecord kLedPark[] = {{97, 0, 134}, {97, 1, 135}, {97, 2, 136}};

// "SD allocation": the store keeps 1 for event first and 2 for park first,
// so value 1 shows "Event priority" (174) and 2 "Parking priority" (173).
const SettingValueRecord kSdAllocation[] = {{114, 0, 172}, {114, 1, 174}, {114, 2, 173}};
// Value and setting id are the same in all four rows, so only the row's position tells the folders
// apart.
const SettingValueRecord kFolderInit[] = {{-1, 0, 177}, {-1, 0, 178}, {-1, 0, 179}, {-1, 0, 180}};

const SettingValueRecord kTimeSync[] = {{128, 0, 147}, {128, 1, 148}};
// Fills the zone rows at compile time; the last of the 39 is {129, 38, 0}. The text number is 0
// throughout, as a zone's label is an offset formatted from its index.
struct TimeZoneValues {
    SettingValueRecord v[SETTING_TIME_ZONE_COUNT];
    constexpr TimeZoneValues() : v{}
    {
        for (int i = 0; i < SETTING_TIME_ZONE_COUNT; ++i) v[i] = SettingValueRecord{129, i, 0};
    }
};
constexpr TimeZoneValues kTimeZone{};

// The texts run backwards, value 0 with 121 and value 1 with 120, while the values still stand at
// their own index. kStopGo does the same.
const SettingValueRecord kLdws[] = {{61, 0, 121}, {61, 1, 120}};
const SettingValueRecord kLdwsSense[] = {{64, 0, 196}, {64, 1, 197}, {64, 2, 198}};
const SettingValueRecord kStopGo[] = {{62, 0, 125}, {62, 1, 124}};

// Takes the count from the table itself, so adding a value row needs no second edit. TABLE must be
// a real array, as sizeof on a pointer would give a wrong count. kSenseDrive yields 4.
#define BB_ITEM(ROW, KIND, TEXT, TABLE)                        \
    {                                                          \
        ROW, KIND, sizeof TABLE / sizeof TABLE[0], TEXT, TABLE \
    }
// For items that open a page or start an action: no values, so the count is 0 and the pointer
// null.
#define BB_ACTION(ROW, KIND, TEXT)  \
    {                               \
        ROW, KIND, 0, TEXT, nullptr \
    }

// ROW repeats the item's position in the array, here and in the arrays below, so inserting an item
// means renumbering those after it.
SettingItemRecord kEventItems[] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 42, kSenseDrive),  BB_ITEM(1, SETTING_KIND_VALUE, 43, kSensePark),
    BB_ITEM(2, SETTING_KIND_VALUE, 68, kFrontMotion), BB_ITEM(3, SETTING_KIND_VALUE, 67, kRearMotion),
    BB_ITEM(4, SETTING_KIND_VALUE, 61, kParkType),    BB_ITEM(5, SETTING_KIND_VALUE, 73, kEventNotice),
};
SettingItemRecord kAudioItems[] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 50, kAudioRecord),
    BB_ITEM(1, SETTING_KIND_VALUE, 51, kAudioGuide),
    BB_ITEM(2, SETTING_KIND_VALUE, 52, kSpeakerVolume),
    BB_ITEM(3, SETTING_KIND_VALUE, 78, kMicVolume),
};
SettingItemRecord kScreenItems[] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 45, kBrightness),  BB_ITEM(1, SETTING_KIND_VALUE, 46, kOffInterval),
    BB_ITEM(2, SETTING_KIND_VALUE, 70, kScreenSaver), BB_ITEM(3, SETTING_KIND_VALUE, 59, kRearLocation),
    BB_ITEM(4, SETTING_KIND_VALUE, 75, kLedDrive),    BB_ITEM(5, SETTING_KIND_VALUE, 76, kLedPark),
    BB_ACTION(6, SETTING_KIND_TOUCH_CALIBRATION, 47),
};
SettingItemRecord kMemoryItems[] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 72, kSdAllocation),
    BB_ITEM(1, SETTING_KIND_FOLDER_INIT, 71, kFolderInit),
    BB_ACTION(2, SETTING_KIND_FORMAT, 24),
};
SettingItemRecord kTimeItems[] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 53, kTimeSync),
    {1, SETTING_KIND_VALUE, SETTING_TIME_ZONE_COUNT, 54, kTimeZone.v},
    BB_ACTION(2, SETTING_KIND_TIME, 55),
};
SettingItemRecord kAdasItems[] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 82, kLdws),
    BB_ITEM(1, SETTING_KIND_VALUE, 87, kLdwsSense),
    BB_ITEM(2, SETTING_KIND_VALUE, 84, kStopGo),
    BB_ACTION(3, SETTING_KIND_ADAS_CALIBRATION, 85),
};
SettingItemRecord kInfoItems[] = {
    BB_ACTION(0, SETTING_KIND_SYSTEM_INFO, 35),
};

}  // namespace

const SettingValueRecord SettingVoltageTable12[4] = {{1, 0, 92}, {1, 1, 93}, {1, 2, 94}, {1, 3, 95}};
// Same setting and same values 0 to 3 as SettingVoltageTable12, only the texts differ (96 to 99
// instead of 92 to 95). Exchanging the tables therefore leaves a stored value valid.
const SettingValueRecord SettingVoltageTableOther[4] = {{1, 0, 96}, {1, 1, 97}, {1, 2, 98}, {1, 3, 99}};

SettingItemRecord SettingRecordItems[7] = {
    BB_ITEM(0, SETTING_KIND_VALUE, 38, kRecDefinition), {1, SETTING_KIND_VALUE, 4, 39, SettingVoltageTable12},
    BB_ITEM(2, SETTING_KIND_VALUE, 40, kCutoffTime),    BB_ITEM(3, SETTING_KIND_VALUE, 69, kWinterMode),
    BB_ITEM(4, SETTING_KIND_VALUE, 41, kAutoPark),      BB_ITEM(5, SETTING_KIND_VALUE, 77, kParkRearCamera),
    BB_ITEM(6, SETTING_KIND_VALUE, 88, kNightVision),
};

// The item counts are written by hand and must equal the array lengths, because SettingItemAt
// relies on them; one too many would read past the array.
const SettingMenuRecord SettingMenuTable[SETTING_CATEGORY_COUNT] = {
    {0, SETTING_KIND_LIST, 7, 15, SettingRecordItems}, {1, SETTING_KIND_LIST, 6, 22, kEventItems},
    {2, SETTING_KIND_LIST, 4, 19, kAudioItems},        {3, SETTING_KIND_LIST, 7, 17, kScreenItems},
    {4, SETTING_KIND_LIST, 3, 18, kMemoryItems},       {5, SETTING_KIND_LIST, 3, 20, kTimeItems},
    {6, SETTING_KIND_LIST, 4, 16, kAdasItems},         {7, SETTING_KIND_SYSTEM_INFO, 1, 21, kInfoItems},
};

// SettingItemAt(0, 1) gives the voltage item, while (7, 1) gives null because category 7 has a
// single item. The pointer leads into the live table, so a changed voltage table shows through it.
const SettingItemRecord* SettingItemAt(int category, int row)
{
    if (category < 0 || category >= SETTING_CATEGORY_COUNT) return nullptr;
    const SettingMenuRecord& c = SettingMenuTable[category];
    if (row < 0 || row >= c.itemCount) return nullptr;
    return &c.items[row];
}
