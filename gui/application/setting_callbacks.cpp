/*
 * Draws the components of the settings windows: list rows, value rows, page buttons and the date
 * and time fields. Each callback gets a component record, combines its id with the scroll position
 * in g_info to find the entry it stands for, and draws that entry or an empty-row image. The
 * screen must therefore publish its list state with SetSettingListInfo, and the edited time with
 * SetTimeSetValue, before drawing. The row and field callbacks hand their draw result to UpdateIf
 * together with the box to refresh.
 */
#include "setting_callbacks.h"

#include <cstdio>
#include <cstdlib>

#include "gui_api.h"
#include "gui_context.h"
#include "gui_window.h"
#include "settings.h"
#include "settings_access.h"
#include "window_draw.h"

using namespace gui_draw;

namespace {

constexpr int kUpDisabled = 186, kDownDisabled = 189;
constexpr int kListRowNone = 175, kValueRowNone = 178;
constexpr int kProceedText = 192;
constexpr int kTimeZoneSetting = 129;
constexpr int kChosenFontSize = 24;
constexpr int kYearField = 1117;

// Borrowed from the caller of SetSettingListInfo and read at each drawing, so it must stay alive
// while set. Changes made in that record show at the next draw without setting it again.
SettingListInfo* g_info = nullptr;
struct tm g_timeSet {};

// The component with `upId` is the up button; any other id is treated as the down button. Each is
// drawn in its disabled image when there is nothing further in its direction.
int PageButton(SDL_Surface* surface, void* record, int look, int update, int upId, int index, int page, int total)
{
    auto* m = static_cast<ImageInfo*>(record);
    const int own = FocusedLook(look) ? m->focusImage : m->image;
    int image = own;
    if (m->id == upId) {
        if (index < 1) image = kUpDisabled;
    } else if (!(total > page && total > page + index)) {
        // Down stays enabled only while entries follow the shown page. With total 10 and page 4,
        // index 4 gives 10 > 8 and is enabled, while index 8 gives 10 > 12 and is disabled.
        image = kDownDisabled;
    }
    const int result = DrawImageAt(surface, image, m->x, m->y);
    return UpdateIf(surface, update, ComponentBox(m), result);
}

// The stored value's entry of a value table, or null (logged) when the
// value lies outside the table.
const SettingValueRecord* StoredEntry(const SettingItemRecord& item)
{
    // The first entry names the setting for the whole table, so `values` must be non-null and hold
    // at least one entry; DrawSettingListRow checks this before calling. The stored value is then
    // used as a position in the table, which requires the entries to be ordered by value from 0.
    const int id = item.values[0].settingId;
    const int v = GetSettingValue(id);
    if (v < 0 || v >= item.valueCount) {
        GuiLog(-1, "[ListSetting] setting %d holds %d, outside its %d values\n", id, v, item.valueCount);
        return nullptr;
    }
    return &item.values[v];
}

}  // namespace

void SetSettingListInfo(SettingListInfo* info)
{
    g_info = info;
}

SettingListInfo* GetSettingListInfo(void)
{
    return g_info;
}

const SettingItemRecord* SettingListCurrentItem(const SettingListInfo& info)
{
    // The index is checked against the category's real item count, so a stale or negative
    // listIndex yields null instead of a read outside the array.
    if (!info.category.items || info.listIndex < 0 || info.listIndex >= info.category.itemCount) return nullptr;
    return &info.category.items[info.listIndex];
}

void SetTimeSetValue(struct tm value)
{
    g_timeSet = value;
}

void GetTimeSetValue(struct tm* value)
{
    if (value) *value = g_timeSet;
}

bool FormatTimeZoneOffset(int index, char* text, size_t size)
{
    int seconds = 0;
    if (GetTimeZoneListValue(index, &seconds) < 0) {
        GuiLog(-1, "[ListSetting] time zone %d is not in the zone list\n", index);
        // The text is emptied on failure, so a caller that ignores the result does not print an
        // uninitialised buffer. A size of zero leaves the buffer untouched.
        if (size) text[0] = '\0';
        return false;
    }
    const int minutes = seconds / 60;
    // The sign is printed separately, so hours and minutes are split from the absolute value.
    // 19800 seconds become 330 minutes and "+05:30"; -12600 become -210 and "-03:30".
    const int a = std::abs(minutes);
    std::snprintf(text, size, "%c%02d:%02d", minutes >= 0 ? '+' : '-', a / 60, a % 60);
    return true;
}

int DrawListPageButton(SDL_Surface* surface, FontTable*, void* record, int look, int update)
{
    // A default record stands in while no list is set, so the button can be drawn without a null
    // check further down.
    const SettingListInfo i = g_info ? *g_info : SettingListInfo{};
    return PageButton(surface, record, look, update, 1444, i.listIndex, i.listPage, i.listTotal);
}

int DrawItemPageButton(SDL_Surface* surface, FontTable*, void* record, int look, int update)
{
    const SettingListInfo i = g_info ? *g_info : SettingListInfo{};
    return PageButton(surface, record, look, update, 1455, i.itemIndex, i.itemPage, i.itemTotal);
}

int DrawSettingListRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    const SettingListInfo* info = g_info;
    // Component ids count up from 1434 for the top row, so with listIndex 4 the component 1436
    // shows row 6.
    const int row = info ? info->listIndex + b->id - 1434 : -1;
    // The row has to lie within both the list total and the item array, as the two counts are held
    // separately. Rows past the end get the empty image, which also covers what an earlier page
    // left there.
    if (!info || row < 0 || row >= info->listTotal || !info->category.items || row >= info->category.itemCount) {
        const int result = DrawImageAt(surface, kListRowNone, b->x, b->y);
        return UpdateIf(surface, update, ComponentBox(b), result);
    }
    const bool focused = FocusedLook(look);
    DrawImageAt(surface, focused ? b->focusImage : b->image, b->x, b->y);
    TTF_Font* font = FontOf(fonts, b->fontSize);
    const SettingItemRecord& item = info->category.items[row];
    GuiDrawUnicodeStringAlign(surface, GuiMakeRect(b->textX, b->textY, b->textW, b->textH), font, GetString(item.text),
                              TextColour(focused ? b->focusTextColor : b->textColor), b->valign, b->halign);
    const SDL_Rect valueBox = GuiMakeRect(b->x + 222, b->textY, 170, b->textH);
    // The value column uses the focus text colour whether or not the row is focused; only the
    // item's title changes colour with focus.
    const Uint32 valueColour = TextColour(b->focusTextColor);
    int result = 0;
    // The order matters: the pointer and count are tested before values[0] is read. An item
    // without a stored setting shows the fixed string kProceedText in place of a value.
    if (!item.values || item.valueCount < 1 || item.values[0].settingId == -1) {
        // The row image is already drawn at this point, so if a later branch finds no valid value,
        // the row simply appears with its value column blank and the result stays 0.
        result = GuiDrawUnicodeStringAlign(surface, valueBox, font, GetString(kProceedText), valueColour, 1, 0);
    } else if (item.values[0].settingId == kTimeZoneSetting) {
        // Time zones are handled before the general case because their text is computed from the
        // zone's offset, not taken from the value table. Sixteen bytes leave ample room for a text
        // such as "+05:30".
        char text[16];
        if (FormatTimeZoneOffset(GetSettingValue(kTimeZoneSetting), text, sizeof text))
            result = GuiDrawStringAlign(surface, valueBox, font, text, valueColour, 1, 0);
    } else if (const SettingValueRecord* entry = StoredEntry(item)) {
        result = GuiDrawUnicodeStringAlign(surface, valueBox, font, GetString(entry->text), valueColour, 1, 0);
    }
    return UpdateIf(surface, update, ComponentBox(b), result);
}

int DrawSettingValueRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    const SettingListInfo* info = g_info;
    const SettingItemRecord* item = info ? SettingListCurrentItem(*info) : nullptr;
    // Value rows count up from id 1450 and scroll by itemIndex, so with itemIndex 3 the component
    // 1452 shows value 5. The item they belong to is the one at listIndex in the item list.
    const int row = info ? info->itemIndex + b->id - 1450 : -1;
    if (!item || !item->values || row < 0 || row >= info->itemTotal || row >= item->valueCount) {
        const int result = DrawImageAt(surface, kValueRowNone, b->x, b->y);
        return UpdateIf(surface, update, ComponentBox(b), result);
    }
    const bool focused = FocusedLook(look);
    DrawImageAt(surface, focused ? b->focusImage : b->image, b->x, b->y);
    const SettingValueRecord& entry = item->values[row];
    int fontSize = b->fontSize;
    // The value now in force is marked by drawing it at size 24 instead of the row's own size.
    // Here the stored setting is compared with the entry's `value`, not with its position, and a
    // negative setting id is not looked up at all.
    if (entry.settingId >= 0 && GetSettingValue(entry.settingId) == entry.value) fontSize = kChosenFontSize;
    TTF_Font* font = FontOf(fonts, fontSize);
    const SDL_Rect box = GuiMakeRect(b->textX, b->textY, b->textW, b->textH);
    const Uint32 colour = TextColour(focused ? b->focusTextColor : b->textColor);
    int result = 0;
    if (entry.settingId == kTimeZoneSetting) {
        char text[16];
        // For time zones the row number itself is the index into the zone list.
        if (FormatTimeZoneOffset(row, text, sizeof text))
            result = GuiDrawStringAlign(surface, box, font, text, colour, b->valign, b->halign);
    } else {
        result = GuiDrawUnicodeStringAlign(surface, box, font, GetString(entry.text), colour, b->valign, b->halign);
    }
    return UpdateIf(surface, update, ComponentBox(b), result);
}

int DrawTimeSetValue(SDL_Surface* surface, FontTable* fonts, void* record, int, int update)
{
    auto* b = static_cast<ButtonInfo*>(record);
    const SDL_Rect box = GuiMakeRect(b->textX, b->textY, b->textW, b->textH);
    // The background is filled before any text so that the previous digits do not show through the
    // new ones.
    GuiDrawFillRect(surface, box, GetColor(surface, b->bgColor));
    // Fields 1117 to 1121: year (four digits), month, day, hour and minute.
    const int field = b->id - kYearField;
    // struct tm counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon of 0
    // are shown as 2024 and 01.
    const int values[5] = {g_timeSet.tm_year + 1900, g_timeSet.tm_mon + 1, g_timeSet.tm_mday, g_timeSet.tm_hour,
                           g_timeSet.tm_min};
    char text[16] = "";
    // The width passed for * pads with zeros to four digits for the year and two for the rest. A
    // component id outside the five fields leaves the text empty, and then only the background is
    // drawn.
    if (field >= 0 && field < 5) std::snprintf(text, sizeof text, "%0*d", field == 0 ? 4 : 2, values[field]);
    int result = 0;
    if (text[0])
        result = GuiDrawStringAlign(surface, box, FontOf(fonts, b->fontSize), text, TextColour(b->textColor), b->valign,
                                    b->halign);
    return UpdateIf(surface, update, box, result);
}
