/*
 * Runs the main menu, which hands over to recording when left alone. The window is built by the
 * constructor, and again by Init or Reload once Exit has deleted it. Reload shows it and starts a
 * one-minute timer that touches on the window restart. When the timer runs out, recording is
 * requested just as by the return entry, while the settings entry stops the timer and switches
 * screens.
 */
#include "main_menu.h"

#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "screen_events.h"
#include "timer_service.h"
#include "window_layouts.h"

namespace {

constexpr int kExitMs = 60000;
// Play, format and display only log their touch.
const GuiNamedId kEntries[] = {
    GUI_NAMED(MAINMENU_ID_PLAY),    GUI_NAMED(MAINMENU_ID_FORMAT), GUI_NAMED(MAINMENU_ID_DISPLAY),
    GUI_NAMED(MAINMENU_ID_SETTING), GUI_NAMED(MAINMENU_ID_RETURN),
};

}  // namespace

CMainMenu::CMainMenu(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CWindowScreen(id, name, "BB_DEBUG_MAINMENU", surface, fonts)
{
    BuildWindow();
}

CMainMenu::~CMainMenu()
{
    Close();
}

void CMainMenu::Init()
{
    CScreen::Init();
    if (!m_window) BuildWindow();
}

void CMainMenu::BuildWindow()
{
    m_window = BuildMainMenuWindow(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h);
}

void CMainMenu::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    DeleteWindow();
    // Keeps the countdown from requesting a recording after the menu has been left.
    KillTimer(GUI_TIMER_ID_MAINMENU_EXIT);
}

void CMainMenu::Reload()
{
    Log(0, "Reload\n");
    m_tarskInfo = GetTarskInfo();
    // Left before: the window comes back.
    if (!m_window) BuildWindow();
    RedrawWindow();
    StartTimer(GUI_TIMER_ID_MAINMENU_EXIT, kExitMs);
    m_exited = 0;
}

void CMainMenu::RecordStartRequest()
{
    KillTimer(GUI_TIMER_ID_MAINMENU_EXIT);
    Log(0, "%s ------> Record Start Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_RECORD_START_REQUEST);
}

void CMainMenu::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (OwnTimer(timerId, GUI_NAMED(GUI_TIMER_ID_MAINMENU_EXIT))) RecordStartRequest();
}


void CMainMenu::onMouseEvent(GuiMouseEvent event)
{
    const int id = TouchWindow(event);
    // A negative id leaves the countdown running. An id of 0 restarts it but selects no entry, so
    // it ends at the next check.
    if (id < 0) return;
    StartTimer(GUI_TIMER_ID_MAINMENU_EXIT, kExitMs);
    if (id < 1) return;
    const char* name = GuiNameOf(kEntries, id);
    if (!name) {
        Log(-1, "Event ID Error - %d event\n", id);
        return;
    }
    Log(1, "%s event\n", name);
    if (id == MAINMENU_ID_SETTING) {
        KillTimer(GUI_TIMER_ID_MAINMENU_EXIT);
        SwitchActiveApp(GUI_APP_ID_LIST_SETTING);
    } else if (id == MAINMENU_ID_RETURN) {
        RecordStartRequest();
    }
}
