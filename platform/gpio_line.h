// What the board does when a GPIO pin is driven. On the unit the hardware
// does it all (the power-hold line holds or cuts the supply itself); on the
// host the simulated board's power model follows the line (power_model.h).
#pragma once

// Called by the platform's GPIO calls whenever a pin is driven.
void BBGpioLineDriven(int pin, int level);
