// The simulated board's I2C buses: register files of the sandbox (i2c_bus.h).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "bbroot.h"
#include "i2c_bus.h"
#include "sim_rtc.h"

namespace {

constexpr int kChipSize = 256;

// Register pointers of the register chips, by bus directory and address; they
// live as long as the process, as a chip's pointer lives while it is powered.
// The lock also keeps each transfer whole among this process's threads.
using ChipKey = std::tuple<dev_t, ino_t, int>;
std::mutex g_pointerLock;
std::map<ChipKey, int> g_pointers;

// A small file of the bus directory ("direct", "clock"); false when missing.
bool ReadBusFile(int busFd, const char* name, char* buf, size_t size)
{
    int fd = openat(busFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, buf, size - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    return true;
}

bool DirectChip(int busFd, int addr)
{
    char buf[512];
    if (!ReadBusFile(busFd, "direct", buf, sizeof buf)) return false;
    char* save = nullptr;
    for (char* word = strtok_r(buf, " \t\r\n,", &save); word; word = strtok_r(nullptr, " \t\r\n,", &save)) {
        if (std::strtol(word, nullptr, 0) == addr) return true;
    }
    return false;
}

// The clock chip's time address, named in the bus file "clock" by a line
// "ADDR s35390a".
bool ClockChip(int busFd, int addr)
{
    char buf[512];
    if (!ReadBusFile(busFd, "clock", buf, sizeof buf)) return false;
    char* save = nullptr;
    for (char* line = strtok_r(buf, "\n", &save); line; line = strtok_r(nullptr, "\n", &save)) {
        char name[32] = {};
        char chip[32] = {};
        if (std::sscanf(line, "%31s %31s", name, chip) == 2 && std::strtol(name, nullptr, 0) == addr &&
            std::strcmp(chip, "s35390a") == 0)
            return true;
    }
    return false;
}

// Reads `len` bytes from `offset` on, wrapping at the chip size; bytes the
// file does not hold read as 0.
bool ChipRead(int fd, int offset, uint8_t* buf, int len, bool wrap)
{
    for (int i = 0; i < len; ++i) {
        off_t at = wrap ? off_t((offset + i) % kChipSize) : off_t(offset + i);
        ssize_t n = pread(fd, &buf[i], 1, at);
        if (n < 0) return false;
        if (n == 0) buf[i] = 0;
    }
    return true;
}

bool ChipWrite(int fd, int offset, const uint8_t* buf, int len, bool wrap)
{
    for (int i = 0; i < len; ++i) {
        off_t at = wrap ? off_t((offset + i) % kChipSize) : off_t(offset + i);
        if (pwrite(fd, &buf[i], 1, at) != 1) return false;
    }
    return true;
}

int HostOpen(const char* devicePath)
{
    // The bus is a directory of the sandbox; nothing outside it is opened.
    return open(BBPath(devicePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// One message on one chip. Returns false with errno set.
bool HostMessage(int busFd, const struct stat& bus, const struct i2c_msg& msg)
{
    if (msg.addr > 0x7F || (msg.len > 0 && !msg.buf)) {
        errno = EINVAL;
        return false;
    }
    char name[8];
    std::snprintf(name, sizeof name, "0x%02x", unsigned(msg.addr));
    const bool read = (msg.flags & I2C_M_RD) != 0;
    int fd = openat(busFd, name, (read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        errno = ENXIO;  // no chip answers at this address
        return false;
    }
    bool ok = true;
    if (DirectChip(busFd, msg.addr) && ClockChip(busFd, msg.addr)) {
        ok = read ? SimRtcReadTime(fd, msg.buf, msg.len) : SimRtcWriteTime(busFd, msg.addr, fd, msg.buf, msg.len);
    } else if (DirectChip(busFd, msg.addr)) {
        ok = read ? ChipRead(fd, 0, msg.buf, msg.len, false) : ChipWrite(fd, 0, msg.buf, msg.len, false);
    } else {
        int& pointer = g_pointers[ChipKey(bus.st_dev, bus.st_ino, msg.addr)];
        if (read) {
            ok = ChipRead(fd, pointer, msg.buf, msg.len, true);
            pointer = (pointer + msg.len) % kChipSize;
        } else if (msg.len > 0) {
            pointer = msg.buf[0];
            ok = ChipWrite(fd, pointer, msg.buf + 1, msg.len - 1, true);
            pointer = (pointer + msg.len - 1) % kChipSize;
        }
    }
    int saved = errno;
    close(fd);
    if (!ok) errno = saved ? saved : EIO;
    return ok;
}

int HostTransfer(int busFd, struct i2c_rdwr_ioctl_data* data)
{
    if (!data || (data->nmsgs > 0 && !data->msgs) || data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
        errno = EINVAL;
        return -1;
    }
    struct stat bus;
    if (fstat(busFd, &bus) != 0 || !S_ISDIR(bus.st_mode)) {
        errno = ENOTTY;
        return -1;
    }
    // A combined transfer holds the bus from its first message to its last,
    // as the adapter does: no other transfer, from this process or another,
    // moves a chip's register pointer in between.
    std::lock_guard<std::mutex> lock(g_pointerLock);
    flock(busFd, LOCK_EX);
    int rc = int(data->nmsgs);
    for (unsigned i = 0; i < data->nmsgs && rc >= 0; ++i) {
        if (!HostMessage(busFd, bus, data->msgs[i])) rc = -1;
    }
    int saved = errno;
    flock(busFd, LOCK_UN);
    errno = saved;
    return rc;
}

}  // namespace

int BBI2cOpen(const char* devicePath)
{
    if (!devicePath) {
        errno = EINVAL;
        return -1;
    }
    return HostOpen(devicePath);
}

int BBI2cTransfer(int fd, struct i2c_rdwr_ioctl_data* data)
{
    return HostTransfer(fd, data);
}

int BBI2cClose(int fd)
{
    return close(fd);
}
