/*
 * Gives drivers a common frame: an identity with a debug level, prefixed logging, and the start,
 * pacing and stop of one polling thread. The running flag links the parts: StartRunning sets it
 * before the thread exists, WaitNextCycle and SleepPoll return false once it is clear, and
 * StopThread clears it, wakes the waiter and joins. ThreadSwitch changes the enabled flag only
 * while running. The banner and red-line helpers format into fixed buffers and print through the
 * virtual DrvDebug, which drops lines above the debug level.
 */
#include "driver_base.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bbclock.h"
#include "system_msg.h"
#include "trace.h"

namespace {

constexpr int kNameSize = 128;

// The text of a red line: formatted, without its one trailing line end.
void RedText(char (&text)[256], const char* fmt, va_list ap)
{
    // Text beyond 255 characters is cut, and its line end with it.
    std::vsnprintf(text, sizeof text, fmt, ap);
    const size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
}

void DriverLogV(const CDriverBase* drv, const char* name, int level, const char* fmt, va_list ap)
{
    if (level > drv->DebugLevel()) return;
    std::string tag = std::string("[") + (name ? name : "driver") + "] ";
    BBLogV(drv->DebugLevel(), level, tag.c_str(), fmt, ap);
}

}  // namespace

int DriverDebugLevel(const char* var)
{
    // Unset and non-numeric values both give 0. A negative value such as -1 also silences the
    // level 0 lines.
    const char* v = var ? std::getenv(var) : nullptr;
    return v ? std::atoi(v) : 0;
}

int DriverCycleSleepMs(uint64_t lastMs, uint64_t nowMs, int intervalMs)
{
    // Checked first because the unsigned difference below would wrap to a huge value.
    if (lastMs > nowMs) return intervalMs;
    uint64_t passed = nowMs - lastMs;
    uint64_t due = intervalMs > 1 ? uint64_t(intervalMs - 1) : 0;
    // With an interval of 100 the cycle is due after 99 ms: 30 ms passed leaves 69 to sleep, while
    // 99 or more gives 1.
    if (passed >= due) return 1;
    return int(due - passed);
}

CDriverBase::CDriverBase() = default;

// Frees only the name. A driver thread runs on this object, so it must be stopped and joined
// before destruction.
CDriverBase::~CDriverBase()
{
    if (name_) {
        bbMemFree(name_);
        name_ = nullptr;
    }
}

int CDriverBase::GetID()
{
    return id_;
}

const char* CDriverBase::GetName()
{
    return name_;
}

int CDriverBase::IsEnabled()
{
    return enabled_.load();
}

void CDriverBase::DrvDebug(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DriverLogV(this, name_, 0, fmt, ap);
    va_end(ap);
}

void CDriverBase::DrvDebug(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DriverLogV(this, name_, level, fmt, ap);
    va_end(ap);
}

void CDriverBase::SetIdentity(int id, const char* name, const char* debugVar)
{
    debugLevel_ = DriverDebugLevel(debugVar);
    id_ = id;
    name_ = static_cast<char*>(bbMemAlloc(kNameSize));
    if (name_) {
        // The zeroed buffer and the limit of kNameSize - 1 keep the name terminated; at most 127
        // characters of it are kept.
        std::memset(name_, 0, kNameSize);
        if (name) std::strncpy(name_, name, kNameSize - 1);
    }
}

void CDriverBase::InitDriver(int id, const char* name, const char* debugVar)
{
    SetIdentity(id, name, debugVar);
    DrvDebug(0, "%s, ID:%d, Dbg:%d\n", name_ ? name_ : "", id_, debugLevel_);
}

int CDriverBase::ThreadEnable()
{
    return ThreadSwitch(1, "enable");
}

int CDriverBase::ThreadDisable()
{
    return ThreadSwitch(0, "disable");
}

int CDriverBase::ThreadSwitch(uint8_t on, const char* what)
{
    if (!running_.load()) {
        DrvDebug(-1, "thread %s error - already destroy\n", what);
        return 0;
    }
    enabled_ = on;
    DrvDebug(0, "thread %s\n", what);
    return 1;
}

int CDriverBase::StartThread(void* (*entry)(void*))
{
    threadCreate_ = pthread_create(&thread_, nullptr, entry, this);
    if (threadCreate_ == 0) {
        DrvDebug(0, "thread - create ok : pid - %d, tid - %ld\n", 0, long(thread_));
    } else {
        // pthread_create reports its error as the result, not in errno.
        DrvDebug(-1, "thread - create error:%d(%s)\n", threadCreate_, std::strerror(threadCreate_));
    }
    return threadCreate_;
}

void CDriverBase::StopThread()
{
    if (!running_.load()) return;
    {
        // The flag changes under the mutex so that a waiter cannot test it, find it still set, and
        // then fall asleep just after the notify.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 0;
        enabled_ = 0;
    }
    cond_.notify_all();
    usleep(1000);
    if (threadCreate_ == 0) {
        pthread_join(thread_, nullptr);
        threadCreate_ = -1;
    }
    DrvDebug(2, "thread - destroy\n");
}

int CDriverBase::StartRunning(void* (*entry)(void*), bool threaded)
{
    // Set before the thread starts, since its first WaitNextCycle or SleepPoll would otherwise
    // return false. A failed start takes it back.
    running_ = 1;
    if (!threaded) return 0;
    int rc = StartThread(entry);
    if (rc != 0) running_ = 0;
    return rc;
}

void CDriverBase::StopRunning(bool threaded)
{
    if (threaded) {
        StopThread();
    } else {
        running_ = 0;
        enabled_ = 0;
    }
}

int CDriverBase::WaitStopped(int count)
{
    for (int i = 0; i < count; ++i) {
        if (!running_.load()) return 0;
        usleep(1000);
    }
    // Looks once more, as the flag may have cleared during the last sleep; with a count of 0 this
    // is the only look.
    return running_.load() ? 1 : 0;
}

bool CDriverBase::WaitNextCycle(uint64_t* lastMs, int intervalMs)
{
    int ms = DriverCycleSleepMs(*lastMs, Clock_GetSystemElapseMSEC(), intervalMs);
    {
        // Destroy wakes the wait at once instead of a whole interval later.
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
    }
    // On a stop *lastMs keeps its old value. Otherwise it is taken after the sleep, so the next
    // interval counts from the actual wake-up and delays are not caught up.
    if (!running_.load()) return false;
    *lastMs = Clock_GetSystemElapseMSEC();
    return true;
}

bool CDriverBase::SleepPoll(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wake-ups and a flag cleared before the wait began.
    cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
    return running_.load() != 0;
}

void CDriverBase::DrvBannerV(int level, char rule, bool red, const char* fmt, va_list ap)
{
    if (level > debugLevel_) return;
    static const char kRed[] = "\033[1;31m";
    static const char kReset[] = "\033[0m";
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, ap);
    char line[61];
    std::memset(line, rule, sizeof line - 1);
    line[sizeof line - 1] = '\0';
    DrvDebug(level, "%s\n", line);
    if (red) {
        size_t n = std::strlen(text);
        const bool newline = n > 0 && text[n - 1] == '\n';
        if (newline) text[n - 1] = '\0';
        DrvDebug(level, "%s%s%s%s", kRed, text, kReset, newline ? "\n" : "");
    } else {
        // Passed as an argument, not as the format, because a % in the finished text would
        // otherwise be read as a conversion.
        DrvDebug(level, "%s", text);
    }
    DrvDebug(level, "%s\n", line);
}

void CDriverBase::DrvRedV(int level, bool rules, const char* fmt, va_list ap)
{
    if (level > debugLevel_) return;
    char text[256];
    RedText(text, fmt, ap);
    char line[61];
    std::memset(line, '-', sizeof line - 1);
    line[sizeof line - 1] = '\0';
    if (rules) DrvDebug(level, "%s\n", line);
    DrvDebug(level, "\33[1m\33[31m%s\33[0m\n", text);
    if (rules) DrvDebug(level, "%s\n", line);
}

void CDriverBase::DrvRedLinesV(int level, int width, bool blankAfter, const char* fmt, va_list ap)
{
    if (level > debugLevel_) return;
    char text[256];
    RedText(text, fmt, ap);
    char line[61];
    // Keeps the terminator inside the 61 bytes: 200 becomes 60, and -5 becomes 0, an empty rule.
    width = width < 0 ? 0 : width > 60 ? 60 : width;
    std::memset(line, '-', size_t(width));
    line[width] = '\0';
    static const char kOn[] = "\033[1m\033[31m";
    static const char kOff[] = "\033[0m";
    DrvDebug(level, "%s%s%s\n", kOn, line, kOff);
    DrvDebug(level, "%s%s%s\n", kOn, text, kOff);
    // The empty line goes out in the same call as the rule, so it gets no tag of its own.
    DrvDebug(level, "%s%s%s\n%s", kOn, line, kOff, blankAfter ? "\n" : "");
}

void CDriverBase::DrvRedLines(int level, int width, bool blankAfter, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvRedLinesV(level, width, blankAfter, fmt, ap);
    va_end(ap);
}

void CDriverBase::DrvRed(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvRedV(level, false, fmt, ap);
    va_end(ap);
}

void CDriverBase::DrvEvent(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvRedV(level, true, fmt, ap);
    va_end(ap);
}
