// The trigger files on the first card: what the start-up scan finds there,
// in a fixed order, switches test and service behaviour on for this cycle.
#include "app_card_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

#include "app_clock.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_process.h"
#include "app_prompt.h"
#include "app_record.h"
#include "app_send.h"
#include "app_signal.h"
#include "app_state.h"
#include "app_threads.h"
#include "audio.h"
#include "battery.h"
#include "board_io.h"
#include "card_fs.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "gps.h"
#include "gsensor.h"
#include "ipc_ids.h"
#include "led.h"
#include "mic.h"
#include "rtc.h"
#include "settings.h"
#include "settings_access.h"
#include "speaker.h"
#include "temp.h"
#include "timer_service.h"

namespace {

// A longer line is not lost: fgets returns it in pieces of up to 127 characters, and each piece
// then counts as a line of its own against the caller's maximum.
constexpr size_t kLineSize = 128;  // 127 characters and the NUL
constexpr int kLedSecurityFactory = 3;
constexpr int kLedStatusFactory = 28;
constexpr int kEventTypeGsensorOnly = 0x1000;

std::string Root(const char* name)
{
    // A result beyond 255 characters is cut short by snprintf; the returned string is a copy, so
    // the local buffer may go out of scope.
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", APP_CARD_FOLDER, name);
    return path;
}

bool Exists(const std::string& unitPath)
{
    return BBFileExists(unitPath);
}

// 0, or the error number of a failed removal.
int Remove(const std::string& unitPath)
{
    // errno is read within the same expression, straight after the failed call, so no later
    // library call can overwrite it before it is returned.
    return std::remove(BBPath(unitPath).c_str()) == 0 ? 0 : errno;
}

// The numbers of a trigger file: `lines` read, how many there were.
struct Numbers {
    // Tells a file that is absent (false) from one that opened but is empty (true with no lines);
    // RandomEvent depends on the difference.
    bool opened = false;
    std::vector<std::string> lines;
    bool Has(size_t i) const { return i < lines.size(); }
    // Does no bounds check of its own, so callers test Has(i) first.
    int At(size_t i) const { return AppCardFileNumber(lines[i]); }
};

Numbers Read(const std::string& unitPath, size_t maxLines)
{
    Numbers n;
    n.opened = AppCardFileLines(unitPath, maxLines, &n.lines);
    return n;
}

// Values a trigger file's lines give, in line order: each line's number
// replaces its value and is logged with `changed`.
struct LineValue {
    int32_t* value;
    const char* changed;
};

// Reads at most as many lines as there are values. A value whose line is missing keeps what the
// caller put there, so defaults must be set before the call. A line that is present but holds no
// number, a blank one included, gives 0 and does replace the default.
Numbers ReadValues(const std::string& unitPath, std::initializer_list<LineValue> values)
{
    const Numbers n = Read(unitPath, values.size());
    size_t i = 0;
    for (const LineValue& v : values) {
        if (n.Has(i)) {
            *v.value = n.At(i);
            AppLog(0, v.changed, *v.value);
        }
        ++i;
    }
    return n;
}

// A switch file: its flag is 1 while the file is there, logged with `on`
// (the flag's %d, then the file's name for a %s that follows it).
template <typename Flag>
bool Switch(Flag& flag, const std::string& path, const char* on)
{
    // Cleared before the test, so a flag left at 1 by an earlier scan does not survive the removal
    // of its file.
    flag = 0;
    if (!Exists(path)) return false;
    flag = 1;
    // Both arguments are passed for each format; one with only a %d leaves the path unused, which
    // printf-style formatting allows. The cast makes the flag an int whatever type Flag is.
    AppLog(0, on, int(flag), path.c_str());
    return true;
}

// The line without its line end.
std::string Text(const std::string& line)
{
    // Removing both characters in any number handles files written with either line-end style:
    // "abc\r\n" and "abc\n" both become "abc".
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The touch-screen calibration named by TSLIB_CALIBFILE, when it exists.
void RemoveCalibration()
{
    const char* name = std::getenv("TSLIB_CALIBFILE");
    // The null test has to come first, because building the std::string that Exists takes from a
    // null pointer is undefined.
    if (!name || !*name || !Exists(name)) return;
    AppRemoveFileLogged(name, "calibration file");
}

// A trigger file that acts once: removed with the calibration after it.
void RemoveClearFile(const std::string& path)
{
    // The trigger goes first, so a restart during the calibration's removal does not find it
    // again.
    AppRemoveFileLogged(path, "clear file");
    RemoveCalibration();
}

// "clear.txt": the GUI calibrates again and the settings start from their
// defaults: the store's file and its backup copy, and the card's copy.
void ClearSettings(const std::string& path)
{
    // Must precede the reboot below: a clear.txt still on the card would make the next start clear
    // the settings and reboot again.
    RemoveClearFile(path);
    // Converted to a unit path because Exists and AppRemoveFileLogged both apply BBPath to what
    // they are given.
    const std::string store = BBUnitPath(SettingFilePath());
    for (const std::string& file : {store, store + ".bak"})
        if (Exists(file)) AppRemoveFileLogged(file, "internal config file");
    // Removed without an existence test, unlike the two files above, so a card that has no copy
    // gets a delete error in the log.
    AppRemoveFileLogged(AppCardConfigFile("config.bin"), "mmc config file");
    DeviceDrvReboot(0);
    // Holds the scan while the requested reboot takes effect. Should the process still be running
    // after three seconds, the scan carries on with the next trigger file.
    sleep(3);
}

// The automatic event of "autoevent.txt" / "autogsensor.txt".
void AutoEvent(const std::string& path, int type)
{
    // The default for a file without a first line. Both trigger files share this field, the type
    // and the timer id, so with both on the card the values of the later one, autogsensor.txt,
    // remain.
    g_app.autoEventDuration = 50;
    ReadValues(path, {{&g_app.autoEventDuration, "Auto Event duration changed:%d sec\n"}});
    AppStartTimerSeconds(APP_TIMER_ID_AUTO_EVENT, g_app.autoEventDuration);
    g_app.autoEventType = type;
    AppLog(0, "Auto Event Generate. %s, Type:%x, Duration:%d\n", path.c_str(), g_app.autoEventType,
           g_app.autoEventDuration);
}

void RandomEvent(const std::string& path)
{
    g_app.randomEventMin = 10;
    g_app.randomEventMax = 50;
    const Numbers n = ReadValues(path, {{&g_app.randomEventMin, "Random Event Min changed:%d sec\n"},
                                        {&g_app.randomEventMax, "Random Event Max changed:%d sec\n"}});
    if (n.opened && g_app.randomEventMin >= g_app.randomEventMax) {
        g_app.randomEventMin = 10;
        g_app.randomEventMax = 50;
    }
    // Draws from the range just stored in g_app, so it has to follow the check above.
    const int d = AppRandomEventSeconds();
    AppStartTimerSeconds(APP_TIMER_ID_AUTO_RANDOM_EVENT, d);
    // Overwrites the type that autoevent.txt or autogsensor.txt may have set earlier in the same
    // scan.
    g_app.autoEventType = 0;
    AppLog(0, "Random Event Generate. %s, Type:%d, Min:%d, Max:%d, duration:%d\n", path.c_str(), g_app.autoEventType,
           g_app.randomEventMin, g_app.randomEventMax, d);
}

void AutoTouch(const std::string& path)
{
    g_app.autoTouchX = 0;
    g_app.autoTouchY = 0;
    g_app.autoTouchDuration = 50;
    // The file's order is duration, x, y. A file with one line changes the period and leaves the
    // touch at 0, 0.
    ReadValues(path, {{&g_app.autoTouchDuration, "Auto Touch duration changed:%d sec\n"},
                      {&g_app.autoTouchX, "Auto Touch x changed:%d sec\n"},
                      {&g_app.autoTouchY, "Auto Touch y changed:%d sec\n"}});
    AppStartTimerSeconds(APP_TIMER_ID_AUTO_TOUCH, g_app.autoTouchDuration);
    AppLog(0, "Auto Touch Generate. %s, %d X %d, Duration:%d\n", path.c_str(), g_app.autoTouchX, g_app.autoTouchY,
           g_app.autoTouchDuration);
}

void AutoPark(const std::string& path)
{
    g_app.autoParkDuration = 300;
    ReadValues(path, {{&g_app.autoParkDuration, "Auto Park Change duration changed:%d sec\n"}});
    AppStartTimerSeconds(APP_TIMER_ID_AUTO_PARK_CHANGE, g_app.autoParkDuration);
    // Takes the mode as it stands at this point of the scan, which is why park.txt, which can
    // force it to 1, is handled earlier.
    g_app.autoParkType = g_tarskInfo.recordMode;
    AppLog(0, "Auto Park Change Generate. %s, Type:%d, Duration:%d\n", path.c_str(), g_app.autoParkType,
           g_app.autoParkDuration);
}

void AutoStartStop(const std::string& path)
{
    g_app.autoStartDuration = 90;
    g_app.autoStopDuration = 90;
    ReadValues(path, {{&g_app.autoStartDuration, "Auto Record startstop start duration changed:%d sec\n"},
                      {&g_app.autoStopDuration, "Auto Record startstop stop duration changed:%d sec\n"}});
    // The first period to run is the stop duration, the file's second line; the start duration is
    // only stored here.
    AppStartTimerSeconds(APP_TIMER_ID_AUTO_START_STOP, g_app.autoStopDuration);
    // Also makes AppConfigFileCheck print its encoder test banner at the end of the scan.
    g_app.encoderTestMode = 1;
    AppLog(0, "Auto Record startstop Generate. %s, Start:%d, Stop:%d\n", path.c_str(), g_app.autoStartDuration,
           g_app.autoStopDuration);
}

// The recorder tests with one period: restart, channel change, reset.
struct PeriodTest {
    // The name inside the card's config folder, which the scan turns into a path with
    // AppCardConfigFile.
    const char* file;
    int timer;
    int32_t defaultSeconds;
    // The two formats go to a printf-style log with fixed arguments: this one takes a single int,
    // the next one a string and then an int. A new row has to keep to that.
    const char* changed;    // the period's line
    const char* generated;  // the test's line: the file, the period
};

// Rows are tried in this order, and each file present starts its own timer, so several of these
// tests can be active together.
const PeriodTest kPeriodTests[] = {
    {"autorestart.txt", APP_TIMER_ID_AUTO_RESTART, 90, "Auto Record restart start duration changed:%d sec\n",
     "Auto Record restart Generate. %s, Sduration:%d\n"},
    {"autoch.txt", APP_TIMER_ID_AUTO_CHANNEL_CHANGE, 90, "Auto Record channel change duration changed:%d sec\n",
     "Auto Record channel change Generate. %s, duration:%d\n"},
    {"autoreset.txt", APP_TIMER_ID_AUTO_RESET, 120, "Auto Reset duration changed:%d sec\n",
     "Auto Reset Generate. %s, Value:%d\n"},
};

void OnePeriod(const std::string& path, const PeriodTest& t)
{
    // The period lives only in the timer; unlike the tests above, nothing in g_app keeps it for
    // later.
    int32_t d = t.defaultSeconds;
    ReadValues(path, {{&d, t.changed}});
    AppStartTimerSeconds(t.timer, d);
    g_app.encoderTestMode = 1;
    AppLog(0, t.generated, path.c_str(), d);
}

// Milliseconds of a line of seconds, 0 (none) when out of the int32 range.
int32_t SecondsToMs(int seconds, const char* what)
{
    // Widened before multiplying, so the product cannot overflow. 2147483 seconds gives 2147483000
    // and passes; 2147484 gives 2147484000, above INT32_MAX, and is refused. Negative values
    // within the range pass through, so a caller that needs a positive period checks that itself.
    const int64_t ms = int64_t(seconds) * 1000;
    if (ms < INT32_MIN || ms > INT32_MAX) {
        AppLog(-1, "%s: %d sec is out of range, not used\n", what, seconds);
        return 0;
    }
    return int32_t(ms);
}

void TempSet(const std::string& path)
{
    HighTempValue t{};
    // Loads this chip's thresholds first, so a short file replaces only the leading values and the
    // three wait times keep the chip's own.
    GetHighTempValue(&t, AppGetChipID());
    ReadValues(path, {{&t.powerOn, "Temp Set - powerOnTemp:%d\n"},
                      {&t.powerOff, "Temp Set - powerOffTemp:%d\n"},
                      {&t.clockDown, "Temp Set - clockDownTemp:%d\n"},
                      {&t.clockUp, "Temp Set - clockUpTemp:%d\n"},
                      {&t.lcdOn, "Temp Set - lcdOnTemp:%d\n"},
                      {&t.lcdOff, "Temp Set - lcdOffTemp:%d\n"}});
    // The argument order differs from the file's: the file has the clock pair before the LCD pair,
    // the call has the LCD pair first. Without the driver the values read are only logged.
    if (CTemp* temp = g_driverRefs.temp)
        temp->SetTempThreshold(t.powerOn, t.powerOff, t.lcdOn, t.lcdOff, t.clockDown, t.clockUp, t.tempWait, t.lcdWait,
                               t.clkWait);
}

// A power-off protection's switch file: the protection stays off (its
// event disabled); without the file PARK arms the event.
void ProtectionSwitch(const std::string& path, int32_t* disabled, const char* line, void (*setEvent)(int on))
{
    // The flag is only ever set here, not cleared. With no file and a record mode other than 1,
    // neither the flag nor the event is touched. The record mode must already be final, so
    // park.txt comes earlier in the scan.
    if (Exists(path)) {
        *disabled = 1;
        AppLog(0, line, *disabled, path.c_str());
        setEvent(0);
    } else if (g_tarskInfo.recordMode == 1) {
        setEvent(1);
    }
}

// The factory mode's drivers: no power-off protection, the rear camera on.
void FactoryDrivers()
{
    // In the scan this runs after both ProtectionSwitch calls, so factory mode wins over an event
    // that park mode has just armed.
    AppBatterySetLowVoltageEvent(0);
    AppTempSetHighTempEvent(0);
    AppRearCamEnable();
}

void KernelDebug(const std::string& path)
{
    const Numbers n = Read(path, 1);
    // The kernel shows messages on the console whose level is below this number. Levels run from 0
    // to 7, so the default of 8 lets every message through.
    const int level = n.Has(0) ? n.At(0) : 8;
    char command[64];
    // Only the parsed number reaches the shell, never the file's text. Even an 11-character value
    // such as -2147483648 fits the buffer with room to spare.
    std::snprintf(command, sizeof command, "echo %d > /proc/sys/kernel/printk", level);
    BBSystem(command);
}

void Volume(const std::string& path)
{
    // -1 means no override. The scan calls this function whether or not the file is there, so the
    // reset takes place on every scan.
    g_app.speakerVolumeOverride = -1;
    const Numbers n = Read(path, 1);
    if (n.Has(0)) {
        int v = n.At(0);
        CSpeaker* speaker = g_driverRefs.speaker;
        // Above 100 is held at 100, below 1 mutes, and anything between unmutes, so 150 plays at
        // 100 and 0 is silent. The override is stored even when there is no speaker driver.
        if (v > 100) {
            v = 100;
            if (speaker) speaker->Unmute();
        } else if (v < 1) {
            if (speaker) speaker->Mute();
        } else if (speaker) {
            speaker->Unmute();
        }
        if (speaker) speaker->SetVolume(v);
        g_app.speakerVolumeOverride = v;
    }
    if (Exists(path)) AppLog(0, "Speaker Volume Set:%d\n", g_app.speakerVolumeOverride);
}

void Brightness(const std::string& path)
{
    // Reset on every scan, as for the volume: with no file, or an empty one, the override stays -1
    // and the screen is left alone.
    g_app.brightnessOverride = -1;
    const Numbers n = Read(path, 1);
    if (n.Has(0)) {
        g_app.brightnessOverride = n.At(0) > 100 ? 100 : n.At(0);
        AppLcdSetBrightness(g_app.brightnessOverride);
    }
    if (Exists(path)) AppLog(0, "LCD Brightness Set:%d\n", g_app.brightnessOverride);
}

void Factory(const std::string& path)
{
    AppLog(0, "Factory Mode Enable. %s\n", path.c_str());
    g_app.factoryMode = 1;
    FactoryDrivers();
    AppLedSetSecurityMode(kLedSecurityFactory);
    AppLedSetStatusMode(kLedStatusFactory);
}

void TimeSet(const std::string& path)
{
    const Numbers n = Read(path, 1);
    // The line end is taken off first, so the clock's parser sees the bare text. An empty file
    // sets nothing but is still removed.
    if (n.Has(0)) AppClockSetFromText(Text(n.lines[0]).c_str());
    // Has to go after use, or each later start would set the clock back to the same old moment.
    AppRemoveFileLogged(path, "file", "Timeset ");
}

void AutoLcd(const std::string& path)
{
    g_app.autoLcdPeriod = -1;
    if (!Exists(path)) return;
    const Numbers n = Read(path, 1);
    if (n.Has(0)) {
        // Numbers above 1000 become 1000 and those below 10 become 20, so 5000 gives 1000 and 5
        // gives 20. An empty file leaves -1, which AppStartTimerSeconds refuses with a log line.
        g_app.autoLcdPeriod = n.At(0);
        if (g_app.autoLcdPeriod > 1000) g_app.autoLcdPeriod = 1000;
        if (g_app.autoLcdPeriod < 10) g_app.autoLcdPeriod = 20;
    }
    AppLog(0, "LCD OnOff Time Set:%d\n", g_app.autoLcdPeriod);
    AppStartTimerSeconds(APP_TIMER_ID_AUTO_LCD_OFF, g_app.autoLcdPeriod);
}

void AudioTest(const std::string& path)
{
    const Numbers n = Read(path, 1);
    // An empty file plays at 100; a first line that is not a number gives 0.
    const int volume = n.Has(0) ? n.At(0) : 100;
    AppLog(0, "Audio File Test. volume:%d\n", volume);
    if (CAudio* audio = g_driverRefs.sound) audio->PlayAllTest(volume);
}

void AutoRecordChange(const std::string& path)
{
    RecordTestSteps block;
    // The whole block is sent as raw bytes, so the unused steps have to be zero rather than
    // whatever was on the stack.
    std::memset(&block, 0, sizeof block);
    int steps = 0;
    bool ended = false;
    if (FILE* f = std::fopen(BBPath(path).c_str(), "r")) {
        char name[kLineSize];
        char seconds[kLineSize];
        while (steps < APP_RECORD_TEST_STEP_MAX) {
            // A step is a pair of lines, name then seconds. A name without a following line ends
            // the reading and is dropped: five lines give two steps when the maximum allows them.
            if (!std::fgets(name, sizeof name, f) || !std::fgets(seconds, sizeof seconds, f)) {
                ended = true;
                break;
            }
            const std::string text = Text(name);
            RecordTestStep& s = block.step[steps];
            // A name longer than the field is cut and still ends in a NUL.
            std::snprintf(s.name, sizeof s.name, "%s", text.c_str());
            s.seconds = uint32_t(std::strtoul(seconds, nullptr, 10));
            ++steps;
        }
        std::fclose(f);
    }
    // Sent when the table is full, or when the file ended after at least two steps; a list of one
    // step is not sent. A file that did not open leaves ended false and steps 0.
    if (steps == APP_RECORD_TEST_STEP_MAX || (ended && steps > 1)) {
        block.count = steps;
        block.index = 0;
        AppQuontaDataCommand(IPC_MSG_ID_QUONTA_TEST_RECORD, &block, int(sizeof block));
        // The listing stops at the first step of zero seconds, while block.count still covers
        // every step read.
        for (int i = 0; i < steps && block.step[i].seconds != 0; ++i)
            AppLog(0, "AUTO-REC-CHANGE [%d] %s : %d sec\n", i, block.step[i].name, int(block.step[i].seconds));
    }
    AppLog(0, "AUTO-REC-CHANGE : Auto Record Change Started. %s\n", path.c_str());
}

// The zone of the settings' list with this offset from UTC; the setting
// as it stands when no zone has it.
int CompareTimeZoneValue(int offsetSeconds)
{
    int offset = 0;
    // The list index itself is the setting's value. A negative return marks the end of the list,
    // and the first of several zones with the same offset is taken.
    for (int i = 0; GetTimeZoneListValue(i, &offset) >= 0; ++i)
        if (offset == offsetSeconds) return i;
    AppLog(-1, "Read GMT Time: no time zone of %+d sec, the time zone stays %d\n", offsetSeconds,
           GetNetTimeZoneSettingValue());
    return GetNetTimeZoneSettingValue();
}

void GmtTime(const std::string& path)
{
    const Numbers n = Read(path, 1);
    if (!n.Has(0)) return;
    const std::string& line = n.lines[0];
    int sign = 1;
    bool minutesPart = false;
    int hours = 0, minutes = 0, hourDigits = 0, minuteDigits = 0;
    // Reads [+|-]hours[:minutes] one character at a time, at most two digits each, with no sign
    // meaning plus. The colon is needed to reach the minutes: "+530" reads as 53 hours and its 0
    // is logged as an error. The digit limits also keep the sums below far from overflow.
    for (const char c : line) {
        const bool digit = c >= '0' && c <= '9';
        if (c == '+') {
            sign = 1;
        } else if (c == '-') {
            sign = -1;
        } else if (c == ':') {
            minutesPart = true;
        } else if (digit && !minutesPart && hourDigits < 2) {
            hours = hours * 10 + (c - '0');
            ++hourDigits;
        } else if (digit && minutesPart && minuteDigits < 2) {
            minutes = minutes * 10 + (c - '0');
            ++minuteDigits;
        } else {
            AppLog(0, "Read GMT Time Error:%c\n", c);
        }
    }
    // The sign applies to hours and minutes together. "-03:30" gives -(3 * 60 + 30) * 60 = -12600
    // seconds.
    const int offset = sign * (hours * 60 + minutes) * 60;
    // The log splits the absolute value, so -12600 appears as 3:30 and not with a negative
    // remainder.
    const int absolute = offset < 0 ? -offset : offset;
    AppLog(0, "Read GMT Time:%s, %+d(%d:%d)\n", Text(line).c_str(), offset, absolute / 3600, absolute % 3600 / 60);
    // An offset that no zone has writes back the current setting, so a mistyped file leaves the
    // zone unchanged. The file stays on the card and is applied again at the next scan.
    SetNetTimeZoneSettingValue(CompareTimeZoneValue(offset));
    SetSettingUpdate();
    AppSettingSaveWhenCardReady();
}

// "initconfig.txt": the settings back to their defaults (the time zone
// kept), then start-up goes no further until the unit is switched off or
// the supervisor is stopped.
[[noreturn]] void InitConfig()
{
    const int ready = AppSdCardReady() > 0;
    // Loaded before the defaults are made, because the time zone to keep is read from the loaded
    // settings.
    SettingLoad(ready ? 1 : 0);
    const int zone = GetNetTimeZoneSettingValue();
    MakeDefaultSetting();
    // Has to come after MakeDefaultSetting, which would otherwise decide the zone, and before the
    // save.
    SetNetTimeZoneSettingValue(zone);
    if (ready) SettingSave(1);
    AppPlayPrompt(kSoundInitSystem, 0);
    AppLog(0, "Make init Config File\n");
    std::printf("Make init Config File\n");
    // Needed because the loop below never returns, so the text could otherwise sit in the stdio
    // buffer.
    std::fflush(stdout);
    for (;;) {
        // Checked every 100 ms, so a stop request is still answered here although the rest of
        // start-up is never reached.
        if (const int sig = AppStopRequested()) AppSignalStop(sig);
        usleep(100 * 1000);
    }
}

}  // namespace

// Returns false only when the file cannot be opened; an empty file gives true and no lines. The
// lines keep their line ends, which callers remove with Text where it matters.
bool AppCardFileLines(const std::string& unitPath, size_t maxLines, std::vector<std::string>* lines)
{
    // Done before the open, so a caller's vector never keeps old lines after a failure.
    lines->clear();
    FILE* f = std::fopen(BBPath(unitPath).c_str(), "rb");
    if (!f) return false;
    char buf[kLineSize];
    while (lines->size() < maxLines && std::fgets(buf, sizeof buf, f)) lines->emplace_back(buf);
    std::fclose(f);
    return true;
}

void AppRemoveFileLogged(const std::string& unitPath, const char* what, const char* lead)
{
    // Remove gives 0 or the error number, so one call both tests the result and supplies the text
    // for the log. `what` and `lead` only shape that log line.
    if (const int e = Remove(unitPath))
        AppLog(-1, "%s%s %s delete error:%d(%s)\n", lead, unitPath.c_str(), what, e, std::strerror(e));
    else
        AppLog(0, "%s%s %s delete success.\n", lead, unitPath.c_str(), what);
    BBCardSync();
}

int AppCardFileNumber(const std::string& line)
{
    // Parsed in a wider type and then limited, so 3000000000 gives 2147483647 and does not wrap.
    // Text after the digits is ignored ("50 sec" gives 50), and a line without a leading number
    // gives 0.
    const long long v = std::strtoll(line.c_str(), nullptr, 10);
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return int(v);
}

// Returns 1 when the timer was started and 0 when the period was refused. Zero and negative
// periods are refused, as is anything over 2147483 seconds, whose milliseconds would not fit the
// int that StartTimer gets.
int AppStartTimerSeconds(int id, int64_t seconds)
{
    const int64_t ms = seconds * 1000;
    if (ms < 1 || ms > INT32_MAX) {
        AppLog(-1, "Timer %d: a period of %lld sec is out of range, not started\n", id,
               static_cast<long long>(seconds));
        return 0;
    }
    StartTimer(id, int(ms));
    return 1;
}

int AppRandomEventSeconds(void)
{
    std::srand(unsigned(std::time(nullptr)));
    const int span = g_app.randomEventMax - g_app.randomEventMin;
    // The maximum itself is never drawn: 10 and 50 give a span of 40 and results from 10 to 49. A
    // span of zero or less returns the minimum, which also avoids a modulo by zero.
    return g_app.randomEventMin + (span > 0 ? std::rand() % span : 0);
}

void AppKillAutoTestTimers(void)
{
    // Covers the event, touch, park and recorder tests. The driving-assistance and LCD timers that
    // the scan can also start are not in this list and keep running.
    for (int id : {APP_TIMER_ID_AUTO_EVENT, APP_TIMER_ID_AUTO_RANDOM_EVENT, APP_TIMER_ID_AUTO_PARK_CHANGE,
                   APP_TIMER_ID_AUTO_START_STOP, APP_TIMER_ID_AUTO_RESTART, APP_TIMER_ID_AUTO_CHANNEL_CHANGE,
                   APP_TIMER_ID_AUTO_RESET, APP_TIMER_ID_AUTO_TOUCH})
        KillTimer(id);
}

std::string AppCardConfigFile(const char* name)
{
    return std::string(APP_CARD_CONFIG_FOLDER) + "/" + name;
}

// The order of the steps matters: park.txt settles the record mode before autopark.txt and the
// protection switches read it, factory.txt comes after those switches to override them, and the
// encoder test banner waits until every file that can set the mode has been tried. Values with a
// "none" state are reset even when their file is absent.
int AppConfigFileCheck(void)
{
    std::string path;
    // 1, 2: the touch calibration; all settings back to their defaults.
    if (Exists(path = AppCardConfigFile("touch.txt"))) RemoveClearFile(path);
    if (Exists(path = AppCardConfigFile("clear.txt"))) ClearSettings(path);
    // 3-6: automatic events and touches.
    if (Exists(path = AppCardConfigFile("autoevent.txt"))) AutoEvent(path, 0);
    if (Exists(path = AppCardConfigFile("autogsensor.txt"))) AutoEvent(path, kEventTypeGsensorOnly);
    if (Exists(path = AppCardConfigFile("randomevent.txt"))) RandomEvent(path);
    if (Exists(path = AppCardConfigFile("autotouch.txt"))) AutoTouch(path);
    // 7-9: forced recording settings.
    if (Switch(g_app.forcedPark, AppCardConfigFile("park.txt"), "Forced Park Recording.(%d)\n"))
        g_tarskInfo.recordMode = 1;
    Switch(g_app.forcedNightVision, AppCardConfigFile("nightvision.txt"), "Forced night vision on(%d)\n");
    if (Exists(Root("isp_config"))) AppLog(0, "Forced isp config(%d)\n", 1);
    // 10-14: recorder tests.
    if (Exists(path = AppCardConfigFile("autopark.txt"))) AutoPark(path);
    if (Exists(path = AppCardConfigFile("autostartstop.txt"))) AutoStartStop(path);
    for (const PeriodTest& t : kPeriodTests)
        if (Exists(path = AppCardConfigFile(t.file))) OnePeriod(path, t);
    // 15, 16.
    g_app.parkTimeoutOverride = 0;
    {
        // No existence test is needed, since a missing file simply gives no lines and the override
        // stays 0.
        const Numbers n = Read(AppCardConfigFile("parktimeout.txt"), 1);
        if (n.Has(0)) {
            g_app.parkTimeoutOverride = SecondsToMs(n.At(0), "park timeout");
            AppLog(0, "park timeout duration :%d msec\n", g_app.parkTimeoutOverride);
        }
    }
    if (Exists(path = AppCardConfigFile("encoder_test.txt"))) {
        g_app.encoderTestMode = 1;
        AppLog(0, "Encoder Test Mode. %s, Value:%d\n", path.c_str(), 1);
    }
    // 17-23: temperature, voltage and protection switches.
    if (Exists(path = AppCardConfigFile("tempset.txt"))) TempSet(path);
    Switch(g_tarskInfo.tempDisplay, AppCardConfigFile("tempon.txt"), "Display Temp on LCD & OSD(%d)\n");
    Switch(g_tarskInfo.voltageDisplay, AppCardConfigFile("voltageon.txt"), "Display Volage on LCD & OSD(%d)\n");
    ProtectionSwitch(AppCardConfigFile("lowvol_disable.txt"), &g_app.lowVoltageProtect,
                     "Low Voltage Power Off Disable(%d). %s\n", AppBatterySetLowVoltageEvent);
    ProtectionSwitch(AppCardConfigFile("hightemp_disable.txt"), &g_app.highTempProtect,
                     "High Temp Power Off Disable(%d). %s\n", AppTempSetHighTempEvent);
    Switch(g_app.eventDisable, AppCardConfigFile("event_disable.txt"), "Gsensor & Motion Event are disable(%d). %s\n");
    Switch(g_app.lcdAlwaysOn, AppCardConfigFile("lcdon.txt"), "LCD always on(%d). %s\n");
    // Assigned in both cases, so without lcdon.txt this clears the status block's copy as well.
    g_tarskInfo.lcdOn = uint8_t(g_app.lcdAlwaysOn);
    // 24, 25: files the PC viewer and the GUI leave once.
    if (Exists(path = AppCardConfigFile("format.txt"))) {
        AppLog(0, "PC Viewer delete all files.(%s)\n", path.c_str());
        AppRemoveFileLogged(path, "file");
    }
    if (Exists(path = Root("delete_list.txt"))) {
        AppLog(0, "KS delete list is found.(%s)\n", path.c_str());
        AppRemoveFileLogged(path, "file");
    }
    // 26: boot counting.
    Switch(g_tarskInfo.bootCountOn, AppCardConfigFile("bootcount.txt"), "Boot Count On(%d). %s\n");
    // The counters start from zero at each scan, whether or not counting is on.
    for (int32_t& c : g_tarskInfo.bootCount) c = 0;
    if (Exists(path = AppCardConfigFile("htbootcount.txt"))) {
        // Has to follow the Switch for bootcount.txt, which sets this flag to 0 when its own file
        // is missing.
        g_tarskInfo.bootCountOn = 1;
        AppLog(0, "morvesk Boot Count On(%d). %s\n", g_tarskInfo.bootCountOn, path.c_str());
    }
    g_tarskInfo.bootCountOn2 = 0;
    // 27: driving-assistance warnings on a period.
    g_app.autoLdwsPeriod = 0;
    g_app.autoStopGoPeriod = 0;
    for (int32_t& p : g_app.autoTestPeriod) p = 0;
    if (Exists(path = AppCardConfigFile("autoadas.txt"))) {
        const Numbers n = Read(path, 2);
        if (n.Has(0)) {
            g_app.autoLdwsPeriod = SecondsToMs(n.At(0), "auto adas ldws");
            AppLog(0, "auto adas ldws duration :%d msec\n", g_app.autoLdwsPeriod);
        }
        if (n.Has(1)) {
            g_app.autoStopGoPeriod = SecondsToMs(n.At(1), "auto adas stop&go");
            AppLog(0, "auto adas stop&go duration :%d msec\n", g_app.autoStopGoPeriod);
        }
        // The period is already in milliseconds, so StartTimer is called directly. The test drops
        // 0, which SecondsToMs also gives for an out-of-range line, and negative periods.
        if (g_app.autoLdwsPeriod > 0) StartTimer(APP_TIMER_ID_AUTO_LDWS, g_app.autoLdwsPeriod);
        if (g_app.autoStopGoPeriod > 0) StartTimer(APP_TIMER_ID_AUTO_STOP_GO, g_app.autoStopGoPeriod);
    }
    // 28-31: kernel messages, speaker and screen.
    if (Exists(path = AppCardConfigFile("kernel_debug.txt"))) KernelDebug(path);
    (void)Exists(AppCardConfigFile("record.txt"));  // no effect
    Volume(AppCardConfigFile("volume.txt"));
    Brightness(AppCardConfigFile("brightness.txt"));
    // 32-36: factory mode, the clock, the screen's test, sounds, recording changes.
    if (Exists(path = AppCardConfigFile("factory.txt"))) Factory(path);
    if (Exists(path = AppCardConfigFile("timeset.txt"))) TimeSet(path);
    AutoLcd(AppCardConfigFile("autolcd.txt"));
    if (Exists(path = AppCardConfigFile("audio_test.txt"))) AudioTest(path);
    if (Exists(path = AppCardConfigFile("autorecchange.txt"))) AutoRecordChange(path);
    // 37: the GPS's simulation, not when resuming from sleep.
    if (AppGetSleepMode() == 0 && AppGetSleepType() == 0)
        if (CGps* gps = g_driverRefs.gps) gps->StartSimulation();
    // 38-41.
    Switch(g_app.sysInfo, AppCardConfigFile("sys_info.txt"), "SYSTEM info(%d)\n");
    if (Exists(Root("open.txt"))) {
        AppLog(0, "OPEN LOG Enable(%d)\n", 1);
        if (CGps* gps = g_driverRefs.gps) gps->SetAlwaysPowerOn(1);
    }
    Switch(g_app.wifiTimeoutDisable, Root("wifion.txt"), "WIFI Timeout Disable(%d)\n");
    Switch(g_app.wifiPowerOn, Root("wifipwron.txt"), "WIFI Power ON(%d)\n");
    // 42, 43: the time zone; the settings' reset.
    if (Exists(path = Root("gmt.txt"))) GmtTime(path);
    // Does not return when the file is there, so the debug steps below are then skipped.
    if (Exists(Root("initconfig.txt"))) InitConfig();
    // 44-46: debug mode.
    Switch(g_tarskInfo.debugMode.enable, AppCardConfigFile("debug.txt"), "Debug Mode On(%d)\n");
    if (g_app.encoderTestMode > 0) {
        AppLog(-1, "==============================================\n");
        AppLog(-1, " Encoder Test Mode(%d). Ignore encoder error. \n", g_app.encoderTestMode);
        AppLog(-1, "==============================================\n");
    }
    // Both calls use the flag that the debug.txt switch has just set, so they have to stay after
    // it.
    if (g_tarskInfo.debugMode.enable) {
        AppDebugModeUpdate();
        AppVelmoDebugModeCommand(IPC_MSG_ID_VELMO_INIT_DEBUG_MODE, &g_tarskInfo.debugMode);
    }
    return 0;
}

int AppPowerOnTime(void)
{
    const time_t now = std::time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    g_app.powerOnTime = t;
    // tm counts years from 1900 and months from 0, hence the two additions.
    AppLog(0, "PowerOn Time - %04d/%02d/%02d - %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
           t.tm_min, t.tm_sec);
    return 0;
}

int AppFactoryModeStart(void)
{
    g_tarskInfo.sdStatus = 1;
    CBattery* battery = g_driverRefs.battery;
    // A missing battery driver or a negative status counts as no ACC power and gives mode 1; only
    // a status above zero gives 0.
    g_tarskInfo.recordMode = !battery || battery->GetAccStatus() <= 0 ? 1 : 0;
    g_tarskInfo.recordStatus = 0;
    g_tarskInfo.eventStatus = 0;
    g_tarskInfo.snapshotStatus = 0;
    // Shared with the factory.txt trigger. Unlike that path, this function does not set
    // g_app.factoryMode.
    FactoryDrivers();
    AppRecordModeSetup(1);
    if (CSpeaker* speaker = g_driverRefs.speaker) {
        speaker->Unmute();
        speaker->SetVolume(GetVolumeStepPercent(2));
    }
    if (CMic* mic = g_driverRefs.mic) {
        mic->Unmute();
        mic->SetVolume(100);
    }
    AppLedSetSecurityMode(kLedSecurityFactory);
    AppLedSetStatusMode(kLedStatusFactory);
    AppPlayPrompt(kSoundRing, 0);
    AppInfoUpdate();
    AppRunQuontaFactory();
    // The driver runs although its power-off event was switched off by FactoryDrivers above.
    if (CTemp* temp = g_driverRefs.temp) temp->Enable();
    if (CGsensor* gsensor = g_driverRefs.gsensor) {
        // The sensor is given its mode before it is enabled, so it does not start under an earlier
        // one.
        gsensor->SetRecordMode(g_tarskInfo.recordMode);
        gsensor->Enable();
    }
    return 0;
}
