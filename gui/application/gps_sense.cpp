/*
 * Turns touches on the GPS check into one cold-start command or a change of view. A press inside
 * the button only repaints it; the command goes out on release. While m_infoScreen is set, a
 * release outside the button clears it and shows the live view, and later releases step the
 * layouts until Reload sets it again.
 */
#include "gps_sense.h"

#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "screen_events.h"
#include "window_draw.h"

CGPSSense::CGPSSense(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CPipInfoScreen(id, name, surface, fonts, "BB_DEBUG_GPSSENSE")
{
}

CGPSSense::~CGPSSense()
{
    Close();
}

void CGPSSense::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
}

void CGPSSense::Reload()
{
    Log(0, "Reload\n");
    TakeLayout();
    m_infoScreen = 1;
    m_buttonPressed = 0;
    m_exited = 0;
}

void CGPSSense::DrawColdStartButton(int update)
{
    GuiDrawFillRect(m_surface, m_buttonRect, GetColor(m_surface, m_buttonPressed ? 4 : 5));
    GuiDrawString(m_surface, m_buttonRect, m_font, "Cold Start", gui_draw::TextColour(2), 1);
    if (update) GuiUpdateRect(m_surface, m_buttonRect);
}

// The pressed flag is cleared before the redraw, so the button returns to its released colour
// before the command is sent.
void CGPSSense::ColdStart()
{
    m_buttonPressed = 0;
    DrawColdStartButton(1);
    GuiCommand(GUI_MSG_ID_UI_GPS_COLD_START);
}

void CGPSSense::OnKeyRelease()
{
    ColdStart();
}

void CGPSSense::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    if (!LogMouseEvent(*this, event)) return;
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        if (m_infoScreen && InButton(event.x, event.y)) {
            m_buttonPressed = 1;
            DrawColdStartButton(1);
        }
        return;
    }
    if (m_infoScreen && InButton(event.x, event.y)) {
        ColdStart();
        return;
    }
    Log(0, "GPSSense : GUI_MSG_ID_UI_MOUSE_UP screen:%d, pipType:%d\n", m_infoScreen, m_pipType);
    if (m_infoScreen) {
        m_infoScreen = 0;
        ShowLive();
    } else {
        ChangePip();
    }
}

void CGPSSense::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    // Consumed silently, so that it does not reach the not-used line below.
    if (event.event == GUI_MSG_ID_UI_GPS_SENSE_UPDATE) return;
    Log(-1, "USER event : Not used USER event - %ld\n", long(event.event));
}
