// The live view's requests to the supervisor, the event icons, the
// record-stop waits that lead to other screens, the format flow and the
// other windows.
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "recording.h"
#include "timer_service.h"
#include "window_layouts.h"

namespace {

// How long a record-stop wait lasts without the stop report: the
// supervisor's own stop time-out.
constexpr int kRecordStopWaitMs = 60000;

const char* ModeName(int mode)
{
    return mode ? "PARK" : "DRIVE";
}

// The event types (1 G-sensor, 2 motion, 3 manual, 4 snapshot): the name
// their lines give them and the request that starts one.
struct EventKind {
    const char* name;
    int request;
};
// The rows must stay in type order, since EventKindOf takes row type - 1: type 3 reads the third
// row, MANUAL.
const EventKind kEventKinds[] = {
    {"GSENSOR", GUI_MSG_ID_UI_EVENT_GSENSOR_START_REQUEST},
    {"MOTION", GUI_MSG_ID_UI_EVENT_MOTION_START_REQUEST},
    {"MANUAL", GUI_MSG_ID_UI_EVENT_MANUAL_START_REQUEST},
    {"SNAPSHOT", GUI_MSG_ID_UI_EVENT_SNAPSHOT_START_REQUEST},
};
constexpr int kSnapshot = 4;

// Gives null for a type outside 1 to 4, so a caller must test the result before using it.
const EventKind* EventKindOf(int type)
{
    return type >= 1 && type <= 4 ? &kEventKinds[type - 1] : nullptr;
}

// A G-sensor event is named with the record mode ("PARK GSENSOR").
const char* ModePrefix(int type, int mode)
{
    return type != 1 ? "" : mode ? "PARK " : "DRIVE ";
}

}  // namespace

void CRecording::WifiOffRequest()
{
    Log(0, "%s ------> Wifi Off Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_WIFI_OFF_REQUEST);
}

void CRecording::WifiOnRequest(int on)
{
    // A value below 1 means off, so one entry point serves both directions.
    if (on < 1) {
        WifiOffRequest();
        return;
    }
    Log(0, "%s ------> Wifi On Request.\n", m_name);
    GuiCommand(GUI_MSG_ID_UI_WIFI_ON_REQUEST);
}

void CRecording::ScreenSaverOffRequest(int value)
{
    Log(0, "%s ------> Screensaver Off Request(%d).\n", m_name, value);
    GuiCommand(GUI_MSG_ID_UI_SCREENSAVER_OFF_REQUEST);
}

void CRecording::ScreenSaverOnRequest(int value)
{
    if (value < 1) {
        ScreenSaverOffRequest(value);
        return;
    }
    Log(0, "%s ------> Screensaver On Request(%d).\n", m_name, value);
    GuiCommand(GUI_MSG_ID_UI_SCREENSAVER_ON_REQUEST);
}

// Only asks for the change; m_recordMode is not written here. Asking for the mode already held is
// logged as an error and sends nothing.
void CRecording::ChangeRecordMode(int mode)
{
    if (mode == m_recordMode) {
        Log(-1, "ChangeRecordMode Error:%d\n", mode);
        return;
    }
    if (mode == 0) {
        Log(0, "%s ------> goto Drive\n", m_name);
        GuiCommand(GUI_MSG_ID_UI_GOTO_DRIVE_REQUEST);
    } else {
        Log(0, "%s ------> goto Park\n", m_name);
        GuiCommand(GUI_MSG_ID_UI_GOTO_PARK_REQUEST);
    }
}

// Sends the start request and leaves the icon alone; EventStart sets the icon and the event state.
// An unknown type is ignored.
void CRecording::EventRequest(int type)
{
    const EventKind* kind = EventKindOf(type);
    if (!kind) return;
    Log(0, "%s ------> %s%s Start Request.\n", m_name, ModePrefix(type, m_recordMode), kind->name);
    GuiCommand(kind->request);
}

// The mode picks the request; the stop type appears only in the log line and is not sent.
void CRecording::RecordStopRequest(int mode, int stopType)
{
    Log(0, "%s ------> %s Stop Request.(stopType:%d)\n", m_name, ModeName(mode), stopType);
    GuiCommand(mode ? GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST : GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST);
}

int CRecording::EventIcon(int type) const
{
    // A G-sensor event has icon 1 in drive mode and 3 in park mode. The others ignore the mode:
    // type 2 gives 4, 3 gives 5, 4 gives 6.
    return type == 1 ? (m_recordMode ? 3 : 1) : type + 2;
}

void CRecording::EventStart(int type)
{
    const EventKind* kind = EventKindOf(type);
    if (!kind) {
        Log(-1, "EventStart type error:%d\n", type);
        return;
    }
    Log(0, "%s(ui:%d, menu:%d) ------> %s%s Started.\n", m_name, m_uiStep, m_liveMenuLevel,
        ModePrefix(type, m_recordMode), kind->name);
    // A snapshot has its own flag and leaves m_eventType alone, so EventStop can still tell which
    // event was running underneath.
    if (type == kSnapshot)
        m_snapshotBusy = 1;
    else
        m_eventType = type;
    m_recordIcon = EventIcon(type);
    DrawEventIcon();
}

void CRecording::EventStop(int type)
{
    const EventKind* kind = EventKindOf(type);
    if (!kind) return;
    Log(0, "%s(ui:%d, menu:%d) ------> %s%s Stopped.\n", m_name, m_uiStep, m_liveMenuLevel,
        ModePrefix(type, m_recordMode), kind->name);
    // The icon with no event running: 2 in park mode, 0 in drive mode.
    const int idle = m_recordMode ? 2 : 0;
    if (type == kSnapshot) {
        // A snapshot taken during an event gives the event's icon back.
        m_snapshotBusy = 0;
        // With a manual event (3) running, a snapshot shows icon 6, and its end brings back 5.
        // With no event running the idle icon returns.
        m_recordIcon = m_eventType >= 1 && m_eventType <= 3 ? EventIcon(m_eventType) : idle;
    } else {
        m_eventType = 0;
        m_recordIcon = idle;
    }
    DrawEventIcon();
}

// In other steps the icon would land on top of another screen, so only m_recordIcon is kept up to
// date there.
void CRecording::DrawEventIcon()
{
    if (m_uiStep == LIVE_GUI_STEP_LIVE || m_uiStep == LIVE_GUI_STEP_LIVEMENU || m_uiStep == 25)
        DrawRecordIcon(m_surface, m_bytesPerPixel, m_recordIcon, 1);
}

// ---------------------------------------------------------------------------
// Record-stop waits

void CRecording::ShowWindow(int slot, CWindowBase* window)
{
    // The old window must go before the slot is overwritten, or its pointer would be lost.
    DeleteWindow(slot);
    m_windows[slot] = window;
    DrawWindow(window);
}

// Starts the wait that leads away from the live view. The step stored here is the only note of
// where to go: RecordStopped reads it when recording has ended, and RecordStopWaitExpired when no
// report came.
void CRecording::RecordStopWait(int step, int withPopup)
{
    for (int id : {3, 10, 12, 11}) KillTimer(id);
    if (withPopup) ShowWindow(LIVE_WIN_RECORD_STOP_WAIT, BuildRecordingEndsPopup(m_surface, m_fonts, 0, 0, 480, 320));
    m_uiStep = step;
    // The stop report may never come: the wait ends by itself.
    StartTimer(GUI_TIMER_ID_LIVE_RESERVED_26, kRecordStopWaitMs);
    // Without the popup no stop is asked for here; FrontLiveOffForSetting sends its own command
    // instead. The step is already set, so even a prompt report finds it.
    if (withPopup) RecordStopRequest(m_recordMode, step);
}

void CRecording::RecordStopWaitExpired()
{
    KillTimer(GUI_TIMER_ID_LIVE_RESERVED_26);
    // If the view has moved on, there is nothing to undo. The test relies on the wait steps'
    // values lying between these two; a new wait step outside them would not be ended here.
    if (m_uiStep < LIVE_GUI_STEP_PLAY_RECORD_STOP || m_uiStep > LIVE_GUI_STEP_TOUCH_RECORD_STOP) return;
    Log(-1, "%s ------> no record stop report (status:%d). Recording again.\n", m_name, m_uiStep);
    DeleteWindow(LIVE_WIN_RECORD_STOP_WAIT);
    // The stop may have taken effect without a report, so recording is asked for again before the
    // menu returns.
    GuiCommand(GUI_MSG_ID_UI_RECORD_START_REQUEST);
    LiveMenuOn(0, 1);
}

void CRecording::PlayOn(int listType)
{
    // Kept for RecordStopped, which prepares the list only after recording has ended.
    m_playListType = listType;
    RecordStopWait(LIVE_GUI_STEP_PLAY_RECORD_STOP, 1);
}

void CRecording::SettingOn()
{
    RecordStopWait(LIVE_GUI_STEP_SETTING_RECORD_STOP, 1);
}

void CRecording::AdasCalibrationOn()
{
    // Calibration shares the settings' wait step, so this flag is what lets RecordStopped tell the
    // two apart.
    m_adasCalibrationEntry = 1;
    RecordStopWait(LIVE_GUI_STEP_SETTING_RECORD_STOP, 1);
}

void CRecording::DebugMenuOn()
{
    // A missing status block counts as debug mode off.
    const int debug = m_tarskInfo ? m_tarskInfo->debugMode.enable : 0;
    if (debug == 0) {
        Log(1, "DebugMenuOn. is not debug mode(%d)\n", debug);
        return;
    }
    RecordStopWait(LIVE_GUI_STEP_DEBUG_RECORD_STOP, 1);
}

void CRecording::KSIntegrityOn()
{
    RecordStopWait(LIVE_GUI_STEP_KS_INTEGRITY_RECORD_STOP, 1);
}

void CRecording::TouchCalibrationOn()
{
    RecordStopWait(LIVE_GUI_STEP_TOUCH_RECORD_STOP, 1);
}

void CRecording::FrontLiveOffForSetting()
{
    RecordStopWait(LIVE_GUI_STEP_SETTING_RECORD_STOP, 0);
    GuiCommand(GUI_MSG_ID_UI_FRONT_LIVE_OFF);
}

void CRecording::RecordStopped(int mode)
{
    Log(0, "%s ------> %s Stopped. (status:%d)\n", m_name, ModeName(mode), m_uiStep);
    // The report has come, so the time-out must not fire later and start recording again.
    KillTimer(GUI_TIMER_ID_LIVE_RESERVED_26);
    switch (m_uiStep) {
        case LIVE_GUI_STEP_PLAY_RECORD_STOP: {
            DeleteWindow(LIVE_WIN_RECORD_STOP_WAIT);
            ShowWindow(LIVE_WIN_PLAY_WAIT, BuildPreparationPopup(m_surface, m_fonts, 0, 0, 480, 320));
            static const int kListType[] = {0, 2, 3, 1, 7};
            // Turns the menu's list type into the play list's own: 1 gives 2, 2 gives 3, 3 gives 1
            // and 4 gives 7. Anything else gives 0, and the range test keeps the index inside the
            // table.
            PreparePlayList(m_playListType >= 1 && m_playListType <= 4 ? kListType[m_playListType] : 0);
            SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
            break;
        }
        case LIVE_GUI_STEP_SETTING_RECORD_STOP:
            if (m_adasCalibrationEntry == 0)
                SwitchActiveApp(GUI_APP_ID_LIST_SETTING);
            else
                Log(0, "Active App ID Changed. %d -> %d\n", GuiGetActiveAppId(), int(GUI_APP_ID_LIST_SETTING));
            break;
        case LIVE_GUI_STEP_DEBUG_RECORD_STOP:
            SwitchActiveApp(GUI_APP_ID_DEBUG_SETTING);
            break;
        case LIVE_GUI_STEP_KS_INTEGRITY_RECORD_STOP:
            GotoKSIntegrityFromLive(3);
            break;
        case LIVE_GUI_STEP_TOUCH_RECORD_STOP:
            GotoCalibrationFromLive();
            break;
        // A stop that no wait asked for changes no screen.
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// The format flow and the other windows

void CRecording::PopupOn(int slot, CWindowBase* window, int step)
{
    // The live view's timers would otherwise go on acting under the popup. One exit timer of a
    // minute takes their place.
    for (int id : {3, 10, 11}) KillTimer(id);
    StartTimer(GUI_TIMER_ID_MAINMENU_EXIT, 60000);
    ShowWindow(slot, window);
    m_uiStep = step;
}

void CRecording::FormatConfirm()
{
    // Only puts the question; the format command is sent by FormatRequest.
    PopupOn(LIVE_WIN_FORMAT_POPUP, BuildFormatConfirmPopup(m_surface, m_fonts, 0, 0, 480, 320, 400, 401),
            LIVE_GUI_STEP_FORMAT_POPUP);
    Log(0, "%s ------> SD%d Format Confirm.\n", m_name, m_formatCard);
}

void CRecording::SdSelectOn()
{
    PopupOn(LIVE_WIN_FORMAT_POPUP, BuildSdSelectPopup(m_surface, m_fonts, 0, 0, 480, 320, 406, 407, 408, 409),
            LIVE_GUI_STEP_FORMAT_POPUP);
}

void CRecording::FormatRequest()
{
    // Unlike PopupOn, this starts no exit timer, so the wait window is not timed out from here.
    for (int id : {3, 10, 12, 11}) KillTimer(id);
    ShowWindow(LIVE_WIN_FORMAT_WAIT, BuildFormatWaitPopup(m_surface, m_fonts, 0, 0, 480, 320, 1));
    m_uiStep = LIVE_GUI_STEP_FORMAT_WAIT;
    Log(0, "%s ------> SD%d Format Request.\n", m_name, m_formatCard);
    // Sent last, once the wait window and its step are in place.
    GuiParamCommand(GUI_MSG_ID_UI_SD_FORMAT_START_REQUEST, m_formatCard);
}

void CRecording::WarningSettingOn()
{
    PopupOn(LIVE_WIN_ADAS_QUICK, BuildDummyUiWindow(m_surface, m_fonts, 0, 0, 480, 320), LIVE_GUI_STEP_WARNING_SETTING);
}

void CRecording::SysInfoOn()
{
    for (int id : {3, 10, 11, 12}) KillTimer(id);
    // This window has an exit timer of its own, also a minute, so it does not go through PopupOn.
    StartTimer(GUI_TIMER_ID_SYSINFO_EXIT, 60000);
    ShowWindow(LIVE_WIN_SYSTEM_INFO, BuildSystemInfoWindow(m_surface, m_fonts, 0, 0, 480, 320));
    m_uiStep = LIVE_GUI_STEP_SYSINFO;
}

void CRecording::LiveOffSettingOn()
{
    KillTimer(GUI_TIMER_ID_DATETIME);
    KillTimer(GUI_TIMER_ID_LIVEMENU_OFF);
    ShowWindow(LIVE_WIN_MAIN_MENU, BuildMainMenuWindow(m_surface, m_fonts, 0, 0, 480, 320));
    m_uiStep = LIVE_GUI_STEP_LIVEOFF_SETTING;
}
