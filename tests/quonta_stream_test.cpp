// The recorder's streaming thread over the host pipeline's RTSP server, in
// this process: the stream commands of type 8000 with their traces and their
// 7009 results; the live stream of the capture as ffprobe and ffmpeg see it,
// gone after the stop; a recorded file at its own pace and its video track
// switched; a client of another address refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "media_files.h"
#include "network_info.h"
#include "record_net.h"
#include "rtsp_tools.h"
#include "sandbox.h"
#include "zevbb.h"
#include "zevbb_host.h"

namespace {

const char* const kRecording = "/mnt/mmc/INF/20240301_101500_INF_1.avi";

// The streaming traces, before any thread runs.
const bool kTraces = setenv("BB_DEBUG_RECORD_NET", "2", 1) == 0 && setenv("BB_DEBUG_ZEVBB", "1", 1) == 0;

NETWORK_INFO Block(int port, const char* mount, int video, const char* client = "127.0.0.1")
{
    NETWORK_INFO b;
    std::memset(&b, 0, sizeof b);
    std::snprintf(b.streamIp, sizeof b.streamIp, "%s", client);
    b.streamPort = port;
    std::snprintf(b.interfaceName, sizeof b.interfaceName, "wlan0");
    std::snprintf(b.mountName, sizeof b.mountName, "%s", mount);
    b.videoChannel = video;
    return b;
}

NETWORK_INFO VodBlock(int port, const char* folder, const char* name, int video = 1)
{
    NETWORK_INFO b = Block(port, "vod", video);
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.fileName, sizeof b.fileName, "%s", name);
    return b;
}

IPC_MSG Message(int id, const void* data, int len)
{
    IPC_MSG m;
    IPCMessageFill(&m, IPC_MSG_TYPE_STREAMER, id, data, len);
    return m;
}

TEST(StreamBlock, OnlyTheBytesTheMessageCarriesEveryTextTerminated)
{
    ASSERT_TRUE(kTraces);
    bbtest::LogCapture log;
    RECORD_NET_SetStreamProtocol(RECORD_NET_PROTOCOL_RTSP);
    const NETWORK_INFO full = Block(8554, "live", 2);
    IPC_MSG m = Message(IPC_MSG_ID_STREAMER_STARTLIVE, &full, sizeof full);
    // An earlier, longer message left its bytes in the buffer.
    std::memset(m.payload + 100, 0xaa, sizeof m.payload - 100);
    m.length = 100;
    NETWORK_INFO b;
    RECORD_NET_StreamRequestBlock(&m, "IPC_MSG_ID_STREAMER_STARTLIVE", &b);
    EXPECT_NE(log.Text().find("IPC_MSG_ID_STREAMER_STARTLIVE: IPC size mismatch! (100 != 480)"), std::string::npos);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 100; i < sizeof b; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
    ZEVBB_STREAM_CONTROL c;
    RECORD_NET_StreamLiveControl(b, &c);
    EXPECT_EQ(c.command, ZEVBB_STREAM_LIVE);
    EXPECT_STREQ(c.mount, "live");
    EXPECT_EQ(c.port, 8554);
    EXPECT_STREQ(c.interface, "wlan0");
    EXPECT_STREQ(c.client, "127.0.0.1");
    EXPECT_EQ(c.protocol, RECORD_NET_PROTOCOL_RTSP);
    EXPECT_EQ(c.liveIndex, 0) << "the channel lies past the payload";

    const struct {
        int video;
        int channel;
        int index;
    } channels[] = {{0, 0, 0}, {1, 1, 0}, {3, 3, 2}, {-2, 0xfe, 0}};
    for (const auto& row : channels) {
        const NETWORK_INFO in = Block(8554, "live", row.video);
        m = Message(IPC_MSG_ID_STREAMER_STARTLIVE, &in, sizeof in);
        RECORD_NET_StreamRequestBlock(&m, "x", &b);
        RECORD_NET_StreamLiveControl(b, &c);
        EXPECT_EQ(c.liveChannel, row.channel) << row.video;
        EXPECT_EQ(c.liveIndex, row.index) << row.video;
    }

    // Texts that fill their fields end within them.
    NETWORK_INFO unterminated;
    std::memset(&unterminated, 'x', sizeof unterminated);
    m = Message(IPC_MSG_ID_STREAMER_STARTVOD, &unterminated, sizeof unterminated);
    RECORD_NET_StreamRequestBlock(&m, "x", &b);
    EXPECT_EQ(std::strlen(b.streamIp), sizeof b.streamIp - 1);
    EXPECT_EQ(std::strlen(b.mountName), sizeof b.mountName - 1);
    EXPECT_EQ(std::strlen(b.interfaceName), sizeof b.interfaceName - 1);
    EXPECT_EQ(std::strlen(b.folder), sizeof b.folder - 1);
    EXPECT_EQ(std::strlen(b.fileName), sizeof b.fileName - 1);
}

// The streaming thread on a pipeline of this process, the test reading the
// results the thread sends to the HTTP side.
class StreamThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        IPCMessageInit(0, "quonta");
        RECORD_NET_SetStreamProtocol(RECORD_NET_PROTOCOL_RTSP);
        ZEVBB_HOST_OPTIONS o;
        ZEVBB_HostDefaultOptions(&o);
        o.width = 256;
        o.height = 144;
        ZEVBB_HostSetOptions(&o);
        ZEVBB_CONFIG config{};
        handle_ = ZEVBB_Init(&config);
        ASSERT_NE(handle_, nullptr);
        ASSERT_EQ(RECORD_NET_StreamStart(handle_), 0);
    }
    void TearDown() override
    {
        RECORD_NET_StreamStop();
        if (handle_) ZEVBB_Deinit(handle_);
        ZEVBB_HostSetOptions(nullptr);
        IPCMessageDeinit();
    }

    void Send(int id, const void* data = nullptr, int len = 0)
    {
        IPC_MSG m = Message(id, data, len);
        ASSERT_EQ(IPCMessageSend(&m), 1);
    }
    // The next result the thread reports; false when none comes.
    bool Result(int32_t* status, int timeoutMs = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            IPC_MSG m;
            if (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_HTTPD, 100) < 1) continue;
            if (m.id != IPC_MSG_ID_HTTPD_POSTSTATUS) continue;
            std::memcpy(status, m.payload, sizeof *status);
            return true;
        }
        return false;
    }
    int Run(const std::vector<std::string>& args, std::string* out)
    {
        const std::string program = args.front();
        return box_.run(program, std::vector<std::string>(args.begin() + 1, args.end()), out);
    }
    std::string Url(int port, const char* mount) { return "rtsp://127.0.0.1:" + std::to_string(port) + "/" + mount; }
    int Decode(const std::string& url, double seconds, std::string* messages)
    {
        return bbtest::DecodeRtspFrames(box_, url, seconds, messages);
    }

    bbtest::Sandbox box_;
    bbtest::LogCapture log_;
    ZEVBB_HANDLE handle_ = nullptr;
};

TEST_F(StreamThread, CommandsTraceAndReportTheirResults)
{
    const NETWORK_INFO live = Block(bbtest::FreeLoopbackPort(), "live", 1);
    NETWORK_INFO listed = VodBlock(bbtest::FreeLoopbackPort(), "/mnt/mmc/INF", "20240301_101500_INF_1.avi");
    listed.fileListHandle = 0x1234;
    const NETWORK_INFO passwd = VodBlock(bbtest::FreeLoopbackPort(), "/etc", "passwd");
    const NETWORK_INFO climbing = VodBlock(bbtest::FreeLoopbackPort(), "/mnt/mmc/INF", "../../../etc/passwd");
    const NETWORK_INFO missing = VodBlock(bbtest::FreeLoopbackPort(), "/mnt/mmc/INF", "20240301_101500_INF_1.avi");
    const int16_t shortTrack = 2;
    const int none = 99;
    const struct {
        const char* what;
        int id;
        const void* data;
        int len;
        bool fault;  // sim/media/stream_fail
        int report;  // 7009 status, or none
        const char* trace;
    } rows[] = {
        {"unknown id", 8005, nullptr, 0, false, none, "bbStreamingMsgProc: Unknown IPC msg(1F45) received."},
        {"short track", IPC_MSG_ID_STREAMER_CHANGEVODTRACK, &shortTrack, 2, false, none,
         "IPC_MSG_ID_STREAMER_CHANGEVODTRACK: IPC size mismatch! (2 != 4)"},
        {"stop, nothing runs", IPC_MSG_ID_STREAMER_STOPLIVE, nullptr, 0, false, 0, nullptr},
        {"failing stop", IPC_MSG_ID_STREAMER_STOPVOD, nullptr, 0, true, -1, "Streamer stop error"},
        {"live without capture", IPC_MSG_ID_STREAMER_STARTLIVE, &live, sizeof live, false, -1, "LIVE start fail"},
        {"VOD of /etc/passwd", IPC_MSG_ID_STREAMER_STARTVOD, &passwd, sizeof passwd, false, -1, "VOD start fail"},
        {"VOD climbing out", IPC_MSG_ID_STREAMER_STARTVOD, &climbing, sizeof climbing, false, -1, "VOD start fail"},
        {"VOD of a file list", IPC_MSG_ID_STREAMER_STARTVOD, &listed, sizeof listed, false, -1,
         "VOD with a file list (4660) is not served"},
        {"VOD of a missing file", IPC_MSG_ID_STREAMER_STARTVOD, &missing, sizeof missing, false, -1, "VOD start fail"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log_.Take();
        if (row.fault) box_.write("/sim/media/stream_fail", "");
        Send(row.id, row.data, row.len);
        // A stop behind it: its result follows the row's own, if any.
        Send(IPC_MSG_ID_STREAMER_STOPLIVE);
        int32_t status = 1;
        if (row.report != none) {
            ASSERT_TRUE(Result(&status));
            EXPECT_EQ(status, row.report);
        }
        ASSERT_TRUE(Result(&status));
        EXPECT_EQ(status, 0) << "the stop behind it";
        if (row.trace) {
            EXPECT_NE(log_.Text().find(row.trace), std::string::npos) << log_.Text();
        }
    }
    EXPECT_FALSE(box_.exists("/sim/stream"));
}

TEST_F(StreamThread, TheLiveStreamCarriesTheCaptureUntilItStops)
{
    ASSERT_EQ(ZEVBB_PreviewStart(handle_), 0);
    const int port = bbtest::FreeLoopbackPort();
    const std::string url = Url(port, "live");
    int32_t status = 1;

    // A short start: what lies past its bytes is not read (the channel there
    // would be garbage), so channel 1 streams.
    NETWORK_INFO b = Block(port, "live", 1);
    b.videoChannel = 0;
    IPC_MSG m = Message(IPC_MSG_ID_STREAMER_STARTLIVE, &b, sizeof b);
    std::memset(m.payload + 100, 0xaa, sizeof m.payload - 100);
    m.length = 100;
    ASSERT_EQ(IPCMessageSend(&m), 1);
    ASSERT_TRUE(Result(&status));
    EXPECT_EQ(status, 0) << log_.Text();
    // A second start replaces it.
    b = Block(port, "live", 1);
    Send(IPC_MSG_ID_STREAMER_STARTLIVE, &b, sizeof b);
    ASSERT_TRUE(Result(&status));
    ASSERT_EQ(status, 0) << log_.Text();
    EXPECT_EQ(box_.read("/sim/stream"), url + "\n");

    std::string out;
    ASSERT_EQ(Run({"/usr/bin/ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-timeout", bbtest::kRtspTimeoutUs,
                   "-show_entries", "stream=codec_name,width,height", "-of", "default=noprint_wrappers=1", url},
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << out;
    EXPECT_NE(out.find("width=256"), std::string::npos) << out;
    EXPECT_NE(out.find("height=144"), std::string::npos) << out;
    std::string messages;
    EXPECT_GE(Decode(url, 3, &messages), 25);
    EXPECT_EQ(messages, "") << "a clean stream";

    Send(IPC_MSG_ID_STREAMER_STOPLIVE);
    ASSERT_TRUE(Result(&status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(box_.exists("/sim/stream"));
    EXPECT_NE(
        Run({"/usr/bin/ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-timeout", bbtest::kRtspTimeoutUs, url},
            &out),
        0);
}

TEST_F(StreamThread, AClientOfAnotherAddressIsRefused)
{
    ASSERT_EQ(ZEVBB_PreviewStart(handle_), 0);
    const int port = bbtest::FreeLoopbackPort();
    const NETWORK_INFO b = Block(port, "live", 1);
    Send(IPC_MSG_ID_STREAMER_STARTLIVE, &b, sizeof b);
    int32_t status = 1;
    ASSERT_TRUE(Result(&status));
    ASSERT_EQ(status, 0);
    // The first line of the server's answer to `copies` DESCRIBEs in a row from `from`.
    auto describe = [&](const char* from, int copies = 1) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << from;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
            std::string request;
            for (int k = 1; k <= copies; ++k)
                request += "DESCRIBE rtsp://127.0.0.1:" + std::to_string(port) +
                           "/live RTSP/1.0\r\nCSeq: " + std::to_string(k) + "\r\n\r\n";
            if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
                timeval tv{10, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                char buf[256];
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n > 0) answer.assign(buf, static_cast<size_t>(n));
            }
        }
        close(fd);
        return answer.substr(0, answer.find("\r\n"));
    };
    // Round after round: the server lets each other client go while that
    // client's request may be arriving, and goes on serving the admitted one.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string other = describe("127.0.0.2", 200);
        EXPECT_TRUE(other.empty() || other == "RTSP/1.0 403 Forbidden") << other;
        ASSERT_EQ(describe("127.0.0.1"), "RTSP/1.0 200 OK");
    }
}

TEST_F(StreamThread, ARecordingStreamsAtItsOwnPaceOnTheTrackAskedFor)
{
    // Ten seconds, two video tracks: red, then yellow.
    ASSERT_TRUE(bbtest::PutMedia(box_.root(), "dual.avi", kRecording));
    std::string out;
    ASSERT_EQ(Run({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "stream=nb_read_frames", "-of", "csv=p=0", box_.path(kRecording)},
                  &out),
              0);
    const int frames = std::atoi(out.c_str());
    ASSERT_GT(frames, 50);

    const int port = bbtest::FreeLoopbackPort();
    const NETWORK_INFO b = VodBlock(port, "/mnt/mmc/INF/", "20240301_101500_INF_1.avi");
    Send(IPC_MSG_ID_STREAMER_STARTVOD, &b, sizeof b);
    int32_t status = 1;
    ASSERT_TRUE(Result(&status));
    ASSERT_EQ(status, 0) << log_.Text();
    const std::string url = Url(port, "vod");
    EXPECT_EQ(box_.read("/sim/stream"), url + "\n");

    // Every frame's mean colour as ffmpeg decodes the stream.
    const std::string pixels = box_.path("/tmp/pixels.rgb");
    int rc = -1;
    std::string messages;
    const auto start = std::chrono::steady_clock::now();
    std::thread phone([&] {
        rc = Run({"/usr/bin/ffmpeg",
                  "-v",
                  "error",
                  "-rtsp_transport",
                  "tcp",
                  "-timeout",
                  bbtest::kRtspTimeoutUs,
                  "-i",
                  url,
                  "-vf",
                  "scale=1:1",
                  "-fps_mode",
                  "passthrough",
                  "-f",
                  "rawvideo",
                  "-pix_fmt",
                  "rgb24",
                  "-flush_packets",
                  "1",
                  "-y",
                  pixels},
                 &messages);
    });
    // A few frames in, the phone asks for the second track, then for a third
    // that is not there.
    const bool playing = bbtest::WaitFor([&] { return box_.read("/tmp/pixels.rgb").size() >= 3 * 10; });
    const int32_t two = 2, three = 3;
    Send(IPC_MSG_ID_STREAMER_CHANGEVODTRACK, &two, sizeof two);
    Send(IPC_MSG_ID_STREAMER_CHANGEVODTRACK, &three, sizeof three);
    phone.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(playing);
    EXPECT_EQ(rc, 0) << messages;
    const std::string rgb = box_.read("/tmp/pixels.rgb");
    const int got = static_cast<int>(rgb.size() / 3);
    // One frame per time stamp, the last possibly cut; a track change starts
    // the new track at its next key frame, so a few may be skipped there.
    EXPECT_GE(got, frames - 12) << got << " of " << frames;
    EXPECT_LE(got, frames);
    EXPECT_GE(seconds, 0.7 * frames / 10.0) << "sent at the file's pace, not at once";
    auto colour = [&](int i) {
        const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * i;
        return bbtest::ColourName(bbtest::Rgb{p[0], p[1], p[2]});
    };
    ASSERT_GT(got, 0);
    EXPECT_EQ(colour(0), "red");
    EXPECT_EQ(colour(got - 1), "yellow");
    EXPECT_NE(log_.Text().find("video track 3 missing, ignored"), std::string::npos);

    Send(IPC_MSG_ID_STREAMER_STOPVOD);
    ASSERT_TRUE(Result(&status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(box_.exists("/sim/stream"));
}

TEST_F(StreamThread, OnlyRtspIsOffered)
{
    uint8_t info[16];
    ASSERT_EQ(ZEVBB_StreamingGetInfo(handle_, info), 0);
    uint64_t bits;
    std::memcpy(&bits, info, sizeof bits);
    EXPECT_EQ(bits, 1u);
    ASSERT_EQ(ZEVBB_PreviewStart(handle_), 0);
    for (int protocol : {RECORD_NET_PROTOCOL_HLS, RECORD_NET_PROTOCOL_WEBRTC}) {
        RECORD_NET_SetStreamProtocol(protocol);
        const NETWORK_INFO b = Block(bbtest::FreeLoopbackPort(), "live", 1);
        Send(IPC_MSG_ID_STREAMER_STARTLIVE, &b, sizeof b);
        int32_t status = 0;
        ASSERT_TRUE(Result(&status));
        EXPECT_EQ(status, -1) << protocol;
        EXPECT_NE(log_.Text().find("protocol " + std::to_string(protocol) + " not offered"), std::string::npos);
    }
    EXPECT_FALSE(box_.exists("/sim/stream"));
}

}  // namespace
