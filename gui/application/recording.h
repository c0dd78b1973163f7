// The live view (id 1): the overlay the GUI draws over the camera picture.
// Plain live view (the record-mode icon only), the live menu with the status
// bar and the info line, the main menu, popups, caution boxes, the screen
// saver and the black screen while the LCD is off. A UI step decides what
// each key, touch, timer and supervisor event does; requests leave through
// the GUI's UI request thread. Every slot runs on the GUI's IPC thread.
#pragma once
#include <SDL.h>
#include <cstddef>
#include <ctime>

#include "gui_resource.h"
#include "screen_base.h"
#include "tarsk_info.h"

class CWindowBase;
struct GuiNamedId;

enum LiveGuiStep {
    LIVE_GUI_STEP_LCD_OFF = 0,
    LIVE_GUI_STEP_LIVE = 1,
    LIVE_GUI_STEP_LIVEMENU = 2,
    LIVE_GUI_STEP_MAINMENU = 3,
    LIVE_GUI_STEP_SCREEN_SAVER = 4,
    LIVE_GUI_STEP_WARNING_SETTING = 5,
    LIVE_GUI_STEP_FORMAT_POPUP = 6,
    LIVE_GUI_STEP_FORMAT_WAIT = 7,
    LIVE_GUI_STEP_PLAY_RECORD_STOP = 8,
    LIVE_GUI_STEP_SETTING_RECORD_STOP = 9,
    LIVE_GUI_STEP_DEBUG_RECORD_STOP = 10,
    LIVE_GUI_STEP_KS_INTEGRITY_RECORD_STOP = 11,
    LIVE_GUI_STEP_TOUCH_RECORD_STOP = 12,
    LIVE_GUI_STEP_SYSTEM_RESET = 15,
    LIVE_GUI_STEP_WARNING_NOTI = 16,
    LIVE_GUI_STEP_CO2_WARNING_NOTI = 17,
    LIVE_GUI_STEP_STOP_OVERWRITE_WARNING_NOTI = 18,
    LIVE_GUI_STEP_LIVEMENU_WARNING_NOTI = 19,
    LIVE_GUI_STEP_SAVER_WARNING_NOTI = 20,
    LIVE_GUI_STEP_PARK_EVENT_NOTI = 21,
    LIVE_GUI_STEP_SYSTEM_ERROR_NOTI = 22,
    LIVE_GUI_STEP_PARK_ON_OFF_NOTI = 23,
    LIVE_GUI_STEP_SAVER_PARK_ON_OFF_NOTI = 24,
    LIVE_GUI_STEP_SYSINFO = 29,
    LIVE_GUI_STEP_LIVEOFF_SETTING = 36,
    LIVE_GUI_STEP_ADAS_SETTING_WAIT = 39,
};

// The window slots of the screen, in order.
enum LiveWindowSlot {
    LIVE_WIN_LIVE_MENU = 0,
    LIVE_WIN_MAIN_MENU,
    LIVE_WIN_ADAS_QUICK,
    LIVE_WIN_RECORD_STOP_WAIT,
    LIVE_WIN_FORMAT_POPUP,
    LIVE_WIN_FORMAT_WAIT,
    LIVE_WIN_PLAY_WAIT,
    LIVE_WIN_PARK_EVENT,
    LIVE_WIN_SYSTEM_INFO,
    LIVE_WIN_SPARE_1,
    LIVE_WIN_SPARE_2,
    LIVE_WIN_SPARE_3,
    LIVE_WIN_SYSTEM_ERROR,
    LIVE_WIN_ADAS_SETTING,
    LIVE_WIN_COUNT,  // 14
};

// Words handed to the status-bar drawer; it reads the record icon, sound,
// camera, GPS and update words.
struct StatusBarInfo {
    int32_t recordIcon;
    int32_t snapshot;
    int32_t sound;
    int32_t camera;
    int32_t gps;
    int32_t gpsAux;  // status block byte 225
    int32_t adas;
    int32_t reserved7;
    int32_t speakerVolume;
    int32_t reserved9;
    int32_t update;
    int32_t co2;
};
static_assert(sizeof(StatusBarInfo) == 48, "StatusBarInfo is twelve words");

// Words handed to the info-line drawer.
struct InfoLineInfo {
    int32_t bytesPerPixel;
    float voltage;
    int32_t speed;
    int32_t temperature;
    int32_t screen[12];  // copies of screen values the drawer does not read
    int32_t counterOn;   // status block byte 92
    int32_t counter[3];  // status block 96, 100, 104
    int32_t update;
    int32_t reserved21;
    int32_t co2Ppm;
    int32_t co2State;
    int32_t co2Level;
};
static_assert(sizeof(InfoLineInfo) == 100, "InfoLineInfo is 25 words");

// What the screen-saver drawers take.
struct ScreenSaverInfo {
    int32_t start;
    int32_t type;
    char wallpaper[128];
    struct tm now;
    struct tm last;
    int32_t x, y, w, h;
    int32_t speed, maxSpeed, distance;
    uint8_t speedMiles;
    int32_t co2Ppm, co2Max, co2Min;
};

// The live view's own drawing (no component windows).
void GetStatusBarRect(int* x, int* y, int* w, int* h);
void DrawStatusIcon(SDL_Surface* surface, SDL_Rect rect, int imageId, int update);
void DrawGpsIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawCameraIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawSoundIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawRecordIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawWifiIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawCautionIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawObdIcon(SDL_Surface* surface, int bpp, int state, int update);
void DrawCo2Icon(SDL_Surface* surface, int bpp, int state, int update);
void DrawTemperatureInfo(SDL_Surface* surface, FontTable* fonts, int bpp, int temperature);
void DrawVolumeInfo();
void DrawStatusBarIcons(SDL_Surface* surface, int bpp, StatusBarInfo info);
// transparent <= 0: black; else fully transparent (colour 13 on 3-byte surfaces).
void ClearScreenArea(SDL_Surface* surface, int transparent, int bpp, int x, int y, int w, int h, int update);
void DrawInfoText(SDL_Surface* surface, FontTable* fonts, InfoLineInfo info);
void DrawAdasCautionPopup(SDL_Surface* surface, FontTable* fonts, int type);
void DrawScreenSaver(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info);
int DrawClock(SDL_Surface* surface, FontTable* fonts, int start, int type, const ScreenSaverInfo& info);
void DrawSpeedClock(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info);
void DrawCo2Clock(SDL_Surface* surface, FontTable* fonts, const ScreenSaverInfo& info);

// The picture-in-picture type after `type` for the number of rear cameras,
// and the position after `position` (0, 1, 3, 2, 0).
int NextPipType(int type, int rearNum);
int NextPipPosition(int position);

// Where a drag from (x0, y0) to (x1, y1) moves the picture-in-picture
// window: the new position, or -1 when the drag moves nothing (a layout
// without dragging, a drag that does not start on the window, or one that
// ends where it began or off the target windows). dragMirror is setting 100:
// at 2, with two rear cameras, the picture is mirrored and a drag that
// starts away from the window is taken mirrored. Each step's line goes to
// `log` (level, text).
using PipDragLog = void (*)(void* context, int level, const char* line);
int PipDragDestination(int rearNum, int pipType, int pipPosition, int dragMirror, int x0, int y0, int x1, int y1,
                       PipDragLog log, void* context);

class CRecording : public CScreen {
public:
    CRecording(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CRecording() override;

    void Init() override;
    void Reset(SDL_Surface* surface, FontTable* fonts) override;
    void Exit() override;
    void Update() override;
    void Reload() override;
    void onKeyEvent(int event, int key) override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;
    virtual void Reload(int loadType);

    // 1: the next Start turns the LCD off instead of showing the live menu.
    void SetStartLcdOff(int value) { m_startLcdOff = value; }
    void MainMenuOn();

    int UiStep() const { return m_uiStep; }
    int RecordIconState() const { return m_recordIcon; }

private:
    struct KeyRecord {
        int id;
        int key;
    };

    void Start(int menuOn);
    void onInputEvent(int isKey, KeyRecord key, GuiMouseEvent touch);
    // The menus' and the park-event notice's steps take presses and releases
    // alike; false for any other step.
    bool MenuStepInput(int isKey, KeyRecord key, GuiMouseEvent touch);
    void PressTable(int isKey, KeyRecord key, GuiMouseEvent touch);
    void ReleaseTable(int isKey, KeyRecord key, GuiMouseEvent touch);
    // The window's answer to the input: onKeyEvent for a key, HitTest for a touch.
    int Forward(CWindowBase* window, int isKey, KeyRecord key, GuiMouseEvent touch);
    // A popup's button: the main-menu time-out starts again, the input goes
    // to the slot's window and the button it raises is logged by its name;
    // 0 for none or an id without a name (its error line).
    int PopupButton(int slot, const GuiNamedId* names, size_t count, int isKey, KeyRecord key, GuiMouseEvent touch);
    void DeleteWindows();
    void DeleteWindow(int slot);

    // Display modes.
    void PreviewOn(int update);
    void LiveOn(int resetTimers);
    void LiveMenuOn(int level, int withTimers);
    void LcdOffRequest(int reason);
    void LcdOnRequest(int reason);
    void RestartLcdOffTimer();

    // Drawing of the screen's own state.
    void DrawStatusBar(int update);
    void DrawInfoLine(int step, int update);
    void DrawTemperature();
    void ScreenSaverOn(int start);
    int SaverMenuHit(int isKey, KeyRecord key, GuiMouseEvent touch);

    // Menus.
    void LiveMenuEvent(int isKey, KeyRecord key, GuiMouseEvent touch, int missHides);
    void MainMenuEvent(int isKey, KeyRecord key, GuiMouseEvent touch);
    int SaverMenuEvent(int eventId);
    void ParkEventInfoEvent(int isKey, KeyRecord key, GuiMouseEvent touch);

    // Requests, waits and the other windows.
    void EventRequest(int type);
    void EventStart(int type);
    void EventStop(int type);
    // The record icon of an event type; drawn where the live view shows it.
    int EventIcon(int type) const;
    void DrawEventIcon();
    void RecordStopped(int mode);
    // Kills the display timers, shows the recording-ends popup (withPopup),
    // sets the step and asks for the record stop; a wait ends by itself after
    // the supervisor's stop time-out.
    void RecordStopWait(int step, int withPopup);
    void RecordStopRequest(int mode, int stopType);
    // The window replaces the slot's, drawn whole and updated.
    void ShowWindow(int slot, CWindowBase* window);
    // A popup over the menus: the menu timers stop, the main-menu time-out
    // starts, the window shows in its slot and the step is set.
    void PopupOn(int slot, CWindowBase* window, int step);
    void RecordStopWaitExpired();
    void PlayOn(int type);
    void SettingOn();
    void AdasCalibrationOn();
    void FrontLiveOffForSetting();
    void DebugMenuOn();
    void KSIntegrityOn();
    void TouchCalibrationOn();
    void LiveOffSettingOn();
    void SysInfoOn();
    void WarningSettingOn();
    void FormatConfirm();
    void SdSelectOn();
    void FormatRequest();
    void ScreenSaverOnRequest(int on);
    void ScreenSaverOffRequest(int update);
    void VoiceRecordChangeRequest(int on);
    void ParkOffChangeRequest(int value);
    void ChangeRecordMode(int mode);
    void SpeakerVolumeStep(int redraw);
    void SpeakerVolumeSet(int on);
    void WifiOnRequest(int on);
    void WifiOffRequest();
    void PIPTypeChangeRequest(int type);
    void PIPPositionNext();
    void PIPPositionChangeRequest(int position);

    // Warnings, notices, quick settings.
    // A caution box ("ADAS", "CO2") takes over from the live view (or the
    // alsoFrom step, or its own step): the notices stop, its blink timer
    // starts. False, with the skip line, from any other step.
    bool WarningBegins(const char* what, int alsoFrom, int step, int timer);
    void AdasWarningStart(int id);
    void AdasWarningUpdate();
    void AdasWarningStop(int how);
    void WarningChangeRequest(int id);
    void Co2WarningStart(int level);
    void Co2WarningUpdate();
    void Co2WarningStop(int how);
    // After a notice: the live menu (mode 1), the live view or, with the menu
    // always on, the live menu (mode 2); mode 0 changes nothing.
    void NoticeEnded(int mode);
    void SystemNotificationStart(int id);
    void SystemNotificationStop(int how);
    // 1 when the status block counts park events and the notice is shown.
    int ParkEventNotification();
    void ParkEventNotiOn(int gsensorCount, int motionCount, const char* startText, const char* endText);
    void ParkEventNotiStop(int how);
    int DisplayRearGearStatus();
    int DisapearRearGearStatus(int resume);
    bool IsStatusBarHit(int x, int y);
    bool PIPTouchCheck(int x, int y);
    // 1 when the drag moved the picture-in-picture window (no gesture
    // leads here yet).
    int PIPDragCheck(int x0, int y0, int x1, int y1);

    CWindowBase* m_windows[LIVE_WIN_COUNT] = {};
    int32_t m_liveMenuLevel = 0;
    int32_t m_liveMenuTimeout = 10000;
    int32_t m_menuAlwaysOn = 0;
    int32_t m_uiStep = LIVE_GUI_STEP_LIVE;
    int32_t m_modeChanging = 0;
    int32_t m_recordMode = 0;
    int32_t m_eventType = 0;
    int32_t m_adasBlinkCount = 0;
    int32_t m_adasWarningType = 0;
    int32_t m_snapshotBusy = 0;
    int32_t m_parkEventNotiShown = 0;
    int32_t m_adasEnabled = 0;
    int32_t m_gpsStatus = 0;
    int32_t m_rearConnect = 0;
    int32_t m_rearNum = 0;
    int32_t m_voiceRecord = 0;
    int32_t m_recordIcon = 0;
    int32_t m_pipType = 0;
    int32_t m_pipPosition = 0;
    int32_t m_formatCard = 0;
    int32_t m_lcdAlwaysOn = 0;
    int32_t m_lcdOffTime = 0;
    int32_t m_savedLcdOffTime = 0;
    int32_t m_saverType = 0;
    int32_t m_wallpaperIndex = 1;
    struct tm m_lastSaverTime {};
    int32_t m_saverTypeSetting = 0;
    int32_t m_co2Status = 0;
    int32_t m_co2BlinkCount = 0;
    int32_t m_co2WarningType = 0;
    int32_t m_speakerVolume = 0;
    int32_t m_tempStatus = 0;
    int32_t m_systemNotiType = 0;
    int32_t m_playListType = 0;
    int32_t m_adasCalibrationEntry = 0;
    TARSK_INFO* m_tarskInfo = nullptr;
    int32_t m_speedUnit = 0;
    uint8_t m_bytesPerPixel = 0;
    int32_t m_startLcdOff = 0;
    int32_t m_gpsAux = 0;  // status block byte 225 as read at Start
};
