// Power of the USB Wi-Fi module through GPIO 195. The supervisor powers the
// module when this driver is created, powers it off just before it starts
// the link manager, and from then on only records the state the link
// manager reports (SetFakePower). The over-current watch thread exists but
// nothing in this system starts it. No lock: the fields are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver_table.h"
#include "threaded_driver.h"
#include "wifi_power.h"

struct BBGpio;

class CWifi : public CThreadedDriver<CWifi> {
public:
    // The watch thread's period: nothing gives it one of its own.
    static constexpr int kWatchPollMs = 1000;

    CWifi(int id, const char* name);  // powers the module on
    ~CWifi() override;

    int Create() override;  // SetPower(1)
    // Stops the watch thread when it runs and releases the pin, which keeps
    // its level.
    int Destroy() override;
    // Only while the watch thread runs; otherwise the "already destroy" line.

    void SetPower(int on);
    // Records the state without touching the line.
    void SetFakePower(int on);
    int GetPower() const { return power_.load(); }

    // Starts the over-current watch on GPIO 0: while enabled, an input that
    // reads 0 powers the module off. 0 when started.
    int StartOverCurrentWatch();

private:
    friend class CThreadedDriver<CWifi>;
    // The over-current watch, the driver's own thread.
    void ThreadBody();
    BBGpio* PowerGpio();

    std::atomic<BBGpio*> gpio_{nullptr};
    std::atomic<uint8_t> power_{0};
};
