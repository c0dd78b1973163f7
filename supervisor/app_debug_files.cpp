// The debug options as switch files in the card's "CONFIG" folder, and the
// sensor logs, the system log and the wake and radar switches read from
// them at the first record start of a power-on.
#include "app_debug_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app_card_files.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_state.h"
#include "app_threads.h"
#include "bbroot.h"
#include "board_io.h"
#include "console_out.h"
#include "driver_manager.h"
#include "file_write.h"
#include "gps.h"
#include "gsensor.h"
#include "log_driver.h"
#include "timer_service.h"

namespace {

// Used when "autowakeup.txt" is empty or its number is below 1.
constexpr int kAutoWakeupDefault = 30;

// A switch file off: removed, or logged why not. A file that is not there
// is off already.
void RemoveSwitch(const std::string& path)
{
    if (std::remove(BBPath(path).c_str()) == 0 || errno == ENOENT) {
        AppLog(0, "%s is removed.\n", path.c_str());
        return;
    }
    // Copied before the log call, because strerror and the logging may themselves change errno.
    const int e = errno;
    AppLog(-1, "%s is not removed. error:%d(%s)\n", path.c_str(), e, std::strerror(e));
}

// The option is carried by the file's presence alone. Switching on a file that is already there
// keeps its content, since AppTouchFile leaves existing files untouched.
void Switch(const char* name, int on)
{
    const std::string path = AppCardConfigFile(name);
    if (on)
        AppTouchFile(path.c_str());
    else
        RemoveSwitch(path);
}

// "autoevent.txt" holds the period as decimal text, without a line end.
void WriteAutoEvent(int seconds)
{
    const std::string path = AppCardConfigFile("autoevent.txt");
    // O_TRUNC matters if an older file is still there: writing "5" over "120" without it would
    // leave "520".
    const int fd = open(BBPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int e = errno;
        AppLog(-1, "autoevent. %s file open error:%d(%s)\n", path.c_str(), e, std::strerror(e));
        return;
    }
    const std::string text = std::to_string(seconds);
    const bool written = BBWriteAll(fd, text);
    // Taken before close, which can overwrite the errno of a failed write.
    const int e = errno;
    close(fd);
    if (written)
        AppLog(0, "autoevent. %s file is created. duration:%d\n", path.c_str(), seconds);
    else
        AppLog(-1, "autoevent. %s file write error:%d(%s)\n", path.c_str(), e, std::strerror(e));
}

// A sensor log's switch: a set clear option starts the log file anew.
void SensorLogSwitch(const char* name, int log, int clear)
{
    const std::string path = AppCardConfigFile(name);
    // With log 1 and clear 0 an existing file keeps its content. With both set it is removed and
    // created empty. With log 0 it is removed whatever clear says.
    if (clear == 0 && log) {
        AppTouchFile(path.c_str());
        return;
    }
    RemoveSwitch(path);
    if (log) AppTouchFile(path.c_str());
}

// The log and the driver are checked separately, so either one may be null and the other is still
// switched.
void OpenGpsLog(CLog* log)
{
    if (log) log->GpsEnable();
    if (CGps* gps = g_driverRefs.gps) gps->SetGpsLogEnable(1);
}

void OpenCo2Log(CLog* log)
{
    if (log) log->CO2Enable();
    if (CGps* gps = g_driverRefs.gps) gps->SetCo2LogEnable(1);
}

// No driver has to be switched for this one, so a null log ends it at once; the opener also calls
// Enable on the log itself, as the temperature opener does.
void OpenVoltageLog(CLog* log)
{
    if (!log) return;
    log->VoltageEnable();
    log->Enable();
}

void OpenTemperatureLog(CLog* log)
{
    if (!log) return;
    log->TemperatureEnable();
    log->Enable();
}

void OpenGsensorLog(CLog* log)
{
    if (log) log->GSensorEnable();
    if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->SetLogEnable(1);
}

// The sensor logs a switch file opens, in the order of the check; the
// G-sensor's comes last, after the boot and system logs.
struct SensorLog {
    // Index into g_app.logOption, where the opened state is remembered.
    int option;
    const char* file;
    const char* name;
    // May be called with a null log, so each opener has to check it.
    void (*open)(CLog* log);
};

// The G-sensor row must stay last: the first check walks the rows up to kGsensorLog and opens that
// one separately. A new row goes before it, and the index 4 below must then move with it.
const SensorLog kSensorLogs[] = {
    {APP_LOG_OPTION_GPS, "gpslog.txt", "GPS", OpenGpsLog},
    {APP_LOG_OPTION_CO2, "co2log.txt", "CO2", OpenCo2Log},
    {APP_LOG_OPTION_VOLTAGE, "voltagelog.txt", "Voltage", OpenVoltageLog},
    {APP_LOG_OPTION_TEMPERATURE, "templog.txt", "Temperature", OpenTemperatureLog},
    {APP_LOG_OPTION_GSENSOR, "gsensorlog.txt", "GSensor", OpenGsensorLog},
};
const SensorLog& kGsensorLog = kSensorLogs[4];

// The log opened when its switch file is there.
void OpenBySwitch(const SensorLog& s, CLog* log)
{
    // The flag is set even when `log` is null, so a later Reopen tries the opener again with the
    // log driver present by then.
    const std::string path = AppCardConfigFile(s.file);
    if (!BBFileExists(path)) return;
    AppLog(0, "%s Log Generate. %s\n", s.name, path.c_str());
    s.open(log);
    g_app.logOption[s.option] = 1;
}

// The logs opened at the first check of this power-on, opened again.
void Reopen(CLog* log)
{
    // Goes by the remembered flags, not the card, so a switch file added or removed since the
    // first check changes nothing here. The boot and system logs have no row in the table and are
    // not reopened.
    for (const SensorLog& s : kSensorLogs)
        if (g_app.logOption[s.option]) s.open(log);
}

void AutoWakeup()
{
    // Cleared first, so that a missing file leaves the wake-up off.
    g_app.autoWakeupCheck = 0;
    const std::string path = AppCardConfigFile("autowakeup.txt");
    if (!BBFileExists(path)) return;
    std::vector<std::string> lines;
    if (AppCardFileLines(path, 1, &lines)) {
        // A period below a second would wake the unit at once, for ever.
        g_app.autoWakeupDuration = lines.empty() ? kAutoWakeupDefault : AppCardFileNumber(lines[0]);
        // "45" gives 45, while "0", "-5" or text that does not start with a number gives 30.
        if (g_app.autoWakeupDuration < 1) g_app.autoWakeupDuration = kAutoWakeupDefault;
    }
    g_app.autoWakeupCheck = 1;
    AppLog(0, ">>>>>>>autoWakeupCheck: %d, autoWakeupDuration: %d <<<<<<<<\n", g_app.autoWakeupCheck,
           g_app.autoWakeupDuration);
}

}  // namespace

// Returns 1 when the file was already there, 0 when it was created and -1 when it could not be.
// The existence test comes first because opening with "wb" would empty an existing file.
int AppTouchFile(const char* unitPath)
{
    if (BBFileExists(unitPath)) {
        AppLog(0, "AppTouchFile. %s file is exist.\n", unitPath);
        return 1;
    }
    FILE* f = std::fopen(BBPath(unitPath).c_str(), "wb");
    if (!f) {
        const int e = errno;
        AppLog(-1, "AppTouchFile. %s file open error:%d(%s)\n", unitPath, e, std::strerror(e));
        return -1;
    }
    std::fclose(f);
    AppLog(0, "AppTouchFile. %s file is created.\n", unitPath);
    return 0;
}

void AppDebugSet(void)
{
    DEBUG_MODE_PARAM& d = g_tarskInfo.debugMode;
    AppDebugModeLog("AppDebugSet", d);
    // `d` refers to the shared state, so a disabled debug mode wipes the stored options too, and
    // every switch below then turns off. The clear options become 0 as well, so the boot log file
    // is not deleted in that case.
    if (d.enable == 0) std::memset(&d, 0, sizeof d);
    Switch("debug.txt", d.enable);
    Switch(BOOT_LOG_SWITCH_FILE, d.bootlog);
    Switch("htbootcount.txt", d.bootcount);
    if (d.bootclear) RemoveSwitch(AppCardConfigFile(BOOT_LOG_FILE));
    // Removed unconditionally, so the file exists afterwards only when the option is on and the
    // write has opened it with the new period.
    RemoveSwitch(AppCardConfigFile("autoevent.txt"));
    if (d.autoevent) WriteAutoEvent(d.autoduration);
    SensorLogSwitch("templog.txt", d.temolog, d.tempclear);
    SensorLogSwitch("gpslog.txt", d.gpslog, d.gpsclear);
    SensorLogSwitch("voltagelog.txt", d.voltlog, d.voltclear);
    Switch("lcdon.txt", d.lcdon);
    Switch("isp_debug.txt", d.ispdebug);
    Switch("tempon.txt", d.tempon);
}

// The first call scans the card and returns 0. Later calls return 1 and only reopen what that scan
// found, until AppLogOptionReset clears logOptionRead.
int AppLogOptionCheck(void)
{
    CLog* log = g_driverRefs.log;
    if (g_app.logOptionRead) {
        AppLog(-1, "AppLogOptionCheck skip. already checked.\n");
        Reopen(log);
        return 1;
    }
    uint8_t* flag = g_app.logOption;
    std::memset(g_app.logOption, 0, sizeof g_app.logOption);
    std::string path;
    // Stops before the G-sensor row, which is opened after the boot and system logs.
    for (const SensorLog* s = kSensorLogs; s != &kGsensorLog; ++s) OpenBySwitch(*s, log);
    if (BBFileExists(path = AppCardConfigFile(BOOT_LOG_SWITCH_FILE))) {
        AppLog(0, "Boot Log Generate. %s\n", path.c_str());
        if (log)
            log->BootEnable(g_tarskInfo.bootCountOn, g_tarskInfo.bootCountOn2, &g_tarskInfo.bootCount[0],
                            &g_tarskInfo.bootCount[1]);
        flag[APP_LOG_OPTION_BOOT] = 1;
    }
    if (BBFileExists(path = AppCardConfigFile("systemlog.txt"))) {
        AppLog(0, "System Log Generate. %s\n", path.c_str());
        // A non-zero result is the error number itself, so it is passed to strerror in place of
        // errno. The flag below records that the switch was found, not that the redirection
        // worked.
        if (const int e = BBStdoutToFile(path))
            AppLog(0, "System Log(%s) Generate Error:%d(%s)\n", path.c_str(), e, std::strerror(e));
        flag[APP_LOG_OPTION_SYSTEM] = 1;
    }
    OpenBySwitch(kGsensorLog, log);
    AutoWakeup();
    g_app.radarDebug = 0;
    if (BBFileExists(AppCardConfigFile("radar_debug.txt"))) {
        g_app.radarDebug = 1;
        AppLog(0, "Radar debug Check : %d \n", g_app.radarDebug);
    }
    g_app.logOptionRead = 1;
    if (g_tarskInfo.debugMode.enable) AppDebugModeUpdate();
    return 0;
}

// The option flags stay set after closing, which is what lets the next AppLogOptionCheck reopen
// the same sensor logs without reading the card.
void AppLogClose(int stopTimers, int keepConsole)
{
    if (stopTimers > 0) {
        KillTimer(APP_TIMER_ID_AUTO_EVENT);
        KillTimer(APP_TIMER_ID_AUTO_RANDOM_EVENT);
        KillTimer(APP_TIMER_ID_AUTO_TOUCH);
    }
    CLog* log = g_driverRefs.log;
    if (log && log->IsLogEnabled()) {
        // The drivers' logging is turned off before the log they were enabled with is disabled and
        // closed.
        if (CGps* gps = g_driverRefs.gps) gps->SetGpsLogEnable(0);
        if (CGsensor* gsensor = g_driverRefs.gsensor) gsensor->SetLogEnable(0);
        log->Disable();
        log->LogClose();
    }
    // Independent of the log driver: stdout goes back to the console even when no log was open,
    // provided the system log switch was found and the caller did not ask to keep the output as it
    // is.
    if (keepConsole == 0 && g_app.logOption[APP_LOG_OPTION_SYSTEM]) {
        if (const int e = BBStdoutToConsole())
            AppLog(0, "System Log(/dev/console) Generate Error:%d(%s)\n", e, std::strerror(e));
    }
}

// With debug mode off, `value` comes back unchanged. With it on, the debug state is updated and
// the answer is 1 whatever was passed, so a 0 becomes 1.
int AppDebugModeCheck(int value)
{
    if (!g_tarskInfo.debugMode.enable) return value;
    AppDebugModeUpdate();
    return 1;
}

// Forgets the scan so that the next AppLogOptionCheck reads the switch files again. It closes
// nothing; logs that are open stay open until AppLogClose.
void AppLogOptionReset(void)
{
    std::memset(g_app.logOption, 0, sizeof g_app.logOption);
    g_app.logOptionRead = 0;
}
