// The status LEDs: the core chooses a status mode (0 to 30) and reports the
// microphone and Wi-Fi states; a thread renders the mode as a pattern on the
// three GPIO LEDs (5, 6, 7) every 500 ms and keeps the LED dimming
// controller (LED 0, a sysfs file kept open) at the level the security-LED
// setting asks for; in park the event modes hold it at 10 until three
// seconds after their last step. The driver takes no lock: its fields are
// single atomic words.
#pragma once

#include <atomic>

#include "driver_table.h"
#include "threaded_driver.h"

struct BBGpio;

#define LED_DIMMING_PATH "/sys/devices/platform/led_dimming/mode"

// Dimming modes written to LED 0 for a security mode: 0 gives 7, 255 (a
// park event's hold) gives 10, any other gives 5.
int LedDimmingForSecurity(int security);

class CLed : public CThreadedDriver<CLed> {
public:
    static constexpr int kLedCount = 8;
    static constexpr int kPollMs = 100;
    static constexpr int kStepMs = 500;
    static constexpr int kHoldMs = 2999;
    static constexpr int kParkEventDimming = 255;

    enum LedType { kGpio = 0, kFile = 1 };

    // `threaded` false: everything but the thread; a test calls ThreadStart
    // once and Poll once per poll interval in its place.
    CLed(int id, const char* name, bool threaded = true);
    ~CLed() override;

    int Create() override;
    int Destroy() override;

    int SetStatusMode(int mode);
    void SetSecurityMode(int value);
    void SetParkMode(int park);
    void SetGpsStatus(int value);
    void SetWifiStatus(int value);
    void SetMicStatus(int value);
    int GetStatusMode() const { return statusMode_.load(); }
    int GetSecurityMode() const { return securityMode_.load(); }
    int GetGpsStatus() const { return gpsStatus_.load(); }
    int GetWifiStatus() const { return wifiStatus_.load(); }
    int GetMicStatus() const { return micStatus_.load(); }
    int GetParkMode() const { return park_.load(); }
    // The dimming mode in force: the security mode, or 255 while a park
    // event's pattern holds it.
    int GetDimmingInForce() const { return dimming_.load(); }
    void Refresh();

    int LedOnOff(int led, int on);
    int LEDDimmingMode(int led, int mode);
    int GetLedType(int led) const { return led >= 0 && led < kLedCount ? leds_[led].type : -1; }

    // The thread's start (step 1) and one poll after its sleep.
    void ThreadStart();
    void Poll();

private:
    struct Led {
        int type = kGpio;
        BBGpio* gpio = nullptr;
        int fd = -1;
        char path[128] = {};
        int gpioNumber = -1;
    };

    friend class CThreadedDriver<CLed>;
    void ThreadBody();
    void RenderStep();
    void Show(int led5, int led6, int led7);
    void ApplySecurityDimming(int security);
    void ReleaseLeds();

    bool threaded_ = true;
    Led leds_[kLedCount];
    std::atomic<int> stepPeriod_{kStepMs};
    std::atomic<int> statusMode_{1};
    std::atomic<int> securityMode_{1};
    std::atomic<int> dimming_{1};
    std::atomic<int> gpsStatus_{0};
    std::atomic<int> wifiStatus_{0};
    std::atomic<int> micStatus_{0};
    std::atomic<int> park_{0};

    // The thread's own.
    int lastDimming_ = 1;
    int phase_ = 1;
    int stepClock_ = 0;
    int holdClock_ = 0;
};
