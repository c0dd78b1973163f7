// The unit's wall clock is the kernel's.
#include <cerrno>
#include <cstring>
#include <sys/time.h>

#include "bbclock.h"
#include "trace.h"

namespace {

int LogLevel()
{
    // Looked up at the first call and then kept, so a later change of the level has no effect
    // here.
    static const int level = BBDebugLevel("CLOCK");
    return level;
}

#define CLOCK_LOG(level, ...) BBLog(LogLevel(), (level), "[CLOCK] ", __VA_ARGS__)

}  // namespace

time_t Clock_GetSystemTime(void)
{
    return ::time(nullptr);
}

int Clock_GetSystemTimeVal(struct timeval* tv)
{
    // A null tv gives -1 and leaves errno alone.
    return tv && gettimeofday(tv, nullptr) == 0 ? 0 : -1;
}

int Clock_SetSystemTime(time_t t)
{
    struct timeval tv;
    tv.tv_sec = t;
    // The new second starts at the moment of the call.
    tv.tv_usec = 0;
    if (settimeofday(&tv, nullptr) != 0) {
        CLOCK_LOG(-1, "settimeofday failed: %s\n", std::strerror(errno));
        return -1;
    }
    return 0;
}
