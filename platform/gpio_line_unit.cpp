// On the unit the board's hardware holds or cuts the power itself.
#include "gpio_line.h"

void BBGpioLineDriven(int pin, int level)
{
    (void)pin;
    (void)level;
}
