// The unit's GPIO and attribute files are the kernel's.
#include <fcntl.h>
#include <unistd.h>

#include "board_io.h"
#include "file_write.h"

int GpioExport(int pin)
{
    if (pin < 0) return -1;
    if (BBFileExists("/sys/class/gpio/gpio" + std::to_string(pin) + "/value")) return 0;  // exported before
    return BBWriteFile("/sys/class/gpio/export", std::to_string(pin)) ? 0 : -1;
}

bool BBWriteFile(const std::string& unitPath, const std::string& data)
{
    // A kernel attribute takes one write on a truncating open, as echo does.
    int fd = open(BBNormalUnitPath(unitPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = BBWriteAll(fd, data);
    if (close(fd) != 0) ok = false;
    return ok;
}

bool BBWriteAttribute(const std::string& unitPath, const std::string& text)
{
    int fd = open(BBNormalUnitPath(unitPath).c_str(), O_WRONLY | O_SYNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = BBWriteAll(fd, text);
    if (close(fd) != 0) ok = false;
    return ok;
}

long BBWriteKeptAttribute(int fd, const std::string& text)
{
    // A sysfs attribute takes its value from one write at any offset.
    return long(write(fd, text.data(), text.size()));
}
