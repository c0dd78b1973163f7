/*
 * Runs the life cycle shared by screens with a text page and a button row. Enter resets the flags,
 * draws the page and starts two timers; TakeEnableTimer then opens the screen to input, and Exit
 * closes it and ends both timers. Key and user events pass through Skip, which drops them until
 * then. Press stores the chosen button in m_selected, which the button drawing reads for its
 * highlight. A derived class supplies DrawContents and calls the protected steps from its own
 * handlers.
 */
#include "service_screen.h"

#include "bbclock.h"
#include "bbroot.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "screen_events.h"
#include "service_pages.h"
#include "timer_service.h"

namespace {

constexpr int W = 480;
constexpr int H = 320;
const char kFont[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf";

// The right and bottom edges are excluded, so buttons that touch do not share a pixel: one at x 20
// with width 180 takes x 20 to 199.
bool Contains(const SDL_Rect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

// The button table is kept by pointer, not copied, so it must outlive the screen. The count is
// capped at kMaxButtons because m_buttons and the label array in DrawButtons have that fixed size;
// further entries are ignored.
CServiceScreen::CServiceScreen(int id, const char* name, const char* variable, SDL_Surface* surface, FontTable* fonts,
                               const ServiceButton* buttons, int count, const ServiceTimers& timers)
    : CScreen(id, name, variable, surface, fonts),
      m_table(buttons),
      m_count(count < kMaxButtons ? count : kMaxButtons),
      m_timers(timers)
{
    Layout();
}

CServiceScreen::~CServiceScreen()
{
    if (m_font) TTF_CloseFont(m_font);
}

void CServiceScreen::Init()
{
    Log(0, "Init\n");
    Layout();
    m_selected = -1;
}

void CServiceScreen::Update()
{
    Log(0, "Update\n");
}

void CServiceScreen::Exit()
{
    Log(0, "Exit\n");
    m_enabled = 0;
    m_exited = 1;
    KillTimer(m_timers.enable.id);
    KillTimer(m_timers.update);
}

void CServiceScreen::onKeyEvent(int event, int key)
{
    if (Skip("onKeyEvent")) return;
    LogKeyEventOnly(*this, event, key);
}

void CServiceScreen::onUserEvent(GuiUserEvent event)
{
    if (Skip("onUserEvent", event.event)) return;
    LogUserEvent(event);
}

void CServiceScreen::Enter()
{
    // The status record and the flags are set before DrawContents runs, so the page is drawn from
    // the new record. The refresh timer starts only after this first drawing.
    m_tarskInfo = GetTarskInfo();
    m_enabled = 0;
    m_exited = 0;
    StartTimer(m_timers.enable.id, 2000);
    ClearScreen();
    DrawContents();
    StartTimer(m_timers.update, 500);
}

bool CServiceScreen::TakeEnableTimer(int timerId)
{
    if (timerId != m_timers.enable.id) return false;
    Log(m_timers.enableLevel, "TIMER event : %s\n", m_timers.enable.name);
    KillTimer(m_timers.enable.id);
    m_enabled = 1;
    return true;
}

void CServiceScreen::Layout()
{
    // The font is opened only while none is held, so repeated calls do not leak one. If SDL_ttf
    // was not yet initialised or the open failed, m_font stays null and the next Layout, for
    // instance from Init, tries again.
    if (!m_font && TTF_WasInit()) m_font = TTF_OpenFont(BBPath(kFont).c_str(), 30);
    m_rect = GuiRect{0, 0, W, H};
    for (int i = 0; i < m_count; ++i) m_buttons[i] = GuiMakeRect(m_table[i].x, m_table[i].y, 180, 60);
}

bool CServiceScreen::Skip(const char* op, int userEvent)
{
    return SkipUntilEnabled(*this, m_exited != 0, m_enabled != 0, op, userEvent);
}

void CServiceScreen::FillScreen(Uint32 pixel)
{
    const SDL_Rect all = GuiMakeRect(0, 0, W, H);
    GuiDrawFillRect(m_surface, all, pixel);
    GuiUpdateRect(m_surface, all);
}

void CServiceScreen::ClearScreen()
{
    FillScreen(0);
}

void CServiceScreen::DrawPage(const char* const* lines, int count, int step)
{
    DrawServiceLines(m_surface, m_font, lines, count, step);
    // Drawn without its own display update, so lines and buttons appear together through the
    // single update below.
    DrawButtons(0);
    GuiUpdateRect(m_surface, GuiMakeRect(0, 0, W, H));
}

void CServiceScreen::DrawButtons(int update)
{
    const char* labels[kMaxButtons];
    // Only the first m_count slots are filled, and the drawing is given the same count, so the
    // rest are not read.
    for (int i = 0; i < m_count; ++i) labels[i] = m_table[i].label;
    DrawButtonLabels(labels, update);
}

void CServiceScreen::DrawButtonLabels(const char* const* labels, int update)
{
    DrawServiceButtons(m_surface, m_font, m_buttons, labels, m_count, m_selected, update);
}

void CServiceScreen::Press(int x, int y)
{
    // The search does not stop at the first hit: where buttons overlap, the later one ends up
    // selected. A point outside all of them keeps the earlier selection and draws nothing.
    for (int i = 0; i < m_count; ++i)
        if (Contains(m_buttons[i], x, y)) {
            m_selected = i;
            DrawButtons(1);
        }
}

bool CServiceScreen::LogButton(int button)
{
    // This also catches -1, the value of m_selected while no button has been chosen, before it can
    // index the table.
    if (button < 0 || button >= m_count) {
        Log(-1, "Event ID Error - %d event\n", button);
        return false;
    }
    Log(0, "Event : %s\n", m_table[button].name);
    return true;
}

void CServiceScreen::LogUserEvent(const GuiUserEvent& event)
{
    if (event.event == GUI_MSG_ID_UI_GPS_SENSE_UPDATE)
        Log(2, "USER event : GUI_MSG_ID_UI_GPS_SENSE_UPDATE\n");
    else
        LogUserEventOnly(*this, event);
}

struct tm CServiceScreen::Now()
{
    const time_t now = Clock_GetSystemTime();
    struct tm utc;
    // gmtime_r writes to the local struct rather than to a shared static one. By the C convention
    // tm_year counts from 1900 and tm_mon from 0, so a caller that prints them has to adjust both.
    gmtime_r(&now, &utc);
    return utc;
}
