// On the unit the board's hardware holds or cuts the power itself.
#include "power_model.h"

void PowerModelLineDriven(int pin, int level)
{
    (void)pin;
    (void)level;
}
