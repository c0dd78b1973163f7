// The supervisor's send wrappers: each produces the record it documents
// (type, id, length, payload, the rest of the payload zero), read back from
// the real IPC service and system-message queue.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app_ids.h"
#include "app_send.h"
#include "app_state.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "system_msg.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is seed + 7i + 1 modulo 256, so Pattern(74, 5) begins 6, 13, 20. Because 7 is odd, no
// value repeats within 256 bytes, so a payload that is shifted or cut short does not compare equal
// by chance. Different seeds differ at every position, which tells the buffers apart.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + 1);
    return b;
}

// Copies the integer's in-memory bytes, so the expected payload follows the byte order of the
// machine running the test.
Bytes Int32(int32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// The first argument is taken by value, so it can be extended and returned without touching the
// caller's buffer.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The string's range stops before the terminating NUL; a case that expects the terminator has to
// append it itself.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// One row of the IPC table. Both send and payload are callables, so nothing is sent and no global
// is filled until the loop reaches that row.
struct IpcCase {
    const char* name;
    std::function<void()> send;
    int type;
    int id;
    // Expected msg.length, which can differ from the size passed in: 900 becomes 800, and a size
    // of 8 with a null pointer becomes 0.
    int length;
    std::function<Bytes()> payload;  // expected leading payload bytes
};

// The queues and the two global info structs outlive a single test, so the fixture resets them
// around each one.
class SendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IPCMessageInit(1, "send-test");
        SystemMessageInit(43214321, "send-test");
        // A message left from earlier could be received in place of the one under test, or break
        // the check that exactly one arrived.
        SystemMessageClear(0);
        std::memset(&g_quontaInfo, 0, sizeof g_quontaInfo);
        std::memset(&g_networkInfo, 0, sizeof g_networkInfo);
    }
    void TearDown() override { SystemMessageClear(0); }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it
    // covers the whole of each test.
    bbtest::Sandbox sandbox_{false};
};

TEST_F(SendTest, IpcWrappersProduceTheirRecords)
{
    // These buffers are static so that the lambdas below can name them without a capture; the
    // local debug struct has to be captured instead.
    static const Bytes quonta = Pattern(sizeof(QUONTA_INFO), 3);
    static const Bytes network = Pattern(sizeof(NETWORK_INFO), 9);
    static const Bytes sample = Pattern(74, 5);
    static const Bytes big = Pattern(900, 11);
    static const Bytes status = Pattern(104, 13);
    static const Bytes netConfig = Pattern(96, 17);
    static const std::string twenty = "20200101_120000_INF0";  // 20 characters
    DEBUG_MODE_PARAM debug;
    // Zeroing the whole struct, padding included, makes its raw bytes predictable for the
    // byte-by-byte comparison.
    std::memset(&debug, 0, sizeof debug);
    debug.enable = 1;
    debug.autoduration = 30;
    debug.gpslog = 1;
    Bytes debugBytes(sizeof debug);
    std::memcpy(debugBytes.data(), &debug, sizeof debug);

    // Lengths are written as plain numbers, so a struct whose size changes shows up as a mismatch.
    // The file send, for example, expects 24: 4 bytes of file type plus 20 characters of name.
    const std::vector<IpcCase> cases = {
        {"recorder command carries QUONTA_INFO",
         [] {
             // The wrapper receives only an id, so the payload has to come from this global, which
             // must be filled before the call.
             std::memcpy(&g_quontaInfo, quonta.data(), quonta.size());
             AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_START);
         },
         IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_START, 768, [] { return quonta; }},
        {"recorder data command",
         [] { AppQuontaDataCommand(IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE, sample.data(), 74); },
         IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE, 74, [] { return sample; }},
        {"recorder data command over 800 bytes is cut to 800", [] { AppQuontaDataCommand(4065, big.data(), 900); },
         IPC_MSG_TYPE_QUONTA, 4065, 800, [] { return Bytes(big.begin(), big.begin() + 800); }},
        {"stream information carries NETWORK_INFO",
         [] {
             std::memcpy(&g_networkInfo, network.data(), network.size());
             AppQuontaStreamInfo();
         },
         IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_NETWORK_STREAM_INFO, 480, [] { return network; }},
        {"generic send with data", [] { AppIpcSend(7000, 7003, 104, status.data()); }, 7000, 7003, 104,
         [] { return status; }},
        {"generic send with a length but no data is empty", [] { AppIpcSend(7000, 7005, 4, nullptr); }, 7000, 7005, 0,
         [] { return Bytes(); }},
        {"file send: file type, then the name without its NUL", [] { AppWifiFileSend(5001, 3, twenty.c_str()); },
         IPC_MSG_TYPE_WIFI, 5001, 24, [] { return Cat(Int32(3), Text(twenty)); }},
        {"Wi-Fi command with data", [] { AppWifiCommand(5001, 8, status.data()); }, IPC_MSG_TYPE_WIFI, 5001, 8,
         [] { return Bytes(status.begin(), status.begin() + 8); }},
        {"Wi-Fi command without data", [] { AppWifiCommand(5001, 8, nullptr); }, IPC_MSG_TYPE_WIFI, 5001, 0,
         [] { return Bytes(); }},
        {"Wi-Fi command with a negative size", [] { AppWifiCommand(5001, -1, status.data()); }, IPC_MSG_TYPE_WIFI, 5001,
         0, [] { return Bytes(); }},
        {"link manager reconfiguration carries NET_CONFIG",
         [] { AppConnectCommand(IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, 96, netConfig.data()); }, IPC_MSG_TYPE_CONNECT,
         IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, 96, [] { return netConfig; }},
        {"link manager start has no payload", [] { AppConnectCommand(IPC_MSG_ID_ZORAIL_CONNECT_START, 0, nullptr); },
         IPC_MSG_TYPE_CONNECT, IPC_MSG_ID_ZORAIL_CONNECT_START, 0, [] { return Bytes(); }},
        {"player command has no payload", [] { AppFenwikCommand(IPC_MSG_ID_FENWIK_RESET); }, IPC_MSG_TYPE_FENWIK,
         IPC_MSG_ID_FENWIK_RESET, 0, [] { return Bytes(); }},
        {"GUI debug mode carries DEBUG_MODE_PARAM",
         [&debug] { AppVelmoDebugModeCommand(IPC_MSG_ID_VELMO_INIT_DEBUG_MODE, &debug); }, IPC_MSG_TYPE_VELMO,
         IPC_MSG_ID_VELMO_INIT_DEBUG_MODE, 24, [debugBytes] { return debugBytes; }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from an empty queue, so the final receive can prove that the row sent
        // just one record.
        IPCMessageClear(0);
        c.send();
        IPC_MSG msg;
        // The non-zero fill exposes payload bytes that the receive leaves unwritten; they would
        // read 0xEE where zero is expected.
        std::memset(&msg, 0xEE, sizeof msg);
        // A failed ASSERT leaves the whole test function, so the remaining rows do not run; the
        // trace above names the row that failed.
        ASSERT_GT(IPCMessageReceive(&msg, c.type, 1), 0);
        EXPECT_EQ(msg.type, c.type);
        EXPECT_EQ(msg.id, c.id);
        EXPECT_EQ(msg.length, c.length);
        Bytes expected = c.payload();
        // Pads the expectation with zeros to the full payload size, so the comparison also covers
        // the bytes beyond msg.length.
        expected.resize(IPC_MSG_PAYLOAD_SIZE, 0);
        EXPECT_EQ(Bytes(msg.payload, msg.payload + IPC_MSG_PAYLOAD_SIZE), expected);
        EXPECT_LE(IPCMessageReceive(&msg, c.type, 1), 0) << "exactly one record";
    }
}

// One row of the system-message table. Rows with a block expect param1 to be 0 and param2 to hold
// the length; rows without one expect the plain parameters and a null data pointer.
struct SysCase {
    const char* name;
    std::function<void()> post;
    int type;
    int id;
    int param1;
    int param2;
    Bytes data;  // empty: no block
};

TEST_F(SendTest, SystemWrappersPostTheirMessages)
{
    // These are ordinary locals captured by reference, which works because the rows run before
    // this function returns.
    const Bytes block16 = Pattern(16, 1);
    const Bytes rmc = Pattern(65, 2);
    DEBUG_MODE_PARAM debug;
    std::memset(&debug, 0, sizeof debug);
    debug.tempon = 1;
    debug.autoduration = 7;
    Bytes debugBytes(sizeof debug);
    std::memcpy(debugBytes.data(), &debug, sizeof debug);
    const std::string file = "/mnt/mmc/EVENT/EVT_0.avi";
    Bytes fileBytes = Text(file);
    // The block is expected to include the terminator although param2 does not count it: this path
    // gives param2 = 24 and 25 bytes of data.
    fileBytes.push_back(0);

    const std::vector<SysCase> cases = {
        {"no parameter",
         [] { AppSendUiMsg(APP_MSG_ID_UI_RECORD_START_BY_GUI); },
         APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_RECORD_START_BY_GUI,
         0,
         0,
         {}},
        {"one parameter",
         [] { AppSendUiMsgParam(APP_MSG_ID_UI_KEY_DOWN, 5); },
         APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_KEY_DOWN,
         5,
         0,
         {}},
        {"two parameters",
         [] { AppSendUiMsgParam2(APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION, 3, 4); },
         APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION,
         3,
         4,
         {}},
        {"16-byte block", [&] { AppSendTboxInfo(APP_MSG_ID_UI_PARKTYPE_CHANGE, block16.data()); }, APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_PARKTYPE_CHANGE, 0, 16, block16},
        {"card status", [&] { AppSendSdStatus(APP_MSG_ID_UI_SD_STATUS, block16.data()); }, APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_SD_STATUS, 0, 16, block16},
        {"GPS RMC record", [&] { AppSendGpsRmc(APP_MSG_ID_UI_GPS_TIME_SYNC, rmc.data()); }, APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_GPS_TIME_SYNC, 0, 65, rmc},
        {"recording done with a name", [&] { AppSendRecDone(APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, file.c_str()); },
         APP_MSG_TYPE_UI, APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, 0, int(file.size()), fileBytes},
        {"recording done without a name",
         [] { AppSendRecDone(APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, nullptr); },
         APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED,
         0,
         0,
         {}},
        {"debug mode", [&] { AppSendDebugMode(APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, &debug); }, APP_MSG_TYPE_UI,
         APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, 0, 24, debugBytes},
        {"ADAS", [] { AppSendAdasMsg(APP_MSG_ID_UI_FCWS); }, APP_MSG_TYPE_ADAS, APP_MSG_ID_UI_FCWS, 0, 0, {}},
        {"ADAS with a parameter",
         [] { AppSendAdasMsgParam(APP_MSG_ID_UI_FCWS, 7); },
         APP_MSG_TYPE_ADAS,
         APP_MSG_ID_UI_FCWS,
         7,
         0,
         {}},
        {"ADAS with two parameters",
         [] { AppSendAdasMsgParam2(APP_MSG_ID_UI_FCWS, 7, 8); },
         APP_MSG_TYPE_ADAS,
         APP_MSG_ID_UI_FCWS,
         7,
         8,
         {}},
        {"timer expiry", [] { AppTimerCallback(42); }, APP_MSG_TYPE_UI, APP_MSG_ID_UI_TIMER, 42, 0, {}},
    };

    // Nothing clears the queue between rows; each row relies on the previous one having taken its
    // single message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.post();
        SYSTEM_MSG msg;
        ASSERT_GT(SystemMessageReceive(&msg, c.type, 1), 0);
        EXPECT_EQ(msg.type, c.type);
        EXPECT_EQ(msg.id, c.id);
        EXPECT_EQ(msg.param1, c.param1);
        EXPECT_EQ(msg.param2, c.param2);
        if (c.data.empty()) {
            EXPECT_EQ(msg.data, nullptr);
        } else {
            ASSERT_NE(msg.data, nullptr);
            const uint8_t* d = static_cast<const uint8_t*>(msg.data);
            // The span comes from the expected data and not from param2, so the file name's
            // terminating NUL is compared too.
            EXPECT_EQ(Bytes(d, d + c.data.size()), c.data);
        }
        // The receiver releases the block, after the comparison has read it and before the next
        // receive reuses msg and its pointer.
        bbMemFree(msg.data);
        EXPECT_LE(SystemMessageReceive(&msg, c.type, 1), 0) << "exactly one message";
    }
}

// The callback returns 0 whether or not it forwards the sample, so only the queue shows the
// difference.
TEST_F(SendTest, UserDataReachesTheRecorderOnlyOnceItReports)
{
    const Bytes sample = Pattern(74, 21);
    IPCMessageClear(0);
    // SetUp leaves recordStatus at 0, which already counts as reporting, so the silent state has
    // to be set explicitly.
    g_quontaInfo.recordStatus = -1;
    EXPECT_EQ(AppUserDataCallback(sample.data(), 74), 0);
    IPC_MSG msg;
    EXPECT_LE(IPCMessageReceive(&msg, IPC_MSG_TYPE_QUONTA, 1), 0);

    g_quontaInfo.recordStatus = 0;
    EXPECT_EQ(AppUserDataCallback(sample.data(), 74), 0);
    ASSERT_GT(IPCMessageReceive(&msg, IPC_MSG_TYPE_QUONTA, 1), 0);
    EXPECT_EQ(msg.id, IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE);
    EXPECT_EQ(msg.length, 74);
    // Only the 74 sample bytes are compared here; the zero tail for this same id is covered by the
    // IPC table.
    EXPECT_EQ(Bytes(msg.payload, msg.payload + 74), sample);
}

}  // namespace
