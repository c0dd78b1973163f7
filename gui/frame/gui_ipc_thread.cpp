// The IPC receive thread ("IPC Gui Thread"): the first screen of the start
// mode, then every message of type 2000 in arrival order, each handled under
// the GUI lock: status copies into the context, screen switches, and events
// for the active screen.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bbclock.h"
#include "gui_app_base.h"
#include "gui_context.h"
#include "gui_ipc.h"
#include "gui_msg_ids.h"
#include "gui_process.h"
#include "gui_registry.h"
#include "gui_selftest.h"
#include "gui_send.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "screen_stubs.h"
#include "settings.h"

namespace {

#define VELMO "IPC_MSG_ID_VELMO_"
constexpr int kReceiveWaitMs = 10;
constexpr int kNoLog = 100;  // a row that logs no line of its own
const char kDefaultCalibration[] = "/mnt/blackbox/bin/default_pointercal";

// Copies at most `size` bytes of the payload (never more than it holds).
void CopyPayload(const IPC_MSG& msg, void* to, size_t size)
{
    // The length is clamped before its conversion to size_t, so -1 copies nothing instead of
    // becoming a huge count, and a length beyond the payload array stops at its end. A short
    // payload changes just the front of the target; the bytes after it keep their old values.
    std::memcpy(to, msg.payload, std::min(size, size_t(std::clamp(msg.length, 0, IPC_MSG_PAYLOAD_SIZE))));
}

template <size_t N>
void Words(const IPC_MSG& msg, int32_t (&words)[N])
{
    // CopyPayload may write less than asked, so missing words must read as 0: a 4-byte payload
    // read into two words gives its value and 0.
    std::memset(words, 0, sizeof words);
    CopyPayload(msg, words, sizeof words);
}

CApplicationBase* Active()
{
    // Looked up for every event and not cached, since handling the previous one may have switched
    // screens. The result can be null, and the callers test for it.
    return GuiGetApp(GuiGetActiveAppId());
}

// `params`, when given, must point at four words, because the copy takes the full 16 bytes;
// without it the event carries four zeros.
void UserEvent(int event, const int32_t* params = nullptr)
{
    GuiUserEvent e{event, {0, 0, 0, 0}};
    if (params) std::memcpy(e.param, params, sizeof e.param);
    if (CApplicationBase* app = Active()) app->onUserEvent(e);
}

void MouseEvent(const GuiMouseEvent& e)
{
    if (CApplicationBase* app = Active()) app->onMouseEvent(e);
}

// Overwrites the shared status in place, so the GUI lock must be held; GuiIpcDispatch takes it
// around the handler. A payload shorter than TARSK_INFO leaves the later fields as last received.
void StatusCopy(const IPC_MSG& msg)
{
    CopyPayload(msg, &Gui().tarskInfo, sizeof(TARSK_INFO));
}

void PlayerCopy(const IPC_MSG& msg)
{
    CopyPayload(msg, &Gui().playerInfo, sizeof(FENWIK_INFO));
}

struct Row;
using Handler = void (*)(const IPC_MSG&, const Row&);

// One message id and how it is handled. The handler is given its own row, so one function can
// serve several ids: Touch covers MOUSE_DOWN and MOUSE_UP and tells them apart by `event`. Rows
// whose handler does not use `event` have 0 there.
struct Row {
    int id;
    const char* name;  // without IPC_MSG_ID_VELMO_
    int level;         // of the row's "gui ipc msg : " line; kNoLog for none
    Handler handle;
    int event;  // the GUI_MSG_ID_UI_* the row delivers, when it does
};

void Line(const Row& r)
{
    // The prefix is joined to the format at compile time, so the FCWS row prints "gui ipc msg :
    // IPC_MSG_ID_VELMO_FCWS".
    if (r.level != kNoLog) GuiLog(r.level, "gui ipc msg : " VELMO "%s\n", r.name);
}

// --- the common rows ----------------------------------------------------------

void LogOnly(const IPC_MSG&, const Row& r)
{
    // A row with this handler still matters: it makes the id known, so GuiIpcDispatch does not
    // report it as unknown. With kNoLog, as for IGNORE, the message is dropped silently.
    Line(r);
}

void Event(const IPC_MSG&, const Row& r)
{
    Line(r);
    UserEvent(r.event);
}

// The payload copied (the status or the player's record), then the row's event.
template <void (*Copy)(const IPC_MSG&)>
void CopiedEvent(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    // The copy must precede the event, because a screen that reads the record from Gui() while
    // handling it would otherwise see the previous values.
    Copy(msg);
    UserEvent(r.event);
}
constexpr Handler StatusEvent = CopiedEvent<StatusCopy>;
constexpr Handler PlayerEvent = CopiedEvent<PlayerCopy>;

// The status copied, then a calibration screen by where it was asked from.
template <void (*Go)()>
void StatusThen(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    // Stored before Go runs, so that the calibration opens on the status sent with this request.
    StatusCopy(msg);
    Go();
}
constexpr Handler CalibrationFromLive = StatusThen<GotoCalibrationFromLive>;
constexpr Handler CalibrationFirst = StatusThen<GotoCalibration>;
constexpr Handler Factory = StatusThen<GotoCalibrationFromFactory>;

// A screen of its own, opened plain.
template <int App>
void Open(const IPC_MSG&, const Row& r)
{
    Line(r);
    SwitchActiveApp(App);
}
constexpr Handler GotoSetting = Open<GUI_APP_ID_LIST_SETTING>;
constexpr Handler GotoImage = Open<GUI_APP_ID_IMAGE_VIEWER>;

// --- the rows of their own ----------------------------------------------------

void SimpleFactory(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    StatusCopy(msg);
    ClearSpareAppSlot();
    // The factory's own touch calibration, whatever the user's is.
    setenv("TSLIB_CALIBFILE", kDefaultCalibration, 1);
    // Comes last, so that whatever it starts finds the new status in place and the calibration
    // path already in the environment, where tslib looks for it.
    CalibrationReturnFactory();
}

// The payload is a notification type and its parameter. Types 8, 34 and 36 to 39 pass the
// parameter on; for the others it is just logged. So the words 8, 1 open the notification screen
// with type 8 and parameter 1, while 5, 1 open it with type 5 alone.
void Notification(const IPC_MSG& msg, const Row&)
{
    int32_t w[2];
    Words(msg, w);
    GuiLog(2, "gui ipc msg : " VELMO "NOTIFICATION. type:%d, param:%d\n", w[0], w[1]);
    switch (w[0]) {
        case 8:
        case 34:
        case 36:
        case 37:
        case 38:
        case 39:
            SwitchActiveAppParam(GUI_APP_ID_NOTIFICATION, w[0], w[1]);
            break;
        default:
            SwitchActiveAppLoadType(GUI_APP_ID_NOTIFICATION, w[0]);
            break;
    }
}

void Touch(const IPC_MSG& msg, const Row& r)
{
    int32_t w[3];
    Words(msg, w);
    GuiLog(r.level, "gui ipc msg : " VELMO "%s x:%d, y:%d, interval:%d\n", r.name, w[0], w[1], w[2]);
    // The supervisor hears of every touch release before the screen acts.
    if (r.event == GUI_MSG_ID_UI_MOUSE_UP) IpcTarskCommand(IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE);
    // A payload of 100, 50, 20 becomes position 100, 50 with interval 20; the six gesture words
    // stay 0 for a plain touch.
    MouseEvent(GuiMouseEvent{r.event, w[0], w[1], w[2], {0, 0, 0, 0, 0, 0}});
}

// The payload goes into the event's six extra words, up to 24 bytes, and the first of them is the
// gesture type logged here. Position and interval stay 0, so a screen has to take its data from
// `word`.
void Gesture(const IPC_MSG& msg, const Row& r)
{
    GuiMouseEvent e{r.event, 0, 0, 0, {0, 0, 0, 0, 0, 0}};
    CopyPayload(msg, e.word, sizeof e.word);
    GuiLog(r.level, "gui ipc msg : " VELMO "GESTURE type-%d\n", e.word[0]);
    MouseEvent(e);
}

// The expiry arrives as a message, so the screen's onTimerEvent runs on this thread under the GUI
// lock and not on the timer service's thread.
void Timer(const IPC_MSG& msg, const Row& r)
{
    int32_t w[1];
    Words(msg, w);
    GuiLog(r.level, "gui ipc msg : " VELMO "TIMER - %ld\n", long(w[0]));
    if (CApplicationBase* app = Active()) app->onTimerEvent(w[0]);
}

// A record start (drive or park) answered: the live view, as the mode says.
void RecordStart(const IPC_MSG& msg, const Row& r)
{
    // Copied before the line is logged, because the line prints two fields of the new status, and
    // before the switch, so that the live view opens on it.
    StatusCopy(msg);
    const TARSK_INFO& t = Gui().tarskInfo;
    GuiLog(r.level, "gui ipc msg : " VELMO "%s(realParkMode:%d,recordMode:%d)\n", r.name, t.parkChangeRequest,
           t.recordMode);
    if (r.id == IPC_MSG_ID_VELMO_PARK_START_SLEEP)
        SwitchActiveAppLcdOff(GUI_APP_ID_RECORDING);
    else
        SwitchActiveApp(GUI_APP_ID_RECORDING);
}

void RecordMenuOn(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    StatusCopy(msg);
    SwitchActiveAppLoadType(GUI_APP_ID_RECORDING, 1);
}

void LoadSetting(const IPC_MSG&, const Row& r)
{
    Line(r);
    SettingLoad(0);
}

// 2072 and 2081 log the line of another row.
void AsRow(const IPC_MSG& msg, const Row& r, const char* name)
{
    // `name` replaces the row's name in this line and nowhere else. GPS_EVENT is therefore logged
    // as GPS_ACTIVATE, yet the screen still receives GUI_MSG_ID_UI_GPS_EVENT; keep this in mind
    // when matching a log against events.
    GuiLog(r.level, "gui ipc msg : " VELMO "%s\n", name);
    StatusCopy(msg);
    UserEvent(r.event);
}

void GpsEvent(const IPC_MSG& msg, const Row& r)
{
    AsRow(msg, r, "GPS_ACTIVATE");
}

void ParkEventPopup(const IPC_MSG& msg, const Row& r)
{
    AsRow(msg, r, "PARK_EVENT_GSENSOR_POPUP");
}

// Passes the four payload words to the screen as event parameters and leaves the shared status
// untouched, unlike the CO2 rows for ready, connect and disconnect, which copy a status block and
// send zeros as parameters.
void Co2Update(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    int32_t w[4];
    Words(msg, w);
    UserEvent(r.event, w);
}

void Key(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    int32_t w[1];
    Words(msg, w);
    if (CApplicationBase* app = Active()) app->onKeyEvent(r.event, w[0]);
}

void GotoPlay(const IPC_MSG&, const Row& r)
{
    Line(r);
    PreparePlayList(0);
    SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
}

// Unlike PlayerEvent, this tells the screen first and logs afterwards, so the lines show the
// shared record as it stands once the screen has handled the event.
void PlayerUpdate(const IPC_MSG& msg, const Row& r)
{
    PlayerCopy(msg);
    UserEvent(r.event);
    Line(r);
    const FENWIK_INFO& p = Gui().playerInfo;
    // The precision limits the read to the array, since a record copied as raw bytes need not have
    // a terminator in its text fields.
    GuiLog(4, "player version    - %.*s\n", int(sizeof p.version), p.version);
    GuiLog(4, "player filePath   - %.*s\n", int(sizeof p.filePath[0]), p.filePath[0]);
    GuiLog(4, "player playFileType-%d\n", p.playFileType);
    GuiLog(4, "player playStatus - %d\n", p.playStatus);
    GuiLog(4, "player playTime   - %d\n", p.playTime);
    GuiLog(4, "player totalTime  - %d\n", p.totalTime);
    GuiLog(4, "player playSpeed  - %d\n", p.playSpeed);
    GuiLog(4, "player chNum      - %d\n", p.chNum);
    GuiLog(4, "player pipPos     - %d\n", p.pipPos);
    GuiLog(4, "player pipType    - %d\n", p.pipType);
    GuiLog(4, "player zoomStep   - %d\n", p.zoom.step);
    GuiLog(4, "player errorStatus- %d\n", p.errorStatus);
}

// Turns one message into a press and a release at the same position with interval 0. The release
// looks up the active screen again, so if the press switched screens the new one gets it. The
// supervisor is not told here, as it is for a MOUSE_UP message.
void Click(const IPC_MSG& msg, const Row&)
{
    int32_t w[2];
    Words(msg, w);
    MouseEvent(GuiMouseEvent{GUI_MSG_ID_UI_MOUSE_DOWN, w[0], w[1], 0, {0, 0, 0, 0, 0, 0}});
    MouseEvent(GuiMouseEvent{GUI_MSG_ID_UI_MOUSE_UP, w[0], w[1], 0, {0, 0, 0, 0, 0, 0}});
}

// Refreshes the shared status without an event to the active screen, so a screen sees the new
// values when it next reads the record. The logged length is the message's own, before the clamp
// in CopyPayload.
void AppUpdate(const IPC_MSG& msg, const Row& r)
{
    StatusCopy(msg);
    GuiLog(r.level, "gui ipc msg : " VELMO "APPUPDATE - %d\n", msg.length);
    const TARSK_INFO& t = Gui().tarskInfo;
    GuiLog(4, "app version      - %.*s\n", int(sizeof t.version), t.version);
    GuiLog(4, "app powerStatus  - %d\n", t.powerStatus);
    GuiLog(4, "app recordMode   - %d\n", t.recordMode);
    GuiLog(4, "app recordStatus - %d\n", t.recordStatus);
    GuiLog(4, "app eventStatus  - %d\n", t.eventStatus);
    GuiLog(4, "app playEnter    - %d\n", t.playEnter);
    GuiLog(4, "app settingEnter - %d\n", t.settingEnter);
    GuiLog(4, "app snapshotStatus-%d\n", t.snapshotStatus);
    GuiLog(4, "app parkGsensorEventNum- %d\n", t.parkGsensorEventNum);
    GuiLog(4, "app parkMotionEventNum - %d\n", t.parkMotionEventNum);
    GuiLog(4, "app rearConnect  - %d\n", t.rearConnect);
    GuiLog(4, "app rearNum      - %d\n", t.rearNum);
    GuiLog(4, "app gpsStatus    - %d\n", t.gpsStatus);
    GuiLog(4, "app gpsLatitude  - %3.4f\n", double(t.gpsLatitude));
    GuiLog(4, "app gpsLongitude - %3.4f\n", double(t.gpsLongitude));
    GuiLog(4, "app gpsSpeed     - %3.4f\n", double(t.gpsSpeed));
    GuiLog(4, "app accStatus    - %d\n", t.accStatus);
    GuiLog(4, "app voltageType  - %d\n", t.voltageType);
    GuiLog(4, "app voltageLevel - %2.1f\n", double(t.voltageLevel));
    GuiLog(4, "app sdStatus     - %d\n", t.sdStatus);
    GuiLog(4, "app gsensorX     - %3.4f\n", double(t.gsensorX));
    GuiLog(4, "app gsensorY     - %3.4f\n", double(t.gsensorY));
    GuiLog(4, "app gsensorZ     - %3.4f\n", double(t.gsensorZ));
    for (int i = 0; i < 3; ++i) GuiLog(4, "app rawRearStatus[%d]- %d\n", i, t.rawRearStatus[i]);
    GuiLog(4, "app rawAccStatus - %d\n", t.rawAccStatus);
    GuiLog(4, "app rawDcStatus  - %d\n", t.rawDcStatus);
}

void ExitSleep(const IPC_MSG&, const Row& r)
{
    Line(r);
    GuiSetExitSleep(1);
}

void DebugMode(const IPC_MSG& msg, const Row& r)
{
    Line(r);
    // Replaces just the debug part of the shared status. A later StatusCopy whose payload reaches
    // that far overwrites it again with the values it carries.
    CopyPayload(msg, &Gui().tarskInfo.debugMode, sizeof(DEBUG_MODE_PARAM));
}

// ID is used twice, once pasted into the message constant and once as text, so a row's id and its
// logged name cannot drift apart: R(FCWS, ...) starts the row with IPC_MSG_ID_VELMO_FCWS, "FCWS".
#define R(ID, LEVEL, HANDLE, EVENT)                      \
    {                                                    \
        IPC_MSG_ID_VELMO_##ID, #ID, LEVEL, HANDLE, EVENT \
    }
// The rows may stand in any order because Find compares ids, but an id should appear once: a
// second row for it would never be reached. A new message needs a row here, or it is logged as
// unknown and dropped.
const Row kRows[] = {
    R(END, 2, LogOnly, 0),
    R(CALIBRATION, 2, CalibrationFromLive, 0),
    R(CALIBRATION_FIRST, 2, CalibrationFirst, 0),
    R(FACTORY, 2, Factory, 0),
    R(SIMPLE_FACTORY, 2, SimpleFactory, 0),
    R(NOTIFICATION, 2, Notification, 0),
    R(MOUSE_DOWN, 0, Touch, GUI_MSG_ID_UI_MOUSE_DOWN),
    R(MOUSE_UP, 0, Touch, GUI_MSG_ID_UI_MOUSE_UP),
    R(GESTURE, 3, Gesture, GUI_MSG_ID_UI_GESTURE),
    R(GESTURE2, 3, Gesture, GUI_MSG_ID_UI_GESTURE2),
    R(RE_CALIBRATION, 2, Event, GUI_MSG_ID_UI_RE_CALIBRATION),
    R(MOUSE_TOUCH_TIME_UPDATE, 3, Event, GUI_MSG_ID_UI_TOUCH_TIME_UPDATE),
    R(TIMER, 4, Timer, 0),
    R(RESET, 2, LogOnly, 0),
    R(POWER_ON, 2, LogOnly, 0),
    R(POWER_OFF, 2, LogOnly, 0),
    R(SD_INSERT, 2, LogOnly, 0),
    R(SD_REMOVE, 2, LogOnly, 0),
    R(SD_EMPTY, 2, LogOnly, 0),
    R(SD_ERROR, 2, LogOnly, 0),
    R(SD_NOTSUPPORT, 2, LogOnly, 0),
    R(SD_FORMAT_START, 2, LogOnly, 0),
    R(SD_FORMAT_END, 2, LogOnly, 0),
    R(DRIVE_START, 2, RecordStart, 0),
    R(DRIVE_STOP, 2, StatusEvent, GUI_MSG_ID_UI_RECORD_DRIVE_STOP),
    R(PARK_START, 2, RecordStart, 0),
    R(PARK_START_SLEEP, 2, RecordStart, 0),
    R(PARK_STOP, 2, StatusEvent, GUI_MSG_ID_UI_RECORD_PARK_STOP),
    R(LIVE_START, 2, StatusEvent, GUI_MSG_ID_UI_RECORD_LIVE_START),
    R(LIVE_STOP, 2, StatusEvent, GUI_MSG_ID_UI_RECORD_LIVE_STOP),
    R(GSENSOR_START, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_GSENSOR_START),
    R(GSENSOR_STOP, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_GSENSOR_END),
    R(MOTION_START, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_MOTION_START),
    R(MOTION_STOP, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_MOTION_END),
    R(MANUAL_START, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_MANUAL_START),
    R(MANUAL_STOP, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_MANUAL_END),
    R(SNAPSHOT_START, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_SNAPSHOT_START),
    R(SNAPSHOT_STOP, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_SNAPSHOT_END),
    R(LDWS_LEFT, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_LDWS_LEFT),
    R(LDWS_RIGHT, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_LDWS_RIGHT),
    R(LDWS_END, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_LDWS_END),
    R(FCWS, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_FCWS),
    R(FCWS_END, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_FCWS_END),
    R(STOP_GO, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_STOP_GO),
    R(STOP_GO_END, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_STOP_GO_END),
    R(RECORD_MENU_ON, 2, RecordMenuOn, 0),
    R(MODE_CHANGE, 2, StatusEvent, GUI_MSG_ID_UI_RECORD_MODE_CHANGE),
    R(RCWS, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_RCWS),
    R(RCWS_END, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_RCWS_END),
    R(PCWS, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_PCWS),
    R(PCWS_END, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_PCWS_END),
    R(PCWS_REAR, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_PCWS_REAR),
    R(PCWS_REAR_END, 2, StatusEvent, GUI_MSG_ID_UI_EVENT_PCWS_REAR_END),
    R(EXIT_PLAY, 2, Event, GUI_MSG_ID_UI_EXIT_PLAY),
    R(LOADSETTING, 2, LoadSetting, 0),
    R(SAVE_SETTING, 2, LogOnly, 0),
    R(EXIT_SETTING, 2, Event, GUI_MSG_ID_UI_EXIT_SETTING),
    R(EXIT_SETTING_REQUEST_LIVE, 0, Event, GUI_MSG_ID_UI_EXIT_SETTING_REQUEST_LIVE),
    R(GPS_CONNECT, 2, StatusEvent, GUI_MSG_ID_UI_GPS_CONNECT),
    R(GPS_DISCONNECT, 2, StatusEvent, GUI_MSG_ID_UI_GPS_DISCONNECT),
    R(GPS_RECEIVE_OK, 2, StatusEvent, GUI_MSG_ID_UI_GPS_RECEIVE_OK),
    R(GPS_TIME_SYNC, 2, StatusEvent, GUI_MSG_ID_UI_GPS_TIME_SYNC),
    R(GPS_ACTIVATE, 2, StatusEvent, GUI_MSG_ID_UI_GPS_ACTIVATE),
    R(GPS_EVENT, 2, GpsEvent, GUI_MSG_ID_UI_GPS_EVENT),
    R(WIFI_ON, 3, LogOnly, 0),
    R(WIFI_OFF, 3, LogOnly, 0),
    R(CO2_SENSOR_DISCONNECT, 2, StatusEvent, GUI_MSG_ID_UI_CO2_SENSOR_DISCONNECT),
    R(CO2_SENSOR_READY, 2, StatusEvent, GUI_MSG_ID_UI_CO2_SENSOR_READY),
    R(CO2_SENSOR_CONNECT, 2, StatusEvent, GUI_MSG_ID_UI_CO2_SENSOR_CONNECT),
    R(CO2_SENSOR_UPDATE, 2, Co2Update, GUI_MSG_ID_UI_CO2_SENSOR_UPDATE),
    R(PARK_EVENT_GSENSOR_POPUP, 2, StatusEvent, GUI_MSG_ID_UI_PARK_EVENT_GSENSOR_POPUP),
    R(PARK_EVENT_MOTION_POPUP, 2, StatusEvent, GUI_MSG_ID_UI_PARK_EVENT_MOTION_POPUP),
    R(PARK_EVENT_POPUP, 2, ParkEventPopup, GUI_MSG_ID_UI_PARK_EVENT_POPUP),
    R(PARK_EVENT_MENUAL_POPUP, 2, StatusEvent, GUI_MSG_ID_UI_PARK_EVENT_MENUAL_POPUP),
    R(REAR_GEAR_ON, 3, Event, GUI_MSG_ID_UI_REAR_GEAR_ON),
    R(REAR_GEAR_OFF, 3, Event, GUI_MSG_ID_UI_REAR_GEAR_OFF),
    R(TEMP_CLEAR, 2, Event, GUI_MSG_ID_UI_TEMP_CLEAR),
    R(TEMP_LCD_OFF, 2, Event, GUI_MSG_ID_UI_TEMP_LCD_OFF),
    R(TEMP_POWER_OFF, 2, Event, GUI_MSG_ID_UI_TEMP_POWER_OFF),
    R(TEMP_AUTO_LCD_OFF_ENABLE, 2, LogOnly, 0),
    R(TEMP_AUTO_LCD_OFF_DISABLE, 2, LogOnly, 0),
    R(BATTERY_LOW_VOLTAGE, 2, Event, GUI_MSG_ID_UI_BATTERY_LOW_VOLTAGE),
    R(KEY_DOWN, 2, Key, GUI_MSG_ID_UI_KEY_DOWN),
    R(KEY_UP, 2, Key, GUI_MSG_ID_UI_KEY_UP),
    R(GOTO_PLAY, 2, GotoPlay, 0),
    R(GOTO_SETTING, 2, GotoSetting, 0),
    R(SCREENSHOT_SAVE, 2, LogOnly, 0),
    R(GOTO_IMAGE, 2, GotoImage, 0),
    R(PLAYER_PLAY_START, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_PLAY_START),
    R(PLAYER_PLAY_PAUSED, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_PLAY_PAUSED),
    R(PLAYER_PLAY_RESUME, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_PLAY_RESUME),
    R(PLAYER_PLAY_STOP, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_PLAY_STOP),
    R(PLAYER_END_OF_FILE, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_END_OF_FILE),
    R(PLAYER_BEGINING_OF_FILE, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_BEGINING_OF_FILE),
    R(PLAYER_PLAY_ERROR, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_PLAY_ERROR),
    R(PLAYER_THUMB_OK, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_THUMB_OK),
    R(PLAYER_THUMB_ERROR, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_THUMB_ERROR),
    R(PLAYER_UPDATE, 4, PlayerUpdate, GUI_MSG_ID_UI_PLAYER_UPDATE),
    R(PLAYER_CH_CHANGE, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_CH_CHANGE),
    R(PLAYER_CAPTURE_SUCCESS, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_CAPTURE_SUCCESS),
    R(PLAYER_CAPTURE_FAIL, 2, PlayerEvent, GUI_MSG_ID_UI_PLAYER_CAPTURE_FAIL),
    R(FRONT_SENSOR_ERROR, kNoLog, Event, GUI_MSG_ID_UI_FRONT_SENSOR_ERROR),
    R(REAR_SENSOR_ERROR, kNoLog, Event, GUI_MSG_ID_UI_REAR_SENSOR_ERROR),
    R(NO_REAR_CAMERA, kNoLog, Event, GUI_MSG_ID_UI_NO_REAR_CAMERA),
    R(IGNORE, kNoLog, LogOnly, 0),
    R(MOUSE_CLICK, kNoLog, Click, 0),
    R(APPUPDATE, 4, AppUpdate, 0),
    R(ENTER_SLEEP, -1, LogOnly, 0),
    R(EXIT_SLEEP, -1, ExitSleep, 0),
    R(INIT_DEBUG_MODE, 2, DebugMode, 0),
    R(LCD_ON_OFF_TEST, 2, Event, GUI_MSG_ID_UI_LCD_ON_OFF_TEST),
};
#undef R

const Row* Find(int id)
{
    for (const Row& r : kRows)
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace

namespace {

// Cannot be 0, since 0 is a real parameter: GUI_START_MODE_POWERON opens type 1 with parameter 0,
// and GUI_START_MODE_INITPOWERON the same type with 1.
constexpr int kNoValue = -1;

// The start modes that open one screen as it is: the notification screen of
// a type (and a parameter), or a screen of its own.
struct StartScreen {
    int mode;
    int app;
    int type;   // kNoValue: the screen opened plain
    int param;  // kNoValue: the type alone
};
const StartScreen kStartScreens[] = {
    {GUI_START_MODE_POWERON, GUI_APP_ID_NOTIFICATION, 1, 0},
    {GUI_START_MODE_INITPOWERON, GUI_APP_ID_NOTIFICATION, 1, 1},
    {GUI_START_MODE_POWEROFF, GUI_APP_ID_NOTIFICATION, 2, kNoValue},
    {GUI_START_MODE_RESET, GUI_APP_ID_NOTIFICATION, 3, kNoValue},
    {GUI_START_MODE_CALIBRATION, GUI_APP_ID_CALIBRATION, kNoValue, kNoValue},
    {GUI_START_MODE_SETTING, GUI_APP_ID_LIST_SETTING, kNoValue, kNoValue},
    {GUI_START_MODE_NOSD, GUI_APP_ID_NOTIFICATION, 4, kNoValue},
    {GUI_START_MODE_NOTSUPPORTSD, GUI_APP_ID_NOTIFICATION, 7, kNoValue},
    {GUI_START_MODE_SDERROR, GUI_APP_ID_NOTIFICATION, 5, kNoValue},
    {GUI_START_MODE_SDFORMAT, GUI_APP_ID_NOTIFICATION, 8, 0},
    {GUI_START_MODE_SDREVERSE, GUI_APP_ID_NOTIFICATION, 12, kNoValue},
    {GUI_START_MODE_SDSELECT, GUI_APP_ID_NOTIFICATION, 9, kNoValue},
    {GUI_START_MODE_UPGRADE, GUI_APP_ID_NOTIFICATION, 21, kNoValue},
    {GUI_START_MODE_UPGRADE_MODE, GUI_APP_ID_NOTIFICATION, 23, kNoValue},
    {GUI_START_MODE_SLEEP, GUI_APP_ID_NOTIFICATION, 25, kNoValue},
    {GUI_START_MODE_IMAGE, GUI_APP_ID_IMAGE_VIEWER, kNoValue, kNoValue},
};

bool OpenStartScreen(int startMode)
{
    for (const StartScreen& s : kStartScreens) {
        if (s.mode != startMode) continue;
        // The parameter is tested first because a row that has one also has a type. SDFORMAT (8,
        // 0) takes the first call, NOSD (4 and no parameter) the second, and SETTING, with
        // neither, the plain switch.
        if (s.param != kNoValue)
            SwitchActiveAppParam(s.app, s.type, s.param);
        else if (s.type != kNoValue)
            SwitchActiveAppLoadType(s.app, s.type);
        else
            SwitchActiveApp(s.app);
        return true;
    }
    return false;
}

}  // namespace

void GuiIpcStartScreen(int startMode)
{
    GuiLockGuard lock;
    if (OpenStartScreen(startMode)) return;
    TARSK_INFO& t = Gui().tarskInfo;
    switch (startMode) {
        case GUI_START_MODE_DRIVE:
        case GUI_START_MODE_PARK:
            // The receive loop has not started, so no status block has come in yet; these two
            // fields are filled in by hand for the live view, and a later status copy replaces
            // them.
            t.recordMode = startMode == GUI_START_MODE_PARK ? 1 : 0;
            t.recordStatus = 1;
            SwitchActiveApp(GUI_APP_ID_RECORDING);
            break;
        case GUI_START_MODE_PLAY:
            PreparePlayList(0);
            SwitchActiveApp(GUI_APP_ID_PLAY_LIST);
            break;
        case GUI_START_MODE_EVENT:
            // Uses fixed sample figures and dates, not the data kept by SetParkEventInfo.
            ShowStartWindow(DrawParkEventPopup(GuiGetDrawingSurface(), GuiGetFontTable(), 1234, 4567,
                                               "2015/05/01 16:30:20", "2015/05/01 20:50:20"));
            break;
        case GUI_START_MODE_POPUP:
            PopupSelfTest(0);
            break;
        case GUI_START_MODE_CAPTURE:
            PopupSelfTest(1);
            break;
        case GUI_START_MODE_IMG:
            ImageSelfTest();
            SwitchActiveAppLoadType(GUI_APP_ID_NOTIFICATION, 1);
            break;
        case GUI_START_MODE_KS:
            ShowStartWindow(
                BuildPopupBaseTextWindow(GuiGetDrawingSurface(), GuiGetFontTable(), 0, 0, 480, 320, 1, 1000, 1000));
            break;
        case GUI_START_MODE_FBTEST:
        case GUI_START_MODE_ONGPS:
        case GUI_START_MODE_SPEEDCAM:
            break;  // no screen
        default:
            SwitchActiveAppLoadType(GUI_APP_ID_NOTIFICATION, 1);
            break;
    }
}

// Holds the GUI lock for the whole handler, so no other thread that takes it can come between a
// status copy and the event that announces it. The lock has to be recursive, because the screen
// switches made by handlers take it again.
void GuiIpcDispatch(const IPC_MSG& msg)
{
    GuiLockGuard lock;
    // Checked before the lookup, so with no active screen a message is lost whole, including any
    // status block or settings reload it stands for.
    if (GuiGetActiveAppId() == GUI_APP_ID_NONE) {
        GuiLog(-1, "[ERROR] gui ipc msg : App ID is None. Skip msg - %ld\n", long(msg.id));
        return;
    }
    const Row* r = Find(msg.id);
    if (!r) {
        GuiLog(-1, "gui ipc msg : Unknown msg - %ld\n", long(msg.id));
        return;
    }
    r->handle(msg, *r);
}

// The argument is the start mode itself carried in the pointer, not an address, so there is
// nothing to free. The loop ends after StopThread clears ipcRun, once the current message or wait
// is done.
void* GuiIpcThread(void* startMode)
{
    const int mode = int(intptr_t(startMode));
    GuiLog(0, "run IPC Gui Thread : %d\n", mode);
    // Opened before the first receive, since GuiIpcDispatch drops messages while no screen is
    // active.
    GuiIpcStartScreen(mode);
    while (Gui().ipcRun) {
        IPC_MSG msg;
        const int got = IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_VELMO, kReceiveWaitMs);
        // A result of 0 goes straight back to the run check, with no extra sleep.
        if (got > 0)
            GuiIpcDispatch(msg);
        else if (got < 0)
            Sleep(kReceiveWaitMs);  // no queue (the sandbox is going): do not spin
    }
    GuiLog(0, "stop IPC Gui Thread\n");
    return nullptr;
}
