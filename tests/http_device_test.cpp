// The API's endpoints on the unit itself through curl, with the test as the
// supervisor: the information with its stream protocols, the live status as
// JSON and as the factory page, the configuration (reading it stops
// recording; a change carries -1 in everything not given) and the access
// point's name and pass phrase, which never reach a log.
#include <gtest/gtest.h>

#include <cstring>
#include <json-c/json.h>
#include <string>
#include <vector>

#include "bbclock.h"
#include "device_records.h"
#include "http_fixture.h"
#include "ipc_ids.h"
#include "network_info.h"
#include "record_net.h"

namespace {

using httptest::ApiTest;
using httptest::Reply;

// The size comes from the array itself. Shorter text is padded with zeros, which the comparisons
// of whole records rely on; text of N characters or more is cut to N and leaves no terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// The keys of an answer in their order.
std::vector<std::string> Keys(json_object* j)
{
    // json-c walks an object in the order its keys were added, which for a parsed answer is the
    // order in the text, so comparing this list also checks the order.
    std::vector<std::string> keys;
    json_object_object_foreach(j, key, value)
    {
        (void)value;
        keys.push_back(key);
    }
    return keys;
}

TEST(HttpProtocol, TheTextNamesTheOfferedProtocolsInOrder)
{
    const struct {
        // Bit 0 is RTP/RTSP, bit 1 HLS and bit 2 WEBRTC: 5 is 1 + 4 and gives "RTP/RTSP, WEBRTC".
        // 0xf8 has none of the three set and gives an empty text.
        uint64_t bits;
        const char* text;
    } cases[] = {
        {0, ""},    {1, "RTP/RTSP"}, {2, "HLS"}, {4, "WEBRTC"}, {5, "RTP/RTSP, WEBRTC"}, {7, "RTP/RTSP, HLS, WEBRTC"},
        {0xf8, ""},  // bits no protocol stands for
    };
    for (const auto& c : cases) {
        char out[32];
        // The buffer starts full of 'x', so a missing terminator shows. The longest text has 21
        // characters, yet the last byte has to be 0 too, so the function must write up to the end
        // of the 32 bytes.
        std::memset(out, 'x', sizeof out);
        RECORD_NET_ProtocolText(c.bits, out);
        EXPECT_STREQ(out, c.text) << c.bits;
        EXPECT_EQ(out[31], 0);
    }
}

TEST(HttpProtocol, ThePhonesTextSelectsTheStreamProtocol)
{
    const struct {
        const char* text;
        // Case does not matter and a name is found within a list. HLS wins when several are given,
        // and an empty or unknown text such as "dash" falls back to RTSP.
        int selector;
    } cases[] = {
        {"", RECORD_NET_PROTOCOL_RTSP},         {"RTP/RTSP", RECORD_NET_PROTOCOL_RTSP},
        {"hls", RECORD_NET_PROTOCOL_HLS},       {"RTP/RTSP, HLS, WEBRTC", RECORD_NET_PROTOCOL_HLS},  // HLS first
        {"WebRTC", RECORD_NET_PROTOCOL_WEBRTC}, {"dash", RECORD_NET_PROTOCOL_RTSP},
    };
    for (const auto& c : cases) EXPECT_EQ(RECORD_NET_ProtocolSelector(c.text), c.selector) << c.text;
}

class HttpDevice : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        Login();
        // After the login, so that a test can compare the complete list of ids with what its own
        // requests caused.
        supervisor_->Clear();
    }
    void TearDown() override
    {
        // Gives back each tree that Json parsed. A parse that failed left a null in the list,
        // which json_object_put accepts.
        for (json_object* j : parsed_) json_object_put(j);
        ApiTest::TearDown();
    }
    // The fixture keeps ownership: callers must not release the tree, and it stays valid until
    // TearDown. Text that is not JSON gives null, so callers check for that before they read keys.
    json_object* Json(const Reply& r)
    {
        json_object* j = json_tokener_parse(r.body.c_str());
        parsed_.push_back(j);
        return j;
    }
    // A key that is absent or holds another type gives "(missing)", which keeps it apart from a
    // key with an empty string, as the protocol has in the information test.
    static std::string Str(json_object* j, const char* key)
    {
        json_object* v = nullptr;
        return json_object_object_get_ex(j, key, &v) && json_object_is_type(v, json_type_string)
                   ? json_object_get_string(v)
                   : "(missing)";
    }
    // The fallback is a number no test expects, so an absent key or a number sent as text fails
    // the comparison. A plain 0 could pass for a real value.
    static int Int(json_object* j, const char* key)
    {
        json_object* v = nullptr;
        return json_object_object_get_ex(j, key, &v) && json_object_is_type(v, json_type_int) ? json_object_get_int(v)
                                                                                              : -12345;
    }
    // The 1180 record the supervisor received last.
    DEVICE_CONFIGURATION SentConfiguration()
    {
        DEVICE_CONFIGURATION c;
        const std::vector<uint8_t> p = supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION);
        // An ASSERT is not possible in a function that returns a value. A payload of the wrong
        // size is therefore reported and the test goes on, with the copy below limited to the
        // shorter size and the rest left at 0.
        EXPECT_EQ(p.size(), sizeof c);
        std::memset(&c, 0, sizeof c);
        std::memcpy(&c, p.data(), std::min(p.size(), sizeof c));
        return c;
    }
    std::vector<json_object*> parsed_;
};

// The order counts twice: it is the key order expected from /getconfiguration, and the change test
// numbers its values along it. Inserting or moving a key shifts the numbers expected there.
const char* const kConfigKeys[] = {"videobitrate",
                                   "voltagelimit",
                                   "parkrectime",
                                   "parkmode",
                                   "infsensorsen",
                                   "parksensorsen",
                                   "frontmotionsensoren",
                                   "rearmotionsensoren",
                                   "audiorec",
                                   "speakervolume",
                                   "timeregion",
                                   "summertime",
                                   "time",
                                   "memoryassign",
                                   "language",
                                   "secureled",
                                   "speedunit",
                                   "timelapse",
                                   "wifionauto",
                                   "alertevent",
                                   "hdr",
                                   "nightvision",
                                   "sleepmode"};

TEST_F(HttpDevice, TheInformationComesFromTheSupervisorWithTheStreamProtocols)
{
    DEVICE_INFORMATION d{};
    Put(d.name, std::string(32, 'N'));  // a full field, no terminator
    Put(d.company, "WQ&");
    Put(d.model, "K47-R9M_1CH");
    Put(d.version, "1.12");
    Put(d.osversion, "Linux 6.1");
    Put(d.protocol, "RTP/RTSP");  // the supervisor's guess; the streaming server knows
    Put(d.vchannels, "1");
    Put(d.macaddress, "02:00:00:81:79:3a");
    Put(d.ssid, "BBCAM_K47");
    Put(d.netpasswd, "pass-4711-phrase");
    // Ties the request to the id and the record the supervisor answers with; it has to be set
    // before the phone asks.
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION, IPC_MSG_ID_HTTPD_INFORMATION, d);

    const Reply r = Get("/getinformation");
    ASSERT_EQ(r.code, 200) << r.body;
    json_object* j = Json(r);
    ASSERT_NE(j, nullptr) << r.body;
    const std::vector<std::string> keys = {"name",      "company",  "model",      "version", "osversion",
                                           "vchannels", "protocol", "macaddress", "ssid",    "netpasswd"};
    // The record's time field is not among the keys of the answer.
    EXPECT_EQ(Keys(j), keys);
    // All 32 characters have to arrive and nothing from the next field, so the name must be read
    // by its field size and not up to a terminator.
    EXPECT_EQ(Str(j, "name"), std::string(32, 'N'));
    EXPECT_EQ(Str(j, "company"), "WQ&");
    EXPECT_EQ(Str(j, "model"), "K47-R9M_1CH");
    EXPECT_EQ(Str(j, "vchannels"), "1");
    // The record said "RTP/RTSP", but the answer has to hold the text for the protocols really
    // offered, which is empty when there are none.
    EXPECT_EQ(Str(j, "protocol"), "") << "no pipeline here offers a stream";
    EXPECT_EQ(Str(j, "ssid"), "BBCAM_K47");
    EXPECT_EQ(Str(j, "netpasswd"), "pass-4711-phrase") << "the phone shows it";
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION});
    EXPECT_EQ(log_.Text().find("pass-4711-phrase"), std::string::npos);
}

TEST_F(HttpDevice, SettingTheInformationSendsProtocolAndTimeAndPicksTheStream)
{
    ASSERT_EQ(Get("/setinformation?protocol=hls&time=20240229235959").code, 200);
    EXPECT_EQ(RECORD_NET_GetStreamProtocol(), RECORD_NET_PROTOCOL_HLS);
    // The reply may be back before the supervisor has recorded the request, so the payload is read
    // only after this wait.
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION); }));
    const std::vector<uint8_t> p = supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION);
    ASSERT_EQ(p.size(), sizeof(DEVICE_INFORMATION));
    DEVICE_INFORMATION d;
    std::memcpy(&d, p.data(), sizeof d);
    EXPECT_STREQ(d.protocol, "hls");
    EXPECT_STREQ(d.time, "20240229235959");
    DEVICE_INFORMATION expected{};
    Put(expected.protocol, "hls");
    Put(expected.time, "20240229235959");
    // Comparing the complete record catches a stray value in a field the phone did not give, and
    // leftover bytes behind the two texts.
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0) << "every other byte is 0";

    ASSERT_EQ(Get("/setinformation?protocol=WEBRTC").code, 200);
    EXPECT_EQ(RECORD_NET_GetStreamProtocol(), RECORD_NET_PROTOCOL_WEBRTC);
    ASSERT_EQ(Get("/setinformation?time=20240101000000").code, 200);
    // Without a protocol the selector sees no known name and falls back to RTSP, so a request with
    // only the time undoes the earlier choice of WEBRTC.
    EXPECT_EQ(RECORD_NET_GetStreamProtocol(), RECORD_NET_PROTOCOL_RTSP);
}

TEST_F(HttpDevice, TheStatusAsJsonAndAsTheFactoryPage)
{
    DEVICE_STATUS s{};
    s.recmode = 1;
    s.gpsstatus = 1;
    // The JSON passes the number on as it is, while the factory page divides it by 100 and shows
    // one decimal: 1234 becomes 12.3.
    s.voltage = 1234;
    s.temperature = 41;
    s.g_sensor_x = -5;
    s.g_sensor_y = 12;
    s.g_sensor_z = 100;
    s.rearcam = 0;
    Put(s.ssid, "BBCAM_K47");
    s.drivemode = 1;
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_GET_STATUS, IPC_MSG_ID_HTTPD_STATUS, s);

    Reply r = Get("/getstatus");
    ASSERT_EQ(r.code, 200) << r.body;
    json_object* j = Json(r);
    ASSERT_NE(j, nullptr);
    const std::vector<std::string> keys = {"recmode",    "gpsstatus",  "voltage", "temperature", "g_sensor_x",
                                           "g_sensor_y", "g_sensor_z", "rearcam", "ssid",        "drivemode"};
    EXPECT_EQ(Keys(j), keys);
    EXPECT_EQ(Int(j, "voltage"), 1234);
    EXPECT_EQ(Int(j, "g_sensor_x"), -5);
    EXPECT_EQ(Int(j, "drivemode"), 1);
    EXPECT_EQ(Str(j, "ssid"), "BBCAM_K47");

    // The unit's own clock, in UTC.
    ASSERT_EQ(Clock_SetSystemTime(1700000000), 0);  // 2023-11-14 22:13:20 UTC
    // The page takes its time from the unit's clock and not from the status record, which is why
    // the clock is set just before.
    r = Get("/getstatusfactory");
    ASSERT_EQ(r.code, 200) << r.body;
    // Only the first nine characters are compared, as a character set may follow the type.
    EXPECT_EQ(r.Header("content-type").substr(0, 9), "text/html");
    // The text stops after the minutes because the clock runs on. Set to second 20, it leaves 40
    // seconds before the minute changes and this comparison fails.
    const std::string head =
        "<html>\n<head>\n<style> .largefont { font-size: xx-large; } </style>\n</head>\n<body>\n"
        "<p class=\"largefont\"> TIME       : 2023-11-14 22:13:";
    EXPECT_EQ(r.body.substr(0, head.size()), head) << r.body;
    const std::string tail =
        " </p>\n"
        "<p class=\"largefont\"> GPS        : ON </p>\n"
        "<p class=\"largefont\"> G-SENSOR   : -5, 12, 100 </p>\n"
        "<p class=\"largefont\"> REAR CAM   : OFF </p>\n"
        "<p class=\"largefont\"> VOLTAGE    : 12.3 </p>\n"
        "<p class=\"largefont\"> TEMPERATURE: 41 </p>\n"
        "</body>\n</html>\n";
    // With a body shorter than the tail the subtraction below would wrap around and substr would
    // throw, so the test has to end here.
    ASSERT_GE(r.body.size(), tail.size());
    EXPECT_EQ(r.body.substr(r.body.size() - tail.size()), tail) << r.body;
    // Head and tail are compared separately; the total length makes sure that only the seconds lie
    // between them.
    EXPECT_EQ(r.body.size(), head.size() + 2 + tail.size()) << "two digits of seconds between";
}

TEST_F(HttpDevice, ReadingTheConfigurationStopsRecordingFirst)
{
    DEVICE_CONFIGURATION c;
    std::memset(&c, 0, sizeof c);
    c.videobitrate = 2;
    c.audiorec = 1;
    c.parkmode = 3;
    c.sleepmode = 1;
    c.nightvision = 7;
    Put(c.time, "2024-02-29 23:59:59");
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_GET_CONFIGURATION, IPC_MSG_ID_HTTPD_CONFIGURATION, c);

    Reply r = Get("/getconfiguration");
    ASSERT_EQ(r.code, 200) << r.body;
    // The stop has to come before the question, and the question only after the stop was answered,
    // as the next test shows.
    const std::vector<int> stopThenAsk = {IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST,
                                          IPC_MSG_ID_TARSK_NETWORK_GET_CONFIGURATION};
    EXPECT_EQ(supervisor_->Ids(), stopThenAsk);
    // The phone gives no parameter here, so the stop carries a 32-bit 0.
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_STOPPED);
    json_object* j = Json(r);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(Keys(j), std::vector<std::string>(std::begin(kConfigKeys), std::end(kConfigKeys)));
    EXPECT_EQ(Int(j, "videobitrate"), 2);
    EXPECT_EQ(Int(j, "audiorec"), 1);
    EXPECT_EQ(Int(j, "parkmode"), 3);
    EXPECT_EQ(Int(j, "nightvision"), 7);
    EXPECT_EQ(Int(j, "sleepmode"), 1);
    EXPECT_EQ(Str(j, "time"), "2024-02-29 23:59:59");

    // Stopped already: only the question.
    supervisor_->Clear();
    // The first call left the state at stopped, and a second stop would be pointless; the handler
    // must look at the state before it sends one.
    ASSERT_EQ(Get("/getconfiguration").code, 200);
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_GET_CONFIGURATION});
}

TEST_F(HttpDevice, AStopThatIsNotAnsweredFailsWithoutAskingForTheConfiguration)
{
    // An answer id of 0 keeps the supervisor silent on the stop, so the handler waits until its
    // time runs out and replies 504.
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, 0);
    const Reply r = Get("/getconfiguration");
    EXPECT_EQ(r.code, 504);
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST});
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_RECORDING) << "a time-out leaves the state";
    EXPECT_NE(log_.Text().find("no answer of the supervisor to 1186"), std::string::npos);
}

TEST_F(HttpDevice, AConfigurationChangeCarriesMinusOneInEverythingNotGiven)
{
    // The fixture starts out recording, and a change is refused with 409 until the state is
    // stopped. The next two requests then fail on their values alone, with 400.
    EXPECT_EQ(Get("/setconfiguration?audiorec=1").code, 409) << "recording runs";
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    EXPECT_EQ(Get("/setconfiguration?audiorec=loud").code, 400);
    // One bad value refuses the whole request: audiorec=1 is fine, but the time of 32 characters
    // is too long, and nothing is sent.
    EXPECT_EQ(Get("/setconfiguration?audiorec=1&time=" + std::string(32, '1')).code, 400);
    EXPECT_TRUE(supervisor_->Ids().empty()) << "refusals send nothing";

    ASSERT_EQ(Get("/setconfiguration?audiorec=1").code, 200);
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION); }));
    DEVICE_CONFIGURATION c = SentConfiguration();
    // Seen as 32-bit words, the fields before the time can be checked in one loop without naming
    // them: the word at the offset of audiorec divided by 4 is 1, all others are -1.
    const auto* words = reinterpret_cast<const int32_t*>(&c);
    for (size_t i = 0; i < offsetof(DEVICE_CONFIGURATION, time) / 4; ++i)
        EXPECT_EQ(words[i], i == offsetof(DEVICE_CONFIGURATION, audiorec) / 4 ? 1 : -1) << "word " << i;
    const auto* time = reinterpret_cast<const uint8_t*>(c.time);
    // A time not given is eight bytes of 0xFF, the same as two words of -1, and zeros after them.
    // The bytes are read as unsigned because a plain char may be signed and would then give -1
    // instead of 0xFF.
    for (size_t i = 0; i < sizeof c.time; ++i) EXPECT_EQ(time[i], i < 8 ? 0xFF : 0) << "time byte " << i;
    EXPECT_EQ(c.sleepmode, -1);
    // The reserved words stay 0, so filling the whole record with -1 would be wrong.
    for (int32_t w : c.reserved140) EXPECT_EQ(w, 0);

    // Every key reaches its own field; the time as text.
    std::string query = "/setconfiguration?";
    // Each number is different, so two swapped fields show up. The counter moves only for keys
    // other than the time: summertime gets 21, the time its text, and memoryassign 22.
    int value = 10;
    for (const char* key : kConfigKeys)
        query += std::string(key) + "=" +
                 (std::strcmp(key, "time") == 0 ? "2024-01-02%2003:04:05" : std::to_string(value++)) + "&";
    // Without this the wait below would end at once on the id of the first change, and the old
    // record could be read.
    supervisor_->Clear();
    ASSERT_EQ(Get(query).code, 200);
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION); }));
    c = SentConfiguration();
    EXPECT_EQ(c.videobitrate, 10);
    EXPECT_EQ(c.voltagelimit, 11);
    EXPECT_EQ(c.summertime, 21);
    EXPECT_STREQ(c.time, "2024-01-02 03:04:05");
    EXPECT_EQ(c.memoryassign, 22);
    EXPECT_EQ(c.nightvision, 30);
    EXPECT_EQ(c.sleepmode, 31);
    // These fields have no key, so they keep the "not given" value even when every key is sent.
    EXPECT_EQ(c.audioguide, -1) << "not a key of the API";
    EXPECT_EQ(c.speedcam, -1);
}

TEST_F(HttpDevice, TheAccessPointTakesOnlyWhatItCanStoreAndNoTraceHoldsThePassPhrase)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    const struct {
        const char* query;
        // Where the password holds an escape, only the part behind it is searched for, so a leak
        // is found however the escaped character is written. Null means that the request has no
        // password.
        const char* secret;  // must appear in no trace
        // The checks run on decoded text: %22 is a quote, %0A a line feed, %5C a backslash and
        // %C3%A9 a letter outside ASCII. "sev7en7" has 7 characters, one short of the minimum, and
        // a missing id counts as an empty one.
        const char* trace;
    } refused[] = {
        {"id=&password=pass-4711-phrase", "pass-4711-phrase", "ssid is empty!"},
        {"password=pass-4711-phrase", "pass-4711-phrase", "ssid is empty!"},
        {"id=MyCar&password=sev7en7", "sev7en7", "password is empty or too short! (min 8 characters)"},
        {"id=MyCar", nullptr, "password is empty or too short! (min 8 characters)"},
        {"id=My%22Car&password=pass-4711-phrase", "pass-4711-phrase", "ssid holds a character"},
        {"id=MyCar&password=pass%22word-4711", "word-4711", "password holds a character"},
        {"id=MyCar&password=pass%0Aword-4712", "word-4712", "password holds a character"},
        {"id=MyCar&password=pass%5Cword-4713", "word-4713", "password holds a character"},
        {"id=MyCar&password=pass%C3%A9word-4714", "word-4714", "password holds a character"},
        {"id=MyCar&password=long-4715-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "long-4715",
         "password is too long!"},
    };
    for (const auto& c : refused) {
        // Some cases expect the same message, so the log is emptied before each request; otherwise
        // the trace of an earlier case could satisfy a later one.
        log_.Take();
        EXPECT_EQ(Get(std::string("/setnetwork?") + c.query).code, 400) << c.query;
        const std::string text = log_.Text();
        EXPECT_NE(text.find(c.trace), std::string::npos) << c.query << "\n" << text;
        if (c.secret) {
            EXPECT_EQ(text.find(c.secret), std::string::npos) << c.query;
        }
    }
    EXPECT_TRUE(supervisor_->Ids().empty()) << "a refusal sends nothing";

    // Emptied once more, so that the last look at the log covers just the accepted request.
    log_.Take();
    ASSERT_EQ(Get("/setnetwork?id=My%20Car&password=pass-4711-phrase").code, 200);
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION); }));
    const std::vector<uint8_t> p = supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION);
    ASSERT_EQ(p.size(), sizeof(NET_CONFIG));
    NET_CONFIG expected{};
    Put(expected.ssid, "My Car");
    Put(expected.pw, "pass-4711-phrase");
    // The bytes behind both texts have to be 0 as well. The name with its space shows that %20 is
    // decoded and that a space is allowed.
    EXPECT_EQ(std::memcmp(p.data(), &expected, sizeof expected), 0);
    EXPECT_EQ(log_.Text().find("pass-4711-phrase"), std::string::npos);

    // The values are good, so the 409 can only come from the state. The list is cleared because it
    // still holds the accepted change.
    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    supervisor_->Clear();
    EXPECT_EQ(Get("/setnetwork?id=MyCar&password=pass-4711-phrase").code, 409);
    EXPECT_TRUE(supervisor_->Ids().empty());
}

}  // namespace
