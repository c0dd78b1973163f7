/*
 * Writes a log line for the calls it takes and keeps the exited flag that gates the events. The
 * flag starts at 1, so key, timer, mouse and user events get no further than SkipWhenExited until
 * Reload, or a Called with enters set, clears it; Exit sets it again.
 */
#include "stub_screen.h"

#include <cstdarg>
#include <cstdio>

#include "gui_app_base.h"

CStubScreen::CStubScreen(int id, const char* name, const char* debugVariable, SDL_Surface* surface, FontTable* fonts,
                         int fixedLevel)
{
    SetName(name);
    if (debugVariable)
        SetDebugLevel(debugVariable);
    else
        m_debugLevel = fixedLevel;
    m_exited = 1;
    m_id = id;
    m_surface = surface;
    m_fonts = fonts;
    m_rect = GuiRect{0, 0, 480, 320};
    Log(0, "%s, ID:%d, Dbg:%d\n", name, id, m_debugLevel);
    CStubScreen::Init();
}

CStubScreen::~CStubScreen()
{
    Log(0, "~%s\n", m_name ? m_name : "");
}

void CStubScreen::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
}

void CStubScreen::Update()
{
    Log(0, "Update\n");
}

void CStubScreen::Reload()
{
    Log(0, "Reload\n");
    m_exited = 0;
}

void CStubScreen::onKeyEvent(int event, int key)
{
    if (SkipWhenExited("onKeyEvent")) return;
    Log(0, "onKeyEvent(%d, %d)\n", event, key);
}

void CStubScreen::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    Log(0, "onTimerEvent(%d)\n", timerId);
}

void CStubScreen::onMouseEvent(GuiMouseEvent e)
{
    if (SkipWhenExited("onMouseEvent")) return;
    Log(0, "onMouseEvent(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d)\n", e.event, e.x, e.y, e.interval, e.word[0],
        e.word[1], e.word[2], e.word[3], e.word[4], e.word[5]);
}

void CStubScreen::onUserEvent(GuiUserEvent e)
{
    if (SkipWhenExited("onUserEvent")) return;
    Log(0, "onUserEvent(%d, %d, %d, %d, %d)\n", e.event, e.param[0], e.param[1], e.param[2], e.param[3]);
}

void CStubScreen::Called(bool enters, const char* fmt, ...)
{
    // A message longer than 255 characters is cut, since vsnprintf stops at the buffer's size and
    // ends the text with a null. The result goes to Log as a %s argument, so a percent sign in it
    // is not read as a format again.
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    Log(0, "%s\n", line);
    if (enters) m_exited = 0;
}
