// G-sensor: finds which of six accelerometer chips sits on "/dev/i2c-3",
// sets it up, samples it every 10 ms, keeps the latest acceleration in g and
// detects shocks: when the spread (maximum minus minimum) of the last 100
// samples of any axis reaches that axis's trigger level it posts
// APP_MSG_ID_UI_GSENSOR, once when the shock begins and then at most once
// every 3 s while it lasts. It also programs the chip's motion interrupt
// before system sleep and reads it after wake-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "driver_table.h"
#include "gsensor_chips.h"
#include "threaded_driver.h"

class I2cDevice;

#define GSENSOR_I2C_BUS "/dev/i2c-3"

// The shock rule, on the monotonic clock: the first hit of a shock posts at
// once; while every cycle hits, another post follows at most every 3 s; a
// cycle without a hit ends the shock, so that the next hit posts at once.
class GsensorShockRule {
public:
    static constexpr uint64_t kHoldOffMs = 3000;
    enum Result {
        kQuiet,   // no hit: no shock (any more)
        kFirst,   // a shock begins: post
        kRepeat,  // still going, hold-off over: post
        kHeld,    // still going within the hold-off: nothing
    };
    Result Step(bool hit, uint64_t nowMs);
    // A cycle that cannot see a hit (disabled, window refilling, events off).
    void End() { inShock_ = false; }
    bool InShock() const { return inShock_; }

private:
    bool inShock_ = false;
    uint64_t deadlineMs_ = 0;
};

// Sample window arithmetic: the spread of each axis over the window (the
// maximum minus the minimum, from minimum 512 and maximum -512).
void GsensorSpread(const int (*window)[3], int count, int minimum[3], int maximum[3], int spread[3]);

class CGsensor : public CThreadedDriver<CGsensor> {
public:
    static constexpr int kWindow = 100;

    CGsensor(int id, const char* name);
    ~CGsensor() override;

    int Create() override;
    int Destroy() override;

    // Loads the trigger levels for DRIVE (0) or PARK (1).
    void SetRecordMode(int mode);
    int GetRecordMode() const { return mode_.load(); }
    int GetEventEnable() const { return eventEnable_.load(); }
    void GetTriggers(int* x, int* y, int* z) const;
    // The latest acceleration in g, and in hundredths of g (truncated).
    void GetGValue(float* x, float* y, float* z) const;
    void GetGValue100(int* x, int* y, int* z) const;
    int GetChipType() const { return chipType_.load(); }
    int IsBMA250E() const { return chipType_.load() == GSENSOR_CHIP_BMA250E; }
    int IsBMA253() const { return chipType_.load() == GSENSOR_CHIP_BMA253; }
    int GetDirection() const { return direction_; }
    // The chip's temperature (BMA250E, BMA253): 1 with *celsius set; 0 (and
    // *celsius 0) for the other chips or a failed read.
    int GetTemperature(int* celsius);

    // Before sleep: program the chip's motion interrupt. Always 0.
    int SetWakeupMode();
    // After wake-up: 1 when the chip's motion interrupt woke the unit; clears it.
    int CheckWakeupEvent();

    // The sample log (written while log enable is 1).
    void SetLog(CLog* log) { log_ = log; }
    void SetLogEnable(int enable) { logEnable_ = enable; }

    // Samples read since the driver started, one a cycle: the last kWindow
    // of them (read while enabled) are what the shock rule looks at.
    uint64_t SamplesRead() const { return samplesRead_.load(); }

    // Teardown without waiting: the thread ends at its next cycle and is
    // joined by Destroy or the destructor.
    void Stop();
    int WaitUntilStopped(int count) { return WaitStopped(count); }

    // Tries the chips in order; 1 and the chip type set when one answers.
    int DetectChip();

private:
    friend class CThreadedDriver<CGsensor>;
    void ThreadBody();
    void Cycle(uint64_t nowMs);
    int InitChip(const GsensorChip& chip);
    int ReadSample(int out[3]);
    void MakeGValue(const int raw[3]);
    int ReadRegLocked(uint8_t reg, uint8_t* data, int length);
    int WriteRegLocked(uint8_t reg, uint8_t value);
    int WriteRetry(uint8_t reg, uint8_t value, int tries);
    int WakeCheckDa280();
    int WakeCheckBma253();
    int WakeCheckMc3416p();
    void Banner(int level, bool red, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

    std::mutex deviceLock_;  // the device object and every register access
    I2cDevice* device_ = nullptr;

    std::atomic<int> chipType_{GSENSOR_CHIP_NONE};
    std::atomic<int> mode_{0};
    std::atomic<int> eventEnable_{0};
    std::atomic<int> triggerX_{0};
    std::atomic<int> triggerY_{0};
    std::atomic<int> triggerZ_{0};
    int direction_ = 1;
    std::atomic<float> gx_{0.0f};
    std::atomic<float> gy_{0.0f};
    std::atomic<float> gz_{0.0f};
    std::atomic<int> logEnable_{0};
    std::atomic<uint64_t> samplesRead_{0};
    std::atomic<CLog*> log_{nullptr};

    // The thread's own.
    int sample_[3] = {};
    int spread_[3] = {};
    int window_[kWindow][3] = {};
    int windowIdx_ = 0;
    int windowFull_ = 0;
    GsensorShockRule shock_;
};
