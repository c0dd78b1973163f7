// Host mode: the simulated board's suspend ends with "stop".
#include "suspend.h"

#include "power_model.h"

void BBSuspendAbort(void)
{
    PowerModelSuspendAbort();
}
