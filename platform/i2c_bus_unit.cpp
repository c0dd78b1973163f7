/*
 * Hands each bus call straight to the character device, passing back its result and errno; a null
 * path fails with EINVAL first.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "i2c_bus.h"

int BBI2cOpen(const char* devicePath)
{
    if (!devicePath) {
        errno = EINVAL;
        return -1;
    }
    return open(devicePath, O_RDWR | O_CLOEXEC);
}

int BBI2cTransfer(int fd, struct i2c_rdwr_ioctl_data* data)
{
    return ioctl(fd, I2C_RDWR, data);
}

int BBI2cClose(int fd)
{
    return close(fd);
}
