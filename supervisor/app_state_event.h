// Event recordings, snapshots and driving-assistance warnings in the state
// machine. The handlers themselves are rows of app_ui_handlers.h; this header
// holds what other modules call: the expiries of the motion wait and of the
// warning end timers, and the calls this group makes into modules that are
// not in the tree yet.
#pragma once

#include <cstdint>

// Timer 2 (APP_TIMER_ID_MOTION_WAIT_TIMEOUT) expired: kills it and posts
// APP_MSG_ID_UI_MOTION_START. Called by the timer handler.
void AppEventMotionWaitTimeout(void);
// A warning end timer (4 to 10) expired: kills it and posts the end id of its
// warning. Returns 1 for those timers, 0 (nothing done) for any other id.
int AppAdasEndTimeout(int timerId);

// The warning kinds: the value of TARSK_INFO.adasWarning and the index of
// the alarm settings (GetAdasAudioAlarm and its two siblings).
enum AppAdasKind : int32_t {
    APP_ADAS_NONE = 0,
    APP_ADAS_LDWS = 1,
    APP_ADAS_FCWS = 2,
    APP_ADAS_STOP_GO = 3,
    APP_ADAS_SIGNAL = 4,
    APP_ADAS_RCWS = 5,
    APP_ADAS_PCWS = 6,
    APP_ADAS_PCWS_REAR = 7,
};
