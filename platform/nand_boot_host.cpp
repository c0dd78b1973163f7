/*
 * Plays the NAND driver's part with sandbox files. A request first needs the device to open, then
 * is noted in the call log, and only then is refused if it is unknown or its area is listed as
 * failing. Refused requests therefore appear in the log, but one without a device does not.
 */
#include "nand_boot.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"

namespace {

const char kFailList[] = "/sim/nand/fail";

bool Listed(const std::string& target)
{
    std::string list;
    // Without a list file no area fails.
    if (!BBReadFile(kFailList, &list)) return false;
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        // Trims blanks and a carriage return: in " boot0\r" begin is 1 and end is 5, so the five
        // characters "boot0" are compared. Blank lines are skipped.
        const size_t end = line.find_last_not_of(" \t\r");
        if (end == std::string::npos) continue;
        const size_t begin = line.find_first_not_of(" \t");
        if (line.compare(begin, end - begin + 1, target) == 0) return true;
    }
    return false;
}

void NoteCall(unsigned long request, uint32_t length)
{
    char line[64];
    std::snprintf(line, sizeof line, "nand-boot 0x%lX %u\n", request, unsigned(length));
    // Appends, so earlier notes stay; a log that cannot be opened does not change the request's
    // result.
    const int fd = ::open(BBPath("/sim/calls.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = line;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

}  // namespace

int NandBootWrite(unsigned long request, const void* data, uint32_t length)
{
    const char* area = request == NAND_BOOT_REQUEST_BOOT0   ? "boot0"
                       : request == NAND_BOOT_REQUEST_UBOOT ? "uboot"
                                                            : nullptr;
    // The device is opened as on the unit, so that a sandbox without it
    // fails the same way.
    const int fd = ::open(BBPath("/dev/nanda").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NAND_BOOT_OPEN_FAILED;
    ::close(fd);
    NoteCall(request, length);
    if (!area) {
        errno = EINVAL;
        return -1;
    }
    if (Listed(area)) {
        errno = EIO;
        return -1;
    }
    if (!write_file(std::string("/sim/nand/") + area, static_cast<const char*>(data), length)) return -1;
    return 0;
}
