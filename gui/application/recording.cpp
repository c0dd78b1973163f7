// The live view: its life cycle, its steps and the three dispatchers (input,
// user events, timers), with the display modes that set the step.
#include "recording.h"

#include <cstdio>
#include <iterator>

#include "gui_api.h"
#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "screen_events.h"
#include "settings_access.h"
#include "timer_service.h"
#include "window_layouts.h"

namespace {

// The steps in which a release does nothing but log its name; ReleaseTable lists the same nine as
// case labels. A step added there needs an entry here too, since GuiNameOf gives null for an id it
// does not find and the log prints the result with %s.
const GuiNamedId kStepNames[] = {
    GUI_NAMED(LIVE_GUI_STEP_FORMAT_WAIT),
    GUI_NAMED(LIVE_GUI_STEP_PLAY_RECORD_STOP),
    GUI_NAMED(LIVE_GUI_STEP_SETTING_RECORD_STOP),
    GUI_NAMED(LIVE_GUI_STEP_KS_INTEGRITY_RECORD_STOP),
    GUI_NAMED(LIVE_GUI_STEP_TOUCH_RECORD_STOP),
    GUI_NAMED(LIVE_GUI_STEP_SYSTEM_RESET),
    GUI_NAMED(LIVE_GUI_STEP_STOP_OVERWRITE_WARNING_NOTI),
    GUI_NAMED(LIVE_GUI_STEP_PARK_ON_OFF_NOTI),
    GUI_NAMED(LIVE_GUI_STEP_SAVER_PARK_ON_OFF_NOTI),
};

// User events that only log their name.
const GuiNamedId kLogOnlyEvents[] = {
    GUI_NAMED(GUI_MSG_ID_UI_SD_INSERT),
    GUI_NAMED(GUI_MSG_ID_UI_SD_REMOVE),
    GUI_NAMED(GUI_MSG_ID_UI_TEMP_AUTO_LCD_OFF_ENABLE),
    GUI_NAMED(GUI_MSG_ID_UI_TEMP_AUTO_LCD_OFF_DISABLE),
    GUI_NAMED(GUI_MSG_ID_UI_BATTERY_LOW_VOLTAGE),
    GUI_NAMED(GUI_MSG_ID_UI_GPS_TIME_SYNC),
};

// The events of the recordings the supervisor starts and ends: the event
// type they stand for (1 G-sensor, 2 motion, 3 manual, 4 snapshot).
const struct {
    int id;
    const char* name;
    int type;
    // True sends the type to EventStart, false to EventStop, so each type needs one row of either
    // kind.
    bool start;
} kRecordEvents[] = {
    {GUI_MSG_ID_UI_EVENT_GSENSOR_START, "GUI_MSG_ID_UI_EVENT_GSENSOR_START", 1, true},
    {GUI_MSG_ID_UI_EVENT_MOTION_START, "GUI_MSG_ID_UI_EVENT_MOTION_START", 2, true},
    {GUI_MSG_ID_UI_EVENT_MANUAL_START, "GUI_MSG_ID_UI_EVENT_MANUAL_START", 3, true},
    {GUI_MSG_ID_UI_EVENT_SNAPSHOT_START, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_START", 4, true},
    {GUI_MSG_ID_UI_EVENT_GSENSOR_END, "GUI_MSG_ID_UI_EVENT_GSENSOR_END", 1, false},
    {GUI_MSG_ID_UI_EVENT_MOTION_END, "GUI_MSG_ID_UI_EVENT_MOTION_END", 2, false},
    {GUI_MSG_ID_UI_EVENT_MANUAL_END, "GUI_MSG_ID_UI_EVENT_MANUAL_END", 3, false},
    {GUI_MSG_ID_UI_EVENT_SNAPSHOT_END, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_END", 4, false},
};

// The buttons of the quick warning setting and of the card-format popups.
const GuiNamedId kWarningButtons[] = {
    {1225, "SETTING_WARNING_VALUE_ID_OFF"},  {1226, "SETTING_WARNING_VALUE_ID_LDWS"},
    {1227, "SETTING_WARNING_VALUE_ID_FCWS"}, {1230, "SETTING_WARNING_VALUE_ID_ALL"},
    {1231, "SETTING_WARNING_VALUE_ID_LIVE"}, {1232, "SETTING_WARNING_VALUE_ID_BACK"},
};
// PopupButton takes only ids listed here and turns any other into 0. 407 is listed, so a tap on it
// is logged by name, although ReleaseTable then starts nothing for it.
const GuiNamedId kFormatButtons[] = {
    {400, "FORMAT_POPUP_ID_YES"},  {401, "FORMAT_POPUP_ID_NO"},   {406, "SD_SELECT_POPUP_ID_0"},
    {407, "SD_SELECT_POPUP_ID_1"}, {408, "SD_SELECT_POPUP_ID_2"}, {409, "SD_SELECT_POPUP_ID_CANCEL"},
};

// Timers Exit kills, and those Start kills.
const int kExitTimers[] = {4, 3, 10, 12, 11, 5, 6, 7, 8, 26, 27, 29, 30, 33, 34, 38, 40, 41, 47};
// Shorter than the Exit list: 3, 7, 10, 11, 12, 26 and 38 are missing. Start kills
// GUI_TIMER_ID_LIVE_RESERVED_26 on its own at its end.
const int kStartTimers[] = {4, 5, 6, 8, 27, 29, 30, 33, 34, 40, 41, 47};

}  // namespace

// The screen is born in the exited state and builds no windows yet. Start creates them through
// Init, and Reload(int) is what clears m_exited.
CRecording::CRecording(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
{
    SetName(name);
    SetDebugLevel("BB_DEBUG_RECORDING");
    m_exited = 1;
    m_id = id;
    m_surface = surface;
    m_fonts = fonts;
    m_rect = GuiRect{0, 0, 480, 320};
    Log(0, "%s, ID:%d, Dbg:%d\n", name, id, m_debugLevel);
}

CRecording::~CRecording()
{
    Close();
}

// Fills only empty slots, so a second Start without an Exit keeps the windows it has. After Exit
// or Reset every slot is null and both windows are built anew.
void CRecording::Init()
{
    CScreen::Init();
    m_bytesPerPixel = uint8_t(GuiGetBpp(m_surface));
    if (!m_windows[LIVE_WIN_LIVE_MENU]) m_windows[LIVE_WIN_LIVE_MENU] = BuildLiveMainWindow(m_surface, m_fonts);
    if (!m_windows[LIVE_WIN_MAIN_MENU])
        m_windows[LIVE_WIN_MAIN_MENU] = BuildMainMenuWindow(m_surface, m_fonts, 0, 0, 480, 320);
}

// Deleting a null pointer does nothing, so an empty slot is fine here. Setting the slot to null
// matters: Init, Forward and the system error step all test it to see whether a window exists.
void CRecording::DeleteWindow(int slot)
{
    delete m_windows[slot];
    m_windows[slot] = nullptr;
}

void CRecording::DeleteWindows()
{
    for (int i = 0; i < LIVE_WIN_COUNT; ++i) DeleteWindow(i);
}

// The windows were built with the old surface and fonts, so they go as soon as the base class has
// taken the new ones. Init or the next LiveMenuOn and MainMenuOn build fresh ones.
void CRecording::Reset(SDL_Surface* surface, FontTable* fonts)
{
    CScreen::Reset(surface, fonts);
    DeleteWindows();
}

void CRecording::Exit()
{
    Log(0, "Exit\n");
    // Set before the timers and windows go, so the exited state already holds while they are torn
    // down.
    m_exited = 1;
    for (int id : kExitTimers) KillTimer(id);
    DeleteWindows();
}

void CRecording::Update()
{
    GuiUpdateArea(m_surface, 0, 0, 480, 320);
}

void CRecording::Reload()
{
    Reload(0);
}

void CRecording::Reload(int loadType)
{
    // m_exited is cleared after Start, not before, so the screen counts as exited until its
    // windows, settings and step are all in place.
    Start(loadType);
    m_exited = 0;
}

// Brings the live view up from nothing: windows first, then the state read from TARSK_INFO and the
// settings, then old timers killed, and last the first picture. The order counts, because later
// values are worked out from earlier ones (m_recordMode, m_rearNum, m_lcdOffTime) and the picture
// functions read them all. menuOn above 0 opens the main menu instead of the live menu, unless a
// parking notice takes the screen.
void CRecording::Start(int menuOn)
{
    Log(0, "Start. menuOn:%d\n", menuOn);
    m_tempStatus = 0;
    Init();
    m_tarskInfo = GetTarskInfo();
    const TARSK_INFO& info = *m_tarskInfo;
    m_modeChanging = 0;
    // Any nonzero mode counts as parking, so the rest of the class needs to tell only 0 (drive)
    // from 1 (park).
    m_recordMode = info.recordMode != 0 ? 1 : 0;
    m_uiStep = LIVE_GUI_STEP_LIVE;
    m_adasEnabled = (GetAdasTypeValue(SETTING_ID_ADAS_LDWS) > 0 || GetAdasTypeValue(SETTING_ID_ADAS_STOP_GO) > 0 ||
                     GetAdasTypeValue(SETTING_ID_ADAS_FCWS) > 0)
                        ? 1
                        : 0;
    m_co2Status = info.co2Info.state;
    m_gpsStatus = info.gpsStatus;
    m_rearConnect = info.rearConnect;
    m_rearNum = info.rearNum;
    m_lcdAlwaysOn = info.lcdOn;
    m_gpsAux = info.reserved225[0];
    m_voiceRecord = GetVoiceRecordValue();
    m_recordIcon = m_recordMode ? 2 : 0;
    m_pipType = GetPIPTypeValue(m_rearNum);
    m_pipPosition = GetPIPPosValue();
    m_speedUnit = GetGpsSpeedTypeValue();
    // Done before the display calls at the end of Start, so that a timer those calls set is not
    // killed here.
    for (int id : kStartTimers) KillTimer(id);
    m_eventType = m_adasBlinkCount = m_adasWarningType = m_snapshotBusy = 0;
    m_co2BlinkCount = m_co2WarningType = m_systemNotiType = m_playListType = m_adasCalibrationEntry = 0;
    // 0 means the LCD is not switched off by time: RestartLcdOffTimer then kills the timer instead
    // of starting it. Needs m_lcdAlwaysOn and m_recordMode, both set above.
    m_lcdOffTime = m_lcdAlwaysOn ? 0 : GetLcdOffTimeDurationValue(m_recordMode);
    m_saverTypeSetting = GetScreenSaverTypeValue();
    m_savedLcdOffTime = m_lcdOffTime;
    m_menuAlwaysOn = GetMenuAlwaysOnValue();
    // With the menu always on, the menu lasts as long as the LCD does. If m_lcdOffTime is 0 the
    // timeout is 0 too, and LiveMenuOn then kills the menu timer, so in drive mode the menu stays.
    // Without that setting the timeout is 10000. Must follow the m_lcdOffTime line.
    m_liveMenuTimeout = m_menuAlwaysOn > 0 ? m_lcdOffTime : 10000;
    Log(0, "Start - %s(Gps:%d,Ch:%d,Saver:%d,LcdOff:%d,PIP:%d,PIPPos:%d,MIC:%d,lcdOn:%d,rearChanged:%d)\n",
        m_recordMode ? "PARK" : "DRIVE", m_gpsStatus, m_rearConnect, m_saverTypeSetting, m_lcdOffTime, m_pipType,
        m_pipPosition, m_voiceRecord, m_lcdAlwaysOn, info.rearChanged);
    m_speakerVolume = GetSpeakerVolumeValue();
    Log(0, "When recording app is staterd, Request lcd on. ------> LCD On Request.\n");
    // The request is left out in one case only: coming out of sleep into parking mode. The sleep
    // flag is cleared right after, so it affects one Start and the next one asks for the LCD
    // again.
    if (!(GuiGetExitSleep() && m_recordMode)) GuiCommand(GUI_MSG_ID_UI_LCD_ON_REQUEST);
    GuiSetExitSleep(0);
    if (m_recordMode == 0) {
        bool notice = false;
        // The parking notice gets one chance per drive: the flag is set even when both event
        // counts are 0, so later drive starts do not check again. A Start in parking mode rearms
        // it.
        if (m_parkEventNotiShown == 0 && GetParkEventNotiTypeValue() > 0) {
            m_parkEventNotiShown = 1;
            if (info.parkGsensorEventNum > 0 || info.parkMotionEventNum > 0) {
                notice = true;
                ParkEventNotification();
                Log(0, "%s ------> Park Event Notification Request(G:%d, M:%d).\n", m_name, info.parkGsensorEventNum,
                    info.parkMotionEventNum);
                GuiParam2Command(GUI_MSG_ID_UI_PARK_EVENT_NOTIFICATION, info.parkGsensorEventNum,
                                 info.parkMotionEventNum);
            }
        }
        // The notice owns the screen once it is up, so no menu is opened over it and menuOn has no
        // effect in that case.
        if (!notice) {
            if (menuOn > 0)
                MainMenuOn();
            else
                LiveMenuOn(0, 1);
        }
    } else {
        m_parkEventNotiShown = 0;
        // An explicit main menu wins over the request to start dark; the live menu is what is left
        // when neither is asked for.
        if (menuOn > 0)
            MainMenuOn();
        else if (m_startLcdOff > 0)
            LcdOffRequest(1);
        else
            LiveMenuOn(0, 1);
    }
    KillTimer(GUI_TIMER_ID_LIVE_RESERVED_26);
    // Good for one Start only, and dropped even when the branch taken above did not use it.
    m_startLcdOff = 0;
}

// ---------------------------------------------------------------------------
// Input

void CRecording::onKeyEvent(int event, int key)
{
    if (SkipWhenExited("onKeyEvent")) return;
    // Keys and touches share one path. The unused half is passed empty, and isKey tells the
    // dispatchers which half to read; the event id travels in key.id.
    onInputEvent(1, KeyRecord{event, key}, GuiMouseEvent{});
}

void CRecording::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    onInputEvent(0, KeyRecord{0, 0}, event);
}

// Gives the id of the button hit, which callers take as valid when above 0. A missing window
// answers 0, the same as a touch beside all buttons, so callers need no null test of their own.
int CRecording::Forward(CWindowBase* window, int isKey, KeyRecord key, GuiMouseEvent touch)
{
    if (!window) return 0;
    return isKey ? window->onKeyEvent(key.id, key.key) : window->HitTest(touch.event, touch.x, touch.y);
}

// Passes a release to a popup and returns the button id only if it is in the given table. With
// kFormatButtons, 406 comes back as 406, while an id such as 405 is logged as an error and becomes
// 0, so the caller's choice never sees an unknown id.
int CRecording::PopupButton(int slot, const GuiNamedId* names, size_t count, int isKey, KeyRecord key,
                            GuiMouseEvent touch)
{
    // Restarted before the hit is known, so even a touch beside the buttons keeps the popup open
    // for another 60000. When it runs out, onTimerEvent goes to the live menu.
    StartTimer(GUI_TIMER_ID_MAINMENU_EXIT, 60000);
    const int r = Forward(m_windows[slot], isKey, key, touch);
    if (r <= 0) return 0;
    const char* name = GuiNameOf(names, count, r);
    if (!name) {
        Log(-1, "Event ID Error - %d event\n", r);
        return 0;
    }
    Log(1, "Event : %s\n", name);
    return r;
}

void CRecording::onInputEvent(int isKey, KeyRecord key, GuiMouseEvent touch)
{
    if (SkipWhenExited("onInputEvent")) return;
    // Set by GUI_MSG_ID_UI_RECORD_MODE_CHANGE, which drops keys and touches until the next user
    // event or Start clears it.
    if (m_modeChanging > 0) {
        Log(-1, "System mode changing... onMouseEvent. Skip\n");
        return;
    }
    if (isKey == 1) {
        if (key.id == GUI_MSG_ID_UI_KEY_DOWN) {
            Log(2, "KEY event : GUI_MSG_ID_UI_KEY_DOWN(%d). status:%d\n", key.key, m_uiStep);
            PressTable(isKey, key, touch);
        } else if (key.id == GUI_MSG_ID_UI_KEY_UP) {
            Log(2, "KEY event : GUI_MSG_ID_UI_KEY_UP(%d). status:%d\n", key.key, m_uiStep);
            ReleaseTable(isKey, key, touch);
        } else {
            Log(-1, "KEY event : Invalid KEY event - %ld\n", long(key.id));
        }
        return;
    }
    if (isKey == 0 && touch.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_DOWN(%d, %d). status:%d\n", touch.x, touch.y, m_uiStep);
        PressTable(isKey, key, touch);
    } else if (isKey == 0 && touch.event == GUI_MSG_ID_UI_MOUSE_UP) {
        Log(2, "MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(%d, %d). status:%d\n", touch.x, touch.y, m_uiStep);
        ReleaseTable(isKey, key, touch);
    } else {
        Log(-1, "MOUSE event : Invalid MOUSE event - %ld\n", long(touch.event));
    }
}

// The steps that handle press and release alike, which is why both tables ask here first. True
// means the step belongs here, not that something was hit: a touch on the status bar in the live
// menu does nothing and still returns true, which keeps the tables from treating it again.
bool CRecording::MenuStepInput(int isKey, KeyRecord key, GuiMouseEvent touch)
{
    switch (m_uiStep) {
        case LIVE_GUI_STEP_LIVEMENU:
            // A key has no position and is tested as the point (0, 0).
            if (!IsStatusBarHit(isKey ? 0 : touch.x, isKey ? 0 : touch.y)) LiveMenuEvent(isKey, key, touch, 1);
            return true;
        case LIVE_GUI_STEP_MAINMENU:
        case LIVE_GUI_STEP_LIVEOFF_SETTING:
            MainMenuEvent(isKey, key, touch);
            return true;
        case LIVE_GUI_STEP_PARK_EVENT_NOTI:
            ParkEventInfoEvent(isKey, key, touch);
            return true;
        default:
            return false;
    }
}

// Handles the down half of a touch or key. Most steps only let their window see the press and wait
// for ReleaseTable to act; a warning over the live menu is the exception and ends at once.
void CRecording::PressTable(int isKey, KeyRecord key, GuiMouseEvent touch)
{
    if (MenuStepInput(isKey, key, touch)) return;
    // The steps whose press only goes to their window (the release acts).
    static const struct {
        int step, slot;
    } kPressWindows[] = {{LIVE_GUI_STEP_WARNING_SETTING, LIVE_WIN_ADAS_QUICK},
                         {LIVE_GUI_STEP_FORMAT_POPUP, LIVE_WIN_FORMAT_POPUP},
                         {LIVE_GUI_STEP_SYSTEM_ERROR_NOTI, LIVE_WIN_SYSTEM_ERROR},
                         {35, LIVE_WIN_LIVE_MENU},
                         {LIVE_GUI_STEP_ADAS_SETTING_WAIT, LIVE_WIN_ADAS_SETTING}};
    // The button id is dropped on purpose: acting on it here would run the choice twice, once now
    // and once on release. At most one row matches a step.
    for (const auto& press : kPressWindows)
        if (press.step == m_uiStep) {
            (void)Forward(m_windows[press.slot], isKey, key, touch);
            return;
        }
    switch (m_uiStep) {
        case LIVE_GUI_STEP_SCREEN_SAVER:
        case LIVE_GUI_STEP_SAVER_WARNING_NOTI:
            (void)SaverMenuHit(isKey, key, touch);
            break;
        case LIVE_GUI_STEP_LIVEMENU_WARNING_NOTI:
            // The warning ends before the menu gets the press. The last argument of LiveMenuEvent
            // is 0 here and in the matching release, against 1 when no warning is up.
            AdasWarningStop(1);
            LiveMenuEvent(isKey, key, touch, 0);
            break;
        case LIVE_GUI_STEP_SYSINFO:
            if (Forward(m_windows[LIVE_WIN_SYSTEM_INFO], isKey, key, touch) > 0)
                Log(-1, "Ui step ID Error - %d event\n", m_uiStep);
            break;
        default:
            break;
    }
}

// Handles the up half, where the choices take effect. Each case turns the hit into a button id and
// calls the function that changes the step; a step with no case ends in the error log.
void CRecording::ReleaseTable(int isKey, KeyRecord key, GuiMouseEvent touch)
{
    std::printf(" uimode (%d) \n", m_uiStep);
    // stdout may be buffered; the flush puts the step out before its action runs.
    std::fflush(stdout);
    if (MenuStepInput(isKey, key, touch)) return;
    const int x = isKey ? 0 : touch.x, y = isKey ? 0 : touch.y;
    int r = 0;
    switch (m_uiStep) {
        case LIVE_GUI_STEP_LCD_OFF:
            Log(1, "Event : LIVE_GUI_STEP_LCD_OFF\n");
            // Any release wakes a dark screen, wherever it lands. The press before it had no case
            // in PressTable, so nothing hidden under the dark screen is triggered.
            LcdOnRequest(1);
            break;
        case LIVE_GUI_STEP_LIVE:
            // While a snapshot is unfinished the release is dropped, without even restarting the
            // LCD timer. Otherwise a key or a touch taken by PIPTouchCheck only restarts that
            // timer, and a touch elsewhere opens the live menu.
            if (m_snapshotBusy > 0) {
                Log(1, "Event : LIVE_GUI_STEP_LIVE\n");
                Log(-1, "snapshot is not finished. wait...\n");
            } else if (isKey) {
                RestartLcdOffTimer();
            } else if (PIPTouchCheck(x, y)) {
                RestartLcdOffTimer();
            } else {
                Log(1, "Event : LIVE_GUI_STEP_LIVE\n");
                LiveMenuOn(0, 1);
            }
            break;
        case LIVE_GUI_STEP_SCREEN_SAVER:
        case LIVE_GUI_STEP_SAVER_WARNING_NOTI: {
            // The saver's menu, also under a caution box, which a choice ends.
            const bool warning = m_uiStep == LIVE_GUI_STEP_SAVER_WARNING_NOTI;
            Log(1, "Event : %s\n", warning ? "LIVE_GUI_STEP_SAVER_WARNING_NOTI" : "LIVE_GUI_STEP_SCREEN_SAVER");
            r = SaverMenuHit(isKey, key, touch);
            if (r > 0) {
                // The caution box goes first, then the choice runs, so that SaverMenuEvent has the
                // last word on what is shown.
                if (warning) AdasWarningStop(1);
                SaverMenuEvent(r);
            } else {
                ScreenSaverOffRequest(0);
                LiveMenuOn(0, 1);
            }
            break;
        }
        case LIVE_GUI_STEP_WARNING_SETTING:
            r = PopupButton(LIVE_WIN_ADAS_QUICK, kWarningButtons, std::size(kWarningButtons), isKey, key, touch);
            // 1231 and 1232 only leave the popup, for the live menu and the main menu. Every other
            // id that passes the table is a setting to change to.
            if (r == 1231)
                LiveMenuOn(0, 1);
            else if (r == 1232)
                MainMenuOn();
            else if (r > 0)
                WarningChangeRequest(r);
            break;
        case LIVE_GUI_STEP_FORMAT_POPUP:
            r = PopupButton(LIVE_WIN_FORMAT_POPUP, kFormatButtons, std::size(kFormatButtons), isKey, key, touch);
            switch (r) {
                case 400:
                    FormatRequest();
                    break;
                case 401:
                case 409:
                    LiveMenuOn(0, 1);
                    break;
                case 406:
                case 408:
                    // The card number is the button's distance from the first one: 406 gives 0 and
                    // 408 gives 2. FormatConfirm follows, so the card must be stored before it.
                    m_formatCard = r - 406;
                    FormatConfirm();
                    break;
                default:  // no button, or the second card, which starts nothing
                    break;
            }
            break;
        case LIVE_GUI_STEP_FORMAT_WAIT:
        case LIVE_GUI_STEP_PLAY_RECORD_STOP:
        case LIVE_GUI_STEP_SETTING_RECORD_STOP:
        case LIVE_GUI_STEP_KS_INTEGRITY_RECORD_STOP:
        case LIVE_GUI_STEP_TOUCH_RECORD_STOP:
        case LIVE_GUI_STEP_SYSTEM_RESET:
        case LIVE_GUI_STEP_STOP_OVERWRITE_WARNING_NOTI:
        case LIVE_GUI_STEP_PARK_ON_OFF_NOTI:
        case LIVE_GUI_STEP_SAVER_PARK_ON_OFF_NOTI:
            Log(1, "Event : %s\n", GuiNameOf(kStepNames, m_uiStep));
            break;
        case LIVE_GUI_STEP_WARNING_NOTI:
            Log(1, "Event : LIVE_GUI_STEP_WARNING_NOTI\n");
            AdasWarningStop(1);
            break;
        case LIVE_GUI_STEP_CO2_WARNING_NOTI:
            Log(1, "Event : LIVE_GUI_STEP_CO2_WARNING_NOTI\n");
            Co2WarningStop(1);
            break;
        case LIVE_GUI_STEP_LIVEMENU_WARNING_NOTI:
            Log(1, "Event : LIVE_GUI_STEP_LIVEMENU_WARNING_NOTI\n");
            AdasWarningStop(1);
            LiveMenuEvent(isKey, key, touch, 0);
            break;
        case LIVE_GUI_STEP_SYSTEM_ERROR_NOTI:
            Log(1, "Event : LIVE_GUI_STEP_SYSTEM_ERROR_NOTI\n");
            // Without a window there is no button to aim at, so any release ends the notice. With
            // one, only the buttons 452 and 1409 do, and a touch beside them leaves it up.
            if (!m_windows[LIVE_WIN_SYSTEM_ERROR]) {
                SystemNotificationStop(1);
            } else {
                r = Forward(m_windows[LIVE_WIN_SYSTEM_ERROR], isKey, key, touch);
                if (r == 452 || r == 1409) SystemNotificationStop(1);
            }
            break;
        // Listed so that a release in this step is ignored quietly instead of being logged as a
        // step error.
        case 27:
            break;
        case LIVE_GUI_STEP_SYSINFO:
            Log(1, "Event : LIVE_GUI_STEP_SYSINFO\n");
            // Each release gives the system information another 60000 before its timer returns to
            // the live menu.
            StartTimer(GUI_TIMER_ID_SYSINFO_EXIT, 60000);
            r = Forward(m_windows[LIVE_WIN_SYSTEM_INFO], isKey, key, touch);
            if (r == 1403) {
                Log(1, "Event : SETTING_SYS_INFO_ID_BACK\n");
                MainMenuOn();
            } else if (r > 0) {
                Log(-1, "Ui step ID Error - %d event\n", m_uiStep);
            }
            break;
        case LIVE_GUI_STEP_ADAS_SETTING_WAIT:
            if (m_windows[LIVE_WIN_ADAS_SETTING]) {
                r = Forward(m_windows[LIVE_WIN_ADAS_SETTING], isKey, key, touch);
                if (r >= 137 && r <= 141) Log(1, "Event : LIVE_GUI_STEP_ADAS_SETTING_WAIT\n");
            }
            break;
        default:
            Log(-1, "Ui step ID Error - %d event\n", m_uiStep);
    }
}

// ---------------------------------------------------------------------------
// Supervisor and player events

void CRecording::onUserEvent(GuiUserEvent e)
{
    if (SkipWhenExited("onUserEvent")) return;
    // Any user event ends the input lock of a mode change, even one that is only logged. The mode
    // change event itself sets it again further down, so this line must stay ahead of the
    // dispatch.
    m_modeChanging = 0;
    const int id = e.event;
    if (const char* name = GuiNameOf(kLogOnlyEvents, id)) {
        Log(2, "USER event : %s\n", name);
        return;
    }
    for (const auto& event : kRecordEvents)
        if (event.id == id) {
            Log(2, "USER event : %s\n", event.name);
            if (event.start)
                EventStart(event.type);
            else
                EventStop(event.type);
            return;
        }
    // Icons may be drawn only while the live menu is up. LiveMenuOn stores its level plus 1, so
    // even level 0 counts as shown, and LiveOn puts the value back to 0.
    const bool menuShown = m_uiStep == LIVE_GUI_STEP_LIVEMENU && m_liveMenuLevel > 0;
    // The GPS and CO2 sensor states: kept, and redrawn while the menu shows.
    static const struct {
        int id;
        const char* name;
        // A pointer to member, so that one loop can store into either m_gpsStatus or m_co2Status.
        int32_t CRecording::*status;
        int value;
        void (*draw)(SDL_Surface*, int bpp, int state, int update);
    } kSensorStates[] = {
        {GUI_MSG_ID_UI_GPS_CONNECT, "GUI_MSG_ID_UI_GPS_CONNECT", &CRecording::m_gpsStatus, 1, DrawGpsIcon},
        {GUI_MSG_ID_UI_GPS_DISCONNECT, "GUI_MSG_ID_UI_GPS_DISCONNECT", &CRecording::m_gpsStatus, 0, DrawGpsIcon},
        {GUI_MSG_ID_UI_GPS_RECEIVE_OK, "GUI_MSG_ID_UI_GPS_RECEIVE_OK", &CRecording::m_gpsStatus, 2, DrawGpsIcon},
        {GUI_MSG_ID_UI_CO2_SENSOR_DISCONNECT, "GUI_MSG_ID_UI_CO2_SENSOR_DISCONNECT", &CRecording::m_co2Status, 0,
         DrawCo2Icon},
        {GUI_MSG_ID_UI_CO2_SENSOR_READY, "GUI_MSG_ID_UI_CO2_SENSOR_READY", &CRecording::m_co2Status, 1, DrawCo2Icon},
        {GUI_MSG_ID_UI_CO2_SENSOR_CONNECT, "GUI_MSG_ID_UI_CO2_SENSOR_CONNECT", &CRecording::m_co2Status, 2,
         DrawCo2Icon},
    };
    for (const auto& state : kSensorStates)
        if (state.id == id) {
            Log(0, "USER event : %s. status:%d, on:%d\n", state.name, m_uiStep, m_liveMenuLevel);
            // The state is stored whether or not the menu shows; only the drawing waits for it.
            this->*state.status = state.value;
            if (menuShown) state.draw(m_surface, m_bytesPerPixel, state.value, 1);
            return;
        }
    switch (id) {
        case GUI_MSG_ID_UI_RE_CALIBRATION:
            Log(2, "USER event : GUI_MSG_ID_UI_RE_CALIBRATION\n");
            TouchCalibrationOn();
            break;
        case GUI_MSG_ID_UI_TEMP_CLEAR:
            Log(2, "USER event : GUI_MSG_ID_UI_TEMP_CLEAR\n");
            m_tempStatus = 0;
            LcdOnRequest(0);
            break;
        case GUI_MSG_ID_UI_TEMP_LCD_OFF:
            Log(2, "USER event : GUI_MSG_ID_UI_TEMP_LCD_OFF\n");
            // An LCD set to stay on is not darkened by heat, and m_tempStatus is left as it was.
            // Otherwise reason 0 blanks the picture without sending the LCD off command, and
            // GUI_MSG_ID_UI_TEMP_CLEAR undoes it with the same reason.
            if (m_lcdAlwaysOn == 0) {
                m_tempStatus = 1;
                LcdOffRequest(0);
            }
            break;
        case GUI_MSG_ID_UI_TEMP_POWER_OFF:
            Log(2, "USER event : GUI_MSG_ID_UI_TEMP_POWER_OFF\n");
            m_tempStatus = 4;
            break;
        case GUI_MSG_ID_UI_GPS_ACTIVATE:
        case GUI_MSG_ID_UI_GPS_EVENT:
        case 410:
            break;
        case GUI_MSG_ID_UI_CO2_SENSOR_UPDATE:
            Log(0, "USER event : GUI_MSG_ID_UI_CO2_SENSOR_UPDATE - %d. status:%d, on:%d\n", e.param[0], m_uiStep,
                m_liveMenuLevel);
            // A reading proves the sensor is connected, so the state becomes 2 as with
            // GUI_MSG_ID_UI_CO2_SENSOR_CONNECT, even if that event did not come.
            m_co2Status = 2;
            if (menuShown) DrawCo2Icon(m_surface, m_bytesPerPixel, m_co2Status, 1);
            Co2WarningStart(e.param[0]);
            break;
        case GUI_MSG_ID_UI_REAR_GEAR_ON:
            Log(2, "USER event : GUI_MSG_ID_UI_REAR_GEAR_ON\n");
            DisplayRearGearStatus();
            break;
        case GUI_MSG_ID_UI_REAR_GEAR_OFF:
            Log(2, "USER event : GUI_MSG_ID_UI_REAR_GEAR_OFF\n");
            DisapearRearGearStatus(1);
            break;
        case GUI_MSG_ID_UI_PARK_EVENT_MOTION_POPUP:
        case GUI_MSG_ID_UI_PARK_EVENT_GSENSOR_POPUP:
        case GUI_MSG_ID_UI_PARK_EVENT_POPUP:
        case GUI_MSG_ID_UI_PARK_EVENT_MENUAL_POPUP:
            // Nothing is drawn here: the timer goes back to the live menu after 1000, and a
            // further popup event in that time starts the wait again.
            StartTimer(GUI_TIMER_ID_LIVE_RETURN, 1000);
            break;
        case GUI_MSG_ID_UI_RECORD_DRIVE_START:
        case GUI_MSG_ID_UI_RECORD_PARK_START: {
            const bool drive = id == GUI_MSG_ID_UI_RECORD_DRIVE_START;
            Log(0, "USER event : %s(%d)\n",
                drive ? "GUI_MSG_ID_UI_RECORD_DRIVE_START" : "GUI_MSG_ID_UI_RECORD_PARK_START", m_uiStep);
            Log(0, "%s ------> %s Started.\n", m_name, drive ? "DRIVE" : "PARK");
            break;
        }
        case GUI_MSG_ID_UI_RECORD_DRIVE_STOP:
        case GUI_MSG_ID_UI_RECORD_PARK_STOP: {
            const bool drive = id == GUI_MSG_ID_UI_RECORD_DRIVE_STOP;
            Log(0, "USER event : %s(%d)\n",
                drive ? "GUI_MSG_ID_UI_RECORD_DRIVE_STOP" : "GUI_MSG_ID_UI_RECORD_PARK_STOP", m_uiStep);
            RecordStopped(drive ? 0 : 1);
            break;
        }
        case GUI_MSG_ID_UI_RECORD_MODE_CHANGE:
            Log(0, "USER event : GUI_MSG_ID_UI_RECORD_MODE_CHANGE(%d)\n", m_uiStep);
            // Locks keys and touches out from here on, then ends the notices that may be on the
            // screen.
            m_modeChanging = 1;
            SystemNotificationStop(2);
            ParkEventNotiStop(2);
            break;
        case GUI_MSG_ID_UI_EVENT_LDWS_LEFT:
        case GUI_MSG_ID_UI_EVENT_LDWS_RIGHT:
        case GUI_MSG_ID_UI_EVENT_FCWS:
        case GUI_MSG_ID_UI_EVENT_STOP_GO:
        case GUI_MSG_ID_UI_EVENT_RCWS:
        case 294:
            Log(2, "USER event : GUI_MSG_ID_UI_EVENT_ADAS(%d)\n", id);
            // The id is passed on, since it alone tells which warning began. The end events below
            // share one call without it.
            AdasWarningStart(id);
            break;
        case GUI_MSG_ID_UI_EVENT_LDWS_END:
        case GUI_MSG_ID_UI_EVENT_FCWS_END:
        case GUI_MSG_ID_UI_EVENT_STOP_GO_END:
        case GUI_MSG_ID_UI_EVENT_RCWS_END:
        case 295:
            Log(2, "USER event : GUI_MSG_ID_UI_EVENT_ADAS END(%d)\n", id);
            AdasWarningStop(2);
            break;
        case GUI_MSG_ID_UI_TOUCH_TIME_UPDATE:
            Log(2, "USER event : GUI_MSG_ID_UI_TOUCH_TIME_UPDATE\n");
            [[fallthrough]];
        case 362:
            // Shared by the logged touch event and the silent 362. With an off time of 0 there is
            // no timer to renew. Unlike RestartLcdOffTimer, this leaves m_saverType and the
            // wallpaper index alone.
            if (m_lcdOffTime > 0) StartTimer(GUI_TIMER_ID_LCD_OFF, m_lcdOffTime);
            break;
        case GUI_MSG_ID_UI_MENU_ON:
            Log(2, "USER event : GUI_MSG_ID_UI_MENU_ON\n");
            MainMenuOn();
            break;
        case GUI_MSG_ID_UI_FRONT_SENSOR_ERROR:
        case GUI_MSG_ID_UI_REAR_SENSOR_ERROR:
        case GUI_MSG_ID_UI_NO_REAR_CAMERA:
            Log(2, "USER event : %s\n",
                id == GUI_MSG_ID_UI_FRONT_SENSOR_ERROR  ? "GUI_MSG_ID_UI_FRONT_SENSOR_ERROR"
                : id == GUI_MSG_ID_UI_REAR_SENSOR_ERROR ? "GUI_MSG_ID_UI_REAR_SENSOR_ERROR"
                                                        : "GUI_MSG_ID_UI_NO_REAR_CAMERA");
            SystemNotificationStart(id);
            break;
        case GUI_MSG_ID_UI_LCD_ON_OFF_TEST:
            if (m_uiStep == LIVE_GUI_STEP_LCD_OFF) LcdOnRequest(1);
            break;
        default:
            Log(-1, "USER event : Not used USER event - %ld\n", long(id));
    }
}

// The timers drive what changes without input: clock, warnings and timeouts. Several cases check
// the step first, as a timer can still fire after the screen it was meant for has gone.
void CRecording::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    switch (timerId) {
        case GUI_TIMER_ID_DATETIME:
            // Redraws the clock line and temperature in place, and only where they are visible; in
            // the two saver steps the saver itself is redrawn instead.
            if ((m_uiStep == LIVE_GUI_STEP_LIVEMENU && m_liveMenuLevel > 0) || m_uiStep == 26) {
                Log(4, "TIMER event : GUI_TIMER_ID_DATETIME (%d)\n", m_uiStep);
                DrawInfoLine(m_uiStep, 1);
                DrawTemperature();
            } else if (m_uiStep == LIVE_GUI_STEP_SCREEN_SAVER) {
                Log(1, "TIMER event : GUI_TIMER_ID_DATETIME - Update Screen Saver\n");
                ScreenSaverOn(0);
            } else if (m_uiStep == LIVE_GUI_STEP_SAVER_WARNING_NOTI) {
                Log(1, "TIMER event : GUI_TIMER_ID_DATETIME - LIVE_GUI_STEP_SAVER_WARNING_NOTI\n");
                ScreenSaverOn(0);
            }
            break;
        case GUI_TIMER_ID_EVENT_OFF:
            Log(1, "TIMER event : GUI_TIMER_ID_EVENT_OFF\n");
            break;
        case GUI_TIMER_ID_WARNING_NOTI:
            Log(3, "TIMER event : GUI_TIMER_ID_WARNING_NOTI\n");
            if (m_uiStep == LIVE_GUI_STEP_WARNING_NOTI || m_uiStep == LIVE_GUI_STEP_LIVEMENU_WARNING_NOTI ||
                m_uiStep == LIVE_GUI_STEP_SAVER_WARNING_NOTI)
                AdasWarningUpdate();
            break;
        case GUI_TIMER_ID_CO2_WARNING_NOTI:
            Log(3, "TIMER event : GUI_TIMER_ID_CO2_WARNING_NOTI\n");
            if (m_uiStep == LIVE_GUI_STEP_CO2_WARNING_NOTI) Co2WarningUpdate();
            break;
        case GUI_TIMER_ID_PARK_EVENT_NOTI:
            Log(0, "TIMER event : GUI_TIMER_ID_PARK_EVENT_NOTI\n");
            ParkEventNotiStop(1);
            break;
        case GUI_TIMER_ID_SYSTEM_NOTI:
            Log(1, "TIMER event : GUI_TIMER_ID_SYSTEM_NOTI\n");
            SystemNotificationStop(2);
            break;
        case GUI_TIMER_ID_LIVEMENU_OFF:
            Log(1, "TIMER event : GUI_TIMER_ID_LIVEMENU_OFF\n");
            // In drive mode the menu gives way to the bare live view, and the code goes on to the
            // always-on test below. In parking mode with an LCD that may go off, the screen goes
            // dark and the break skips that test.
            if (m_recordMode == 0) {
                LiveOn(1);
            } else if (m_lcdAlwaysOn == 0) {
                LcdOffRequest(1);
                break;
            } else {
                RestartLcdOffTimer();
            }
            // With the menu always on, its timeout was the LCD off time, so its end is also the
            // LCD's: with saver setting 0, LiveOn is followed by LcdOffRequest, with any other by
            // the screen saver.
            if (m_menuAlwaysOn > 0) {
                if (m_saverTypeSetting == 0)
                    LcdOffRequest(1);
                else
                    ScreenSaverOn(1);
            }
            break;
        case GUI_TIMER_ID_LCD_OFF:
            // Tests m_saverType, the value RestartLcdOffTimer worked out, not the raw setting. It
            // is 0 in parking mode and when the LCD has no off time.
            if (m_recordMode == 0 && m_saverType != 0) {
                Log(1, "TIMER event : GUI_TIMER_ID_LCD_OFF - Start Screen Saver\n");
                ScreenSaverOn(1);
            } else {
                Log(1, "TIMER event : GUI_TIMER_ID_LCD_OFF\n");
                LcdOffRequest(1);
            }
            break;
        case GUI_TIMER_ID_MAINMENU_EXIT:
            Log(1, "TIMER event : GUI_TIMER_ID_MAINMENU_EXIT\n");
            LiveMenuOn(0, 1);
            break;
        case GUI_TIMER_ID_LIVE_RESERVED_26:
            RecordStopWaitExpired();
            break;
        case GUI_TIMER_ID_LIVE_RESERVED_28:
            break;
        case GUI_TIMER_ID_SYSINFO_EXIT:
            Log(1, "TIMER event : GUI_TIMER_ID_SYSINFO_EXIT\n");
            LiveMenuOn(0, 1);
            break;
        case GUI_TIMER_ID_PARK_ON_OFF_NOTI:
            Log(1, "TIMER event : GUI_TIMER_ID_PARK_ON_OFF_NOTI\n");
            break;
        case GUI_TIMER_ID_SECRET_ERROR:
        case GUI_TIMER_ID_SECRET_TIMEOUT:
            Log(1, "TIMER event : \n\n%s\n\n\n",
                timerId == GUI_TIMER_ID_SECRET_ERROR ? "GUI_TIMER_ID_SECRET_ERROR" : "GUI_TIMER_ID_SECRET_TIMEOUT");
            KillTimer(timerId);
            break;
        case GUI_TIMER_ID_AUTO_LCD_OFF_TIMEOUT:
            Log(1, "TIMER event : \n\nGUI_TIMER_ID_AUTO_LCD_OFF_TIMEOUT\n\n\n");
            break;
        case GUI_TIMER_ID_LIVE_RETURN:
            // Killed before the menu opens, so it cannot fire again and redraw the menu.
            KillTimer(GUI_TIMER_ID_LIVE_RETURN);
            LiveMenuOn(0, 1);
            break;
        case GUI_TIMER_ID_LIVE_RESERVED_55:
            KillTimer(GUI_TIMER_ID_LIVE_RESERVED_55);
            break;
        default:
            Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
    }
}

// ---------------------------------------------------------------------------
// Display modes

void CRecording::PreviewOn(int update)
{
    GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_ON);
    ClearScreenArea(m_surface, 1, m_bytesPerPixel, 0, 0, 480, 320, update);
}

// Shows the bare live view. With resetTimers above 0 it also stops the clock and menu timers,
// which have nothing to act on here, and restarts the LCD off time; with 0 all timers run on.
void CRecording::LiveOn(int resetTimers)
{
    PreviewOn(1);
    m_liveMenuLevel = 0;
    if (resetTimers > 0) {
        KillTimer(GUI_TIMER_ID_DATETIME);
        KillTimer(GUI_TIMER_ID_LIVEMENU_OFF);
        KillTimer(GUI_TIMER_ID_MAINMENU_EXIT);
        RestartLcdOffTimer();
    }
    m_uiStep = LIVE_GUI_STEP_LIVE;
    DrawRecordIcon(m_surface, m_bytesPerPixel, m_recordIcon, 1);
}

// Draws the live menu in one go: every part is drawn with update 0 and the closing Update shows
// them together. The window is rebuilt on each call. withTimers 0 changes the picture and the step
// but leaves the timers alone.
void CRecording::LiveMenuOn(int level, int withTimers)
{
    PreviewOn(0);
    DrawStatusBar(0);
    // Gets the step being left, because m_uiStep changes only at the end. Moving that assignment
    // up would change what is passed here.
    DrawInfoLine(m_uiStep, 0);
    DeleteWindow(LIVE_WIN_LIVE_MENU);
    m_windows[LIVE_WIN_LIVE_MENU] = BuildLiveMainWindow(m_surface, m_fonts);
    if (m_windows[LIVE_WIN_LIVE_MENU]) m_windows[LIVE_WIN_LIVE_MENU]->DrawAll(0);
    Update();
    m_liveMenuLevel = level + 1;
    if (withTimers > 0) {
        StartTimer(GUI_TIMER_ID_DATETIME, 500);
        // Drive mode follows the setting, where a timeout of 0 keeps the menu up. Parking mode has
        // a fixed 10000, so there the menu times out whatever the setting.
        if (m_recordMode == 0) {
            if (m_liveMenuTimeout > 0)
                StartTimer(GUI_TIMER_ID_LIVEMENU_OFF, m_liveMenuTimeout);
            else
                KillTimer(GUI_TIMER_ID_LIVEMENU_OFF);
        } else {
            StartTimer(GUI_TIMER_ID_LIVEMENU_OFF, 10000);
        }
        for (int id : {12, 11, 27, 30, 33, 34}) KillTimer(id);
    }
    m_uiStep = LIVE_GUI_STEP_LIVEMENU;
}

void CRecording::MainMenuOn()
{
    KillTimer(GUI_TIMER_ID_DATETIME);
    KillTimer(GUI_TIMER_ID_LIVEMENU_OFF);
    // The LCD must not go dark under the main menu. GUI_TIMER_ID_MAINMENU_EXIT takes over as the
    // only timeout started here and leads back to the live menu.
    KillTimer(GUI_TIMER_ID_LCD_OFF);
    StartTimer(GUI_TIMER_ID_MAINMENU_EXIT, 60000);
    ShowWindow(LIVE_WIN_MAIN_MENU, BuildMainMenuWindow(m_surface, m_fonts, 0, 0, 480, 320));
    m_uiStep = LIVE_GUI_STEP_MAINMENU;
}

// Blanks the picture, stops timers that would draw on it, and turns the preview off. Reason above
// 0 also sends the LCD off command; 0 skips only that. A call in the dark step returns at once, so
// no command is sent twice.
void CRecording::LcdOffRequest(int reason)
{
    if (m_uiStep == LIVE_GUI_STEP_LCD_OFF) {
        Log(0, "%s ~~~~~~> Already LCD Off. Request(%d) is cancel.\n", m_name, reason);
        return;
    }
    ClearScreenArea(m_surface, 0, m_bytesPerPixel, 0, 0, 480, 320, 1);
    for (int id : {3, 10, 12, 11, 30, 33, 34}) KillTimer(id);
    m_uiStep = LIVE_GUI_STEP_LCD_OFF;
    if (reason > 0) {
        Log(0, "%s ------> LCD Off Request(%d).\n", m_name, reason);
        GuiCommand(GUI_MSG_ID_UI_LCD_OFF_REQUEST);
    } else {
        Log(0, "%s ======> LCD Off Request skip(%d).\n", m_name, reason);
    }
    GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_OFF);
}

// Works only from the dark step. Reason 1 shows the live menu and sends the LCD on command, 0
// shows the menu alone, and any other value sends the command alone. In that last case the step
// stays LIVE_GUI_STEP_LCD_OFF, so the next release still counts as a wake-up.
void CRecording::LcdOnRequest(int reason)
{
    if (m_uiStep != LIVE_GUI_STEP_LCD_OFF) {
        Log(0, "%s ~~~~~~> Already LCD On. Request(%d) is cancel.\n", m_name, reason);
        return;
    }
    if (reason == 1) {
        // Drawn before the command goes out, so the menu is ready when the LCD lights. It also
        // moves the step away from LIVE_GUI_STEP_LCD_OFF.
        LiveMenuOn(0, 1);
        Log(0, "%s ------> LCD On Request(%d).\n", m_name, reason);
        GuiCommand(GUI_MSG_ID_UI_LCD_ON_REQUEST);
    } else if (reason == 0) {
        LiveMenuOn(0, 1);
        Log(0, "%s ======> LCD On Request skip(%d).\n", m_name, reason);
    } else {
        Log(0, "%s ------> Only LCD On Request(%d).\n", m_name, reason);
        GuiCommand(GUI_MSG_ID_UI_LCD_ON_REQUEST);
    }
}

// Starts the idle time afresh and decides what its end will do. In drive mode with an off time of
// 60000 and saver setting 2, m_saverType becomes 2 and the timer starts the saver. In parking mode
// it becomes 0 and the timer turns the LCD off.
void CRecording::RestartLcdOffTimer()
{
    if (m_lcdOffTime > 0)
        StartTimer(GUI_TIMER_ID_LCD_OFF, m_lcdOffTime);
    else
        KillTimer(GUI_TIMER_ID_LCD_OFF);
    if (m_recordMode == 0)
        m_saverType = m_lcdOffTime > 0 ? m_saverTypeSetting : 0;
    else
        m_saverType = 0;
    m_wallpaperIndex = 1;
    Log(1, "mode:%d, saver:%d, index:%d, offtime:%d\n", m_recordMode, m_saverType, 1, m_lcdOffTime);
}
