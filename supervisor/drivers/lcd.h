// The supervisor's handle on the screen. This unit has none: every screen
// operation is empty and IsPresent reports 0, but the core still calls them
// at its usual points, so the interface stays whole.
#pragma once

#include "driver_table.h"
#include "plain_driver.h"

class CLcd : public CPlainDriver {
public:
    CLcd(int id, const char* name);
    ~CLcd() override;

    int Create() override;  // both slots are the one empty operation
    int Destroy() override;

    int IsPresent();
    void LcdOn();
    void LcdOff();
    void SetBrightness(int level);

private:
    int fd_ = -1;
};
