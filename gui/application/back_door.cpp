#include "back_door.h"

#include <cstdio>
#include <ctime>

#include "bbclock.h"
#include "bbroot.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "screen_events.h"
#include "service_pages.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"
#include "window_draw.h"

namespace {

constexpr int W = 480;
constexpr int H = 320;
const char kFont[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf";
const char kModel[] = "K47-R9M_1CH";
const char* const kButtonNames[BACKDOOR_BUTTON_COUNT] = {"BACKDOOR_BUTTON_VOLT", "BACKDOOR_BUTTON_VOICE_MENT",
                                                         "BACKDOOR_BUTTON_VOICE_REC", "BACKDOOR_BUTTON_OK"};

bool Contains(const SDL_Rect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace

CBackDoor::CBackDoor(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
{
    m_id = id;
    SetName(name);
    SetDebugLevel("BB_DEBUG_BACKDOOR");
    m_exited = 1;
    m_enabled = 0;
    m_surface = surface;
    m_fonts = fonts;
    Log(0, "%s, ID:%d, Dbg:%d\n", name, id, m_debugLevel);
    CBackDoor::Init();
}

CBackDoor::~CBackDoor()
{
    Log(0, "~%s\n", m_name ? m_name : "");
    CBackDoor::Exit();
    if (m_font) TTF_CloseFont(m_font);
}

int CBackDoor::GetID()
{
    return m_id;
}

const char* CBackDoor::GetName()
{
    return m_name;
}

void CBackDoor::Init()
{
    Log(0, "Init\n");
    if (!m_font && TTF_WasInit()) m_font = TTF_OpenFont(BBPath(kFont).c_str(), 30);
    m_rect = GuiRect{0, 0, W, H};
    const int at[BACKDOOR_BUTTON_COUNT][2] = {{10, 212}, {10, 265}, {130, 265}, {370, 265}};
    for (int i = 0; i < BACKDOOR_BUTTON_COUNT; ++i) m_buttons[i] = GuiMakeRect(at[i][0], at[i][1], 180, 60);
    m_selected = -1;
    m_menuState = -1;
    m_tarskInfo = nullptr;
}

void CBackDoor::Reset(SDL_Surface* surface, FontTable* fonts)
{
    Log(0, "Reset\n");
    m_surface = surface;
    m_fonts = fonts;
}

void CBackDoor::Update()
{
    Log(0, "Update\n");
}

void CBackDoor::Exit()
{
    Log(0, "Exit\n");
    m_enabled = 0;
    m_exited = 1;
    KillTimer(GUI_TIMER_ID_BACK_DOOR_ENABLE);
    KillTimer(GUI_TIMER_ID_BACK_DOOR_UPDATE);
}

void CBackDoor::Reload()
{
    Log(0, "Reload\n");
    m_tarskInfo = GetTarskInfo();
    const SDL_Rect all = GuiMakeRect(0, 0, W, H);
    GuiDrawFillRect(m_surface, all, 0);
    GuiUpdateRect(m_surface, all);
    m_menuState = -1;
    m_selected = -1;
    m_enabled = 0;
    m_exited = 0;
    DrawContents();
    StartTimer(GUI_TIMER_ID_BACK_DOOR_ENABLE, 2000);
    StartTimer(GUI_TIMER_ID_BACK_DOOR_UPDATE, 500);
}

void CBackDoor::DrawContents()
{
    if (!m_tarskInfo) m_tarskInfo = GetTarskInfo();
    const TARSK_INFO& t = *m_tarskInfo;
    const time_t now = Clock_GetSystemTime();
    struct tm utc;
    gmtime_r(&now, &utc);
    char line[8][128];
    std::snprintf(line[0], sizeof line[0], "Version: %d.%d.%d(%d%d%d)     MODEL: %s", 1, 1, 2, 0, 0, 0, kModel);
    std::snprintf(line[1], sizeof line[1], "H/W Ver: 1.0      IOT GPS Status: Not Support");
    std::snprintf(line[2], sizeof line[2], "Curr Time: %04d/%02d/%02d %02d:%02d:%02d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::snprintf(line[3], sizeof line[3], "Vol: %2.2fV", double(t.voltageLevel));
    std::snprintf(line[4], sizeof line[4], "Temp: %d.0'C", int(t.temperature));
    std::snprintf(line[5], sizeof line[5], "Gsens: X:%1.2f Y:%1.2f Z:%1.2f", double(t.gsensorX), double(t.gsensorY),
                  double(t.gsensorZ));
    std::snprintf(line[6], sizeof line[6], "%s", GpsStatusLine(t.gpsStatus));
    std::snprintf(line[7], sizeof line[7], "Co2: Not Support");
    const char* lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = line[i];
    DrawServiceLines(m_surface, m_font, lines, 8, 35);
    DrawButtons(0);
    GuiUpdateRect(m_surface, GuiMakeRect(0, 0, W, H));
}

void CBackDoor::DrawButtons(int update)
{
    char labels[BACKDOOR_BUTTON_COUNT][16] = {"12.2/24.4", "", "", "OK"};
    std::snprintf(labels[1], sizeof labels[1], "SND:%s", GetVoiceMentValue() ? "ON" : "OFF");
    std::snprintf(labels[2], sizeof labels[2], "VICREC:%s", GetVoiceRecordValue() ? "ON" : "OFF");
    const char* names[BACKDOOR_BUTTON_COUNT];
    for (int i = 0; i < BACKDOOR_BUTTON_COUNT; ++i) names[i] = labels[i];
    DrawServiceButtons(m_surface, m_font, m_buttons, names, BACKDOOR_BUTTON_COUNT, m_selected, update);
}

bool CBackDoor::Skip(const char* op, int userEvent)
{
    return SkipUntilEnabled(*this, m_exited != 0, m_enabled != 0, op, userEvent);
}

void CBackDoor::onKeyEvent(int event, int key)
{
    if (Skip("onKeyEvent")) return;
    LogKeyEventOnly(*this, event, key);
}

void CBackDoor::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (timerId == GUI_TIMER_ID_BACK_DOOR_ENABLE) {
        Log(0, "TIMER event : GUI_TIMER_ID_BACK_DOOR_ENABLE\n");
        KillTimer(GUI_TIMER_ID_BACK_DOOR_ENABLE);
        m_enabled = 1;
    } else if (timerId == GUI_TIMER_ID_BACK_DOOR_UPDATE) {
        Log(4, "TIMER event : GUI_TIMER_ID_BACK_DOOR_UPDATE\n");
        DrawContents();
    } else {
        Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
    }
}

void CBackDoor::onUserEvent(GuiUserEvent event)
{
    if (Skip("onUserEvent", event.event)) return;
    if (event.event == GUI_MSG_ID_UI_GPS_SENSE_UPDATE)
        Log(2, "USER event : GUI_MSG_ID_UI_GPS_SENSE_UPDATE\n");
    else
        LogUserEventOnly(*this, event);
}

void CBackDoor::onMouseEvent(GuiMouseEvent event)
{
    if (Skip("onMouseEvent")) return;
    if (m_menuState != -1) {
        Log(-1, "onMouseEvent. not Menu status\n");
        return;
    }
    if (!LogMouseEvent(*this, event)) return;
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        for (int i = 0; i < BACKDOOR_BUTTON_COUNT; ++i)
            if (Contains(m_buttons[i], event.x, event.y)) {
                m_selected = i;
                DrawButtons(1);
            }
        return;
    }
    const int button = m_selected;
    m_selected = -1;
    DrawButtons(1);
    OnButton(button);
}

void CBackDoor::OnButton(int button)
{
    if (button < 0 || button >= BACKDOOR_BUTTON_COUNT) {
        Log(-1, "Event ID Error - %d event\n", button);
        return;
    }
    Log(0, "Event : %s\n", kButtonNames[button]);
    switch (button) {
        case BACKDOOR_BUTTON_VOICE_MENT: {
            SetSettingUpdate();
            const int value = GetVoiceMentValue() == 0 ? 1 : 0;
            SetVoiceMentValue(value);
            Log(0, "%s ------> Voice Ment Change Request. : %d\n", m_name, value);
            GuiCommand(GUI_MSG_ID_UI_VOICE_MENT_CHANGE);
            break;
        }
        case BACKDOOR_BUTTON_VOICE_REC: {
            SetSettingUpdate();
            const int value = GetVoiceRecordValue() == 0 ? 1 : 0;
            SetVoiceRecordValue(value);
            Log(0, "%s ------> Voice Record Change Request. : %d\n", m_name, value);
            GuiCommand(GUI_MSG_ID_UI_VOICE_SETTING_CHANGE);
            break;
        }
        case BACKDOOR_BUTTON_OK:
            m_menuState = 3;
            break;
        default:
            break;
    }
}
