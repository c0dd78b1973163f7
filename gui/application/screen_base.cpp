/*
 * Supplies default handlers that a screen inherits and overrides where it needs more. The event
 * entry points ask SkipWhenExited first, so a closed screen logs the skip and does nothing else.
 * The windowed variant owns one heap-allocated window: ShowWindow takes it over, DeleteWindow
 * frees it, and TouchWindow turns a touch into a component id by hit-testing it.
 */
#include "screen_base.h"

#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_window.h"
#include "screen_events.h"
#include "window_draw.h"

CScreen::CScreen(int id, const char* name, const char* variable, SDL_Surface* surface, FontTable* fonts)
{
    OpenScreen(id, name, variable, surface, fonts);
}

void CScreen::Close()
{
    // A null name is replaced by an empty text, because passing null to %s is undefined.
    Log(0, "~%s\n", m_name ? m_name : "");
    Exit();
}

int CScreen::GetID()
{
    return m_id;
}

const char* CScreen::GetName()
{
    return m_name;
}

void CScreen::Init()
{
    Log(0, "Init\n");
}

void CScreen::Reset(SDL_Surface* surface, FontTable* fonts)
{
    Log(0, "Reset\n");
    m_surface = surface;
    m_fonts = fonts;
}

void CScreen::Update() {}

void CScreen::onKeyEvent(int event, int key)
{
    if (SkipWhenExited("onKeyEvent")) return;
    LogKeyEventOnly(*this, event, key);
}

void CScreen::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
}

// Does not test for an exited screen itself, so a handler that uses it must make that check first.
bool CScreen::OwnTimer(int timerId, const GuiNamedId& timer, int level)
{
    if (timerId == timer.id) {
        Log(level, "TIMER event : %s\n", timer.name);
        return true;
    }
    Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
    return false;
}

void CScreen::ShowScreenText(int fill, const char* text, int textColour, int fontSize)
{
    const SDL_Rect all = GuiMakeRect(0, 0, 480, 320);
    GuiDrawFillRect(m_surface, all, GetColor(m_surface, fill));
    GuiDrawString(m_surface, all, gui_draw::FontOf(m_fonts, fontSize), text, gui_draw::TextColour(textColour), 1);
    GuiUpdateRect(m_surface, all);
}

void CScreen::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    LogUserEventOnly(*this, event);
}

CWindowScreen::~CWindowScreen()
{
    DeleteWindow();
}

void CWindowScreen::Reset(SDL_Surface* surface, FontTable* fonts)
{
    CScreen::Reset(surface, fonts);
    DeleteWindow();
}

void CWindowScreen::DeleteWindow()
{
    // Clearing the pointer makes repeated calls harmless: Reset, ShowWindow and the destructor can
    // each come here with the window already gone.
    delete m_window;
    m_window = nullptr;
}

void CWindowScreen::ShowWindow(CWindowBase* window)
{
    // The old window is freed before the new one is stored, so `window` must not be the one
    // already held. Null just leaves the screen without a window.
    DeleteWindow();
    m_window = window;
    RedrawWindow();
}

void CWindowScreen::RedrawWindow()
{
    DrawWindow(m_window);
}

int CWindowScreen::TouchWindow(const GuiMouseEvent& event)
{
    if (SkipWhenExited("onMouseEvent") || !LogMouseEvent(*this, event)) return -1;
    // The hit test runs for a press too, but its id is dropped below, so a caller acts once per
    // touch, on the release.
    const int id = m_window ? m_window->HitTest(event.event, event.x, event.y) : 0;
    return event.event == GUI_MSG_ID_UI_MOUSE_DOWN ? -1 : id;
}

void DrawWindow(CWindowBase* window)
{
    if (!window) return;
    window->DrawAll(0);
    window->UpdateArea();
}
