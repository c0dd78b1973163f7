// The virtual clocks of the sandbox. The physical time of the simulation is
// the host's clock plus BB_ROOT/sim/timebase, which only a simulated sleep
// advances; the wall clock is that plus the offset in BB_ROOT/sim/clock. The
// host's clock never changes.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "file_write.h"
#include "sim_clock.h"
#include "trace.h"

namespace {

constexpr long long kNsPerSec = 1000000000LL;
// Offsets beyond this are garbage, not a date (about 3000 years).
constexpr long double kMaxOffsetSec = 1e11L;
// Longer than any file-time granularity.
constexpr long long kRacyNs = 100LL * 1000 * 1000;

int LogLevel()
{
    static const int level = BBDebugLevel("CLOCK");
    return level;
}

#define CLOCK_LOG(level, ...) BBLog(LogLevel(), (level), "[CLOCK] ", __VA_ARGS__)

long long Now(clockid_t id)
{
    struct timespec ts;
    clock_gettime(id, &ts);
    return (long long)ts.tv_sec * kNsPerSec + ts.tv_nsec;
}

// An offset file is read again only when it changes (Set replaces it, so
// the inode changes too); a stat per call keeps every program in step.
struct OffsetCache {
    std::mutex lock;
    std::string path;
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    off_t size = 0;
    bool racy = false;  // read in the same timestamp tick as written
    long long offsetNs = 0;
};

OffsetCache& ClockCache()
{
    static OffsetCache* c = new OffsetCache;
    return *c;
}

OffsetCache& TimebaseCache()
{
    static OffsetCache* c = new OffsetCache;
    return *c;
}

std::string OffsetPath()
{
    return BBPath("/sim/clock");
}

bool ParseOffset(const std::string& text, long long* ns)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (!*p) return false;
    errno = 0;
    char* end = nullptr;
    long double v = std::strtold(p, &end);
    if (end == p || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > kMaxOffsetSec) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end) return false;
    *ns = (long long)std::llroundl(v * kNsPerSec);
    return true;
}

// The offset in a file of seconds; 0 when it is missing or garbled.
long long ReadOffsetNs(OffsetCache& c, const std::string& path)
{
    struct stat st;
    const bool present = ::stat(path.c_str(), &st) == 0;
    std::lock_guard<std::mutex> lock(c.lock);
    if (!present) {
        c.valid = false;
        c.path = path;
        c.offsetNs = 0;
        return 0;
    }
    if (c.valid && !c.racy && c.path == path && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
        c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return c.offsetNs;
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[128];
        size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        buf[n] = 0;
        text = buf;
        std::fclose(f);
    }
    long long ns = 0;
    if (!ParseOffset(text, &ns)) {
        CLOCK_LOG(-1, "%s holds no offset in seconds, using none\n", path.c_str());
        ns = 0;
    }
    c.valid = true;
    c.path = path;
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    // File times are coarse (a clock tick): a rewrite in place within the
    // tick of our read would keep the same mtime, so such a read is trusted
    // only once the tick has passed.
    c.racy = Now(CLOCK_REALTIME) - ((long long)st.st_mtim.tv_sec * kNsPerSec + st.st_mtim.tv_nsec) < kRacyNs;
    c.offsetNs = ns;
    return ns;
}

// The physical time in nanoseconds: the host's clock plus sim/timebase.
long long PhysicalNs()
{
    return Now(CLOCK_REALTIME) + ReadOffsetNs(TimebaseCache(), BBPath("/sim/timebase"));
}

// Replaces sim/clock in one step, so a reader never sees half a number.
int WriteOffsetNs(long long ns)
{
    const std::string path = OffsetPath();
    const std::string dir = path.substr(0, path.find_last_of('/'));
    mkdir(dir.c_str(), 0755);
    const bool neg = ns < 0;
    const unsigned long long mag = neg ? 0ULL - (unsigned long long)ns : (unsigned long long)ns;
    const unsigned long long us = (mag + 500) / 1000;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%s%llu.%06llu\n", neg ? "-" : "", us / 1000000, us % 1000000);
    BBReplaceOptions board;
    board.durable = false;  // the simulated board's, read by the other programs
    if (!BBReplaceFile(path, text, size_t(n), board)) {
        CLOCK_LOG(-1, "cannot replace %s: %s\n", path.c_str(), std::strerror(errno));
        return -1;
    }
    return 0;
}

// Whole seconds (floored) and the nanoseconds past them.
void SplitNs(long long ns, struct timespec* ts)
{
    long long sec = ns / kNsPerSec;
    long long rem = ns % kNsPerSec;
    if (rem < 0) {
        --sec;
        rem += kNsPerSec;
    }
    ts->tv_sec = time_t(sec);
    ts->tv_nsec = long(rem);
}

}  // namespace

int Clock_GetPhysicalTime(struct timespec* ts)
{
    if (!ts) return -1;
    SplitNs(PhysicalNs(), ts);
    return 0;
}

int Clock_AdvancePhysicalTime(long long ns)
{
    if (ns <= 0) return 0;
    const std::string path = BBPath("/sim/timebase");
    const long long base = ReadOffsetNs(TimebaseCache(), path) + ns;
    const bool neg = base < 0;
    const unsigned long long mag = neg ? 0ULL - (unsigned long long)base : (unsigned long long)base;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%s%llu.%09llu\n", neg ? "-" : "", mag / kNsPerSec, mag % kNsPerSec);
    BBReplaceOptions board;
    board.durable = false;
    if (!BBReplaceFile(path, text, size_t(n), board)) {
        CLOCK_LOG(-1, "cannot replace %s: %s\n", path.c_str(), std::strerror(errno));
        return -1;
    }
    return 0;
}

time_t Clock_GetSystemTime(void)
{
    long long ns = PhysicalNs() + ReadOffsetNs(ClockCache(), OffsetPath());
    // Floor, so the virtual second ticks exactly when it was set.
    long long sec = ns / kNsPerSec;
    if (ns % kNsPerSec < 0) --sec;
    return time_t(sec);
}

int Clock_GetSystemTimeVal(struct timeval* tv)
{
    if (!tv) return -1;
    const long long ns = PhysicalNs() + ReadOffsetNs(ClockCache(), OffsetPath());
    struct timespec ts;
    SplitNs(ns, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = suseconds_t(ts.tv_nsec / 1000);
    return 0;
}

int Clock_SetSystemTime(time_t t)
{
    // A clock that refuses to be set, as the kernel does without the right.
    if (::access(BBPath("/sim/clock.fail").c_str(), F_OK) == 0) {
        CLOCK_LOG(-1, "the clock refuses to be set (sim/clock.fail)\n");
        errno = EPERM;
        return -1;
    }
    // The offset is kept in nanoseconds: a time beyond their range (some
    // 146 years from 1970) is no time this clock can show.
    constexpr long long kMaxSec = LLONG_MAX / kNsPerSec / 2;
    if ((long long)t > kMaxSec || (long long)t < -kMaxSec) {
        CLOCK_LOG(-1, "time %lld is out of the clock's range\n", (long long)t);
        errno = EINVAL;
        return -1;
    }
    return WriteOffsetNs((long long)t * kNsPerSec - PhysicalNs());
}
