/*
 * Drives the module's power line and keeps in power_ the state last set or reported. The pin is
 * opened on first use and shared through the atomic gpio_. SetPower and SetFakePower both update
 * power_, so a reported state decides whether the next switch-on touches the line. The watch
 * thread reads an input of its own and switches off through SetPower.
 */
#include "wifi.h"

#include "bbclock.h"
#include "bbgpio.h"

CWifi::CWifi(int id, const char* name)
{
    InitDriver(id, name, "BB_DEBUG_WIFI");
    power_ = 0;
    SetPower(1);
}

CWifi::~CWifi()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    Destroy();
}

int CWifi::Create()
{
    SetPower(1);
    return 0;
}

int CWifi::Destroy()
{
    StopThread();
    // Emptying gpio_ first keeps a second Destroy from releasing the same pin; a later SetPower
    // opens it again.
    bbGpioDeinit(gpio_.exchange(nullptr));
    return 0;
}

BBGpio* CWifi::PowerGpio()
{
    BBGpio* gpio = gpio_.load();
    if (gpio) return gpio;
    gpio = bbGpioInit(WIFI_POWER_GPIO);
    if (!gpio) return nullptr;
    // The watch thread and the supervisor may both be first.
    BBGpio* none = nullptr;
    // A lost exchange leaves the winner's pin in none; this thread's handle is released, so one
    // stays in use.
    if (!gpio_.compare_exchange_strong(none, gpio)) {
        bbGpioDeinit(gpio);
        return none;
    }
    return gpio;
}

void CWifi::SetPower(int on)
{
    BBGpio* gpio = PowerGpio();
    if (!gpio) {
        DrvDebug(0, "<<<<< WIFI POWER bbGpioInit(%d) returns NULL! >>>>>\n", WIFI_POWER_GPIO);
        return;
    }
    // After SetFakePower(1), SetPower(1) ends here without driving the pin. Switching off is not
    // skipped.
    if (on != 0 && power_.load()) {
        DrvDebug(0, ">>>>> WIFI POWER is already ON <<<<<\n");
        power_ = uint8_t(on);
        return;
    }
    const int level = on != 0 ? 1 : 0;
    bbGpioSetValue(gpio, level);
    bbGpioDirection(gpio, 1, level);
    bbGpioSetValue(gpio, level);
    DrvDebug(0, on != 0 ? "<<<<< WIFI POWER ON >>>>>\n" : "<<<<< WIFI POWER OFF >>>>>\n");
    power_ = uint8_t(on);
}

void CWifi::SetFakePower(int on)
{
    if (on != 0 && power_.load()) {
        DrvDebug(0, ">>>>> [fake] wifi already power on <<<<<\n");
    } else if (on != 0) {
        DrvDebug(0, "<<<<< [fake] WIFI POWER ON >>>>>\n");
    } else {
        DrvDebug(0, "<<<<< [fake] WIFI POWER OFF >>>>>\n");
    }
    power_ = uint8_t(on);
}

int CWifi::StartOverCurrentWatch()
{
    if (running_.load()) return 0;
    pollInterval_ = kWatchPollMs;
    return StartRunning(&CWifi::ThreadEntry, true);
}

void CWifi::ThreadBody()
{
    BBGpio* input = bbGpioInit(WIFI_OVER_CURRENT_GPIO);
    bbGpioDirection(input, 0, 0);
    DrvDebug(0, "wifi over current:%d, power:%d\n", bbGpioGetValue(input), power_.load());
    DrvDebug(0, "start Thread\n");
    uint64_t last = Clock_GetSystemElapseMSEC();
    while (running_.load()) {
        if (!WaitNextCycle(&last, pollInterval_)) break;
        if (enabled_.load() && bbGpioGetValue(input) == 0) {
            DrvEvent(-1, "[EVENT] WIFI Over Current");
            SetPower(0);
        }
    }
    bbGpioDeinit(input);
    DrvDebug(2, "end Thread\n");
}
