// The phone's live view and recorded-video paths through curl, with the test
// as the supervisor: what each sends and in which record/live state, the
// request block the stream is started with (the session's client, never the
// one the phone names), the streaming thread's result as the answer, the
// VOD flag, and the bound on the wait for recording to restart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_fixture.h"
#include "ipc_ids.h"
#include "network_info.h"
#include "record_net.h"

namespace {

using httptest::ApiTest;
using httptest::Int32;
using httptest::Reply;

// Turns the raw payload back into the block. A wrong size is reported but does not stop the test:
// the copy is limited to the smaller size and the rest stays zero, so nothing is read past the
// vector. EXPECT is used because gtest's ASSERT macros need a function that returns void.
NETWORK_INFO BlockOf(const std::vector<uint8_t>& payload)
{
    NETWORK_INFO b;
    std::memset(&b, 0, sizeof b);
    EXPECT_EQ(payload.size(), sizeof b);
    std::memcpy(&b, payload.data(), payload.size() < sizeof b ? payload.size() : sizeof b);
    return b;
}

const char* const kName = "20230101_120000_INF_1.avi";

// Tests start logged in, with recording running, no messages noted and a supervisor that reports
// success for the starts and stops of both streams. A test that needs a failure or silence sets
// another answer for the same id.
class HttpStream : public ApiTest {
protected:
    void SetUp() override
    {
        // The order counts: the login comes after the base set-up, and the clearing comes last
        // because the login itself sends a message to the supervisor.
        ApiTest::SetUp();
        Login();
        supervisor_->Clear();
        // The streaming thread's result for the starts and stops.
        for (int id : {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START, IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP,
                       IPC_MSG_ID_TARSK_NETWORK_VOD_START, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP})
            supervisor_->SetAnswer(id, IPC_MSG_ID_HTTPD_POSTSTATUS, Int32(0));
    }
    // Waits for at least n messages and returns all that came. It is meant for requests answered
    // before the supervisor has seen them. The wait's result is not checked: after a time-out the
    // shorter list is returned and the caller's comparison fails, showing what did arrive.
    std::vector<int> Requests(size_t n)
    {
        bbtest::WaitFor([&] { return supervisor_->Ids().size() >= n; });
        return supervisor_->Ids();
    }
};

TEST_F(HttpStream, ALiveStartWithoutMountPortOrChannelSendsNothing)
{
    // Both states are tried because a valid start with recording stopped restarts recording first.
    // The parameters therefore have to be checked before that step.
    for (int state : {RECORD_NET_STATE_RECORDING, RECORD_NET_STATE_STOPPED}) {
        RECORD_NET_SetState(state);
        // One required value is left out at a time: the mount, the port, then the channel.
        for (const char* query : {"/startliveview?port=8554&video=1", "/startliveview?mount=live&video=1",
                                  "/startliveview?mount=live&port=8554"}) {
            EXPECT_EQ(Get(query).code, 400) << query;
        }
        EXPECT_EQ(RECORD_NET_GetState(), state) << "recording is not restarted for a request that fails";
    }
    // The missing mount is logged as empty. Audio is not required and counts as 0 when absent.
    EXPECT_NE(log_.Text().find("mount() port(8554) video(1) audio(0)"), std::string::npos) << log_.Text();
    EXPECT_TRUE(supervisor_->Ids().empty());
}

TEST_F(HttpStream, ALiveStartWithRecordingStoppedRestartsItFirst)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    const Reply r = Get("/startliveview?port=8554&mount=live&video=1&audio=1&ipaddress=10.1.2.3");
    EXPECT_EQ(r.code, 200) << r.body;
    const std::vector<int> expected = {IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST,
                                       IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START};
    // No wait is needed: the HTTP answer depends on the result of the live start, so both messages
    // have been received by then. Recording comes first in the list.
    EXPECT_EQ(supervisor_->Ids(), expected);
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST), Int32(0));
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_RECORDING);

    const NETWORK_INFO b = BlockOf(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START));
    EXPECT_STREQ(b.streamIp, "127.0.0.1") << "the session's client";
    EXPECT_EQ(b.streamPort, 8554);
    EXPECT_STREQ(b.interfaceName, "wlan0");
    EXPECT_STREQ(b.mountName, "live");
    EXPECT_EQ(b.videoChannel, 1);
    EXPECT_EQ(b.audio, 1);
    // A live view has no file behind it, so the folder stays an empty string; the recorded video
    // fills it.
    EXPECT_EQ(b.folder[0], 0);
    EXPECT_NE(log_.Text().find("ipaddress 10.1.2.3 is not the session's client 127.0.0.1, ignored"), std::string::npos);
}

TEST_F(HttpStream, TheStreamingThreadsResultIsTheAnswer)
{
    // Replaces the success set in SetUp. A result of -1 becomes 500 for the phone, and 0 becomes
    // 200.
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START, IPC_MSG_ID_HTTPD_POSTSTATUS, Int32(-1));
    EXPECT_EQ(Get("/startliveview?port=8554&mount=live&video=1").code, 500);
    EXPECT_NE(log_.Text().find("LIVE Start IPC Error(-1)"), std::string::npos);
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START}) << "recording ran";

    supervisor_->Clear();
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_HTTPD_POSTSTATUS, Int32(-1));
    EXPECT_EQ(Get("/stopliveview").code, 500);
    EXPECT_NE(log_.Text().find("LIVE Stop IPC Error(-1)"), std::string::npos);
    // A failed stop does not count as done: the next request sends the stop again, which is why
    // the list below holds it twice.
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_HTTPD_POSTSTATUS, Int32(0));
    EXPECT_EQ(Get("/stopliveview").code, 200);
    const std::vector<int> stops = {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP};
    EXPECT_EQ(supervisor_->Ids(), stops);

    // Without recording there is no live view to stop.
    supervisor_->Clear();
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    EXPECT_EQ(Get("/stopliveview").code, 200);
    EXPECT_TRUE(supervisor_->Ids().empty());
}

TEST_F(HttpStream, ARestartThatTimesOutLeavesRecordingStopped)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    // Answer id 0 keeps the supervisor silent, so the request runs into its bound of 10 s and the
    // test takes about that long. The phone gets 504, apart from the 500 of a reported failure.
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, 0);  // never answered
    EXPECT_EQ(Get("/startliveview?port=8554&mount=live&video=1").code, 504);
    // The live start is not sent once the restart has timed out.
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST});
    // The state decides whether a live start restarts recording first. Left at recording, it would
    // make the next start skip a restart that is still needed.
    EXPECT_EQ(RECORD_NET_GetState(), RECORD_NET_STATE_STOPPED) << "no request leaves the start half done";
    EXPECT_NE(log_.Text().find("recording did not start within 10 s"), std::string::npos);
}

TEST_F(HttpStream, TheChangesArePassedOnWithoutWaiting)
{
    // SetUp gives no answer for these two messages, and the requests succeed all the same. The 200
    // can thus come before the supervisor has the messages, and Requests(2) waits for them.
    EXPECT_EQ(Get("/changeliveview?video=2").code, 200);
    EXPECT_EQ(Get("/changevtrack?track=3").code, 200);
    const std::vector<int> expected = {IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE,
                                       IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK};
    EXPECT_EQ(Requests(2), expected);
    const std::vector<uint8_t> change = supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE);
    // The expected block is built as bytes: zero throughout except for the 2 at offset 272, where
    // video=2 ends up. This ties the test to the layout of NETWORK_INFO; a field moved or resized
    // ahead of that offset breaks it.
    std::vector<uint8_t> want(sizeof(NETWORK_INFO), 0);
    want[272] = 2;
    EXPECT_EQ(change, want) << "only the channel";
    // The track travels as a bare 32-bit number, not in a block.
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK), Int32(3));

    supervisor_->Clear();
    EXPECT_EQ(Get("/changeliveview").code, 400);
    EXPECT_EQ(Get("/changevtrack").code, 400);
    EXPECT_NE(log_.Text().find("No 'track' value given!"), std::string::npos);
    EXPECT_TRUE(supervisor_->Ids().empty());
}

TEST_F(HttpStream, ARecordedVideoStartsOnlyWithRecordingStoppedAndOnlyOnce)
{
    const std::string query =
        std::string("/startrecordvod?path=/mnt/mmc/INF&name=") + kName + "&port=8555&mount=vod&video=1";
    // Recording still runs after SetUp. The request is complete, so the 409 comes from the state
    // alone.
    EXPECT_EQ(Get(query).code, 409);
    EXPECT_NE(log_.Text().find("Recording now! Stop recording first!"), std::string::npos);

    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    // A folder outside the card, a name that climbs out of a valid folder, and no name at all.
    // Recording is stopped beforehand so that it cannot be the reason for the refusal.
    for (const char* bad : {"/startrecordvod?path=/etc&name=passwd&port=8555&mount=vod&video=1",
                            "/startrecordvod?path=/mnt/mmc/INF&name=../../etc/passwd&port=8555&mount=vod&video=1",
                            "/startrecordvod?path=/mnt/mmc/INF&port=8555&mount=vod&video=1"})
        EXPECT_EQ(Get(bad).code, 400) << bad;
    EXPECT_TRUE(supervisor_->Ids().empty());

    ASSERT_EQ(Get(query).code, 200);
    // Unlike a live start, this one does not restart recording: the start of the video is the
    // single message sent.
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_VOD_START});
    const NETWORK_INFO b = BlockOf(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_VOD_START));
    EXPECT_STREQ(b.streamIp, "127.0.0.1");
    EXPECT_STREQ(b.folder, "/mnt/mmc/INF");
    EXPECT_STREQ(b.fileName, kName);
    EXPECT_STREQ(b.mountName, "vod");
    EXPECT_EQ(b.streamPort, 8555);
    // The flag is set once the streaming thread has reported success. While it is 1 a further
    // start gets 200 without a message, and a stop sends one and sets it back to 0.
    EXPECT_EQ(RECORD_NET_GetVod(), 1);
    EXPECT_NE(log_.Text().find(std::string("startrecordvod - /mnt/mmc/INF/") + kName + ", video:1, audio:0"),
              std::string::npos);

    // A second start finds one running and sends nothing.
    supervisor_->Clear();
    EXPECT_EQ(Get(query).code, 200);
    EXPECT_TRUE(supervisor_->Ids().empty());

    EXPECT_EQ(Get("/stoprecordvod").code, 200);
    EXPECT_EQ(supervisor_->Ids(), std::vector<int>{IPC_MSG_ID_TARSK_NETWORK_VOD_STOP});
    EXPECT_EQ(RECORD_NET_GetVod(), 0);
    supervisor_->Clear();
    EXPECT_EQ(Get("/stoprecordvod").code, 200) << "none runs";
    EXPECT_TRUE(supervisor_->Ids().empty());
}

TEST_F(HttpStream, AFailedRecordedVideoStartKeepsTheFlag)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    supervisor_->SetAnswer(IPC_MSG_ID_TARSK_NETWORK_VOD_START, IPC_MSG_ID_HTTPD_POSTSTATUS, Int32(-1));
    const std::string query =
        std::string("/startrecordvod?path=/mnt/mmc/INF&name=") + kName + "&port=8555&mount=vod&video=1";
    EXPECT_EQ(Get(query).code, 500);
    EXPECT_NE(log_.Text().find("VOD Start IPC Error(-1)"), std::string::npos);
    // The flag keeps its value from before the request, here 0. If it were set in spite of the
    // failure, the next start would answer 200 with no stream running.
    EXPECT_EQ(RECORD_NET_GetVod(), 0);
}

TEST_F(HttpStream, TheSessionsEndStopsTheRecordedVideo)
{
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    ASSERT_EQ(Get(std::string("/startrecordvod?path=/mnt/mmc/INF&name=") + kName + "&port=8555&mount=vod&video=1").code,
              200);
    // Makes sure that the 0 at the end is a change and not the value the test began with.
    ASSERT_EQ(RECORD_NET_GetVod(), 1);
    // Ends the session without /stoprecordvod, so the flag has to be cleared by the session's own
    // end.
    ASSERT_EQ(Get("/keepalive?timeout=0").code, 200);
    // The session's end goes on after the HTTP answer. The start request is the last message it
    // sends, so this and the state are awaited before the flag is read.
    ASSERT_TRUE(bbtest::WaitFor([&] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST); }));
    ASSERT_TRUE(bbtest::WaitFor([] { return RECORD_NET_GetState() == RECORD_NET_STATE_RECORDING; }));
    EXPECT_EQ(RECORD_NET_GetVod(), 0) << "a later start must not take the stopped stream for a running one";
}

}  // namespace
