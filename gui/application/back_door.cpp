/*
 * Builds a service page of eight text lines and four buttons on top of CServiceScreen, whose
 * helpers do the drawing, logging and timer checks. The update timer redraws only the text, from
 * the TARSK_INFO that the first draw looks up. A touch passes through onMouseEvent: the press goes
 * to Press, and the release runs the selected button through OnButton. m_menuState gates this
 * path: -1 lets touches in, and any other value drops them until Init or Reload sets it back.
 */
#include "back_door.h"

#include <cstdio>
#include <ctime>

#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "screen_events.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

const char kModel[] = "K47-R9M_1CH";
// The switches' labels are their settings, written when drawn.
const ServiceButton kButtons[BACKDOOR_BUTTON_COUNT] = {
    {"BACKDOOR_BUTTON_VOLT", "12.2/24.4", 10, 212},
    {"BACKDOOR_BUTTON_VOICE_MENT", "", 10, 265},
    {"BACKDOOR_BUTTON_VOICE_REC", "", 130, 265},
    {"BACKDOOR_BUTTON_OK", "OK", 370, 265},
};
const ServiceTimers kTimers = {GUI_NAMED(GUI_TIMER_ID_BACK_DOOR_ENABLE), 0, GUI_TIMER_ID_BACK_DOOR_UPDATE};

}  // namespace

CBackDoor::CBackDoor(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CServiceScreen(id, name, "BB_DEBUG_BACKDOOR", surface, fonts, kButtons, BACKDOOR_BUTTON_COUNT, kTimers)
{
}

CBackDoor::~CBackDoor()
{
    Close();
}

void CBackDoor::Init()
{
    CServiceScreen::Init();
    m_menuState = -1;
    // Makes the next DrawContents look the pointer up again; Reload keeps the one already held.
    m_tarskInfo = nullptr;
}

void CBackDoor::Reload()
{
    Log(0, "Reload\n");
    m_menuState = -1;
    m_selected = -1;
    Enter();
}

void CBackDoor::DrawContents()
{
    if (!m_tarskInfo) m_tarskInfo = GetTarskInfo();
    const TARSK_INFO& t = *m_tarskInfo;
    const struct tm utc = Now();
    char line[8][128];
    std::snprintf(line[0], sizeof line[0], "Version: %d.%d.%d(%d%d%d)     MODEL: %s", 1, 1, 2, 0, 0, 0, kModel);
    std::snprintf(line[1], sizeof line[1], "H/W Ver: 1.0      IOT GPS Status: Not Support");
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024/01.
    std::snprintf(line[2], sizeof line[2], "Curr Time: %04d/%02d/%02d %02d:%02d:%02d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::snprintf(line[3], sizeof line[3], "Vol: %2.2fV", double(t.voltageLevel));
    // The ".0" is fixed text and the cast drops any fraction, so 36.7 would show as 36.0'C.
    std::snprintf(line[4], sizeof line[4], "Temp: %d.0'C", int(t.temperature));
    std::snprintf(line[5], sizeof line[5], "Gsens: X:%1.2f Y:%1.2f Z:%1.2f", double(t.gsensorX), double(t.gsensorY),
                  double(t.gsensorZ));
    std::snprintf(line[6], sizeof line[6], "%s", GpsStatusLine(t.gpsStatus));
    std::snprintf(line[7], sizeof line[7], "Co2: Not Support");
    const char* lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = line[i];
    DrawPage(lines, 8, 35);
}

void CBackDoor::DrawButtons(int update)
{
    char ment[16], record[16];
    std::snprintf(ment, sizeof ment, "SND:%s", GetVoiceMentValue() ? "ON" : "OFF");
    std::snprintf(record, sizeof record, "VICREC:%s", GetVoiceRecordValue() ? "ON" : "OFF");
    // The order must follow BackDoorButton, since the button number is the index into the labels.
    const char* const labels[BACKDOOR_BUTTON_COUNT] = {kButtons[BACKDOOR_BUTTON_VOLT].label, ment, record,
                                                       kButtons[BACKDOOR_BUTTON_OK].label};
    DrawButtonLabels(labels, update);
}

void CBackDoor::onTimerEvent(int timerId)
{
    // The exit check comes first, so once it skips, the enable timer isn't handled either.
    if (SkipWhenExited("onTimerEvent") || TakeEnableTimer(timerId)) return;
    if (OwnTimer(timerId, GUI_NAMED(GUI_TIMER_ID_BACK_DOOR_UPDATE), 4)) DrawContents();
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
        Press(event.x, event.y);
        return;
    }
    // Copied before the reset, because the redraw must show no button selected while OnButton
    // still needs the number.
    const int button = m_selected;
    m_selected = -1;
    DrawButtons(1);
    OnButton(button);
}

void CBackDoor::OnButton(int button)
{
    if (!LogButton(button)) return;
    switch (button) {
        case BACKDOOR_BUTTON_VOICE_MENT:
            Toggle(SETTING_ID_VOICE_MENT, "Voice Ment", GUI_MSG_ID_UI_VOICE_MENT_CHANGE);
            break;
        case BACKDOOR_BUTTON_VOICE_REC:
            Toggle(SETTING_ID_VOICE_RECORD, "Voice Record", GUI_MSG_ID_UI_VOICE_SETTING_CHANGE);
            break;
        case BACKDOOR_BUTTON_OK:
            // Any value but -1 would shut out further touches in onMouseEvent.
            m_menuState = 3;
            break;
        default:
            break;
    }
}

void CBackDoor::Toggle(int settingId, const char* what, int request)
{
    SetSettingUpdate();
    // Zero becomes 1 and any other value becomes 0, so a stored 2 also turns to 0.
    const int value = GetSettingValue(settingId) == 0 ? 1 : 0;
    (void)SaveSettingValue(settingId, value);
    Log(0, "%s ------> %s Change Request. : %d\n", m_name, what, value);
    // Only the request number is passed, not the new value, so the save has to come first.
    GuiCommand(request);
}
