// The endpoints on the unit itself: its information and stream protocol, its
// live status, its configuration and the access point's name and pass
// phrase. The readers ask the supervisor and answer from the record it sends
// back (7001-7003); the writers send their record without waiting.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <json-c/json.h>
#include <string>
#include <strings.h>

#include "bbclock.h"
#include "device_records.h"
#include "ipc_ids.h"
#include "network_info.h"
#include "record_net.h"
#include "record_net_handlers.h"
#include "record_pzr_mode.h"
#include "thumbdb.h"

namespace record_net {
namespace {

// N is deduced from the array, so this takes fields and not pointers. strnlen stops at the field's
// end, which keeps a text that fills its field without a terminator from being read past it.
// json-c copies the bytes, so the record may be wiped afterwards.
template <size_t N>
json_object* Text(const char (&field)[N])
{
    return json_object_new_string_len(field, static_cast<int>(strnlen(field, N)));
}

// The root takes over the value's reference, so the caller must not release it; releasing the root
// frees both.
void AddText(json_object* root, const char* key, json_object* value)
{
    json_object_object_add(root, key, value);
}

void AddInt(json_object* root, const char* key, int32_t value)
{
    json_object_object_add(root, key, json_object_new_int(value));
}

// The configuration's keys in the order of the answer; "time" is the one
// text among them.
struct ConfigKey {
    // A member pointer lets one table serve both directions: getconfiguration reads through it and
    // setconfiguration writes through it.
    const char* key;
    int32_t DEVICE_CONFIGURATION::*field;  // null for "time"
};

// A new entry here becomes both a key of the answer and a key a request may set. If its field lies
// outside the 0xFF head, setconfiguration must also preset it to -1 as it does for sleepmode;
// otherwise a request without that key would send 0 instead of "unchanged".
const ConfigKey kConfigKeys[] = {
    {"videobitrate", &DEVICE_CONFIGURATION::videobitrate},
    {"voltagelimit", &DEVICE_CONFIGURATION::voltagelimit},
    {"parkrectime", &DEVICE_CONFIGURATION::parkrectime},
    {"parkmode", &DEVICE_CONFIGURATION::parkmode},
    {"infsensorsen", &DEVICE_CONFIGURATION::infsensorsen},
    {"parksensorsen", &DEVICE_CONFIGURATION::parksensorsen},
    {"frontmotionsensoren", &DEVICE_CONFIGURATION::frontmotionsensoren},
    {"rearmotionsensoren", &DEVICE_CONFIGURATION::rearmotionsensoren},
    {"audiorec", &DEVICE_CONFIGURATION::audiorec},
    {"speakervolume", &DEVICE_CONFIGURATION::speakervolume},
    {"timeregion", &DEVICE_CONFIGURATION::timeregion},
    {"summertime", &DEVICE_CONFIGURATION::summertime},
    {"time", nullptr},
    {"memoryassign", &DEVICE_CONFIGURATION::memoryassign},
    {"language", &DEVICE_CONFIGURATION::language},
    {"secureled", &DEVICE_CONFIGURATION::secureled},
    {"speedunit", &DEVICE_CONFIGURATION::speedunit},
    {"timelapse", &DEVICE_CONFIGURATION::timelapse},
    {"wifionauto", &DEVICE_CONFIGURATION::wifionauto},
    {"alertevent", &DEVICE_CONFIGURATION::alertevent},
    {"hdr", &DEVICE_CONFIGURATION::hdr},
    {"nightvision", &DEVICE_CONFIGURATION::nightvision},
    {"sleepmode", &DEVICE_CONFIGURATION::sleepmode},
};

// The part of a configuration request that is all 0xFF bytes when nothing is
// given: every number up to and the head of the time text.
constexpr size_t kConfigUnsetBytes = 112;
// Checks only that the head does not reach sleepmode, which setconfiguration presets on its own.
// The places of the other fields are not checked, so a change of the record's layout needs a look
// at the 112.
static_assert(kConfigUnsetBytes <= offsetof(DEVICE_CONFIGURATION, sleepmode), "the unset head ends before sleepmode");

// Appends to a fixed buffer; what does not fit is cut.
struct Html {
    // The caller owns the buffer. used counts the characters without the terminator and stays at
    // most size - 1.
    char* buf;
    size_t size;
    size_t used = 0;
    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        // Only the terminator's place is left, so later calls do nothing: with 1024 bytes this
        // holds from used = 1023 on.
        if (used + 1 >= size) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = std::vsnprintf(buf + used, size - used, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, not what it wrote. With used = 1000 of 1024 and
        // a text of 50, 23 characters are written; without the limit used would become 1050, and
        // size - used would wrap to a huge value on the next call.
        if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
    }
};

// Zero and negative values both show as OFF.
const char* OnOff(int32_t v)
{
    return v > 0 ? "ON" : "OFF";
}

}  // namespace

int getinformation(QOR_HTTP_CTX* ctx)
{
    // The supervisor's answer fills the shared record, so the copy must be taken after this wait;
    // on failure no old record is sent out.
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION)) return -1;
    DEVICE_INFORMATION d;
    RECORD_NET_GetDeviceInformation(&d);
    // The streaming server says what it offers now; without a pipeline the
    // last report stands.
    RECORD_PZR_StreamingGetInfo();
    // Replaces the protocol text of the supervisor's record, all 32 bytes of it. Bits 3, for
    // example, give "RTP/RTSP, HLS".
    RECORD_NET_ProtocolText(RECORD_PZR_StreamProtocols(), d.protocol);
    json_object* root = json_object_new_object();
    AddText(root, "name", Text(d.name));
    AddText(root, "company", Text(d.company));
    AddText(root, "model", Text(d.model));
    AddText(root, "version", Text(d.version));
    AddText(root, "osversion", Text(d.osversion));
    AddText(root, "vchannels", Text(d.vchannels));
    AddText(root, "protocol", Text(d.protocol));
    AddText(root, "macaddress", Text(d.macaddress));
    AddText(root, "ssid", Text(d.ssid));
    // The phone shows the pass phrase; it goes only to the session's client
    // and never into a log.
    AddText(root, "netpasswd", Text(d.netpasswd));
    // A plain memset of a local that is not read again may be optimised away; explicit_bzero is
    // not. The answer holds its own copies of the texts.
    explicit_bzero(&d, sizeof d);
    return RespondJson(ctx, root);
}

int setinformation(QOR_HTTP_CTX* ctx)
{
    DEVICE_INFORMATION d;
    // Zeroed first because the whole record is sent: fields this request does not set go out as
    // empty texts.
    std::memset(&d, 0, sizeof d);
    QOR_HttpCtxKeyValueStr(ctx, "protocol", d.protocol, sizeof d.protocol);
    // The phone's local time, "YYYYMMDDhhmmss"; the supervisor checks it.
    QOR_HttpCtxKeyValueStr(ctx, "time", d.time, sizeof d.time);
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION, &d, sizeof d);
    // The same text that went to the supervisor sets the local selector. A text naming both "HLS"
    // and "WEBRTC" gives 2, one naming neither gives 1.
    const int selector = RECORD_NET_ProtocolSelector(d.protocol);
    RECORD_NET_SetStreamProtocol(selector);
    RECORD_NET_Trace(2, "stream protocol %d\n", selector);
    return 0;
}

int getstatus(QOR_HTTP_CTX* ctx)
{
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_GET_STATUS)) return -1;
    DEVICE_STATUS s;
    RECORD_NET_GetDeviceStatus(&s);
    json_object* root = json_object_new_object();
    AddInt(root, "recmode", s.recmode);
    AddInt(root, "gpsstatus", s.gpsstatus);
    // Passed on as the supervisor counts it. The factory page divides the same number by 100, so
    // 1240 here is 12.4 there.
    AddInt(root, "voltage", s.voltage);
    AddInt(root, "temperature", s.temperature);
    AddInt(root, "g_sensor_x", s.g_sensor_x);
    AddInt(root, "g_sensor_y", s.g_sensor_y);
    AddInt(root, "g_sensor_z", s.g_sensor_z);
    AddInt(root, "rearcam", s.rearcam);
    AddText(root, "ssid", Text(s.ssid));
    AddInt(root, "drivemode", s.drivemode);
    return RespondJson(ctx, root);
}

// Shows part of the record getstatus returns, as an HTML page instead of JSON.
int getstatusfactory(QOR_HTTP_CTX* ctx)
{
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_GET_STATUS)) return -1;
    DEVICE_STATUS s;
    RECORD_NET_GetDeviceStatus(&s);
    const size_t kSize = 1024;
    char* buf = static_cast<char*>(std::malloc(kSize));
    if (!buf) {
        RECORD_NET_Trace(1, "malloc(1024) failed!\n");
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    const time_t now = Clock_GetSystemTime();
    struct tm t;
    // No zone offset is added: the page shows the system clock's value as it stands.
    gmtime_r(&now, &t);
    char when[80];
    // struct tm counts years from 1900 and months from 0, so 124 and 0 print as 2024-01.
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    Html h{buf, kSize};
    h.Add("<html>\n<head>\n<style> .largefont { font-size: xx-large; } </style>\n</head>\n<body>\n");
    h.Add("<p class=\"largefont\"> TIME       : %s </p>\n", when);
    h.Add("<p class=\"largefont\"> GPS        : %s </p>\n", OnOff(s.gpsstatus));
    h.Add("<p class=\"largefont\"> G-SENSOR   : %d, %d, %d </p>\n", s.g_sensor_x, s.g_sensor_y, s.g_sensor_z);
    h.Add("<p class=\"largefont\"> REAR CAM   : %s </p>\n", OnOff(s.rearcam));
    h.Add("<p class=\"largefont\"> VOLTAGE    : %.1f </p>\n", s.voltage / 100.0);
    h.Add("<p class=\"largefont\"> TEMPERATURE: %d </p>\n", s.temperature);
    h.Add("</body>\n</html>\n");
    // The result is kept so that the page can be freed on success and failure alike before
    // returning.
    const int r = QOR_HttpCtxRespondHtml(ctx, buf);
    std::free(buf);
    return r == 0 ? 0 : Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
}

int getconfiguration(QOR_HTTP_CTX* ctx)
{
    // Reading the configuration stops recording.
    if (RECORD_NET_GetState() == RECORD_NET_STATE_RECORDING) {
        const int32_t param = 0;
        // When the stop fails, the state stays at recording and no configuration is read. Only
        // recording is stopped here; the streams are left alone, unlike in recstop.
        if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, &param, sizeof param)) return -1;
        RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    }
    // Done on every request, also when recording had been stopped before.
    thumb_db_close_all();
    if (!AskSupervisor(ctx, IPC_MSG_ID_TARSK_NETWORK_GET_CONFIGURATION)) return -1;
    DEVICE_CONFIGURATION c;
    RECORD_NET_GetDeviceConfiguration(&c);
    json_object* root = json_object_new_object();
    // json-c keeps the order of insertion, so the table's order is the order of the answer.
    for (const ConfigKey& k : kConfigKeys) {
        if (k.field)
            AddInt(root, k.key, c.*k.field);
        else
            AddText(root, k.key, Text(c.time));
    }
    return RespondJson(ctx, root);
}

int setconfiguration(QOR_HTTP_CTX* ctx)
{
    // State 1 is refused too: a start in progress counts as recording here.
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording Now! Stop recording first!\n");
    // -1 in every number means unchanged; so does a time starting with 0xFF.
    DEVICE_CONFIGURATION c;
    std::memset(&c, 0, sizeof c);
    // The order matters: the zero fill covers the whole record, then the head is overwritten. Four
    // 0xFF bytes read as an int32_t are -1, so one memset presets every number in the head;
    // sleepmode lies past it and gets its -1 on the next line.
    std::memset(&c, 0xFF, kConfigUnsetBytes);
    c.sleepmode = -1;
    for (const ConfigKey& k : kConfigKeys) {
        bool read;
        if (k.field) {
            int32_t v = 0;
            // The field is written only after a successful read, so a key that is absent keeps its
            // -1 and the supervisor leaves that setting alone.
            read = QOR_HttpCtxKeyValueInt(ctx, k.key, &v) != 0;
            if (read) c.*k.field = v;
        } else {
            // Read into a buffer of its own, so that a failed read leaves the 0xFF mark in c.time
            // untouched.
            char text[sizeof c.time];
            read = QOR_HttpCtxKeyValueStr(ctx, k.key, text, sizeof text) != 0;
            if (read) {
                // Without this, the 0xFF bytes would follow a short text directly and it would
                // have no terminator. The copy fits, as text has the same size as the field.
                std::memset(c.time, 0, sizeof c.time);
                std::memcpy(c.time, text, std::strlen(text));
            }
        }
        // A value that cannot be taken would leave its setting unchanged
        // behind a success.
        if (!read && KeyGiven(ctx, k.key)) {
            // Reached only when the key was given but could not be read. Nothing has been sent
            // yet, so one bad value refuses the whole request and none of its settings change.
            RECORD_NET_Trace(1, "'%s' value is malformed!\n", k.key);
            return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
        }
    }
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION, &c, sizeof c);
    return 0;
}

int setnetwork(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording Now! Stop recording first!\n");
    NET_CONFIG n;
    std::memset(&n, 0, sizeof n);
    const bool idRead = QOR_HttpCtxKeyValueStr(ctx, "id", n.ssid, sizeof n.ssid) != 0;
    const bool pwRead = QOR_HttpCtxKeyValueStr(ctx, "password", n.pw, sizeof n.pw) != 0;
    const size_t pwLength = std::strlen(n.pw);
    // The link manager stores only what its configuration file can hold and
    // drops anything else without a word: refuse that here. No trace holds
    // the pass phrase.
    const char* refusal = nullptr;
    // The first matching test decides, and null at the end means accepted. The tests for a given
    // but unreadable value come before those on its content, so that a name that is too long is
    // not reported as empty. A missing password ends in the length test.
    if (!idRead && KeyGiven(ctx, "id"))
        refusal = "ssid is too long! (max 47 characters)\n";
    else if (!n.ssid[0])
        refusal = "ssid is empty!\n";
    else if (!pwRead && KeyGiven(ctx, "password"))
        refusal = "password is too long! (max 47 characters)\n";
    else if (pwLength < NET_CONFIG_PASSPHRASE_MIN)
        refusal = "password is empty or too short! (min 8 characters)\n";
    else if (!NetConfigTextAllowed(n.ssid, std::strlen(n.ssid)))
        refusal = "ssid holds a character the access point cannot take!\n";
    else if (!NetConfigTextAllowed(n.pw, pwLength))
        refusal = "password holds a character the access point cannot take!\n";
    if (refusal) {
        // The record may hold a pass phrase, so it is wiped on this path as well. refusal points
        // to a literal and stays valid for the trace.
        explicit_bzero(&n, sizeof n);
        RECORD_NET_Trace(1, "%s", refusal);
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    RECORD_NET_Trace(2, "new access point name (%s)\n", n.ssid);
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION, &n, sizeof n);
    // Wiped only once the message has been sent, since the send reads from it.
    explicit_bzero(&n, sizeof n);
    return 0;
}

}  // namespace record_net

void RECORD_NET_ProtocolText(uint64_t bits, char out[32])
{
    std::string text;
    const struct {
        uint64_t bit;
        const char* name;
    } kProtocols[] = {{1, "RTP/RTSP"}, {2, "HLS"}, {4, "WEBRTC"}};
    for (const auto& p : kProtocols) {
        // Bits other than these three are ignored. Bits 5 give "RTP/RTSP, WEBRTC", with the
        // separator added only before a second or later name.
        if (!(bits & p.bit)) continue;
        if (!text.empty()) text += ", ";
        text += p.name;
    }
    std::memset(out, 0, 32);
    // At most 31 bytes are copied over the zeroed buffer, so the last one stays as terminator. All
    // three names together take 21 characters, so nothing is cut today; a longer list would be.
    std::memcpy(out, text.data(), std::min<size_t>(text.size(), 31));
}

int RECORD_NET_ProtocolSelector(const char* text)
{
    // HLS is tested first and so wins when both names are present. A null text skips both searches
    // and selects RTSP.
    if (text && strcasestr(text, "HLS")) return RECORD_NET_PROTOCOL_HLS;
    if (text && strcasestr(text, "WEBRTC")) return RECORD_NET_PROTOCOL_WEBRTC;
    return RECORD_NET_PROTOCOL_RTSP;
}
