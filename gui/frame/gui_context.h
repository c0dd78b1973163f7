// The GUI process's own record and the services every part of the GUI core
// shares: the "[GUI] " log, the bin path, the exit-sleep flag, the
// parking-event popup data and the GUI lock.
//
// Threads: main (start, main loop, stop), the UI request thread, the IPC
// receive thread, the timer service's thread (it only posts) and, during a
// touch calibration, the calibration thread. The screens, the screen table,
// the active id and the status copies belong to whichever thread holds the
// GUI lock: the IPC receive thread takes it for every message, and any other
// thread that switches screens takes it around the switch (the registry's
// operations take it themselves). The run flags and the active id are also
// atomic, so a thread may look at them without the lock.
#pragma once
#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "fenwik_info.h"
#include "gui_resource.h"
#include "tarsk_info.h"

class CApplicationBase;
class CNotification;
class CRecording;
class CCalibration;
class CPlayFolderMenu;
class CPlayList;
class CPlayVideo;
class CListSetting;
class CKSIntegrity;
class CSimpleFactory;
class CImageViewer;
class CGPSSense;
class CDebugSetting;

constexpr int GUI_LOG_LINE = 1024;      // a "[GUI] " line, its end included
constexpr int GUI_BIN_PATH_SIZE = 128;  // at most 127 characters
constexpr int GUI_MODEL_NAME_SIZE = 32;
constexpr int GUI_APP_TABLE_SIZE = 16;  // entries 0 to 14; 15 is a spare, cleared and never read
#define GUI_DEFAULT_BIN_PATH "/mnt/blackbox/bin/"
#define GUI_DEFAULT_MODEL_NAME "K47-R9M_1CH"

// The figures of the last parking-event popup; nothing reads them back in
// this system but the companion getters.
struct ParkEventDate {
    int32_t value[3];  // as the caller passes them
};
struct ParkEventInfo {
    int32_t valid;  // 1 after the first store
    int32_t gsensorCount;
    int32_t motionCount;
    ParkEventDate first;
    ParkEventDate second;
};

struct GuiContext {
    std::atomic<int32_t> exitSleep;  // 1 when the supervisor reported the end of sleep
    char binPath[GUI_BIN_PATH_SIZE];
    SDL_Surface* screenSurface;   // SDL's display surface
    void* pixelBuffer;            // width x height x bytes per pixel
    SDL_Surface* drawingSurface;  // over the pixel buffer; every screen draws here
    FontTable fontTable;
    pthread_t uiThread;
    bool uiStarted;
    std::atomic<int32_t> uiRun;
    pthread_t ipcThread;
    bool ipcStarted;
    std::atomic<int32_t> ipcRun;
    CApplicationBase* apps[GUI_APP_TABLE_SIZE];
    // The same objects by class, for the calls only one screen offers.
    CNotification* notification;
    CRecording* recording;
    CCalibration* calibration;
    CPlayFolderMenu* playFolderMenu;
    CPlayList* playList;
    CPlayVideo* playVideo;
    CListSetting* listSetting;
    CKSIntegrity* ksIntegrity;
    CSimpleFactory* simpleFactory;
    CImageViewer* imageViewer;
    CGPSSense* gpsSense;
    CDebugSetting* debugSetting;
    std::atomic<int32_t> activeAppId;  // -1 when no screen is active
    TARSK_INFO tarskInfo;              // the supervisor's status block as last received
    FENWIK_INFO playerInfo;            // the player's status record as last received
    ParkEventInfo parkEventInfo;
};

// The one record of the process; zero at load.
GuiContext& Gui();

// Reads BB_DEBUG_GUI and makes the log's line buffer. First call of main.
void GuiContextInit(void);
// Releases the log's line buffer (tests; the process keeps it to the end).
void GuiContextDeinit(void);
// "[GUI] " + the message, one whole line per call, at most 1023 characters,
// when level <= BB_DEBUG_GUI (0 when unset). Safe from every thread.
void GuiLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int GuiLogLevel(void);
// Prints as the process's own console output (banner, options, stop lines),
// whole lines, in the same stream as the logs.
void GuiPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The directory of the program from argument 0 and the working directory:
// no '/' in it gives GUI_DEFAULT_BIN_PATH; an absolute directory stays as it
// is; a relative one is joined to the working directory and normalised, or
// gives the default when the working directory is unknown (cwd null). At
// most 127 characters; no trailing '/'.
void GuiBinPathOf(const char* argv0, const char* cwd, char out[GUI_BIN_PATH_SIZE]);
// Fills the bin path of the context from argument 0 and logs it.
void GuiSetBinPath(const char* argv0);
const char* GuiGetBinPath(void);

void GuiSetExitSleep(int value);
int GuiGetExitSleep(void);

// The parking-event popup data (under the GUI lock).
void SetParkEventInfo(int gsensorCount, int motionCount, ParkEventDate first, ParkEventDate second);
int IsParkEventInfoValid(void);  // 1 after a store, else 0
void GetParkEventInfo(int* gsensorCount, int* motionCount, ParkEventDate* first, ParkEventDate* second);

// The GUI lock (recursive). GuiLockGuard holds it for its scope.
void GuiLock(void);
void GuiUnlock(void);
// The lock when no other thread holds it (true), else false at once: for a
// thread that must not wait on a holder that may be waiting for it.
bool GuiTryLock(void);
struct GuiLockGuard {
    GuiLockGuard() { GuiLock(); }
    ~GuiLockGuard() { GuiUnlock(); }
    GuiLockGuard(const GuiLockGuard&) = delete;
    GuiLockGuard& operator=(const GuiLockGuard&) = delete;
};
