// The requests of the recorder's HTTP side that the IPC thread answers itself
// on type 7000 (it never waits for the state machine), and the two clock
// messages.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app_clock.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_ipc.h"
#include "app_log.h"
#include "app_quonta_info.h"
#include "app_send.h"
#include "app_state.h"
#include "bb_time.h"
#include "bbroot.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

// The line positions in the ADAS settings are kept in pixels of this 480 x 320 display, while the
// phone works in capture pixels. AppIpcGetAdas and AppIpcSetAdas convert between the two.
constexpr int kDisplayWidth = 480;
constexpr int kDisplayHeight = 320;

// Copies at most `size` bytes of the payload into a cleared record.
template <typename T>
void Take(const IPC_MSG* msg, T* out)
{
    std::memset(out, 0, sizeof *out);
    // A negative length counts as 0 and an overlong one is cut to the record. After a short
    // message the remaining fields stay zero, which the callers rely on: a missing time, for
    // instance, reads as "no time".
    const int n = std::min(std::max(msg->length, 0), int(sizeof *out));
    std::memcpy(out, msg->payload, size_t(n));
}

template <size_t N>
void Put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    // At most N - 1 bytes are copied into the cleared field, so it keeps a terminator even when
    // the text is too long.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

void Answer(int id, int length, const void* data)
{
    AppIpcSend(IPC_MSG_TYPE_HTTPD, id, length, data);
}

void CaptureSize(int* width, int* height)
{
    // Width and height are read under one lock, so they belong to the same resolution. Both may
    // still be 0 before the block has been filled.
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    *width = g_quontaInfo.resolution.captureWidth[0];
    *height = g_quontaInfo.resolution.captureHeight[0];
}

std::string KernelRelease()
{
    std::string out;
    BBSystemOutput("uname -r", &out);
    // Without a newline find returns npos, and min turns that into 31. The result is thus the
    // first line, limited to 31 characters; if it is empty, the proc file is tried next.
    out = out.substr(0, std::min(out.find('\n'), size_t(31)));
    if (!out.empty()) return out;
    FILE* f = std::fopen(BBPath("/proc/sys/kernel/osrelease").c_str(), "r");
    if (!f) return out;
    char buf[33] = {0};
    const size_t n = std::fread(buf, 1, 32, f);
    std::fclose(f);
    out.assign(buf, n);
    return out.substr(0, out.find('\n'));
}

// An interface name as the kernel allows it, so that it cannot lead the path
// out of /sys/class/net.
bool PlainInterfaceName(const char* name)
{
    // An interface name has at most 15 characters. A length of 16 means that no terminator was
    // found within the field, so the name is refused.
    const size_t n = strnlen(name, 16);
    if (n == 0 || n >= 16 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

bool LeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    // The month must be 1 to 12, as it indexes the table. AppParsePhoneTime tests it earlier in
    // the same condition, and the short-circuit keeps a bad month away from here.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

char* AppWifiGetMacAddress(char* buffer, int size, const char* interfaceName)
{
    if (!buffer || size <= 0) return buffer;
    char name[17] = {0};
    // Up to 16 characters are kept, one more than a valid name has, so that PlainInterfaceName
    // still sees an overlong name as too long instead of accepting a shortened one.
    if (interfaceName) std::memcpy(name, interfaceName, strnlen(interfaceName, 16));
    char path[64];
    std::snprintf(path, sizeof path, "/sys/class/net/%s/address", name);
    AppLog(0, "%s : path(%s)\n", __func__, path);
    std::memset(buffer, 0, size_t(size));
    // The path is built and logged for any name, but the file is opened only if the name passes
    // the check.
    FILE* f = PlainInterfaceName(name) ? std::fopen(BBPath(path).c_str(), "r") : nullptr;
    if (f) {
        if (!std::fgets(buffer, size, f)) buffer[0] = '\0';
        std::fclose(f);
    } else {
        AppLog(0, "/sys/class/net/... == NULL, %s MAC ADDRESS: %s\n", name, buffer);
    }
    if (char* nl = std::strchr(buffer, '\n')) *nl = '\0';
    AppLog(0, "GET MAC ADDRESS : %s\n", buffer);
    return buffer;
}

void AppBuildDeviceInformation(DEVICE_INFORMATION* d)
{
    std::memset(d, 0, sizeof *d);
    Put(d->name, "tarsk");
    Put(d->company, "WQ&");
    Put(d->model, AppGetModelName());
    char text[32];
    // The three numbers print as "1.12", since there is no separator between the last two.
    std::snprintf(text, sizeof text, "%d.%d%d", 1, 1, 2);
    Put(d->version, text);
    Put(d->osversion, "Linux " + KernelRelease());
    Put(d->protocol, "RTP/RTSP");
    // One is added to the number of rear cameras for the front camera: one rear camera gives "2".
    std::snprintf(text, sizeof text, "%d", DeviceDrvGetRearCamCount() + 1);
    Put(d->vchannels, text);
    char interfaceName[sizeof g_networkInfo.interfaceName];
    NET_CONFIG net;
    {
        // The interface name and the network settings are copied under one lock and so match each
        // other. The lock is released before the MAC address is read, so that file access does not
        // hold up its other users.
        std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
        std::memcpy(interfaceName, g_networkInfo.interfaceName, sizeof interfaceName);
        net = g_netConfig;
    }
    char mac[32];
    AppWifiGetMacAddress(mac, sizeof mac, interfaceName);
    Put(d->macaddress, mac);
    Put(d->ssid, AppFieldText(net.ssid));
    Put(d->netpasswd, AppFieldText(net.pw));
}

void AppIpcGetInformation(void)
{
    DEVICE_INFORMATION d;
    AppBuildDeviceInformation(&d);
    AppLog(-1,
           "Get Information - name:%s, company:%s, model:%s, version:%s, osversion:%s, protocol:%s, vchannels:%s, "
           "mac:%s, ssid:%s\n",
           AppFieldText(d.name).c_str(), AppFieldText(d.company).c_str(), AppFieldText(d.model).c_str(),
           AppFieldText(d.version).c_str(), AppFieldText(d.osversion).c_str(), AppFieldText(d.protocol).c_str(),
           AppFieldText(d.vchannels).c_str(), AppFieldText(d.macaddress).c_str(), AppFieldText(d.ssid).c_str());
    Answer(IPC_MSG_ID_HTTPD_INFORMATION, int(sizeof d), &d);
}

int AppParsePhoneTime(const char field[16], struct tm* out)
{
    char text[17] = {0};
    std::memcpy(text, field, 16);
    // Exactly 14 characters are required, and the loop below accepts digits only, because sscanf
    // alone would let signs and blanks pass. "20240229123000" is accepted, whereas
    // "20230229123000" fails on the day, as that February has 28.
    if (std::strlen(text) != 14) return 0;
    for (int i = 0; i < 14; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text, "%04d%02d%02d%02d%02d%02d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
    if (!AppClockYearAccepted(y) || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return 0;
    *out = BBCalendarTime(y, mo, d, h, mi, s, -1);
    return 1;
}

void AppIpcSetInformation(const IPC_MSG* msg)
{
    DEVICE_INFORMATION d;
    Take(msg, &d);
    const unsigned char first = static_cast<unsigned char>(d.time[0]);
    // A first byte of 0 or 255 means that the phone sent no time. The cast matters: with a signed
    // char the value 255 would compare as -1.
    if (first == 0 || first == 255) {
        AppLog(-1, "No time info!\n");
        return;
    }
    const std::string text = AppFieldText(d.time);
    int y = 0, mo = 0, day = 0, h = 0, mi = 0, s = 0;
    // These fields serve the log line only, so the result of sscanf is not checked.
    // AppParsePhoneTime decides below whether the time is used.
    std::sscanf(text.c_str(), "%04d%02d%02d%02d%02d%02d", &y, &mo, &day, &h, &mi, &s);
    AppLog(0, "time from phone : %04d-%02d-%02d %02d:%02d:%02d\n", y, mo, day, h, mi, s);
    // Like the GPS and the recorded files, the phone may set the clock only
    // with a whole, plausible time.
    struct tm tm;
    if (!AppParsePhoneTime(d.time, &tm)) {
        AppLog(-1, "time from phone refused: \"%s\" is not a time in %d..%d\n", text.c_str(), kAppClockYearMin,
               kAppClockYearMax);
        return;
    }
    AppClockSet(&tm);
}

void AppBuildDeviceStatus(DEVICE_STATUS* d)
{
    std::memset(d, 0, sizeof *d);
    // The figures are copied once, so the fields below come from one copy.
    const AppStatusFigures t = AppStatusFiguresCopy();
    d->bootcount = t.bootCount0;
    d->recmode = t.recordStatus;
    d->gpsstatus = t.gpsStatus;
    // Voltage and acceleration are sent as hundredths in whole numbers, with the rest cut off:
    // 12.5 becomes 1250 and -0.5 becomes -50.
    d->voltage = int32_t(t.voltageLevel * 100.0f);
    d->temperature = t.temperature;
    d->g_sensor_x = int32_t(t.gsensorX * 100.0f);
    d->g_sensor_y = int32_t(t.gsensorY * 100.0f);
    d->g_sensor_z = int32_t(t.gsensorZ * 100.0f);
    d->rearcam = DeviceDrvGetRearCamCount();
    {
        std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
        Put(d->ssid, AppFieldText(g_netConfig.ssid));
    }
    d->drivemode = t.recordMode != 0 ? 1 : 0;
}

void AppIpcGetStatus(void)
{
    DEVICE_STATUS d;
    AppBuildDeviceStatus(&d);
    Answer(IPC_MSG_ID_HTTPD_STATUS, int(sizeof d), &d);
}

void AppIpcGetLdws(void)
{
    LDWS_INFO l;
    std::memset(&l, 0, sizeof l);
    CaptureSize(&l.width, &l.height);
    // The three lines are passed on as stored, without the scaling that AppIpcGetAdas applies.
    l.horizon = GetAdasHorizonValue();
    l.bonnet = GetAdasBonnetValue();
    l.center = GetAdasCenterValue();
    AppLog(0, "Get LDWS %d x %d:  %d, %d, %d\n", l.width, l.height, l.horizon, l.bonnet, l.center);
    Answer(IPC_MSG_ID_HTTPD_LDWS_GET_DONE, int(sizeof l), &l);
}

void AppIpcSetLdws(const IPC_MSG* msg)
{
    LDWS_INFO l;
    Take(msg, &l);
    int width = 0, height = 0;
    // The limits come from the unit's own capture size; the size the phone sent is only logged.
    // While the capture size is still 0 x 0, no value but 0 is stored.
    CaptureSize(&width, &height);
    // A line outside the picture, above or below it, is not stored.
    if (l.horizon >= 0 && l.horizon <= height) SetAdasHorizonValue(l.horizon);
    if (l.bonnet >= 0 && l.bonnet <= height) SetAdasBonnetValue(l.bonnet);
    if (l.center >= 0 && l.center <= width) SetAdasCenterValue(l.center);
    AppLog(0, "Set LDWS %d x %d:  %d, %d, %d\n", l.width, l.height, l.horizon, l.bonnet, l.center);
    AppSendUiMsg(APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE);
    Answer(IPC_MSG_ID_HTTPD_LDWS_SET_DONE, 0, nullptr);
}

void AppIpcGetAdas(void)
{
    ADAS_INFO a;
    std::memset(&a, 0, sizeof a);
    a.version = ADAS_INFO_VERSION;
    a.channel = 0;
    CaptureSize(&a.width, &a.height);
    // Sensitivity counts from 0 in the settings and from 1 on the wire; AppIpcSetAdas takes the 1
    // off again.
    a.ldSense = GetSettingValue(SETTING_ID_LD_SENSE) + 1;
    a.ldSense2 = GetSettingValue(SETTING_ID_LD_SENSE2) + 1;
    const float toHeight = float(a.height) / float(kDisplayHeight);
    const float toWidth = float(a.width) / float(kDisplayWidth);
    // At a capture size of 1920 x 1080 the factors are 1080 / 320 = 3.375 and 1920 / 480 = 4, so a
    // stored horizon of 160 is sent as 540 and a centre of 240 as 960.
    a.horizonY = int32_t(float(GetSettingValue(SETTING_ID_ADAS_HORIZON)) * toHeight);
    a.bonnetY = int32_t(float(GetSettingValue(SETTING_ID_ADAS_BONNET)) * toHeight);
    a.centerX = int32_t(toWidth * float(GetSettingValue(SETTING_ID_ADAS_CENTER)));
    AppLog(0, "Convert resol (lcd:%dx%d --> cap:%dx%d)\n", kDisplayWidth, kDisplayHeight, a.width, a.height);
    AppLog(0, "Get ADAS v%d %dx%d, Horizon-y:%d, Bonnet-y:%d, Center-x:%d\n", a.version, a.width, a.height, a.horizonY,
           a.bonnetY, a.centerX);
    Answer(IPC_MSG_ID_HTTPD_ADAS_GET_DONE, int(sizeof a), &a);
}

void AppIpcSetAdas(const IPC_MSG* msg)
{
    ADAS_INFO a;
    Take(msg, &a);
    // A different version is only logged; the message is still processed.
    if (a.version != ADAS_INFO_VERSION)
        AppLog(0, "ADAS Version mismatch! (app:%d != bb:%d)\n", a.version, ADAS_INFO_VERSION);
    int width = 0, height = 0;
    CaptureSize(&width, &height);
    // Without a capture size (no block built yet) nothing can be converted.
    if (a.width != width || a.height != height || width <= 0 || height <= 0) {
        AppLog(0, "\33[33mSet ADAS[%d] : Different resolution! (%dx%d?)\33[0m\n", a.channel, a.width, a.height);
        // The refusal is answered with the same id as a success and with no data, so the requester
        // gets a reply but cannot tell the two apart from it.
        Answer(IPC_MSG_ID_HTTPD_ADAS_SET_DONE, 0, nullptr);
        return;
    }
    struct Sense {
        int id;
        int value;
    } senses[] = {{SETTING_ID_LD_SENSE, a.ldSense}, {SETTING_ID_LD_SENSE2, a.ldSense2}};
    for (Sense& s : senses) {
        // Values of 0 or less are treated as 1, so 0 and 1 both store 0, and 3 stores 2.
        const int v = (s.value <= 0 ? 1 : s.value) - 1;
        if (SaveSettingValue(s.id, v) <= 0) AppLog(0, "Set ADAS : Invalid sensitivity (%d)\n", s.value);
    }
    const bool horizonOk = a.horizonY >= 0 && a.horizonY <= height;
    const bool bonnetOk = a.bonnetY >= 0 && a.bonnetY <= height;
    const bool centerOk = a.centerX >= 0 && a.centerX <= width;
    if (!horizonOk) AppLog(0, "Set ADAS : Invalid 'horizon-y' (%d)\n", a.horizonY);
    if (!bonnetOk) AppLog(0, "Set ADAS : Invalid 'bonnet-y' (%d)\n", a.bonnetY);
    if (!centerOk) AppLog(0, "Set ADAS : Invalid 'center-x' (%d)\n", a.centerX);
    const float toDisplayY = float(kDisplayHeight) / float(height);
    const float toDisplayX = float(kDisplayWidth) / float(width);
    // The fraction is cut off, and the display grid is coarser than the picture. At a height of
    // 1080 both 540 and 541 are stored as 160, and AppIpcGetAdas then returns 540 for either.
    const int horizon = int(float(a.horizonY) * toDisplayY);
    const int bonnet = int(float(a.bonnetY) * toDisplayY);
    const int center = int(toDisplayX * float(a.centerX));
    AppLog(0, "Convert resol (cap:%dx%d --> lcd:%dx%d)\n", width, height, kDisplayWidth, kDisplayHeight);
    // A line outside the picture would put the warning lines off the screen:
    // only the valid ones are kept.
    if (horizonOk) SaveSettingValue(SETTING_ID_ADAS_HORIZON, horizon);
    if (bonnetOk) SaveSettingValue(SETTING_ID_ADAS_BONNET, bonnet);
    if (centerOk) SaveSettingValue(SETTING_ID_ADAS_CENTER, center);
    AppLog(0, "Set ADAS v%d %dx%d, Horizon-y:%d, Bonnet-y:%d, Center-x:%d\n", ADAS_INFO_VERSION, width, height, horizon,
           bonnet, center);
    AppSendUiMsg(APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE);
    Answer(IPC_MSG_ID_HTTPD_ADAS_SET_DONE, 0, nullptr);
    // Saving comes after the answer, so the phone's reply does not wait for this call.
    AppSettingSaveWhenCardReady();
}

void AppIpcRtcUpdate(const IPC_MSG* msg)
{
    // The recorder sends the unit's 44-byte broken-down time, not the host's struct tm.
    BB_TM wire;
    Take(msg, &wire);
    struct tm tm = BBTmToTm(wire);
    const int reset = AppRtcGetReset();
    AppLog(0, "app ipc msg : IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE(RTC reset:%d)\n", reset);
    if (tm.tm_year == 0)
        AppLog(0, "Last File Time : NONE. Empty SD\n");
    else
        AppLog(0, "Last File Time : %04d/%02d/%02d - %02d:%02d:%02d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
               tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The file time is used only if the clock chip reported a reset; otherwise the running clock
    // is kept and the message has no effect beyond the log.
    if (reset <= 0) return;
    if (!AppClockYearAccepted(tm.tm_year + 1900)) {
        AppClockYearRefused("Encoder detect latest time. but tarsk skip it.", tm.tm_year + 1900);
        return;
    }
    // With -1 mktime works out itself whether daylight saving time applies.
    tm.tm_isdst = -1;
    // The clock is set one minute past the newest file, so that it resumes after that file's time.
    // Going through time_t carries the minute over: 23:59:30 on 31 December becomes 00:00:30 on 1
    // January.
    time_t t = mktime(&tm) + 60;
    struct tm adjusted;
    localtime_r(&t, &adjusted);
    AppLog(0, "New Adjust Time : %04d/%02d/%02d - %02d:%02d:%02d\n", adjusted.tm_year + 1900, adjusted.tm_mon + 1,
           adjusted.tm_mday, adjusted.tm_hour, adjusted.tm_min, adjusted.tm_sec);
    AppClockSet(&adjusted);
}
