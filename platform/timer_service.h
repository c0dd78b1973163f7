// Periodic timers: a timer fires callback(id) every period on the service's
// thread until killed; starting a running timer restarts its period.
//
// One service per process, timers 0..count-1. The callback runs without the
// service's lock, so it may start or kill timers (its own too). After
// KillTimer / KillAllTimer return, no callback of those timers is running or
// will run (unless called from the callback itself); callers therefore must
// not hold a lock the callback takes.
#pragma once

typedef void (*TimerCallback)(int id);

// Starts the service thread (an earlier service is destroyed first).
// Returns 0, or -1 for a bad count or callback.
int TimerInit(const char* name, int count, TimerCallback callback);
// Arms timer id with a period of ms (> 0); re-arming restarts the period.
int StartTimer(int id, int ms);
int KillTimer(int id);
// 1 while the timer is armed, else 0.
int IsTimerStart(int id);
int KillAllTimer(void);
// Stops and joins the service thread. Not from a callback.
int TimerDestroy(void);
