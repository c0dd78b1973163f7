// The live view's menu handlers: a key or touch on the live menu, the main
// menu, the screen-saver menu and the park-event notice becomes an
// operation. They take the whole id ranges, also ids no layout raises.
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "gui_window.h"
#include "recording.h"
#include "timer_service.h"

namespace {

// For a key, the id field of the record holds the event (down or up), not which key it was. The
// touch argument is read just when isKey is 0, so a caller may pass either one unfilled as long as
// isKey matches.
bool IsPress(int isKey, int keyId, const GuiMouseEvent& touch)
{
    return isKey ? keyId == GUI_MSG_ID_UI_KEY_DOWN : touch.event == GUI_MSG_ID_UI_MOUSE_DOWN;
}
// This is not the opposite of IsPress: an event that is neither down nor up fails both. The
// handlers therefore test each one and drop whatever is left.
bool IsRelease(int isKey, int keyId, const GuiMouseEvent& touch)
{
    return isKey ? keyId == GUI_MSG_ID_UI_KEY_UP : touch.event == GUI_MSG_ID_UI_MOUSE_UP;
}

// Indexed by id minus 100, so the order must follow the ids 100 to 122. For example 113 reads
// entry 13, LIVEMENU_ID_PIP.
const char* const kLiveMenuNames[] = {
    "LIVEMENU_ID_NONE",        "LIVEMENU_ID_MANUAL",     "LIVEMENU_ID_SNAPSHOT",      "LIVEMENU_ID_CHANNEL",
    "LIVEMENU_ID_MENU",        "LIVEMENU_ID_WARNING",    "LIVEMENU_ID_VOICE_OFF",     "LIVEMENU_ID_VOICE_ON",
    "LIVEMENU_ID_SCREENSAVER", "LIVEMENU_ID_PLAY",       "LIVEMENU_ID_SETTING",       "LIVEMENU_ID_PARKOFF_OFF",
    "LIVEMENU_ID_PARKOFF_ON",  "LIVEMENU_ID_PIP",        "LIVEMENU_ID_SPEAKER",       "LIVEMENU_ID_SPEAKER2",
    "LIVEMENU_ID_SPEAKER_OFF", "LIVEMENU_ID_SPEAKER_ON", "LIVEMENU_ID_WIFI_OFF",      "LIVEMENU_ID_WIFI_ON",
    "LIVEMENU_ID_VOLTAGE",     "LIVEMENU_ID_360_MODE",   "LIVEMENU_ID_360_MODE_MENU",
};
// Indexed by id minus 128. The sixth entry stands for 133, which the log line skips; it must stay
// so that 134 and 135 keep their places.
const char* const kLiveMenuNames2[] = {
    "LIVEMENU_ID_SD_FORMAT",        "LIVEMENU_ID_DRIVE",           "LIVEMENU_ID_PARK",
    "LIVEMENU_ID_REC_START",        "LIVEMENU_ID_REC_STOP",        "",
    "LIVEMEMU_ID_LIVEVIEW_SETTING", "LIVEMEMU_ID_LIVEOFF_SETTING",
};
// Indexed by id minus 200, for 200 to 218. A new button needs its name here and a wider range
// check in MainMenuEvent.
const char* const kMainMenuNames[] = {
    "MAINMENU_ID_PLAY",         "MAINMENU_ID_VOICE_OFF",  "MAINMENU_ID_VOICE_ON", "MAINMENU_ID_FORMAT",
    "MAINMENU_ID_DISPLAY",      "MAINMENU_ID_SETTING",    "MAINMENU_ID_RETURN",   "MAINMENU_ID_WARNING",
    "MAINMENU_ID_OBD",          "MAINMENU_ID_MANUAL",     "MAINMENU_ID_SYSINFO",  "MAINMENU_ID_TOUCH",
    "MAINMENU_ID_KS_INTEGRITY", "MAINMENU_ID_FRONT_REAR", "MAINMENU_ID_FRONT",    "MAINMENU_ID_REAR",
    "MAINMENU_ID_ADAS",         "MAINMENU_ID_REAR2",      "MAINMENU_ID_SPEAKER",
};
// Indexed by id minus 142, for 142 to 152.
const char* const kSaverMenuNames[] = {
    "SAVERMENU_ID_MANUAL",     "SAVERMENU_ID_VOICE_OFF", "SAVERMENU_ID_VOICE_ON", "SAVERMENU_ID_PARKOFF_OFF",
    "SAVERMENU_ID_PARKOFF_ON", "SAVERMENU_ID_PLAY",      "SAVERMENU_ID_SETTING",  "SAVERMENU_ID_REAR_VIEW",
    "SAVERMENU_ID_SPEAKER",    "SAVERMENU_ID_WIFI_OFF",  "SAVERMENU_ID_WIFI_ON",
};
// Indexed by id minus 423, for 423 to 429, in step with kPlayType in ParkEventInfoEvent.
const char* const kParkInfoNames[] = {
    "PARK_EVENT_INFO_ID_OK",       "PARK_EVENT_INFO_ID_LIVE",   "PARK_EVENT_INFO_ID_RETURN",
    "PARK_EVENT_INFO_ID_EVENT",    "PARK_EVENT_INFO_ID_MOTION", "PARK_EVENT_INFO_ID_PARK_EVT",
    "PARK_EVENT_INFO_ID_PARK_ALL",
};

}  // namespace

// A press just goes to the menu window; the operation runs on release, from the id the window
// returns. missHides above 0 lets a touch that hits no button put the menu away.
void CRecording::LiveMenuEvent(int isKey, KeyRecord key, GuiMouseEvent touch, int missHides)
{
    CWindowBase* menu = m_windows[LIVE_WIN_LIVE_MENU];
    if (IsPress(isKey, key.id, touch)) {
        if (m_liveMenuLevel > 0) (void)Forward(menu, isKey, key, touch);
        return;
    }
    if (!IsRelease(isKey, key.id, touch) || m_liveMenuLevel <= 0) return;
    // The hide timer starts again before the hit is known, so a release that misses every button
    // also prolongs the menu. A time-out of 0 or less means no automatic hiding, and a timer still
    // running from before has to be killed.
    if (m_liveMenuTimeout > 0)
        StartTimer(GUI_TIMER_ID_LIVEMENU_OFF, m_liveMenuTimeout);
    else
        KillTimer(GUI_TIMER_ID_LIVEMENU_OFF);
    const int r = Forward(menu, isKey, key, touch);
    if (r <= 0) {
        // A key without an answer leaves the menu up; hiding is for touches. The
        // picture-in-picture check comes first, and a touch it takes goes no further.
        if (missHides > 0 && !isKey) {
            if (PIPTouchCheck(touch.x, touch.y)) return;
            LiveOn(1);
            // With the menu always on, a touch beside the buttons asks for the LCD to go off once
            // the live view is set.
            if (m_menuAlwaysOn > 0) LcdOffRequest(1);
        }
        return;
    }
    // These bounds keep the index inside the two name tables. Ids outside them get their line, if
    // any, in the switch below.
    if (r >= 100 && r <= 122)
        Log(1, "Event : %s\n", kLiveMenuNames[r - 100]);
    else if (r >= 128 && r <= 135 && r != 133)
        Log(r == 132 ? 0 : 1, "Event : %s\n", kLiveMenuNames2[r - 128]);
    // The quick requests: one request, then the plain live view.
    static const struct {
        // An id listed here returns before the switch, so a case for it there would not run.
        // Handlers must take one int; PIPPositionNext takes none, which is why 113 has its own
        // case.
        int id;
        void (CRecording::*request)(int);
        int value;
    } kQuickRequests[] = {{101, &CRecording::EventRequest, 3},
                          {102, &CRecording::EventRequest, 4},
                          {107, &CRecording::VoiceRecordChangeRequest, 1},
                          {111, &CRecording::ParkOffChangeRequest, 1},
                          {112, &CRecording::ParkOffChangeRequest, 0},
                          {115, &CRecording::SpeakerVolumeStep, 1},
                          {116, &CRecording::SpeakerVolumeSet, 0},
                          {117, &CRecording::SpeakerVolumeSet, 1},
                          {118, &CRecording::WifiOnRequest, 0},
                          {119, &CRecording::WifiOnRequest, 1},
                          {129, &CRecording::ChangeRecordMode, 0},
                          {130, &CRecording::ChangeRecordMode, 1}};
    for (const auto& quick : kQuickRequests)
        if (quick.id == r) {
            (this->*quick.request)(quick.value);
            LiveOn(1);
            return;
        }
    switch (r) {
        // Accepted without an operation; listing them keeps them out of the error line in default.
        case 100:
        case 120:
        case 121:
        case 122:
            break;
        case 103:
            if (m_rearConnect == 1)
                PIPTypeChangeRequest(-1);
            else
                Log(-1, "Can't change pip.(%d)\n", m_rearConnect);
            break;
        case 104:
            MainMenuOn();
            break;
        case 105:
            WarningSettingOn();
            break;
        // Not a quick request, because the debug menu has to follow after the live view is set.
        case 106:
            VoiceRecordChangeRequest(0);
            LiveOn(1);
            Log(1, "Event : LIVEMENU_ID_DEBUG\n");
            DebugMenuOn();
            break;
        case 108:
            Log(1, "Event : LIVEMENU_ID_SCREENSAVER. mode:%d\n", m_recordMode);
            // The saver starts in record mode 0 alone. In any other mode the button just restarts
            // the LCD-off timer and the menu is left as it is.
            if (m_recordMode == 0) {
                m_saverType = 1;
                ScreenSaverOn(1);
            } else {
                RestartLcdOffTimer();
            }
            break;
        case 109:
            PlayOn(0);
            break;
        case 110:
            SettingOn();
            break;
        case 113:
            PIPPositionNext();
            LiveOn(1);
            break;
        case 114:
            SpeakerVolumeStep(1);
            break;
        // These five ids lie between the two name tables, so they share one log line here.
        case 123:
        case 124:
        case 125:
        case 126:
        case 127:
            Log(0, "Event : LIVEMENU_ID_360_MODE\n");
            LiveOn(1);
            break;
        case 128:
            FormatConfirm();
            break;
        case 131:
            LiveOn(1);
            // Set after LiveOn so that this step is the one that remains, whatever LiveOn leaves.
            m_uiStep = LIVE_GUI_STEP_LIVEMENU;
            break;
        case 132:
            LiveOn(1);
            break;
        case 133:
            PlayOn(3);
            break;
        case 134:
            FrontLiveOffForSetting();
            break;
        case 135:
            LiveOffSettingOn();
            break;
        case 136:
            break;
        default:
            Log(-1, "Event ID Error - %d event\n", r);
    }
}

// Works like LiveMenuEvent, press for the window and release for the operation, but without a
// level check, and a miss leaves the menu open.
void CRecording::MainMenuEvent(int isKey, KeyRecord key, GuiMouseEvent touch)
{
    CWindowBase* menu = m_windows[LIVE_WIN_MAIN_MENU];
    if (IsPress(isKey, key.id, touch)) {
        (void)Forward(menu, isKey, key, touch);
        return;
    }
    if (!IsRelease(isKey, key.id, touch)) return;
    // Restarted on every release, hit or miss, so the exit time counts from the last input.
    StartTimer(GUI_TIMER_ID_MAINMENU_EXIT, 60000);
    const int r = Forward(menu, isKey, key, touch);
    if (r <= 0) return;
    // Guards the name table below; r - 200 must stay within 0 to 18.
    if (r < 200 || r > 218) {
        Log(-1, "Event ID Error - %d event\n", r);
        return;
    }
    if (r != 203) Log(1, "Event : %s\n", kMainMenuNames[r - 200]);
    switch (r) {
        case 200:
            PlayOn(0);
            break;
        case 201:
        case 202:
            // The id gives the value: 201 requests 0 and 202 requests 1.
            VoiceRecordChangeRequest(r - 201);
            LiveMenuOn(0, 1);
            break;
        case 203: {
            // Without a status block the count is 0, which takes the same path as one card:
            // straight to the confirmation. Two or more cards lead to the selection first.
            const int cards = m_tarskInfo ? m_tarskInfo->sdReady : 0;
            Log(1, "Event : MAINMENU_ID_FORMAT. sdNum:%d\n", cards);
            if (cards <= 1)
                FormatConfirm();
            else
                SdSelectOn();
            break;
        }
        case 204:
            LcdOffRequest(1);
            break;
        case 205:
            SettingOn();
            break;
        case 206:
            LiveMenuOn(0, 1);
            break;
        case 207:
            WarningSettingOn();
            break;
        case 208:
            break;
        case 209:
            EventRequest(3);
            if (m_menuAlwaysOn > 0)
                LiveMenuOn(0, 1);
            else
                LiveOn(1);
            break;
        case 210:
            SysInfoOn();
            break;
        case 211:
            TouchCalibrationOn();
            break;
        case 212:
            KSIntegrityOn();
            break;
        case 213:
            // The type depends on the number of rear cameras: two give 4, three give 9, four or
            // more give 12, and one gives 0. With none connected it falls back to 2, the type the
            // front button (214) requests.
            if (m_rearConnect <= 0)
                PIPTypeChangeRequest(2);
            else
                PIPTypeChangeRequest(m_rearNum > 3 ? 12 : m_rearNum == 3 ? 9 : m_rearNum == 2 ? 4 : 0);
            LiveMenuOn(0, 1);
            break;
        case 214:
            PIPTypeChangeRequest(2);
            LiveMenuOn(0, 1);
            break;
        case 215:
            // Without a rear camera nothing is requested and the main menu stays open. Case 217
            // also needs a second rear camera.
            if (m_rearConnect > 0) {
                PIPTypeChangeRequest(3);
                LiveMenuOn(0, 1);
            }
            break;
        case 216:
            AdasCalibrationOn();
            break;
        case 217:
            if (m_rearConnect > 0 && m_rearNum > 1) {
                PIPTypeChangeRequest(7);
                LiveMenuOn(0, 1);
            }
            break;
        case 218:
            SpeakerVolumeStep(1);
            LiveMenuOn(0, 1);
            break;
    }
}

// Takes an id that is already resolved, not the raw input. The result is 0 for every id, also for
// one out of range, so a caller cannot tell from it whether anything ran.
int CRecording::SaverMenuEvent(int eventId)
{
    if (eventId < 142 || eventId > 152) {
        Log(-1, "Event ID Error - %d event\n", eventId);
        return 0;
    }
    Log(1, "Event : %s\n", kSaverMenuNames[eventId - 142]);
    switch (eventId) {
        case 142:
            EventRequest(3);
            DrawVolumeInfo();
            break;
        case 143:
        case 144:
            VoiceRecordChangeRequest(eventId - 143);
            DrawVolumeInfo();
            break;
        case 145:
            // The value runs against the order of the ids: 145 passes 1 and 146 passes 0, as 111
            // and 112 do in the live menu.
            ParkOffChangeRequest(1);
            break;
        case 146:
            ParkOffChangeRequest(0);
            break;
        case 147:
            PlayOn(0);
            break;
        case 148:
            SettingOn();
            break;
        case 149:
            break;
        case 150:
            SpeakerVolumeStep(1);
            break;
        case 151:
            WifiOffRequest();
            break;
        case 152:
            WifiOnRequest(1);
            break;
    }
    return 0;
}

// Unlike in the menus, a press can already act here: one that hits no button closes the notice at
// once. A release picks the button.
void CRecording::ParkEventInfoEvent(int isKey, KeyRecord key, GuiMouseEvent touch)
{
    CWindowBase* notice = m_windows[LIVE_WIN_PARK_EVENT];
    if (IsPress(isKey, key.id, touch)) {
        if (notice && Forward(notice, isKey, key, touch) <= 0) ParkEventNotiStop(1);
        return;
    }
    if (!IsRelease(isKey, key.id, touch)) return;
    Log(0, "Event : LIVE_GUI_STEP_PARK_EVENT_NOTI\n");
    // A release without a window still ends the notice, so the step cannot be left waiting for a
    // button that is not there.
    if (!notice) {
        ParkEventNotiStop(1);
        return;
    }
    StartTimer(GUI_TIMER_ID_PARK_EVENT_NOTI, 10000);
    const int r = Forward(notice, isKey, key, touch);
    if (r <= 0) return;
    if (r < 423 || r > 429) {
        Log(-1, "Ui step ID Error - %d event\n", r);
        return;
    }
    Log(1, "Event : %s\n", kParkInfoNames[r - 423]);
    // Play list type by id minus 423: 428 reads entry 5 and plays type 4. The -1 entries belong to
    // 424 and 425, which return before the table is read.
    static const int kPlayType[] = {0, -1, -1, 1, 2, 4, 3};
    if (r == 424 || r == 425) {
        ParkEventNotiStop(1);
        return;
    }
    // The notice is closed with 0 here, not 1, because playback takes over next.
    ParkEventNotiStop(0);
    GuiCommand(273);
    PlayOn(kPlayType[r - 423]);
}
