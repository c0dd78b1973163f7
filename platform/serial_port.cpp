// What the unit and the host share of the serial ports: once a port is open
// it is a terminal device either way.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "serial_port.h"

int SerialClose(int fd)
{
    // A negative descriptor returns -1 without a system call, so errno keeps its old value.
    return fd >= 0 ? ::close(fd) : -1;
}

int SerialGetAttr(int fd, struct termios* attr)
{
    return ::tcgetattr(fd, attr);
}

int SerialSetAttr(int fd, int when, const struct termios* attr)
{
    return ::tcsetattr(fd, when, attr);
}

int SerialFlush(int fd, int queue)
{
    return ::tcflush(fd, queue);
}

int SerialSetLine(int fd, speed_t speed, tcflag_t control, tcflag_t local, cc_t vmin, cc_t vtime, int flush)
{
    struct termios line;
    std::memset(&line, 0, sizeof line);
    line.c_cflag = speed | control | CLOCAL | CREAD;
    line.c_iflag = IGNPAR;
    line.c_oflag = 0;
    line.c_lflag = local;
    // VMIN and VTIME live in the same array, so they are set after this loop or it would overwrite
    // them.
    for (cc_t& c : line.c_cc) c = _POSIX_VDISABLE;
    line.c_cc[VMIN] = vmin;
    line.c_cc[VTIME] = vtime;
    cfsetispeed(&line, speed);
    cfsetospeed(&line, speed);
    SerialFlush(fd, flush);
    return SerialSetAttr(fd, TCSANOW, &line);
}

int SerialPoll(int fd, short events, int timeoutMs, short* revents, int wakeFd)
{
    // poll skips negative descriptors, so an absent port or wakeFd needs no special case.
    struct pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, 2, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (revents) *revents = r > 0 ? p[0].revents : 0;
    if (r < 0) return -1;
    // When only wakeFd fired, r is 1 but the port's revents is 0, giving 0; a hang-up or error on
    // the port gives 1 even if not asked for.
    return r > 0 && p[0].revents != 0 ? 1 : 0;
}

ssize_t SerialRead(int fd, void* buffer, size_t size)
{
    ssize_t n;
    do {
        // Only interruption is retried; a short count or 0 goes back to the caller.
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t SerialWrite(int fd, const void* data, size_t size)
{
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}
