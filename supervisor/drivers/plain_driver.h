// The frame of a driver with no thread of its own (the LCD, speaker,
// microphone, RTC and power-hold drivers): Enable and Disable only set the
// enabled flag and say so.
#pragma once
#include "driver_base.h"

class CPlainDriver : public CDriverBase {
public:
    int Enable() override
    {
        enabled_ = 1;
        DrvDebug(0, "enable\n");
        return 1;
    }
    int Disable() override
    {
        enabled_ = 0;
        DrvDebug(disableLevel_, "disable\n");
        return 1;
    }

protected:
    // `disableLevel`: the debug level of the "disable" line (-1: printed at
    // every level).
    explicit CPlainDriver(int disableLevel = 0) : disableLevel_(disableLevel) {}

private:
    const int disableLevel_;
};
