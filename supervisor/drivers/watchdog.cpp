/*
 * Runs a thread that arms the chip through attribute files and then writes 1 to the refresh file
 * once a poll period. StopRefresh and StartRefresh only flip the atomic stop_, which the loop
 * looks at each round, so the thread goes on running while the refresh is held. The public calls
 * write the same files from the caller's thread.
 */
#include "watchdog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <sys/time.h>

#include "board_io.h"

namespace {

constexpr int kPollMs = 2000;
constexpr int kArmSeconds = 20;

}  // namespace

CWatchdog::CWatchdog(int id, const char* name)
{
    SetIdentity(id, name, "BB_DEBUG_WATCHDOG");
    DrvDebug(0, "%s, ID:%d, Dbg:%d, stop:%d\n", name_ ? name_ : "", id_, debugLevel_, 0);
    Create();
}

CWatchdog::~CWatchdog()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
}

int CWatchdog::Create()
{
    pollInterval_ = kPollMs;
    stop_ = 0;
    // The period and the cleared stop flag are set first, since the new thread may read both at
    // once.
    return StartRunning(&CWatchdog::ThreadEntry, true);
}

int CWatchdog::Destroy()
{
    StopThread();
    return 1;
}

std::string CWatchdog::WriteNumber(const char* unitPath, int value)
{
    const std::string text = std::to_string(value);
    return BBWriteAttribute(unitPath, text) ? text : std::string();
}

void CWatchdog::StopRefresh()
{
    DrvRed(-1, "[EXTERNAL WATCHDOG REFRESH STOP]");
    stop_ = 1;
}

void CWatchdog::StartRefresh()
{
    DrvRed(-1, "[EXTERNAL WATCHDOG REFRESH START]");
    stop_ = 0;
}

void CWatchdog::SetInterval(int timeout)
{
    const std::string written = WriteNumber(WATCHDOG_INTERVAL_PATH, timeout);
    // Empty text in this line means the interval was not written; the refresh below is tried all
    // the same.
    DrvRed(-1, "[EXTERNAL WATCHDOG REFRESH START(%s)]", written.c_str());
    WriteNumber(WATCHDOG_REFRESH_PATH, 1);
}

void CWatchdog::Reset()
{
    DrvRed(-1, "[EXTERNAL WATCHDOG RESET]");
    WriteNumber(WATCHDOG_ENABLE_PATH, 0);
}

void CWatchdog::RunExternal()
{
    DrvRed(-1, "[EXTERNAL WATCHDOG RUN EXT-WDG]");
    WriteNumber(WATCHDOG_FORCE_PATH, 2000);
}

void CWatchdog::ThreadBody()
{
    DrvDebug(0, "start Thread\n");
    // Arming on the thread means a restart through Create arms again; 20 s spans ten 2 s rounds.
    SetInterval(kArmSeconds);
    while (running_.load()) {
        if (stop_.load()) {
            DrvDebug(0, "Watchdog Stopped\n");
        } else {
            WriteNumber(WATCHDOG_REFRESH_PATH, 1);
            if (debugLevel_ > 2) {
                struct timeval tv;
                gettimeofday(&tv, nullptr);
                DrvDebug(3, "Watchdog run time:%d.%03dsec\n", int(tv.tv_sec), int(tv.tv_usec / 1000));
            }
        }
        if (!SleepPoll(pollInterval_)) break;
    }
    DrvDebug(2, "end Thread\n");
}
