// The settings menu's navigation record and the draw functions of its pages:
// the page arrows (disabled at the ends), the category rows (an item's title
// and its current value) and the value rows (the stored value in a larger
// font), and the time page's fields. The page builders hand the record to
// the draw functions with SetSettingListInfo; everything runs on the GUI's
// IPC thread.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <ctime>

#include "gui_resource.h"
#include "setting_tables.h"

struct SettingListInfo {
    int32_t mainIndex;  // the category shown
    int32_t listIndex;  // category page: its first row (a multiple of 5); value page: the item edited
    int32_t listPage;
    int32_t listTotal;
    int32_t itemIndex;  // value page: its first row
    int32_t itemPage;
    int32_t itemTotal;
    SettingMenuRecord category;
};

void SetSettingListInfo(SettingListInfo* info);
SettingListInfo* GetSettingListInfo(void);

// The value table the item at `listIndex` of the current category uses, or null.
const SettingItemRecord* SettingListCurrentItem(const SettingListInfo& info);

// The time page's edited time.
void SetTimeSetValue(struct tm value);
void GetTimeSetValue(struct tm* value);

// "+09:00" / "-03:30" of a time zone index; false (text "") for an index
// outside the zone list.
bool FormatTimeZoneOffset(int index, char* text, size_t size);

int DrawListPageButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawItemPageButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawSettingListRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawSettingValueRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawTimeSetValue(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
