/*
 * Prints the supervisor's log lines through LogV, which tests the ready flag and the level before
 * it spends time on formatting.
 */
#include "app_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "bbclock.h"
#include "trace.h"

namespace {

constexpr int kLogBufferSize = 1024;

std::atomic<bool> g_logReady{false};
std::atomic<int> g_logLevel{0};

void LogV(int level, const char* format, va_list ap)
{
    if (!g_logReady.load() || level > g_logLevel.load()) return;
    char buffer[kLogBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    // The finished text goes through "%s", so a percent sign in it is not read as a format again.
    BBLog(g_logLevel.load(), level, "[APP] ", "%s", buffer);
}

}  // namespace

void AppLogInit(void)
{
    // The level is stored before the flag, so a thread that finds the log ready also finds its
    // level.
    g_logLevel = BBDebugLevel("APP");
    g_logReady = true;
}

int AppLogLevel(void)
{
    return g_logLevel.load();
}

int AppLogSetLevel(int level)
{
    return g_logLevel.exchange(level);
}

void AppLog(int level, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    LogV(level, format, ap);
    va_end(ap);
}

void AppLogRuled(int level, char c, int width, const char* format, ...)
{
    // Tested here as well, so a filtered call builds no rule string.
    if (!g_logReady.load() || level > g_logLevel.load()) return;
    const std::string rule(size_t(width > 0 ? width : 0), c);
    AppLog(level, "%s\n", rule.c_str());
    va_list ap;
    va_start(ap, format);
    LogV(level, format, ap);
    va_end(ap);
    AppLog(level, "%s\n", rule.c_str());
}

void AppLogElapse(const char* what)
{
    const uint64_t ms = Clock_GetSystemElapseMSEC();
    // 12345 ms prints as 12.345sec.
    AppLog(0, "[Elapse %s] time: %d.%03dsec\n", what, int(ms / 1000), int(ms % 1000));
}
