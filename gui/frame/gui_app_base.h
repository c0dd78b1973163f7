// The screens of the GUI: their base class, their ids, the events they
// receive and the GUI's timers, which every screen shares.
//
// One object per screen id lives in the screen table from the start of the
// GUI to its end; exactly one id is active at a time (or none, -1) and gets
// every event, on the thread that holds the GUI lock (gui_context.h). A
// screen that is not active has its exited flag set and only logs the
// "Already exit. Skip" line of each event operation.
#pragma once
#include <SDL.h>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "gui_resource.h"

// Screen ids: the index of the screen table. 11 to 13 are free.
enum GuiAppId {
    GUI_APP_ID_NONE = -1,
    GUI_APP_ID_NOTIFICATION = 0,
    GUI_APP_ID_RECORDING = 1,
    GUI_APP_ID_CALIBRATION = 2,
    GUI_APP_ID_PLAY_FOLDER_MENU = 3,
    GUI_APP_ID_PLAY_LIST = 4,
    GUI_APP_ID_PLAY_VIDEO = 5,
    GUI_APP_ID_LIST_SETTING = 6,
    GUI_APP_ID_SIMPLE_FACTORY = 7,
    GUI_APP_ID_IMAGE_VIEWER = 8,
    GUI_APP_ID_KS_INTEGRITY = 9,
    GUI_APP_ID_GPS_SENSE = 10,
    GUI_APP_ID_DEBUG_SETTING = 14,
    GUI_APP_ID_SPARE = 15,  // cleared, never used
};

// The GUI's timers: the timer service runs ids 0 to 55; every expiry reaches
// the active screen's onTimerEvent. Periods are those the screens start them
// with; ids 0, 9, 42 and 43 are not used.
constexpr int GUI_TIMER_COUNT = 56;
enum GuiTimerId {
    GUI_TIMER_ID_POWERONUPDATE = 1,  // notification, 500 ms
    GUI_TIMER_ID_UPGRADEUPDATE = 2,  // notification, 1000 ms
    GUI_TIMER_ID_DATETIME = 3,       // live view, 500 ms
    GUI_TIMER_ID_EVENT_OFF = 4,
    GUI_TIMER_ID_WARNING_NOTI = 5,      // 500 ms
    GUI_TIMER_ID_CO2_WARNING_NOTI = 6,  // 500 ms
    GUI_TIMER_ID_PARK_EVENT_NOTI = 7,   // 10000 ms
    GUI_TIMER_ID_SYSTEM_NOTI = 8,       // 60000 ms
    GUI_TIMER_ID_LIVEMENU_OFF = 10,     // setting in drive mode, 10000 ms in park mode
    GUI_TIMER_ID_LCD_OFF = 11,          // setting
    GUI_TIMER_ID_MAINMENU_EXIT = 12,    // 60000 ms
    GUI_TIMER_ID_PLAY_THUMB_LIST = 13,  // file list, 20 ms
    GUI_TIMER_ID_PLAY_FOLDER_MENU_EXIT = 14,
    GUI_TIMER_ID_PLAY_LIST_EXIT = 15,
    GUI_TIMER_ID_PLAY_EXIT = 16,
    GUI_TIMER_ID_PLAY_INFO_DISAPPEAR = 17,    // playback, 10000 ms
    GUI_TIMER_ID_PLAY_START_ERROR = 18,       // 15000 ms
    GUI_TIMER_ID_PLAY_STOP_ERROR = 19,        // 5000 ms
    GUI_TIMER_ID_PLAY_HEART_BEAT_ERROR = 20,  // 4000 ms
    GUI_TIMER_ID_PLAY_POPUP = 21,
    GUI_TIMER_ID_SETTING_EXIT = 22,
    GUI_TIMER_ID_SETTING_SYS_INFO_UPDATE = 23,
    GUI_TIMER_ID_FACTORY_UPDATE = 24,    // 1000 ms
    GUI_TIMER_ID_FACTORY_MIC_TEST = 25,  // 1000 ms
    GUI_TIMER_ID_LIVE_RESERVED_26 = 26,
    GUI_TIMER_ID_SYSINFO_EXIT = 27,
    GUI_TIMER_ID_LIVE_RESERVED_28 = 28,
    GUI_TIMER_ID_PARK_ON_OFF_NOTI = 29,
    GUI_TIMER_ID_LIVE_RESERVED_30 = 30,
    GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP = 31,       // 10000 ms
    GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP = 32,  // 3000 ms
    GUI_TIMER_ID_LIVE_RESERVED_33 = 33,
    GUI_TIMER_ID_LIVE_RESERVED_34 = 34,
    GUI_TIMER_ID_FORMAT_PROGRESS = 35,
    GUI_TIMER_ID_FORMAT_SUCCESS_CHECK_POPUP = 36,  // 10000 ms
    GUI_TIMER_ID_FORMAT_FAIL_CHECK_POPUP = 37,     // 10000 ms
    GUI_TIMER_ID_LIVE_RESERVED_38 = 38,
    GUI_TIMER_ID_POPUP_REDRAW = 39,  // 100 ms
    GUI_TIMER_ID_SECRET_ERROR = 40,
    GUI_TIMER_ID_SECRET_TIMEOUT = 41,
    GUI_TIMER_ID_PLAYLIST_POPUP_TIMEOUT = 44,
    GUI_TIMER_ID_TOUCH_CALIBRATION_ENABLE = 45,
    GUI_TIMER_ID_TOUCH_CALIBRATION_TIMEOUT = 46,
    GUI_TIMER_ID_AUTO_LCD_OFF_TIMEOUT = 47,
    GUI_TIMER_ID_LIVE_RETURN = 48,          // 1000 ms
    GUI_TIMER_ID_SYSINFO_UPDATE = 49,       // 2000 ms
    GUI_TIMER_ID_BACK_DOOR_ENABLE = 50,     // 2000 ms
    GUI_TIMER_ID_BACK_DOOR_UPDATE = 51,     // 500 ms
    GUI_TIMER_ID_MENU_FACTORY_ENABLE = 52,  // 2000 ms
    GUI_TIMER_ID_MENU_FACTORY_UPDATE = 53,  // 500 ms
    GUI_TIMER_ID_MENU_FACTORY_AGING = 54,   // 2000 ms
    GUI_TIMER_ID_LIVE_RESERVED_55 = 55,
};

// Any event but keys, touches and timers: a GUI_MSG_ID_UI_* and four words.
struct GuiUserEvent {
    int32_t event;
    int32_t param[4];
};
// A touch: GUI_MSG_ID_UI_MOUSE_DOWN, _MOUSE_UP, _GESTURE or _GESTURE2, the
// position, the touch reader's interval, six more words (a gesture's data).
struct GuiMouseEvent {
    int32_t event;
    int32_t x;
    int32_t y;
    int32_t interval;
    int32_t word[6];
};
static_assert(sizeof(GuiUserEvent) == 20, "GuiUserEvent is five words");
static_assert(sizeof(GuiMouseEvent) == 40, "GuiMouseEvent is ten words");

constexpr int GUI_APP_NAME_SIZE = 128;

// A screen's area (the calibration screen keeps its panel geometry here).
struct GuiRect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

class CApplicationBase {
public:
    CApplicationBase();
    virtual ~CApplicationBase();
    CApplicationBase(const CApplicationBase&) = delete;
    CApplicationBase& operator=(const CApplicationBase&) = delete;

    virtual int GetID() = 0;
    virtual const char* GetName() = 0;
    virtual void Init() = 0;
    virtual void Reset(SDL_Surface* surface, FontTable* fonts) = 0;
    virtual void Exit() = 0;
    virtual void Update() = 0;
    virtual void Reload() = 0;
    virtual void onKeyEvent(int event, int key) = 0;  // GUI_MSG_ID_UI_KEY_DOWN or _KEY_UP
    virtual void onTimerEvent(int timerId) = 0;
    virtual void onMouseEvent(GuiMouseEvent event) = 0;
    virtual void onUserEvent(GuiUserEvent event) = 0;

    // "[name] " + the message, one whole line of at most 1023 characters,
    // when level <= the screen's debug level. LogAlways prints at any level.
    void Log(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void LogAlways(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int IsExited() const { return m_exited; }
    int DebugLevel() const { return m_debugLevel; }

protected:
    // The screen's constructor names it (a 128-byte copy, at most 127
    // characters) and reads its level from `variable` (0 when unset).
    void SetName(const char* name);
    void SetDebugLevel(const char* variable);
    // The common start of a full-screen screen's constructor: its level
    // from `variable`, id, name, surface and fonts, the rectangle 0, 0, 480,
    // 320, exited; logs "%s, ID:%d, Dbg:%d" and "Init".
    void OpenScreen(int id, const char* name, const char* variable, SDL_Surface* surface, FontTable* fonts);
    // While the screen is exited: logs "<op>. Already exit. Skip" at level -1
    // and returns true; the event operation then does nothing else.
    bool SkipWhenExited(const char* op);

    char* m_name = nullptr;
    int32_t m_debugLevel = -1;
    char* m_logBuffer = nullptr;  // GUI_LOG_LINE bytes
    int32_t m_reserved = 0;
    int32_t m_exited = 0;
    int32_t m_id = GUI_APP_ID_NONE;
    SDL_Surface* m_surface = nullptr;
    FontTable* m_fonts = nullptr;
    GuiRect m_rect{0, 0, 0, 0};

private:
    void Write(const char* fmt, va_list ap);
    std::mutex m_logLock;  // the buffer, should two threads log at once
};
