/*
 * Shows the unit's state in three bands, one repainted per timer tick. The constructor runs Init,
 * which starts the timer; a tick reaches onTimerEvent, which passes m_page to DrawInfo and then
 * moves it on. DrawInfo reads the shared TARSK_INFO, updates the extremes and paints that band. A
 * release outside the button leaves this view by clearing m_infoScreen, and while that is 0
 * DrawInfo returns before it reads or draws anything.
 */
#include "sys_info.h"

#include <cstdio>
#include <ctime>

#include "bbclock.h"
#include "gui_api.h"
#include "gui_app_base.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "screen_events.h"
#include "timer_service.h"
#include "window_draw.h"

namespace {

int Percent(int used, int total)
{
    // 100LL makes the product 64 bits wide; an int would overflow once used passes about 21
    // million. The division drops the fraction, so 150 of 400 gives 37.
    return total > 0 ? int(100LL * used / total) : 0;
}

}  // namespace

CSysInfo::CSysInfo(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CPipInfoScreen(id, name, surface, fonts, "BB_DEBUG_SYSINFO")
{
    CSysInfo::Init();
}

CSysInfo::~CSysInfo()
{
    Close();
}

void CSysInfo::Init()
{
    Log(0, "Init\n");
    StartTimer(GUI_TIMER_ID_SYSINFO_UPDATE, 2000);
}

void CSysInfo::Exit()
{
    Log(0, "Exit\n");
    m_exited = 1;
    KillTimer(GUI_TIMER_ID_SYSINFO_UPDATE);
}

// Also called from DrawInfo's warm-up. It leaves m_warmup alone, so a later Reload clears the
// extremes at once, with no second warm-up.
void CSysInfo::Reload()
{
    TakeLayout();
    m_infoScreen = 1;
    m_buttonPressed = 0;
    m_voltMax = m_voltMin = 0.0f;
    m_tempMax = 0;
    m_memMax = 0;
    m_cpuMax[0] = m_cpuMax[1] = m_cpuMax[2] = 0;
    m_page = 0;
    m_exited = 0;
}

void CSysInfo::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (timerId != GUI_TIMER_ID_SYSINFO_UPDATE) {
        Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
        return;
    }
    // m_page stands at 3 after the CPU band, so the wrap comes before the draw. The warm-up holds
    // it at 0; the fifth tick draws band 0 and moves it to 1.
    if (m_page > 2) m_page = 0;
    DrawInfo(m_page);
    if (m_warmup > 4) ++m_page;
}

void CSysInfo::DrawInfo(int band)
{
    if (!m_infoScreen) return;
    time_t now = time_t(Clock_GetSystemTime());
    struct tm local;
    localtime_r(&now, &local);
    const TARSK_INFO& t = *GetTarskInfo();
    // m_warmup goes from 0 to 5 over the first five calls. Calls one to four reset and return; the
    // fifth resets too but, with m_warmup now 5, goes on to draw.
    if (m_warmup <= 4) {
        // The first ticks after entering restart the extremes.
        ++m_warmup;
        Reload();
        if (m_warmup <= 4) return;
    }
    const float volt = t.voltageLevel;
    if (volt > m_voltMax) m_voltMax = volt;
    // A minimum of 0 means none taken yet, and zero readings are passed over: readings of 0, 12.1
    // and 11.8 give 12.1 and then 11.8.
    if (volt > 0.0f && (volt < m_voltMin || m_voltMin == 0.0f)) m_voltMin = volt;
    if (t.temperature > m_tempMax) m_tempMax = t.temperature;
    const int used = t.memInfo[0], total = t.memInfo[1], usr = t.memInfo[2], sys = t.memInfo[3];
    if (used > m_memMax) m_memMax = used;
    // The three values are kept as one sample: user 30 and system 20 store a total of 50, and a
    // later 45 and 3 change nothing although 45 is above 30.
    if (usr + sys > m_cpuMax[0]) {
        m_cpuMax[0] = usr + sys;
        m_cpuMax[1] = usr;
        m_cpuMax[2] = sys;
    }

    char line[5][128];
    int rows = 0, top = 0, height = 0, colour = 0;
    switch (band) {
        case 0:
            top = 0, height = 100, colour = 5, rows = 4;
            std::snprintf(line[0], sizeof line[0], "BOOT : %03d:%03d:%03d", int(t.bootCount[0]), int(t.bootCount[1]),
                          int(t.bootCount[2]));
            std::snprintf(line[1], sizeof line[1], "DATE : %04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            std::snprintf(line[2], sizeof line[2], "VOLT : %02.1fV, MAX %02.1fV MIN %02.1fV", double(volt),
                          double(m_voltMax), double(m_voltMin));
            std::snprintf(line[3], sizeof line[3], "TEMP : %d'C, MAX %d'C", int(t.temperature), int(m_tempMax));
            break;
        case 1:
            top = 100, height = 80, colour = 0, rows = 3;
            std::snprintf(line[0], sizeof line[0], "MEM : %dM/%dM %d%%, MAX : %dM/%dM %d%%", used, total,
                          Percent(used, total), int(m_memMax), total, Percent(m_memMax, total));
            std::snprintf(line[1], sizeof line[1], "TOTAL : %dM", total);
            std::snprintf(line[2], sizeof line[2], "USE : %dM", used);
            break;
        default:
            top = 180, height = 140, colour = 0, rows = 5;
            std::snprintf(line[0], sizeof line[0], "CPU : USR %d%% / SYS %d%% / TOTAL %d%%", usr, sys, usr + sys);
            std::snprintf(line[1], sizeof line[1], "MAX : USR %d%% / SYS %d%% / TOTAL %d%%", int(m_cpuMax[1]),
                          int(m_cpuMax[2]), int(m_cpuMax[0]));
            std::snprintf(line[2], sizeof line[2], "TOTAL : %d%%", usr + sys);
            std::snprintf(line[3], sizeof line[3], "USR : %d%%", usr);
            std::snprintf(line[4], sizeof line[4], "SYS : %d%%", sys);
            break;
    }
    // Band 0's rows start at y 20; the others at their band's top.
    const int first = band == 0 ? 20 : top;
    // Only this band's strip is cleared, so the other two keep what they last showed.
    GuiDrawFillRect(m_surface, GuiMakeRect(0, top, 480, height), GetColor(m_surface, 1));
    for (int i = 0; i < rows; ++i)
        GuiDrawString(m_surface, GuiMakeRect(20, first + 20 * i, 460, 20), m_font, line[i],
                      gui_draw::TextColour(colour), 0);
    GuiUpdateRect(m_surface, GuiMakeRect(0, 0, 480, 320));
}

void CSysInfo::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    if (!LogMouseEvent(*this, event)) return;
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        if (m_infoScreen && InButton(event.x, event.y)) m_buttonPressed = 1;
        return;
    }
    m_page = 0;
    if (m_infoScreen && InButton(event.x, event.y)) {
        m_buttonPressed = 0;
        return;
    }
    Log(0, "appInfo : GUI_MSG_ID_UI_MOUSE_UP screen:%d, pipType:%d\n", m_infoScreen, m_pipType);
    if (m_infoScreen) {
        m_infoScreen = 0;
        ShowLive();
    } else if (ChangePip() == 2) {
        // DrawInfo paints only if m_infoScreen is non-zero again by now. m_page was set to 0
        // above, so band 0 comes back first.
        DrawInfo(m_page);
    }
}

void CSysInfo::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    Log(-1, "USER event : Not used USER event - %ld\n", long(event.event));
}
