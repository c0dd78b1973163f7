/*
 * Starts and stops two pthreads, one running AppIpcInterfaceThread and one sampling the CPU load,
 * and gathers system figures for the log. The monitor thread feeds an AppCpuMeter and stores its
 * percentages under g_figuresLock; the memory log copies them beside its own numbers, and
 * AppGetMemInfo hands out that combined set. g_monitorLock covers only the run flag and its
 * wake-up, and neither lock is held while the other is taken.
 */
#include "app_threads.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <utility>

#include "app_drivers.h"
#include "app_ipc.h"
#include "app_log.h"
#include "app_process.h"
#include "app_prompt.h"
#include "app_state.h"
#include "board_io.h"
#include "process.h"
#include "settings.h"

namespace {

constexpr int kMonitorPeriodMs = 5000;
constexpr int kMemInfoLines = 45;

// Records whether g_ipcThread may be joined, since a pthread_t has no portable empty value;
// g_monitorCreated does the same for the monitor. AppDestroy clears each after its join, so a
// repeated teardown does not join twice.
bool g_ipcThreadCreated = false;
pthread_t g_ipcThread;
bool g_monitorCreated = false;
pthread_t g_monitorThread;

// The monitor sleeps on this so that the teardown wakes it at once.
std::mutex g_monitorLock;
std::condition_variable g_monitorWake;
// Changed only with g_monitorLock held; otherwise a change could fall between the waiter's check
// and its sleep, and the wake-up would be lost.
bool g_monitorRun = false;

std::mutex g_figuresLock;
int g_cpuUser = 0;
int g_cpuSystem = 0;
int g_memInfo[4] = {0, 0, 0, 0};

void* AppMonitorCpuUsage(void*)
{
    // The first sample only sets the meter's baseline, so the first percentages come about five
    // seconds after the start.
    AppCpuMeter meter;
    std::unique_lock<std::mutex> lock(g_monitorLock);
    while (g_monitorRun) {
        // Sampling runs unlocked so that AppDestroy can clear the flag without waiting for file
        // access.
        lock.unlock();
        AppCpuSample sample;
        if (meter.Sample(&sample)) {
            AppLog(-1, "%s: USR %d%% / SYS %d%% (%d%%)\n", sample.name, sample.user, sample.system, sample.total);
            std::lock_guard<std::mutex> figures(g_figuresLock);
            g_cpuUser = sample.user;
            g_cpuSystem = sample.system;
        }
        lock.lock();
        g_monitorWake.wait_for(lock, std::chrono::milliseconds(kMonitorPeriodMs), [] { return !g_monitorRun; });
    }
    return nullptr;
}

// The number of a "Name:   1234 kB" line, as "%[^0-9]%d" reads it.
bool LineValue(const char* line, const char* key, unsigned long* value)
{
    // The key must match from the first character, so "Cached:" does not pick up "SwapCached:". On
    // failure *value keeps the caller's default.
    size_t len = std::strlen(key);
    if (std::strncmp(line, key, len) != 0) return false;
    char prefix[128];
    int v = 0;
    if (std::sscanf(line, "%127[^0-9]%d", prefix, &v) != 2) return false;
    *value = v < 0 ? 0 : (unsigned long)v;
    return true;
}

}  // namespace

AppCpuMeter::AppCpuMeter(std::string statPath) : path_(std::move(statPath)) {}

// Reads cumulative tick counts; Sample makes percentages from their differences. With user 100,
// system 50, idle 800, iowait 50 and the rest 0, all is 1000 and busy 150. Steal counts as busy
// but as neither user nor system.
bool AppCpuMeter::Read(unsigned long long* user, unsigned long long* system, unsigned long long* busy,
                       unsigned long long* all)
{
    FILE* f = std::fopen(path_.c_str(), "r");
    if (!f) return false;
    unsigned long long v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &v[6], &v[7]);
    std::fclose(f);
    if (n < 4) return false;
    // user, nice, system, idle, iowait, irq, softirq, steal
    *user = v[0] + v[1];
    *system = v[2] + v[5] + v[6];
    *all = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
    *busy = *all - v[3] - v[4];
    return true;
}

bool AppCpuMeter::Sample(AppCpuSample* out)
{
    unsigned long long user, system, busy, all;
    if (!Read(&user, &system, &busy, &all)) return false;
    // One reading gives no rate, so the first successful one becomes the baseline and the call
    // returns false.
    if (!primed_) {
        primed_ = true;
        user_ = user, system_ = system, busy_ = busy, all_ = all;
        return false;
    }
    unsigned long long dAll = all > all_ ? all - all_ : 0;
    // Prevents a division by zero below and leaves the baseline as it was.
    if (dAll == 0) return false;
    // Whole percent, rounded down: user going from 200 to 300 while all goes from 1000 to 1500
    // gives 100 * 100 / 500 = 20. A counter that went backwards gives 0, not a wrapped difference.
    auto pct = [dAll](unsigned long long now, unsigned long long then) {
        return now > then ? int((now - then) * 100 / dAll) : 0;
    };
    std::snprintf(out->name, sizeof out->name, "cpu");
    out->user = pct(user, user_);
    out->system = pct(system, system_);
    out->total = pct(busy, busy_);
    user_ = user, system_ = system, busy_ = busy, all_ = all;
    return true;
}

// Call it again only after AppDestroy with full > 0: a new start overwrites both thread handles,
// and earlier threads could no longer be joined.
void AppStartThreads(void)
{
    std::memset(&g_tarskInfo, 0, sizeof g_tarskInfo);
    AppIpcThreadSetRun(1);
    g_app.parkTimeoutValue = 0;
    g_app.parkTimeoutRunning = 0;
    int rc = pthread_create(&g_ipcThread, nullptr, AppIpcInterfaceThread, nullptr);
    if (rc == 0) {
        g_ipcThreadCreated = true;
        AppLog(0, "IPC App Interface - create ok : pid - %d, tid - %ld\n", int(getpid()), long(g_ipcThread));
    } else {
        AppLog(-1, "IPC App Interface - create error:%d(%s)\n", rc, std::strerror(rc));
    }
    {
        std::lock_guard<std::mutex> lock(g_monitorLock);
        // Must be true before the thread is created, or its loop could end on the first check.
        g_monitorRun = true;
    }
    rc = pthread_create(&g_monitorThread, nullptr, AppMonitorCpuUsage, nullptr);
    if (rc == 0) {
        g_monitorCreated = true;
        AppLog(0, "AppMonitorCpuUsage - create ok : ret - %d, tid - %ld\n", rc, long(g_monitorThread));
    } else {
        AppLog(-1, "AppMonitorCpuUsage - create error:%d(%s)\n", rc, std::strerror(rc));
    }
}

void AppDestroy(int full)
{
    if (full > 0) {
        AppPlayStopWait(0);
        if (g_ipcThreadCreated) {
            AppIpcThreadSetRun(0);
            usleep(1000);
            pthread_join(g_ipcThread, nullptr);
            g_ipcThreadCreated = false;
            AppLog(0, "IPC App Destroy\n");
        }
    }
    if (g_tarskInfo.playEnter) {
        AppLog(0, "++++++++++++++++++++++++++++++++++++++++\n");
        AppLog(0, " Player Run. Kill player process. \n");
        AppLog(0, "++++++++++++++++++++++++++++++++++++++++\n");
        g_tarskInfo.playEnter = 0;
        KillApp("fenwik", AppIsRunning("fenwik"));
    }
    if (g_tarskInfo.settingEnter) {
        AppLog(0, "Gui Setting.\n");
        g_tarskInfo.settingEnter = 0;
        if (IsSettingUpdate()) {
            ClearSettingUpdate();
            AppLog(0, "++++++++++++++++++++++++++++++++++++++++++++\n");
            AppLog(0, " App Setting Crash. Setting Update Cancel. \n");
            AppLog(0, " (Power off(or reset) on Gui Setting)      \n");
            AppLog(0, "++++++++++++++++++++++++++++++++++++++++++++\n");
        }
    }
    if (AppSdCardReady() > 0) CloseSetting(1);
    if (full <= 0) return;
    if (g_monitorCreated) {
        {
            std::lock_guard<std::mutex> lock(g_monitorLock);
            g_monitorRun = false;
        }
        // The lock is released before the join, because the thread must retake it to see the flag
        // and leave; joining under it would deadlock.
        g_monitorWake.notify_all();
        pthread_join(g_monitorThread, nullptr);
        g_monitorCreated = false;
    }
    AppKillQuonta();
    AppKillQuonta();
}

void AppLogMemInfo(void)
{
    AppLogMemInfoFrom("/proc/meminfo");
}

void AppLogMemInfoFrom(const char* path)
{
    // The default total of 100 kB comes out as 0 MB, so an unreadable file ends in the error line
    // instead of a division by zero.
    unsigned long total = 100, memFree = 0, buffers = 0, cached = 0, cmaTotal = 0, cmaFree = 0;
    FILE* f = std::fopen(path, "r");
    if (f) {
        char line[256];
        bool afterCached = false;
        for (int i = 0; i < kMemInfoLines && std::fgets(line, sizeof line, f); ++i) {
            // The CMA figures are sought only after the Cached line and the others only up to it,
            // so the file must keep the order of /proc/meminfo.
            if (!afterCached) {
                LineValue(line, "MemTotal:", &total);
                LineValue(line, "MemFree:", &memFree);
                LineValue(line, "Buffers:", &buffers);
                if (LineValue(line, "Cached:", &cached)) afterCached = true;
            } else {
                LineValue(line, "CmaTotal:", &cmaTotal);
                if (LineValue(line, "CmaFree:", &cmaFree)) break;
            }
        }
        std::fclose(f);
    }
    // What the kernel reclaims (buffers, cache) can exceed what is not free;
    // the used figure then is 0, never a wrapped huge number.
    unsigned long notFree = total > memFree ? total - memFree : 0;
    unsigned long reclaimable = buffers + cached;
    // For example total 512000, free 102400, buffers 10240 and cached 92160 kB: 409600 - 102400 =
    // 307200 kB used, so 300 of 500 MB, or 60%.
    unsigned long usedKb = notFree > reclaimable ? notFree - reclaimable : 0;
    unsigned usedMb = unsigned(usedKb / 1024);
    unsigned totalMb = unsigned(total / 1024);
    AppLog(-1, "Temp:%03d 'C. Volt:%02.1f V\n", g_tarskInfo.temperature, double(g_tarskInfo.voltageLevel));
    if (totalMb == 0) {
        AppLog(-1, "MEM: total mem error:0\n");
    } else {
        unsigned percent = (usedMb * 100u / totalMb) & 0xffffu;
        unsigned long cmaUsed = cmaTotal > cmaFree ? cmaTotal - cmaFree : 0;
        AppLog(-1, "MEM: %dM/%dM %d%% (CMA %dM/%dM)\n", int(usedMb), int(totalMb), int(percent), int(cmaUsed / 1024),
               int(cmaTotal / 1024));
    }
    // The CPU percentages are copied here, so AppGetMemInfo returns those of the last memory log
    // even if the monitor has newer ones.
    std::lock_guard<std::mutex> lock(g_figuresLock);
    g_memInfo[0] = int(usedMb);
    g_memInfo[1] = int(totalMb);
    g_memInfo[2] = g_cpuUser;
    g_memInfo[3] = g_cpuSystem;
}

void AppGetMemInfo(int out[4])
{
    std::lock_guard<std::mutex> lock(g_figuresLock);
    for (int i = 0; i < 4; ++i) out[i] = g_memInfo[i];
}

void AppDebugModeUpdate(void)
{
    // A reference into the status block, so the writes take effect directly. enable is not
    // assigned and keeps its value.
    DEBUG_MODE_PARAM& d = g_tarskInfo.debugMode;
    d.bootlog = uint8_t(AppLogDriverBootEnabled() > 0);
    d.bootcount = g_tarskInfo.bootCountOn;
    d.bootclear = 0;
    d.autoduration = g_app.autoEventDuration;
    d.autoevent = uint8_t(d.autoduration > 0);
    d.tempon = g_tarskInfo.tempDisplay;
    d.lcdon = g_tarskInfo.lcdOn;
    d.ispdebug = uint8_t(BBFileExists("/mnt/mmc/CONFIG/isp_debug.txt"));
    d.temolog = uint8_t(AppLogDriverTemperatureEnabled() > 0);
    d.tempclear = 0;
    d.voltlog = uint8_t(AppLogDriverVoltageEnabled() > 0);
    d.voltclear = 0;
    d.gpslog = uint8_t(AppLogDriverGpsEnabled() > 0);
    d.gpsclear = 0;
    AppDebugModeLog("AppDebugModeUpdate", d);
}

void AppDebugModeLog(const char* caller, const DEBUG_MODE_PARAM& d)
{
    // The arguments must follow the order of the names in the format, where ispdebug comes before
    // lcdon.
    AppLog(0,
           "%s. enable(%d),bootlog(%d),bootcount(%d),bootclear(%d),autoevent(%d),autoduration(%d),tempon(%d),"
           "ispdebug(%d),lcdon(%d),temolog(%d),tempclear(%d),voltlog(%d),voltclear(%d),gpslog(%d),gpsclear(%d)\n",
           caller, d.enable, d.bootlog, d.bootcount, d.bootclear, d.autoevent, d.autoduration, d.tempon, d.ispdebug,
           d.lcdon, d.temolog, d.tempclear, d.voltlog, d.voltclear, d.gpslog, d.gpsclear);
}
