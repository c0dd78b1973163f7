/*
 * Converts ADC counts to millivolts piecewise, then subtracts the input-stage offsets.
 */
#include "supply_adc.h"

int SupplyAdcMillivolts(int adc)
{
    if (adc <= 1080) return int(float((adc - 630) * 100) / 15.0f) + 6000;
    // Count 1081 gives 100 / 14 = 7.14, cut to 7, so 9007 mV.
    if (adc <= 1915) return int(float((adc - 1080) * 100) / 14.0f) + 9000;
    return int(float((adc - 1915) * 100) / 13.5f) + 15000;
}

int SupplyCorrectMillivolts(int millivolts, int rearCamUse)
{
    int v = millivolts;
    if (v > 17999) {
        v -= 400;
    } else {
        v -= 250;
        if (v <= 99) return v < 0 ? 0 : v;
    }
    if (!rearCamUse) v -= 100;
    return v < 0 ? 0 : v;
}
