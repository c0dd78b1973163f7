#include "power_model.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "board_io.h"

namespace {

constexpr int kAdcMax = 4095;

// The sandbox root a process must carry to belong to the unit; "" when no
// cut may happen (no sandbox, or a root that is the host's own "/").
std::string UnitRoot()
{
    std::string root = BBRoot();
    if (root.empty() || root == "/") return std::string();
    return root;
}

std::string TrimSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// True when the process's environment holds BB_ROOT=<root> (trailing slashes
// ignored). Unreadable environments (other users, exited) never match.
bool ProcessOfUnit(const char* pid, const std::string& root)
{
    std::string path = std::string("/proc/") + pid + "/environ";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string env;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            env.append(buf, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fd);
    size_t pos = 0;
    while (pos < env.size()) {
        size_t end = env.find('\0', pos);
        if (end == std::string::npos) end = env.size();
        if (env.compare(pos, 8, "BB_ROOT=") == 0 && TrimSlashes(env.substr(pos + 8, end - pos - 8)) == root)
            return true;
        pos = end + 1;
    }
    return false;
}

// Processes that stand outside the unit although they carry its BB_ROOT
// (whoever runs it and starts it again after a reboot): sim/outside.pids,
// one pid a line.
std::vector<pid_t> OutsidePids()
{
    std::vector<pid_t> pids;
    std::string text;
    if (!BBReadFile(kOutsidePidsPath, &text)) return pids;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        if (v > 1) pids.push_back(pid_t(v));
        p = end;
    }
    return pids;
}

int KillOthers(const std::string& root)
{
    DIR* dir = opendir("/proc");
    if (!dir) return 0;
    const pid_t self = getpid();
    const std::vector<pid_t> outside = OutsidePids();
    int count = 0;
    while (struct dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (!*name || std::strspn(name, "0123456789") != std::strlen(name)) continue;
        pid_t pid = pid_t(std::atol(name));
        if (pid <= 1 || pid == self) continue;
        if (std::find(outside.begin(), outside.end(), pid) != outside.end()) continue;
        if (!ProcessOfUnit(name, root)) continue;
        if (kill(pid, SIGKILL) == 0) ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

int PowerModelAdcToMillivolts(int x)
{
    if (x <= 1080) return int((x - 630) * 100 / 15.0f) + 6000;
    if (x <= 1915) return int((x - 1080) * 100 / 14.0f) + 9000;
    return int((x - 1915) * 100 / 13.5f) + 15000;
}

int PowerModelMillivoltsToAdc(int millivolts)
{
    int best = 0;
    int bestDiff = std::abs(PowerModelAdcToMillivolts(0) - millivolts);
    for (int x = 1; x <= kAdcMax; ++x) {
        int diff = std::abs(PowerModelAdcToMillivolts(x) - millivolts);
        if (diff < bestDiff) {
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
    int adc = std::atoi(text.c_str());
    int mv = adc > 0 ? PowerModelAdcToMillivolts(adc) - kSupplyDropMillivolts : 0;
    if (millivolts) *millivolts = mv < 0 ? 0 : mv;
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
    const std::string root = UnitRoot();
    if (root.empty()) return 0;
    int total = 0;
    // A process may start another while we look; a few passes catch those.
    for (int pass = 0; pass < 5; ++pass) {
        int n = KillOthers(root);
        total += n;
        if (n == 0) break;
    }
    return total;
}

bool PowerModelLog(const char* event)
{
    if (UnitRoot().empty()) return false;
    std::string line = std::string(event ? event : "power off") + "\n";
    int fd = open(BBPath(kPowerLogPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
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
