/*
 * Brings up a Wi-Fi access point on a USB adapter and watches over it, taking orders from a
 * supervisor and reporting to it through IPC messages. ZorailMain loads the configuration and the
 * drivers, then runs MonitorLoop, which moves g_linkState one step per pass from a detected dongle
 * through a started access point to a link that is up; a step that fails after detection drops it
 * back to LINK_DETECT. An exit message leads to one run of OneShotSequence and a second
 * MonitorLoop, while a termination signal leads to the cleanup. The state variables below carry
 * the progress between these steps.
 */
#include "zorail.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "bbgpio.h"
#include "bbroot.h"
#include "board_io.h"
#include "cmd_runner.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "key_value.h"
#include "netif.h"
#include "network_config.h"
#include "settings.h"
#include "settings_access.h"
#include "wifi_log.h"

namespace {

// Process state of the link manager (one thread; the signal handler touches
// only the two flags and the dispositions).
volatile sig_atomic_t g_monitorRun = 0;
// Set by SignalHandler and never cleared here. PauseMs, the retry loops and ZorailMain test it, so
// after a signal the waits collapse and no new bring-up begins.
volatile sig_atomic_t g_terminated = 0;
// The states are also compared by order: MonitorLoop takes a value above LINK_AP_STARTED as a link
// that is up, so a new state must be placed with that in mind.
int g_linkState = LINK_DETECT;
// Set by StartAccessPoint and cleared by StopAccessPoint, which uses it to turn a stop without a
// start into a mere log line.
bool g_apRunning = false;
// Opened by the first SetWifiPower call, kept for later ones and released at the end of
// ZorailMain.
BBGpio* g_powerHandle = nullptr;
// The last result told to the supervisor; MonitorLoop compares against it so that only changes are
// reported.
int g_lastLinkResult = 0;
std::string g_lastStationId;  // last "iwgetid -r" line in double quotes
std::string g_apName;         // the SSID the access point was started with

const int kCaughtSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGABRT, SIGSEGV};
// Descriptions taken before the handler is installed; strsignal is not
// safe inside it.
char g_signalText[NSIG][64];

// Sleeps ms, waking early when a signal asked the process to end.
void PauseMs(int ms)
{
    // Sleeping in slices of at most 50 ms bounds the delay before g_terminated is seen: 120 ms
    // becomes 50, 50 and 20. A slice also keeps tv_nsec below one second, as nanosleep requires.
    while (ms > 0 && !g_terminated) {
        int slice = ms < 50 ? ms : 50;
        struct timespec ts = {0, long(slice) * 1000000L};
        nanosleep(&ts, nullptr);
        ms -= slice;
    }
}

// For log lines only: the joined text no longer shows where an argument containing a space begins
// or ends, so commands are run from the vector itself.
std::string JoinArgv(const std::vector<std::string>& argv)
{
    std::string s;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) s += ' ';
        s += argv[i];
    }
    return s;
}

// A text from outside shown in a log line: printable characters as they are,
// the rest as \xNN, so it can neither add lines nor hide itself.
std::string Printable(const char* s, size_t max)
{
    std::string out;
    // Stops at max or at the terminator, whichever comes first, so a fixed array filled to its
    // last byte can be passed with its size.
    for (size_t i = 0; i < max && s[i]; ++i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        // The backslash is escaped as well, to \x5c; otherwise a text that literally spells \x0a
        // would look the same as a real line feed.
        if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
            out += char(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        }
    }
    return out;
}

bool ContainsNoCase(const std::string& hay, const char* needle)
{
    const size_t n = std::strlen(needle);
    if (hay.size() < n) return false;
    // The bound i + n <= size keeps hay[i + k] inside the text: a needle of 2 in a text of 5 is
    // tried at positions 0 to 3.
    for (size_t i = 0; i + n <= hay.size(); ++i) {
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(hay[i + k])) ==
                            std::tolower(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == n) return true;
    }
    return false;
}

// Cuts the configured address at its last dot, so a.b.c.d gives a.b.c. SetupApInterface and
// StartAccessPoint both use it, which keeps the interface and the access point in the same
// network. A text without a dot comes back whole.
std::string AddressPrefix()
{
    std::string apip = NetApIp();
    size_t dot = apip.find_last_of('.');
    return dot == std::string::npos ? apip : apip.substr(0, dot);
}

// Uses write() directly because the signal handler may interrupt stdio in the middle of an
// operation, and printf is not async-signal-safe.
void WriteSafe(const char* s)
{
    ssize_t r = ::write(STDOUT_FILENO, s, std::strlen(s));
    (void)r;
}

// Number formatting for the signal handler, where snprintf is not on the list of async-signal-safe
// functions. The caller's buffer must hold the sign, the digits and the terminator, 12 bytes for a
// 32-bit int.
void SafeItoa(int v, char* buf)
{
    char tmp[16];
    int n = 0;
    unsigned u = v < 0 ? unsigned(-(long)v) : unsigned(v);
    do {
        // Digits come out lowest first and are reversed below: 15 is stored as "51" and copied as
        // "15". The do-while makes 0 yield one digit instead of an empty text.
        tmp[n++] = char('0' + u % 10);
        u /= 10;
    } while (u && n < 15);
    int k = 0;
    if (v < 0) buf[k++] = '-';
    while (n) buf[k++] = tmp[--n];
    buf[k] = 0;
}

void InstallSignals()
{
    // The texts must be complete before the first sigaction call, since the handler may run right
    // after it. Entry 0 stays unused, as signal numbers start at 1.
    for (int s = 1; s < NSIG; ++s) {
        const char* d = strsignal(s);
        std::snprintf(g_signalText[s], sizeof g_signalText[s], "%s", d ? d : "unknown");
    }
    for (int s : kCaughtSignals) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = SignalHandler;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);  // SIGKILL cannot be caught; the call fails harmlessly
    }
}

// Whether the access point answers under its name (CheckApLink).
int ApLinkResult()
{
    // CheckApLink compares with the quotes included, so they are added here and counted in the
    // length: the name cam is passed as 5 characters.
    const std::string q = "\"" + g_apName + "\"";
    return CheckApLink(q.c_str(), int(q.size()));
}

// Tells the supervisor whether the access point answers.
void ReportApLink(int result)
{
    SendTarskMessage(result > 0 ? IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS : IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL);
}

// The interface has its address: the link is up, and the supervisor learns
// whether the access point answers.
void LinkUp()
{
    g_linkState = LINK_UP;
    // Storing the result here keeps the next MonitorLoop pass from reporting the same state a
    // second time.
    g_lastLinkResult = ApLinkResult();
    ReportApLink(g_lastLinkResult);
}

// The one-shot bring-up run after the first monitor loop ended.
void OneShotSequence()
{
    int found = 0;
    // Up to 100 tries with 100 ms between them give the dongle about ten seconds to appear; the
    // wait for the address below has the same limit.
    for (int i = 0; i < 100 && !g_terminated; ++i) {
        found = WifiDongleDetect(1);
        if (found > 0) break;
        PauseMs(100);
    }
    if (found <= 0) {
        SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_NONE);
        WifiLog(-1, "WIFI Dongle detect fail.\n");
    } else {
        SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_DETECT);
        g_linkState = LINK_DONGLE;
        if (!SetupApInterface()) {
            WifiLog(-1, "AP connect fail.\n");
        } else {
            g_linkState = LINK_AP_STARTED;
            char addr[32] = "";
            bool got = false;
            for (int i = 0; i < 100 && !g_terminated; ++i) {
                if (GetInterfaceAddress(NetInterfaceName(), addr, sizeof addr) > 0) {
                    got = true;
                    break;
                }
                PauseMs(100);
            }
            if (!got) {
                WifiLog(-1, "Can't get IP address.\n");
            } else {
                WifiLog(0, "IP:%s\n", addr);
                LinkUp();
                // Success leaves here. Each failure above falls through to the end, where the
                // stored result is cleared and a single CONNECT_FAIL is sent.
                return;
            }
        }
    }
    g_lastLinkResult = 0;
    SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL);
}

}  // namespace

// ---------------------------------------------------------------- pure helpers

int DongleProductFromList(const std::string& usbDevices)
{
    // Stays 0 when no known product is listed, which callers read as no dongle.
    int result = 0;
    BBEachLine(usbDevices, [&result](const std::string& line) {
        if (line.find("ProdID=902d") != std::string::npos) {
            // The decimal value of hexadecimal 902d. This product ends the callback at once, while
            // the two below are recorded and the line is then also tested for the WLAN product
            // text.
            result = 36909;
            return false;
        }
        if (line.find("ProdID=c811") != std::string::npos)
            result = 51217;
        else if (line.find("ProdID=8179") != std::string::npos)
            result = 8179;
        return !(ContainsNoCase(line, "Product") && ContainsNoCase(line, "WLAN"));
    });
    return result;
}

// Builds the suffix that tells units with the same base SSID apart: aa:bb:cc:dd:ee:ff gives
// _ddeeff. Anything that is not six colon-separated hex pairs in the first 17 characters gives an
// empty string, which StartAccessPoint treats as a failure.
std::string MacSuffix(const std::string& line)
{
    // "aa:bb:cc:dd:ee:ff": the last three octets.
    if (line.size() < 17) return std::string();
    for (int i = 0; i < 17; ++i) {
        const char ch = line[size_t(i)];
        // Positions 2, 5, 8, 11 and 14 must be colons, the remaining ones hex digits.
        if (i % 3 == 2 ? ch != ':' : !std::isxdigit(static_cast<unsigned char>(ch))) return std::string();
    }
    return std::string("_") + line[9] + line[10] + line[12] + line[13] + line[15] + line[16];
}

void ApChannelRange(int timeZone, int fileChannel, int* lowest, int* highest)
{
    *lowest = timeZone == 22 ? 5 : 1;
    *highest = 11;
    // A channel from the file overrides both ends, so 6 gives the range 6 to 6 whatever the time
    // zone; 0 means that no channel is fixed.
    if (fileChannel > 0) *lowest = *highest = fileChannel;
}

// Splits the driver list at commas into one insmod call per entry, and each entry at blanks into
// arguments: "a.ko x=1,b.ko" gives insmod a.ko x=1 and insmod b.ko. The order of the list is kept,
// which matters when one module depends on another.
std::vector<std::vector<std::string>> ApDriverCommands(const std::string& list)
{
    std::vector<std::vector<std::string>> cmds;
    size_t pos = 0;
    for (;;) {
        size_t comma = list.find(',', pos);
        const std::string entry = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        std::vector<std::string> argv{"insmod"};
        size_t w = 0;
        while ((w = entry.find_first_not_of(" \t", w)) != std::string::npos) {
            size_t e = entry.find_first_of(" \t", w);
            argv.push_back(entry.substr(w, e == std::string::npos ? std::string::npos : e - w));
            // After the last word e is npos, and a search starting at npos finds nothing, so the
            // loop ends.
            w = e;
        }
        cmds.push_back(argv);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return cmds;
}

// ---------------------------------------------------------------- link manager operations

void SignalHandler(int sig)
{
    // Only a stack buffer, the prepared texts and write() are used here. WifiLog is out of bounds
    // because it shares a buffer and stdout with the code that was interrupted.
    char num[16];
    SafeItoa(sig, num);
    WriteSafe("Zorail Aborted by signal ");
    WriteSafe(sig > 0 && sig < NSIG ? g_signalText[sig] : "unknown");
    WriteSafe(" (");
    WriteSafe(num);
    WriteSafe(")..\n");
    switch (sig) {
        case SIGINT:
            WriteSafe("Tarsk SIGINT..\n");
            break;
        case SIGABRT:
            WriteSafe("Tarsk SIGABRT..\n");
            break;
        case SIGKILL:
            WriteSafe("Tarsk SIGKILL..\n");
            break;
        case SIGSEGV:
            WriteSafe("Tarsk SIGSEGV..\n");
            break;
        case SIGTERM:
            WriteSafe("Tarsk SIGTERM..\n");
            break;
        default:
            WriteSafe("Tarsk unknown signal(");
            WriteSafe(num);
            WriteSafe(")..\n");
            break;
    }
    g_monitorRun = 0;
    // The process ends: the main path stops the access point and releases
    // the power line.
    g_terminated = 1;
    // Once shutdown has begun, a repeated SIGINT or SIGTERM is ignored, so it cannot break into
    // the cleanup in ZorailMain.
    for (int s : kCaughtSignals) signal(s, SIG_IGN);
}

// These messages say everything by their id; there is no payload, hence the null pointer and
// length 0.
void SendTarskMessage(int id)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, nullptr, 0);
    IPCMessageSend(&msg);
}

void LoadApDrivers(void)
{
    // Only the unit's own copies name the modules (the card's are ignored on
    // loading); each entry is a module file and its parameters.
    for (const auto& argv : ApDriverCommands(NetApDriverList())) {
        WifiLog(0, "ap driver:%s\n", JoinArgv(argv).c_str());
        BBRunArgv(argv);
    }
}

// Returns the product number, or 0 when the device list is absent, unreadable or names no known
// product. The polling in MonitorLoop passes 0 for verbose to keep the result out of the log on
// each pass.
int WifiDongleDetect(int verbose)
{
    int result = 0;
    if (!BBFileExists(USB_DEVICES_PATH)) {
        WifiLog(-1, "%s file is not exist\n", USB_DEVICES_PATH);
        return 0;
    }
    std::string list;
    if (BBReadFile(USB_DEVICES_PATH, &list)) result = DongleProductFromList(list);
    if (verbose) {
        if (result > 0)
            WifiLog(0, "WIFI DONGLE ProdID : %d\n", result);
        else
            WifiLog(0, "WIFI DONGLE is not detect\n");
    }
    return result;
}

// Returns 1 or -1, so callers must test for > 0 and not just for nonzero. On failure buf is left
// untouched, which is why MonitorLoop empties its address first.
int GetInterfaceAddress(const char* ifname, char* buf, int size)
{
    std::string addr;
    if (!BBGetInterfaceAddress(ifname, &addr)) {
        WifiLog(-1, "ioctl() SIOCGIFADDR error\n");
        return -1;
    }
    std::snprintf(buf, size_t(size), "%s", addr.c_str());
    return 1;
}

// Leaves buf as an empty string when the file cannot be read. The line feed that ends the sysfs
// text is cut off, and a text longer than the buffer is truncated.
int ReadMacAddress(char* buf, int length)
{
    const std::string path = std::string("/sys/class/net/") + NetInterfaceName() + "/address";
    std::memset(buf, 0, size_t(length));
    std::string text;
    if (!BBReadFile(path, &text)) {
        std::printf("%s open fail\n", path.c_str());
        std::fflush(stdout);
        return 0;
    }
    size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    std::snprintf(buf, size_t(length), "%s", text.c_str());
    WifiLog(0, "WIFI MAC ADDRESS:%s\n", buf);
    return 1;
}

// Asks iwgetid up to ten times and returns 1 on the first exact match, otherwise 0. Only a failed,
// empty or overlong answer is followed by a 100 ms pause; a different name leads straight to the
// next try.
int CheckApLink(const char* quotedSsid, int length)
{
    // The station must carry exactly the name the access point was started
    // with; a mere prefix (or an empty name) is no match.
    const std::string expected(quotedSsid, size_t(length > 0 ? length : 0));
    std::string last;
    for (int i = 0; i < 10 && !g_terminated; ++i) {
        std::string out;
        int rc = BBRunArgv({"iwgetid", "-r"}, &out);
        size_t end = out.find('\n');
        std::string line = out.substr(0, end);
        if (rc < 0 || line.empty() || line.size() > 255) {
            PauseMs(100);
            continue;
        }
        last = line;
        // Cut to 63 characters for the status line only; the comparison below uses the uncut name.
        g_lastStationId = ("\"" + line + "\"").substr(0, 63);
        // An empty name arrives as two quotes, length 2, and is therefore never accepted.
        if (expected.size() > 2 && "\"" + line + "\"" == expected) return 1;
    }
    WifiLog(0, "AP is not detect : %s\n", Printable(last.c_str(), 255).c_str());
    return 0;
}

// Works out channel range, SSID and pass phrase and hands them to control_ap. A return of 1 means
// that the command was issued; whether the access point answers is found out later by CheckApLink.
// On 0 nothing was started and g_apRunning is unchanged.
int StartAccessPoint(void)
{
    SettingBackupLoad();
    int fileChannel = 0;
    if (!ReadApChannelFile(&fileChannel)) fileChannel = 0;
    int lowest, highest;
    // The channel file is read on each start, so a changed channel takes effect the next time the
    // access point comes up.
    ApChannelRange(GetNetTimeZoneSettingValue(), fileChannel, &lowest, &highest);
    std::printf("Min_Channel : %d, Max_Channel : %d\n", lowest, highest);
    std::fflush(stdout);

    const std::string prefix = AddressPrefix();
    std::string ssid = NetStripQuotes(NetSsidSlot());
    const std::string pass = NetStripQuotes(NetWpaPskSlot());
    if (ssid.empty()) {
        WifiLog(-1, "no SSID configured, access point not started\n");
        return 0;
    }
    if (!NetIsCardConfig()) {
        char mac[256];
        if (!ReadMacAddress(mac, sizeof mac)) {
            WifiLog(-1, "address File is not existed!\n");
            return 0;
        }
        const std::string suffix = MacSuffix(mac);
        if (suffix.empty()) {
            WifiLog(-1, "address File holds no MAC address\n");
            return 0;
        }
        // The suffix takes 7 of the 32 characters an SSID may have, leaving 25 for the configured
        // name. The card's copy skips this step and its SSID is used as written.
        ssid += suffix;
    }
    const std::vector<std::string> argv{"control_ap",           "start", prefix, ssid, pass, std::to_string(lowest),
                                        std::to_string(highest)};
    // The pass phrase is deliberately absent from this line.
    WifiLog(0, "start ap:control_ap start %s %s %d %d\n", prefix.c_str(), ssid.c_str(), lowest, highest);
    // The 4 is the index of the pass phrase in argv; if the arguments are reordered, this number
    // has to move with them.
    BBRunArgv(argv, nullptr, {4});
    g_apRunning = true;
    // Holds the name with its suffix, because that full name is what ApLinkResult has to find.
    g_apName = ssid;
    return 1;
}

void StopAccessPoint(void)
{
    if (!g_apRunning) {
        WifiLog(-1, "ap is not run\n");
        return;
    }
    WifiLog(0, "stop ap:control_ap stop\n");
    BBRunArgv({"control_ap", "stop"});
    g_apRunning = false;
}

int SetupApInterface(void)
{
    if (BBFileExists("/sys/class/net/eth0")) {
        WifiLog(0, "ifconfig:%s\n", "ifconfig eth0 down");
        BBRunArgv({"ifconfig", "eth0", "down"});
    }
    const std::vector<std::string> argv{"ifconfig", NetInterfaceName(), AddressPrefix() + ".1",
                                        "netmask",  "255.255.255.0",    "up"};
    WifiLog(0, "ifconfig:%s\n", JoinArgv(argv).c_str());
    BBRunArgv(argv);
    PauseMs(1000);
    return StartAccessPoint() != 0 ? 1 : 0;
}

void SetWifiPower(int on)
{
    // A failed open leaves the handle null, so the next call tries again.
    if (!g_powerHandle) {
        g_powerHandle = bbGpioInit(WIFI_POWER_GPIO);
        if (!g_powerHandle) {
            WifiLog(-1, "WIFI POWER bbGpioInit(%d) returns NULL!\n", WIFI_POWER_GPIO);
            return;
        }
    }
    bbGpioDirection(g_powerHandle, 1, on);
    bbGpioSetValue(g_powerHandle, on);
    WifiLog(0, "WIFI POWER %s\n", on ? "ON" : "OFF");
}

// Each pass handles either one message or one step of the link state, and the loop returns 1 when
// a signal cleared g_monitorRun or an exit message came. An exit message does not set
// g_terminated, and ZorailMain relies on that difference to decide whether to go on.
int MonitorLoop(void)
{
    g_monitorRun = 1;
    WifiLog(0, "start monitor\n");
    bool paused = false;
    int periodMs = 1000;
    int lastDetect = 0;
    int pass = 0;
    char addr[32] = "";

    for (;;) {
        if (g_monitorRun <= 0) {
            WifiLog(0, "end monitor\n");
            return 1;
        }
        IPC_MSG msg;
        if (IPCMessageReceive(&msg, IPC_MSG_TYPE_CONNECT, 1) > 0) {
            switch (msg.id) {
                case IPC_MSG_ID_ZORAIL_CONNECT_START:
                    WifiLog(0, "zorail ipc msg : IPC_MSG_ID_ZORAIL_CONNECT_START\n");
                    paused = false;
                    periodMs = 1000;
                    g_linkState = LINK_DETECT;
                    SetWifiPower(1);
                    break;
                case IPC_MSG_ID_ZORAIL_CONNECT_STOP:
                    WifiLog(0, "zorail ipc msg : IPC_MSG_ID_ZORAIL_CONNECT_STOP\n");
                    paused = true;
                    periodMs = 1000;
                    // The access point is stopped before the power goes off, and the state returns
                    // to LINK_DETECT so that a later start begins again with detection.
                    StopAccessPoint();
                    g_linkState = LINK_DETECT;
                    SetWifiPower(0);
                    break;
                case IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG: {
                    WifiLog(0, "zorail ipc msg : IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG\n");
                    // The length is checked before the copy; a shorter message would leave part of
                    // the request filled with bytes that were never sent.
                    if (msg.length < int(sizeof(NET_CONFIG))) {
                        WifiLog(-1, "reconfiguration request of %d bytes is too short, ignored\n", msg.length);
                        break;
                    }
                    NET_CONFIG req;
                    std::memcpy(&req, msg.payload, sizeof req);
                    WifiLog(0, "new ssid : %s\n", Printable(req.ssid, sizeof req.ssid).c_str());
                    // Only a written copy is announced: the supervisor restarts
                    // the unit on the update.
                    if (SaveUserNetworkConfig(&req) > 0)
                        SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_WIFI_CONFIG_UPDATE);
                    else
                        WifiLog(-1, "user config not changed\n");
                    break;
                }
                case IPC_MSG_ID_ZORAIL_EXIT:
                    WifiLog(0, "zorail ipc msg : IPC_MSG_ID_ZORAIL_EXIT\n");
                    WifiLog(0, "exit monitor\n");
                    return 1;
                default:
                    break;
            }
            // Goes back for the next message first, so waiting orders are handled before any
            // further work on the link.
            continue;
        }
        // While stopped, the loop does nothing but look for messages, once per period.
        if (paused) {
            PauseMs(periodMs);
            continue;
        }
        if (pass == 0) {
            if (lastDetect)
                WifiLog(0, "IP:%s, ID:%s\n", addr, g_lastStationId.c_str());
            else
                WifiLog(0, "POWER:%d\n", 0);
        }
        // The status line appears on one of five link passes, about every 5 seconds at a period of
        // 1000 ms plus the time the steps take. Passes that handle a message or are paused do not
        // count.
        pass = (pass + 1) % 5;

        bool lost = false;
        if (g_linkState == LINK_DETECT) {
            lastDetect = WifiDongleDetect(0);
            if (lastDetect > 0) {
                g_linkState = LINK_DONGLE;
                SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_INSERT);
            }
            PauseMs(periodMs);
            continue;
        } else if (g_linkState == LINK_DONGLE) {
            if (SetupApInterface()) {
                g_linkState = LINK_AP_STARTED;
                PauseMs(periodMs);
                continue;
            }
            lost = true;
        } else if (g_linkState <= LINK_AP_STARTED) {
            // Emptied first so that the status line cannot show an address from an earlier link
            // after the query fails.
            addr[0] = 0;
            // LINK_DETECT and LINK_DONGLE were handled above, so this is the pass after a
            // successful SetupApInterface. One failed query here already counts as a loss.
            if (GetInterfaceAddress(NetInterfaceName(), addr, sizeof addr) > 0) {
                LinkUp();
                PauseMs(periodMs);
                continue;
            }
            lost = true;
        } else {
            // A missing answer alone only changes what is reported. The link is given up when the
            // dongle is gone or the interface has lost its address.
            const int r = ApLinkResult();
            if (r != g_lastLinkResult) {
                g_lastLinkResult = r;
                ReportApLink(r);
            }
            lastDetect = WifiDongleDetect(0);
            if (lastDetect > 0) {
                addr[0] = 0;
                if (GetInterfaceAddress(NetInterfaceName(), addr, sizeof addr) > 0) {
                    // A link that holds is checked every 3 seconds; the loss branch and the start
                    // and stop messages set the period back to 1000.
                    periodMs = 3000;
                    PauseMs(3000);
                    continue;
                }
            }
            lost = true;
        }

        if (lost) {
            // The old state is needed below, after g_linkState has been reset.
            const int from = g_linkState;
            g_linkState = LINK_DETECT;
            if (from > LINK_AP_STARTED) {
                StopAccessPoint();
                // Sent only if the last report was a success. With a stored 0 the supervisor has
                // already been told of the failure.
                if (g_lastLinkResult > 0) SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL);
                g_lastLinkResult = 0;
            } else {
                StopAccessPoint();
            }
            periodMs = 1000;
            // The power stays off after a loss until a CONNECT_START message arrives, the one
            // place in this loop that turns it on.
            SetWifiPower(0);
            SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_REMOVE);
            PauseMs(1000);
        }
    }
}

// Sets up log, configuration, signals and IPC in that order, since the later steps may log and
// report. Returns 0 both after a normal end and when no configuration could be loaded.
int ZorailMain(void)
{
    WifiLogInit();
    NetworkConfigReset(&NetConfig());
    InstallSignals();
    IPCMessageInit(0, "Zorail");
    g_linkState = LINK_DETECT;

    if (!NetworkConfigLoad()) {
        WifiLog(-1, "Can't open config file\n");
        SendTarskMessage(IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL);
        // No access point has been started and no power line opened yet, so only IPC and the log
        // need to be closed on this path.
        IPCMessageDeinit();
        WifiLogDeinit();
        return 0;
    }
    SendNetworkInfo();
    // The modules are loaded before the loop, because the interface that SetupApInterface
    // configures depends on its driver.
    LoadApDrivers();

    MonitorLoop();
    // A termination signal ends the process here; 9004 runs the one-shot
    // bring-up and a second watch.
    if (!g_terminated) {
        OneShotSequence();
        // The second watch continues from the state OneShotSequence left: after a success it
        // starts at LINK_UP and goes straight to checking the link.
        if (!g_terminated) MonitorLoop();
    }

    // Reached after a signal or after an exit message in the second watch. The access point is
    // stopped while the power handle is still open, and the log is closed last because these steps
    // write to it.
    StopAccessPoint();
    if (g_powerHandle) {
        bbGpioDeinit(g_powerHandle);
        g_powerHandle = nullptr;
    }
    std::printf("\n-----------------\n End Of zorail \n------------------\n");
    std::fflush(stdout);
    IPCMessageDeinit();
    WifiLogDeinit();
    return 0;
}
