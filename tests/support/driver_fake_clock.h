// A driver's clock (driver_clock.h) that the test moves: monotonic time
// stands still until Advance; the pauses are recorded and return at once,
// and after `pauseLimit` of them a pause lasts until the driver stops. With
// `realPauses` the pauses are the default clock's (for a thread that must
// not spin) and are not recorded.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "driver_clock.h"

namespace bbtest {

class DriverFakeClock : public DriverClock {
public:
    explicit DriverFakeClock(uint64_t startUs = 1000000, bool realPauses = false)
        : nowUs(startUs), realPauses_(realPauses)
    {
    }

    std::atomic<uint64_t> nowUs;
    std::atomic<size_t> pauseLimit{1000000};

    uint64_t NowUs() override { return nowUs.load(); }
    void Advance(int seconds) { nowUs += uint64_t(seconds) * 1000000u; }
    void Pause(int ms, const std::atomic<int32_t>& stillRunning) override
    {
        if (realPauses_) {
            DriverClock::Pause(ms, stillRunning);
            return;
        }
        size_t count;
        {
            std::lock_guard<std::mutex> lock(lock_);
            pauses_.push_back(ms);
            count = pauses_.size();
        }
        if (count >= pauseLimit.load())
            while (stillRunning.load()) usleep(1000);
    }
    std::vector<int> Pauses()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return pauses_;
    }

private:
    const bool realPauses_;
    std::mutex lock_;
    std::vector<int> pauses_;
};

}  // namespace bbtest
