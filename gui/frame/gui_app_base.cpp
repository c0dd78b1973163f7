/*
 * Gives the screens their common name, debug level and log output. OpenScreen sets up a
 * full-screen screen in its exited state; from then on Log filters by level and passes the line to
 * Write, which builds it in the screen's one buffer under m_logLock. SkipWhenExited lets an event
 * operation return early while the exited flag is set.
 */
#include "gui_app_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui_context.h"
#include "system_msg.h"
#include "trace.h"

CApplicationBase::CApplicationBase()
{
    m_logBuffer = static_cast<char*>(bbMemAlloc(GUI_LOG_LINE));
}

CApplicationBase::~CApplicationBase()
{
    if (m_logBuffer) bbMemFree(m_logBuffer);
    m_logBuffer = nullptr;
    if (m_name) bbMemFree(m_name);
    m_name = nullptr;
}

void CApplicationBase::SetName(const char* name)
{
    if (!m_name) m_name = static_cast<char*>(bbMemAlloc(GUI_APP_NAME_SIZE));
    if (!m_name) return;
    std::memset(m_name, 0, GUI_APP_NAME_SIZE);
    if (name) std::strncpy(m_name, name, GUI_APP_NAME_SIZE - 1);
}

void CApplicationBase::SetDebugLevel(const char* variable)
{
    const char* v = variable ? std::getenv(variable) : nullptr;
    m_debugLevel = v ? std::atoi(v) : 0;
}

void CApplicationBase::OpenScreen(int id, const char* name, const char* variable, SDL_Surface* surface,
                                  FontTable* fonts)
{
    // Must come before the Log calls below: m_debugLevel starts at -1, so their level 0 lines
    // would be dropped.
    SetDebugLevel(variable);
    m_id = id;
    SetName(name);
    m_exited = 1;
    Log(0, "%s, ID:%d, Dbg:%d\n", name, id, m_debugLevel);
    m_surface = surface;
    m_fonts = fonts;
    m_rect = GuiRect{0, 0, 480, 320};
    Log(0, "Init\n");
}

void CApplicationBase::Write(const char* fmt, va_list ap)
{
    std::lock_guard<std::mutex> lock(m_logLock);
    if (!m_logBuffer) return;
    std::memset(m_logBuffer, 0, GUI_LOG_LINE);
    int used = 0;
    if (m_name) used = std::snprintf(m_logBuffer, GUI_LOG_LINE, "[%s] ", m_name);
    if (used < 0) used = 0;
    // The prefix takes at most 130 characters (127 of name plus "[", "]" and a space); the message
    // is cut to what remains.
    if (used < GUI_LOG_LINE - 1) std::vsnprintf(m_logBuffer + used, size_t(GUI_LOG_LINE - used), fmt, ap);
    BBLog(0, 0, nullptr, "%s", m_logBuffer);
}

void CApplicationBase::Log(int level, const char* fmt, ...)
{
    if (level > m_debugLevel) return;
    va_list ap;
    va_start(ap, fmt);
    Write(fmt, ap);
    va_end(ap);
}

void CApplicationBase::LogAlways(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Write(fmt, ap);
    va_end(ap);
}

bool CApplicationBase::SkipWhenExited(const char* op)
{
    if (!m_exited) return false;
    Log(-1, "%s. Already exit. Skip\n", op);
    return true;
}
