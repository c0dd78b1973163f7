// The simulated board's side of a system sleep: the interrupt counts of
// proc/interrupts, the G-sensor chip's motion interrupt, and the suspend of
// the SoC. Host only: only *_host.cpp files and the host tools use it.
//
// proc/interrupts (the sandbox's, laid out by scripts/mkroot.d/25-sleep.sh)
// holds the header line "           CPU0" and one line per interrupt,
// " 45:          N  gpio-int  gsensor" and " 46:          N  gpio-int  acc";
// the counts only grow. Every change takes the lock file sim/interrupts.lock
// and replaces the file in one piece.
//
// The G-sensor's motion interrupt is armed when the chip's wake-up set-up
// has been written (BMA253 0x17 = 0x07, DA280 0x16 = 0x07, MC3416P
// 0x07 = 0x81). A shock then counts one "gsensor" interrupt and latches the
// chip's wake status (BMA253 0x09 = 0x02, DA280 0x09 = 0x04, MC3416P
// 0x14 = 0x01), which stays until the next suspend begins.
//
// A suspend ("mem" written to sys/power/state through the command runner)
// blocks its writer in the power model (power_model.h) and is recorded in
// sim/suspend ("PID PHYSICAL-SECONDS WALL-SECONDS PERIOD-MS") while it lasts;
// a wake request of another process goes to sim/wake (the source's name).
#pragma once
#include <string>
#include <sys/types.h>

constexpr const char* kSimInterruptsPath = "/proc/interrupts";
constexpr const char* kSimSuspendPath = "/sim/suspend";
constexpr const char* kSimWakePath = "/sim/wake";

// The count of the interrupt line named `name` ("gsensor", "acc"); -1 when
// the file or the line is missing.
long SimInterruptCount(const char* name);
// Adds one to the count of `name`; false when the file or the line is missing.
bool SimInterruptAdd(const char* name);

// Whether the G-sensor chip on the board has its motion interrupt armed.
bool SimGsensorWakeArmed();
// An armed chip's interrupt: one "gsensor" count and the wake status latched.
// False (and nothing done) when the chip is not armed or missing.
bool SimGsensorWakeInterrupt();
// The wake status cleared: a suspend begins.
void SimGsensorClearWakeStatus();

// A pending suspend as recorded in sim/suspend.
struct SimSuspend {
    pid_t pid = 0;             // the writer blocked in it
    double physicalStart = 0;  // physical time of the write, seconds
    long long wallStart = 0;   // the unit's clock then, seconds
    long long periodMs = 0;    // time_to_wakeup_ms then (0: no timer)
};
// True while a suspend is pending (its writer lives).
bool SimSuspendPending(SimSuspend* out = nullptr);
// Asks the pending suspend to end with `source` ("timer", "acc", "gsensor").
// False when none is pending.
bool SimSuspendRequestWake(const std::string& source);
