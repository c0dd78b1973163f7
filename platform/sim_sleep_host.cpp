// The simulated board's interrupt counts, the G-sensor's motion interrupt and
// the record of a pending suspend (sim_sleep.h).
#include "sim_sleep.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "file_write.h"

namespace {

// Holds an flock on a file or directory for its lifetime.
class FileLock {
public:
    // Blocks until the lock is exclusive; a signal that interrupts the wait only restarts it.
    FileLock(const std::string& path, int flags)
    {
        fd_ = open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FileLock()
    {
        // Closing the descriptor releases the flock, so there is no separate unlock.
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor twice and end the lock early.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The line of `name` in the interrupts text: the start of its count and the
// count's length; false when there is none. A line names its interrupt as
// its last word.
bool FindCount(const std::string& text, const char* name, size_t* start, size_t* length)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        size_t last = line.find_last_not_of(" \t");
        // The blank before the last word, or npos when the line is a single word. In that case
        // last - first below wraps to last + 1, which is the whole word's length.
        size_t first = last == std::string::npos ? last : line.find_last_of(" \t", last);
        const std::string word =
            last == std::string::npos ? "" : line.substr(first == std::string::npos ? 0 : first + 1, last - first);
        const size_t colon = line.find(':');
        // The header line has no colon, so its "CPU0" is not taken for an interrupt.
        if (word == name && colon != std::string::npos) {
            // Starting at the colon passes over the interrupt's own number: in " 45:  7  gpio-int
            // gsensor" the digit found is the 7, not the 45.
            size_t d = line.find_first_of("0123456789", colon);
            if (d == std::string::npos) return false;
            size_t e = line.find_first_not_of("0123456789", d);
            if (e == std::string::npos) e = line.size();
            *start = pos + d;
            *length = e - d;
            return true;
        }
        pos = end + 1;
    }
    return false;
}

// The G-sensor chips whose motion interrupt the board models.
struct WakeChip {
    // Also names the chip's file in the bus directory: 0x18 gives "/0x18".
    int address;
    int idReg;
    int idValue;
    int armReg;
    // Compared with the whole register byte, so other bits set beside these count as not armed.
    int armValue;
    int statusReg;
    int statusValue;
};
// PresentChip tries these in order and the first id match wins. The entries at 0x27 and 0x26
// differ only in their address.
const WakeChip kWakeChips[] = {
    {0x18, 0x00, 0xFA, 0x17, 0x07, 0x09, 0x02},  // BMA253
    {0x27, 0x01, 0x13, 0x16, 0x07, 0x09, 0x04},  // DA280S
    {0x26, 0x01, 0x13, 0x16, 0x07, 0x09, 0x04},  // DA280
    {0x4C, 0x18, 0xA0, 0x07, 0x81, 0x14, 0x01},  // MC3416P
};
const char kGsensorBus[] = "/dev/i2c-3";

std::string ChipPath(int address)
{
    char name[16];
    std::snprintf(name, sizeof name, "/0x%02x", address);
    return BBPath(std::string(kGsensorBus) + name);
}

// A chip's register is the byte at that offset in its file. The -1 for a missing file or a short
// read lies outside 0 to 255, so it cannot match an id or an arm value.
int ReadReg(const std::string& path, int reg)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    unsigned char b = 0;
    const ssize_t n = pread(fd, &b, 1, reg);
    close(fd);
    return n == 1 ? b : -1;
}

bool WriteReg(const std::string& path, int reg, int value)
{
    // Opened without O_CREAT: writing to an absent chip fails instead of making one appear on the
    // bus.
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const unsigned char b = static_cast<unsigned char>(value);
    const ssize_t n = pwrite(fd, &b, 1, reg);
    close(fd);
    return n == 1;
}

// The chip present on the bus; the caller holds the bus lock.
const WakeChip* PresentChip()
{
    for (const WakeChip& c : kWakeChips)
        if (ReadReg(ChipPath(c.address), c.idReg) == c.idValue) return &c;
    return nullptr;
}

}  // namespace

long SimInterruptCount(const char* name)
{
    if (!name) return -1;
    std::string text;
    if (!BBReadFile(kSimInterruptsPath, &text)) return -1;
    size_t start = 0, length = 0;
    if (!FindCount(text, name, &start, &length)) return -1;
    return std::strtol(text.substr(start, length).c_str(), nullptr, 10);
}

bool SimInterruptAdd(const char* name)
{
    if (!name) return false;
    // Held from the read to the replacement: two writers that both read 7 would otherwise both
    // write 8, and one interrupt would be lost.
    FileLock lock(BBPath("/sim/interrupts.lock"), O_RDWR | O_CREAT);
    std::string text;
    if (!BBReadFile(kSimInterruptsPath, &text)) return false;
    size_t start = 0, length = 0;
    if (!FindCount(text, name, &start, &length)) return false;
    const long count = std::strtol(text.substr(start, length).c_str(), nullptr, 10) + 1;
    // The count stays right-aligned in its column while it fits.
    std::string digits = std::to_string(count);
    // A longer number takes over blanks on its left. Going from 9 to 10 widens the field from one
    // to two and eats one space, so the columns after it stay put. With no blank left, the line
    // grows.
    size_t from = start, width = length;
    while (from > 0 && text[from - 1] == ' ' && digits.size() > width) {
        --from;
        ++width;
    }
    // Only a count stored with leading zeros gets here: "009" becomes " 10".
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    text.replace(from, width, digits);
    BBReplaceOptions board;
    board.durable = false;
    return BBReplaceFile(BBPath(kSimInterruptsPath), text, board);
}

bool SimGsensorWakeArmed()
{
    // The lock is on the bus directory itself and covers both the search for the chip and the read
    // of its arm register.
    FileLock bus(BBPath(kGsensorBus), O_RDONLY | O_DIRECTORY);
    const WakeChip* chip = PresentChip();
    return chip && ReadReg(ChipPath(chip->address), chip->armReg) == chip->armValue;
}

bool SimGsensorWakeInterrupt()
{
    {
        // The arm check and the latch share one hold of the bus lock. The inner block then ends it
        // before SimInterruptAdd takes the interrupts lock, so the two are not nested here and
        // need no locking order.
        FileLock bus(BBPath(kGsensorBus), O_RDONLY | O_DIRECTORY);
        const WakeChip* chip = PresentChip();
        if (!chip || ReadReg(ChipPath(chip->address), chip->armReg) != chip->armValue) return false;
        // Latched before the count rises, so a reader that notices the new count can already find
        // the status.
        WriteReg(ChipPath(chip->address), chip->statusReg, chip->statusValue);
    }
    return SimInterruptAdd("gsensor");
}

void SimGsensorClearWakeStatus()
{
    FileLock bus(BBPath(kGsensorBus), O_RDONLY | O_DIRECTORY);
    // Only the status register is zeroed. The arm register keeps its value, so the next shock
    // still counts.
    if (const WakeChip* chip = PresentChip()) WriteReg(ChipPath(chip->address), chip->statusReg, 0);
}

bool SimSuspendPending(SimSuspend* out)
{
    std::string text;
    if (!BBReadFile(kSimSuspendPath, &text)) return false;
    SimSuspend s;
    long pid = 0;
    // All four fields must parse. Process ids up to 1 are refused because kill treats 0 and
    // negative numbers as process groups, and 1 is init, which would seem a living writer.
    if (std::sscanf(text.c_str(), "%ld %lf %lld %lld", &pid, &s.physicalStart, &s.wallStart, &s.periodMs) != 4 ||
        pid <= 1)
        return false;
    // Signal 0 below only tests for existence. An error other than ESRCH, such as EPERM, means the
    // process is there, so the suspend still counts as pending.
    s.pid = pid_t(pid);
    // A writer that is gone (killed while suspended) holds no suspend.
    if (kill(s.pid, 0) != 0 && errno == ESRCH) return false;
    if (out) *out = s;
    return true;
}

bool SimSuspendRequestWake(const std::string& source)
{
    // With no suspend pending, no wake file is written.
    if (!SimSuspendPending()) return false;
    BBReplaceOptions board;
    board.durable = false;
    return BBReplaceFile(BBPath(kSimWakePath), source + "\n", board);
}
