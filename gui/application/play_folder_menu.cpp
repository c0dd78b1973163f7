/*
 * Runs the playback folder menu as event handling: a touch leads to a play list, the settings or
 * the live view, and the time-out to the live view. Touches go through onMouseEvent to
 * OnWindowEvent, which sorts the ids. Reload arms the exit timer and clears the exited mark; Exit
 * undoes both. The folder ids and kFolders must keep the same unbroken order, because the id minus
 * 2302 is the table index.
 */
#include "play_folder_menu.h"

#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "timer_service.h"
#include "window_layouts.h"

namespace {

enum {
    PLAY_FOLDERMENU_ID_BACK = 2300,
    PLAY_FOLDERMENU_ID_ALL = 2302,
    PLAY_FOLDERMENU_ID_DRIVE = 2303,
    PLAY_FOLDERMENU_ID_EVENT = 2304,
    PLAY_FOLDERMENU_ID_PARK = 2305,
    PLAY_FOLDERMENU_ID_MANUAL = 2306,
    PLAY_FOLDERMENU_ID_SNAPSHOT = 2307,
    PLAY_FOLDERMENU_ID_SETTING = 2308,
};

constexpr int kExitPeriod = 60000;

// The folder controls in id order from 2302, with their play-list types.
const struct {
    const char* name;
    int listType;
} kFolders[] = {
    {"PLAY_FOLDERMENU_ID_ALL", 0},  {"PLAY_FOLDERMENU_ID_DRIVE", 1},  {"PLAY_FOLDERMENU_ID_EVENT", 2},
    {"PLAY_FOLDERMENU_ID_PARK", 3}, {"PLAY_FOLDERMENU_ID_MANUAL", 4}, {"PLAY_FOLDERMENU_ID_SNAPSHOT", 5},
};

bool IsFolder(int id)
{
    return id >= PLAY_FOLDERMENU_ID_ALL && id <= PLAY_FOLDERMENU_ID_SNAPSHOT;
}

}  // namespace

CPlayFolderMenu::CPlayFolderMenu(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CWindowScreen(id, name, "BB_DEBUG_PLAYFOLDERMENU", surface, fonts)
{
}

CPlayFolderMenu::~CPlayFolderMenu()
{
    Close();
}

// Safe to repeat: the folder and back controls call it before the registry does.
void CPlayFolderMenu::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    DeleteWindow();
    KillTimer(GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT);
}

void CPlayFolderMenu::Reload()
{
    m_tarskInfo = GetTarskInfo();
    ShowWindow(BuildDummyUiWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    StartTimer(GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT, kExitPeriod);
    m_exited = 0;
}

void CPlayFolderMenu::GotoList(int id)
{
    // Exit comes before the check, so even an invalid id leaves the menu closed.
    Exit();
    if (!IsFolder(id)) {
        Log(-1, "[Error] GotoList. Invalid Folder Type:%d\n", id);
        return;
    }
    // Id 2304 gives index 2 and so list type 2. The list is prepared before the switch to the
    // screen that shows it.
    PreparePlayList(kFolders[id - PLAY_FOLDERMENU_ID_ALL].listType);
    Log(0, "GotoList. Folder Type:%d\n", id);
    SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
}

void CPlayFolderMenu::GotoLive()
{
    // Exit deletes the current window, so it must run before the popup is shown.
    Exit();
    ShowWindow(BuildRecordingBeginsPopup(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h));
    Log(0, "%s ------> Record Start Request.\n", m_name);
    GuiParamCommand(GUI_MSG_ID_UI_EXIT_PLAY_REQUEST, 0);
}

void CPlayFolderMenu::GotoSetting()
{
    Log(0, "%s ------> Setting Start Request.\n", m_name);
    SwitchActiveApp(GUI_APP_ID_LIST_SETTING);
}

void CPlayFolderMenu::onMouseEvent(GuiMouseEvent event)
{
    const int id = TouchWindow(event);
    // A negative id ends the handling here, while 0 is a release off the controls: it restarts the
    // time-out and raises nothing.
    if (id < 0) return;
    // A release anywhere restarts the time-out.
    StartTimer(GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT, kExitPeriod);
    if (id > 0) OnWindowEvent(id);
}

void CPlayFolderMenu::OnWindowEvent(int id)
{
    if (IsFolder(id)) {
        Log(1, "%s event\n", kFolders[id - PLAY_FOLDERMENU_ID_ALL].name);
        GotoList(id);
    } else if (id == PLAY_FOLDERMENU_ID_BACK) {
        Log(1, "PLAY_FOLDERMENU_ID_BACK event\n");
        GotoLive();
    } else if (id == PLAY_FOLDERMENU_ID_SETTING) {
        Log(1, "PLAY_FOLDERMENU_ID_SETTING event\n");
        GotoSetting();
    } else {
        Log(-1, "Event ID Error - %d event\n", id);
    }
}

void CPlayFolderMenu::onTimerEvent(int timerId)
{
    // A time-out already on its way when Exit ran is dropped here, so the live view is not
    // requested a second time.
    if (SkipWhenExited("onTimerEvent")) return;
    if (OwnTimer(timerId, GUI_NAMED(GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT))) GotoLive();
}

void CPlayFolderMenu::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    if (event.event == GUI_MSG_ID_UI_EXIT_PLAY)
        Log(2, "USER event : GUI_MSG_ID_UI_EXIT_PLAY\n");
    else
        LogScreenNotice(this, event.event);
}
