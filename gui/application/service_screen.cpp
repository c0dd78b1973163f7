#include "service_screen.h"

#include "bbclock.h"
#include "bbroot.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "screen_events.h"
#include "service_pages.h"

namespace {

constexpr int W = 480;
constexpr int H = 320;
const char kFont[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf";

bool Contains(const SDL_Rect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

CServiceScreen::CServiceScreen(int id, const char* name, const char* variable, SDL_Surface* surface, FontTable* fonts,
                               const ServiceButton* buttons, int count)
    : CScreen(id, name, variable, surface, fonts), m_table(buttons), m_count(count < kMaxButtons ? count : kMaxButtons)
{
    Layout();
}

CServiceScreen::~CServiceScreen()
{
    if (m_font) TTF_CloseFont(m_font);
}

void CServiceScreen::Update()
{
    Log(0, "Update\n");
}

void CServiceScreen::onKeyEvent(int event, int key)
{
    if (Skip("onKeyEvent")) return;
    LogKeyEventOnly(*this, event, key);
}

void CServiceScreen::Layout()
{
    if (!m_font && TTF_WasInit()) m_font = TTF_OpenFont(BBPath(kFont).c_str(), 30);
    m_rect = GuiRect{0, 0, W, H};
    for (int i = 0; i < m_count; ++i) m_buttons[i] = GuiMakeRect(m_table[i].x, m_table[i].y, 180, 60);
}

bool CServiceScreen::Skip(const char* op, int userEvent)
{
    return SkipUntilEnabled(*this, m_exited != 0, m_enabled != 0, op, userEvent);
}

void CServiceScreen::ClearScreen()
{
    const SDL_Rect all = GuiMakeRect(0, 0, W, H);
    GuiDrawFillRect(m_surface, all, 0);
    GuiUpdateRect(m_surface, all);
}

void CServiceScreen::DrawPage(const char* const* lines, int count, int step)
{
    DrawServiceLines(m_surface, m_font, lines, count, step);
    DrawButtons(0);
    GuiUpdateRect(m_surface, GuiMakeRect(0, 0, W, H));
}

void CServiceScreen::DrawButtons(int update)
{
    const char* labels[kMaxButtons];
    for (int i = 0; i < m_count; ++i) labels[i] = m_table[i].label;
    DrawButtonLabels(labels, update);
}

void CServiceScreen::DrawButtonLabels(const char* const* labels, int update)
{
    DrawServiceButtons(m_surface, m_font, m_buttons, labels, m_count, m_selected, update);
}

void CServiceScreen::Press(int x, int y)
{
    for (int i = 0; i < m_count; ++i)
        if (Contains(m_buttons[i], x, y)) {
            m_selected = i;
            DrawButtons(1);
        }
}

bool CServiceScreen::LogButton(int button)
{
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
    gmtime_r(&now, &utc);
    return utc;
}
