// The board's measurement of its supply: the ADC count of the supply's
// divider (gpadc channel 1, "/sys/devices/platform/gpadc_iio/gp1data") as
// millivolts at the divider, and the correction for the input stage that the
// battery driver applies. The simulated board (bbsim volt, the power model)
// inverts the same arithmetic, so a voltage set there reads back as itself.
#pragma once

// Millivolts at the divider for an ADC count, on the board's three segments
// (integer arithmetic but for one single-precision division, truncated).
int SupplyAdcMillivolts(int adc);
// The input stage: 400 mV less above 17999 mV, otherwise 250 mV less (a
// result of 99 mV or less is final); then 100 mV less without a rear camera
// in use. Never below 0.
int SupplyCorrectMillivolts(int millivolts, int rearCamUse);
