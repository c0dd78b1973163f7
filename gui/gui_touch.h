// CTouch: the touch reader. A thread of its own reads the panel through
// tslib every tick (10 ms), turns the panel's coordinates into the screen's
// (x = the sample's y, y = xExtent - the sample's x), drops touches at the
// screen's edge, and posts touch-down (2007), touch-up (2008) and a
// ten-second long touch in the central zone (2012) to the GUI's own IPC
// type. After each touch-up it waits until the GUI enables it again or 5 s
// have passed. Nothing in the system constructs one; the calibration screen
// reads the panel itself.
//
//   CTouch touch(id, "Touch", 320, 480, 480, 320);  // opens TSLIB_TSDEVICE
//   touch.Enable();
//   ...
//   touch.Destroy();
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <sys/time.h>

#include "driver_base.h"
#include "touch_panel.h"

class CTouch : public CDriverBase {
public:
    // Where the thread takes its samples and its monotonic clock from: the
    // panel's device and the platform's clock, or a test's own.
    class Source {
    public:
        virtual ~Source() = default;
        // Waits up to timeoutMs for one sample: 1 with it, 0 without.
        virtual int Read(ts_sample* sample, int timeoutMs) = 0;
        virtual uint64_t NowMs() = 0;
    };

    // Without a source the reader opens the panel's device (TSLIB_TSDEVICE);
    // a given source is kept by the caller and outlives the reader.
    CTouch(int id, const char* name, int xExtent, int yExtent, int zoneWidth, int zoneHeight, Source* source = nullptr);
    ~CTouch() override;

    int Create() override;
    int Destroy() override;
    int Enable() override;
    int Disable() override;
    using CDriverBase::DrvDebug;
    void DrvDebug(int level, const char* fmt, ...) override __attribute__((format(printf, 3, 4)));

    void TouchSetWait(int flag);
    // Stops the thread: the running flag cleared, it ends within a tick
    // (never cancelled, so it cannot die holding a lock), then joined.
    void TouchThreadStop();
    int TouchIsWait();
    int TouchWaitStopped(int count);
    uint64_t TouchClockMs();

private:
    class PanelSource;
    static void* TouchThreadEntry(void* self);
    void TouchThread();
    void Process(const ts_sample& sample, int* state);
    void Post(int msgId, int x, int y, int interval, bool payload);

    static constexpr int kLogSize = 1024;
    std::mutex logLock_;
    char log_[kLogSize] = {};
    int tick_ = 0;
    std::atomic<uint8_t> waiting_{0};
    std::atomic<uint64_t> waitStart_{0};
    int xExtent_, yExtent_, zoneWidth_, zoneHeight_;
    timeval down_{}, up_{};
    tsdev* ts_ = nullptr;
    Source* source_ = nullptr;
    Source* ownSource_ = nullptr;
};
