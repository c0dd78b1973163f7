/*
 * Runs the settings menu: a main page, a list page for a category and a value page for an item,
 * with popups and special pages where an item needs one. Touches arrive in onMouseEvent,
 * OnWindowEvent turns the id into a position, and GotoList, GotoItem or ChooseValue acts on it.
 * m_info holds the current place and is shared with the page builders. Changes are marked in
 * m_settingChanged and m_timeChanged and saved on the way out: by GotoLive in the normal case, by
 * SaveUnsaved for what is left when the screen is closed otherwise.
 */
#include "list_setting.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"
#include "window_layouts.h"
#include "window_records.h"

using namespace gui_records;

namespace {

constexpr int kExitPeriod = 60000;
constexpr int kRowsPerPage = 5;
constexpr int kTitleBar = 1431;
constexpr int kBrightnessSetting = 92, kSpeakerSetting = 120;
constexpr int kBitrateSetting = 0, kMemoryAssignSetting = 114, kMemoryManageSetting = 112;

// The ids from LIST1 to LIST5 of each page must stay consecutive: the builder numbers its rows
// from LIST1 up, and OnWindowEvent subtracts LIST1 to get the row back.
enum {
    SETTINGMAIN_ID_RECORD = 300,
    SETTINGMAIN_ID_WARNING = 301,
    SETTINGMAIN_ID_DISPLAY = 302,
    SETTINGMAIN_ID_MEMORY = 303,
    SETTINGMAIN_ID_SOUND = 304,
    SETTINGMAIN_ID_TIME = 305,
    SETTINGMAIN_ID_INFO = 306,
    SETTINGMAIN_ID_RETURN = 307,
    SETTINGMAIN_ID_EVENT = 309,
    LIST_SETTING_LIST_ID_LIVE = 1432,
    LIST_SETTING_LIST_ID_BACK = 1433,
    LIST_SETTING_LIST_ID_LIST1 = 1434,
    LIST_SETTING_LIST_ID_LIST5 = 1438,
    LIST_SETTING_LIST_ID_UP = 1444,
    LIST_SETTING_LIST_ID_DOWN = 1445,
    LIST_SETTING_ITEM_ID_LIVE = 1448,
    LIST_SETTING_ITEM_ID_BACK = 1449,
    LIST_SETTING_ITEM_ID_LIST1 = 1450,
    LIST_SETTING_ITEM_ID_LIST5 = 1454,
    LIST_SETTING_ITEM_ID_UP = 1455,
    LIST_SETTING_ITEM_ID_DOWN = 1456,
};

struct MainButton {
    int event;
    const char* name;
    int category;
};
// category is an index into SettingMenuTable and does not follow the order of the event ids: id
// 309 opens category 1, id 301 category 6.
const MainButton kMainButtons[] = {
    {SETTINGMAIN_ID_RECORD, "SETTINGMAIN_ID_RECORD", 0},   {SETTINGMAIN_ID_EVENT, "SETTINGMAIN_ID_EVENT", 1},
    {SETTINGMAIN_ID_SOUND, "SETTINGMAIN_ID_SOUND", 2},     {SETTINGMAIN_ID_DISPLAY, "SETTINGMAIN_ID_DISPLAY", 3},
    {SETTINGMAIN_ID_MEMORY, "SETTINGMAIN_ID_MEMORY", 4},   {SETTINGMAIN_ID_TIME, "SETTINGMAIN_ID_TIME", 5},
    {SETTINGMAIN_ID_WARNING, "SETTINGMAIN_ID_WARNING", 6}, {SETTINGMAIN_ID_INFO, "SETTINGMAIN_ID_INFO", 7},
};

// The pages' own buttons.
const GuiNamedId kPageButtons[] = {
    GUI_NAMED(SETTINGMAIN_ID_RETURN),     GUI_NAMED(LIST_SETTING_LIST_ID_UP),   GUI_NAMED(LIST_SETTING_LIST_ID_DOWN),
    GUI_NAMED(LIST_SETTING_LIST_ID_BACK), GUI_NAMED(LIST_SETTING_LIST_ID_LIVE), GUI_NAMED(LIST_SETTING_ITEM_ID_UP),
    GUI_NAMED(LIST_SETTING_ITEM_ID_DOWN), GUI_NAMED(LIST_SETTING_ITEM_ID_BACK), GUI_NAMED(LIST_SETTING_ITEM_ID_LIVE),
};

// The layout both pages share: background, title, LIVE and BACK, the two
// arrows and five rows.
struct PageLook {
    const char* name;
    int title;
    int titleX;
    int liveEvent, backEvent, upEvent, downEvent, firstRow;
    ComponentDrawFunc arrow, row;
    int rowImage, rowFocusImage;
    int rowTextX, rowTextW;
};

// Rows start at 42, 97, 152, 207 and 262; each is 52 high, which leaves a gap of 3 and ends the
// last at 314 of 320. Each row carries the id firstRow + k, so k is the row number that a touch
// gives back. The window is allocated here and passes to the caller.
CWindowBase* BuildSettingPage(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                              const PageLook& p)
{
    auto* w = new CWindowBase(0, p.name, x, y, width, height, surface, fonts);
    AddListPageFrame(w, 480, 320, kTitleBar, p.titleX, p.title, p.liveEvent, p.backEvent);
    AddListPageArrows(w, p.upEvent, p.downEvent, p.arrow);
    for (int k = 0; k < kRowsPerPage; ++k) {
        const int rowY = 42 + 55 * k;
        ButtonInfo row = Button(p.firstRow + k, 6, rowY, 408, 52, p.rowImage, p.rowFocusImage,
                                {p.rowTextX, rowY, p.rowTextW, 52, 16, 37, 38, -1, 1, 0}, p.firstRow + k, -1, p.row);
        row.imageX = row.imageY = 0;
        w->AddComponent(GUI_COMPONENT_BUTTON, &row);
    }
    return w;
}

}  // namespace

// The category page: the items of the current category from listIndex on.
CWindowBase* BuildSettingListWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                    SettingListInfo* info)
{
    SetSettingListInfo(info);
    const PageLook look{"ListSetting List Value",
                        info->category.text,
                        21,
                        LIST_SETTING_LIST_ID_LIVE,
                        LIST_SETTING_LIST_ID_BACK,
                        LIST_SETTING_LIST_ID_UP,
                        LIST_SETTING_LIST_ID_DOWN,
                        LIST_SETTING_LIST_ID_LIST1,
                        DrawListPageButton,
                        DrawSettingListRow,
                        173,
                        174,
                        39,
                        170};
    return BuildSettingPage(surface, fonts, x, y, width, height, look);
}

// The value page of the item at listIndex, from itemIndex on.
CWindowBase* BuildSettingItemWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                    SettingListInfo* info)
{
    SetSettingListInfo(info);
    const SettingItemRecord* item = SettingListCurrentItem(*info);
    const PageLook look{"ListSetting Item Value",
                        item ? item->text : -1,
                        17,
                        LIST_SETTING_ITEM_ID_LIVE,
                        LIST_SETTING_ITEM_ID_BACK,
                        LIST_SETTING_ITEM_ID_UP,
                        LIST_SETTING_ITEM_ID_DOWN,
                        LIST_SETTING_ITEM_ID_LIST1,
                        DrawItemPageButton,
                        DrawSettingValueRow,
                        176,
                        177,
                        17,
                        380};
    return BuildSettingPage(surface, fonts, x, y, width, height, look);
}

CListSetting::CListSetting(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
{
    m_debugLevel = 3;
    m_id = id;
    SetName(name);
    // The screen starts as exited; Reload and ReturnToList clear the flag once a page is up.
    m_exited = 1;
    m_surface = surface;
    m_fonts = fonts;
    m_rect = GuiRect{0, 0, 480, 320};
    Log(0, "%s, ID:%d, Dbg:%d\n", name, id, m_debugLevel);
    Log(0, "Init\n");
}

CListSetting::~CListSetting()
{
    Close();
}

void CListSetting::Reload()
{
    Log(0, "Reload\n");
    m_tarskInfo = GetTarskInfo();
    const bool twelve = m_tarskInfo && m_tarskInfo->voltageType == 12;
    // Changes the shared item table, so it must come before any page that shows the voltage
    // values. Without m_tarskInfo the other table is used, as for any type but 12.
    SettingRecordItems[1].values = twelve ? SettingVoltageTable12 : SettingVoltageTableOther;
    m_info = SettingListInfo{};
    GuiCommand(GUI_MSG_ID_UI_ENTER_SETTING);
    KillTimer(GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE);
    StartTimer(GUI_TIMER_ID_SETTING_EXIT, kExitPeriod);
    m_timeChanged = 0;
    m_settingChanged = 0;
    m_liveOffRequest = 0;
    ShowMainPage(0);
    m_exited = 0;
}

// Clears the whole position, so the next category starts from its first page. changed can only set
// the pending flag, so a save already due is not lost.
void CListSetting::ShowMainPage(int changed)
{
    m_info = SettingListInfo{};
    if (changed) m_settingChanged = 1;
    ShowWindow(BuildSettingMainWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
}

// enter is 1 on the way forward and 0 on the way back. A category of the value or system info kind
// has no list page: forward it goes straight on to its own page, and back it goes to the main
// page, as opening the value page again would leave no way out of it. The callers here pass
// changed only with enter 0; the forward branches do not record it.
void CListSetting::GotoList(int enter, int changed, int category, int index)
{
    if (category < 0 || category >= SETTING_CATEGORY_COUNT) {
        Log(-1, "GotoList. No category %d\n", category);
        return;
    }
    const SettingMenuRecord& c = SettingMenuTable[category];
    m_info.mainIndex = category;
    // Rounds down to the first item of a page, so any item index can be passed: 6 gives 5 * (6 /
    // 5) = 5, and 3 gives 0.
    m_info.listIndex = kRowsPerPage * (index / kRowsPerPage);
    m_info.listPage = kRowsPerPage;
    m_info.listTotal = c.itemCount;
    m_info.itemIndex = 0;
    m_info.itemPage = kRowsPerPage;
    m_info.itemTotal = 0;
    m_info.category = c;
    if (enter >= 1) {
        if (c.kind == SETTING_KIND_VALUE) return GotoItem(m_info.listIndex);
        if (c.kind == SETTING_KIND_SYSTEM_INFO) return ShowSystemInfoPage();
    } else if (c.kind == SETTING_KIND_VALUE || c.kind == SETTING_KIND_SYSTEM_INFO) {
        return ShowMainPage(changed);
    }
    Log(0,
        "GotoList(%d). mainIndex:%d, listIndex:%d, listPage:%d, listTotal:%d, itemIndex:%d, itemPage:%d, "
        "itemTotal:%d\n",
        changed, m_info.mainIndex, m_info.listIndex, m_info.listPage, m_info.listTotal, m_info.itemIndex,
        m_info.itemPage, m_info.itemTotal);
    if (changed) m_settingChanged = 1;
    ShowWindow(BuildSettingListWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, &m_info));
}

// position counts from the start of the category, not of the page, and stays in listIndex as the
// chosen item while the value page is open. For item 6 listIndex is 6; going back through GotoList
// brings it to 5, the start of its page. The position fields are set before the kind is looked at,
// as the current item is found through them.
void CListSetting::GotoItem(int position)
{
    m_info.listIndex = position;
    m_info.category = SettingMenuTable[m_info.mainIndex];
    m_info.listTotal = m_info.category.itemCount;
    m_info.listPage = kRowsPerPage;
    m_info.itemIndex = 0;
    m_info.itemPage = kRowsPerPage;
    const SettingItemRecord* item = SettingListCurrentItem(m_info);
    if (!item) return;
    m_info.itemTotal = item->valueCount;
    switch (item->kind) {
        case SETTING_KIND_TOUCH_CALIBRATION:
            GotoCalibration();
            return;
        case SETTING_KIND_TIME:
            InitTimeSet();
            ShowTimeSetPage();
            return;
        case SETTING_KIND_FORMAT:
            if (!m_tarskInfo || m_tarskInfo->sdReady <= 1)
                ShowFormatPopup();
            else
                ShowSDSelectPopup();
            return;
        case SETTING_KIND_ADAS_CALIBRATION:
            return;
        default:
            break;
    }
    Log(0, "GotoItem. mainIndex:%d, listIndex:%d, listPage:%d, listTotal:%d, itemIndex:%d, itemPage:%d, itemTotal:%d\n",
        m_info.mainIndex, m_info.listIndex, m_info.listPage, m_info.listTotal, m_info.itemIndex, m_info.itemPage,
        m_info.itemTotal);
    ShowWindow(BuildSettingItemWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h, &m_info));
}

// first is a reference, so the same steps move either page's index in m_info. With 7 entries and
// pages of 5, down moves 0 to 5 and then stops, since 7 is not above 10; up brings it back to 0.
// At either end it returns without a redraw.
void CListSetting::TurnPage(bool items, bool back)
{
    int32_t& first = items ? m_info.itemIndex : m_info.listIndex;
    const int32_t page = items ? m_info.itemPage : m_info.listPage;
    const int32_t total = items ? m_info.itemTotal : m_info.listTotal;
    if (back) {
        if (first == 0) return;
        first -= page;
        if (first < 0) first = 0;
    } else {
        if (!(total > page && total > first + page)) return;
        first += page;
    }
    RedrawWindow();
}

void CListSetting::ChooseValue(int position)
{
    const SettingItemRecord* item = SettingListCurrentItem(m_info);
    if (!item || !item->values) return;
    const int s = item->values[0].settingId;
    // Sends the current value to be tried out, so on a change it must run after SaveSettingValue,
    // or the old brightness or volume would be sent.
    const auto tests = [s] {
        if (s == kBrightnessSetting) GuiParamCommand(GUI_MSG_ID_UI_LIVE_BRIGHTNESS_TEST, GetSettingValue(s));
        if (s == kSpeakerSetting) GuiParamCommand(GUI_MSG_ID_UI_SPEAKER_VOLUME_TEST, GetSpeakerVolumeValue());
    };
    // Choosing the value already set writes nothing and marks no change, but the trial is still
    // sent.
    if (GetSettingValue(s) == position) {
        tests();
        GotoList(0, 0, m_info.mainIndex, m_info.listIndex);
        return;
    }
    // These three settings leave before the save: the popup gets the position and nothing is
    // stored here.
    if (s == kBitrateSetting) return ShowBitrateChangePopup(position);
    if (s == kMemoryAssignSetting) return ShowMemoryAssignChangePopup(position);
    if (s == kMemoryManageSetting) return ShowMemoryManageChangePopup(position);
    if (SaveSettingValue(s, position) <= 0) Log(-1, "Setting %d refused value %d\n", s, position);
    tests();
    GotoList(0, 1, m_info.mainIndex, m_info.listIndex);
}

// IsSettingUpdate is asked only when m_settingChanged is clear, to catch changes that flag does
// not cover. The load request follows the save, so that the new values are there to be loaded.
void CListSetting::SaveSettingIfChanged()
{
    if (!m_settingChanged && IsSettingUpdate() <= 0) return;
    SettingSave(1);
    Log(0, "%s ------> Setting Load Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_LOADSETTING_REQEUST);
    m_settingChanged = 0;
}

// The order matters: time and settings are dealt with first and their flags cleared, so the
// SaveUnsaved inside Exit finds nothing to do; with a flag still set it would save again and log a
// power-off exit. The record request goes out only after the saving.
void CListSetting::GotoLive()
{
    Log(0, "GotoLive : %d, %d\n", m_timeChanged, m_settingChanged);
    if (m_liveOffRequest > 0) {
        Log(0, "%s ------> Live Off Request.\n", m_name);
        GuiCommand(GUI_MSG_ID_UI_FRONT_LIVE_OFF);
        m_liveOffRequest = 0;
    }
    if (m_timeChanged) {
        m_timeChanged = 0;
        ApplyTime();
    }
    SaveSettingIfChanged();
    ShowWindow(BuildRecordingBeginsPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    Log(0, "%s ------> Record Start Request.\n", m_name);
    GuiParamCommand(GUI_MSG_ID_UI_EXIT_SETTING_REQUEST, 0);
    Exit();
}

// settingsPending is given by the caller because onUserEvent also counts IsSettingUpdate, while
// Exit passes m_settingChanged alone. Both flags are cleared at the end, so an Exit that follows
// does not save a second time.
void CListSetting::SaveUnsaved(bool settingsPending)
{
    if (settingsPending || m_timeChanged) {
        const std::string plus(54, '+');
        Log(0, "%s\n", plus.c_str());
        Log(0, " Setting Exit. Config file is not saved. Save.(%d,%d) \n", m_settingChanged, m_timeChanged);
        Log(0, " (Setting is exit by app because of power off) \n");
        Log(0, "%s\n", plus.c_str());
        if (m_timeChanged) ApplyTime();
        if (settingsPending) SettingSave(1);
    }
    m_settingChanged = 0;
    m_timeChanged = 0;
}

// The exited flag is set and the timers are stopped before the window goes, so that handlers which
// check the flag leave a screen without a window alone.
void CListSetting::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    KillTimers();
    DeleteWindow();
    SaveUnsaved(m_settingChanged);
}

void CListSetting::ReturnFromCalibration()
{
    Log(0, "ReturnFromCalibration\n");
    ReturnToList(3, 6);
}

void CListSetting::ReturnFromKSIntegrity()
{
    Log(0, "ReturnFromKSIntegrity\n");
    ReturnToList(7, 0);
}

// Comes back without Reload, so no enter command is sent and the change flags are not reset. The
// idle timer is started again, as Exit stops the timers. Where the category has a list page, index
// 6 opens its second page, from item 5.
void CListSetting::ReturnToList(int category, int index)
{
    m_tarskInfo = GetTarskInfo();
    StartTimer(GUI_TIMER_ID_SETTING_EXIT, kExitPeriod);
    GotoList(1, 0, category, index);
    m_exited = 0;
}

void CListSetting::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (timerId == GUI_TIMER_ID_SETTING_EXIT) {
        Log(1, "TIMER event : GUI_TIMER_ID_SETTING_EXIT\n");
        GotoLive();
    } else if (timerId == GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE) {
        Log(4, "TIMER event : GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE\n");
    } else {
        Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
    }
}

void CListSetting::onMouseEvent(GuiMouseEvent event)
{
    // A negative id is dropped and does not extend the stay; 0 restarts the idle timer but
    // triggers nothing.
    const int eventId = TouchWindow(event);
    if (eventId < 0) return;
    if (m_liveOffRequest == 0) StartTimer(GUI_TIMER_ID_SETTING_EXIT, kExitPeriod);
    if (eventId > 0) OnWindowEvent(eventId);
}

void CListSetting::OnWindowEvent(int eventId)
{
    for (const MainButton& b : kMainButtons)
        if (b.event == eventId) {
            Log(1, "Event : %s\n", b.name);
            GotoList(1, 0, b.category, 0);
            return;
        }
    if (eventId >= LIST_SETTING_LIST_ID_LIST1 && eventId <= LIST_SETTING_LIST_ID_LIST5) {
        const int row = eventId - LIST_SETTING_LIST_ID_LIST1;
        Log(1, "Event : LIST_SETTING_LIST_ID_LIST%d\n", row + 1);
        // With listIndex 5, id 1436 is row 2 and gives position 7; in a category of 7 items that
        // is past the last one, 6, and is only logged.
        const int position = m_info.listIndex + row;
        if (position + 1 > m_info.listTotal) {
            Log(0, "Click empty list. %d/%d\n", position + 1, m_info.listTotal);
            return;
        }
        GotoItem(position);
        return;
    }
    if (eventId >= LIST_SETTING_ITEM_ID_LIST1 && eventId <= LIST_SETTING_ITEM_ID_LIST5) {
        const int row = eventId - LIST_SETTING_ITEM_ID_LIST1;
        Log(1, "Event : LIST_SETTING_ITEM_ID_LIST%d \n", row + 1);
        const int position = m_info.itemIndex + row;
        const SettingItemRecord* item = SettingListCurrentItem(m_info);
        if (!item || position + 1 > item->valueCount) {
            Log(0, "Click empty item. %d/%d\n", position + 1, item ? item->valueCount : 0);
            return;
        }
        if (item->kind == SETTING_KIND_FOLDER_INIT)
            ShowFolderEmptyPopup(position);
        else
            ChooseValue(position);
        return;
    }
    // An id that OnActionEvent takes as its own never reaches the page buttons.
    if (OnActionEvent(eventId)) return;
    const char* name = GuiNameOf(kPageButtons, eventId);
    if (!name) return;
    Log(1, "Event : %s\n", name);
    switch (eventId) {
        case SETTINGMAIN_ID_RETURN:
        case LIST_SETTING_LIST_ID_LIVE:
        case LIST_SETTING_ITEM_ID_LIVE:
            GotoLive();
            break;
        case LIST_SETTING_LIST_ID_UP:
        case LIST_SETTING_LIST_ID_DOWN:
        case LIST_SETTING_ITEM_ID_UP:
        case LIST_SETTING_ITEM_ID_DOWN:
            TurnPage(eventId == LIST_SETTING_ITEM_ID_UP || eventId == LIST_SETTING_ITEM_ID_DOWN,
                     eventId == LIST_SETTING_LIST_ID_UP || eventId == LIST_SETTING_ITEM_ID_UP);
            break;
        case LIST_SETTING_LIST_ID_BACK:
            ShowMainPage(0);
            break;
        case LIST_SETTING_ITEM_ID_BACK:
            GotoList(0, 0, m_info.mainIndex, m_info.listIndex);
            break;
    }
}

void CListSetting::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    switch (event.event) {
        case GUI_MSG_ID_UI_EXIT_SETTING: {
            Log(2, "USER event : GUI_MSG_ID_UI_EXIT_SETTING\n");
            // Asked here in every case, where a plain || would skip the call when m_settingChanged
            // is set. The window stays open: this event only saves.
            const bool updated = IsSettingUpdate() > 0;
            SaveUnsaved(m_settingChanged || updated);
            return;
        }
        case GUI_MSG_ID_UI_RECORD_LIVE_START:
            Log(2, "USER event : GUI_MSG_ID_UI_RECORD_LIVE_START\n");
            ShowAdasRegionPage();
            return;
        case GUI_MSG_ID_UI_RECORD_LIVE_STOP:
            Log(2, "USER event : GUI_MSG_ID_UI_RECORD_LIVE_STOP\n");
            StartTimer(GUI_TIMER_ID_SETTING_EXIT, kExitPeriod);
            // Category 6 is the one the warning button opens; index 3 lies on its first page.
            GotoList(1, 0, 6, 3);
            return;
        default:
            break;
    }
    LogScreenNotice(this, event.event);
}
