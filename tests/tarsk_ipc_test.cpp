// The supervisor's IPC receive thread: the translation of its messages into
// state-machine events, the copies into the shared blocks, the forwards, and
// the answers it gives the recorder's HTTP side on type 7000 (byte-exact
// records); the clock messages; payloads that are too long, too short or not
// terminated; and the pass phrase that never reaches a log line.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app_ids.h"
#include "app_ipc.h"
#include "app_quonta_info.h"
#include "bbclock.h"
#include "device_records.h"
#include "ipc_ids.h"
#include "ipc_peer.h"
#include "network_info.h"
#include "rtc.h"
#include "settings_access.h"
#include "tarsk_fixture.h"
#include "tarsk_harness.h"

namespace {

using tarsktest::LogCapture;
using tarsktest::Posted;

// 24 characters, shorter than the password fields, so the tests can put it whole into a record and
// then search the log for it.
constexpr const char* kPhrase = "Tr0ub4dor&3-never-logged";

// AppIpcDispatch is called on the test's own thread, so events, forwards and answers are already
// queued when Dispatch returns and can be taken without waiting.
class IpcThread : public tarsktest::SupervisorCore {
protected:
    // The length is given apart from the data, so a test can announce fewer bytes than it holds,
    // as the rows with length 2 and 6 do.
    void Dispatch(int id, const void* data, int length)
    {
        IPC_MSG m = Message(id, data, length);
        AppIpcDispatch(&m);
    }
    // Each value travels as four bytes: {3, 99} is an 8-byte payload, and the default empty list
    // sends length 0.
    void Dispatch(int id, std::vector<int32_t> ints = {}) { Dispatch(id, ints.data(), int(ints.size() * 4)); }
    // One answer on type 7000.
    IPC_MSG Answer()
    {
        // Drains the whole type. A wrong count is recorded as a failure without stopping the test,
        // and an empty queue gives a zeroed message, so callers can look at the result either way.
        std::vector<IPC_MSG> a = TakeIpc(IPC_MSG_TYPE_HTTPD);
        EXPECT_EQ(a.size(), 1u);
        return a.empty() ? IPC_MSG{} : a[0];
    }
    void SetCapture(int width, int height)
    {
        // The capture size lies in the shared recorder block, which is changed under its lock.
        // Only channel 0 is set; the LDWS and ADAS tests compare and scale against it.
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        g_quontaInfo.resolution.captureWidth[0] = width;
        g_quontaInfo.resolution.captureHeight[0] = height;
    }
};

// N comes from the array itself, so a pointer does not compile. The field is zeroed first and at
// most N - 1 bytes are copied: 47 characters in a 48-byte field, always with a terminator. The
// zeroed rest matters to the byte-by-byte comparisons.
template <size_t N>
void Put(char (&field)[N], const std::string& s)
{
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// ------------------------------------------------------------ translation

struct Translation {
    // The id and payload are what is dispatched; event, param1 and param2 are what must come out
    // of the queue. The two parameters are compared only where event is not 0.
    int id;
    std::vector<int32_t> payload;
    int length;  // -1: the payload's size
    int event;   // 0: nothing posted
    int param1;
    int param2;
};

// Runs every row against the same supervisor and drains the queue after each one, so an event left
// by one message cannot be counted for the next.
TEST_F(IpcThread, TranslatesIdsIntoEvents)
{
    // Missing words get a default or a refusal, depending on the message: ENCODING_FILECOUNT
    // without payload posts 7777, with {12} it posts 12, while SD_FORMAT without payload posts
    // nothing. SD_FILE_INDEX_FULL drops its word, so 9 arrives as 0. The tester message posts the
    // id in its first word with the next two as parameters, 0 where absent: {501, 1} gives 501, 1,
    // 0. Cut to 6 bytes, the same message is refused.
    const Translation table[] = {
        {IPC_MSG_ID_TARSK_RESET, {}, -1, APP_MSG_ID_SYSTEM_RESET, 0, 0},
        {IPC_MSG_ID_TARSK_SD_FORMAT, {2}, -1, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2, 0},
        // A short payload, or a card number no screen sends, is refused.
        {IPC_MSG_ID_TARSK_SD_FORMAT, {0x7fff0102}, 2, 0, 0, 0},
        {IPC_MSG_ID_TARSK_SD_FORMAT, {}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_SD_FORMAT, {3}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_SD_FILE_INDEX_FULL, {9}, -1, APP_MSG_ID_UI_SD_ERROR, 0, 0},
        {IPC_MSG_ID_TARSK_RECORD_START, {}, -1, APP_MSG_ID_UI_RECORD_START_BY_GUI, 0, 0},
        {IPC_MSG_ID_TARSK_PARK_STOP_FOR_SETTING, {}, -1, APP_MSG_ID_UI_PARK_STOP_FOR_SETTING, 0, 0},
        {IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION, {4, 5}, -1, APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION, 4, 5},
        {IPC_MSG_ID_TARSK_EXIT_SETTING, {1}, -1, APP_MSG_ID_UI_EXIT_SETTING, 1, 0},
        {IPC_MSG_ID_TARSK_ADAS_REAR_REGION_VERTICAL, {7, 8}, -1, APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL, 7, 8},
        {IPC_MSG_ID_TARSK_CLOCK_AUDIO_NOTI, {3}, -1, APP_MSG_ID_UI_CLOCK_AUDIO_NOTI, 3, 0},
        {IPC_MSG_ID_TARSK_ENCODING_ALIVE, {}, -1, APP_MSG_ID_UI_ENCODING_ALIVE, 0, 0},
        {IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, {}, -1, APP_MSG_ID_UI_ENCODING_FILECOUNT, 7777, 0},
        {IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, {12}, -1, APP_MSG_ID_UI_ENCODING_FILECOUNT, 12, 0},
        {IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR, {0x31}, -1, APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, 0x31, 0},
        {IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, {2}, -1, APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, 2, 0},
        {IPC_MSG_ID_TARSK_NETWORK_SIGNAL, {0}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_NETWORK_SIGNAL, {1}, -1, APP_MSG_ID_UI_NETWORK_SESSION_END, 0, 0},
        {IPC_MSG_ID_QUONTA_ENCODING_ISP_SET, {2}, -1, APP_MSG_ID_UI_ENCODING_ISP_SET, 2, 0},
        {IPC_MSG_ID_TARSK_IPC_TESTER, {501, 1, 2}, -1, 501, 1, 2},
        {IPC_MSG_ID_TARSK_IPC_TESTER, {501, 1}, -1, 501, 1, 0},
        {IPC_MSG_ID_TARSK_IPC_TESTER, {501}, -1, 501, 0, 0},
        {IPC_MSG_ID_TARSK_IPC_TESTER, {501, 1}, 6, 0, 0, 0},
        // The tester has no data block to give: events that need one are not posted.
        {IPC_MSG_ID_TARSK_IPC_TESTER, {APP_MSG_ID_UI_SD_STATUS}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_IPC_TESTER, {APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, 0}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_IPC_TESTER, {APP_MSG_ID_UI_ENCODING_FILE_OPEN, 0, 0}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_END, {}, -1, 0, 0, 0},
        {1127, {}, -1, 0, 0, 0},
        {IPC_MSG_ID_TARSK_FACTORY_MENU_TEST, {}, -1, 0, 0, 0},
    };
    for (const Translation& t : table) {
        SCOPED_TRACE(std::to_string(t.id) + " length " + std::to_string(t.length));
        // A length of -1 becomes four bytes per word, so {4, 5} is sent as 8 bytes; other values
        // are passed as they stand, to cut the payload short.
        Dispatch(t.id, t.payload.data(), t.length < 0 ? int(t.payload.size() * 4) : t.length);
        const std::vector<Posted> posted = TakePosted();
        if (t.event == 0) {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(posted.empty()) << posted.front().id;
            continue;
        }
        // Fatal, because the lines below index posted[0]. A wrong count therefore ends the whole
        // table, not just this row.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].id, t.event);
        EXPECT_EQ(posted[0].param1, t.param1);
        EXPECT_EQ(posted[0].param2, t.param2);
        // param2 is a plain number for these events. For events with a data block it is the
        // block's size, which is how TakePosted reads it.
        EXPECT_TRUE(posted[0].data.empty());
    }
}

TEST_F(IpcThread, LogsKnownIdsByNameAndUnknownOnes)
{
    // Capturing starts before the first dispatch, and the text is read once after the last, so a
    // single string holds the lines of all six messages.
    LogCapture log;
    Dispatch(IPC_MSG_ID_TARSK_RECORD_START);
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, {3});
    Dispatch(IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_HORIZON, {1, 2});
    Dispatch(IPC_MSG_ID_TARSK_FACTORY_MENU_TEST);
    Dispatch(1138);
    Dispatch(IPC_MSG_ID_TARSK_RECORD_PREVIEW_ON);
    const std::string text = log.Text();
    EXPECT_NE(text.find("app ipc msg : IPC_MSG_ID_TARSK_RECORD_START\n"), std::string::npos) << text;
    EXPECT_NE(text.find("app ipc msg : IPC_MSG_ID_TARSK_ENCODING_FILECOUNT. fileCount:3\n"), std::string::npos);
    // This line carries the name of the event, not of the IPC message that was sent, so a search
    // of the log for the IPC name would miss it.
    EXPECT_NE(text.find("app ipc msg : APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON"), std::string::npos);
    EXPECT_NE(text.find("app ipc msg : Unknown msg - 1229\n"), std::string::npos);
    EXPECT_EQ(text.find("1138"), std::string::npos) << "known and dropped without a line";
    EXPECT_EQ(text.find("RECORD_PREVIEW_ON"), std::string::npos) << "posted without a line";
    TakePosted();
}

// Sends more bytes than the records hold and checks where each copy ends. The five events are
// taken together, so their order in the queue is checked as well.
TEST_F(IpcThread, BlocksAreCutToTheirRecordsAndStringsEndInsideTheirBuffer)
{
    // Filled with letters only, without a zero byte anywhere: a string copy that relied on a
    // terminator in the payload would run past its end, and a block cut at the wrong place would
    // differ in size.
    std::vector<uint8_t> big(IPC_MSG_PAYLOAD_SIZE);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t('a' + i % 26);

    Dispatch(IPC_MSG_ID_TARSK_SYSTEM_RESET_DEBUG_MODE, big.data(), int(big.size()));
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_FILE_OPEN, big.data(), int(big.size()));
    // Four words are sent but only three belong to the event. The block still has 16 bytes, and
    // its last word must read 0 instead of the 4 that was sent.
    Dispatch(IPC_MSG_ID_TARSK_PARKTYPE_CHANGE, std::vector<int32_t>{1, 2, 3, 4}.data(), 16);
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION, big.data(), int(big.size()));
    // 18 is the length of the path without its terminator, so the receiver has to end the string
    // itself.
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, "/mnt/mmc/INF/a.avi", 18);
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 5u);

    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE);
    EXPECT_EQ(posted[0].param2, int(sizeof(DEBUG_MODE_PARAM)));
    // The first 24 bytes of the pattern. TakePosted copies param2 bytes, so the size of the block
    // and its contents are checked together.
    EXPECT_EQ(posted[0].data, std::string(big.begin(), big.begin() + 24));

    EXPECT_EQ(posted[1].id, APP_MSG_ID_UI_ENCODING_FILE_OPEN);
    EXPECT_EQ(posted[1].param2, IPC_MSG_PAYLOAD_SIZE) << "the whole name, terminated in its own block";
    EXPECT_EQ(posted[1].data, std::string(big.begin(), big.end()));

    EXPECT_EQ(posted[2].id, APP_MSG_ID_UI_PARKTYPE_CHANGE);
    int32_t block[4];
    ASSERT_EQ(posted[2].data.size(), sizeof block);
    // Copied out instead of cast, since the bytes of a std::string need not be aligned for
    // int32_t.
    std::memcpy(block, posted[2].data.data(), sizeof block);
    EXPECT_EQ(std::vector<int32_t>(block, block + 4), (std::vector<int32_t>{1, 2, 3, 0}));

    EXPECT_EQ(posted[3].id, APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP);
    EXPECT_EQ(posted[3].data, std::string(big.begin(), big.begin() + DEVICE_CONFIGURATION_SIZE));

    EXPECT_EQ(posted[4].data, "/mnt/mmc/INF/a.avi");
}

TEST_F(IpcThread, EchoesReplaceTheRecorderBlock)
{
    std::vector<uint8_t> echo(QUONTA_INFO_SIZE);
    // 13 is odd, so 256 bytes in a row are all different, and a copy shifted by a few bytes or cut
    // short fails the comparison.
    for (size_t i = 0; i < echo.size(); ++i) echo[i] = uint8_t(i * 13 + 1);
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_STARTED, echo.data(), int(echo.size()));
    QUONTA_INFO q = AppQuontaInfoCopy();
    EXPECT_EQ(std::memcmp(&q, echo.data(), sizeof q), 0);
    std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_ENCODING_STARTED);

    // A second pattern, so that the comparison after the update cannot pass on the block left by
    // the first message.
    std::fill(echo.begin(), echo.end(), 0x44);
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_UPDATE, echo.data(), int(echo.size()));
    q = AppQuontaInfoCopy();
    EXPECT_EQ(std::memcmp(&q, echo.data(), sizeof q), 0);
    EXPECT_TRUE(TakePosted().empty()) << "the update is copied only";

    // After a power-off stop the recorder reports with one word instead of
    // its block: the report counts, the block stays.
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_STOPPED, {0});
    q = AppQuontaInfoCopy();
    EXPECT_EQ(std::memcmp(&q, echo.data(), sizeof q), 0);
    posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_ENCODING_STOPPED);
    // Any other part of a block is still refused.
    LogCapture log;
    // Eight bytes are neither the single word nor the whole block. The next line sends the single
    // word as ENCODING_STARTED, which is refused too: the short form is accepted for
    // ENCODING_STOPPED only.
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_STOPPED, echo.data(), 8);
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_STARTED, {0});
    EXPECT_TRUE(TakePosted().empty());
    EXPECT_NE(log.Text().find("IPC_MSG_ID_TARSK_ENCODING_STOPPED(1098) refused: 8 bytes, 0 or 768 expected"),
              std::string::npos);
}

TEST_F(IpcThread, GpsTimeSyncClearsTheFlagFirst)
{
    // Set by hand so that the clearing shows. The flag is checked before the event is taken from
    // the queue, so it must be the dispatch that clears it and not the handling of the event.
    g_app.gpsTimeSynced = 1;
    Dispatch(IPC_MSG_ID_TARSK_GPS_TIME_SYNC);
    EXPECT_EQ(g_app.gpsTimeSynced.load(), 0);
    // at(0) throws when nothing was posted, which gtest reports as a failure of this test, where
    // an index would read past the end.
    EXPECT_EQ(TakePosted().at(0).id, APP_MSG_ID_UI_GPS_TIME_SYNC);
    Dispatch(IPC_MSG_ID_TARSK_BACKDOOR_ENTER);
    EXPECT_EQ(g_tarskInfo.backDoor, 1);
    Dispatch(IPC_MSG_ID_TARSK_BACKDOOR_EXIT);
    EXPECT_EQ(g_tarskInfo.backDoor, 0);
}

// ------------------------------------------------------------ network information

NETWORK_INFO SampleNetwork()
{
    NETWORK_INFO n;
    // Clears the whole record, any padding included, since the tests compare it with memcmp over
    // its full size.
    std::memset(&n, 0, sizeof n);
    Put(n.streamIp, "224.1.1.1");
    n.streamPort = 9010;
    Put(n.interfaceName, "ra0");
    Put(n.mountName, "/live");
    n.videoChannel = 1;
    n.width = 640;
    n.height = 480;
    // Both texts fill their fields: no terminator inside them.
    std::memset(n.ssid, 'S', sizeof n.ssid);
    // The phrase comes first and 'P' fills the rest of the field. A log line that printed even the
    // start of the field would contain kPhrase and be found.
    std::memcpy(n.wpaPsk, kPhrase, std::strlen(kPhrase));
    std::memset(n.wpaPsk + std::strlen(kPhrase), 'P', sizeof n.wpaPsk - std::strlen(kPhrase));
    return n;
}

// One message has three effects: the record is kept byte for byte in g_networkInfo, forwarded
// unchanged to the recorder, and its two texts are copied into g_netConfig.
TEST_F(IpcThread, NetworkInfoIsKeptAndPassedToTheRecorder)
{
    LogCapture log;
    const NETWORK_INFO n = SampleNetwork();
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_INFO, &n, int(sizeof n));

    EXPECT_EQ(std::memcmp(&g_networkInfo, &n, sizeof n), 0);
    IPC_MSG sent;
    // An ASSERT inside TakeOne leaves only TakeOne. The wrapper ends the test as well, so an
    // unfilled message is not read below.
    ASSERT_NO_FATAL_FAILURE(
        TakeOne(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_NETWORK_STREAM_INFO, NETWORK_INFO_SIZE, &sent));
    EXPECT_EQ(std::memcmp(sent.payload, &n, sizeof n), 0);

    // NET_CONFIG keeps terminated texts.
    EXPECT_EQ(std::string(g_netConfig.ssid), std::string(47, 'S'));
    // The field has no terminator, so 47 characters are kept and the 48th byte becomes the end:
    // the 24 of the phrase followed by 23 times 'P'.
    EXPECT_EQ(std::string(g_netConfig.pw), std::string(n.wpaPsk, 47));
    EXPECT_EQ(g_netConfig.ssid[47], '\0');
    EXPECT_EQ(g_netConfig.pw[47], '\0');

    const std::string text = log.Text();
    EXPECT_NE(text.find("port:9010"), std::string::npos) << text;
    // All 48 characters are expected although the field has no terminator, so the print has to be
    // bounded by the size of the field.
    EXPECT_NE(text.find(std::string(48, 'S')), std::string::npos) << "the SSID is logged";
    EXPECT_EQ(text.find(kPhrase), std::string::npos) << "never the pass phrase";
}

TEST_F(IpcThread, StreamRequestsForwardsAndNetworkConfiguration)
{
    NETWORK_INFO n = SampleNetwork();
    n.bitrate = 1500000;
    n.frameRate = 15;
    n.videoChannel = 2;
    // Nothing was sent before this, so streamPort is still 0. Sending a record with port 9010
    // shows that a change takes over channel, bitrate and frame rate alone, while the start below
    // takes the rest too.
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE, &n, int(sizeof n));
    EXPECT_EQ(g_networkInfo.videoChannel, 2);
    EXPECT_EQ(g_networkInfo.bitrate, 1500000);
    EXPECT_EQ(g_networkInfo.frameRate, 15);
    EXPECT_EQ(g_networkInfo.streamPort, 0) << "only the three fields";
    EXPECT_EQ(TakePosted().at(0).id, APP_MSG_ID_UI_NETWORK_LIVE_CHANGE);

    Dispatch(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START, &n, int(sizeof n));
    EXPECT_EQ(g_networkInfo.streamPort, 9010);
    EXPECT_EQ(TakePosted().at(0).id, APP_MSG_ID_UI_NETWORK_LIVE_START);
    // Also empties the recorder's queue, so the two forwards that follow are the only messages
    // counted there.
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_ON});

    // Two words go in and only the first is forwarded, which is why a length of 4 is expected
    // below.
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK, {3, 99});
    BOOKMARK_INFO b;
    std::memset(&b, 0, sizeof b);
    b.channel = 1, b.index = 2, b.offset = 3;
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START, &b, int(sizeof b));
    const std::vector<IPC_MSG> sent = TakeIpc(IPC_MSG_TYPE_QUONTA);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, IPC_MSG_ID_QUONTA_NETWORK_VOD_CHANGEVTRACK);
    EXPECT_EQ(sent[0].length, 4);
    EXPECT_EQ(sent[0].payload[0], 3);
    EXPECT_EQ(sent[1].id, IPC_MSG_ID_QUONTA_NETWORK_BOOKMARK_START);
    EXPECT_EQ(sent[1].length, BOOKMARK_INFO_SIZE);
    EXPECT_EQ(std::memcmp(sent[1].payload, &b, sizeof b), 0);

    NET_CONFIG c;
    std::memset(&c, 0, sizeof c);
    Put(c.ssid, "MyCar");
    Put(c.pw, kPhrase);
    // Opened after the other messages, so the text searched belongs to the network configuration
    // alone.
    LogCapture log;
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION, &c, int(sizeof c));
    IPC_MSG link;
    ASSERT_NO_FATAL_FAILURE(TakeOne(IPC_MSG_TYPE_CONNECT, IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, NET_CONFIG_SIZE, &link));
    EXPECT_EQ(std::memcmp(link.payload, &c, sizeof c), 0) << "forwarded unchanged";
    EXPECT_EQ(log.Text().find(kPhrase), std::string::npos);
}

// ------------------------------------------------------------ answers on type 7000

TEST_F(IpcThread, InformationAnswerIsByteExact)
{
    const NETWORK_INFO n = SampleNetwork();
    // The answer takes its SSID and password from what this message left behind, so it has to be
    // dispatched before the request.
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_INFO, &n, int(sizeof n));
    TakeIpc(IPC_MSG_TYPE_QUONTA);
    LogCapture log;
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION);
    IPC_MSG a;
    ASSERT_NO_FATAL_FAILURE(TakeOne(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_INFORMATION, DEVICE_INFORMATION_SIZE, &a));

    DEVICE_INFORMATION want;
    // Fields not filled below are expected to be zero, and the comparison covers them as well.
    std::memset(&want, 0, sizeof want);
    Put(want.name, "tarsk");
    Put(want.company, "WQ&");
    Put(want.model, "K47-R9M_1CH");
    Put(want.version, "1.12");
    Put(want.osversion, "Linux 4.9.118");  // the simulated board's kernel
    Put(want.protocol, "RTP/RTSP");
    Put(want.vchannels, "1");
    Put(want.macaddress, "00:e0:4c:81:79:3a");
    // The sample's SSID fills its 48 bytes; the answer carries the terminated copy with 47 of
    // them.
    Put(want.ssid, std::string(47, 'S'));
    Put(want.netpasswd, std::string(n.wpaPsk, 47));
    const uint8_t* got = a.payload;
    const uint8_t* exp = reinterpret_cast<const uint8_t*>(&want);
    // Compared byte by byte so that a failure names the offset, and with it the field.
    for (size_t i = 0; i < sizeof want; ++i) ASSERT_EQ(got[i], exp[i]) << "offset " << i;
    // The payload behind the record must be zero too: the message has a fixed size, and leftover
    // memory would travel with it.
    for (size_t i = sizeof want; i < IPC_MSG_PAYLOAD_SIZE; ++i) ASSERT_EQ(got[i], 0) << "offset " << i;

    const std::string text = log.Text();
    EXPECT_NE(text.find("Get Information"), std::string::npos);
    // The password is in the answer by design, as the comparison above shows, but must not be in
    // the line logged for it.
    EXPECT_EQ(text.find(kPhrase), std::string::npos) << text;
}

TEST_F(IpcThread, MacAddressOnlyOfAPlainInterfaceName)
{
    char mac[32];
    EXPECT_STREQ(AppWifiGetMacAddress(mac, sizeof mac, "ra0"), "00:e0:4c:81:79:3a");
    EXPECT_STREQ(AppWifiGetMacAddress(mac, sizeof mac, "wlan9"), "") << "no such interface";
    // Joined to the directory without a check, the name "../../../secret" would lead to this file.
    // Because it exists, the empty result must come from refusing the name and not from a missing
    // file.
    sandbox_.write("/sys/class/net/../../../secret/address", "12:34:56:78:9a:bc\n");
    EXPECT_STREQ(AppWifiGetMacAddress(mac, sizeof mac, "../../../secret"), "");
    EXPECT_STREQ(AppWifiGetMacAddress(mac, sizeof mac, ".."), "");
    // Sixteen characters without a terminator, as a full name field in a received record could
    // hold. The function must find no end within its limit and give an empty text instead of
    // reading on.
    const char full[16] = {'r', 'a', '0', 'r', 'a', '0', 'r', 'a', '0', 'r', 'a', '0', 'r', 'a', '0', 'x'};
    EXPECT_STREQ(AppWifiGetMacAddress(mac, sizeof mac, full), "") << "a name without its end";
}

TEST_F(IpcThread, StatusAnswerIsByteExact)
{
    Put(g_netConfig.ssid, "BBCAM_K47");
    // The status record has no place for the password. The expected bytes are zero outside the
    // listed fields, so a phrase copied into any of them would fail.
    Put(g_netConfig.pw, kPhrase);
    g_tarskInfo.bootCount[0] = 7;
    g_tarskInfo.recordStatus = 1;
    g_tarskInfo.gpsStatus = 2;
    g_tarskInfo.voltageLevel = 12.5f;
    g_tarskInfo.temperature = 45;
    g_tarskInfo.gsensorX = 0.5f;
    g_tarskInfo.gsensorY = -1.25f;
    g_tarskInfo.gsensorZ = 0.75f;
    g_tarskInfo.recordMode = 1;
    // The answer is built from the published values, so changes to g_tarskInfo made after this
    // call would not show in it.
    AppPublishStatus();  // as the state machine does after each event
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_GET_STATUS);
    IPC_MSG a;
    ASSERT_NO_FATAL_FAILURE(TakeOne(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_STATUS, DEVICE_STATUS_SIZE, &a));
    uint8_t want[DEVICE_STATUS_SIZE] = {};
    // Voltage and the three sensor axes travel as hundredths in whole numbers: 12.5 becomes 1250,
    // 0.5 becomes 50, -1.25 becomes -125 and 0.75 becomes 75. The nine words fill bytes 0 to 35;
    // the SSID starts at 52 and the drive mode at 100.
    const int32_t words[] = {7, 1, 2, 1250, 45, 50, -125, 75, 0};
    std::memcpy(want, words, sizeof words);
    std::memcpy(want + 52, "BBCAM_K47", 9);
    const int32_t drivemode = 1;
    std::memcpy(want + 100, &drivemode, 4);
    for (size_t i = 0; i < sizeof want; ++i) ASSERT_EQ(a.payload[i], want[i]) << "offset " << i;
}

TEST_F(IpcThread, LdwsAnswersAndOutOfRangeLines)
{
    SetCapture(1920, 1080);
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_GET_LDWS);
    LDWS_INFO l;
    ASSERT_NO_FATAL_FAILURE(TakeRecord(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_LDWS_GET_DONE, LDWS_INFO_SIZE, &l));
    EXPECT_EQ(l.width, 1920);
    EXPECT_EQ(l.height, 1080);
    EXPECT_EQ(l.horizon, GetAdasHorizonValue());

    // The rows build on each other, since a refused line keeps the value of the row before. In the
    // second, horizon 1081 is above 1080 and stays 500, bonnet 1080 is just allowed and replaces
    // 900, and center 1921 is above 1920 and stays 960. In the third all are negative, so nothing
    // changes.
    struct Case {
        int horizon, bonnet, center;
        int wantHorizon, wantBonnet, wantCenter;
    } cases[] = {
        {500, 900, 960, 500, 900, 960},
        {1081, 1080, 1921, 500, 1080, 960},  // above the picture: kept as it was
        {-1, -20, -5, 500, 1080, 960},       // and below it
    };
    for (const Case& c : cases) {
        LDWS_INFO in{1920, 1080, c.horizon, c.bonnet, c.center};
        Dispatch(IPC_MSG_ID_TARSK_NETWORK_SET_LDWS, &in, int(sizeof in));
        const IPC_MSG a = Answer();
        EXPECT_EQ(a.id, IPC_MSG_ID_HTTPD_LDWS_SET_DONE);
        EXPECT_EQ(a.length, 0);
        EXPECT_EQ(GetAdasHorizonValue(), c.wantHorizon);
        EXPECT_EQ(GetAdasBonnetValue(), c.wantBonnet);
        EXPECT_EQ(GetAdasCenterValue(), c.wantCenter);
        // The update event is expected for each row, even the last, in which all three lines are
        // refused.
        EXPECT_EQ(TakePosted().at(0).id, APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE);
    }
}

TEST_F(IpcThread, AdasAnswersScaleBetweenDisplayAndCapture)
{
    SetCapture(1920, 1080);
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_GET_ADAS);
    ADAS_INFO g;
    ASSERT_NO_FATAL_FAILURE(TakeRecord(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_ADAS_GET_DONE, ADAS_INFO_SIZE, &g));
    // Defaults 160, 280, 240 on the 480 x 320 display; the ratio first, then
    // the product truncated.
    EXPECT_EQ(g.version, 1);
    EXPECT_EQ(g.width, 1920);
    EXPECT_EQ(g.height, 1080);
    EXPECT_EQ(g.ldSense, 2);
    EXPECT_EQ(g.ldSense2, 2);
    // 1080 / 320 is 3.375, so 160 becomes 540 and 280 becomes 945. The center uses the width: 1920
    // / 480 is 4, and 240 becomes 960.
    EXPECT_EQ(g.horizonY, 540);
    EXPECT_EQ(g.bonnetY, 945);
    EXPECT_EQ(g.centerX, 960);
    EXPECT_EQ(g.reserved56[7], 0);

    ADAS_INFO set = g;
    // The record counts sensitivity from 1 and the setting from 0, so 3 is stored as 2. A 0 has no
    // stored counterpart and is treated as 1.
    set.ldSense = 3;
    set.ldSense2 = 0;  // raised to 1, stored as 0
    set.horizonY = 270;
    set.bonnetY = 1200;  // below the picture: refused
    set.centerX = 1440;
    Dispatch(IPC_MSG_ID_TARSK_NETWORK_SET_ADAS, &set, int(sizeof set));
    IPC_MSG a = Answer();
    EXPECT_EQ(a.id, IPC_MSG_ID_HTTPD_ADAS_SET_DONE);
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(GetSettingValue(SETTING_ID_LD_SENSE), 2);
    EXPECT_EQ(GetSettingValue(SETTING_ID_LD_SENSE2), 0);
    // The exact product is 80, but rounding in float may leave it just below and truncate to 79,
    // so the same expression is repeated here instead of a fixed number.
    EXPECT_EQ(GetSettingValue(SETTING_ID_ADAS_HORIZON), int(270 * (320.0f / 1080.0f)));
    // 1200 lies beyond the height of 1080, so the default stays. A refused line does not hold back
    // the others in the same message.
    EXPECT_EQ(GetSettingValue(SETTING_ID_ADAS_BONNET), 280);
    EXPECT_EQ(GetSettingValue(SETTING_ID_ADAS_CENTER), 360);
    EXPECT_EQ(TakePosted().at(0).id, APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE);

    // Another resolution, or no capture size at all: answered, nothing stored.
    struct Sizes {
        int captureWidth, captureHeight, width, height;
    } sizes[] = {{1280, 720, 1920, 1080}, {0, 0, 0, 0}};
    // In the second case the sizes agree, 0 by 0 on both sides, and the message must still be
    // ignored, as there is no picture to scale by. Unlike LDWS with refused lines, these messages
    // post no event.
    for (const Sizes& size : sizes) {
        SetCapture(size.captureWidth, size.captureHeight);
        ADAS_INFO other = set;
        other.width = size.width;
        other.height = size.height;
        other.horizonY = 10;
        other.ldSense = 1;
        Dispatch(IPC_MSG_ID_TARSK_NETWORK_SET_ADAS, &other, int(sizeof other));
        a = Answer();
        EXPECT_EQ(a.id, IPC_MSG_ID_HTTPD_ADAS_SET_DONE);
        EXPECT_EQ(GetSettingValue(SETTING_ID_ADAS_HORIZON), int(270 * (320.0f / 1080.0f)));
        EXPECT_EQ(GetSettingValue(SETTING_ID_LD_SENSE), 2);
        EXPECT_TRUE(TakePosted().empty());
    }
}

// ------------------------------------------------------------ clocks

TEST_F(IpcThread, PhoneClockOnlyWithAWholePlausibleTime)
{
    // The accepted rows include 29 February of a leap year; the same day in 2023 is refused. Years
    // 2019 and 2031 fall outside the range, month 13, hour 24 and second 60 are refused, and the
    // text must be exactly 14 digits: 13 digits, a trailing letter and 16 digits all fail. The
    // 16-character texts also fill the field without a terminator.
    struct Case {
        const char* text;  // the 16-byte field (may be full)
        bool accepted;
    } cases[] = {
        {"20240101120000", true},  {"20300615235959", true},    {"20240229080000", true},    {"", false},
        {"\xff", false},           {"20191231235959", false},   {"20310101000000", false},   {"20230229120000", false},
        {"20241301120000", false}, {"20240101246000", false},   {"20240101125960", false},   {"2024010112000", false},
        {"2024010112000x", false}, {"2024010112000000", false}, {"2024-01-01 12:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row starts from the same moment in 2017, earlier than every accepted time, so a
        // clock that was set cannot be mistaken for one left alone.
        ASSERT_EQ(Clock_SetSystemTime(1500000000), 0);
        // What the simulation stores is compared, not the running time, so a refused row needs no
        // tolerance.
        const std::string clockBefore = sandbox_.read("/sim/clock");
        // An accepted row starts this timer, and it would still be running when the next row
        // checks for it.
        KillTimer(APP_TIMER_ID_TIME_ADJUST);
        DEVICE_INFORMATION d;
        std::memset(&d, 0, sizeof d);
        Put(d.protocol, "RTSP");
        // Limited to the field, so a 16-character text is copied whole with no terminator after
        // it; shorter ones end in the zeros set above.
        std::memcpy(d.time, c.text, std::min(std::strlen(c.text), sizeof d.time));
        Dispatch(IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION, &d, int(sizeof d));
        if (c.accepted) {
            struct tm want {};
            std::sscanf(c.text, "%4d%2d%2d%2d%2d%2d", &want.tm_year, &want.tm_mon, &want.tm_mday, &want.tm_hour,
                        &want.tm_min, &want.tm_sec);
            // struct tm counts years from 1900 and months from 0. With tm_isdst at -1, mktime
            // works out daylight saving for that date itself, as the time is local.
            want.tm_year -= 1900;
            want.tm_mon -= 1;
            want.tm_isdst = -1;
            const time_t expect = mktime(&want);
            EXPECT_LE(std::labs(long(Clock_GetSystemTime() - expect)), 5L);
            EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), 1);
        } else {
            EXPECT_EQ(sandbox_.read("/sim/clock"), clockBefore) << "the clock is left";
            EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), 0);
        }
        EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_HTTPD).empty()) << "no answer to a set";
    }
}

TEST_F(IpcThread, NewestFileClockTravelsAsTheUnitsTimeRecord)
{
    LogCapture log;
    BB_TM t{};
    // Year 119 is 2019 and month 4 is May, which gives the 2019/05/03 looked for in the log.
    t.tm_year = 119, t.tm_mon = 4, t.tm_mday = 3, t.tm_hour = 10, t.tm_min = 20, t.tm_sec = 30;
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE, &t, int(sizeof t));
    // An all-zero record stands for a card without files. It is logged as such and not as a date.
    BB_TM empty{};
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE, &empty, int(sizeof empty));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Last File Time : 2019/05/03 - 10:20:30"), std::string::npos) << text;
    EXPECT_NE(text.find("Last File Time : NONE. Empty SD"), std::string::npos);
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(IpcThread, NewestFileSetsClockAndChipOfAResetClock)
{
    // The chip is reset before the driver object is made, and the check below makes sure the
    // driver reports that state; the message is meant to repair it.
    ASSERT_EQ(sandbox_.run("bbsim", {"rtc", "reset"}), 0);
    CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
    ASSERT_EQ(rtc.GetRtcReset(), 1);
    // The harness leaves the driver references empty, so the test lends its own object. It lives
    // on the stack, and the pointer is cleared right after the dispatch, before an ASSERT can
    // leave the test and leave it dangling.
    g_driverRefs.rtc = &rtc;
    KillTimer(APP_TIMER_ID_TIME_ADJUST);
    BB_TM t{};
    t.tm_year = 125, t.tm_mon = 4, t.tm_mday = 3, t.tm_hour = 10, t.tm_min = 20, t.tm_sec = 30;
    Dispatch(IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE, &t, int(sizeof t));
    g_driverRefs.rtc = nullptr;
    // A minute after the newest file, on the clock and on the chip.
    struct tm want {};
    // The file's time is 10:20:30, so 10:21:30 is expected.
    want.tm_year = 125, want.tm_mon = 4, want.tm_mday = 3, want.tm_hour = 10, want.tm_min = 21, want.tm_sec = 30;
    want.tm_isdst = -1;
    const time_t expect = mktime(&want);
    EXPECT_LE(std::labs(long(Clock_GetSystemTime() - expect)), 2L);
    struct tm chip {};
    ASSERT_EQ(rtc.GetRTCTime(&chip), 1);
    EXPECT_LE(std::labs(long(mktime(&chip) - expect)), 2L);
    // Setting the time must also clear the chip's reset state, or the clock would go on counting
    // as lost.
    EXPECT_EQ(rtc.GetRtcReset(), 0);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), 1);
}

// ------------------------------------------------------------ the real supervisor

// The pass phrase goes through the supervisor (from the link manager, to the
// phone, to the link manager) but into none of its log lines, at any level.
class IpcThreadProcess : public bbtest::TarskWithStandIns {};

// Runs the supervisor as a separate process and reads its real log, so lines from all of its
// threads are covered, not just those written during one dispatch.
TEST_F(IpcThreadProcess, PassPhraseNeverReachesTheLog)
{
    // Both log levels are raised to 4 so that detailed lines are written too; at a lower level a
    // line with the phrase might just be missing.
    const pid_t pid = StartTarsk({}, {"BB_DEBUG_APP=4", "BB_DEBUG_CMD=4"});
    IPCMessageInit(0, "ipc-test");

    const NETWORK_INFO n = SampleNetwork();
    // Sent before the request, because the answer is built from the phrase this record delivers.
    bbtest::SendToTarsk(IPC_MSG_ID_TARSK_NETWORK_INFO, &n, int(sizeof n));
    bbtest::SendToTarsk(IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION);
    IPC_MSG answer;
    // The supervisor works in its own process, so the test has to wait for the answer, up to 10
    // seconds, and shows the supervisor's log if none comes.
    ASSERT_GT(IPCMessageReceiveTimed(&answer, IPC_MSG_TYPE_HTTPD, 10000), 0) << sb_.log("tarsk");
    DEVICE_INFORMATION d;
    std::memcpy(&d, answer.payload, sizeof d);
    EXPECT_EQ(std::string(d.netpasswd, strnlen(d.netpasswd, sizeof d.netpasswd)), std::string(n.wpaPsk, 47));

    NET_CONFIG c;
    std::memset(&c, 0, sizeof c);
    Put(c.ssid, "MyCar");
    // Differs from the first phrase, so a failure tells which of the two paths wrote it.
    Put(c.pw, "an0ther-Phrase!");
    bbtest::SendToTarsk(IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION, &c, int(sizeof c));
    IPC_MSG link;
    ASSERT_GT(IPCMessageReceiveTimed(&link, IPC_MSG_TYPE_CONNECT, 10000), 0);
    EXPECT_EQ(link.id, IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG);

    // The log is read only after the process has been stopped, so lines written while it shuts
    // down are searched as well.
    sb_.stop(pid, SIGTERM);
    const std::string log = sb_.log("tarsk");
    // Proves that the log was captured and the request logged; on an empty log the two searches
    // below would pass without showing anything.
    EXPECT_NE(log.find("Get Information"), std::string::npos) << log;
    // Only the first part of the phrase is searched for, so a line that cut it short would be
    // found too.
    EXPECT_EQ(log.find("Tr0ub4dor"), std::string::npos) << log;
    EXPECT_EQ(log.find("an0ther-Phrase"), std::string::npos) << log;
}

}  // namespace
