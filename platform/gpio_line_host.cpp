// The simulated board follows the power-hold line (power_model.h).
#include "gpio_line.h"

#include "power_model.h"

void BBGpioLineDriven(int pin, int level)
{
    PowerModelLineDriven(pin, level);
}
