#include "power_model.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"
#include "file_write.h"
#include "supply_adc.h"

namespace {

constexpr int kAdcMax = 4095;
constexpr const char* kRearStatusPath = "/sys/devices/platform/n5/status";

// The sandbox root; "" when no cut may happen (no sandbox, or a root that is
// the host's own "/").
std::string UnitRoot()
{
    std::string root = BBRoot();
    if (root.empty() || root == "/") return std::string();
    return root;
}

// The fields of /proc/PID/stat after the command name: state, parent, group
// and the start time (field 22). False when the process is gone.
struct ProcStat {
    char state = 0;
    pid_t pgrp = 0;
    unsigned long long start = 0;
};

bool ReadProcStat(pid_t pid, ProcStat* out)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    // The command name may hold blanks and parentheses: the fields start
    // after the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    char state = 0;
    long ppid = 0, pgrp = 0;
    unsigned long long start = 0;
    if (std::sscanf(p + 1, " %c %ld %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu", &state,
                    &ppid, &pgrp, &start) != 4)
        return false;
    out->state = state;
    out->pgrp = pid_t(pgrp);
    out->start = start;
    return true;
}

bool ReadRecord(pid_t* leader, unsigned long long* start)
{
    std::string text;
    if (!BBReadFile(kUnitGroupPath, &text)) return false;
    long pid = 0;
    unsigned long long s = 0;
    if (std::sscanf(text.c_str(), "%ld %llu", &pid, &s) != 2 || pid <= 1) return false;
    *leader = pid_t(pid);
    *start = s;
    return true;
}

}  // namespace

bool PowerModelRearCameraConnected()
{
    for (int ch = 0; ch < 3; ++ch) {
        std::string text;
        if (!BBReadFile(std::string(kRearStatusPath) + std::to_string(ch), &text)) continue;
        const long status = std::strtol(text.c_str(), nullptr, 16) & 0xFF;
        if (status >= 1 && status <= 254) return true;
    }
    return false;
}

int PowerModelAdcForMillivolts(int millivolts, bool rearCamera)
{
    if (millivolts <= 0) return 0;
    int best = 0;
    int bestDiff = -1;
    for (int x = 0; x <= kAdcMax; ++x) {
        const int diff = std::abs(SupplyCorrectMillivolts(SupplyAdcMillivolts(x), rearCamera) - millivolts);
        if (bestDiff < 0 || diff < bestDiff) {
            best = x;
            bestDiff = diff;
        }
    }
    return best;
}

bool PowerModelSupplyMillivolts(int* millivolts)
{
    std::string text;
    if (!BBReadFile(kSupplyAdcPath, &text)) return false;
    const int adc = std::atoi(text.c_str());
    // A count of 0 (or none) is the driver's ADC error: no voltage.
    const int mv = adc > 0 ? SupplyCorrectMillivolts(SupplyAdcMillivolts(adc), PowerModelRearCameraConnected()) : 0;
    if (millivolts) *millivolts = mv;
    return true;
}

bool PowerModelDcPresent()
{
    int mv = 0;
    if (!PowerModelSupplyMillivolts(&mv)) return true;
    return mv > kDcOutMillivolts;
}

void PowerModelLineDriven(int pin, int level)
{
    if (pin != kPowerHoldGpio || level != 0 || UnitRoot().empty()) return;
    if (!PowerModelDcPresent()) PowerModelCut("power off");
}

int PowerModelKillUnit()
{
    if (UnitRoot().empty()) return 0;
    const pid_t group = PowerModelUnitGroup();
    if (group <= 0) return 0;
    // One signal to the group reaches every member at once, those a member
    // is forking included.
    if (getpgrp() == group && getpid() != group) setpgid(0, 0);
    return kill(-group, SIGKILL) == 0 ? 1 : 0;
}

bool PowerModelSetUnitGroup(pid_t leader)
{
    if (UnitRoot().empty() || leader <= 1) return false;
    ProcStat st;
    if (!ReadProcStat(leader, &st) || st.pgrp != leader) return false;
    // Replaced in one piece: a reader never sees half a record.
    const std::string record = std::to_string(leader) + " " + std::to_string(st.start) + "\n";
    return write_file(kUnitGroupPath, record.data(), record.size()) == 1;
}

pid_t PowerModelUnitGroup()
{
    if (UnitRoot().empty()) return -1;
    pid_t leader = 0;
    unsigned long long start = 0;
    if (!ReadRecord(&leader, &start)) return -1;
    ProcStat st;
    if (!ReadProcStat(leader, &st)) return -1;
    // A leader that ended (a zombie) no longer holds the unit; a number
    // taken again by another process has another start time.
    if (st.start != start || st.pgrp != leader || st.state == 'Z' || st.state == 'X') return -1;
    return leader;
}

void PowerModelClearUnitGroup(pid_t leader)
{
    pid_t recorded = 0;
    unsigned long long start = 0;
    if (ReadRecord(&recorded, &start) && recorded == leader) unlink(BBPath(kUnitGroupPath).c_str());
}

bool PowerModelLog(const char* event)
{
    if (UnitRoot().empty()) return false;
    std::string line = std::string(event ? event : "power off") + "\n";
    int fd = open(BBPath(kPowerLogPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = BBWriteAll(fd, line);
    fsync(fd);
    close(fd);
    return ok;
}

void PowerModelCut(const char* event)
{
    const std::string root = UnitRoot();
    if (root.empty()) return;
    PowerModelLog(event ? event : "power off");
    std::fflush(nullptr);
    PowerModelKillUnit();
    kill(getpid(), SIGKILL);
    for (;;) pause();
}
