/*
 * Rejects buffers under two bytes, zeroes the rest, then hands over to BBUeventReceiveChecked.
 */
#include "uevent.h"

#include <cerrno>
#include <cstring>

#include "uevent_receive.h"

int BBUeventReceive(int fd, char* buf, size_t size)
{
    if (!buf || size < 2) {
        errno = EINVAL;
        return -1;
    }
    std::memset(buf, 0, size);
    return BBUeventReceiveChecked(fd, buf, size);
}
