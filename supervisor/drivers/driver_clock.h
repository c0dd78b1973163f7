// The time a driver measures its time-outs by and waits with, so that a test
// can run them on a clock of its own. The default takes the monotonic clock
// (the wall clock moves when the GPS, the phone or the card set it) and
// sleeps.
#pragma once

#include <atomic>
#include <cstdint>

class DriverClock {
public:
    virtual ~DriverClock() = default;
    // Monotonic microseconds.
    virtual uint64_t NowUs();
    // Whole monotonic seconds of NowUs.
    uint64_t NowSec() { return NowUs() / 1000000u; }
    // A pause of `ms` in 1 ms steps: returns after `ms`, or earlier once
    // `stillRunning` turns false.
    virtual void Pause(int ms, const std::atomic<int32_t>& stillRunning);
};
