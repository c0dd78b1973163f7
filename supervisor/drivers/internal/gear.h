// Gear driver: the common driver frame only. It reads no device and posts
// nothing; no one in this system constructs it (it has no driver id).
#pragma once

#include "driver_table.h"
#include "threaded_driver.h"

class CGear : public CThreadedDriver<CGear> {
public:
    CGear(int id, const char* name);
    ~CGear() override;

    int Create() override;
    int Destroy() override;

    int GetFirstValue() const { return first_.load(); }
    int GetSecondValue() const { return second_.load(); }
    void SetSecondValue(int value) { second_ = value; }
    int Query() { return 0; }
    int Poll() { return 0; }
    void Refresh() {}
    int WaitIdle(int count) { return WaitStopped(count); }

    // The thread entry has nothing to do; no thread is ever started on it.
    static void* ThreadEntry(void*) { return nullptr; }

private:
    std::atomic<int32_t> first_{0};
    std::atomic<int32_t> second_{0};
};
