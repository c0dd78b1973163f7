// Scheduler: posts a supervisor event when a timed entry comes due, once or
// every interval, on the monotonic clock. It holds one entry, ID 0, under its
// mutex; its thread looks once a second, so a firing comes up to 1 s late
// while a repeating entry keeps its phase. Nothing in the supervisor creates
// one.
#pragma once

#include <cstdint>
#include <mutex>

#include "driver_table.h"
#include "threaded_driver.h"

struct SchedulerEntry {
    uint64_t interval;    // ms between firings
    uint64_t current;     // the target, monotonic ms; now + interval when set
    uint8_t start;        // 1 while armed
    uint8_t repeat;       // 1 every interval, 0 once
    uint8_t expire;       // 1 once a one-shot entry has fired
    uint8_t runDisabled;  // 1 fires while the driver is disabled too
    int32_t eventId;      // posted when it fires (0: nothing)
};

class CScheduler : public CThreadedDriver<CScheduler> {
public:
    // `threaded` false builds the driver without its thread (running, idle),
    // for stepping Poll by hand.
    CScheduler(int id, const char* name, bool threaded = true);
    ~CScheduler() override;

    int Create() override;
    int Destroy() override;

    // Each takes the entry ID first; any ID but 0 is refused (0).
    int SetScheduler(int id, SchedulerEntry entry);
    int GetScheduler(int id, SchedulerEntry* out);
    int GetSchedulerExpire(int id);
    int ClearScheduler(int id);
    // How long the target is overdue in ms; 0 before it or without one.
    int GetSchedulerRemainTime(int id);
    void StopScheduler(int id);

    // One look of the thread at the monotonic time `nowMs`.
    void Poll(uint64_t nowMs);

private:
    friend class CThreadedDriver<CScheduler>;
    void ThreadBody();
    void LogEntry(const char* what, int id);
    // The one entry's id (0) while it exists; else the "`call` - ID error"
    // line and false.
    bool KnownId(int id, const char* call);
    void Banner(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    bool threaded_ = true;
    std::mutex entryLock_;
    SchedulerEntry* entry_ = nullptr;
};
