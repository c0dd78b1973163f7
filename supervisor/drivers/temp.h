// Temperature: averages the system-on-chip temperature over the last ten
// one-second readings and steps the unit through its high-temperature
// protection. Hot for a minute: it asks for the screen off (225); very hot for
// a minute: it asks for the power off (230) and waits; cool again for a minute
// after a screen-off: back to normal (224). With the high-temperature event
// off the steps still change but nothing is posted.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver_table.h"
#include "threaded_driver.h"

#define TEMP_ZONE0_PATH "/sys/devices/virtual/thermal/thermal_zone0/temp"
#define TEMP_ZONE1_PATH "/sys/devices/virtual/thermal/thermal_zone1/temp"

// The protection's steps.
enum TempStep : int32_t {
    TEMP_STEP_NORMAL = 0,
    TEMP_STEP_LCD_OFF = 1,    // hot: screen off asked
    TEMP_STEP_OVERHEAT = 3,   // very hot with the event off, or reset out of step 4
    TEMP_STEP_POWER_OFF = 4,  // very hot: power-off asked; only a reset leaves it
};

class CMicom;

class CTemp : public CThreadedDriver<CTemp> {
public:
    static constexpr int kSamples = 10;

    // The microcontroller driver is kept and not used (none in this system).
    // `threaded` false builds the driver without its thread (running, idle),
    // for stepping Poll by hand.
    CTemp(int id, const char* name, CMicom* micom, bool threaded = true);
    ~CTemp() override;

    int Create() override;
    int Destroy() override;

    // Any value also asks the thread to reset the protection (step 4 -> 3).
    void SetHighTempEvent(int on);
    int GetHighTempEvent() const { return event_.load(); }
    int SetTempThreshold(int powerOn, int powerOff, int lcdOn, int lcdOff, int clockDown, int clockUp, int tempWait,
                         int lcdWait, int clkWait);

    int GetTemperature() const { return temperature_.load(); }
    int GetPowerOffTemp() const { return powerOff_.load(); }
    int IsValid() const { return valid_.load(); }
    int GetCpuTemperature() const { return cpuTemp_.load(); }
    int GetIspTemperature() const { return ispTemp_.load(); }
    int GetLcdTemperature() const { return 0; }
    int GetStep() const { return step_.load(); }

    // Whole degrees of a thermal zone (0, or 1 for any other value): 0 when
    // the file cannot be read or holds less than 1000 millidegrees.
    int ReadThermalZone(int zone);
    // Stored only (the mode, its inverse and the time of the change).
    void SetRecordMode(int park);

    // One poll after the thread's sleep: a reading, the protection (while
    // enabled) and the poll's log line.
    void Poll();
    int PollInterval() const { return pollInterval_; }

private:
    friend class CThreadedDriver<CTemp>;
    void ThreadBody();
    void Sample(int reading);
    void Protect(int reading);
    // The protection's three timers (over the power-off level, over the
    // screen-off level, cooled below the screen-on level) start again.
    void ClearTimers();
    void Event(int id, const char* target);
    void Banner(int level, char rule, bool red, const char* fmt, ...) __attribute__((format(printf, 5, 6)));

    bool threaded_ = true;
    CMicom* micom_ = nullptr;

    // Written by the supervisor's threads, read by the driver's, or the
    // other way round.
    std::atomic<int> resetRequest_{0};
    std::atomic<int> valid_{0};
    std::atomic<int> temperature_{0};
    std::atomic<int> event_{0};
    std::atomic<int> cpuTemp_{0};
    std::atomic<int> ispTemp_{0};
    std::atomic<int> step_{TEMP_STEP_NORMAL};
    std::atomic<int> powerOn_{60};
    std::atomic<int> powerOff_{95};
    std::atomic<int> lcdOn_{65};
    std::atomic<int> lcdOff_{70};
    std::atomic<int> clockDown_{80};
    std::atomic<int> clockUp_{75};
    std::atomic<int> tempWait_{60000};
    std::atomic<int> lcdWait_{60000};
    std::atomic<int> clkWait_{60000};
    std::atomic<int> park_{0};
    std::atomic<int> drive_{1};
    std::atomic<uint32_t> modeTime_{0};

    // The thread's own.
    int samples_[kSamples] = {};
    int count_ = 0;
    int powerTimer_ = 0;
    int lcdTimer_ = 0;
    int coolTimer_ = 0;
};
