// The live view's warnings and notices over the live picture (ADAS and CO2
// caution boxes, camera error notices, the park-event notice), reverse
// gear, and the quick settings changed straight from the live view, with
// the touch checks on the picture-in-picture windows.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "recording.h"
#include "screen_stubs.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

// The setting that gates each ADAS warning type; 0 for no such type.
int AdasSettingOf(int type)
{
    switch (type) {
        case GUI_MSG_ID_UI_EVENT_LDWS_LEFT:
        case GUI_MSG_ID_UI_EVENT_LDWS_RIGHT:
            return SETTING_ID_ADAS_LDWS;
        case GUI_MSG_ID_UI_EVENT_FCWS:
            return SETTING_ID_ADAS_FCWS;
        case GUI_MSG_ID_UI_EVENT_STOP_GO:
            return SETTING_ID_ADAS_STOP_GO;
        case GUI_MSG_ID_UI_EVENT_RCWS:
            return SETTING_ID_ADAS_RCWS;
        case 294:
            return SETTING_ID_ADAS_WARNING_294;
        default:
            return 0;
    }
}

// The check made on a blink tick before anything is drawn. 291 and 292 pass here without needing a
// gating setting, whereas AdasWarningStart turns away a type for which AdasSettingOf gives 0.
bool DrawableAdasType(int type)
{
    return AdasSettingOf(type) != 0 || type == 291 || type == 292;
}

// "YYYY/MM/DD hh:mm:ss" of a park time from the status block.
struct ParkTimeText {
    explicit ParkTimeText(const ParkTime& t)
    {
        // The field widths are minimums: month 3 is written as 03, and usual values make 19
        // characters plus the terminator. Wider values are cut at 31 characters instead of running
        // past the buffer.
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", int(t.year), t.month, t.day, t.hour, t.minute,
                      t.second);
    }
    // The text lives inside the object. ParkEventNotification passes it from a temporary, so the
    // pointer is good only until the ParkEventNotiOn call it is handed to returns.
    char text[32];
};

}  // namespace

// The next picture layout when the user steps through them; the number of rear cameras decides the
// loop. One camera goes 0, 1, 2, 3 and back to 0; two settle into 2, 3, 7, 4; three into 2, 3, 7,
// 10, 9; four into 2, 3, 7, 10, 11, 12, 13. A type outside the table is returned unchanged, so
// stepping from it stays put.
int NextPipType(int type, int rearNum)
{
    switch (type) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return rearNum > 1 ? 7 : 0;
        case 4:
        case 6:
        case 8:
        case 9:
        case 13:
            return 2;
        case 5:
            return 6;
        case 7:
            return rearNum > 2 ? 10 : 4;
        case 10:
            return rearNum > 3 ? 11 : 9;
        case 11:
            return 12;
        case 12:
            return 13;
        default:
            return type;
    }
}

// Steps through the four positions in the order 0, 1, 3, 2 and back to 0. The default serves
// position 0 and also brings an unexpected value back into the loop at 1.
int NextPipPosition(int position)
{
    switch (position) {
        case 2:
            return 0;
        case 3:
            return 2;
        case 1:
            return 3;
        default:
            return 1;
    }
}

namespace {

// Both edges count as inside, so a rectangle at x 10 with w 5 takes x 10 to 15. Two rectangles
// that share an edge therefore both contain a point on it.
bool Contains(const PipRect& r, int x, int y)
{
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// 0 and 1 swap, 2 and 3 swap: the same corner of the mirrored picture.
int MirroredPosition(int position)
{
    // Flipping the lowest bit makes the pairs: 2 gives 3 and 3 gives 2. A negative value means no
    // rectangle was hit and is passed through as it is.
    return position < 0 ? position : position ^ 1;
}

// The attribute makes the compiler check the arguments against the format, which is parameter 4
// with its values from 5 on. It sits on a separate declaration because GCC does not accept it
// after the declarator of a definition.
void Tell(PipDragLog log, void* context, int level, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void Tell(PipDragLog log, void* context, int level, const char* fmt, ...)
{
    // The log callback is optional; without one the drag check runs silently.
    if (!log) return;
    char line[192];
    va_list ap;
    va_start(ap, fmt);
    // A line longer than 191 characters is cut, which also drops its closing newline.
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    log(context, level, line);
}

}  // namespace

// Works out which position a drag asks for: the start point must lie on the picture's present
// position and the end point on another of the four target rectangles. Returns that position, 0 to
// 3, or -1 when the drag is refused. It changes no setting; PIPDragCheck applies the result.
int PipDragDestination(int rearNum, int pipType, int pipPosition, int dragMirror, int x0, int y0, int x1, int y1,
                       PipDragLog log, void* context)
{
    const bool mirrored = rearNum == 2 && dragMirror == 2;
    // Dragging needs a layout that allows it: types below 2 with one rear camera, 4 to 6 with two,
    // and 12 with four. Three rear cameras match no case, so a drag there ends in -1.
    const bool supported = mirrored ? pipType >= 4 && pipType <= 6
                                    : (rearNum == 1 && pipType < 2) || (rearNum == 2 && pipType >= 4 && pipType <= 6) ||
                                          (rearNum == 4 && pipType == 12);
    if (!supported) {
        Tell(log, context, -1, "[%dCH PIPDragCheck] Can't support PIP Drag in %d PIP type\n", rearNum + 1, pipType);
        return -1;
    }
    int source = -1, destination = -1;
    PipRect target[4]{};
    for (int i = 0; i < 4; ++i) {
        GetTargetPipRectValue(rearNum, i, &target[i]);
        const PipRect& r = target[i];
        // Normally only the rectangle of the current position can be the source. In the mirrored
        // case the start may lie in another one, so whichever was hit is kept and sorted out after
        // the loop. Where rectangles overlap, the highest index wins.
        if (Contains(r, x0, y0) && (mirrored || i == pipPosition)) source = i;
        if (Contains(r, x1, y1)) destination = i;
        Tell(log, context, 3, "%d - PIP(%d,%d,%d,%d) Drag(%d,%d)->(%d,%d) %d -> %d. Curr Pos:%d\n", i, r.x, r.y, r.w,
             r.h, x0, y0, x1, y1, source, destination, pipPosition);
    }
    // Start and end are swapped together so the drag keeps its direction. With the picture at 2, a
    // drag from rectangle 3 to rectangle 1 becomes 2 to 0, and 0 is returned. If the start already
    // matches the current position, the hits are used as they are.
    if (mirrored && source != pipPosition) {
        source = MirroredPosition(source);
        destination = MirroredPosition(destination);
    }
    if (mirrored)
        Tell(log, context, 3, "Final %d - PIP(%d,%d,%d,%d) Drag(%d,%d)->(%d,%d) %d -> %d. Curr Pos:%d\n", 3,
             target[3].x, target[3].y, target[3].w, target[3].h, x0, y0, x1, y1, source, destination, pipPosition);
    // This also catches a mirrored start that still misses the current position after the swap,
    // and a drag that ends where it began.
    if (source < 0 || destination < 0 || source != pipPosition || source == destination) {
        Tell(log, context, -1, "PIP Drag Error %d(%d) -> %d\n", source, pipPosition, destination);
        return -1;
    }
    return destination;
}

// ---------------------------------------------------------------------------
// ADAS warnings

bool CRecording::WarningBegins(const char* what, int alsoFrom, int step, int timer)
{
    // With the always-on menu the live menu step would fail the test below, so the live view is
    // brought up first.
    if (m_menuAlwaysOn > 0 && m_uiStep == LIVE_GUI_STEP_LIVEMENU) LiveOn(1);
    // A warning may begin from the live view, from the one extra step its caller names, or over
    // itself. An ADAS and a CO2 warning thus cannot take the screen from each other: the step of
    // the one showing is refused to the other.
    if (m_uiStep != LIVE_GUI_STEP_LIVE && m_uiStep != alsoFrom && m_uiStep != step) {
        Log(-1, "%s Warning display is skip. display mode is live.(%d)\n", what, m_uiStep);
        return false;
    }
    // Mode 0 ends a notice without choosing a next screen. Any other mode could open the menu or
    // the live view just before the warning takes over.
    SystemNotificationStop(0);
    ParkEventNotiStop(0);
    // The blink tick of 500 ms. AdasWarningUpdate and Co2WarningUpdate multiply their counts by
    // the same 500 to get the time shown, so the three numbers must change together.
    StartTimer(timer, 500);
    m_uiStep = step;
    // The camera picture is asked for once; the ticks only clear the overlay.
    GuiCommand(GUI_MSG_ID_UI_RECORD_PREVIEW_ON);
    return true;
}

void CRecording::AdasWarningStart(int type)
{
    const int setting = AdasSettingOf(type);
    // A type with no setting, or whose setting is off, is dropped before any other notice is
    // touched.
    if (setting == 0 || GetAdasTypeValue(setting) <= 0) return;
    if (!WarningBegins("ADAS", LIVE_GUI_STEP_LIVE, LIVE_GUI_STEP_WARNING_NOTI, GUI_TIMER_ID_WARNING_NOTI)) return;
    m_adasWarningType = type;
    m_adasBlinkCount = 0;
    // The first frame is drawn at once instead of at the first tick. The count was just set to 0,
    // so this call makes it 1, and odd counts draw the box.
    AdasWarningUpdate();
}

// One blink step: odd counts draw the warning, even ones leave the overlay cleared.
void CRecording::AdasWarningUpdate()
{
    ++m_adasBlinkCount;
    // In the screen saver's warning step the picture comes from ScreenSaverOn, so the overlay is
    // not wiped here.
    if (m_uiStep != LIVE_GUI_STEP_SAVER_WARNING_NOTI) ClearScreenArea(m_surface, 1, m_bytesPerPixel, 0, 0, 480, 320, 0);
    // The count is raised before this test, so the 20th call (20 * 500 = 10000) ends the warning.
    // As the first call came at once, that is about 9.5 seconds after the start.
    if (m_adasBlinkCount * 500 > 9999) {
        Log(0, "ADAS Warning is too long.(What?) GUI stop.\n");
        // Mode 0 picks no next screen, so the step is set back to the live view by hand, except in
        // the screen saver's warning step, which is kept.
        AdasWarningStop(0);
        if (m_uiStep != LIVE_GUI_STEP_SAVER_WARNING_NOTI) m_uiStep = LIVE_GUI_STEP_LIVE;
    } else if (m_adasBlinkCount % 2 == 1) {
        if (!DrawableAdasType(m_adasWarningType))
            Log(-1, "ADAS type error:%d\n", m_adasWarningType);
        else if (m_uiStep == LIVE_GUI_STEP_SAVER_WARNING_NOTI)
            ScreenSaverOn(-1);
        else
            DrawAdasCautionPopup(m_surface, m_fonts, m_adasWarningType);
    }
    Update();
}

// Ends the warning and clears its state in each mode. Mode 0 leaves the screen to the caller, mode
// 1 opens the live menu, and mode 2 goes back to what lay behind the warning: screen saver, menu
// or live view.
void CRecording::AdasWarningStop(int mode)
{
    Log(0, "ADAS Warning stop. Mode:%d, Step:%d, uiStatus:%d, type:%d\n", mode, m_adasBlinkCount, m_uiStep,
        m_adasWarningType);
    KillTimer(GUI_TIMER_ID_WARNING_NOTI);
    // This only logs. The screen change asked for by mode 1 or 2 is still made when no warning was
    // running.
    if (m_adasWarningType == 0) Log(0, "ADAS Warning is already stopped.type:%d\n", mode);
    m_adasBlinkCount = 0;
    m_adasWarningType = 0;
    if (mode == 1) {
        LiveMenuOn(0, 1);
    } else if (mode == 2) {
        // A plain screen saver or a dark screen is not showing this warning, so ending it must not
        // wake the display.
        if (m_uiStep == LIVE_GUI_STEP_SCREEN_SAVER || m_uiStep == LIVE_GUI_STEP_LCD_OFF) return;
        if (m_uiStep == LIVE_GUI_STEP_SAVER_WARNING_NOTI)
            ScreenSaverOn(1);
        else if (m_uiStep == LIVE_GUI_STEP_LIVEMENU_WARNING_NOTI || m_menuAlwaysOn > 0)
            LiveMenuOn(0, 0);
        else
            LiveOn(1);
    }
}

// ---------------------------------------------------------------------------
// CO2 warnings

void CRecording::Co2WarningStart(int level)
{
    // Only levels 2 to 4 have a warning; others are ignored without a log line.
    if (level < 2 || level > 4) return;
    // Unlike an ADAS warning, this one may also begin from the screen saver.
    if (!WarningBegins("CO2", LIVE_GUI_STEP_SCREEN_SAVER, LIVE_GUI_STEP_CO2_WARNING_NOTI,
                       GUI_TIMER_ID_CO2_WARNING_NOTI))
        return;
    m_co2WarningType = level;
    m_co2BlinkCount = 0;
    Co2WarningUpdate();
}

void CRecording::Co2WarningUpdate()
{
    ClearScreenArea(m_surface, 1, m_bytesPerPixel, 0, 0, 480, 320, 0);
    // Here the test comes before the count is raised, so the 21st call ends the warning, about 10
    // seconds after the start. The first call finds 0, raises it to 1 and draws.
    if (m_co2BlinkCount * 500 > 9999) {
        Log(0, "CO2 Warning is too long.(What?) GUI stop.\n");
        Co2WarningStop(2);
        m_uiStep = LIVE_GUI_STEP_LIVE;
    } else if (++m_co2BlinkCount % 2 == 1) {
        DrawCautionPopup(m_surface, m_fonts, m_co2WarningType);
    }
    Update();
}

void CRecording::Co2WarningStop(int mode)
{
    KillTimer(GUI_TIMER_ID_CO2_WARNING_NOTI);
    // Read before the type is cleared; the dark-screen test below needs to know whether a warning
    // was really showing.
    const bool running = m_co2WarningType != 0;
    m_co2BlinkCount = 0;
    m_co2WarningType = 0;
    if (!running) Log(0, "CO2 Warning is already stopped.type:%d\n", mode);
    // A warning that never ran leaves a dark screen dark.
    if (mode == 2 && !running && m_uiStep == LIVE_GUI_STEP_LCD_OFF) return;
    NoticeEnded(mode);
}

// ---------------------------------------------------------------------------
// System notices

void CRecording::NoticeEnded(int mode)
{
    // The shared ending of the notices. Mode 1 opens the menu, and mode 2 opens the menu if it is
    // kept on or else the live view. With any other mode nothing happens, which lets one notice
    // stop the others without a screen change in between.
    if (mode == 1)
        LiveMenuOn(0, 1);
    else if (mode == 2 && m_menuAlwaysOn > 0)
        LiveMenuOn(0, 1);
    else if (mode == 2)
        LiveOn(1);
}

void CRecording::SystemNotificationStart(int type)
{
    Log(0, "System Notification Start. type:%d, uiStatus:%d\n", type, m_uiStep);
    // A notice needs a lit screen with no menu over it, so those two states are left first.
    if (m_uiStep == LIVE_GUI_STEP_LCD_OFF)
        LcdOnRequest(16);
    else if (m_uiStep == LIVE_GUI_STEP_LIVEMENU)
        LiveOn(1);
    // The running notices are ended with mode 0, so none of them changes the screen under the new
    // one.
    AdasWarningStop(0);
    Co2WarningStop(0);
    ParkEventNotiStop(0);
    ParkEventNotiStop(0);
    DeleteWindow(LIVE_WIN_SYSTEM_ERROR);
    // The camera notices are drawn and stay for a minute; the other known
    // types show nothing.
    static const struct {
        int type;
        void (*show)(SDL_Surface*, FontTable*, int, int, int, int);
    } kCameraNotices[] = {
        {407, ShowFrontCameraErrorPopup}, {408, ShowRearCameraErrorPopup}, {409, ShowRearCameraCheckPopup}};
    bool known = type == 410 || type == 413 || type == 414 || type == 423;
    for (const auto& notice : kCameraNotices)
        if (notice.type == type) {
            // The popup is drawn straight onto the surface and leaves no window in a slot; the
            // timer limits how long it stays.
            notice.show(m_surface, m_fonts, 0, 0, 480, 320);
            StartTimer(GUI_TIMER_ID_SYSTEM_NOTI, 60000);
            known = true;
        }
    if (!known) {
        Log(-1, "System Notification Error. Unknown type\n");
        return;
    }
    // Reached only for a known type. An unknown one has returned by now, leaving the type and the
    // step alone.
    m_systemNotiType = type;
    m_uiStep = LIVE_GUI_STEP_SYSTEM_ERROR_NOTI;
}

void CRecording::SystemNotificationStop(int mode)
{
    Log(0, "System Notification Stop. type:%d\n", mode);
    m_systemNotiType = 0;
    DeleteWindow(LIVE_WIN_SYSTEM_ERROR);
    KillTimer(GUI_TIMER_ID_SYSTEM_NOTI);
    NoticeEnded(mode);
}

// ---------------------------------------------------------------------------
// The park-event notice

int CRecording::ParkEventNotification()
{
    // Returns 1 when the notice was put up, and 0 when there is no status block or neither kind of
    // event was counted.
    if (!m_tarskInfo) return 0;
    const TARSK_INFO& t = *m_tarskInfo;
    if (t.parkGsensorEventNum <= 0 && t.parkMotionEventNum <= 0) return 0;
    ParkEventDate first{}, second{};
    static_assert(sizeof first == sizeof t.parkStartTime, "the raw park times are three words");
    // The raw bytes are copied because the two time types differ. The size check above keeps the
    // copy from reading past the source or leaving part of the target unfilled.
    std::memcpy(&first, &t.parkStartTime, sizeof first);
    std::memcpy(&second, &t.parkEndTime, sizeof second);
    ::SetParkEventInfo(t.parkGsensorEventNum, t.parkMotionEventNum, first, second);
    ParkEventNotiOn(t.parkGsensorEventNum, t.parkMotionEventNum, ParkTimeText(t.parkStartTime).text,
                    ParkTimeText(t.parkEndTime).text);
    return 1;
}

void CRecording::ParkEventNotiOn(int gsensorCount, int motionCount, const char* startText, const char* endText)
{
    // The other notices are ended before this one's timer, window and step are set, so their
    // clean-up cannot undo them.
    SystemNotificationStop(0);
    AdasWarningStop(0);
    Co2WarningStop(0);
    PreviewOn(1);
    StartTimer(GUI_TIMER_ID_PARK_EVENT_NOTI, 10000);
    // The slot is emptied before the new pointer goes in; otherwise a notice still showing would
    // lose its only reference here.
    DeleteWindow(LIVE_WIN_PARK_EVENT);
    m_windows[LIVE_WIN_PARK_EVENT] =
        DrawParkEventPopup(m_surface, m_fonts, gsensorCount, motionCount, startText, endText);
    m_uiStep = LIVE_GUI_STEP_PARK_EVENT_NOTI;
}

void CRecording::ParkEventNotiStop(int mode)
{
    KillTimer(GUI_TIMER_ID_PARK_EVENT_NOTI);
    DeleteWindow(LIVE_WIN_PARK_EVENT);
    NoticeEnded(mode);
}

// ---------------------------------------------------------------------------
// Reverse gear

int CRecording::DisplayRearGearStatus()
{
    if (m_rearNum == 0) {
        Log(-1, "DisplayRearGearStatus. there is no rear camera.\n");
        return 0;
    }
    // Layout 3 is only sent, not stored in m_pipType, so DisapearRearGearStatus can send the
    // user's own layout again afterwards.
    GuiParamCommand(GUI_MSG_ID_UI_PIP_TYPE_CHANGE, 3);
    if (m_uiStep == LIVE_GUI_STEP_LCD_OFF) LcdOnRequest(16);
    SystemNotificationStop(0);
    AdasWarningStop(0);
    Co2WarningStop(0);
    ParkEventNotiStop(0);
    for (int id : {4, 10, 12, 11, 5, 6, 7, 8, 27, 29, 30, 33, 34}) KillTimer(id);
    // The old time is not saved here: m_savedLcdOffTime must already hold it for when reverse gear
    // ends.
    m_lcdOffTime = 0;
    LiveOn(1);
    return 1;
}

int CRecording::DisapearRearGearStatus(int resume)
{
    if (m_rearNum == 0) {
        Log(-1, "DisapearRearGearStatus. there is no rear camera.\n");
        return 0;
    }
    if (m_uiStep == LIVE_GUI_STEP_LCD_OFF) LcdOnRequest(16);
    // Brings back the time that DisplayRearGearStatus set to 0, ahead of the timer restart below.
    m_lcdOffTime = m_savedLcdOffTime;
    // Below 1 the current screen stays and only the screen-off timer starts afresh; otherwise the
    // live view is drawn again.
    if (resume < 1)
        RestartLcdOffTimer();
    else
        LiveOn(1);
    GuiParamCommand(GUI_MSG_ID_UI_PIP_TYPE_CHANGE, m_pipType);
    return 1;
}

// ---------------------------------------------------------------------------
// Quick settings

void CRecording::WarningChangeRequest(int id)
{
    bool written = true;
    // 1225 turns the three warnings off and 1230 turns them on, while 1226 to 1228 each switch on
    // one and leave the other two as they were. The RCWS and 294 settings are not touched by any
    // of them.
    switch (id) {
        case 1225:
            for (int s : {SETTING_ID_ADAS_LDWS, SETTING_ID_ADAS_FCWS, SETTING_ID_ADAS_STOP_GO}) SetAdasTypeValue(s, 0);
            m_adasEnabled = 0;
            break;
        case 1226:
            SetAdasTypeValue(SETTING_ID_ADAS_LDWS, 1);
            break;
        case 1227:
            SetAdasTypeValue(SETTING_ID_ADAS_FCWS, 1);
            break;
        case 1228:
            SetAdasTypeValue(SETTING_ID_ADAS_STOP_GO, 1);
            break;
        case 1230:
            for (int s : {SETTING_ID_ADAS_LDWS, SETTING_ID_ADAS_FCWS, SETTING_ID_ADAS_STOP_GO}) SetAdasTypeValue(s, 1);
            break;
        default:
            written = false;
    }
    if (id >= 1226 && id <= 1230) m_adasEnabled = 1;
    // The menu is redrawn only if a setting was written; the update mark and the command below go
    // out for any id.
    if (written) LiveMenuOn(0, 1);
    SetSettingUpdate();
    Log(0, "%s ------> Warning Change Request. : %d\n", m_name, id);
    GuiCommand(GUI_MSG_ID_UI_WARNING_SETTING_CHANGE);
}

void CRecording::VoiceRecordChangeRequest(int on)
{
    m_voiceRecord = on != 0 ? 1 : 0;
    SetSettingUpdate();
    SetVoiceRecordValue(m_voiceRecord);
    Log(0, "%s ------> Voice Record Change Request. : %d\n", m_name, GetVoiceRecordValue());
    GuiCommand(GUI_MSG_ID_UI_VOICE_SETTING_CHANGE);
}

void CRecording::PIPTypeChangeRequest(int type)
{
    // A negative type asks for the next layout in the loop; 0 or more is taken as given, without a
    // check against the camera count.
    m_pipType = type >= 0 ? type : NextPipType(m_pipType, m_rearNum);
    SetPIPTypeValue(m_pipType);
    SetSettingUpdate();
    Log(0, "%s ------> PIP Type Change Request(setType:%d, rearNum:%d) : %d/%d\n", m_name, type, m_rearNum, m_pipType,
        GetPIPTypeValue(m_rearNum));
    GuiParamCommand(GUI_MSG_ID_UI_PIP_TYPE_CHANGE, GetPIPTypeValue(m_rearNum));
}

void CRecording::PIPPositionChangeRequest(int position)
{
    m_pipPosition = position;
    // The command below carries no position, so the new one is stored before it is sent.
    SetPIPPosValue(position);
    SetSettingUpdate();
    Log(0, "%s ------> PIP Position Change Request(position:%d) : %d\n", m_name, position, GetPIPPosValue());
    GuiCommand(GUI_MSG_ID_UI_PIP_POSITION_CHANGE);
}

void CRecording::PIPPositionNext()
{
    PIPPositionChangeRequest(NextPipPosition(m_pipPosition));
}

void CRecording::SpeakerVolumeSet(int on)
{
    SetSpeakerVolumeStep(1);
    SetSettingUpdate();
    // A positive argument stands for the default volume, not a level; 0 or a negative value is
    // sent on as it is.
    const int volume = on > 0 ? GetSettingDefaultValue(SETTING_ID_SPEAKER_VOLUME) : on;
    Log(0, "%s ------> Speaker Volume Change Request(status:%d)\n", m_name, volume);
    GuiParamCommand(GUI_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, volume);
}

void CRecording::SpeakerVolumeStep(int redraw)
{
    SetSpeakerVolumeStep(1);
    SetSettingUpdate();
    // Read after the step, so the command carries the new volume.
    const int volume = GetSpeakerVolumeSettingValue();
    Log(0, "%s ------> Speaker Volume Change Request(volume:%d)\n", m_name, volume);
    GuiParamCommand(GUI_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, volume);
    if (redraw)
        DrawWindow(m_windows[LIVE_WIN_LIVE_MENU]);
    else
        DrawVolumeInfo();
}

void CRecording::ParkOffChangeRequest(int value)
{
    SetSettingUpdate();
    SetParkOffValue(value);
    Log(0, "%s ------> ParkOff Change Request. : %d\n", m_name, GetParkOffValue());
    GuiCommand(GUI_MSG_ID_UI_PARKOFF_CHANGE);
}

// ---------------------------------------------------------------------------
// Touch checks

// The status bar's band (y 295 to 320) takes no menu touch.
bool CRecording::IsStatusBarHit(int x, int y)
{
    return x >= 0 && x <= 480 && y >= 295 && y <= 320;
}

// A touch on a small picture switches the layout. Returns true when the touch was used, and false
// when the rear camera is not connected, the layout takes no touch, or no rectangle was hit.
bool CRecording::PIPTouchCheck(int x, int y)
{
    if (m_rearConnect != 1) return false;
    switch (m_pipType) {
        case 0:
        case 1:
        case 4:
        case 5:
        case 6:
        case 12:
        case 13:
            break;
        default:
            return false;
    }
    PipRect rects[2]{};
    GetPipRectValue(m_rearNum, rects);
    // At most two rectangles are looked at, the size of the array, even with three or four rear
    // cameras.
    const int n = m_rearNum < 2 ? m_rearNum : 2;
    for (int i = 0; i < n; ++i) {
        const PipRect& r = rects[i];
        if (x < r.x || x > r.x + r.w || y < r.y || y > r.y + r.h) continue;
        int next = m_pipType;
        switch (m_pipType) {
            case 1:
                next = 0;
                break;
            case 0:
                next = 1;
                break;
            case 4:
                // Type 4 is the one layout where it matters which picture was touched: the first
                // leads to 3, the second to 7.
                next = i == 0 ? 3 : 7;
                break;
            case 5:
                next = 7;
                break;
            case 6:
                next = 4;
                break;
            case 12:
                next = 13;
                break;
            case 13:
                next = 12;
                break;
        }
        PIPTypeChangeRequest(next);
        return true;
    }
    return false;
}

int CRecording::PIPDragCheck(int x0, int y0, int x1, int y1)
{
    // The lambda captures nothing, so the object travels as the context pointer and is cast back
    // here. The finished line goes through "%s" so that a percent sign in it is not read as a
    // format.
    const PipDragLog log = [](void* self, int level, const char* line) {
        static_cast<CRecording*>(self)->Log(level, "%s", line);
    };
    const int destination =
        PipDragDestination(m_rearNum, m_pipType, m_pipPosition, GetDragMirrorValue(), x0, y0, x1, y1, log, this);
    // Returns 0 for a refused drag, whose reason is already logged, and 1 once the new position is
    // stored and sent.
    if (destination < 0) return 0;
    PIPPositionChangeRequest(destination);
    return 1;
}
