// The simulated board's GPIO and attribute files: plain files of the sandbox
// that several processes read and write at once.
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "board_io.h"
#include "file_write.h"

namespace {

// Creates the file with `initial` unless it already exists (another process
// may have exported the pin and set it already).
bool CreateIfMissing(const std::string& unitPath, const std::string& initial)
{
    int fd = open(BBPath(BBNormalUnitPath(unitPath)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST;
    bool ok = BBWriteAll(fd, initial);
    close(fd);
    return ok;
}

}  // namespace

int GpioExport(int pin)
{
    if (pin < 0) return -1;
    const std::string dir = "/sys/class/gpio/gpio" + std::to_string(pin);
    if (!BBMakeDirs(dir)) return -1;
    if (!CreateIfMissing(dir + "/direction", "in\n")) return -1;
    if (!CreateIfMissing(dir + "/value", "0\n")) return -1;
    return 0;
}

namespace {

// Other processes read while we write: the new bytes go over the old ones,
// then the rest is cut, so that a reader never finds the file empty.
// Descriptors kept open see the new content.
bool WriteOver(const std::string& unitPath, const std::string& data, int flags)
{
    int fd = open(BBPath(BBNormalUnitPath(unitPath)).c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (fd < 0) return false;
    bool ok = BBWriteAllAt(fd, data.data(), data.size(), 0) && ftruncate(fd, off_t(data.size())) == 0;
    int saved = errno;
    if (close(fd) != 0) ok = false;
    errno = saved;
    return ok;
}

}  // namespace

bool BBWriteFile(const std::string& unitPath, const std::string& data)
{
    return WriteOver(unitPath, data, O_CREAT);
}

bool BBWriteAttribute(const std::string& unitPath, const std::string& text)
{
    // An attribute exists or the device is missing: never created.
    return WriteOver(unitPath, text, O_SYNC);
}

long BBWriteKeptAttribute(int fd, const std::string& text)
{
    // A plain file kept open would grow with every write: each value
    // replaces the last, as the kernel's attribute does. Two threads writing
    // at once must not leave the longer value's tail (or a hole).
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    ssize_t n = pwrite(fd, text.data(), text.size(), 0);
    if (n < 0) return -1;
    if (ftruncate(fd, off_t(n)) != 0) return -1;
    return long(n);
}
