#include "wifi_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLogBufferSize = 2048;
int g_logLevel = 0;
char* g_logBuffer = nullptr;

}  // namespace

void WifiLogInit(void)
{
    const char* v = std::getenv("BB_DEBUG_WIFI");
    g_logLevel = (v && *v) ? std::atoi(v) : 0;
    if (!g_logBuffer) g_logBuffer = static_cast<char*>(std::calloc(1, kLogBufferSize));
}

void WifiLogDeinit(void)
{
    std::free(g_logBuffer);
    g_logBuffer = nullptr;
}

void WifiLog(int level, const char* fmt, ...)
{
    if (!g_logBuffer || level > g_logLevel) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(g_logBuffer, kLogBufferSize, fmt, ap);
    va_end(ap);
    std::fputs("[WIFI] ", stdout);
    std::fputs(g_logBuffer, stdout);
    // stdout is a file under the supervisor; keep lines in order with the
    // tools' own output.
    std::fflush(stdout);
}
