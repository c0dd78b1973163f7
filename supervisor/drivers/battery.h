// Battery and power-line monitor: the supply voltage from the ADC, the 12 or
// 24 V decision, the ignition line (ACC) and the supply itself (DC). Its
// thread posts ACC in, ACC out, DC out and low voltage (in park) to the state
// machine. After DC out or low voltage it disables itself, after an ACC
// event it stops its ACC check, until the state machine enables it again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "driver_table.h"
#include "threaded_driver.h"

// The ADC channel of the supply and the ignition input (active low).
#define BATTERY_ADC_PATH "/sys/devices/platform/gpadc_iio/gp1data"
#define BATTERY_ADC2_PATH "/sys/devices/platform/gpadc_iio/gp2data"
#define BATTERY_ACC_PATH "/sys/devices/platform/soc/gpiokey/acc_raw"

// 1 (ACC in) when the ACC file cannot be opened or read or reads 0 or less;
// 0 (ACC out) when it reads above 0.
int ReadAccStatus(void);

// Millivolts at the divider for an ADC count (the board's three segments).
int BatteryAdcToMillivolts(int adc);
// The driver's correction of a divider voltage: the drop of the input stage
// (400 mV above 17999 mV, else 250 mV) and 100 mV more without a rear camera
// in use. Never below 0.
int BatteryCorrectMillivolts(int millivolts, int rearCamUse);
// Both: the supply voltage in mV for an ADC count.
int BatteryConvert(int adc, int rearCamUse);
// The noise filter: a reading is taken when it is above 0 (a reading was
// made) and within 500 mV of the mean of the two previous ones.
bool BatteryNoiseAccept(int beforePreviousMv, int previousMv, int currentMv);

// What the driver reads from and does to the world, so that the cycle can be
// run against a stand-in. The default reads the board's files, posts to the
// supervisor's queue and takes the monotonic clock.
class BatteryIo {
public:
    virtual ~BatteryIo() = default;
    // The ADC value (atoi of one line of at most 128 bytes), 0 when the file
    // cannot be read; the line read goes into `text` (NUL-terminated).
    virtual int ReadAdc(char* text, int size);
    virtual int ReadAdc2();
    virtual int ReadAcc();
    virtual uint64_t NowMs();
    virtual void Post(int id);
    virtual int RearCamUse();
    // The rear camera's power: -1 when there is no rear-camera driver.
    virtual int RearCamPower();
    virtual void RearCamSetPower(int on);
};

class CBattery : public CThreadedDriver<CBattery> {
public:
    // `io` stands in for the world (null: the board's; it must outlive the
    // driver); `threaded` false builds the driver without its thread
    // (running, idle), for stepping ThreadStart/Cycle by hand.
    CBattery(int id, const char* name, BatteryIo* io = nullptr, bool threaded = true);
    ~CBattery() override;

    int Create() override;
    int Destroy() override;
    int Enable() override;
    int Disable() override;

    // Empties the DC window and runs the DC check six times as parked with
    // ACC out: 1 while the supply is present, 0 when it is lost.
    int CheckDc();
    int IsReady() const { return ready_.load(); }
    int GetVoltageType() const { return voltType_.load(); }
    float GetVoltage() const { return voltage_.load(); }
    float GetLowVoltageLimit() const { return lowVoltLimit_.load(); }
    int GetAccStatus() const { return accDecision_.load(); }
    void SetAccStatus(int value) { accDecision_ = value > 0 ? 1 : 0; }
    int GetAccRaw() const { return accRaw_.load(); }
    int GetDcStatus() const { return dcDecision_.load(); }
    int GetDcRaw() const { return dcRaw_.load(); }
    int IsParkAvailable() const { return 1; }
    // Copies the text of the last ADC reading (at most size-1 characters).
    void GetAdcText(char* out, int size);
    void SetParkMode(int park) { park_ = park ? 1 : 0; }
    int GetParkMode() const { return park_.load(); }
    void SetLowVoltageEvent(int flag);
    int GetLowVoltageEvent() const { return lowVoltEnable_.load(); }
    void SetLowVoltageLimit();
    void EnableMonitor();
    void DisableMonitor();
    void UpdateMonitor() {}
    int StopAccCheck();
    int IsSupercapFull() const { return supercapFull_.load(); }

    // Setters and readers nothing in the supervisor uses.
    void SetReady(int ready) { ready_ = ready; }
    void SetVoltageType(int type) { voltType_ = type; }
    void SetAccRaw(int raw) { accRaw_ = raw; }
    void SetDcStatus(int value) { dcDecision_ = value > 0 ? 1 : 0; }
    void SetDcRaw(int raw) { dcRaw_ = raw; }
    int ReadAdc2() { return io_->ReadAdc2(); }
    // -1 for 100 or less, 1 above 2000, else 0.
    static int ClassifyAdc(int value);
    int WaitUntilStopped(int count) { return WaitStopped(count); }

    // The thread body's two parts: its start (ACC, DC and voltage-type
    // decisions, ready) and one cycle. The thread runs them; tests without a
    // thread step them.
    void ThreadStart();
    void Cycle();
    int PollInterval() const { return pollInterval_; }

private:
    friend class CThreadedDriver<CBattery>;
    void ThreadBody();
    int ReadAdcValue();
    void ReadVoltage(int* adc, int* millivolts);
    void DecideVoltageType();
    int DcCheck(int park, int acc);
    void ClearWindows();
    // Empties the DC window; the caller holds dcLock_.
    void ClearDcWindowLocked();
    // The steps of a cycle.
    void ChargeSupercap();
    void RestartEnablePeriod();
    void TakeReading();
    void MonitorReading();
    void ScheduledReading(int poll);
    void PushWindowSample();
    float AverageWindow();
    bool CheckLowVoltage(float volts, int poll);
    void CheckSupply(int poll);
    void CheckAcc(int poll);
    // One log line between separator lines; `red` for events.
    void Banner(int level, char rule, bool red, const char* fmt, ...) __attribute__((format(printf, 5, 6)));

    BatteryIo* io_ = nullptr;
    bool threaded_ = true;

    // Written by the supervisor's threads or read by them: atomic.
    std::atomic<int> ready_{0};
    std::atomic<int> voltType_{12};
    std::atomic<int> accDecision_{1};
    std::atomic<int> accRaw_{0};
    std::atomic<int> dcDecision_{1};
    std::atomic<int> dcRaw_{0};
    std::atomic<float> voltage_{0.0f};
    std::atomic<float> voltageCopy_{0.0f};
    std::atomic<int> lowVoltEnable_{0};
    std::atomic<float> lowVoltLimit_{0.0f};
    std::atomic<int> park_{0};
    std::atomic<uint8_t> monitorFlag_{0};
    std::atomic<int> monitorPrinted_{0};
    std::atomic<int> monitorCounter_{0};
    std::atomic<uint8_t> prevEnabled_{0};
    std::atomic<uint8_t> accCheck_{0};
    std::atomic<int> supercapFull_{0};

    // The thread's own.
    int adcPeriod_ = 100;
    int adcCounter_ = 0;
    int monitorPeriod_ = 500;
    static constexpr int kWindow = 20;
    int window_[kWindow] = {};
    int windowIdx_ = 0;
    int windowFull_ = 0;
    int chargeMs_ = 0;
    int curAdc_ = 0;
    int curMv_ = 0;
    int prevMv_ = -1;
    int prev2Mv_ = -1;
    int avgAdc_ = 0;
    int avgMv_ = 0;
    int lowTime_ = 0;
    int lowEvent_ = 0;
    int dcOutTime_ = 0;
    uint64_t dcOutStart_ = 0;
    int dcPosted_ = 0;
    int accDebounce_ = 0;
    int accEvent_ = 0;
    int refAcc_ = 1;
    int lastAcc_ = 0;

    // The DC window: the thread's DC check and CheckDc from the sleep and
    // wake sequences share it.
    std::mutex dcLock_;
    static constexpr int kDcWindow = 5;
    int dcWindow_[kDcWindow] = {};
    int dcIdx_ = 0;
    int dcFull_ = 0;
    int lastDcMv_ = -1;

    std::mutex textLock_;
    char adcText_[128] = {};
};
