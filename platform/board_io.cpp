/*
 * Reads and writes small value files at unit paths, and builds the GPIO calls on them: a pin's
 * level and direction are text in two files under its own directory. Each path is folded and
 * mapped just before it is used, so callers pass unit paths throughout. The pin calls here create
 * no directory, so GpioExport comes first.
 */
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

// BBPath changes nothing on the unit, so the folding is done here for both builds.
std::string MapPath(const std::string& unitPath)
{
    return BBPath(BBNormalUnitPath(unitPath));
}

std::string GpioDir(int pin)
{
    return "/sys/class/gpio/gpio" + std::to_string(pin);
}

}  // namespace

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
    // Only the first character after blanks counts, so "1\n" reads as 1; an empty file or other
    // text is an error, not level 0.
    size_t k = text.find_first_not_of(" \t");
    if (k == std::string::npos) return -1;
    if (text[k] == '0') return 0;
    if (text[k] == '1') return 1;
    return -1;
}

// Reads until end of file instead of asking for the size, which sysfs files do not report
// truthfully.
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
            // Zero bytes is the end of the file; a negative count is a real error, since
            // interrupted reads were retried above.
            ok = n == 0;
            break;
        }
    }
    close(fd);
    // *out changes only on full success; a null out just tests that the file can be read.
    if (ok && out) *out = data;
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
    // No digits, or a number too large for long, is a failure, and *value keeps what it had.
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
    // Makes one level per pass: "/a/b" tries "/a", then "/a/b". Starting at 1 skips the leading
    // slash.
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        const std::string part = path.substr(0, pos);
        struct stat st;
        if (part.empty() || (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            if (pos == std::string::npos) break;
            continue;
        }
        // Another process may create the directory between the stat and this call, so EEXIST is no
        // failure.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    // EEXIST also comes back for a plain file of that name, so the result is checked once more.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int BBOpenKeptAttribute(const std::string& unitPath)
{
    return open(MapPath(unitPath).c_str(), O_RDWR | O_CLOEXEC);
}
