/*
 * Holds one GPIO line high from construction on and lets callers raise or drop it. The constructor
 * runs Create itself; once the handle is released, HoldOn and HoldOff only print their banner.
 */
#include "power_ctrl.h"

#include "bbgpio.h"

namespace {
const char kRule[] = "--------------------------------------------";
}

CPowerCtrl::CPowerCtrl(int id, const char* name) : CPlainDriver(-1)
{
    InitDriver(id, name, "BB_DEBUG_POWERCTRL");
    gpio_ = nullptr;
    Create();
}

CPowerCtrl::~CPowerCtrl()
{
    DrvDebug(0, "~%s\n", name_ ? name_ : "");
    ReleaseGpio();
}

int CPowerCtrl::Create()
{
    // Driven high from the moment the driver exists.
    gpio_ = bbGpioInit(kHoldGpio);
    // The level is written before the direction, so the pin does not begin driving with an older
    // level.
    bbGpioSetValue(gpio_, 1);
    bbGpioDirection(gpio_, 1, 1);
    return 1;
}

int CPowerCtrl::Destroy()
{
    ReleaseGpio();
    return 1;
}

void CPowerCtrl::ReleaseGpio()
{
    // Nulling the handle makes a second call do nothing, as when the destructor follows Destroy.
    if (gpio_) {
        bbGpioDeinit(gpio_);
        gpio_ = nullptr;
    }
}

void CPowerCtrl::HoldOn()
{
    DrvDebug(0, "\33[1;31m%s\n", kRule);
    DrvDebug(0, " Turn On \n");
    DrvDebug(0, "%s\33[0m\n", kRule);
    if (gpio_) bbGpioSetValue(gpio_, 1);
}

void CPowerCtrl::HoldOff()
{
    DrvDebug(0, "\33[1;31m%s\n", kRule);
    DrvDebug(0, " Turn Off \n");
    DrvDebug(0, "%s\33[0m\n", kRule);
    if (gpio_) bbGpioSetValue(gpio_, 0);
}

void CPowerCtrl::Prepare() {}
