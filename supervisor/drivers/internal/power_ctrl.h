// Power-hold line: while GPIO 363 is high the unit keeps itself powered; the
// power-off and upgrade sequences drive it low to let the unit switch off.
// No thread; created on the first power-hold call and kept to the end.
#pragma once

#include "driver_table.h"
#include "plain_driver.h"

struct BBGpio;

class CPowerCtrl : public CPlainDriver {
public:
    static constexpr int kHoldGpio = 363;

    CPowerCtrl(int id, const char* name);
    ~CPowerCtrl() override;

    int Create() override;
    int Destroy() override;

    void HoldOn();
    void HoldOff();
    void Prepare();

private:
    void ReleaseGpio();

    BBGpio* gpio_ = nullptr;
};
