/*
 * Derives uptime from the monotonic clock, which setting the date never moves, and converts
 * between broken-down local time and the seconds that Clock_GetSystemTime and Clock_SetSystemTime
 * handle.
 */
#include "bbclock.h"

#include <cerrno>

namespace {

constexpr long long kNsPerSec = 1000000000LL;

long long Now(clockid_t id)
{
    struct timespec ts;
    clock_gettime(id, &ts);
    return (long long)ts.tv_sec * kNsPerSec + ts.tv_nsec;
}

}  // namespace

uint64_t Clock_GetSystemElapseMSEC(void)
{
    return uint64_t(Now(CLOCK_MONOTONIC) / 1000000);
}

uint32_t Clock_GetSystemElapseSEC(void)
{
    return uint32_t(Now(CLOCK_MONOTONIC) / kNsPerSec);
}

int Clock_GetSystemTimeTM(struct tm* tm)
{
    if (!tm) return -1;
    const time_t t = Clock_GetSystemTime();
    return localtime_r(&t, tm) ? 0 : -1;
}

int Clock_SetSystemTimeTM(const struct tm* tm)
{
    if (!tm) return -1;
    // mktime rewrites its argument, so it works on a copy.
    struct tm local = *tm;
    // The clock chip and the user give wall time; let the zone decide on DST.
    local.tm_isdst = -1;
    // -1 is also a real time, the second before 1970; errno, cleared first, tells it from a
    // failure.
    errno = 0;
    const time_t t = mktime(&local);
    if (t == time_t(-1) && errno != 0) return -1;
    return Clock_SetSystemTime(t);
}

void Sleep(int ms)
{
    if (ms <= 0) return;
    struct timespec req;
    req.tv_sec = ms / 1000;
    // 1500 ms gives 1 s and 500000000 ns.
    req.tv_nsec = long(ms % 1000) * 1000000;
    struct timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}
