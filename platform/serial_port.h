// The board's serial ports ("/dev/ttyS4" GPS, "/dev/ttyAMA2" microcontroller,
// "/dev/ttyAMA1" OBD module): open, line settings, poll, read, write, close.
//
// On the unit the port is the device itself. In host mode a port exists only
// while a simulated peer of this sandbox holds it: BB_ROOT/dev/PORT is then a
// link to the slave of a pseudo-terminal ("/dev/pts/N") whose master the
// peer holds, and BB_ROOT/sim/serial/PORT.owner holds "PID /dev/pts/N" of a
// live process of this sandbox. Anything else (no link, a link elsewhere, no
// or another owner) fails with ENODEV: no other device of the host is ever
// opened. Once open, termios, poll, read and write work as on the unit; the
// line rate and parity have no effect.
#pragma once
#include <poll.h>
#include <sys/types.h>
#include <termios.h>

// A descriptor (never the controlling terminal, closed on exec), or -1 with
// errno set.
int SerialOpen(const char* unitPath, int flags);
int SerialClose(int fd);
int SerialGetAttr(int fd, struct termios* attr);
int SerialSetAttr(int fd, int when, const struct termios* attr);
// Drops what is queued in one or both directions (TCIFLUSH, TCOFLUSH,
// TCIOFLUSH).
int SerialFlush(int fd, int queue);
// A driver's line, set at once after dropping what is queued in `flush`:
// `control` (rate, size, parity) with CLOCAL and CREAD, parity errors
// ignored, no output processing, `local` (0 raw, or ICANON), no special
// characters, reads of at least `vmin` bytes or `vtime` tenths of a second.
int SerialSetLine(int fd, speed_t speed, tcflag_t control, tcflag_t local, cc_t vmin, cc_t vtime, int flush);
// Waits up to `timeoutMs` for `events` on the port: 1 with *revents set, 0
// after the time-out or as soon as `wakeFd` (-1: none) is readable, -1 with
// errno. A port descriptor below 0 only waits. Interrupted waits resume.
int SerialPoll(int fd, short events, int timeoutMs, short* revents, int wakeFd = -1);
ssize_t SerialRead(int fd, void* buffer, size_t size);
ssize_t SerialWrite(int fd, const void* data, size_t size);
