// The phone's live view and recorded video through the real recorder: quonta
// records, driven by the test as the supervisor, which relays the phone's
// stream requests as the supervisor's network handling does (1182 -> 8000,
// 1184 -> 8001, 1188 -> 4059, 1189 -> 8003, 1183 -> 4057, 1185 -> 4001,
// 1186 -> 4002). curl is the phone, ffprobe and ffmpeg its player.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <json-c/json.h>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "http_fixture.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "rtsp_tools.h"
#include "sandbox.h"

namespace {

using httptest::Curl;
using httptest::Reply;

// Starts a recorder in a sandbox and checks, request by request, that it records, streams live
// video and plays back one of its own files. The test calls the recorder's HTTP port; the messages
// that result reach the queue of type 1000, where Relay's thread notes each id and passes the
// known requests on to the streamer or the recorder. Relay must therefore run for as long as
// requests are made, and the message queues must be set up before it and taken down after it. The
// 4000 ms file length goes into both the first start command and any later one that is relayed.
constexpr int kFileMs = 4000;

// The supervisor's part: every message of type 1000 is noted, the network
// requests are relayed on.
class Relay {
public:
    Relay() : thread_([this] { Run(); }) {}
    ~Relay()
    {
        // The loop checks this flag between receives, and each receive gives up after its timeout
        // of 50, so the join ends even when no message arrives.
        run_ = false;
        thread_.join();
    }
    // Answers for the whole time since construction or the last Clear, so a message that came
    // before the question still counts.
    bool Saw(int id)
    {
        std::lock_guard<std::mutex> lock(m_);
        for (int i : ids_)
            if (i == id) return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_);
        ids_.clear();
    }

private:
    static void Send(int type, int id, const void* data = nullptr, int len = 0)
    {
        IPC_MSG m;
        IPCMessageFill(&m, type, id, data, len);
        IPCMessageSend(&m);
    }
    void Run()
    {
        const QUONTA_INFO info = httptest::DriveInfo(kFileMs);
        while (run_) {
            IPC_MSG msg;
            // A result below 1 brings no message to relay; going round again is what lets the loop
            // notice that run_ was cleared.
            if (IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_TARSK, 50) < 1) continue;
            {
                // The lock covers only the note, so a slow send below does not hold up a test
                // thread polling Saw.
                std::lock_guard<std::mutex> lock(m_);
                ids_.push_back(msg.id);
            }
            switch (msg.id) {
                case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START:
                    Send(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STARTLIVE, msg.payload, msg.length);
                    break;
                case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP:
                    Send(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPLIVE);
                    break;
                // Start goes to the recorder while the matching stop goes to the streamer; live
                // view uses the streamer for both.
                case IPC_MSG_ID_TARSK_NETWORK_VOD_START:
                    Send(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_NETWORK_VOD_START, msg.payload, msg.length);
                    break;
                case IPC_MSG_ID_TARSK_NETWORK_VOD_STOP:
                    Send(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPVOD);
                    break;
                case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE:
                    Send(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_STRM_TYPE_CHANGE, msg.payload, msg.length);
                    break;
                case IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST:
                    Send(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_START, &info, sizeof info);
                    break;
                case IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST:
                    Send(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_STOP);
                    break;
                default:
                    break;
            }
        }
    }
    std::atomic<bool> run_{true};
    std::mutex m_;
    std::vector<int> ids_;
    // Declared last so that the flag, the mutex and the list exist before the thread starts using
    // them.
    std::thread thread_;
};

TEST(StreamUnit, ThePhoneWatchesLiveThenARecordingOfTheRecorder)
{
    // A write to a connection the other side has closed would otherwise end the whole test
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    bbtest::Sandbox box;
    IPCMessageInit(1, "tarsk");
    // The checks below rest on these values: the picture size ffprobe reports, and 10 frames a
    // second for the frame counts and the playing time.
    box.write("/sim/media/config", "width=256\nheight=144\nfps=10\n");
    const pid_t pid = box.start("quonta", {}, {"BB_HTTP_PORT=0", "BB_DEBUG_RECORD_NET=2", "BB_DEBUG_ZEVBB=1"});
    ASSERT_GT(pid, 0);
    {
        Relay supervisor;
        const QUONTA_INFO info = httptest::DriveInfo(kFileMs);
        bbtest::SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_START, &info, sizeof info);
        ASSERT_TRUE(bbtest::WaitFor([&] { return supervisor.Saw(IPC_MSG_ID_TARSK_ENCODING_STARTED); },
                                    std::chrono::seconds(20)))
            << box.log("quonta");
        const int http = httptest::HttpPort(box);
        ASSERT_GT(http, 0) << box.log("quonta");
        ASSERT_EQ(Curl(box, http, "/verifypassword?password=90417362").code, 200);
        // Long enough for a slow host: the session's end would stop the streams.
        ASSERT_EQ(Curl(box, http, "/keepalive?timeout=600").code, 200);

        // Live view while recording.
        const int port = bbtest::FreeLoopbackPort();
        const std::string live = "rtsp://127.0.0.1:" + std::to_string(port) + "/live";
        Reply r = Curl(box, http, "/startliveview?port=" + std::to_string(port) + "&mount=live&video=1");
        ASSERT_EQ(r.code, 200) << box.log("quonta");
        // Polled, because the reply may arrive before the stream is up.
        EXPECT_TRUE(bbtest::WaitFor([&] { return box.read("/sim/stream") == live + "\n"; })) << box.read("/sim/stream");
        std::string out;
        ASSERT_EQ(box.run("/usr/bin/ffprobe",
                          {"-v", "error", "-rtsp_transport", "tcp", "-timeout", bbtest::kRtspTimeoutUs, "-show_entries",
                           "stream=codec_name,width,height", "-of", "default=noprint_wrappers=1", live},
                          &out),
                  0)
            << out;
        // With the wrappers off, ffprobe prints bare key=value lines, so the three values are
        // matched as one run of text.
        EXPECT_NE(out.find("codec_name=h264\nwidth=256\nheight=144"), std::string::npos) << out;
        std::string messages;
        // Three seconds at 10 fps make 30 frames; 25 leaves room for a slow start.
        EXPECT_GE(bbtest::DecodeRtspFrames(box, live, 3, &messages), 25);
        EXPECT_EQ(messages, "");

        EXPECT_EQ(Curl(box, http, "/changeliveview?video=1").code, 200);
        EXPECT_TRUE(box.waitLog("quonta", "stream: live channel 1")) << "the channel change reaches the stream";

        EXPECT_EQ(Curl(box, http, "/stopliveview").code, 200);
        // Checked without waiting: the stream must already be gone when the stop request is
        // answered.
        EXPECT_FALSE(box.exists("/sim/stream"));
        EXPECT_NE(box.run("/usr/bin/ffprobe",
                          {"-v", "error", "-rtsp_transport", "tcp", "-timeout", bbtest::kRtspTimeoutUs, live}, &out),
                  0);

        // The phone stops recording and streams one of its recordings.
        ASSERT_EQ(Curl(box, http, "/setcommand?command=recstop").code, 200) << box.log("quonta");
        r = Curl(box, http, "/getfilelist?type=0&thumb=0");
        ASSERT_EQ(r.code, 200);
        json_object* list = json_tokener_parse(r.body.c_str());
        ASSERT_NE(list, nullptr) << r.body;
        json_object* files = json_object_object_get(list, "list");
        // With a single file, the first could be the one that the stop cut short.
        ASSERT_GE(json_object_array_length(files), 2u) << r.body;
        // The first file is a whole one.
        const std::string name =
            json_object_get_string(json_object_object_get(json_object_array_get_idx(files, 0), "filename"));
        // Frees the whole tree, including files, which is only borrowed from list; name is already
        // a copy.
        json_object_put(list);
        // Decodes the file to count its frames; the csv form leaves a bare number for atoi, which
        // gives 0 for other text and so fails the next check.
        ASSERT_EQ(box.run("/usr/bin/ffprobe",
                          {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=nb_read_frames", "-of", "csv=p=0", box.path("/mnt/mmc/INF/" + name)},
                          &out),
                  0);
        const int frames = std::atoi(out.c_str());
        // A whole file holds about 40 frames: 4000 ms at 10 fps.
        ASSERT_GE(frames, 30) << name;

        // A name that climbs out of the folder must be refused, even though the path itself is the
        // one accepted below.
        EXPECT_EQ(Curl(box, http, "/startrecordvod?path=/mnt/mmc/INF&name=../" + name).code, 400);
        const int vodPort = bbtest::FreeLoopbackPort();
        const std::string vod = "rtsp://127.0.0.1:" + std::to_string(vodPort) + "/vod";
        r = Curl(box, http,
                 "/startrecordvod?path=/mnt/mmc/INF&name=" + name + "&port=" + std::to_string(vodPort) +
                     "&mount=vod&video=1");
        ASSERT_EQ(r.code, 200) << box.log("quonta");
        const auto begin = std::chrono::steady_clock::now();
        const int got = bbtest::DecodeRtspFrames(box, vod, 0, &messages);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // One frame may be lost on the way, but the stream can never hold more than the file.
        EXPECT_GE(got, frames - 1) << messages;
        EXPECT_LE(got, frames);
        // For 40 frames the file lasts 4 s, so playback must take at least 2.8 s; a stream sent as
        // fast as possible would end sooner.
        EXPECT_GE(seconds, 0.7 * frames / 10) << "at the file's pace";
        EXPECT_EQ(Curl(box, http, "/stoprecordvod").code, 200);
        EXPECT_FALSE(box.exists("/sim/stream"));
    }
    // The recorder must handle SIGTERM and exit with 0; being killed by the signal would fail
    // WIFEXITED.
    const int status = box.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << box.log("quonta");
    // Comes after the inner block, whose end has joined the relay thread, so nothing here is still
    // receiving.
    IPCMessageDeinit();
}

}  // namespace
