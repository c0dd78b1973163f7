// The settings menu's actions beyond plain values: change confirmations,
// card format, folder initialization, system information and
// initialization, the time page and the ADAS region page.
#include <cstdio>
#include <cstring>

#include "bbclock.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "list_setting.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"
#include "window_layouts.h"
#include "window_records.h"

using namespace gui_records;

namespace {

// Event ids of the popup and page buttons, as OnActionEvent matches them. Some take part in
// arithmetic and can't be renumbered alone: the three card choices must stay consecutive, because
// the handler subtracts SD_SELECT_POPUP_ID_0 to get 0, 1 or 2, and the time page's adjust ids must
// stay in down/up pairs counted from TIME_FIRST_ADJUST.
enum {
    FORMAT_POPUP_ID_YES = 400,
    FORMAT_POPUP_ID_NO = 401,
    FOLDER_EMPTY_POPUP_ID_YES = 404,
    FOLDER_EMPTY_POPUP_ID_NO = 405,
    SD_SELECT_POPUP_ID_0 = 406,
    SD_SELECT_POPUP_ID_1 = 407,
    SD_SELECT_POPUP_ID_2 = 408,
    SD_SELECT_POPUP_ID_CANCEL = 409,
    BITRATE_YES = 552,
    BITRATE_NO = 553,
    MANAGE_YES = 912,
    MANAGE_NO = 913,
    ASSIGN_YES = 951,
    ASSIGN_NO = 952,
    ASSIGN_RESET_YES = 953,
    ASSIGN_RESET_NO = 954,
    TIME_FIRST_ADJUST = 1126,
    TIME_LAST_ADJUST = 1135,
    // Ids 1136 to 1143 are swallowed: OnActionEvent reports them as handled and does nothing.
    TIME_LAST_UNUSED = 1143,
    TIME_LIVE = 1144,
    TIME_BACK = 1145,
    SYS_INFO_INIT = 1400,
    SYS_INFO_BACK = 1403,
    SYS_INFO_YES = 1406,
    SYS_INFO_NO = 1407,
    SYS_INFO_KS_CHANGE = 1410,
    SYS_INFO_KS_DELETE = 1411,
    SYS_INFO_FORMAT_YES = 1412,
    SYS_INFO_FORMAT_NO = 1413,
    WARNING_SAVE = 1233,
    WARNING_CANCEL = 1236,
    WARNING_HORIZON_UP = 1238,
    WARNING_HORIZON_DOWN = 1239,
    WARNING_BONNET_UP = 1241,
    WARNING_BONNET_DOWN = 1242,
    WARNING_CENTER_LEFT = 1243,
    WARNING_CENTER_RIGHT = 1244,
};

// Setting ids, not events. 0 and 114 are the ids that kRecDefinition and kSdAllocation carry in
// setting_tables.cpp, so a change there has to be matched here.
constexpr int kBitrate = 0, kMemoryManage = 112, kMemoryAssign = 114, kMarkReset = 95;
// The order counts: m_adasRegion[i] holds the value of kAdasSettings[i].
constexpr int kAdasSettings[3] = {57, 59, 60};
// The field buttons run from 1117 in the order year, month, day, hour, minute, which puts the day
// at 1117 + 2 = 1119.
constexpr int kYearField = 1117, kDayField = 1119;

// The name each action's line gives it ("Event : <name>").
const GuiNamedId kActionNames[] = {
    {BITRATE_YES, "SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_YES"},
    {BITRATE_NO, "SETTING_RECORD_VALUE_ID_BITRATE_FORMAT_POPUP_ID_NO"},
    {ASSIGN_YES, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_YES"},
    {ASSIGN_NO, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_FORMAT_POPUP_ID_NO"},
    {MANAGE_YES, "SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_YES"},
    {MANAGE_NO, "SETTING_MEMORY_VALUE_ID_MANAGE_FORMAT_POPUP_ID_NO"},
    {ASSIGN_RESET_YES, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_YES"},
    {ASSIGN_RESET_NO, "SETTING_MEMORY_VALUE_ID_ASSIGN_MEMORY_RESET_POPUP_ID_NO"},
    GUI_NAMED(SD_SELECT_POPUP_ID_0),
    GUI_NAMED(SD_SELECT_POPUP_ID_1),
    GUI_NAMED(SD_SELECT_POPUP_ID_2),
    GUI_NAMED(SD_SELECT_POPUP_ID_CANCEL),
    GUI_NAMED(FORMAT_POPUP_ID_YES),
    GUI_NAMED(FORMAT_POPUP_ID_NO),
    GUI_NAMED(FOLDER_EMPTY_POPUP_ID_YES),
    GUI_NAMED(FOLDER_EMPTY_POPUP_ID_NO),
    {SYS_INFO_INIT, "SETTING_SYS_INFO_ID_INIT"},
    {SYS_INFO_BACK, "SETTING_SYS_INFO_ID_BACK"},
    {SYS_INFO_YES, "SETTING_SYS_INFO_ID_YES"},
    {SYS_INFO_NO, "SETTING_SYS_INFO_ID_NO"},
    {SYS_INFO_FORMAT_YES, "SETTING_SYS_INFO_ID_FORMAT_POPUP_YES"},
    {SYS_INFO_FORMAT_NO, "SETTING_SYS_INFO_ID_FORMAT_POPUP_NO"},
    {SYS_INFO_KS_CHANGE, "SETTING_SYS_INFO_ID_KS_CHANGE"},
    {SYS_INFO_KS_DELETE, "SETTING_SYS_INFO_ID_KS_DELETE"},
    {TIME_BACK, "SETTING_TIME_VALUE_ID_TIME_BACK"},
    {TIME_LIVE, "SETTING_TIME_VALUE_ID_TIME_LIVE"},
    {WARNING_HORIZON_UP, "SETTING_WARNING_VALUE_ID_HORIZON_UP"},
    {WARNING_HORIZON_DOWN, "SETTING_WARNING_VALUE_ID_HORIZON_DOWN"},
    {WARNING_BONNET_UP, "SETTING_WARNING_VALUE_ID_BONNET_UP"},
    {WARNING_BONNET_DOWN, "SETTING_WARNING_VALUE_ID_BONNET_DOWN"},
    {WARNING_CENTER_LEFT, "SETTING_WARNING_VALUE_ID_CENTER_LEFT"},
    {WARNING_CENTER_RIGHT, "SETTING_WARNING_VALUE_ID_CENTER_RIGHT"},
    {WARNING_CANCEL, "SETTING_WARNING_VALUE_ID_CANCEL"},
    {WARNING_SAVE, "SETTING_WARNING_VALUE_ID_SAVE"},
};

// Takes the full year, so a caller adds 1900 to tm_year first. 2000 and 2024 are leap years, 2100
// is not.
bool Leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days in t's month, leap years included: tm_mon 1 with tm_year 124 (2024) gives 29. A month
// outside 0 to 11 counts as January, which keeps the index inside the table.
int MonthLength(const struct tm& t)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    return mon == 1 && Leap(t.tm_year + 1900) ? 29 : kDays[mon];
}

}  // namespace

// Steps one field of t for an arrow event and returns the id of the field button to redraw, or 0
// with t untouched when the event is no arrow. Event 1129 gives index (1129 - 1126) / 2 = 1 with
// remainder 1, so the month goes up and 1118 is returned. Nothing carries into the next field:
// hour 23 goes up to 0 of the same day.
int AdjustTimeSet(struct tm* t, int event)
{
    if (event < TIME_FIRST_ADJUST || event > TIME_LAST_ADJUST) return 0;
    // Year (2020 to 2030), month, day, hour and minute, each a down and an
    // up event, in the order of their fields; each wraps around its range
    // (0 as the top: the month's length).
    static const struct {
        // A pointer to member lets the one stepping rule below serve all five fields.
        int tm::*value;
        int low, high;
    } kFields[] = {{&tm::tm_year, 120, 130},
                   {&tm::tm_mon, 0, 11},
                   {&tm::tm_mday, 1, 0},
                   {&tm::tm_hour, 0, 23},
                   {&tm::tm_min, 0, 59}};
    const int index = (event - TIME_FIRST_ADJUST) / 2;
    const bool up = (event - TIME_FIRST_ADJUST) % 2 == 1;
    const auto& field = kFields[index];
    int& v = t->*field.value;
    // Only the day has 0 here, so its top follows the month being edited: in April, 30 goes up to
    // 1 and 1 goes down to 30.
    const int high = field.high > 0 ? field.high : MonthLength(*t);
    if (up)
        v = v >= high ? field.low : v + 1;
    else
        v = v <= field.low ? high : v - 1;
    // A year or month changed: the day stays within the month.
    if (index < 2 && t->tm_mday > MonthLength(*t)) t->tm_mday = MonthLength(*t);
    return kYearField + index;
}

// Builds the time page from the list frame, the background images, five columns of arrows and five
// field buttons. The window holds no time itself: DrawTimeSetValue draws the fields, and the
// edited time is published separately through SetTimeSetValue. The window comes from new and
// passes to the caller.
CWindowBase* BuildTimesetWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    auto* w = new CWindowBase(0, "Timeset Value", x, y, width, height, surface, fonts);
    auto image = [w](const ImageInfo& m) { w->AddComponent(GUI_COMPONENT_IMAGE, &m); };
    AddListPageFrame(w, 480, 320, 1431, 17, 55, TIME_LIVE, TIME_BACK);
    image(Image(-1, 417, 118, 60, 48, 186, 186));
    image(Image(-1, 417, 195, 60, 48, 189, 189));
    image(Image(-1, 5, 143, 413, 71, 190, 190));
    // Year, month, day, hour and minute: the column's arrows and its field.
    static const struct {
        int x, w, upImage, downImage, fieldX, fieldW;
    } kColumns[] = {{5, 92, 191, 201, 6, 89},
                    {97, 80, 193, 203, 99, 76},
                    {177, 80, 195, 205, 179, 76},
                    {257, 80, 197, 207, 259, 76},
                    {337, 80, 199, 209, 338, 76}};
    for (int c = 0; c < 5; ++c) {
        // These ids must agree with the decoding in AdjustTimeSet. For the day, c = 2 gives up
        // 1131 and down 1130, and (1131 - 1126) / 2 is 2 again.
        const int up = 1127 + 2 * c, down = 1126 + 2 * c;
        // The table holds only the first image of each arrow's pair; the second is the next
        // number, as 191 and 192 for the year's up arrow.
        image(Image(up, kColumns[c].x, 100, kColumns[c].w, 43, kColumns[c].upImage, kColumns[c].upImage + 1, up));
        image(
            Image(down, kColumns[c].x, 214, kColumns[c].w, 45, kColumns[c].downImage, kColumns[c].downImage + 1, down));
    }
    for (int f = 0; f < 5; ++f) {
        ButtonInfo b =
            Button(kYearField + f, 0, 0, 0, 0, -1, -1,
                   {kColumns[f].fieldX, 179, kColumns[f].fieldW, 20, 20, 40, 40, -1, 1, 1}, -1, 39, DrawTimeSetValue);
        b.image = b.focusImage = 0;
        b.imageX = b.imageY = 0;
        w->AddComponent(GUI_COMPONENT_BUTTON, &b);
    }
    return w;
}

// Works out the card selector that the next format request carries: 2 when sdReady is above 1,
// otherwise 0, which also covers a status record that is still null.
void CListSetting::FormatSelector()
{
    m_formatSD = m_tarskInfo && m_tarskInfo->sdReady > 1 ? 2 : 0;
}

// Called ahead of the format, reset, init and folder requests and of calibration, so that neither
// timer is left running behind a wait notice or another screen.
void CListSetting::KillTimers()
{
    KillTimer(GUI_TIMER_ID_SETTING_EXIT);
    KillTimer(GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE);
}

void CListSetting::ShowPopup(CWindowBase* window)
{
    ShowWindow(window);
}

// First half of a setting change that needs a yes. The new value is only parked in m_pendingValue:
// OnActionEvent stores it when the yes event arrives, and a no leaves the setting as it was. The
// card selector is worked out here, ready for the format that a yes may start.
void CListSetting::AskConfirm(int position, CWindowBase* popup)
{
    m_pendingValue = position;
    FormatSelector();
    ShowPopup(popup);
}

void CListSetting::ShowBitrateChangePopup(int position)
{
    AskConfirm(position, BuildRecDefinitionConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, 0,
                                                        BITRATE_YES, BITRATE_NO));
}

void CListSetting::ShowMemoryAssignChangePopup(int position)
{
    AskConfirm(position, BuildMemoryAllocConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h,
                                                      ASSIGN_YES, ASSIGN_NO));
}

// A yes stores the value in setting 112 and goes on to StartFormat, so this change shows the plain
// format wait notice and has no start function of its own.
void CListSetting::ShowMemoryManageChangePopup(int position)
{
    AskConfirm(position, BuildFormatConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, MANAGE_YES,
                                                 MANAGE_NO));
}

// Shows the same popup as ShowMemoryAssignChangePopup but under its own ids, because this yes ends
// in a system reset request instead of a card format.
void CListSetting::ShowMemoryAssignResetPopup(int position)
{
    AskConfirm(position, BuildMemoryAllocConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h,
                                                      ASSIGN_RESET_YES, ASSIGN_RESET_NO));
}

// Second half shared by the format actions. Changed settings are saved before the request goes
// out, and the timers stop before the notice appears. m_formatSD must be set by now, whether by
// FormatSelector, by the card choice or by the SYS_INFO_FORMAT_YES case.
void CListSetting::StartFormatWith(CWindowBase* notice)
{
    SaveSettingIfChanged();
    KillTimers();
    ShowPopup(notice);
    Log(0, "%s ------> SD%d Format Request.\n", m_name, m_formatSD);
    GuiParamCommand(GUI_MSG_ID_UI_SD_FORMAT_START_REQUEST, m_formatSD);
}

void CListSetting::StartBitrateFormat()
{
    StartFormatWith(BuildRecDefinitionChangedPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

void CListSetting::StartMemoryAssignFormat()
{
    StartFormatWith(BuildMemoryAllocChangedPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

void CListSetting::StartFormat()
{
    StartFormatWith(BuildFormatWaitPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

// Follows the pattern of StartFormatWith but asks for a reset, so no card selector is sent. The
// save has to stay ahead of the request, or the reset could overtake the new value.
void CListSetting::StartMemoryAssignReset()
{
    KillTimers();
    ShowPopup(BuildMemoryAllocChangedPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    SaveSettingIfChanged();
    Log(0, "%s ------> System Reset Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_SETTING_RESET_REQUEST);
}

// Picks no card itself: m_formatSD must already hold the choice, as it does after one of the
// SD_SELECT_POPUP_ID events.
void CListSetting::ShowFormatPopup()
{
    ShowPopup(BuildFormatConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, FORMAT_POPUP_ID_YES,
                                      FORMAT_POPUP_ID_NO));
}

void CListSetting::ShowSDSelectPopup()
{
    ShowPopup(BuildSdSelectPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, SD_SELECT_POPUP_ID_0,
                                 SD_SELECT_POPUP_ID_1, SD_SELECT_POPUP_ID_2, SD_SELECT_POPUP_ID_CANCEL));
}

// The yes event carries no folder number, so the number waits in m_folderIndex until
// StartFolderEmpty sends it.
void CListSetting::ShowFolderEmptyPopup(int folder)
{
    m_folderIndex = folder;
    ShowPopup(BuildFolderInitConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, folder));
}

void CListSetting::StartFolderEmpty()
{
    KillTimers();
    ShowPopup(BuildFolderInitWaitPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    Log(0, "%s ------> Folder Empty Request.\n", m_name);
    GuiParamCommand(GUI_MSG_ID_UI_SD_FOLDER_EMPTY_REQUEST, m_folderIndex);
}

void CListSetting::ShowSystemInfoPage()
{
    ShowWindow(BuildSystemInfoWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    m_exited = 0;
}

// Stops only the system information update while the question is up; the exit timer keeps running,
// unlike after KillTimers. A no builds the page anew through ShowSystemInfoPage.
void CListSetting::ShowSystemInitPopup()
{
    KillTimer(GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE);
    ShowPopup(BuildSystemInitConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

void CListSetting::ShowInitFormatPopup()
{
    ShowPopup(BuildFormatConfirmPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, SYS_INFO_FORMAT_YES,
                                      SYS_INFO_FORMAT_NO));
}

// Reached directly from the yes when the card layout is at its defaults. The changed flag and the
// settings update are cleared after setting 95 is stored and before the request is sent, so this
// screen has no change of its own left to save over the initialization.
void CListSetting::StartSystemInit()
{
    KillTimers();
    SaveSettingValue(kMarkReset, GetSettingDefaultValue(kMarkReset));
    ShowPopup(BuildSystemInitWaitPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    m_settingChanged = 0;
    ClearSettingUpdate();
    Log(0, "%s ------> System Init Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_SETTING_INIT_REQUEST);
}

void CListSetting::GotoCalibration()
{
    KillTimers();
    GotoCalibrationFromSetting();
}

// Loads the clock into m_timeSet as UTC. A clock in 2009 or earlier (tm_year 109 or less) is
// replaced by 1 January 2015, 12:00 as the starting point. Seconds become 0, as the page has no
// field for them.
void CListSetting::InitTimeSet()
{
    const time_t now = Clock_GetSystemTime();
    struct tm t {};
    gmtime_r(&now, &t);
    if (t.tm_year <= 109) {
        t.tm_year = 115;
        t.tm_mon = 0;
        t.tm_mday = 1;
        t.tm_hour = 12;
        t.tm_min = 0;
    }
    t.tm_sec = 0;
    m_timeSet = t;
    // Passed by value, so the draw side keeps a copy: each later edit of m_timeSet has to be
    // published again, as AdjustTime does.
    SetTimeSetValue(m_timeSet);
}

void CListSetting::ShowTimeSetPage()
{
    ShowWindow(BuildTimesetWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

// Steps the time, publishes it and only then redraws, so that the field is drawn with the new
// value. Setting m_timeChanged is what makes TIME_BACK write the clock; without an adjustment the
// clock is left alone.
void CListSetting::AdjustTime(int event)
{
    Log(1, "Event : SETTING_TIME_VALUE_ID_TIME_YEAR_UP - %d\n", event);
    // Kept from before the step: moving from 31 March to February cuts the day to 28 or 29, and
    // the day's field then needs a redraw besides the month's.
    const int day = m_timeSet.tm_mday;
    const int field = AdjustTimeSet(&m_timeSet, event);
    if (field == 0) return;
    SetTimeSetValue(m_timeSet);
    if (m_window) {
        m_window->Update(GUI_COMPONENT_BUTTON, field, 1);
        if (field != kDayField && m_timeSet.tm_mday != day) m_window->Update(GUI_COMPONENT_BUTTON, kDayField, 1);
    }
    m_timeChanged = 1;
}

// The edited time is UTC, as it was read; a clock that refuses it is no
// change the supervisor should store.
void CListSetting::ApplyTime()
{
    // timegm may normalize the struct it is given, so it works on a copy and m_timeSet stays as
    // edited.
    struct tm t = m_timeSet;
    t.tm_sec = 0;
    // Reads the fields as UTC, the inverse of gmtime_r in InitTimeSet. mktime would shift the
    // result by the local zone.
    const time_t when = timegm(&t);
    // The conversion is tested first, so a failed one never reaches the clock.
    if (when == time_t(-1) || Clock_SetSystemTime(when) != 0) {
        Log(-1, "ApplyTime. The clock was not set to %04d-%02d-%02d %02d:%02d\n", m_timeSet.tm_year + 1900,
            m_timeSet.tm_mon + 1, m_timeSet.tm_mday, m_timeSet.tm_hour, m_timeSet.tm_min);
        return;
    }
    GuiCommand(GUI_MSG_ID_UI_TIME_CHANGE);
}

// Takes copies of the three stored values; WARNING_SAVE later compares the copies with the store
// to see whether there is anything to write.
void CListSetting::ShowAdasRegionPage()
{
    for (int i = 0; i < 3; ++i) m_adasRegion[i] = GetSettingValue(kAdasSettings[i]);
    ShowWindow(BuildAdasCalibrationWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

// Handles the button events of these popups and pages; false tells the caller that the event isn't
// one of them. It works in three stages: the time arrows, then the confirmed changes of
// kConfirmed, then a switch for the rest.
bool CListSetting::OnActionEvent(int eventId)
{
    // Returns to the category and list position that m_info still holds, so the user lands where
    // the popup or page was opened.
    const auto back = [this](int changed) { GotoList(0, changed, m_info.mainIndex, m_info.listIndex); };
    // Has to come before the name lookup: the arrow ids have no entry in kActionNames and would be
    // turned away there.
    if (eventId >= TIME_FIRST_ADJUST && eventId <= TIME_LAST_UNUSED) {
        if (eventId <= TIME_LAST_ADJUST) AdjustTime(eventId);
        return true;
    }
    // The name table is also the gate. An event without a name ends here, so a new action needs an
    // entry in kActionNames as well as its case below.
    const char* name = GuiNameOf(kActionNames, eventId);
    if (!name) return false;
    Log(1, "Event : %s\n", name);
    // A change confirmed: the pending value is stored, then its step runs.
    static const struct {
        int yes;
        int setting;
        void (CListSetting::*start)();
    } kConfirmed[] = {{BITRATE_YES, kBitrate, &CListSetting::StartBitrateFormat},
                      {ASSIGN_YES, kMemoryAssign, &CListSetting::StartMemoryAssignFormat},
                      {MANAGE_YES, kMemoryManage, &CListSetting::StartFormat},
                      {ASSIGN_RESET_YES, kMemoryAssign, &CListSetting::StartMemoryAssignReset}};
    for (const auto& c : kConfirmed)
        if (c.yes == eventId) {
            // Flag and value are set before the step runs, because the steps call
            // SaveSettingIfChanged ahead of their request.
            m_settingChanged = 1;
            SaveSettingValue(c.setting, m_pendingValue);
            (this->*c.start)();
            return true;
        }
    switch (eventId) {
        case BITRATE_NO:
        case ASSIGN_NO:
        case MANAGE_NO:
        case ASSIGN_RESET_NO:
            back(0);
            break;
        case SD_SELECT_POPUP_ID_0:
        case SD_SELECT_POPUP_ID_1:
        case SD_SELECT_POPUP_ID_2:
            // The choice is the distance from the first id: 408 - 406 = 2.
            m_formatSD = eventId - SD_SELECT_POPUP_ID_0;
            ShowFormatPopup();
            break;
        case SD_SELECT_POPUP_ID_CANCEL:
        case FORMAT_POPUP_ID_NO:
        case FOLDER_EMPTY_POPUP_ID_NO:
            back(1);
            break;
        case FORMAT_POPUP_ID_YES:
            StartFormat();
            break;
        case FOLDER_EMPTY_POPUP_ID_YES:
            StartFolderEmpty();
            break;
        case SYS_INFO_INIT:
            ShowSystemInitPopup();
            break;
        case SYS_INFO_BACK:
        case SYS_INFO_FORMAT_NO:
            ShowMainPage(0);
            break;
        case SYS_INFO_YES: {
            // A card layout away from its default needs the card formatted too.
            bool layoutChanged = false;
            for (int id : {kMemoryManage, kBitrate, kMemoryAssign})
                layoutChanged = layoutChanged || GetSettingValue(id) != GetSettingDefaultValue(id);
            if (layoutChanged)
                ShowInitFormatPopup();
            else
                StartSystemInit();
            break;
        }
        case SYS_INFO_NO:
            ShowSystemInfoPage();
            break;
        case SYS_INFO_FORMAT_YES:
            // The defaults go in before StartFormat, whose save then comes ahead of the format
            // request. The selector is set to 2 outright, without asking FormatSelector.
            MakeDefaultSetting();
            SetSettingUpdate();
            m_formatSD = 2;
            StartFormat();
            break;
        case SYS_INFO_KS_CHANGE:
            GotoKSIntegrityFromSetting(2);
            break;
        case SYS_INFO_KS_DELETE:
            GotoKSIntegrityFromSetting(1);
            break;
        case TIME_BACK:
            if (m_timeChanged) {
                // Cleared before the attempt, so a time the clock refused isn't tried again at the
                // next back event.
                m_timeChanged = 0;
                ApplyTime();
            }
            back(0);
            break;
        case TIME_LIVE:
            GotoLive();
            break;
        case WARNING_SAVE:
            // One difference is enough to store all three values, so they stay a matching set; the
            // break then ends the search.
            for (int i = 0; i < 3; ++i)
                if (m_adasRegion[i] != GetSettingValue(kAdasSettings[i])) {
                    for (int k = 0; k < 3; ++k) SaveSettingValue(kAdasSettings[k], m_adasRegion[k]);
                    m_settingChanged = 1;
                    break;
                }
            break;
        default:  // the region page's arrows and cancel change nothing
            break;
    }
    return true;
}
