/*
 * Runs a single timed event, slot 0, and posts its event ID to the UI when the time comes.
 * SetScheduler stores the entry and works out its target time; the thread calls Poll about once a
 * second, which compares the target with the elapsed-time clock, posts, and then moves the target
 * on or ends the entry. The entry is shared between callers and the thread under entryLock_.
 */
#include "scheduler.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "app_post.h"
#include "bbclock.h"
#include "system_msg.h"

namespace {

constexpr int kPollMs = 1000;

}  // namespace

CScheduler::CScheduler(int id, const char* name, bool threaded)
{
    threaded_ = threaded;
    InitDriver(id, name, "BB_DEBUG_SCHEDULER");
    entry_ = static_cast<SchedulerEntry*>(bbMemAlloc(sizeof(SchedulerEntry)));
    if (entry_) std::memset(entry_, 0, sizeof *entry_);
    Create();
}

CScheduler::~CScheduler()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // Stopped before the lock is taken, so that a Poll still under way can get the lock and finish
    // before the entry is freed.
    Destroy();
    std::lock_guard<std::mutex> lock(entryLock_);
    if (entry_) {
        std::memset(entry_, 0, sizeof *entry_);
        bbMemFree(entry_);
        entry_ = nullptr;
    }
}

int CScheduler::Create()
{
    // Set before the thread starts, because its first step is to sleep for this time.
    pollInterval_ = kPollMs;
    return StartRunning(&CScheduler::ThreadEntry, threaded_);
}

int CScheduler::Destroy()
{
    StopRunning(threaded_);
    return 1;
}

void CScheduler::Banner(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    DrvBannerV(level, '-', true, fmt, ap);
    va_end(ap);
}

// Under the entry lock.
void CScheduler::LogEntry(const char* what, int id)
{
    const SchedulerEntry& e = *entry_;
    DrvDebug(0, "%s. ID:%d, Current:%" PRIu64 ", Interval:%" PRIu64 ", Start:%d, Repeat:%d, Expire:%d, Event ID:%d\n",
             what, id, e.current, e.interval, e.start, e.repeat, e.expire, e.eventId);
}

// Only ID 0 exists, and it fails too when the entry could not be allocated.
bool CScheduler::KnownId(int id, const char* call)
{
    if (id == 0 && entry_) return true;
    DrvDebug(-1, "%s - ID error:%d\n", call, id);
    return false;
}

int CScheduler::SetScheduler(int id, SchedulerEntry entry)
{
    if (!KnownId(id, "SetScheduler")) return 0;
    std::lock_guard<std::mutex> lock(entryLock_);
    *entry_ = entry;
    // Replaces whatever target the caller passed in. The start flag is taken as given, so an entry
    // with start 0 is stored but does not run.
    entry_->current = Clock_GetSystemElapseMSEC() + entry_->interval;
    LogEntry("Add", id);
    return 1;
}

int CScheduler::GetScheduler(int id, SchedulerEntry* out)
{
    if (!KnownId(id, "GetScheduler")) return 0;
    std::lock_guard<std::mutex> lock(entryLock_);
    if (out) *out = *entry_;
    LogEntry("Get", id);
    return 1;
}

int CScheduler::GetSchedulerExpire(int id)
{
    if (id != 0 || !entry_) {
        DrvDebug(-1, "GetSchedulerExpire - ID error : %d\n", id);
        return 0;
    }
    std::lock_guard<std::mutex> lock(entryLock_);
    return entry_->expire;
}

int CScheduler::ClearScheduler(int id)
{
    if (!KnownId(id, "ClearScheduler")) return 0;
    std::lock_guard<std::mutex> lock(entryLock_);
    std::memset(entry_, 0, sizeof *entry_);
    LogEntry("Clear", id);
    return 1;
}

int CScheduler::GetSchedulerRemainTime(int id)
{
    if (!KnownId(id, "GetSchedulerRemainTime")) return 0;
    const uint64_t now = Clock_GetSystemElapseMSEC();
    std::lock_guard<std::mutex> lock(entryLock_);
    if (entry_->current == 0 || now < entry_->current) return 0;
    return int(now - entry_->current);
}

void CScheduler::StopScheduler(int id)
{
    if (!KnownId(id, "StopScheduler")) return;
    std::lock_guard<std::mutex> lock(entryLock_);
    // The target and interval stay; SetScheduler with start set runs the entry again.
    entry_->start = 0;
}

void CScheduler::Poll(uint64_t nowMs)
{
    std::lock_guard<std::mutex> lock(entryLock_);
    if (!entry_ || !entry_->start || !(enabled_.load() || entry_->runDisabled)) return;
    DrvDebug(3, "%d th schedule - cur:0x%" PRIx64 ", target:0x%" PRIx64 "\n", 0, nowMs, entry_->current);
    if (nowMs < entry_->current) return;
    // Counted from the old target, not from now, so late polls do not add up: with interval 5000
    // and target 6000, a poll at 6400 fires and the next target is 11000. After a long delay each
    // poll fires once until the target has caught up.
    entry_->current += entry_->interval;
    if (!entry_->repeat) {
        // A one-shot entry ends here; expire stays 1 until the entry is set anew or cleared.
        entry_->start = 0;
        entry_->expire = 1;
    }
    Banner(1, "[EVENT] ID - %d, Event ID - %d", 0, entry_->eventId);
    if (entry_->eventId != 0) AppSendUiMsg(entry_->eventId);
}

void CScheduler::ThreadBody()
{
    DrvDebug(0, "start Thread(%llu)\n", (unsigned long long)Clock_GetSystemElapseMSEC());
    while (running_.load()) {
        // Sleeping first puts the first check one interval after the start; a false result ends
        // the thread without another Poll.
        if (!SleepPoll(pollInterval_)) break;
        Poll(Clock_GetSystemElapseMSEC());
    }
    DrvDebug(2, "end Thread\n");
}
