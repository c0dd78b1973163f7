/*
 * Hands the whole image to the NAND driver in one ioctl, on a descriptor opened just for it.
 */
#include "nand_boot.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int NandBootWrite(unsigned long request, const void* data, uint32_t length)
{
    const int fd = ::open("/dev/nanda", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NAND_BOOT_OPEN_FAILED;
    NAND_BOOT_WRITE arg = {data, length};
    int r = ::ioctl(fd, request, &arg);
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (r < 0) {
        errno = err;
        return -1;
    }
    return r;
}
