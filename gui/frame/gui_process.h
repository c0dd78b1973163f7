// The GUI process: its command line, start, display, message threads, main
// loop and orderly stop.
//
// Start: banner, bin path, options ("hn:s:"), signals, settings store, IPC
// and system-message services, the 56 timers, then GuiInit (display,
// screens, the UI request thread and the IPC receive thread). The main loop
// waits on the process's own queue (type 100) for exit, reset or power off;
// SIGTERM stops it the same way from the signal thread, SIGINT is only
// printed. SIGABRT, SIGSEGV and the other fatal signals print the stack,
// report the signal to the supervisor (1141) and end the process at once.
#pragma once

#include "gui_context.h"

// Start modes (-s KEYWORD); -1 when none is given.
enum GuiStartMode {
    GUI_START_MODE_NONE = -1,
    GUI_START_MODE_POWERON = 0,
    GUI_START_MODE_INITPOWERON = 1,
    GUI_START_MODE_POWEROFF = 2,
    GUI_START_MODE_RESET = 3,
    GUI_START_MODE_CALIBRATION = 4,
    GUI_START_MODE_DRIVE = 5,  // also NORMAL
    GUI_START_MODE_PARK = 6,
    GUI_START_MODE_PLAY = 7,
    GUI_START_MODE_SETTING = 8,
    GUI_START_MODE_NOSD = 9,
    GUI_START_MODE_NOTSUPPORTSD = 10,
    GUI_START_MODE_SDERROR = 11,
    GUI_START_MODE_SDFORMAT = 12,
    GUI_START_MODE_SDREVERSE = 13,
    GUI_START_MODE_SDSELECT = 14,
    GUI_START_MODE_UPGRADE = 15,
    GUI_START_MODE_UPGRADE_MODE = 16,
    GUI_START_MODE_EVENT = 17,
    GUI_START_MODE_SLEEP = 18,
    GUI_START_MODE_POPUP = 19,
    GUI_START_MODE_CAPTURE = 20,
    GUI_START_MODE_IMAGE = 21,
    GUI_START_MODE_IMG = 22,
    GUI_START_MODE_KS = 23,
    GUI_START_MODE_FBTEST = 24,
    GUI_START_MODE_ONGPS = 25,
    GUI_START_MODE_SPEEDCAM = 26,
};

#define GUI_SYSTEM_MSG_KEY 98769876

struct GuiOptions {
    char model[GUI_MODEL_NAME_SIZE];  // at most 31 characters
    int startMode;
};

// main of velmo: 0 after -h, 1 after an orderly stop.
int GuiMain(int argc, char** argv);

// Reads the options into `options` (model "K47-R9M_1CH" and mode -1 unless
// given), printing the start-mode lines; with no argument but argument 0
// nothing is read. Returns 1 after -h (the usage is printed), else 0.
int GuiReadOptions(int argc, char** argv, GuiOptions* options);
// The banner of the process.
void GuiPrintBanner(void);

// SDL, SDL_image, the fonts, the display and drawing surfaces: 1 when up,
// 0 after a failure (reported at level -1). SDLDestroy releases them all and
// quits SDL.
int SDLInit(void);
void SDLDestroy(void);

// The GUI proper: display, file list, screens and the two message threads.
// Without a display nothing but the display attempt is made.
void GuiInit(int startMode);
// Stops the threads, deletes the screens, releases the display.
void GuiDestroy(void);
// GuiDestroy, then the timers and the system-message queue.
void GuiCleanup(void);

// The thread bodies (gui_ipc_thread.cpp, gui_ui_thread.cpp): each runs
// while its run flag in the context is set.
void* GuiIpcThread(void* startMode);
void* GuiUiThread(void* unused);

// Signals (gui_signal.cpp). GuiSignalInstall blocks SIGINT and SIGTERM for
// every thread made later, starts the signal thread and installs the
// handler of the fatal signals; call it before any other thread exists.
void GuiSignalInstall(void);
// The signal number of a requested stop (SIGTERM), 0 while none is.
int GuiStopRequested(void);
// The fatal-signal handler: async-signal-safe work only.
void GuiSignalHandler(int sig);
