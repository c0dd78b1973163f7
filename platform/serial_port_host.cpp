// The sandbox's serial ports: only the pseudo-terminal of a simulated peer
// of this sandbox is ever opened (serial_port.h).
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "bbroot.h"
#include "serial_port.h"
#include "sim_serial.h"
#include "trace.h"

namespace {

int LogLevel()
{
    // Read once, at the first call; later changes to the level have no effect on this process.
    static const int level = BBDebugLevel("SERIAL");
    return level;
}

int Refuse(const char* unitPath, const char* why)
{
    BBLog(LogLevel(), 1, "[SERIAL] ", "%s: %s\n", unitPath, why);
    // Set after the log call, which may itself change errno.
    errno = ENODEV;
    return -1;
}

// Unix 98 pseudo-terminal slaves have the majors 136 to 143.
bool IsPtySlaveDevice(const struct stat& st)
{
    return S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

}  // namespace

int SerialOpen(const char* unitPath, int flags)
{
    if (!unitPath) return Refuse("(null)", "no path");
    const std::string port = SimSerialPortName(unitPath);
    if (port.empty() || unitPath[0] != '/') return Refuse(unitPath, "not a serial port of the board");
    const std::string link = BBPath(SimSerialLinkPath(port));
    struct stat st;
    if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return Refuse(unitPath, "no simulated peer");
    char target[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return Refuse(unitPath, "no simulated peer");
    target[n] = '\0';
    if (!SimSerialIsPtySlave(target)) return Refuse(unitPath, "the link leads to no pseudo-terminal");
    if (SimSerialPeerPid(port) < 0) return Refuse(unitPath, "no live peer of this sandbox holds it");
    // Opens the target that was checked, not the link, which could have been replaced since.
    const int fd = ::open(target, flags | O_NOCTTY | O_CLOEXEC);
    // Here errno stays as open set it, unlike the ENODEV of a refusal.
    if (fd < 0) return -1;
    // The earlier checks looked at names; this one looks at the device actually opened, and the
    // descriptor is closed before refusing.
    if (::fstat(fd, &st) != 0 || !IsPtySlaveDevice(st)) {
        ::close(fd);
        return Refuse(unitPath, "not a pseudo-terminal slave");
    }
    return fd;
}
