// The unit's serial ports are its devices.
#include <fcntl.h>

#include "serial_port.h"

int SerialOpen(const char* unitPath, int flags)
{
    return ::open(unitPath, flags | O_NOCTTY | O_CLOEXEC);
}
