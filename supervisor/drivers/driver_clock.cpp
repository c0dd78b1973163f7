/*
 * Scales the millisecond uptime to microseconds and waits in short sleeps that recheck the flag.
 */
#include "driver_clock.h"

#include <unistd.h>

#include "bbclock.h"

uint64_t DriverClock::NowUs()
{
    return Clock_GetSystemElapseMSEC() * 1000u;
}

void DriverClock::Pause(int ms, const std::atomic<int32_t>& stillRunning)
{
    for (int i = 0; i < ms && stillRunning.load(); ++i) usleep(1000);
}
