// The Wi-Fi link manager: its configuration rules in-process, and the real
// zorail in a sandbox with this test acting as the supervisor (types 1000 and
// 9000) and the simulated dongle and tools underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "network_config.h"
#include "network_info.h"
#include "sandbox.h"
#include "settings.h"
#include "wifi_log.h"
#include "zorail.h"

using namespace std::chrono_literals;

namespace {

// ------------------------------------------------------------------ helpers

NET_CONFIG Request(const std::string& ssid, const std::string& pw)
{
    // The struct is zeroed first, so the bytes after a short text are NULs and a request built
    // twice from the same strings is identical in all bytes that are sent.
    NET_CONFIG r;
    std::memset(&r, 0, sizeof r);
    // At most the field's size is copied. A text that fills the field leaves no NUL, so callers
    // that want a terminated field must stay at least one byte shorter.
    std::memcpy(r.ssid, ssid.data(), std::min(ssid.size(), sizeof r.ssid));
    std::memcpy(r.pw, pw.data(), std::min(pw.size(), sizeof r.pw));
    return r;
}

std::string Text(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a fixed field without a NUL can be read without running
    // into its neighbour.
    return std::string(field, strnlen(field, size));
}

std::vector<std::string> Lines(const std::string& text)
{
    // A last line without a newline still counts, a final newline adds no empty line, and empty
    // text gives an empty list.
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The calls of the given tools, in order, from sim/calls.log.
std::vector<std::string> Calls(const bbtest::Sandbox& sb, const std::vector<std::string>& tools)
{
    // Lines keep the order of the log whatever the order of `tools`, so a test can check how calls
    // of different tools follow one another.
    std::vector<std::string> out;
    for (const auto& line : Lines(sb.read("/sim/calls.log"))) {
        // The first word is compared whole. For a line without a blank find() gives npos, and
        // substr then takes the entire line as the tool.
        std::string tool = line.substr(0, line.find(' '));
        for (const auto& t : tools)
            if (tool == t) out.push_back(line);
    }
    return out;
}

bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    // An entry must equal `s` completely; a call with further arguments does not match.
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The test's side of the supervisor: messages zorail sends on type 1000.
class Supervisor {
public:
    // Tests declare the Supervisor after the Sandbox, so it is destroyed first and closes its
    // messaging while the sandbox still exists.
    Supervisor() { IPCMessageInit(1, "zorail-test"); }
    ~Supervisor() { IPCMessageDeinit(); }

    // Waits for the message `id`; every message taken is kept in seen().
    bool WaitFor(int id, std::chrono::milliseconds timeout = 15s, IPC_MSG* copy = nullptr)
    {
        // The steady clock keeps the deadline independent of changes to the wall clock. Receiving
        // in slices of 100 ms lets the loop look at the deadline even when nothing arrives.
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            IPC_MSG m;
            if (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 100) > 0) {
                // Messages with other ids are consumed too, so waits must follow the order of
                // sending: waiting for 1163 first would swallow the 1168 before it, and a later
                // wait for 1168 would time out.
                seen_.push_back(m.id);
                if (m.id == id) {
                    // On a timeout `copy` is left as it was, so callers assert the result before
                    // they read it.
                    if (copy) *copy = m;
                    return true;
                }
            }
        }
        return false;
    }
    // Takes whatever arrives within the time.
    std::vector<int> Drain(std::chrono::milliseconds time)
    {
        // Unlike WaitFor this uses up the full time even after a message, which is what makes an
        // empty result proof of silence for that period.
        std::vector<int> got;
        auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            IPC_MSG m;
            if (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 50) > 0) {
                got.push_back(m.id);
                // Also kept in seen_, so a count over seen() covers the whole test, drained
                // messages included.
                seen_.push_back(m.id);
            }
        }
        return got;
    }
    void Send(int id, const void* data = nullptr, int len = 0)
    {
        IPC_MSG m;
        IPCMessageFill(&m, IPC_MSG_TYPE_CONNECT, id, data, len);
        // A failed ASSERT returns from Send only; the calling test goes on and usually fails at
        // its next wait.
        ASSERT_GT(IPCMessageSend(&m), 0);
    }
    // This is a reference to the growing list. A test that needs the state at one moment has to
    // copy it.
    const std::vector<int>& seen() const { return seen_; }

private:
    std::vector<int> seen_;
};

const std::vector<std::string> kDebugEnv = {"BB_DEBUG_WIFI=3", "BB_DEBUG_CMD=1"};

std::string Field(const std::string& text, const std::string& key)
{
    // The key and its '=' must stand at the start of the line, and the first match wins: "ssid" on
    // "ssid=MyCam" compares 5 characters and returns "MyCam".
    for (const auto& line : Lines(text))
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    // A missing key and a key with an empty value both give an empty string.
    return std::string();
}

// ------------------------------------------------------------------ configuration rules

struct ParseCase {
    // Rows are filled by position, so a member added or moved here must be added or moved in every
    // row of the table.
    const char* name;
    std::string text;
    std::string ssidSlot;  // quoted form
    std::string infoSsid;
    // The mount name in the block, with a leading slash once a file sets it; mountSlot is the
    // value as the file wrote it. For "STREAM MNT=live" they are "/live" and "live", while the
    // untouched default in the block is "live".
    std::string mount;
    std::string mountSlot;
    int32_t port;
    int32_t width;
    // The two differ when no file names an interface: the name in use falls back to "ra0", while
    // the block's field stays empty.
    std::string iface;      // interface name
    std::string infoIface;  // NETWORK_INFO interface
    std::string streamIp;
};

TEST(NetworkConfigParse, KeysGoToSlotsAndBlockAsTheTableSays)
{
    // 5 characters of "UUID=" and 250 letters. The row that uses it puts "STREAM PORT=77" on the
    // same line, so the port must stay 9010, while the width on the next line is taken.
    const std::string longUuid = "UUID=" + std::string(250, 'a');  // 255 characters
    // From the marker on, the value is replaced by '_' and the model name. In the quoted row the
    // closing quote stands behind the marker and goes with it, and since the value already starts
    // with a quote none is added. Numbers read leading digits: "9123abc" gives 9123, "abc" gives
    // 0. The 40 nines keep 31, which leaves a byte for the NUL.
    const std::vector<ParseCase> cases = {
        {"marker, unquoted", "SSID=Cam##_##MODEL_NAME\n", "\"Cam_K47-R9M_1CH\"", "\"Cam_K47-R9M_1CH\"", "live", "",
         9010, 640, "ra0", "", "224.1.1.1"},
        {"marker, quoted: no closing quote", "SSID=\"Cam##_##MODEL_NAME\"\r\n", "\"Cam_K47-R9M_1CH",
         "\"Cam_K47-R9M_1CH", "live", "", 9010, 640, "ra0", "", "224.1.1.1"},
        {"mount gets its slash", "STREAM MNT=live\nSSID=\"x\"\n", "\"x\"", "\"x\"", "/live", "live", 9010, 640, "ra0",
         "", "224.1.1.1"},
        {"blank before '=' is another key", "SSID =x\nSTREAM PORT =1\n", "", "", "live", "", 9010, 640, "ra0", "",
         "224.1.1.1"},
        {"later key wins, digits only", "STREAM PORT=1\nSTREAM PORT=9123abc\nSTREAM WIDTH=abc\n", "", "", "live", "",
         9123, 0, "ra0", "", "224.1.1.1"},
        {"huge number is clamped", "STREAM WIDTH=99999999999999\n", "", "", "live", "", 9010, INT32_MAX, "ra0", "",
         "224.1.1.1"},
        {"interface", "INTERFACE=wlan0\n", "", "", "live", "", 9010, 640, "wlan0", "wlan0", "224.1.1.1"},
        {"interface that is a path is refused", "INTERFACE=../../etc\n", "", "", "live", "", 9010, 640, "ra0", "",
         "224.1.1.1"},
        {"over-long line is dropped whole", longUuid + "STREAM PORT=77\nSTREAM WIDTH=320\n", "", "", "live", "", 9010,
         320, "ra0", "", "224.1.1.1"},
        {"long address is cut inside its field", "STREAM IP=" + std::string(40, '9') + "\n", "", "", "live", "", 9010,
         640, "ra0", "", std::string(31, '9')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkConfig cfg;
        // Defaults are set before parsing; the parser changes only what the text names, so the
        // rows can expect 9010 and 640 where they give no value.
        NetworkConfigReset(&cfg);
        NetworkConfigParse(&cfg, c.text, ~0u, false);
        EXPECT_EQ(cfg.values[NET_KEY_SSID], c.ssidSlot);
        EXPECT_EQ(Text(cfg.info.ssid, sizeof cfg.info.ssid), c.infoSsid);
        EXPECT_EQ(Text(cfg.info.mountName, sizeof cfg.info.mountName), c.mount);
        EXPECT_EQ(cfg.values[NET_KEY_STREAM_MNT], c.mountSlot);
        EXPECT_EQ(cfg.info.streamPort, c.port);
        EXPECT_EQ(cfg.info.width, c.width);
        EXPECT_EQ(cfg.interfaceName, c.iface);
        EXPECT_EQ(Text(cfg.info.interfaceName, sizeof cfg.info.interfaceName), c.infoIface);
        EXPECT_EQ(Text(cfg.info.streamIp, sizeof cfg.info.streamIp), c.streamIp);
        // The one row with a UUID has it on the over-long line, so even a shortened value in this
        // slot would mean that part of a dropped line was used.
        EXPECT_EQ(cfg.values[NET_KEY_UUID], std::string());
        // Defaults that no case sets.
        EXPECT_EQ(cfg.info.videoChannel, 1);
        EXPECT_EQ(Text(cfg.info.encoder, sizeof cfg.info.encoder), "H264");
        EXPECT_EQ(cfg.info.bitrate, 512000);
        EXPECT_EQ(cfg.info.frameRate, 15);
    }
}

TEST(NetworkConfigUserCopy, ComposedInTheFixedKeyOrder)
{
    NetworkConfig cfg;
    NetworkConfigReset(&cfg);
    // The keys are given out of order on purpose: SSID and WPAPSK come first here but must come
    // last in the composed text.
    NetworkConfigParse(&cfg,
                       "SSID=Cam##_##MODEL_NAME\nWPAPSK=oldpass12\nSTREAM MNT=live\nSTREAM PORT=9010\n"
                       "APIP=192.168.100.1\nAP DRIVER=/lib/modules/a.ko x=1\nINTERFACE=ra0\n",
                       ~0u, false);
    // The base is what stands before the marker, with its opening quote. The composer adds '_',
    // the requested name and the closing quote: "Unit becomes "Unit_Phone".
    const std::string base = NetBaseSsid("INTERFACE=ra0\nSSID=\"Unit##_##MODEL_NAME\"\n");
    EXPECT_EQ(base, "\"Unit");
    // Keys that the text did not set are written with an empty value, not with their default:
    // STREAM VIDEO stays blank although the block holds 1.
    const std::string head =
        "INTERFACE=ra0\nDRIVER=\nAP DRIVER=/lib/modules/a.ko x=1\nIP=\nPORT=\nSTREAM IP=\nSTREAM MNT=live\n"
        "STREAM PORT=9010\nSTREAM VIDEO=\nSTREAM ENC=\nSTREAM WIDTH=\nSTREAM HEIGHT=\nSTREAM BITRATE=\n"
        "STREAM FPS=\nUUID=\nAPIP=192.168.100.1\nAuthMode=\nEncrypType=\n";
    struct Case {
        const char* name;
        NET_CONFIG req;
        std::string tail;
    };
    // An empty request field means "keep". The kept SSID is the current one with the model name
    // already put in, not the base, so the marker does not come back in the written copy.
    const std::vector<Case> cases = {
        {"both given", Request("Phone", "newpass99"), "SSID=\"Unit_Phone\"\nWPAPSK=\"newpass99\"\n"},
        {"both empty keep the current values", Request("", ""), "SSID=\"Cam_K47-R9M_1CH\"\nWPAPSK=\"oldpass12\"\n"},
        {"pass phrase only", Request("", "another1"), "SSID=\"Cam_K47-R9M_1CH\"\nWPAPSK=\"another1\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // The request is validated against the same base that composes the name, because the
        // length limit depends on both parts together.
        EXPECT_TRUE(NetValidateRequest(c.req, base, &why)) << why;
        EXPECT_EQ(NetComposeUserConfig(cfg, base, c.req), head + c.tail);
    }
}

TEST(NetworkConfigUserCopy, RequestsAreCheckedBeforeWriting)
{
    const std::string base = "BBCAM";  // 5 + "_" + phone part + 7 for the MAC suffix <= 32
    // Each of these two requests has one field filled to its last byte, which removes the NUL,
    // while the other field is acceptable. The refusal can then come only from the missing
    // terminator.
    NET_CONFIG unterminated = Request("", "goodpass");
    std::memset(unterminated.ssid, 'A', sizeof unterminated.ssid);
    NET_CONFIG unterminatedPw = Request("Phone", "");
    std::memset(unterminatedPw.pw, 'b', sizeof unterminatedPw.pw);
    struct Case {
        const char* name;
        NET_CONFIG req;
        bool ok;
    };
    // With the base of 5, a phone part of 19 gives 5 + 1 + 19 + 7 = 32 bytes, the most an SSID may
    // have; 20 gives 33. A newline would begin a new key line in the written copy, and quotes
    // would upset the quoting. WPA allows pass phrases from 8 characters up, but here the field
    // ends them at 47 plus the NUL.
    const std::vector<Case> cases = {
        {"plain", Request("Phone", "goodpass"), true},
        {"nothing to change", Request("", ""), true},
        {"longest phone part", Request(std::string(19, 'p'), ""), true},
        {"one byte too long for the access point", Request(std::string(20, 'p'), ""), false},
        {"newline and a key", Request("x\nAP DRIVER=/tmp/evil.ko", ""), false},
        {"carriage return", Request("x\r", ""), false},
        {"double quote", Request("a\"b", ""), false},
        {"backslash", Request("a\\b", ""), false},
        {"tab", Request("a\tb", ""), false},
        {"not ASCII", Request("caf\xc3\xa9", ""), false},
        {"pass phrase newline", Request("", "goodpass\nSSID=x"), false},
        {"pass phrase quote", Request("", "good\"pass"), false},
        {"pass phrase 7", Request("", "1234567"), false},
        {"pass phrase 8", Request("", "12345678"), true},
        {"longest pass phrase that fits the field", Request("", std::string(47, 'k')), true},
        {"SSID without NUL", unterminated, false},
        {"pass phrase without NUL", unterminatedPw, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // `why` is printed when the verdict differs from the row, which shows the rule that
        // refused a request meant to pass.
        EXPECT_EQ(NetValidateRequest(c.req, base, &why), c.ok) << why;
    }
}

TEST(NetworkConfigQuoting, QuoteAndStrip)
{
    struct Case {
        std::string in, quoted, stripped;
    };
    // A value that starts with a quote is taken as quoted already and left alone, even if it has
    // no closing quote. Stripping drops a leading quote and ends at the next one, so a"b gives a.
    const std::vector<Case> cases = {
        {"abc", "\"abc\"", "abc"}, {"\"abc\"", "\"abc\"", "abc"}, {"\"abc", "\"abc", "abc"},
        {"", "\"\"", ""},          {"a\"b", "\"a\"b\"", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetQuoteValue(c.in), c.quoted) << c.in;
        EXPECT_EQ(NetStripQuotes(c.in), c.stripped) << c.in;
    }
}

TEST(ZorailHelpers, DongleDetectionValues)
{
    struct Case {
        const char* name;
        std::string list;
        int value;
    };
    // The ids are hexadecimal in the list, but 8179 is returned as its decimal digits, while c811
    // becomes 51217 and 902d becomes 36909. Within one line c811 beats 8179; across lines the
    // later id replaces the earlier one until a 902d or WLAN product line ends the scan.
    const std::vector<Case> cases = {
        {"none", "P:  Vendor=1d6b ProdID=0002 Rev= 4.09\n", 0},
        {"8179 is read as decimal", "P:  Vendor=0bda ProdID=8179 Rev= 0.00\n", 8179},
        {"c811 wins within a line", "P:  ProdID=8179 ProdID=c811\n", 51217},
        {"902d ends the scan", "P:  ProdID=902d\nP:  ProdID=8179\n", 36909},
        {"a WLAN product line ends the scan", "S:  Product=USB wlan adapter\nP:  ProdID=8179\n", 0},
        {"the last known id before the end", "P:  ProdID=c811\nP:  ProdID=8179\n", 8179},
    };
    for (const auto& c : cases) EXPECT_EQ(DongleProductFromList(c.list), c.value) << c.name;
}

TEST(ZorailHelpers, ChannelsMacSuffixAndDriverCommands)
{
    struct Range {
        int tz, file, lo, hi;
    };
    // Each row is the time zone setting, the channel from the file, and the expected range. A
    // channel from the file wins and fixes both ends, as 6 gives 6 to 6; with 0 the time zone
    // decides, and 22 starts at 5 instead of 1.
    for (const Range& r : std::vector<Range>{{22, 0, 5, 11}, {21, 0, 1, 11}, {22, 6, 6, 6}, {0, 13, 13, 13}}) {
        // Neither is initialised, so ApChannelRange must set both for every input.
        int lo, hi;
        ApChannelRange(r.tz, r.file, &lo, &hi);
        EXPECT_EQ(lo, r.lo) << r.tz << " " << r.file;
        EXPECT_EQ(hi, r.hi) << r.tz << " " << r.file;
    }
    // The last three octets without colons, after a '_': 7 characters, the room that request
    // validation keeps free. An address with an octet missing or of another shape gives no suffix.
    EXPECT_EQ(MacSuffix("00:e0:4c:81:79:3a"), "_81793a");
    EXPECT_EQ(MacSuffix("00:e0:4c:81:79"), "");
    EXPECT_EQ(MacSuffix("garbage-garbage-garbage"), "");

    using Cmds = std::vector<std::vector<std::string>>;
    // A comma separates modules and blanks separate arguments; the double blank must not produce
    // an empty argument.
    EXPECT_EQ(ApDriverCommands("/lib/a.ko p=1  q=2,/lib/b.ko"),
              (Cmds{{"insmod", "/lib/a.ko", "p=1", "q=2"}, {"insmod", "/lib/b.ko"}}));
    // An empty list, or an empty part after a comma, still gives a bare insmod. Callers cannot
    // take a non-empty result as proof that a module was named.
    EXPECT_EQ(ApDriverCommands(""), (Cmds{{"insmod"}}));
    EXPECT_EQ(ApDriverCommands("/lib/a.ko,"), (Cmds{{"insmod", "/lib/a.ko"}, {"insmod"}}));
}

TEST(NetworkConfigLoad, FirstOfThreePlacesAndWhatTheCardMayNotSay)
{
    // Each copy includes an address and a pass phrase, because one without them is passed over and
    // the rows would then test something else.
    const std::string ap = "APIP=192.168.1.1\nWPAPSK=password1\n";
    const std::string internal = "INTERFACE=ra0\nAP DRIVER=/lib/modules/unit.ko\nSSID=Unit\n" + ap;
    const std::string user = "INTERFACE=wlan1\nAP DRIVER=/lib/modules/user.ko p=1\nSSID=User\n" + ap;
    // The card tries to set all three keys that are kept from it, beside an SSID and a port that
    // it may set, so each row shows both sides of the rule.
    const std::string card =
        "INTERFACE=eth9\nDRIVER=evil\nAP DRIVER=/mnt/mmc/evil.ko\nSSID=Card\nSTREAM PORT=7000\n" + ap;
    struct Case {
        const char* name;
        bool hasCard, hasUser, hasInternal;
        int result;
        std::string ssid, apDriver, iface;
        bool cardFlag;
        int32_t port;
    };
    // With a card copy present, the module list and the interface come from the next copy in line,
    // the user's before the internal one. With no such copy the list is empty and the interface
    // falls back to "ra0".
    const std::vector<Case> cases = {
        {"internal only", false, false, true, 1, "\"Unit\"", "/lib/modules/unit.ko", "ra0", false, 9010},
        {"user before internal", false, true, true, 1, "\"User\"", "/lib/modules/user.ko p=1", "wlan1", false, 9010},
        {"card first, modules from the user copy", true, true, true, 1, "\"Card\"", "/lib/modules/user.ko p=1", "wlan1",
         true, 7000},
        {"card first, modules from the internal copy", true, false, true, 1, "\"Card\"", "/lib/modules/unit.ko", "ra0",
         true, 7000},
        {"card alone loads no modules", true, false, false, 1, "\"Card\"", "", "ra0", true, 7000},
        {"none", false, false, false, 0, "", "", "ra0", false, 9010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This sandbox begins with none of the three copies, which the "none" row relies on; a
        // copy is there only if it is written below.
        bbtest::Sandbox sb(false);
        if (c.hasCard) sb.write(NET_CONFIG_CARD_PATH, card);
        if (c.hasUser) sb.write(NET_CONFIG_USER_PATH, user);
        if (c.hasInternal) sb.write(NET_CONFIG_INTERNAL_PATH, internal);
        // The load fills state that is shared within the process and read back through the
        // accessors. Every load has to start from the defaults: the "none" row follows rows that
        // left a card SSID and port 7000 behind.
        EXPECT_EQ(NetworkConfigLoad(), c.result);
        EXPECT_EQ(NetSsidSlot(), c.ssid);
        EXPECT_EQ(NetApDriverList(), c.apDriver);
        EXPECT_EQ(NetInterfaceName(), c.iface);
        // Only the card names a DRIVER, so this slot is empty in every row whether or not the card
        // copy is used.
        EXPECT_EQ(NetConfig().values[NET_KEY_DRIVER], std::string());
        EXPECT_EQ(NetIsCardConfig(), c.cardFlag);
        EXPECT_EQ(NetConfig().info.streamPort, c.port);
    }
}

TEST(NetworkConfigLoad, OverLongLinesOfAFileAreDroppedWhole)
{
    bbtest::Sandbox sb(false);
    // 255 characters, then what a line-at-a-time reader would take for a new line.
    sb.write(NET_CONFIG_USER_PATH, "APIP=192.168.1.1\nWPAPSK=password1\nUUID=" + std::string(250, 'a') + "SSID=Evil\n" +
                                       std::string(5000, 'b') + "\nSSID=Good\nSTREAM PORT=1234");
    ASSERT_EQ(NetworkConfigLoad(), 1);
    // SSID=Evil is the tail of the dropped UUID line, and the line of 5000 letters is dropped as
    // well. Reading must pick up again exactly at the next newline to find SSID=Good.
    EXPECT_EQ(NetSsidSlot(), std::string("\"Good\""));
    EXPECT_EQ(NetConfig().values[NET_KEY_UUID], std::string());
    EXPECT_EQ(NetConfig().info.streamPort, 1234) << "a last line without newline still counts";
}

// ------------------------------------------------------------------ the real program

// A user copy with values off the defaults, so each field of the block is seen.
const char* const kUserCopy =
    "INTERFACE=ra0\n"
    "DRIVER=rtl8188eu\n"
    "AP DRIVER=/lib/modules/8188eu.ko rtw_power_mgnt=0 rtw_ips_mode=0\n"
    "STREAM IP=239.2.3.4\n"
    "STREAM PORT=9123\n"
    "STREAM MNT=cam\n"
    "STREAM VIDEO=2\n"
    "STREAM ENC=H265\n"
    "STREAM WIDTH=1280\n"
    "STREAM HEIGHT=720\n"
    "STREAM BITRATE=2000000\n"
    "STREAM FPS=30\n"
    "APIP=192.168.50.1\n"
    "SSID=MyCam\n"
    "WPAPSK=pass1234\n";

int32_t IntAt(const IPC_MSG& m, int off)
{
    int32_t v;
    // Copied rather than read through a cast pointer, since an offset in the payload need not be
    // aligned for an int. The byte order is the machine's own on both sides.
    std::memcpy(&v, m.payload + off, 4);
    return v;
}

std::string TextAt(const IPC_MSG& m, int off, int width)
{
    return Text(reinterpret_cast<const char*>(m.payload + off), size_t(width));
}

bool AllZero(const IPC_MSG& m, int from, int to)
{
    // `to` is exclusive, so neighbouring ranges can share a bound, and an empty range counts as
    // zero.
    for (int i = from; i < to; ++i)
        if (m.payload[i]) return false;
    return true;
}

// Starts zorail and waits until the access point is up (1168 then 1163).
pid_t BringUp(bbtest::Sandbox& sb, Supervisor& sup)
{
    pid_t pid = sb.start("zorail", {}, kDebugEnv);
    // EXPECT is used because ASSERT cannot return from a function that has a result. After a
    // failed start the test therefore goes on with whatever pid came back.
    EXPECT_GT(pid, 0);
    // Both waits consume their messages, so a later wait for 1163 in a test means a new
    // connection, not this first one.
    EXPECT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_INSERT)) << sb.log("zorail");
    EXPECT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS)) << sb.log("zorail");
    return pid;
}

TEST(Zorail, ReportsTheBlockThenBringsTheAccessPointUpWithExactArguments)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    sb.write("/mnt/userdata/network_ap.cfg", kUserCopy);
    // An eth0 that exists in the sandbox leads to the "ifconfig eth0 down" expected below; the
    // card test writes no such file and expects no such call.
    sb.write("/sys/class/net/eth0/address", "02:00:00:00:00:01\n");
    // Network time zone 22: channels from 5.
    SettingBackupLoad();
    // The setting must be saved before zorail starts: it is a separate process and cannot see a
    // value that is only in this test's memory.
    ASSERT_GT(SaveSettingValue(129, 22), 0);
    ASSERT_EQ(SettingSave(1), 1);

    pid_t pid = sb.start("zorail", {}, kDebugEnv);
    ASSERT_GT(pid, 0);
    IPC_MSG first;
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_INFO, 10s, &first)) << sb.log("zorail");
    // WaitFor keeps everything it takes, so a size of 1 proves that no other message came before
    // this one.
    ASSERT_EQ(sup.seen().size(), 1u) << "1175 is the first message";
    // The offsets below are the block's fixed layout, shared by two programs: the last field
    // starts at 432 and has 48 bytes, which gives 480. A field that grows or moves changes every
    // offset behind it.
    EXPECT_EQ(first.length, 480);
    EXPECT_EQ(TextAt(first, 0, 32), "239.2.3.4");
    EXPECT_EQ(IntAt(first, 32), 9123);
    EXPECT_EQ(TextAt(first, 36, 16), "ra0");
    EXPECT_EQ(TextAt(first, 52, 16), "/cam");
    // The user copy sets nothing in this range, so any other byte would be memory that was not
    // cleared before sending.
    EXPECT_TRUE(AllZero(first, 68, 272));
    EXPECT_EQ(IntAt(first, 272), 2);
    EXPECT_EQ(TextAt(first, 276, 32), "H265");
    EXPECT_EQ(IntAt(first, 308), 1280);
    EXPECT_EQ(IntAt(first, 312), 720);
    EXPECT_EQ(IntAt(first, 316), 2000000);
    EXPECT_EQ(IntAt(first, 320), 30);
    EXPECT_TRUE(AllZero(first, 324, 384));
    // Compared over the full width of 48, quotes included: 7 characters and 41 NULs. TextAt would
    // stop at the first NUL and miss stray bytes behind it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.payload + 384), 48),
              std::string("\"MyCam\"") + std::string(41, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.payload + 432), 48),
              std::string("\"pass1234\"") + std::string(38, '\0'));
    EXPECT_TRUE(AllZero(first, 480, IPC_MSG_PAYLOAD_SIZE));

    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_INSERT)) << sb.log("zorail");
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS)) << sb.log("zorail");
    // The complete list, so an extra or repeated message fails the test as much as a missing one.
    EXPECT_EQ(sup.seen(), (std::vector<int>{1175, 1168, 1163}));

    const std::vector<std::string> expected = {
        "insmod " + sb.root() + "/lib/modules/8188eu.ko rtw_power_mgnt=0 rtw_ips_mode=0",
        "ifconfig eth0 down",
        "ifconfig ra0 192.168.50.1 netmask 255.255.255.0 up",
        "control_ap start 192.168.50 MyCam_81793a pass1234 5 11",
    };
    EXPECT_EQ(Calls(sb, {"insmod", "ifconfig", "control_ap"}), expected);
    // The link check is repeated while the access point runs, so its number of calls depends on
    // timing. It is looked up apart from the exact list.
    EXPECT_TRUE(Contains(Calls(sb, {"iwgetid"}), "iwgetid -r"));
    EXPECT_EQ(Field(sb.read("/sim/ap"), "ssid"), "MyCam_81793a");

    const std::string log = sb.log("zorail");
    EXPECT_NE(log.find("Min_Channel : 5, Max_Channel : 11"), std::string::npos);
    EXPECT_EQ(log.find("pass1234"), std::string::npos) << "the pass phrase is never logged";
    (void)pid;
}

TEST(Zorail, StopAndStartSwitchTheAccessPointAndPowerAndUnplugReportsRemoval)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    BringUp(sb, sup);

    sup.Send(IPC_MSG_ID_ZORAIL_CONNECT_STOP);
    // The line's value and direction are two writes: wait for both.
    ASSERT_TRUE(bbtest::WaitFor([&] {
        // Power off means both: the value is 0 and the line is an output.
        return sb.read("/sys/class/gpio/gpio195/value") == "0\n" &&
               sb.read("/sys/class/gpio/gpio195/direction") == "out\n";
    })) << sb.log("zorail");
    EXPECT_EQ(Field(sb.read("/sim/ap"), "running"), "0");
    EXPECT_EQ(Calls(sb, {"control_ap"}).back(), "control_ap stop");
    // Paused: nothing happens until the supervisor starts it again.
    EXPECT_EQ(sup.Drain(1500ms), std::vector<int>{});

    sup.Send(IPC_MSG_ID_ZORAIL_CONNECT_START);
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_INSERT)) << sb.log("zorail");
    // Checked right after the module is reported, so power must be back before that message is
    // sent.
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio195/value"), "1\n");
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS)) << sb.log("zorail");
    EXPECT_EQ(Field(sb.read("/sim/ap"), "running"), "1");
    const auto aps = Calls(sb, {"control_ap"});
    // Start, stop, start. The last must equal the first, so a pause changes neither the name, the
    // pass phrase nor the channels.
    ASSERT_EQ(aps.size(), 3u);
    EXPECT_EQ(aps[2], aps[0]);

    ASSERT_EQ(sb.run("bbsim", {"dongle", "unplug"}), 0);
    // A copy, not a reference: its size marks where the messages after the unplugging begin, and
    // seen() keeps growing during the wait.
    std::vector<int> before = sup.seen();
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_REMOVE)) << sb.log("zorail");
    std::vector<int> tail(sup.seen().begin() + long(before.size()), sup.seen().end());
    EXPECT_EQ(tail, (std::vector<int>{1164, 1169})) << "the lost link, then the lost dongle";
    EXPECT_EQ(sb.read("/sys/class/gpio/gpio195/value"), "0\n");
    std::string state;
    sb.run("bbsim", {"state"}, &state);
    EXPECT_NE(state.find("dongle: unplugged"), std::string::npos) << state;
}

TEST(Zorail, LinkCheckWantsTheWholeName)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    BringUp(sb, sup);
    // Kept whole so that the same state can be put back below, which must bring the link up again
    // without a restart.
    const std::string ap = sb.read("/sim/ap");
    const std::string name = Field(ap, "ssid");
    // The unit's own SSID with model name and MAC suffix: 5 + 1 + 11 + 7 = 24 characters.
    ASSERT_EQ(name, "BBCAM_K47-R9M_1CH_81793a");
    // A station whose name merely starts with ours is another network.
    sb.write("/sim/ap", "running=1\nssid=" + name + "x\n");
    // The access point still counts as running, so the longer name alone must cause the failure.
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL)) << sb.log("zorail");
    sb.write("/sim/ap", ap);
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS)) << sb.log("zorail");
}

TEST(Zorail, ReconfigurationWritesTheUserCopyOnlyFromASoundRequest)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    const std::string internal = sb.read("/mnt/blackbox/bin/network_ap.cfg");
    ASSERT_FALSE(internal.empty());
    // The extra first line makes the old copy differ from anything the composer writes, so even a
    // rewrite with unchanged values would show in the comparisons below.
    const std::string old = "# previous copy\n" + internal;
    sb.write("/mnt/userdata/network_ap.cfg", old);
    pid_t pid = sb.start("zorail", {}, kDebugEnv);
    ASSERT_GT(pid, 0);
    // Wait until the configuration has been reported, so the requests below meet a manager that
    // has loaded it.
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_INFO)) << sb.log("zorail");

    // A write that cannot complete keeps the old copy and announces nothing.
    ASSERT_EQ(mkdir(sb.path("/mnt/userdata/network_ap.cfg.tmp").c_str(), 0755), 0);
    NET_CONFIG good = Request("Phone", "newpass99");
    sup.Send(IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, &good, sizeof good);
    // Requests are handled in another process, so the log line has to appear before the file is
    // compared; otherwise the check could pass before anything was tried.
    ASSERT_TRUE(sb.waitLog("zorail", "can't create new config file")) << sb.log("zorail");
    EXPECT_EQ(sb.read("/mnt/userdata/network_ap.cfg"), old);
    // Without this the sound request further down would fail in the same way.
    ASSERT_EQ(rmdir(sb.path("/mnt/userdata/network_ap.cfg.tmp").c_str()), 0);

    // A hostile name is refused and nothing is written.
    NET_CONFIG hostile = Request("x\nAP DRIVER=/tmp/evil.ko", "newpass99");
    sup.Send(IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, &hostile, sizeof hostile);
    ASSERT_TRUE(sb.waitLog("zorail", "request refused")) << sb.log("zorail");
    EXPECT_EQ(sb.read("/mnt/userdata/network_ap.cfg"), old);
    EXPECT_FALSE(sb.exists("/mnt/userdata/network_ap.cfg.tmp"));
    // A short message is no request either.
    sup.Send(IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, &good, 40);
    ASSERT_TRUE(sb.waitLog("zorail", "too short")) << sb.log("zorail");
    for (int id : sup.Drain(200ms)) EXPECT_NE(id, IPC_MSG_ID_TARSK_NETWORK_WIFI_CONFIG_UPDATE);

    sup.Send(IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, &good, sizeof good);
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_WIFI_CONFIG_UPDATE)) << sb.log("zorail");
    // Counted over every message of the test, so an update announced for one of the three earlier
    // requests would be found here too.
    EXPECT_EQ(std::count(sup.seen().begin(), sup.seen().end(), IPC_MSG_ID_TARSK_NETWORK_WIFI_CONFIG_UPDATE), 1);
    // The new copy is composed anew, so the old comment line is gone, while values that the
    // request does not carry keep their current setting. The SSID is the base with the phone's
    // part; the MAC suffix is not stored.
    EXPECT_EQ(sb.read("/mnt/userdata/network_ap.cfg"),
              "INTERFACE=ra0\n"
              "DRIVER=rtl8188eu\n"
              "AP DRIVER=/lib/modules/8188eu.ko rtw_power_mgnt=0 rtw_ips_mode=0\n"
              "IP=\n"
              "PORT=\n"
              "STREAM IP=224.1.1.1\n"
              "STREAM MNT=live\n"
              "STREAM PORT=9010\n"
              "STREAM VIDEO=1\n"
              "STREAM ENC=H264\n"
              "STREAM WIDTH=640\n"
              "STREAM HEIGHT=480\n"
              "STREAM BITRATE=512000\n"
              "STREAM FPS=15\n"
              "UUID=\n"
              "APIP=192.168.100.1\n"
              "AuthMode=WPA2PSK\n"
              "EncrypType=AES\n"
              "SSID=\"BBCAM_Phone\"\n"
              "WPAPSK=\"newpass99\"\n");
    struct stat st;
    ASSERT_EQ(stat(sb.path("/mnt/userdata/network_ap.cfg").c_str(), &st), 0);
    // The copy holds the pass phrase, so only its owner may read or write it. The mask leaves the
    // file type bits out of the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing is left of the temporary file once the new copy is in place.
    EXPECT_FALSE(sb.exists("/mnt/userdata/network_ap.cfg.tmp"));
    const std::string log = sb.log("zorail");
    EXPECT_EQ(log.find("newpass99"), std::string::npos) << "the pass phrase is never logged";
    EXPECT_EQ(log.find("1234567890"), std::string::npos) << "nor the current one";
    EXPECT_EQ(log.find("\nAP DRIVER=/tmp"), std::string::npos) << "the hostile name cannot forge a line";
}

TEST(Zorail, CardConfigurationNeverChoosesModulesOrInterface)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    // The address, SSID and pass phrase here are valid, so the card copy is accepted and its first
    // two keys are dropped one by one, not because the whole copy was refused.
    sb.write("/mnt/mmc/network_ap.cfg",
             "INTERFACE=eth9\n"
             "AP DRIVER=/mnt/mmc/evil.ko\n"
             "APIP=10.1.2.1\n"
             "SSID=CardCam\n"
             "WPAPSK=cardpass1\n");
    // A channel file with 6 fixes both ends of the range, which gives the "6 6" at the end of the
    // control_ap call.
    sb.write("/mnt/userdata/network_ap_channel.cfg", "6\n");
    BringUp(sb, sup);
    const std::vector<std::string> expected = {
        "insmod " + sb.root() + "/lib/modules/8188eu.ko rtw_power_mgnt=0 rtw_ips_mode=0",
        "ifconfig ra0 10.1.2.1 netmask 255.255.255.0 up",
        "control_ap start 10.1.2 CardCam cardpass1 6 6",  // the card's SSID as written, no MAC suffix
    };
    EXPECT_EQ(Calls(sb, {"insmod", "ifconfig", "control_ap"}), expected);
    EXPECT_EQ(sb.log("zorail").find("cardpass1"), std::string::npos);
}

TEST(Zorail, EmptySsidStartsNoAccessPoint)
{
    // Without any copy that names the access point, none is started.
    bbtest::Sandbox sb;
    Supervisor sup;
    sb.write("/mnt/userdata/network_ap.cfg", "INTERFACE=ra0\nAPIP=192.168.9.1\nSSID=\nWPAPSK=pass1234\n");
    // The internal copy names an SSID and would be loaded in place of the one written above, so it
    // has to go.
    std::remove(sb.path(NET_CONFIG_INTERNAL_PATH).c_str());
    pid_t pid = sb.start("zorail", {}, kDebugEnv);
    ASSERT_GT(pid, 0);
    // The failure is reported before the tool calls are checked, so their absence does not come
    // merely from looking too early.
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL)) << sb.log("zorail");
    EXPECT_NE(sb.log("zorail").find("/mnt/userdata/network_ap.cfg ignored (no SSID)"), std::string::npos);
    EXPECT_TRUE(Calls(sb, {"control_ap"}).empty());
}

// A card copy that yields no valid configuration is passed over with a line;
// the next copy (the user's, else the unit's) is loaded.
TEST(NetworkConfigLoad, ACardCopyThatIsNoValidConfigurationGivesWayToTheNext)
{
    std::string random;
    // A fixed formula instead of a random source, so a failure can be repeated. As 7919 is odd,
    // every 256 steps run through all byte values, NUL and newline included; the first two are 13
    // and 252.
    for (int i = 0; i < 3000; ++i) random += char((i * 7919 + 13) % 256);
    const struct {
        const char* what;
        std::string card;
        bool folder;       // a folder in the file's place
        const char* line;  // the reason logged
    } cases[] = {
        {"empty", "", false, "(no SSID)"},
        {"random bytes", random, false, "(no SSID)"},
        {"no SSID", "APIP=10.1.2.1\nWPAPSK=cardpass1\n", false, "(no SSID)"},
        {"a folder", "", true, "(cannot be read: Is a directory)"},
        {"a 200-character SSID", "APIP=10.1.2.1\nSSID=" + std::string(200, 's') + "\nWPAPSK=cardpass1\n", false,
         "(SSID too long (126 bytes on the air, at most 32))"},
        {"a 3-character pass phrase", "APIP=10.1.2.1\nSSID=CardCam\nWPAPSK=abc\n", false,
         "(pass phrase must have 8 to 63 characters)"},
        {"a quote in the SSID", "APIP=10.1.2.1\nSSID=\"Car\"d\"\nWPAPSK=cardpass1\n", false,
         "(SSID holds a character that is not allowed)"},
        {"an address that is none", "APIP=999.1.1.1;reboot\nSSID=CardCam\nWPAPSK=cardpass1\n", false,
         "(APIP is not an IPv4 address)"},
        {"no address", "SSID=CardCam\nWPAPSK=cardpass1\n", false, "(APIP is not an IPv4 address)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bbtest::Sandbox sb(false);
        // A valid user copy is there in each case, so a result of 1 alone proves little; the SSID
        // and the card flag below show which copy was loaded.
        sb.write(NET_CONFIG_USER_PATH, kUserCopy);
        sb.write(NET_CONFIG_CARD_PATH, c.card);
        if (c.folder) {
            // The file written just above has to be removed first, since mkdir fails on a name
            // that exists.
            std::remove(sb.path(NET_CONFIG_CARD_PATH).c_str());
            ASSERT_EQ(::mkdir(sb.path(NET_CONFIG_CARD_PATH).c_str(), 0755), 0);
        }
        // The capture starts before the log is set up and the load runs, so the reason for passing
        // over the card is in it. It must be ended in each round, because googletest allows one
        // capture of stdout at a time; hence EXPECT and not ASSERT in between.
        testing::internal::CaptureStdout();
        WifiLogInit();
        EXPECT_EQ(NetworkConfigLoad(), 1);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(NetSsidSlot(), std::string("\"MyCam\""));
        EXPECT_FALSE(NetIsCardConfig());
        EXPECT_NE(log.find(std::string(NET_CONFIG_CARD_PATH) + " ignored " + c.line + ", the next copy is used"),
                  std::string::npos)
            << log;
    }
    // A sound card copy still comes first; without a sound copy there is none.
    bbtest::Sandbox sb(false);
    sb.write(NET_CONFIG_CARD_PATH, "APIP=10.1.2.1\nSSID=CardCam\nWPAPSK=cardpass1\n");
    EXPECT_EQ(NetworkConfigLoad(), 1);
    EXPECT_EQ(NetSsidSlot(), std::string("\"CardCam\""));
    EXPECT_TRUE(NetIsCardConfig());
    // The same copy without address and pass phrase. No other copy exists in this sandbox, so the
    // load has nothing to fall back on and returns 0.
    sb.write(NET_CONFIG_CARD_PATH, "SSID=CardCam\n");
    EXPECT_EQ(NetworkConfigLoad(), 0);
}

// The running manager: a card copy of junk, and the access point comes up
// from the unit's own copy.
TEST(Zorail, AJunkCardCopyLeavesTheAccessPointToTheUnitsOwnCopy)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    std::string random;
    for (int i = 0; i < 3000; ++i) random += char((i * 7919 + 13) % 256);
    sb.write(NET_CONFIG_CARD_PATH, random);
    BringUp(sb, sup);
    const std::vector<std::string> aps = Calls(sb, {"control_ap"});
    ASSERT_FALSE(aps.empty());
    // The blank in front shows that the argument begins with this name, and the '_' at the end
    // that the MAC suffix follows, which a card's SSID would not get.
    EXPECT_NE(aps.back().find(" BBCAM_K47-R9M_1CH_"), std::string::npos) << aps.back();
    EXPECT_NE(sb.log("zorail").find(std::string(NET_CONFIG_CARD_PATH) + " ignored (no SSID)"), std::string::npos);
}

TEST(Zorail, TerminationStopsTheAccessPointAndEnds)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    pid_t pid = BringUp(sb, sup);
    ASSERT_EQ(Field(sb.read("/sim/ap"), "running"), "1");
    int status = sb.stop(pid, SIGTERM, 10s);
    // A normal exit and not death by the signal: the program has to catch SIGTERM, or the access
    // point would be left running.
    ASSERT_TRUE(WIFEXITED(status)) << sb.log("zorail");
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Field(sb.read("/sim/ap"), "running"), "0");
    // The stop is the last call, so nothing starts the access point again while the program is
    // ending.
    EXPECT_EQ(Calls(sb, {"control_ap"}).back(), "control_ap stop");
    const std::string log = sb.log("zorail");
    EXPECT_NE(log.find("Tarsk SIGTERM.."), std::string::npos) << log;
    EXPECT_NE(log.find("End Of zorail"), std::string::npos) << log;
}

TEST(Zorail, ExitRequestRunsTheOneShotBringUpThenEndsOnTheSecond)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    pid_t pid = BringUp(sb, sup);
    sup.Send(IPC_MSG_ID_ZORAIL_EXIT);
    // The one-shot bring-up reports the module with the DETECT id, not the INSERT id of a normal
    // start, so this wait cannot be met by a message from BringUp.
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_DETECT)) << sb.log("zorail");
    ASSERT_TRUE(sup.WaitFor(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS)) << sb.log("zorail");
    // After the first request the process must still be there, since the second one needs a
    // receiver.
    EXPECT_TRUE(sb.running(pid));
    sup.Send(IPC_MSG_ID_ZORAIL_EXIT);
    ASSERT_TRUE(bbtest::WaitFor([&] { return !sb.running(pid); }, 15s)) << sb.log("zorail");
    EXPECT_EQ(Field(sb.read("/sim/ap"), "running"), "0");
    EXPECT_EQ(Calls(sb, {"control_ap"}).back(), "control_ap stop");
}

TEST(Zorail, WithoutAnyConfigurationReportsFailureOnceAndExits)
{
    bbtest::Sandbox sb;
    Supervisor sup;
    // The sandbox holds no card or user copy by default, so removing the internal one leaves none
    // at all.
    ASSERT_EQ(unlink(sb.path("/mnt/blackbox/bin/network_ap.cfg").c_str()), 0);
    std::string out;
    // run() returns when the program has ended, and 0 is expected: a missing configuration is told
    // by message and log, not by the exit status.
    EXPECT_EQ(sb.run("zorail", {}, &out, kDebugEnv), 0);
    EXPECT_NE(out.find("Can't open config file"), std::string::npos) << out;
    // The message was queued while zorail ran and is taken after its end. Draining for the full
    // time also catches a second report.
    EXPECT_EQ(sup.Drain(500ms), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL});
    EXPECT_TRUE(Calls(sb, {"insmod", "ifconfig", "control_ap", "iwgetid"}).empty());
}

}  // namespace
