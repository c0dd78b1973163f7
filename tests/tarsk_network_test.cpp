// The supervisor's Wi-Fi side in its state machine: the Wi-Fi switch, the
// link and the phone's session, the transfer queue with the outside transfer
// service (read on type 5000), the phone's remote requests and settings, and
// the factory reset. Requests go through the IPC thread's translation or are
// posted as events; the answers are read on the types the recorder's HTTP
// (7000) and streaming (8000) threads and the link manager (9000) receive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_device.h"
#include "app_ids.h"
#include "app_ipc.h"
#include "app_net_config.h"
#include "app_record.h"
#include "app_transfer_queue.h"
#include "app_ui.h"
#include "app_wifi.h"
#include "bbclock.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "tarsk_harness.h"
#include "timer_service.h"
#include "wifi.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Fixture for the supervisor's network events. A test passes a message to FromIpc, which may post
// UI events, then Run dispatches those to their handlers, and TakeIpc, the log and the shared
// globals show the outcome. Nothing is reset between the steps of one test, so queues, log text
// and posted_ have to be drained or cleared before a check that expects an exact list.
class TarskNetwork : public tarsktest::SupervisorCore {
protected:
    void SetUp() override
    {
        SupervisorCore::SetUp();
        wifi_ = std::make_unique<CWifi>(DRIVER_ID_WIFI, "Wifi Driver");
        // Starting from power 0 means a later GetPower() of 1 can come only from the code under
        // test.
        wifi_->SetPower(0);  // as before the link manager starts
        // The supervisor reaches the driver through this plain pointer; the fixture keeps
        // ownership in wifi_.
        g_driverRefs.wifi = wifi_.get();
        TransferQueueInit();
        // Messages and log text produced during set-up are thrown away here, so that the first
        // exact comparison in a test sees just what that test caused.
        TakeAll();
        log_.Take();
    }
    void TearDown() override
    {
        TransferQueueDeInit();
        // The global pointer is cleared before the driver is destroyed, so the base class's
        // TearDown never finds it dangling.
        g_driverRefs.wifi = nullptr;
        wifi_.reset();
        SupervisorCore::TearDown();
    }
    void TakeAll()
    {
        // Taking a type removes its messages, so this discards whatever the recorder, HTTP,
        // streaming, link manager, transfer service and remaining listed receiver were sent so
        // far.
        for (int type : {IPC_MSG_TYPE_QUONTA, IPC_MSG_TYPE_HTTPD, IPC_MSG_TYPE_STREAMER, IPC_MSG_TYPE_CONNECT,
                         IPC_MSG_TYPE_WIFI, IPC_MSG_TYPE_FENWIK})
            TakeIpc(type);
    }
    void FromIpc(int id, const void* payload = nullptr, int length = 0)
    {
        // A request without data uses the defaults, a null payload of length 0. Dispatching
        // translates the message at once, but an event posted by the translation waits until Run,
        // so several calls can be queued and then handled in order by one Run.
        IPC_MSG m = Message(id, payload, length);
        AppIpcDispatch(&m);
    }
    // Handles what is queued (and what the handlers post) until a handler
    // ends the cycle; the events it posts on are left in `posted_`.
    int Run(AppPowerCommand* out = nullptr)
    {
        AppPowerCommand ignored{0, 0};
        // A handler writes its power command through this pointer; callers that don't care about
        // it get a scratch variable instead of null.
        if (!out) out = &ignored;
        SYSTEM_MSG m;
        while (SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0) {
            // Timer events are set aside too, which is why a test of a timer's expiry receives and
            // dispatches that event itself instead of calling Run. An event that isn't dispatched
            // has its data freed here, because no handler will get it.
            if (m.id == APP_MSG_ID_UI_TIMER || !AppUiHandlerFor(m.id) || Unhandled(m.id)) {
                posted_.push_back(m.id);
                bbMemFree(m.data);
                continue;
            }
            // Returning at once leaves later events in the queue, and the next Run would pick them
            // up.
            if (AppUiDispatch(&m, out) == APP_UI_RETURN) return APP_UI_RETURN;
        }
        return APP_UI_CONTINUE;
    }
    // Events the tests only look for: left posted, not run.
    static bool Unhandled(int id)
    {
        // Left in posted_, these show that a request led to a format or a recording start, without
        // the messages and state changes of that next step mixing into the checks.
        return id == APP_MSG_ID_UI_SD_FORMAT_BY_GUI || id == APP_MSG_ID_UI_DRIVE_START ||
               id == APP_MSG_ID_UI_PARK_START;
    }
    void Recording(int mode = 0)
    {
        // Only the two state fields are set and no recorder is started, so a test can enter the
        // recording state without any messages. Mode 0 is driving and 1 is parking.
        g_tarskInfo.recordStatus = 1;
        g_tarskInfo.recordMode = mode;
    }
    // The single 7009 status sent, or -99 for none.
    int ReadyStatus()
    {
        // The expected statuses in these tests are 0, so -99 can't be mistaken for an answer that
        // was sent.
        int status = -99;
        // This empties the whole HTTP queue, so other messages for that thread are lost and can't
        // be checked afterwards. If several statuses were waiting, the last one would be returned.
        for (const IPC_MSG& m : TakeIpc(IPC_MSG_TYPE_HTTPD))
            if (m.id == IPC_MSG_ID_HTTPD_POSTSTATUS) std::memcpy(&status, m.payload, sizeof status);
        return status;
    }
    std::string File(const std::string& unitPath, const std::string& content = "x")
    {
        // The path is the one the unit would use; the sandbox maps it to a test location.
        // Returning it unchanged lets the caller create a file and name it in one expression.
        sandbox_.write(unitPath, content);
        return unitPath;
    }
    void ManualFileClosed(const std::string& path)
    {
        // The length includes the terminating zero, so the receiver gets a complete C string.
        FromIpc(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED, path.c_str(), int(path.size() + 1));
        Run();
    }

    tarsktest::LogCapture log_;
    std::unique_ptr<CWifi> wifi_;
    // Ids in order of arrival, without their data. Run only appends, so a test that compares the
    // whole list after earlier steps clears it first.
    std::vector<int> posted_;
};

// ------------------------------------------------------------ the Wi-Fi switch

TEST_F(TarskNetwork, TheWifiSwitchStartsAndStopsTheLinkManagerWhileRecording)
{
    // Switching from the phone or GUI works only while recording; the end of this test shows the
    // same request refused when stopped.
    Recording();
    FromIpc(IPC_MSG_ID_TARSK_WIFI_ON);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("[WIFI ON] ON. audio:1, gui:0\n"));
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_CONNECT)), std::vector<int>{IPC_MSG_ID_ZORAIL_CONNECT_START});
    EXPECT_EQ(wifi_->GetPower(), 1);
    EXPECT_EQ(g_tarskInfo.wifiOn, 1);
    EXPECT_EQ(g_tarskInfo.wifiUserOn, 1);

    FromIpc(IPC_MSG_ID_TARSK_WIFI_ON);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("[WIFI ON] ON skip. already ON\n"));
    // A repeated request must not start the link manager a second time, so nothing may be sent
    // here.
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_CONNECT).empty());

    // The notify timer is started by hand so that switching off has something to stop. Left
    // running, it would keep telling the phone about a link that is gone.
    StartTimer(APP_TIMER_ID_HTTP_NOTIFY, 41000);
    FromIpc(IPC_MSG_ID_TARSK_WIFI_OFF);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("[WIFI OFF] OFF. audio:1, gui:1\n"));
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_CONNECT)), std::vector<int>{IPC_MSG_ID_ZORAIL_CONNECT_STOP});
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_HTTPD)), std::vector<int>{IPC_MSG_ID_HTTPD_RELEASE_SESSION});
    EXPECT_EQ(wifi_->GetPower(), 0);
    EXPECT_EQ(g_tarskInfo.wifiOn, 0);
    EXPECT_EQ(g_tarskInfo.wifiUserOn, 0);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HTTP_NOTIFY), 0);
    // Off again: nothing to switch.
    EXPECT_EQ(AppWifiOnOff(0, 0, 0), 0);

    // Stopped: the request is refused and nothing switches.
    g_tarskInfo.recordStatus = 0;
    FromIpc(IPC_MSG_ID_TARSK_WIFI_ON);
    Run();
    EXPECT_THAT(log_.Take(), Not(HasSubstr("[WIFI ON]")));
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_CONNECT).empty());
    EXPECT_EQ(wifi_->GetPower(), 0);
}

TEST_F(TarskNetwork, ModuleReportsSetTheWifiStateAndTheBootLogWaitsForTheCard)
{
    const struct {
        int ipc;
        int on;
        int pendingBootLog;
    } table[] = {
        {IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_INSERT, 1, -1},
        {IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_REMOVE, 0, -1},
        {IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_DETECT, 1, 29},
        {IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_NONE, 0, 30},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.ipc);
        // Clearing the entry first shows what this row wrote. The rows also alternate between on
        // and off, so the power really changes at each step: 0 to 1, to 0, to 1, to 0.
        g_app.pendingBootLogType = -1;
        FromIpc(row.ipc);
        Run();
        EXPECT_EQ(g_tarskInfo.wifiModule, row.on);
        EXPECT_EQ(g_tarskInfo.wifiOn, row.on);
        EXPECT_EQ(wifi_->GetPower(), row.on);
        // No log driver here: the boot-log entry is kept for the card-ready sequence.
        EXPECT_EQ(g_app.pendingBootLogType, row.pendingBootLog);
    }
}

// ------------------------------------------------------------ link and session

TEST_F(TarskNetwork, TheLinkKeepsTellingThePhoneUntilItsSessionStarts)
{
    Recording();
    AppWifiOnOff(1, 0, 0);
    // Switching on has already sent the link manager its start message; it is removed here so the
    // later checks concern the link report.
    TakeAll();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS);
    Run();
    // The first notice goes out with the link report itself; the timer started beside it covers
    // the repeats.
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_HTTPD)), std::vector<int>{IPC_MSG_ID_HTTPD_KEEP_SESSION});
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HTTP_NOTIFY), 1);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS(network:0,server:0)\n"));
    EXPECT_EQ(g_tarskInfo.network, 1);

    // Every expiry of timer 41 tells the phone again.
    AppSendUiMsgParam(APP_MSG_ID_UI_TIMER, APP_TIMER_ID_HTTP_NOTIFY);
    SYSTEM_MSG m;
    // The expiry is fetched and dispatched here because Run would put a timer event aside in
    // posted_.
    ASSERT_GT(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1), 0);
    AppPowerCommand out{0, 0};
    AppUiDispatch(&m, &out);
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_HTTPD)), std::vector<int>{IPC_MSG_ID_HTTPD_KEEP_SESSION});

    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SESSION_START);
    Run();
    // Once the phone has opened its session there is no need to tell it again, so the timer has to
    // stop.
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HTTP_NOTIFY), 0);
    EXPECT_EQ(g_app.networkSession, 1);
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SESSION_END);
    Run();
    EXPECT_EQ(g_app.networkSession, 0);

    // With Wi-Fi off the session reports are only logged.
    AppWifiOnOff(0, 0, 0);
    log_.Take();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SESSION_START);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("SESSION_START. But WIFI is already OFF. What???\n"));
    // The late report must not mark a session as open, since no link exists to carry it.
    EXPECT_EQ(g_app.networkSession, 0);
}

TEST_F(TarskNetwork, TheAliveTimeoutSwitchesWifiOffUnlessDisabled)
{
    Recording();
    AppWifiOnOff(1, 0, 0);
    // With this flag set, the timeout is logged and the link stays up.
    g_app.wifiTimeoutDisable = 1;
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT. skip. timeout disable\n"));
    EXPECT_EQ(wifi_->GetPower(), 1);

    g_app.wifiTimeoutDisable = 0;
    // The start message from switching on is still queued; without this the list below would hold
    // both a start and a stop.
    TakeAll();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("[WIFI OFF] OFF. audio:0, gui:0\n"));
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_CONNECT)), std::vector<int>{IPC_MSG_ID_ZORAIL_CONNECT_STOP});
    EXPECT_EQ(wifi_->GetPower(), 0);

    FromIpc(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("ALIVE_TIMEOUT. But WIFI is already OFF. What???\n"));
}

// ------------------------------------------------------------ transfers

TEST_F(TarskNetwork, AManualEventFileGoesToTheTransferServiceAndIsRetriedAfterAFailure)
{
    Recording();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS);
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SERVER_CONNECT_SUCCESS);
    // One Run handles both reports in the order they were sent. The link and the server both have
    // to be up before a closed file is handed on.
    Run();
    TakeAll();
    // The file really has to exist, because the queue drops entries whose file is not on the card
    // before it sends.
    const std::string first = File("/mnt/mmc/USER/20240101_120000_USR_1.avi");
    ManualFileClosed(first);
    std::vector<IPC_MSG> sent = TakeIpc(IPC_MSG_TYPE_WIFI);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, IPC_MSG_ID_WIFI_FILE_SEND);
    // The message is a 4-byte type followed by the path, and the length leaves out the terminator:
    // 4 + 39 = 43 here. The string comparison below still relies on a zero byte following the path
    // in the payload.
    EXPECT_EQ(sent[0].length, int(first.size() + 4));
    int32_t fileType = 0;
    // Copying the bytes avoids reading an integer through a pointer that may not be aligned for
    // it.
    std::memcpy(&fileType, sent[0].payload, 4);
    EXPECT_EQ(fileType, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].payload) + 4), first);

    // A second file waits behind the one being sent.
    const std::string second = File("/mnt/mmc/USER/20240101_120100_USR_1.avi");
    ManualFileClosed(second);
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_WIFI).empty());
    EXPECT_THAT(log_.Take(), HasSubstr("[Transfer Queue] File transfer is not completed. wait...\n"));

    // Success: the first goes, the second is sent.
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_FILE_SEND_SUCCESS);
    Run();
    EXPECT_THAT(log_.Take(), HasSubstr("[Transfer Queue] Delete - top:1, status:1, path:" + first + "\n"));
    // The success report itself triggers the next send, so no further event is needed to keep the
    // queue moving.
    sent = TakeIpc(IPC_MSG_TYPE_WIFI);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].payload) + 4), second);

    // Failure: the retry timer, whose expiry sends the same file again.
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_FILE_SEND_FAIL);
    Run();
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_WIFI_TRANSFER_RETRY), 1);
    // Nothing is sent straight after a failure; the file stays at the head of the queue until the
    // timer expires.
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_WIFI).empty());
    AppSendUiMsgParam(APP_MSG_ID_UI_TIMER, APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    SYSTEM_MSG m;
    ASSERT_GT(SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1), 0);
    AppPowerCommand out{0, 0};
    AppUiDispatch(&m, &out);
    // The expiry handler also ends the timer, so a file already being sent again isn't followed by
    // another expiry.
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_WIFI_TRANSFER_RETRY), 0);
    sent = TakeIpc(IPC_MSG_TYPE_WIFI);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].payload) + 4), second);

    // A failure with the server gone kills the retry instead.
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SERVER_CONNECT_FAIL);
    // Started by hand, since the retry timer was ended by the expiry above and there would
    // otherwise be nothing to stop.
    StartTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY, 10000);
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_FILE_SEND_FAIL);
    Run();
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_WIFI_TRANSFER_RETRY), 0);
}

TEST_F(TarskNetwork, TheQueueKeepsThirtyAndSkipsFilesGoneFromTheCard)
{
    TransferEntry e;
    // Zeroing the entry gives it a defined status of 0, as in the overflow line expected below.
    std::memset(&e, 0, sizeof e);
    e.fileType = 8;
    for (int i = 0; i < 31; ++i) {
        snprintf(e.path, sizeof e.path, "/mnt/mmc/USER/file%02d.avi", i);
        // Push returns the number of entries held: 1 to 30 for file00 to file29, then 30 again for
        // file30, because min(31, 30) is 30 and the oldest entry makes room.
        EXPECT_EQ(TransferQueuePush(&e), std::min(i + 1, 30));
    }
    EXPECT_THAT(log_.Take(),
                HasSubstr("[Transfer Queue] Queue Overflow - top:30, status:0, path:/mnt/mmc/USER/file00.avi\n"));
    TransferEntry head;
    // Peek returns the count and copies the head without removing it.
    ASSERT_EQ(TransferQueuePeek(&head), 30);
    EXPECT_STREQ(head.path, "/mnt/mmc/USER/file01.avi");

    // Of the files, only file05 is on the card: the four before it are dropped.
    File("/mnt/mmc/USER/file05.avi");
    EXPECT_EQ(TransferQueueSendNext(), 1);
    // 30 entries less file01 to file04 leaves 26. The entry being sent stays in the queue as its
    // head until a result arrives.
    ASSERT_EQ(TransferQueuePeek(&head), 26);
    EXPECT_STREQ(head.path, "/mnt/mmc/USER/file05.avi");
    EXPECT_EQ(head.status, TRANSFER_SENDING);
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_WIFI)), std::vector<int>{IPC_MSG_ID_WIFI_FILE_SEND});
    EXPECT_THAT(log_.Take(), HasSubstr("[Transfer Queue] File is not exist.\n"));
    EXPECT_EQ(TransferQueueSendNext(), 0) << "one transfer at a time";

    // A failure marks the head to go again; a result for a head that is not
    // being sent changes nothing.
    TransferQueueResult(0);
    ASSERT_EQ(TransferQueuePeek(&head), 26);
    EXPECT_EQ(head.status, TRANSFER_FAILED);
    // The head is marked failed by now, so this stray success must not delete it; the count stays
    // at 26.
    TransferQueueResult(1);
    EXPECT_EQ(TransferQueuePeek(&head), 26);
    EXPECT_THAT(log_.Take(), HasSubstr("[Transfer Queue] File transfer status is not sending.\n"));
    // A failed head can be sent again, and only then does a success remove it: 26 becomes 25,
    // which are file06 to file30.
    EXPECT_EQ(TransferQueueSendNext(), 1);
    TransferQueueResult(1);
    EXPECT_EQ(TransferQueuePeek(&head), 25);
    // The rest are not on the card: nothing is sent and the queue empties.
    EXPECT_EQ(TransferQueueSendNext(), 0);
    EXPECT_EQ(TransferQueueIsEmpty(), 1);
    // Deleting from an empty queue returns 0 and is harmless.
    EXPECT_EQ(TransferQueueDelete(), 0);
}

// ------------------------------------------------------------ streaming and remote record control

TEST_F(TarskNetwork, StreamRequestsWhileStoppedAreAnsweredAtOnce)
{
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP);
    Run();
    // With no recording there is no live stream to stop, so the supervisor reports ready itself
    // with status 0 and leaves the streaming thread alone.
    EXPECT_EQ(ReadyStatus(), 0);
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_STREAMER).empty());
    // The recorded-video stop goes to the streaming thread, recording or not.
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_VOD_STOP);
    Run();
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_STREAMER)), std::vector<int>{IPC_MSG_ID_STREAMER_STOPVOD});

    Recording();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP);
    Run();
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_STREAMER)), std::vector<int>{IPC_MSG_ID_STREAMER_STOPLIVE});
    // Answering here as well would give the phone two replies to one request.
    EXPECT_EQ(ReadyStatus(), -99) << "the streaming thread answers";
}

TEST_F(TarskNetwork, RemoteRecordStartInEachState)
{
    const int32_t request = 0;
    struct Case {
        const char* what;
        int recording, mode, parkChange, pendingStop, playEnter;
        int status;  // 7009 sent, -99 none
        int posted;  // event posted, 0 none
        // Compared only in the rows that begin with a stop pending.
        int stopTypeAfter;
        const char* line;
    };
    // Parking record, the change to parking and a running recording are answered with 0 and start
    // nothing. When stopped, the mode picks the start event, unless the GUI is playing. With a
    // stop pending, the start is neither answered nor posted: the stop type is replaced by one
    // that remembers the start and its mode.
    const Case table[] = {
        {"parked and recording", 1, 1, 0, APP_STOP_NONE, 0, 0, 0, APP_STOP_NONE,
         "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START is ignored. (parking record mode)\n"},
        {"on the way to park", 0, 0, 1, APP_STOP_NONE, 0, 0, 0, APP_STOP_NONE,
         "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START is ignored. (between drive to park mode change)\n"},
        {"recording", 1, 0, 0, APP_STOP_NONE, 0, 0, 0, APP_STOP_NONE,
         "REMOTE_REC_START cancel. Recording is already started.\n"},
        {"stopped in drive", 0, 0, 0, APP_STOP_NONE, 0, -99, APP_MSG_ID_UI_DRIVE_START, APP_STOP_NONE,
         "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_START:0\n"},
        {"stopped in park", 0, 1, 0, APP_STOP_NONE, 0, -99, APP_MSG_ID_UI_PARK_START, APP_STOP_NONE, ""},
        {"stopped while the GUI plays", 0, 0, 0, APP_STOP_NONE, 1, -99, 0, APP_STOP_NONE, ""},
        {"a stop pending in drive", 0, 0, 0, APP_STOP_CARD + 2, 0, -99, 0, APP_STOP_REMOTE_START_DRIVE, ""},
        {"a stop pending in park", 0, 1, 0, APP_STOP_CARD + 2, 0, -99, 0, APP_STOP_REMOTE_START_PARK, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Every input of the decision is written for each row, so no row depends on what the
        // previous one left behind.
        g_tarskInfo.recordStatus = c.recording;
        g_tarskInfo.recordMode = c.mode;
        g_tarskInfo.parkChangeRequest = c.parkChange;
        g_tarskInfo.playEnter = c.playEnter;
        g_app.stopRequestType = c.pendingStop;
        posted_.clear();
        log_.Take();
        FromIpc(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, &request, sizeof request);
        Run();
        // No start handler runs here, so -99 means only that the request itself sent no answer.
        EXPECT_EQ(ReadyStatus(), c.status);
        EXPECT_EQ(posted_, c.posted ? std::vector<int>{c.posted} : std::vector<int>{});
        if (c.pendingStop != APP_STOP_NONE) {
            EXPECT_EQ(g_app.stopRequestType, c.stopTypeAfter);
        }
        EXPECT_THAT(log_.Take(), HasSubstr(c.line));
    }
}

TEST_F(TarskNetwork, RemoteRecordStopStopsWithTheRequestsTypeOrAnswersWhenStopped)
{
    // Requests 1 to 3 each have their own stop type. Other values, here 0 below and 7 above that
    // range, fall back to APP_STOP_CARD.
    const struct {
        int32_t request;
        int stopType;
    } table[] = {{1, APP_STOP_REMOTE_STOP_1},
                 {2, APP_STOP_REMOTE_STOP_2},
                 {3, APP_STOP_REMOTE_STOP_3},
                 {0, APP_STOP_CARD},
                 {7, APP_STOP_CARD}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.request);
        // The previous row left its stop pending in g_app, so the cycle is reset before the next
        // request.
        AppStateCycleReset();
        Recording();
        FromIpc(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, &row.request, sizeof row.request);
        Run();
        EXPECT_EQ(g_app.stopRequestType, row.stopType);
        EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)), std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_STOP});
        EXPECT_EQ(ReadyStatus(), -99) << "the recorder's stopped report answers";
        // Timers belonging to this row's stop must not run on into the next row.
        KillAllTimer();
    }
    // The loop ended with recording switched on; the reset brings back the stopped state that the
    // next part needs.
    AppStateCycleReset();
    g_tarskInfo.settingEnter = 1;
    // Both marks of an open settings session are set beforehand, so the checks below prove that
    // the request clears them even though there is no recording to stop.
    SetSettingUpdate();
    const int32_t request = 0;
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, &request, sizeof request);
    Run();
    EXPECT_EQ(ReadyStatus(), 0);
    EXPECT_EQ(g_tarskInfo.settingEnter, 0);
    EXPECT_EQ(IsSettingUpdate(), 0);
    EXPECT_THAT(log_.Take(), HasSubstr("REMOTE_REC_STOP cancel. recording is stopped.\n"));
}

TEST_F(TarskNetwork, RemoteResetsResetWhenStoppedButWaitForAPendingPowerOff)
{
    const int32_t request = 0;
    AppPowerCommand out{0, 0};
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST, &request, sizeof request);
    // When stopped there is nothing to wait for, so the handler ends the cycle and hands the reset
    // command back through out.
    ASSERT_EQ(Run(&out), APP_UI_RETURN);
    EXPECT_EQ(out.command, MICOM_CMD_RESET);
    EXPECT_EQ(out.subtype, 12);

    // A power-off stop is pending: no reset.
    for (int pending : {int(APP_STOP_POWER_KEY), int(APP_STOP_LOW_VOLTAGE), int(APP_STOP_DC_OUT)}) {
        g_app.stopRequestType = pending;
        // Run doesn't clear out, and it still holds the reset from before; without this the check
        // for command 0 would fail.
        out = {0, 0};
        log_.Take();
        FromIpc(IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST, &request, sizeof request);
        EXPECT_EQ(Run(&out), APP_UI_CONTINUE);
        EXPECT_EQ(out.command, 0);
        EXPECT_THAT(log_.Take(),
                    HasSubstr(">>>>> wait for stopping(APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET) <<<<<\n"));
        // A changed Wi-Fi configuration gives way to the pending power-off in the same manner as
        // the remote reset.
        FromIpc(IPC_MSG_ID_TARSK_NETWORK_WIFI_CONFIG_UPDATE);
        EXPECT_EQ(Run(&out), APP_UI_CONTINUE);
        EXPECT_THAT(log_.Take(),
                    HasSubstr(">>>>> wait for stopping(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE) <<<<<\n"));
    }

    // Recording: the stop with type 9 resets once the recorder stopped.
    AppStateCycleReset();
    Recording();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST, &request, sizeof request);
    EXPECT_EQ(Run(&out), APP_UI_CONTINUE);
    // The cycle goes on and no reset is returned yet, because the recorder must first close its
    // files.
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_RESET);

    // The card format and a downloaded firmware.
    AppStateCycleReset();
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_REMOTE_SD_FORMAT);
    Run();
    EXPECT_EQ(posted_, std::vector<int>{APP_MSG_ID_UI_SD_FORMAT_BY_GUI});
    // A path that names no firmware on the card restarts nothing.
    const std::string path = "/mnt/mmc/K47-R9M_1CH_firmware_v1.23.dat";
    // None of these names a file at this moment: the first has the right form but isn't written
    // until later, the second is no path, and the third lies in a subfolder.
    for (const std::string& bogus :
         {path, std::string("9"), std::string("/mnt/mmc/USER/K47-R9M_1CH_firmware_v1.23.dat")}) {
        FromIpc(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, bogus.c_str(), int(bogus.size() + 1));
        out = {0, 0};
        EXPECT_EQ(Run(&out), APP_UI_CONTINUE) << bogus;
    }
    EXPECT_THAT(log_.Take(), HasSubstr("no firmware file at 9, no reset\n"));
    File(path);
    File("/mnt/mmc/USER/K47-R9M_1CH_firmware_v1.23.dat");
    // The very path refused above is accepted now that the file exists.
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, path.c_str(), int(path.size() + 1));
    out = {0, 0};
    ASSERT_EQ(Run(&out), APP_UI_RETURN);
    EXPECT_EQ(out.command, MICOM_CMD_RESET);
    EXPECT_EQ(out.subtype, 12);
    EXPECT_THAT(log_.Take(), HasSubstr("APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:" + path + "\n"));
}

// ------------------------------------------------------------ device settings

DEVICE_CONFIGURATION Current()
{
    DEVICE_CONFIGURATION c;
    // Clearing the record first gives defined values to any bytes the getter doesn't fill.
    std::memset(&c, 0, sizeof c);
    AppGetNetDeviceConfig(&c);
    // A record with a time in it counts as a change even if nothing else differs, so the time is
    // emptied to give a record that asks for nothing.
    std::memset(c.time, 0, sizeof c.time);
    return c;
}

TEST_F(TarskNetwork, TheSettingsGoToThePhoneWithTheTimeAndSixEmptyWords)
{
    FromIpc(IPC_MSG_ID_TARSK_NETWORK_GET_CONFIGURATION);
    Run();
    DEVICE_CONFIGURATION c;
    // If the helper fails, c holds no data, so the test has to end before the fields are read.
    ASSERT_NO_FATAL_FAILURE(
        TakeRecord(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_CONFIGURATION, DEVICE_CONFIGURATION_SIZE, &c));
    for (int32_t w : c.reserved140) EXPECT_EQ(w, -1);
    struct tm now;
    Clock_GetSystemTimeTM(&now);
    char year[16];
    snprintf(year, sizeof year, "%04d-", now.tm_year + 1900);
    // Only the year is compared, since the seconds may have moved on between the two readings. A
    // tm_year of 124, for example, gives "2024-".
    EXPECT_EQ(std::string(c.time).substr(0, 5), year);
    // The form is that of "2027-03-04 05:06:07", which has 19 characters.
    EXPECT_EQ(std::strlen(c.time), 19u);
    EXPECT_EQ(c.videobitrate, GetSettingValue(SETTING_ID_REC_DEFINITION));
    EXPECT_EQ(c.speakervolume, GetSpeakerVolumeSettingValue());
    const std::string text = log_.Take();
    EXPECT_THAT(text, HasSubstr("Get NetDevice parkrectime  :"));
    EXPECT_THAT(text, HasSubstr("Get NetDevice sleepmode\t:0\n"));
}

TEST_F(TarskNetwork, VerifyTellsWhatKindOfChangeARecordAsksFor)
{
    struct Case {
        const char* what;
        void (*change)(DEVICE_CONFIGURATION&);
        int answer;
    };
    // When several fields change, the answer is the one with the widest effect: bitrate wins over
    // HDR and volume, and memory wins over HDR. A value out of range counts as not given, so a
    // bitrate of 7 alone asks for nothing. Any text in the time field asks for an apply, including
    // 32 bytes with no terminator, which must not be read past the end.
    const Case table[] = {
        {"the same, time cleared", [](DEVICE_CONFIGURATION&) {}, APP_NET_CONFIG_NONE},
        {"nothing given",
         [](DEVICE_CONFIGURATION& c) {
             // Filling with 0xff makes the 32-bit fields before the time read as -1, which means
             // not given. The sleep mode isn't covered by that range and is set separately.
             std::memset(&c, 0xff, offsetof(DEVICE_CONFIGURATION, time));
             c.sleepmode = -1;
         },
         APP_NET_CONFIG_NONE},
        {"speaker volume", [](DEVICE_CONFIGURATION& c) { c.speakervolume = (c.speakervolume + 1) % 3; },
         APP_NET_CONFIG_APPLY},
        {"bitrate and more",
         [](DEVICE_CONFIGURATION& c) {
             // Adding one modulo 3 gives a value that differs from the old one and stays in range:
             // 0 to 1, 1 to 2, 2 to 0.
             c.speakervolume = (c.speakervolume + 1) % 3;
             c.hdr = !c.hdr;
             c.videobitrate = (c.videobitrate + 1) % 3;
         },
         APP_NET_CONFIG_BITRATE},
        {"hdr and memory",
         [](DEVICE_CONFIGURATION& c) {
             c.hdr = !c.hdr;
             c.memoryassign = (c.memoryassign + 1) % 4;
         },
         APP_NET_CONFIG_MEMORY},
        {"hdr", [](DEVICE_CONFIGURATION& c) { c.hdr = !c.hdr; }, APP_NET_CONFIG_HDR},
        {"any time", [](DEVICE_CONFIGURATION& c) { std::strcpy(c.time, "x"); }, APP_NET_CONFIG_APPLY},
        {"a time of 32 bytes, not ended", [](DEVICE_CONFIGURATION& c) { std::memset(c.time, '9', sizeof c.time); },
         APP_NET_CONFIG_APPLY},
        {"a bitrate out of range", [](DEVICE_CONFIGURATION& c) { c.videobitrate = 7; }, APP_NET_CONFIG_NONE},
        {"a volume out of range", [](DEVICE_CONFIGURATION& c) { c.speakervolume = 3; }, APP_NET_CONFIG_NONE},
        {"night vision", [](DEVICE_CONFIGURATION& c) { c.nightvision = !c.nightvision; }, APP_NET_CONFIG_APPLY},
        {"speed camera", [](DEVICE_CONFIGURATION& c) { c.speedcam = !c.speedcam; }, APP_NET_CONFIG_APPLY},
        {"sleep mode", [](DEVICE_CONFIGURATION& c) { c.sleepmode = !c.sleepmode; }, APP_NET_CONFIG_APPLY},
    };
    for (const Case& k : table) {
        SCOPED_TRACE(k.what);
        // A new copy for each row keeps one row's change out of the next.
        DEVICE_CONFIGURATION c = Current();
        k.change(c);
        EXPECT_EQ(AppVerifyNetDeviceConfig(&c), k.answer);
    }
    EXPECT_THAT(log_.Take(), HasSubstr("Verify NetDevice videoBitrate:7 is outside the setting's range: not given\n"));

    // A changed time zone asks the GPS to synchronise again, before the answer.
    DEVICE_CONFIGURATION c = Current();
    c.timeregion = (c.timeregion + 1) % 39;
    // Marked as synchronised first, so that the 0 below shows the verification itself cleared it.
    g_app.gpsTimeSynced = 1;
    EXPECT_EQ(AppVerifyNetDeviceConfig(&c), APP_NET_CONFIG_APPLY);
    EXPECT_EQ(g_app.gpsTimeSynced, 0);
    EXPECT_THAT(log_.Take(), HasSubstr("GPS Time Sync Retry. GMT Time Zone is changed("));
}

TEST_F(TarskNetwork, ARemoteSettingsRecordIsAppliedOrLeadsToAFormatOrAReset)
{
    // Sends the record as the phone's request would arrive and returns how the cycle ended; a
    // reset command, if there is one, is left in out.
    auto send = [&](const DEVICE_CONFIGURATION& c, AppPowerCommand* out) {
        FromIpc(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION, &c, sizeof c);
        return Run(out);
    };
    AppPowerCommand out{0, 0};
    DEVICE_CONFIGURATION c = Current();
    c.speakervolume = (c.speakervolume + 1) % 3;
    EXPECT_EQ(send(c, &out), APP_UI_CONTINUE);
    EXPECT_THAT(log_.Take(), HasSubstr("app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP(1)\n"));
    // Applied and the settings reloaded: without a card nothing was saved to
    // reload (the real supervisor's test reads the file), but the change is marked.
    EXPECT_EQ(IsSettingUpdate(), 1);

    // Read again because the volume was applied; an older copy would ask for that change as well.
    c = Current();
    c.videobitrate = (c.videobitrate + 1) % 3;
    const int bitrate = c.videobitrate;
    posted_.clear();
    EXPECT_EQ(send(c, &out), APP_UI_CONTINUE);
    EXPECT_THAT(log_.Take(), HasSubstr("REMOTE_SETTING_STOP(3)\n"));
    EXPECT_EQ(posted_, std::vector<int>{APP_MSG_ID_UI_SD_FORMAT_BY_GUI});
    // The new bitrate is already stored when the format is merely posted, so the setting doesn't
    // depend on the format having run.
    EXPECT_EQ(GetSettingValue(SETTING_ID_REC_DEFINITION), bitrate);

    c = Current();
    c.hdr = !c.hdr;
    // An HDR change takes effect through a restart, so the handler ends the cycle instead of
    // continuing.
    ASSERT_EQ(send(c, &out), APP_UI_RETURN);
    EXPECT_EQ(out.command, MICOM_CMD_RESET);
    EXPECT_EQ(out.subtype, 12);

    // The time sets the clock; a year the unit cannot be in is refused.
    c = Current();
    std::strcpy(c.time, "2027-03-04 05:06:07");
    send(c, &out);
    struct tm now;
    Clock_GetSystemTimeTM(&now);
    EXPECT_EQ(now.tm_year + 1900, 2027);
    // tm_mon counts from 0, so March is 2 and needs the added one.
    EXPECT_EQ(now.tm_mon + 1, 3);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_TIME_ADJUST), 1);
    std::strcpy(c.time, "2031-01-01 00:00:00");
    send(c, &out);
    EXPECT_THAT(log_.Take(), HasSubstr("Timeset invalid time. 2031/01/01-00:00:00\n"));
}

TEST_F(TarskNetwork, TheFactoryResetKeepsTheTimeZoneAndRemovesTheNetworkFiles)
{
    File("/mnt/userdata/network_ap.cfg", "SSID=Mine\n");
    File("/mnt/userdata/network_ap_channel.cfg", "6\n");
    // A recognisable value, so the later check can tell a kept time zone from a restored default.
    SetNetTimeZoneSettingValue(20);
    SaveSettingValue(SETTING_ID_SPEAKER_VOLUME, 2);
    EXPECT_EQ(AppFactoryReset(), 0) << "bitrate and memory assignment at their defaults";
    EXPECT_FALSE(sandbox_.exists("/mnt/userdata/network_ap.cfg"));
    EXPECT_FALSE(sandbox_.exists("/mnt/userdata/network_ap_channel.cfg"));
    EXPECT_EQ(GetNetTimeZoneSettingValue(), 20);
    EXPECT_EQ(GetSpeakerVolumeSettingValue(), GetSettingDefaultValue(SETTING_ID_SPEAKER_VOLUME));
    EXPECT_THAT(log_.Take(), HasSubstr("/mnt/userdata/network_ap.cfg clear file delete success.\n"));
    // The files are already gone, so a second removal finds nothing and returns 0.
    EXPECT_EQ(AppRemoveNetworkApConfig(), 0);

    // A bitrate of 0 differs from the default, so this reset has to put it back and reports that
    // with 1, where the first reset returned 0.
    SetNetRecordVideoBitrateSettingValue(0);
    EXPECT_EQ(AppFactoryReset(), 1);
}

}  // namespace
