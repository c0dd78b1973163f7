/*
 * Starts the unit's companion programs from the program directory, remembers their process ids in
 * a fixed table, and at shutdown ends them before the drivers, timers and message queues are
 * released. AppSetBinPath has to run first, because Launch, which the start functions go through,
 * refuses to work without a directory. The table is changed only under g_childLock, and ended
 * children are cleared from it whenever a program is launched or looked up. The start type,
 * upgrade and init modes are plain flags kept here; the init mode changes how velmo is started,
 * and a positive start type brings up quonta.
 */
#include "app_process.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app_device.h"
#include "app_drivers.h"
#include "app_log.h"
#include "app_state.h"
#include "bbroot.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "ipc_service.h"
#include "process.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

constexpr const char* kDefaultBinPath = "/mnt/blackbox/bin/";
constexpr const char* kGpsPort = "/dev/ttyS4";
constexpr int kCommandSize = 128;

// Held while the two forms of the path are set or copied together; the mode flags below are
// atomics and are used without it.
std::mutex g_processLock;           // bin path and mode flags
char g_binPath[APP_BIN_PATH_SIZE];  // as the unit names it
std::string g_binDir;               // the same as this process opens it
int g_chipId = 0;
std::atomic<int> g_startType{0};
std::atomic<int> g_upgradeMode{0};
std::atomic<int> g_initMode{0};

struct Child {
    // Launch cuts longer names to 15 characters, after which the comparison with the full name no
    // longer matches; keep program names within that.
    char name[16];
    // 0 marks a free slot. It is written under g_childLock but atomic, because AppChildPids and
    // AppReleaseServices read it without the lock.
    std::atomic<pid_t> pid{0};
};
std::mutex g_childLock;
Child g_children[kAppMaxChildren];

// "a/./b/../c" -> "a/c" for an absolute path; repeated slashes folded.
std::string NormalPath(const std::string& path)
{
    // Works on the text alone and does not resolve symbolic links. A ".." at the root is dropped,
    // the result has no trailing slash, and a path with nothing left becomes "/".
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

int ReapLocked()
{
    int reaped = 0;
    for (Child& c : g_children) {
        pid_t pid = c.pid.load();
        if (pid <= 0) continue;
        int status = 0;
        // The caller holds g_childLock. WNOHANG answers 0 for a child that still runs, so this
        // never blocks. ECHILD means there is no such child left to wait for, and the slot is
        // freed then too.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (r == pid && WIFSIGNALED(status))
                AppLog(0, "%s(pid %d) ended by signal %d\n", c.name, int(pid), WTERMSIG(status));
            else if (r == pid)
                AppLog(0, "%s(pid %d) ended, status %d\n", c.name, int(pid), WEXITSTATUS(status));
            c.pid = 0;
            ++reaped;
        }
    }
    return reaped;
}

// Starts `name` from the program directory with `args`; `shown` is the
// command as it is logged.
int Launch(const char* name, const std::vector<std::string>& args, const char* shownFormat, const char* shownExtra)
{
    std::string dir, hostDir;
    {
        std::lock_guard<std::mutex> lock(g_processLock);
        dir = g_binPath;
        hostDir = g_binDir;
    }
    if (dir.empty()) {
        AppLog(-1, "%s not started: no program directory\n", name);
        return 0;
    }
    char shown[kCommandSize];
    int n = std::snprintf(shown, sizeof shown, shownFormat, dir.c_str(), name, shownExtra);
    // The text is only logged, yet one of more than 127 characters prevents the start. Formats
    // without a third %s simply ignore shownExtra.
    if (n < 0 || n >= kCommandSize) {
        AppLog(-1, "%s not started: command too long(%d/%d)\n", name, n, kCommandSize - 1);
        return 0;
    }
    std::string path = hostDir;
    // The default directory is stored with a trailing slash, one taken from argv[0] without.
    if (path.back() != '/') path += '/';
    path += name;

    // Held from the search to the storing of the pid, so two threads cannot both find a program
    // absent and start it twice. Reaping first keeps an ended child from counting as already
    // started.
    std::lock_guard<std::mutex> lock(g_childLock);
    ReapLocked();
    Child* free = nullptr;
    for (Child& c : g_children) {
        pid_t pid = c.pid.load();
        if (pid > 0 && std::strcmp(c.name, name) == 0) {
            AppLog(0, "%s already started(pid %d)\n", name, int(pid));
            return 0;
        }
        if (pid <= 0 && !free) free = &c;
    }
    AppLog(0, "%s\n", shown);
    std::vector<std::string> argv;
    argv.push_back(path);
    for (const auto& a : args) argv.push_back(a);
    pid_t pid = BBSpawn(path, argv);
    if (pid <= 0) return 0;
    // With a full table the program runs and 1 is returned, but AppChildPid will not find it.
    if (free) {
        // The name is filled in before the pid, so a reader without the lock that sees a pid above
        // 0 also sees its name.
        std::snprintf(free->name, sizeof free->name, "%s", name);
        free->pid = pid;
    } else {
        AppLog(-1, "%s(pid %d) started, but no room to remember it\n", name, int(pid));
    }
    return 1;
}

}  // namespace

void AppSetBinPath(const char* argv0)
{
    std::lock_guard<std::mutex> lock(g_processLock);
    std::memset(g_binPath, 0, sizeof g_binPath);
    g_binDir.clear();
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const std::string arg = argv0 ? argv0 : "";
    std::string dir;
    const size_t slash = arg.rfind('/');
    // "./tarsk" started in /mnt/a gives "/mnt/a/." and, normalised, "/mnt/a". A bare "tarsk" holds
    // no directory, so the default one is used.
    if (slash != std::string::npos) {
        dir = arg.substr(0, slash);
        // A relative start ("./tarsk", "../bin/tarsk") is anchored at the
        // working directory so the path stays right after a chdir.
        if (dir.empty() || dir[0] != '/') dir = std::string(cwd) + "/" + dir;
        dir = NormalPath(dir);
    } else {
        dir = BBPath(kDefaultBinPath);
        if (dir.back() != '/') dir += '/';
    }
    const std::string unitDir = BBUnitPath(dir);
    // Both forms were emptied above and stay so here, which makes Launch refuse every start rather
    // than use a cut path.
    if (unitDir.size() >= sizeof g_binPath) {
        AppLog(-1, "App Curr Path too long(%zu/%zu):%s\n", unitDir.size(), sizeof g_binPath - 1, unitDir.c_str());
        return;
    }
    std::memcpy(g_binPath, unitDir.c_str(), unitDir.size() + 1);
    g_binDir = dir;
    AppLog(-1, "App Curr Path:%s(%s, %s)\n", g_binPath, BBUnitPath(cwd).c_str(), BBUnitPath(arg).c_str());
}

const char* AppGetBinPath(void)
{
    return g_binPath;
}

void AppSetModelName(void)
{
    AppLog(-1, "MODEL : %s(%s)\n", AppGetModelName(), AppGetModelName());
}

void AppSetChipID(void)
{
    g_chipId = 2;
    AppLog(-1, "AppSetChipID : %d\n", g_chipId);
}

int AppGetChipID(void)
{
    return g_chipId;
}

int AppRunQuonta(void)
{
    return Launch("quonta", {}, "%s/%s &", "");
}

int AppRunQuontaFactory(void)
{
    // The arguments stand twice, once for the program and once in the logged text; change both
    // together.
    return Launch("quonta", {"-r2", "-c2", "-f1"}, "%s/%s -r2 -c2 -f1 &", "");
}

int AppRunZorail(void)
{
    // The network state and the Wi-Fi power are reset even if zorail turns out to be running and 0
    // is returned. A missing driver is logged but does not prevent the start.
    if (GetDriver(DRIVER_ID_WIFI)) {
        g_tarskInfo.network = 0;
        g_tarskInfo.server = 0;
        AppWifiDriverPowerOff();
        AppLedSetWifiStatus(0);
    } else {
        AppLog(-1, "wifiDrv is NULL, call DeviceDrvInit() first!\n");
    }
    if (AppIsRunning("zorail") != -1) return 0;
    return Launch("zorail", {}, "%s/%s &", "");
}

int AppRunFenwik(void)
{
    return Launch("fenwik", {}, "%s/%s &", "");
}

int AppRunVelmo(void)
{
    const std::string model = AppGetModelName();
    // The init mode is read at this moment, so AppSetInitMode must come before this call to have
    // an effect.
    if (AppGetInitMode() > 0)
        return Launch("velmo", {"-n" + model, "-sINITPOWERON"}, "%s/%s -n%s -sINITPOWERON &", model.c_str());
    return Launch("velmo", {"-n" + model, "-sPOWERON"}, "%s/%s -n%s -sPOWERON &", model.c_str());
}

void AppSetStartType(int type)
{
    // Zero and negative types are stored as 0 and start nothing; quonta is not stopped by them.
    if (type <= 0) {
        g_startType = 0;
        return;
    }
    g_startType = type;
    if (AppIsRunning("quonta") >= 0) return;
    AppLog(0, "TARSK run QUONTA.\n");
    AppRunQuonta();
}

int AppGetStartType(void)
{
    return g_startType.load();
}

void AppSetUpgradeMode(void)
{
    g_upgradeMode = 1;
}

int AppIsUpgradeMode(void)
{
    return g_upgradeMode.load();
}

void AppSetInitMode(int mode)
{
    g_initMode = mode;
}

int AppGetInitMode(void)
{
    return g_initMode.load();
}

void AppDisableGpsEcho(void)
{
    char command[kCommandSize];
    // With echo on, the terminal driver would send received characters back out through the port.
    std::snprintf(command, sizeof command, "stty -F %s -echo -echoe -echok -echoctl -echoke", kGpsPort);
    AppLog(0, "Disable GPS Echo : %s\n", command);
    BBSystem(command);
}

int AppKillQuonta(void)
{
    KillApp("quonta", AppIsRunning("quonta"));
    return 1;
}

void AppReleaseServices(void)
{
    std::puts("TARSK kill FENWIK.");
    KillApp("fenwik", AppIsRunning("fenwik"));
    std::puts("TARSK kill ZORAIL.");
    KillApp("zorail", AppIsRunning("zorail"));
    // Whatever else was started from here goes too.
    for (Child& c : g_children) {
        pid_t pid = c.pid.load();
        if (pid > 0 && AppIsRunning(c.name) >= 0) KillApp(c.name, pid);
    }
    // Collects those children that have ended by now; it does not wait for the others.
    AppReapChildren();
    DeviceDrvStop();
    TimerDestroy();
    IPCMessageRemove();
    SystemMessageRemove();
}

int AppReapChildren(void)
{
    std::lock_guard<std::mutex> lock(g_childLock);
    return ReapLocked();
}

int AppChildPids(pid_t* pids, int max)
{
    int n = 0;
    // Neither locks nor reaps, so a child that has just ended may still be listed. Pids beyond
    // `max` are left out, and the count returned never exceeds it.
    for (Child& c : g_children) {
        pid_t pid = c.pid.load();
        if (pid > 0 && n < max) pids[n++] = pid;
    }
    return n;
}

pid_t AppChildPid(const char* name)
{
    std::lock_guard<std::mutex> lock(g_childLock);
    // Reaped first, so the pid of an ended child is not handed out. Only programs in the table are
    // found; -1 says nothing about one started elsewhere.
    ReapLocked();
    for (Child& c : g_children) {
        pid_t pid = c.pid.load();
        if (pid > 0 && std::strcmp(c.name, name) == 0) return pid;
    }
    return -1;
}
