// Watchdog: keeps the power-management chip's hardware watchdog from
// resetting the unit. Its thread arms the chip at start (20 s) and refreshes
// it every 2 s until told to stop; the driver manager's power-off and sleep
// steps set the time-out and stop the refresh, so that the chip cuts or
// resets the unit after the supervisor's last action.
#pragma once

#include <atomic>
#include <string>

#include "driver_table.h"
#include "threaded_driver.h"

#define WATCHDOG_INTERVAL_PATH "/sys/devices/platform/pmic-watchdog/interval"
#define WATCHDOG_REFRESH_PATH "/sys/devices/platform/pmic-watchdog/refresh"
#define WATCHDOG_ENABLE_PATH "/sys/devices/platform/pmic-watchdog/enable"
#define WATCHDOG_FORCE_PATH "/sys/devices/platform/pmic-watchdog/force"

class CWatchdog : public CThreadedDriver<CWatchdog> {
public:
    CWatchdog(int id, const char* name);
    ~CWatchdog() override;

    int Create() override;
    int Destroy() override;
    // The refresh goes on whether enabled or not; only StopRefresh stops it.

    void StopRefresh();
    void StartRefresh();
    int IsStopped() const { return stop_.load(); }
    // A new time-out in seconds, and a refresh.
    void SetInterval(int timeout);
    // Disarms the chip.
    void Reset();
    // The chip's external watchdog run.
    void RunExternal();

private:
    friend class CThreadedDriver<CWatchdog>;
    void ThreadBody();
    // Writes the number to the file; the text written, "" when the file did
    // not open.
    std::string WriteNumber(const char* unitPath, int value);

    std::atomic<int> stop_{0};
};
