#include "board_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"

namespace {

std::string MapPath(const std::string& unitPath)
{
    return BBPath(BBNormalUnitPath(unitPath));
}

std::string GpioDir(int pin)
{
    return "/sys/class/gpio/gpio" + std::to_string(pin);
}

bool WriteAllAt(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = pwrite(fd, data.data() + done, data.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool WriteAllSeq(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Creates the file with `initial` unless it already exists (another process
// may have exported the pin and set it already).
bool CreateIfMissing(const std::string& unitPath, const std::string& initial)
{
    int fd = open(MapPath(unitPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST;
    bool ok = WriteAllSeq(fd, initial);
    close(fd);
    return ok;
}

}  // namespace

int GpioExport(int pin)
{
    if (pin < 0) return -1;
    const std::string dir = GpioDir(pin);
    if (BBHostMode()) {
        if (!BBMakeDirs(dir)) return -1;
        if (!CreateIfMissing(dir + "/direction", "in\n")) return -1;
        if (!CreateIfMissing(dir + "/value", "0\n")) return -1;
        return 0;
    }
    if (BBFileExists(dir + "/value")) return 0;  // exported before
    return BBWriteFile("/sys/class/gpio/export", std::to_string(pin)) ? 0 : -1;
}

int GpioSetDirection(int pin, int output)
{
    if (pin < 0) return -1;
    return BBWriteFile(GpioDir(pin) + "/direction", output ? "out\n" : "in\n") ? 0 : -1;
}

int GpioSetValue(int pin, int value)
{
    if (pin < 0) return -1;
    return BBWriteFile(GpioDir(pin) + "/value", value ? "1\n" : "0\n") ? 0 : -1;
}

int GpioGetValue(int pin)
{
    if (pin < 0) return -1;
    std::string text;
    if (!BBReadFile(GpioDir(pin) + "/value", &text)) return -1;
    size_t k = text.find_first_not_of(" \t");
    if (k == std::string::npos) return -1;
    if (text[k] == '0') return 0;
    if (text[k] == '1') return 1;
    return -1;
}

bool BBReadFile(const std::string& unitPath, std::string* out)
{
    int fd = open(MapPath(unitPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    char buf[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            ok = n == 0;
            break;
        }
    }
    close(fd);
    if (ok && out) *out = data;
    return ok;
}

bool BBWriteFile(const std::string& unitPath, const std::string& data)
{
    const std::string path = MapPath(unitPath);
    if (!BBHostMode()) {
        // A kernel attribute takes one write on a truncating open, as echo does.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = WriteAllSeq(fd, data);
        if (close(fd) != 0) ok = false;
        return ok;
    }
    // The simulated board is read by other processes while we write: write
    // the new bytes over the old ones, then cut the rest, so that a reader
    // never finds the file empty. Descriptors kept open see the new content.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAllAt(fd, data) && ftruncate(fd, off_t(data.size())) == 0;
    int saved = errno;
    if (close(fd) != 0) ok = false;
    errno = saved;
    return ok;
}

bool BBReadInt(const std::string& unitPath, long* value)
{
    std::string text;
    if (!BBReadFile(unitPath, &text)) return false;
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    // Only whitespace may follow the number ("45000\n").
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end) return false;
    if (value) *value = v;
    return true;
}

bool BBWriteInt(const std::string& unitPath, long value)
{
    return BBWriteFile(unitPath, std::to_string(value) + "\n");
}

bool BBFileExists(const std::string& unitPath)
{
    struct stat st;
    return ::stat(MapPath(unitPath).c_str(), &st) == 0;
}

bool BBMakeDirs(const std::string& unitPath)
{
    const std::string path = MapPath(unitPath);
    if (path.empty()) return false;
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        const std::string part = path.substr(0, pos);
        struct stat st;
        if (part.empty() || (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            if (pos == std::string::npos) break;
            continue;
        }
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
