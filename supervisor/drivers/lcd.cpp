/*
 * Stands in for a screen on a unit without one: fd_ stays -1, so the destructor closes nothing,
 * and Create, Destroy and IsPresent return 0.
 */
#include "lcd.h"

#include <unistd.h>

CLcd::CLcd(int id, const char* name) : CPlainDriver(-1)
{
    InitDriver(id, name, "BB_DEBUG_LCD");
    fd_ = -1;
}

CLcd::~CLcd()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    if (fd_ != -1) {
        close(fd_);
        fd_ = -1;
    }
}

int CLcd::Create()
{
    return Destroy();
}

int CLcd::Destroy()
{
    return 0;
}

int CLcd::IsPresent()
{
    return 0;
}

void CLcd::LcdOn() {}

void CLcd::LcdOff() {}

void CLcd::SetBrightness(int) {}
