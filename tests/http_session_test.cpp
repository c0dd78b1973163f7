// The phone's API through curl against the recorder's HTTP thread: nothing
// without /verifypassword, the session owned by the client that opened it,
// /keepalive and the time-out that resumes recording, the dispatcher's
// refusals, and the thread's handling of the supervisor's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_records.h"
#include "http_fixture.h"
#include "ipc_ids.h"
#include "record_net.h"

namespace {

using httptest::ApiTest;
using httptest::Reply;

// Plays the supervisor's part: one message for the HTTP thread, filled and put on the queue. That
// thread handles it later, so the tests wait for an effect (a log line, a message back, a changed
// server pointer) before they check anything. The ASSERT leaves this helper alone: after a failed
// send the calling test is marked failed but runs on.
void SendHttpd(int id, const void* data, int len)
{
    IPC_MSG m;
    IPCMessageFill(&m, IPC_MSG_TYPE_HTTPD, id, data, len);
    ASSERT_EQ(IPCMessageSend(&m), 1);
}

// Adds nothing to ApiTest but the name that groups the tests. No session is open at the start, so
// a test that needs one calls Login() first.
class HttpSession : public ApiTest {};

TEST_F(HttpSession, WithoutTheLoginEveryPathIsRefused)
{
    // With recording stopped, a refusal can come from the missing session alone. While recording
    // runs a download gets 409, which would hide which check answered.
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    httptest::MakeRecording(box_, "/mnt/mmc/INF/20230101_120000_INF_1.avi");
    // Reads, changes, a command for the supervisor and a path that does not exist. The last shows
    // that the session is checked before the path is looked up: after a login /nosuchpath gives
    // 404, here it must give 401 like the rest.
    const char* targets[] = {
        "/keepalive?timeout=30",
        "/getfilelist?type=0&thumb=0",
        "/filedownload?path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi",
        "/getthumbnail?name=20230101_120000_INF_1.avi",
        "/deletefile?path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi",
        "/setbookmark?path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi",
        "/setcommand?command=recstop",
        "/getstatus",
        "/nosuchpath",
    };
    for (const char* t : targets) {
        const Reply r = Get(t);
        EXPECT_EQ(r.code, 401) << t;
        EXPECT_EQ(r.body, "{\"result\":-1}") << t;
    }
    // --data turns the request into a POST, so the check is seen to hold for that method as well.
    EXPECT_EQ(Get("/keepalive?timeout=30", {"--data", "x=1"}).code, 401);
    // The status codes do not prove that the handlers stayed idle. The recording still being there
    // shows that the delete did nothing, and the absent .thumb folder that no thumbnail was made
    // on the way to the 401.
    EXPECT_TRUE(box_.exists("/mnt/mmc/INF/20230101_120000_INF_1.avi"));
    EXPECT_FALSE(box_.exists("/mnt/mmc/.thumb"));
    EXPECT_TRUE(supervisor_->Ids().empty()) << "nothing reaches the supervisor";
    EXPECT_NE(log_.Text().find("'/getfilelist' refused: 127.0.0.1 has no session"), std::string::npos);
}

TEST_F(HttpSession, AWrongPasswordOpensNothingAndIsNeverLogged)
{
    // The first guess has the right length but the wrong digits. The second is the real password
    // without its last digit and the third has one digit more, so a comparison that stopped at the
    // shorter of the two lengths would let them in. An empty value and a missing parameter share
    // one trace.
    const struct {
        const char* query;
        const char* trace;
    } cases[] = {
        {"/verifypassword?password=12345678", "Password does not match! (Unauthorized)"},
        {"/verifypassword?password=9041736", "Password does not match! (Unauthorized)"},
        {"/verifypassword?password=904173620", "Password does not match! (Unauthorized)"},
        {"/verifypassword?password=", "Password is empty! (Unauthorized)"},
        {"/verifypassword", "Password is empty! (Unauthorized)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.query).code, 401) << c.query;
        EXPECT_NE(log_.Text().find(c.trace), std::string::npos) << c.query;
        // A second request from the same address: the failed try must not have left a session
        // behind.
        EXPECT_EQ(Get("/getbookmarkstat").code, 401) << c.query;
    }
    const std::string text = log_.Text();
    EXPECT_EQ(text.find("12345678"), std::string::npos);
    // These seven digits begin both the real password and the longer guess, so this one search
    // covers three strings.
    EXPECT_EQ(text.find("9041736"), std::string::npos) << "neither the given nor the real password";
    EXPECT_FALSE(supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SESSION_START));
}

TEST_F(HttpSession, TheRightPasswordOpensASessionForThatClientOnly)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    const std::vector<std::string> other = {"--interface", "127.0.0.2"};
    Reply r = Get("/verifypassword?password=90417362");
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.body, "{\"result\":0}");
    // The notice travels through the queue and may arrive after the HTTP answer, hence the wait
    // before its payload is read.
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_SESSION_START); }));
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_SESSION_START).size(), 0u);
    EXPECT_EQ(log_.Text().find("90417362"), std::string::npos);

    // The 200 depends on the stopped state set at the top. With recording running the session's
    // owner gets 409 for this path.
    EXPECT_EQ(Get("/getbookmarkstat").code, 200);
    EXPECT_EQ(Get("/getbookmarkstat", other).code, 401) << "a neighbour on the same network gets nothing";
    // The password also comes as a form field (POST).
    EXPECT_EQ(Get("/verifypassword", {"--data", "password=90417362"}).code, 200);
}

TEST_F(HttpSession, ThePasswordIsASetting)
{
    // Written while the server runs and valid for the very next login, so the password is not one
    // remembered from the start. The line end in the file does not count as part of it.
    box_.write(RECORD_NET_PASSWORD_FILE, "Quiet-Harbour-7\n");
    EXPECT_EQ(Get("/verifypassword?password=90417362").code, 401);
    EXPECT_EQ(Get("/verifypassword?password=Quiet-Harbour-7").code, 200);
    EXPECT_EQ(log_.Text().find("Quiet-Harbour"), std::string::npos);
    // A password too long for any request locks the door rather than fall back.
    box_.write(RECORD_NET_PASSWORD_FILE, std::string(40, 'k') + "\n");
    EXPECT_EQ(Get("/verifypassword?password=90417362").code, 401);
    // The first 31 characters of the 40 in the file. They would match if the long password were
    // cut to fit 32 bytes with its terminator.
    EXPECT_EQ(Get("/verifypassword?password=" + std::string(31, 'k')).code, 401);
}

TEST_F(HttpSession, KeepaliveTakesOnlyABoundedTime)
{
    Login();
    // The accepted range is 0 to 600, so 601 is the first value above it, and the last one does
    // not fit 32 bits. Empty and non-numeric text must be refused rather than read as 0, because 0
    // is a valid value that ends the session.
    for (const char* t : {"", "?timeout=", "?timeout=abc", "?timeout=-1", "?timeout=601", "?timeout=99999999999"}) {
        EXPECT_EQ(Get(std::string("/keepalive") + t).code, 400) << t;
    }
    EXPECT_NE(log_.Text().find("No 'timeout' value given!"), std::string::npos);
    EXPECT_EQ(Get("/keepalive?timeout=600").code, 200);
    EXPECT_NE(log_.Text().find("[HTTP] keepalive (600 sec)"), std::string::npos);
    EXPECT_EQ(Get("/getbookmarkstat").code, 409) << "still in the session (recording runs)";
}

TEST_F(HttpSession, TheSessionRunsOutAtItsKeepAndRecordingResumes)
{
    Login();
    // The stopped state is what makes the resumption visible: the test later waits for it to turn
    // into recording.
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);  // the phone stopped recording
    // Drops what the login sent, so that the sequence compared below begins with the time-out
    // notice.
    supervisor_->Clear();
    // An extension holds the session past a short keep given just before.
    ASSERT_EQ(Get("/keepalive?timeout=1").code, 200);
    ASSERT_EQ(Get("/keepalive?timeout=30").code, 200);
    // The keep of 1 s would have run out well within these 2.5 s, so silence shows that the 30 s
    // replaced it. A passing run spends the full 2.5 s here.
    EXPECT_FALSE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT); },
                                 std::chrono::milliseconds(2500)));
    EXPECT_EQ(Get("/getbookmarkstat").code, 200);

    // The newest keep counts even when it is shorter: about 27 s are left of the 30, and 1 s takes
    // their place.
    ASSERT_EQ(Get("/keepalive?timeout=1").code, 200);
    ASSERT_TRUE(
        bbtest::WaitFor([] { return RECORD_NET_GetState() == RECORD_NET_STATE_RECORDING; }, std::chrono::seconds(10)));
    // The order matters: the notice first, then both streams are stopped, and recording is
    // requested last.
    const std::vector<int> expected = {IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT, IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP,
                                       IPC_MSG_ID_TARSK_NETWORK_VOD_STOP,
                                       IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST};
    ASSERT_TRUE(bbtest::WaitFor([&] { return supervisor_->Ids().size() >= expected.size(); }));
    const std::vector<int> ids = supervisor_->Ids();
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), expected);
    const std::vector<uint8_t> start = supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST);
    EXPECT_EQ(start, std::vector<uint8_t>(4, 0));
    EXPECT_NE(log_.Text().find("[HTTP] Session timeout! Resume recording.."), std::string::npos);
    EXPECT_EQ(Get("/getbookmarkstat").code, 401);
}

TEST_F(HttpSession, KeepaliveZeroEndsTheSession)
{
    Login();
    // Zero lies within the range and ends the session at once, with the same notice to the
    // supervisor as a keep that runs out.
    ASSERT_EQ(Get("/keepalive?timeout=0").code, 200);
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT); }));
    EXPECT_EQ(Get("/getbookmarkstat").code, 401);
}

TEST_F(HttpSession, TheSupervisorKeepsAndReleasesTheSession)
{
    Login();
    // The supervisor can prolong the session without the phone; the message carries no time and
    // gives 60 s. The log line is awaited so that the release is sent after the extension has been
    // handled.
    SendHttpd(IPC_MSG_ID_HTTPD_KEEP_SESSION, nullptr, 0);
    ASSERT_TRUE(bbtest::WaitFor([this] { return log_.Text().find("Session extended (60 s)") != std::string::npos; }));
    SendHttpd(IPC_MSG_ID_HTTPD_RELEASE_SESSION, nullptr, 0);
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT); }));
    EXPECT_NE(log_.Text().find("[HTTP] Session finished"), std::string::npos);
    EXPECT_EQ(Get("/getbookmarkstat").code, 401);
}

TEST_F(HttpSession, TheSessionResetResumesRecordingWithoutTheTimeoutNotice)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    // Called on the test's own thread. The state is checked without a wait because it has changed
    // by the time the call returns.
    RECORD_NET_HttpSessionReset();
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_RECORDING);
    const std::vector<int> expected = {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP,
                                       IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST};
    // The stand-in supervisor takes them from its queue on its own thread.
    bbtest::WaitFor([&] { return supervisor_->Ids().size() >= expected.size(); });
    // The whole list is compared, so a time-out notice anywhere in it would fail the test.
    EXPECT_EQ(supervisor_->Ids(), expected);
}

TEST_F(HttpSession, UnknownPathsAndFailingRequests)
{
    Login();
    supervisor_->Clear();
    Reply r = Get("/nosuchpath");
    EXPECT_EQ(r.code, 404);
    EXPECT_NE(log_.Text().find("'/nosuchpath' is unknown request!"), std::string::npos);
    EXPECT_EQ(Get("/getfilelist/").code, 404) << "exact comparison";
    // A known path whose handler fails: 400 with an error line in the log, as opposed to the 404
    // of an unknown path.
    r = Get("/startliveview");
    EXPECT_EQ(r.code, 400) << "no mount, port or channel";
    EXPECT_NE(log_.Text().find("[HTTP] /startliveview error!"), std::string::npos);
    for (const char* stub :
         {"/ldwslineget", "/ldwslineset", "/adasget", "/adasset", "/adastriggerget", "/adastriggerset"})
        EXPECT_EQ(Get(stub).code, 200) << stub;
    // The path exists but the method does not suit it, which is 405 and not 404.
    EXPECT_EQ(Get("/getfilelist", {"-X", "PUT"}).code, 405);
    EXPECT_TRUE(supervisor_->Ids().empty());
    // A path with control characters is logged without them.
    Get("/x%1b%5b31mred");
    // %1b is the escape character and %5b is '['. The first is logged as '?', the printable rest
    // stays, so the colour sequence has no effect on a terminal showing the log.
    EXPECT_NE(log_.Text().find("'/x?[31mred' is unknown request!"), std::string::npos);
}

TEST_F(HttpSession, AnswersOnlyCountInFullAndOnlyWhileAwaited)
{
    int status = -9;
    // ADAS answer of an unknown size: nobody is woken.
    QOR_HttpSyncReady();
    uint8_t adas[88] = {0};
    // The pattern of this test: Ready comes before the send, as the answer may arrive before the
    // wait begins, and the wait returns 1 for an answer or 0 when its bound passes. The length
    // given decides, not the array: 60 bytes are refused, 56 accepted.
    SendHttpd(IPC_MSG_ID_HTTPD_ADAS_GET_DONE, adas, 60);
    EXPECT_EQ(QOR_HttpSyncWait(1, &status), 0);
    EXPECT_NE(log_.Text().find("Unknown Structure! (size 60)"), std::string::npos);
    QOR_HttpSyncReady();
    SendHttpd(IPC_MSG_ID_HTTPD_ADAS_GET_DONE, adas, 56);
    EXPECT_EQ(QOR_HttpSyncWait(5, &status), 1);
    EXPECT_EQ(status, 0);

    // A short information record is dropped, a whole one kept.
    DEVICE_INFORMATION info{};
    std::snprintf(info.name, sizeof info.name, "%s", "K47");
    std::snprintf(info.version, sizeof info.version, "%s", "1.1.2");
    QOR_HttpSyncReady();
    // The first 100 bytes of a larger record. A partial record must not wake the waiting side.
    SendHttpd(IPC_MSG_ID_HTTPD_INFORMATION, &info, 100);
    EXPECT_EQ(QOR_HttpSyncWait(1, &status), 0);
    QOR_HttpSyncReady();
    SendHttpd(IPC_MSG_ID_HTTPD_INFORMATION, &info, sizeof info);
    EXPECT_EQ(QOR_HttpSyncWait(5, &status), 1);
    DEVICE_INFORMATION copy{};
    RECORD_NET_GetDeviceInformation(&copy);
    EXPECT_STREQ(copy.version, "1.1.2");
    EXPECT_NE(log_.Text().find("Get Device Information name(K47) ver(1.1.2)"), std::string::npos);

    // The streaming thread's status passes through.
    QOR_HttpSyncReady();
    // The wait still returns 1, because an answer did come; the failure is in the status. Both
    // have to be looked at.
    const int32_t failed = -1;
    SendHttpd(IPC_MSG_ID_HTTPD_POSTSTATUS, &failed, sizeof failed);
    EXPECT_EQ(QOR_HttpSyncWait(5, &status), 1);
    EXPECT_EQ(status, -1);
}

TEST_F(HttpSession, TheSupervisorDestroysAndRecreatesTheServer)
{
    SendHttpd(IPC_MSG_ID_HTTPD_DESTROY, nullptr, 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return RECORD_NET_HttpServer() == nullptr; }));
    EXPECT_NE(Get("/verifypassword?password=90417362").code, 200);
    SendHttpd(IPC_MSG_ID_HTTPD_RELEASE_SESSION, nullptr, 0);  // no server: nothing happens
    SendHttpd(IPC_MSG_ID_HTTPD_CREATE, nullptr, 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return RECORD_NET_HttpServer() != nullptr; }));
    // The new server may listen on another port. Without this the next Get would go to the old
    // one.
    port_ = QOR_HttpGetPort(RECORD_NET_HttpServer());
    EXPECT_EQ(Get("/verifypassword?password=90417362").code, 200);
    EXPECT_EQ(log_.Text().find("Session finished"), std::string::npos);
    // A second start finds the thread.
    QOR_HTTP_CONFIG cfg;
    // The port 80 in this configuration has no effect: the start reports success and leaves the
    // running server in place, as the unchanged pointer shows.
    RECORD_NET_HttpDefaultConfig(&cfg, 80, "/mnt/mmc", 60000);
    QOR_HTTP* const server = RECORD_NET_HttpServer();
    EXPECT_EQ(RECORD_NET_HttpStart(&cfg), 0);
    EXPECT_EQ(RECORD_NET_HttpServer(), server);
}

}  // namespace
