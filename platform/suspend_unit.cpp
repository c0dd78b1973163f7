// The unit: a suspend is the kernel's and cannot be ended from a program.
#include "suspend.h"

void BBSuspendAbort(void) {}
