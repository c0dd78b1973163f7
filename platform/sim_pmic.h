// The simulated power-management chip's hardware watchdog, driven through
// its attribute files in sys/devices/platform/pmic-watchdog/:
//   enable    0 disarms it, anything else arms it
//   interval  the time-out in seconds
//   refresh   a write (a new modification time) restarts the countdown
//   force     only recorded
//   status    "sleep" holds the countdown, "wakeup" (or no file) restarts it
// A change of the interval restarts the countdown too. One that runs out
// resets the unit ("watchdog reset" in sim/power.log) or, without supply,
// cuts it ("watchdog power off"): every process of the sandbox ends but the
// caller and those of sim/outside.pids, and the files return to their
// power-on values (1, 20, 0, 0, "wakeup"). A cut of the board (ours or the
// power model's "power off") leaves the chip without power until the supply
// is back. "bbsim pmic watch" runs it every 100 ms. Host only.
#pragma once
#include <cstddef>
#include <cstdint>

#define SIM_PMIC_DIR "/sys/devices/platform/pmic-watchdog/"

enum class SimPmicEvent { kNone, kReset, kPowerOff };

class SimPmicWatchdog {
public:
    // One look at the files at the monotonic time `nowMs`; acts when the
    // countdown has run out.
    SimPmicEvent Poll(uint64_t nowMs);

    // The files at power-on.
    static void PowerOnValues();

private:
    bool armed_ = false;
    bool sleeping_ = false;
    bool resting_ = false;
    int interval_ = 0;
    long long refresh_ = -2;
    uint64_t deadlineMs_ = 0;
    size_t logSize_ = size_t(-1);
};
