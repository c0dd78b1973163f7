/*
 * Keeps the access point's configuration, read from "KEY=value" files, in the shared g_config.
 * NetworkConfigLoad tries the card's, the user's and the internal copy in turn, feeds their lines
 * to ApplyLine and keeps the first one NetConfigCopyValid accepts; the getters and SendNetworkInfo
 * then serve that result. SaveUserNetworkConfig goes the other way: it checks a phone's request,
 * merges it with the loaded values and replaces the user copy. Load before saving, because the new
 * file is built from g_config. A save leaves g_config as it was, so the new values count from the
 * next load.
 */
#include "network_config.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "file_write.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "key_value.h"
#include "wifi_log.h"

namespace {

// The position is the key's number: ApplyLine uses it for the values[] slot and for the mask bit,
// so this list must keep the order of the NET_KEY constants.
const char* const kKeyNames[NET_KEY_COUNT] = {
    "INTERFACE",  "DRIVER",       "AP DRIVER",  "IP",           "PORT",          "STREAM IP",      "STREAM PORT",
    "STREAM MNT", "STREAM VIDEO", "STREAM ENC", "STREAM WIDTH", "STREAM HEIGHT", "STREAM BITRATE", "STREAM FPS",
    "UUID",       "APIP",         "AuthMode",   "EncrypType",   "SSID",          "WPAPSK",
};

// Order of the keys in a user copy, before its SSID and WPAPSK lines.
const int kUserCopyOrder[] = {
    NET_KEY_INTERFACE,    NET_KEY_DRIVER,        NET_KEY_AP_DRIVER,      NET_KEY_IP,           NET_KEY_PORT,
    NET_KEY_STREAM_IP,    NET_KEY_STREAM_MNT,    NET_KEY_STREAM_PORT,    NET_KEY_STREAM_VIDEO, NET_KEY_STREAM_ENC,
    NET_KEY_STREAM_WIDTH, NET_KEY_STREAM_HEIGHT, NET_KEY_STREAM_BITRATE, NET_KEY_STREAM_FPS,   NET_KEY_UUID,
    NET_KEY_APIP,         NET_KEY_AUTHMODE,      NET_KEY_ENCRYPTYPE,
};

// The card is outside input: what it may say stops short of which kernel
// modules are loaded and which interface is driven.
constexpr unsigned kUnitOnlyKeys = (1u << NET_KEY_INTERFACE) | (1u << NET_KEY_DRIVER) | (1u << NET_KEY_AP_DRIVER);
// One bit per key; the 20 names above give 0xFFFFF. The shift needs NET_KEY_COUNT to stay below
// the width of unsigned.
constexpr unsigned kAllKeys = (1u << NET_KEY_COUNT) - 1;

// The getters return pointers into this object, so they stay valid, but the text behind them
// changes with the next load.
NetworkConfig g_config;

// Cuts the text to fit and fills the rest with zeros, so the field is terminated and keeps no tail
// of a longer old value. An 8-byte field given "abcdefghij" holds "abcdefg". The size must be at
// least 1, or size - 1 wraps.
void CopyField(char* dst, size_t size, const std::string& src)
{
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, size - n);
}

int32_t ToInt(const char* s)
{
    // Leading digits as the C library reads them, 0 when none; clamped so an
    // absurd value cannot overflow.
    errno = 0;
    long v = std::strtol(s, nullptr, 10);
    // Matters where long has 64 bits: 3000000000 becomes 2147483647 instead of a negative number.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int32_t(v);
}

bool ValidInterfaceName(const std::string& n)
{
    // The kernel's own rule for a device name.
    if (n.empty() || n.size() > 15 || n == "." || n == "..") return false;
    // Taken as unsigned so that bytes from 0x80 up fail the upper test instead of looking
    // negative.
    for (unsigned char ch : n)
        if (ch == '/' || ch == ':' || ch <= ' ' || ch >= 0x7f) return false;
    return true;
}

// Calls fn for each line of the text; lines longer than the limit are dropped
// whole (their rest is never taken for a line of its own).
void ForEachTextLine(const std::string& text, size_t maxLen, const std::function<void(const std::string&)>& fn)
{
    BBEachLine(text, [&](std::string line) {
        // The carriage return goes before the length is measured, so files with either line ending
        // get the same limit.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() <= maxLen) fn(line);
        return true;
    });
}

// Same over a file without reading more than one line's worth at a time.
bool ForEachFileLine(const std::string& unitPath, size_t maxLen, const std::function<bool(const std::string&)>& fn)
{
    FILE* f = std::fopen(BBPath(unitPath).c_str(), "r");
    if (!f) return false;
    std::string line;
    bool tooLong = false;
    int ch;
    bool go = true;
    while (go && (ch = std::fgetc(f)) != EOF) {
        if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!tooLong && line.size() <= maxLen)
                go = fn(line);
            else
                WifiLog(-1, "%s: over-long line skipped\n", unitPath.c_str());
            line.clear();
            tooLong = false;
        } else if (!tooLong) {
            line.push_back(char(ch));
            // One byte over the limit is let in because it may be a carriage return that is
            // removed later. With a limit of 31, a 32nd byte is kept and the 33rd marks the line
            // as too long.
            if (line.size() > maxLen + 1) {
                tooLong = true;
                line.clear();
            }
        }
    }
    // A last line without a newline counts like the others.
    if (go && (tooLong || !line.empty())) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!tooLong && line.size() <= maxLen)
            fn(line);
        else
            WifiLog(-1, "%s: over-long line skipped\n", unitPath.c_str());
    }
    // A folder in the file's place opens but cannot be read.
    const bool failed = std::ferror(f) != 0;
    // fclose may change errno, and NetworkConfigLoad prints it as the reason a copy was passed
    // over.
    const int err = errno;
    std::fclose(f);
    errno = err;
    return !failed;
}

// One "KEY=value" line. Returns the key's index, or -1 when the line holds no
// known key. *masked is set when the key is known but not taken.
int ApplyLine(NetworkConfig* c, const std::string& line, unsigned keyMask, bool logIt, bool* masked)
{
    *masked = false;
    // Split at the first "=", so the value may hold more of them: "WPAPSK=a=b" gives "a=b".
    size_t eq = line.find('=');
    if (eq == std::string::npos) return -1;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    // A carriage return inside the line ends the value, so no line break gets into a slot that is
    // later written out as a line.
    size_t cut = value.find_first_of("\r\n");
    if (cut != std::string::npos) value.resize(cut);
    int k = -1;
    // The match is exact: "ssid" or "SSID " with a trailing space is an unknown key.
    for (int i = 0; i < NET_KEY_COUNT; ++i)
        if (key == kKeyNames[i]) k = i;
    if (k < 0) return -1;
    // Returns the index without changing anything, so the caller can record which key was held
    // back.
    if (!(keyMask & (1u << k))) {
        *masked = true;
        return k;
    }
    // Each value can live twice: the slot keeps the text that a user copy is written from, and
    // info holds the record that SendNetworkInfo sends.
    char* slot = c->values[k];
    NETWORK_INFO& info = c->info;
    // A text key: its line kept, the text (as given, or made from it) in
    // the stream record's field, logged under `label`.
    auto text = [&](char* field, size_t size, const std::string& v, const char* label) {
        CopyField(slot, NET_CONFIG_SLOT_SIZE, value);
        CopyField(field, size, v);
        if (logIt) WifiLog(3, "%s:%s\n", label, field);
    };
    switch (k) {
        case NET_KEY_INTERFACE:
            // Returns before the slot is touched, so slot, interfaceName and info go on naming the
            // same earlier interface.
            if (!ValidInterfaceName(value)) {
                WifiLog(-1, "INTERFACE value is not an interface name, kept %s\n", c->interfaceName);
                return k;
            }
            CopyField(slot, NET_CONFIG_SLOT_SIZE, value);
            CopyField(c->interfaceName, sizeof c->interfaceName, value);
            CopyField(info.interfaceName, sizeof info.interfaceName, value);
            if (logIt) WifiLog(3, "INTERFACE:%s\n", c->interfaceName);
            break;
        case NET_KEY_STREAM_IP:
            text(info.streamIp, sizeof info.streamIp, value, "STREAM IP");
            break;
        case NET_KEY_STREAM_MNT:
            // Only the sent field gets the slash. The slot keeps the bare name, so saving and
            // loading again does not pile up slashes.
            text(info.mountName, sizeof info.mountName, "/" + value, "STREAM MNT");
            break;
        case NET_KEY_STREAM_ENC:
            text(info.encoder, sizeof info.encoder, value, "STREAM ENC");
            break;
        case NET_KEY_STREAM_PORT:
        case NET_KEY_STREAM_VIDEO:
        case NET_KEY_STREAM_WIDTH:
        case NET_KEY_STREAM_HEIGHT:
        case NET_KEY_STREAM_BITRATE:
        case NET_KEY_STREAM_FPS: {
            CopyField(slot, NET_CONFIG_SLOT_SIZE, value);
            int32_t v = ToInt(slot);
            // The last branch takes whatever is left, so a new numeric key needs its own test here
            // as well as a case label, or its value lands in frameRate.
            int32_t* field = k == NET_KEY_STREAM_PORT      ? &info.streamPort
                             : k == NET_KEY_STREAM_VIDEO   ? &info.videoChannel
                             : k == NET_KEY_STREAM_WIDTH   ? &info.width
                             : k == NET_KEY_STREAM_HEIGHT  ? &info.height
                             : k == NET_KEY_STREAM_BITRATE ? &info.bitrate
                                                           : &info.frameRate;
            *field = v;
            if (logIt) WifiLog(3, "%s:%d\n", kKeyNames[k], v);
            break;
        }
        case NET_KEY_SSID: {
            // The marker comes first: it cuts off the rest of the value, closing quote included.
            // NetQuoteValue then leaves a value with an opening quote alone, and an unquoted one
            // gets both quotes.
            std::string q = NetQuoteValue(NetApplyModelMarker(value));
            CopyField(slot, NET_CONFIG_SLOT_SIZE, q);
            // Copied from the slot, so the record is made from the same, possibly shortened, text.
            CopyField(info.ssid, sizeof info.ssid, slot);
            if (logIt) WifiLog(3, "SSID:%s\n", slot);
            break;
        }
        case NET_KEY_WPAPSK: {
            // Never logged.
            std::string q = NetQuoteValue(value);
            CopyField(slot, NET_CONFIG_SLOT_SIZE, q);
            CopyField(info.wpaPsk, sizeof info.wpaPsk, slot);
            break;
        }
        // Keys such as APIP or AuthMode have no field in the stream record and live in their slot
        // alone.
        default:
            CopyField(slot, NET_CONFIG_SLOT_SIZE, value);
            if (logIt) WifiLog(3, "%s:%s\n", kKeyNames[k], slot);
            break;
    }
    return k;
}

// Makes a saved configuration fit for the log. There is no length limit, so no other line is lost,
// and the test relies on the key standing at the very start of its line.
std::string WithoutPskLine(const std::string& text)
{
    std::string out;
    ForEachTextLine(text, std::string::npos, [&](const std::string& line) {
        if (line.compare(0, 7, "WPAPSK=") != 0) out += line + "\n";
    });
    return out;
}

}  // namespace

// An unknown number gives an empty string, never null.
const char* NetConfigKeyName(int key)
{
    return key >= 0 && key < NET_KEY_COUNT ? kKeyNames[key] : "";
}

// Puts the defaults in the typed fields only. The slots stay empty, which is how
// NetConfigCopyValid notices a copy without an SSID. The memset needs NetworkConfig to remain
// plain data.
void NetworkConfigReset(NetworkConfig* c)
{
    std::memset(c, 0, sizeof *c);
    std::strcpy(c->interfaceName, "ra0");
    NETWORK_INFO& i = c->info;
    std::strcpy(i.streamIp, "224.1.1.1");
    i.streamPort = 9010;
    std::strcpy(i.mountName, "live");
    i.videoChannel = 1;
    std::strcpy(i.encoder, "H264");
    i.width = 640;
    i.height = 480;
    i.bitrate = 512000;
    i.frameRate = 15;
    c->cardConfig = false;
}

// Lays the text over what c already holds, so reset it first for a fresh result. When a key
// appears twice, the later accepted line wins.
void NetworkConfigParse(NetworkConfig* c, const std::string& text, unsigned keyMask, bool logIt)
{
    ForEachTextLine(text, NET_CONFIG_LINE_MAX, [&](const std::string& line) {
        bool masked;
        ApplyLine(c, line, keyMask, logIt, &masked);
    });
}

// Looks at the first character only, so quoting twice changes nothing: abc becomes "abc" and stays
// so. An empty value becomes a pair of quotes.
std::string NetQuoteValue(const std::string& value)
{
    if (!value.empty() && value[0] == '"') return value;
    return "\"" + value + "\"";
}

// Drops an opening quote, then ends the text at the next quote, wherever it stands: "ab"cd gives
// ab.
std::string NetStripQuotes(const std::string& value)
{
    std::string v = (!value.empty() && value[0] == '"') ? value.substr(1) : value;
    size_t q = v.find('"');
    if (q != std::string::npos) v.resize(q);
    return v;
}

// Everything from the marker on is replaced by "_" and the model name, so a closing quote after
// the marker is lost too. NetConfigCopyValid allows for that form.
std::string NetApplyModelMarker(const std::string& value)
{
    size_t m = value.find(NET_SSID_MODEL_MARKER);
    if (m == std::string::npos) return value;
    return value.substr(0, m) + "_" + NET_MODEL_NAME;
}

// Finds the unit's own name, up to the model marker, in the internal copy. An opening quote may
// still be there, so callers strip it. Without an SSID line the result is empty.
std::string NetBaseSsid(const std::string& internalText)
{
    std::string base;
    bool found = false;
    ForEachTextLine(internalText, NET_CONFIG_LINE_MAX, [&](const std::string& line) {
        // ForEachTextLine gives its callback no way to stop, so the flag makes later SSID lines
        // count for nothing.
        if (found || line.compare(0, 4, "SSID") != 0) return;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        std::string v = line.substr(eq + 1);
        size_t cut = v.find_first_of("\r\n");
        if (cut != std::string::npos) v.resize(cut);
        size_t m = v.find(NET_SSID_MODEL_MARKER);
        if (m != std::string::npos) v.resize(m);
        base = v;
        found = true;
    });
    return base;
}

// An empty SSID or pass phrase passes, because NetComposeUserConfig then keeps the current one. On
// refusal *why holds the reason.
bool NetValidateRequest(const NET_CONFIG& req, const std::string& baseSsid, std::string* why)
{
    // The search is bounded by the field. The lengths below and the uses of req.ssid as text need
    // a zero found inside it.
    const char* ssidEnd = static_cast<const char*>(std::memchr(req.ssid, 0, sizeof req.ssid));
    const char* pwEnd = static_cast<const char*>(std::memchr(req.pw, 0, sizeof req.pw));
    if (!ssidEnd) {
        *why = "SSID field is not terminated";
        return false;
    }
    if (!pwEnd) {
        *why = "pass phrase field is not terminated";
        return false;
    }
    size_t ssidLen = size_t(ssidEnd - req.ssid);
    size_t pwLen = size_t(pwEnd - req.pw);
    // NetComposeUserConfig puts the text between quotes as it stands, so the characters are
    // checked before anything is composed.
    if (!NetConfigTextAllowed(req.ssid, ssidLen)) {
        *why = "SSID holds a character that is not allowed";
        return false;
    }
    if (!NetConfigTextAllowed(req.pw, pwLen)) {
        *why = "pass phrase holds a character that is not allowed";
        return false;
    }
    if (ssidLen > 0) {
        // The name the access point will carry: base, "_", the phone's part
        // and the MAC suffix (a user copy is never the card's).
        size_t apName = NetStripQuotes(baseSsid).size() + 1 + ssidLen + kNetMacSuffixLength;
        if (apName > kNetSsidMax) {
            *why = "SSID too long (" + std::to_string(apName) + " bytes with the unit's name, at most " +
                   std::to_string(kNetSsidMax) + ")";
            return false;
        }
    }
    if (pwLen > 0 && (pwLen < NET_CONFIG_PASSPHRASE_MIN || pwLen > NET_CONFIG_PASSPHRASE_MAX)) {
        *why = "pass phrase must have 8 to 63 characters";
        return false;
    }
    return true;
}

// Builds a whole file, not a patch: every key outside the request is written with the value loaded
// last, whichever copy it came from.
std::string NetComposeUserConfig(const NetworkConfig& c, const std::string& baseSsid, const NET_CONFIG& req)
{
    std::string text;
    // Taken from the slots, not from info, so the mount name goes out without its added slash.
    for (int k : kUserCopyOrder) text += std::string(kKeyNames[k]) + "=" + c.values[k] + "\n";
    std::string reqSsid(req.ssid, strnlen(req.ssid, sizeof req.ssid));
    std::string reqPw(req.pw, strnlen(req.pw, sizeof req.pw));
    // The new name starts from the internal copy's base, not the current SSID, so repeated saves
    // do not stack parts: base CAR with "home", then "work", gives CAR_home, then CAR_work.
    // Without a request the current name is kept.
    if (!reqSsid.empty())
        text += "SSID=\"" + NetStripQuotes(baseSsid) + "_" + reqSsid + "\"\n";
    else
        text += "SSID=\"" + NetStripQuotes(c.values[NET_KEY_SSID]) + "\"\n";
    // An empty request keeps the loaded pass phrase; it is stripped and quoted again so that it
    // carries exactly one pair.
    if (!reqPw.empty())
        text += "WPAPSK=\"" + reqPw + "\"\n";
    else
        text += "WPAPSK=\"" + NetStripQuotes(c.values[NET_KEY_WPAPSK]) + "\"\n";
    return text;
}

NetworkConfig& NetConfig(void)
{
    return g_config;
}

// Judges the slots after ApplyLine has filled them. *why is written only on failure, and
// NetworkConfigLoad depends on that: it tests the text, not the result.
bool NetConfigCopyValid(const NetworkConfig& c, bool cardCopy, std::string* why)
{
    // The slots hold the quoted form; what is inside the quotes goes to the
    // access point, so it gets the rules of the phone's request.
    const auto unquoted = [](const char* slot, std::string* text) {
        *text = NetStripQuotes(slot);
        // Rebuilding the slot shows whether stripping lost anything. "ab"cd strips to ab, which
        // rebuilds to "ab" and differs, so the value is refused.
        const std::string s(slot);
        return s == "\"" + *text + "\"" || s == "\"" + *text;  // the model marker drops the closing quote
    };
    std::string ssid, pw;
    // A line with empty quotes counts as no SSID, just like a missing line.
    if (!c.values[NET_KEY_SSID][0] || NetStripQuotes(c.values[NET_KEY_SSID]).empty()) {
        *why = "no SSID";
        return false;
    }
    if (!unquoted(c.values[NET_KEY_SSID], &ssid) || !NetConfigTextAllowed(ssid.data(), ssid.size())) {
        *why = "SSID holds a character that is not allowed";
        return false;
    }
    // Any copy but the card's gets the MAC suffix on the air.
    const size_t onAir = ssid.size() + (cardCopy ? 0 : kNetMacSuffixLength);
    if (onAir > kNetSsidMax) {
        *why = "SSID too long (" + std::to_string(onAir) + " bytes on the air, at most " + std::to_string(kNetSsidMax) +
               ")";
        return false;
    }
    if (!unquoted(c.values[NET_KEY_WPAPSK], &pw) || !NetConfigTextAllowed(pw.data(), pw.size())) {
        *why = "pass phrase holds a character that is not allowed";
        return false;
    }
    // Stricter than a request: here an empty pass phrase fails, since there is no earlier one to
    // keep.
    if (pw.size() < NET_CONFIG_PASSPHRASE_MIN || pw.size() > NET_CONFIG_PASSPHRASE_MAX) {
        *why = "pass phrase must have " + std::to_string(NET_CONFIG_PASSPHRASE_MIN) + " to " +
               std::to_string(NET_CONFIG_PASSPHRASE_MAX) + " characters";
        return false;
    }
    in_addr address;
    // Only a full dotted address gives 1, so a copy without an APIP line fails here too.
    if (inet_pton(AF_INET, c.values[NET_KEY_APIP], &address) != 1) {
        *why = "APIP is not an IPv4 address";
        return false;
    }
    return true;
}

// Returns 1 when a copy was taken, or 0 with g_config back at its defaults.
int NetworkConfigLoad(void)
{
    NetworkConfig* c = &g_config;
    NetworkConfigReset(c);
    struct Source {
        const char* path;
        const char* line;
    };
    // The order is the priority: the card overrides the user copy, which overrides the internal
    // one.
    static const Source kSources[] = {
        {NET_CONFIG_CARD_PATH, "External config:%s\n"},
        {NET_CONFIG_USER_PATH, "Internal user config:%s\n"},
        {NET_CONFIG_INTERNAL_PATH, "Internal config:%s\n"},
    };
    // The first copy that yields a valid configuration; one that does not
    // (unreadable, empty, garbage, no SSID, a value the access point cannot
    // take) is passed over with a line and the next one is tried.
    bool anyCopy = false;
    // Set only once a copy has passed, so null after the loop means none did.
    const char* path = nullptr;
    unsigned ignored = 0;
    for (const Source& source : kSources) {
        if (!BBFileExists(source.path)) continue;
        anyCopy = true;
        WifiLog(3, source.line, source.path);
        const bool card = std::strcmp(source.path, NET_CONFIG_CARD_PATH) == 0;
        // Clears what a refused copy left behind; otherwise its SSID could complete the next copy
        // and let it pass.
        NetworkConfigReset(c);
        ignored = 0;
        const bool opened = ForEachFileLine(source.path, NET_CONFIG_LINE_MAX, [&](const std::string& line) {
            bool masked;
            int k = ApplyLine(c, line, card ? (kAllKeys & ~kUnitOnlyKeys) : kAllKeys, true, &masked);
            // A masked line has a known key, so k is not negative and the shift is valid.
            if (masked) ignored |= 1u << k;
            return true;
        });
        std::string why;
        if (!opened)
            why = std::string("cannot be read: ") + std::strerror(errno);
        else
            NetConfigCopyValid(*c, card, &why);
        if (why.empty()) {
            path = source.path;
            break;
        }
        WifiLog(-1, "%s ignored (%s), the next copy is used\n", source.path, why.c_str());
    }
    if (!path) {
        // The last refused copy is still in g_config at this point.
        NetworkConfigReset(c);
        if (anyCopy) WifiLog(-1, "no copy of network_ap.cfg holds a valid configuration\n");
        return 0;
    }
    const bool card = std::strcmp(path, NET_CONFIG_CARD_PATH) == 0;
    if (card) {
        c->cardConfig = true;
        for (int k = 0; k < NET_KEY_COUNT; ++k)
            if (ignored & (1u << k))
                WifiLog(0, "%s of the card's config ignored; the unit's own copy decides\n", kKeyNames[k]);
        // Modules, driver and interface come from the unit's own copy.
        const char* own = BBFileExists(NET_CONFIG_USER_PATH)       ? NET_CONFIG_USER_PATH
                          : BBFileExists(NET_CONFIG_INTERNAL_PATH) ? NET_CONFIG_INTERNAL_PATH
                                                                   : nullptr;
        // A second pass over the card's values that takes just the three masked keys. With neither
        // file present the interface stays "ra0" and the driver slots stay empty.
        if (own) {
            ForEachFileLine(own, NET_CONFIG_LINE_MAX, [&](const std::string& line) {
                bool masked;
                ApplyLine(c, line, kUnitOnlyKeys, true, &masked);
                return true;
            });
        }
    }
    return 1;
}

// Sends the stream record alone; slot-only values such as APIP are not in it. Before a load the
// record is all zeros, without even the defaults.
void SendNetworkInfo(void)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, IPC_MSG_ID_TARSK_NETWORK_INFO, &g_config.info, sizeof(NETWORK_INFO));
    IPCMessageSend(&msg);
}

// Returns 1 when the user copy was replaced and -1 when the request was refused or the file could
// not be written. req must not be null.
int SaveUserNetworkConfig(const NET_CONFIG* req)
{
    std::string internal;
    BBReadFile(NET_CONFIG_INTERNAL_PATH, &internal);
    // If the internal text has no SSID line the base is empty, and a requested name then starts
    // with "_".
    const std::string base = NetBaseSsid(internal);
    std::string why;
    if (!NetValidateRequest(*req, base, &why)) {
        WifiLog(-1, "[Save User Network Config] request refused: %s\n", why.c_str());
        return -1;
    }
    const std::string text = NetComposeUserConfig(g_config, base, *req);
    const std::string hostPath = BBPath(NET_CONFIG_USER_PATH);
    BBReplaceOptions privateFile;
    privateFile.mode = 0600;  // it holds the pass phrase
    privateFile.temporary = hostPath + ".tmp";
    if (!BBReplaceFile(hostPath, text, privateFile)) {
        // A name that takes no new file, or a file that could not be written.
        const int e = errno;
        if (e == EACCES || e == EPERM || e == EROFS || e == ENOENT || e == ENOTDIR || e == EISDIR || e == ELOOP ||
            e == ENAMETOOLONG || e == EMFILE || e == ENFILE)
            WifiLog(-1, "[Save User Network Config] can't create new config file(%s)\n", NET_CONFIG_USER_PATH);
        else
            WifiLog(-1, "[Save User Network Config] can't write config data\n");
        return -1;
    }
    WifiLog(0, "[Save User Network Config]\n%s", WithoutPskLine(text).c_str());
    return 1;
}

// On false *channel is left alone, so the caller's own value stands. A missing or empty file gives
// false without the range message.
bool ReadApChannelFile(int* channel)
{
    std::string first;
    bool have = false;
    // Returning false after one line ends the reading. A line of more than 31 characters is
    // skipped, and the next one is taken instead.
    bool opened = ForEachFileLine(NET_CHANNEL_PATH, 31, [&](const std::string& line) {
        first = line;
        have = true;
        return false;
    });
    if (!opened || !have) return false;
    char* end = nullptr;
    long v = std::strtol(first.c_str(), &end, 10);
    // No digits at all leaves end at the start. Text after the number is ignored: "6 abc" gives 6,
    // while "0" and "15" are refused.
    if (end == first.c_str() || v < 1 || v > 14) {
        WifiLog(-1, "%s does not hold a channel (1-14), using the whole range\n", NET_CHANNEL_PATH);
        return false;
    }
    *channel = int(v);
    return true;
}

const char* NetInterfaceName(void)
{
    return g_config.interfaceName;
}
// Empty when the configuration had no such line, never null; the same goes for the slot getters
// below.
const char* NetApDriverList(void)
{
    return g_config.values[NET_KEY_AP_DRIVER];
}
const char* NetApIp(void)
{
    return g_config.values[NET_KEY_APIP];
}
// The quoted form as stored; NetStripQuotes gives the bare name.
const char* NetSsidSlot(void)
{
    return g_config.values[NET_KEY_SSID];
}
const char* NetWpaPskSlot(void)
{
    return g_config.values[NET_KEY_WPAPSK];
}
// True only after a load that took the card's copy; every reset clears it.
bool NetIsCardConfig(void)
{
    return g_config.cardConfig;
}
