// The user-data sampler: at a set rate it takes one sample of the unit's
// sensors (supply and ignition, temperature, acceleration, GPS position and
// speed, CO2, microphone mute) as a 74-byte UserDataRecord and hands it to
// the callback the supervisor installs, which sends it to the recorder. The
// thread runs from construction until Destroy; it samples only while the
// driver is enabled.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver_table.h"
#include "threaded_driver.h"
#include "user_data_record.h"

// The set-up the supervisor gives: samples per second and the night-vision
// flag (stored and logged, not used by the sampler).
struct UserDataInfo {
    int32_t rate;
    int32_t nightVision;
};

// Takes the record and its length; the result is not looked at.
using UserDataCallback = int (*)(const void* data, int size);

// The rate is capped here: 1000 samples a second, 1 ms apart.
constexpr int kUserDataMaxRate = 1000;

// How the sampler waits out `intervalMs`: `*count` steps of `*stepMs`
// (10 ms steps from 10 ms on, 1 ms steps below that, none for 0 or less).
void UserDataWaitSteps(int intervalMs, int* stepMs, int* count);

class CUserData : public CThreadedDriver<CUserData> {
public:
    // Samples the drivers of `refs` (which must outlive the driver); null:
    // the supervisor's.
    CUserData(int id, const char* name, const DriverRefs* refs = nullptr);
    ~CUserData() override;

    int Create() override;
    int Destroy() override;

    void SetInfo(const UserDataInfo* info);
    void SetCallback(UserDataCallback callback) { callback_ = callback; }
    int GetRate() const { return rate_.load(); }
    int GetInterval() const { return interval_.load(); }
    int GetNightVision() const { return nightVision_.load(); }

    // One sample of the drivers, as the thread takes it.
    void BuildRecord(UserDataRecord* out);
    // The waits the thread has finished (each interval counts once), so a
    // caller can see it go round.
    uint64_t Waits() const { return waits_.load(); }

private:
    friend class CThreadedDriver<CUserData>;
    void ThreadBody();

    const DriverRefs* refs_ = nullptr;
    std::atomic<int32_t> interval_{1000};
    std::atomic<UserDataCallback> callback_{nullptr};
    std::atomic<int32_t> rate_{0};
    std::atomic<int32_t> nightVision_{0};
    std::atomic<uint64_t> waits_{0};
};
