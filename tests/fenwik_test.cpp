// The real player fenwik in a sandbox with a panel: this test plays the GUI
// (requests on type 3000, reports on type 2000) and reads the video layer.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "fenwik_info.h"
#include "ipc_ids.h"
#include "ipc_peer.h"
#include "ipc_service.h"
#include "media_files.h"
#include "recordings.h"
#include "sandbox.h"

namespace {

using bbtest::Contains;
using bbtest::LayerColour;
using bbtest::Sandbox;
using bbtest::WaitFor;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Report {
    int id = 0;
    FENWIK_INFO info{};
};

FENWIK_INFO Request(std::vector<std::string> paths, int speed = 1)
{
    FENWIK_INFO r;
    std::memset(&r, 0, sizeof r);
    for (size_t i = 0; i < paths.size() && i < FENWIK_CHANNELS; ++i)
        std::snprintf(r.filePath[i], FENWIK_PATH_SIZE, "%s", paths[i].c_str());
    r.playSpeed = speed;
    r.pipPos = 1;
    r.pipType = 0;
    return r;
}

// The player in a panel unit, and this test as its GUI.
class Fenwik : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : {"front.avi", "rear.avi", "split.avi", "minute.avi"})
            ASSERT_TRUE(bbtest::PutMedia(box_.root(), n, std::string("/mnt/mmc/INF/") + n));
        IPCMessageInit(0, "velmo");
        av_log_set_level(AV_LOG_ERROR);  // this test's own reads of the pictures
    }
    void TearDown() override
    {
        if (pid_ > 0 && box_.running(pid_)) box_.stop(pid_);
        IPCMessageDeinit();
    }
    void Start(const std::vector<std::string>& args = {})
    {
        pid_ = box_.start("fenwik", args, {"PLAY_TRACE=1", "BB_DEBUG_PLAYER=1", "BB_DEBUG_PLAYER_VP=0"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(WaitFor([&] { return Contains(Log(), "run IPC Player Thread"); })) << Log();
    }
    std::string Log() { return box_.log("fenwik"); }

    void Send(int id, const void* payload = nullptr, int length = 0)
    {
        bbtest::SendIpc(IPC_MSG_TYPE_FENWIK, id, payload, length);
    }
    void SendInt(int id, int32_t v) { Send(id, &v, sizeof v); }
    void Play(const FENWIK_INFO& r) { Send(IPC_MSG_ID_FENWIK_PLAY, &r, sizeof r); }

    // The next report `id` that `accept` takes; every report on the way is kept.
    bool Await(int id, Report* out = nullptr, const std::function<bool(const FENWIK_INFO&)>& accept = nullptr,
               milliseconds timeout = seconds(10))
    {
        return bbtest::ReceiveUntil(
            IPC_MSG_TYPE_VELMO,
            [&](const IPC_MSG& m) {
                Report r;
                r.id = m.id;
                std::memcpy(&r.info, m.payload, std::min<size_t>(sizeof r.info, size_t(std::max(m.length, 0))));
                EXPECT_EQ(m.length, FENWIK_INFO_SIZE) << m.id;
                seen_.push_back(r);
                if (r.id != id || (accept && !accept(r.info))) return false;
                if (out) *out = r;
                return true;
            },
            timeout, 50);
    }
    int Seen(int id) const
    {
        int n = 0;
        for (const Report& r : seen_) n += r.id == id ? 1 : 0;
        return n;
    }
    // Plays and waits for the start report and the first position report.
    void PlayAndAwait(const FENWIK_INFO& r)
    {
        Play(r);
        ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_START)) << Log();
        ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE)) << Log();
    }
    // The play since `t` at most, in ms: the player's clock runs no faster
    // than the wall clock, and the first picture at or after a new place
    // may come one picture (the test media's 100 ms) later.
    static long long PlayedSince(std::chrono::steady_clock::time_point t)
    {
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - t).count() + 1 + 100;
    }
    // Seeks and waits for a report from the new place: at least there, and
    // past it by no more than the play since the request. A busy host delays
    // the report, it does not move the place. Reports from before the seek
    // are not taken: this test's seeks go forward, or back by more than the
    // wait's bound. `seekSent_` keeps when the request went.
    void SeekTo(int ms)
    {
        seekSent_ = std::chrono::steady_clock::now();
        SendInt(IPC_MSG_ID_FENWIK_SEEK, ms);
        ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, nullptr, [&](const FENWIK_INFO& i) {
            return i.playTime >= ms && i.playTime <= ms + PlayedSince(seekSent_);
        })) << Log();
    }
    bool Shows(int x, int y, const std::string& colour, milliseconds timeout = seconds(5))
    {
        return WaitFor([&] { return LayerColour(box_.root(), x, y) == colour; }, timeout);
    }

    Sandbox box_{std::vector<std::string>{"--lcd"}};
    pid_t pid_ = -1;
    std::vector<Report> seen_;
    std::chrono::steady_clock::time_point seekSent_;
};

// --- start-up, reports, pause ------------------------------------------------------

TEST_F(Fenwik, TheCommandLineFilePlaysOnTheLayerAndReportsItsProgress)
{
    const std::string file = bbtest::RecordOnUnit(box_);
    ASSERT_FALSE(file.empty()) << box_.log("tarsk");
    const std::string name = file.substr(file.rfind('/') + 1);
    IPC_MSG stale;
    while (IPCMessageReceive(&stale, IPC_MSG_TYPE_VELMO, 1) > 0) {}  // what the supervisor told the GUI

    AVFormatContext* ic = nullptr;
    ASSERT_EQ(avformat_open_input(&ic, box_.path("/mnt/mmc/INF/" + name).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(avformat_find_stream_info(ic, nullptr), 0);
    const AVStream* st = ic->streams[0];
    const int lengthMs = int(av_rescale_q(st->duration, st->time_base, AVRational{1, 1000}));
    avformat_close_input(&ic);

    Start({"-f", "/mnt/mmc/INF/" + name});
    Report r;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_START, &r)) << Log();
    EXPECT_STREQ(r.info.version, "0.20");
    EXPECT_EQ(r.info.playStatus, 1);
    EXPECT_EQ(r.info.chNum, 1);
    EXPECT_EQ(r.info.chWidth[0], 320);
    EXPECT_EQ(r.info.totalTime, lengthMs);
    for (const auto& slot : r.info.filePath) EXPECT_EQ(slot[0], '\0') << "reports carry no paths";
    EXPECT_TRUE(Contains(Log(), "player filepath - /mnt/mmc/INF/" + name + ", type:0")) << Log();
    // About every second, the position grows.
    std::vector<int> times;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r)) << Log();
        times.push_back(r.info.playTime);
        EXPECT_EQ(r.info.totalTime, lengthMs);
    }
    EXPECT_LT(times[0], times[1]);
    EXPECT_LT(times[1], times[2]);
    EXPECT_GT(bbtest::LayerFrames(box_.root()), 0);

    // Pause holds the layer and the reported position; resume continues both.
    Send(IPC_MSG_ID_FENWIK_PAUSE);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_PAUSED, &r));
    EXPECT_EQ(r.info.playStatus, 2);
    ASSERT_TRUE(WaitFor([&] { return bbtest::LayerState(box_.root())["state"] == "paused"; }));
    const long long frames = bbtest::LayerFrames(box_.root());
    Report a, b;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &a));
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &b));
    EXPECT_EQ(a.info.playTime, b.info.playTime);
    EXPECT_EQ(b.info.playStatus, 2);
    EXPECT_EQ(bbtest::LayerFrames(box_.root()), frames);
    Send(IPC_MSG_ID_FENWIK_RESUME);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_RESUME, &r));
    EXPECT_EQ(r.info.playStatus, 1);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r, [&](const FENWIK_INFO& i) {
        return i.playTime > b.info.playTime;
    })) << Log();
    EXPECT_TRUE(WaitFor([&] { return bbtest::LayerFrames(box_.root()) > frames; }));
}

TEST_F(Fenwik, OptionsUsageAndTheClosingLinesOfATerm)
{
    std::string out;
    EXPECT_EQ(box_.run("fenwik", {"-H"}, &out, {"PLAY_TRACE=1"}), 0);
    for (const char* line : {" Zurirevo Player Info\n", " Version - 0.20\n", "Usage: ./fenwik [OPTION] [FILE]\n",
                             "-s [-4(REW)~4(FF)]  : play Speed\n", "-z [0(1X)~2(4X)]   : zoom Step\n",
                             "-c [2,3]             : play channel. 2 - front, 3 - rear\n"})
        EXPECT_TRUE(Contains(out, line)) << line << out;
    // Without PLAY_TRACE the player prints nothing.
    EXPECT_EQ(box_.run("fenwik", {"-H"}, &out), 0);
    EXPECT_FALSE(Contains(out, "Usage")) << out;

    Start({"-s", "3",  "-z", "1",  "-x", "10", "-y", "20", "-w", "30",
           "-h", "40", "-d", "50", "-e", "60", "-c", "3",  "-t", "9"});
    for (const char* line :
         {"player playSpeed - 3\n", "player zoom Step - 1\n", "player zoom OffsetX - 10\n",
          "player zoom OffsetY - 20\n", "player zoom srcwidth - 30\n", "player zoom srcheight - 40\n",
          "player zoom dstwidth - 50\n", "player zoom dstheight - 60\n", "player pipType - 3\n",
          "IPC Player Interface - create ok"})
        EXPECT_TRUE(WaitFor([&] { return Contains(Log(), line); })) << line << Log();  // the IPC thread prints too
    const int status = box_.stop(pid_, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string log = Log();
    for (const char* line : {"Fenwik Aborted by signal Terminated (15)..\n", "Fenwik SIGTERM..\n",
                             "player control msg : PLAYER_MSG_ID_SYSTEM_EXIT(0)\n", "IPC Player Destroy\n",
                             "            player terminated(0)        \n"})
        EXPECT_TRUE(Contains(log, line)) << line << log;
}

TEST_F(Fenwik, AMissingOrOverlongCommandLineFileEndsThePlayerWithThePlayError)
{
    const std::string longName = "/mnt/mmc/INF/" + std::string(60, 'x') + ".avi";
    for (const std::string& files : {std::string("/mnt/mmc/INF/none.avi"), longName}) {
        SCOPED_TRACE(files);
        Report r;
        const pid_t pid = box_.start("fenwik", {"-f", files}, {"PLAY_TRACE=1"});
        ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR, &r)) << Log();
        EXPECT_EQ(r.info.errorStatus, 1);
        EXPECT_EQ(r.info.playStatus, 0);
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(Contains(Log(), "No such file!")) << Log();
        EXPECT_TRUE(Contains(Log(), "player terminated(2103)")) << Log();
    }
}

// --- speed steps, end of file, requests the state refuses ---------------------------

TEST_F(Fenwik, FastForwardAndRewindMakeOneJumpAndReturnToNormalPlay)
{
    Start();
    PlayAndAwait(Request({"/mnt/mmc/INF/minute.avi"}));
    // Speed 4 at 10 s: one jump of 4 s half a second later, then speed 1.
    SeekTo(10000);
    SendInt(IPC_MSG_ID_FENWIK_FF, 4);
    Report r;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r)) << Log();
    EXPECT_EQ(r.info.playSpeed, 1);
    EXPECT_GE(r.info.playTime, 14000);
    EXPECT_LE(r.info.playTime, 14000 + PlayedSince(seekSent_)) << "one jump of 4 s";
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r));
    EXPECT_EQ(r.info.playSpeed, 1) << "normal play after the jump";

    // Speed -4 at 1 s: back to the start, reported, then normal play. (The
    // rewind counts from the last position the player read: from 1 s in it
    // reaches the start unless that reading is 3 s late.)
    SeekTo(1000);
    const auto rewound = std::chrono::steady_clock::now();
    SendInt(IPC_MSG_ID_FENWIK_REW, -4);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r)) << Log();
    EXPECT_EQ(r.info.playTime, 0);
    EXPECT_EQ(r.info.playSpeed, 1);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r));
    EXPECT_GT(r.info.playTime, 0);
    EXPECT_LE(r.info.playTime, PlayedSince(rewound)) << "playing on from the start";
    EXPECT_TRUE(Contains(Log(), "ipc msg : PLAYER_TIMER_ID_REW. play time is zero.")) << Log();

    // A play request with speed -2 starts a second before the end and jumps back 2 s.
    Send(IPC_MSG_ID_FENWIK_STOP);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_STOP, &r));
    EXPECT_EQ(r.info.playStatus, 0);
    const auto played = std::chrono::steady_clock::now();
    Play(Request({"/mnt/mmc/INF/minute.avi"}, -2));
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_START, &r)) << Log();
    EXPECT_EQ(r.info.playTime, 59000);
    EXPECT_EQ(r.info.playSpeed, -2);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r)) << Log();
    EXPECT_EQ(r.info.playSpeed, 1);
    EXPECT_GE(r.info.playTime, 56900);
    EXPECT_LE(r.info.playTime, 57000 + PlayedSince(played)) << "one jump of 2 s back";
}

TEST_F(Fenwik, TheEndOfTheFileIsReportedOncePerPlay)
{
    Start();
    PlayAndAwait(Request({"/mnt/mmc/INF/minute.avi"}));
    // Speed 2 at 58 s would pass the end: the play stops, 2101 once.
    SeekTo(58000);
    SendInt(IPC_MSG_ID_FENWIK_FF, 2);
    Report r;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE, &r)) << Log();
    EXPECT_EQ(r.info.playStatus, 0);
    EXPECT_TRUE(Contains(Log(), "ipc msg : PLAYER_TIMER_ID_FF. play time is over total time.")) << Log();
    Send(IPC_MSG_ID_FENWIK_CB_EOS);  // a late end of stream
    EXPECT_FALSE(Await(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE, nullptr, nullptr, milliseconds(800)));
    EXPECT_EQ(Seen(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE), 1);

    // The engine's own end comes once too (2 s before it: a position report
    // comes first even on a busy host).
    PlayAndAwait(Request({"/mnt/mmc/INF/rear.avi"}));
    SeekTo(8000);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE, &r, nullptr, seconds(5))) << Log();
    EXPECT_EQ(Seen(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE), 2);

    // A speed that overflows an int32 in ms still ends the play.
    PlayAndAwait(Request({"/mnt/mmc/INF/minute.avi"}));
    SendInt(IPC_MSG_ID_FENWIK_FF, 1 << 30);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE, &r)) << Log();
    EXPECT_EQ(r.info.playStatus, 0);
    EXPECT_EQ(Seen(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE), 3);
}

TEST_F(Fenwik, RequestsTheStateRefusesChangeNothingAndAreStillAnswered)
{
    Start();
    // Values outside their ranges are clamped.
    FENWIK_INFO q = Request({"/mnt/mmc/INF/front.avi"}, 7);
    q.zoom.step = 3;
    q.pipPos = 9;
    q.pipType = 20;
    Play(q);
    Report r;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_START, &r)) << Log();
    EXPECT_EQ(r.info.playSpeed, 1);
    EXPECT_EQ(r.info.zoom.step, 0);
    EXPECT_EQ(r.info.pipPos, 1);
    EXPECT_EQ(r.info.pipType, 2);
    EXPECT_EQ(r.info.errorStatus, 0);
    EXPECT_TRUE(Shows(240, 160, "red"));

    // A second play while a video plays, even of a missing file: answered
    // with 2097, the first play goes on.
    for (const char* other : {"/mnt/mmc/INF/rear.avi", "/mnt/mmc/INF/none.avi"}) {
        Play(Request({other}));
        ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_START, &r)) << Log();
        EXPECT_EQ(r.info.playStatus, 1) << other;
        EXPECT_EQ(r.info.errorStatus, 0) << other;
    }
    EXPECT_TRUE(Contains(Log(), "[ERROR] already playing status (type:0, stat:1). Stop first!")) << Log();
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r));
    EXPECT_GT(r.info.playTime, 0);
    EXPECT_EQ(LayerColour(box_.root(), 240, 160), "red");

    // Resume while playing: refused, still answered.
    Send(IPC_MSG_ID_FENWIK_RESUME);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_RESUME, &r));
    EXPECT_TRUE(Contains(Log(), "[ERROR] Video Play status is not pause. cant't resume.")) << Log();
    // A channel count outside 0..4 is refused; the supervisor's decoder
    // messages change nothing.
    SendInt(IPC_MSG_ID_FENWIK_CB_VTRACK, 100);
    Send(IPC_MSG_ID_FENWIK_DECODER_START);
    Send(IPC_MSG_ID_FENWIK_DECODER_STOP);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r));
    EXPECT_EQ(r.info.chNum, 1);
    EXPECT_EQ(r.info.playStatus, 1);
    EXPECT_TRUE(Contains(Log(), "channel count 100 is outside 0..4")) << Log();
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r));
    EXPECT_EQ(r.info.playStatus, 1);

    // A short payload is zero-filled: a one-byte seek goes to the start.
    Send(IPC_MSG_ID_FENWIK_SEEK, "\x01", 1);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_UPDATE, &r, [](const FENWIK_INFO& i) { return i.playTime < 1500; }));

    // A stopped play refuses moves; a missing file fails with errorStatus 1.
    Send(IPC_MSG_ID_FENWIK_STOP);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_STOP));
    SendInt(IPC_MSG_ID_FENWIK_SEEK, 1000);
    Play(Request({"/mnt/mmc/INF/front.avi", "/mnt/mmc/INF/none.avi"}));
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR, &r)) << Log();
    EXPECT_EQ(r.info.errorStatus, 1);
    EXPECT_TRUE(Contains(Log(), "[ERROR] Video Play status is already stop. cant't SEEK.")) << Log();
    EXPECT_TRUE(Contains(Log(), "[ERROR] /mnt/mmc/INF/none.avi No such file!")) << Log();
    // A path without its end inside the slot is no file.
    FENWIK_INFO unterminated = Request({});
    std::memset(unterminated.filePath[0], 'a', FENWIK_PATH_SIZE);
    Play(unterminated);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR, &r)) << Log();
    EXPECT_EQ(r.info.errorStatus, 1);
}

TEST_F(Fenwik, AStillRefusesPauseButIsAnswered)
{
    ASSERT_EQ(bbtest::RunQuiet({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "color=c=blue:s=320x180:d=0.1", "-frames:v", "1", box_.path("/mnt/mmc/still.JPG")}),
              0);
    Start();
    FENWIK_INFO q = Request({"/mnt/mmc/still.JPG"}, 3);
    q.playFileType = 1;
    Play(q);
    Report r;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_START, &r)) << Log();
    EXPECT_EQ(r.info.playFileType, 1);
    EXPECT_EQ(r.info.chNum, 1);
    EXPECT_EQ(r.info.playSpeed, 1);
    EXPECT_EQ(r.info.totalTime, 0);
    EXPECT_TRUE(Shows(240, 160, "blue"));
    Send(IPC_MSG_ID_FENWIK_PAUSE);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_PAUSED, &r));
    EXPECT_EQ(r.info.playStatus, 1);
    EXPECT_TRUE(Contains(Log(), "[ERROR] play file is not video. cant't Pause.")) << Log();
}

// --- layout, zoom, capture, frames ---------------------------------------------------

TEST_F(Fenwik, LayoutZoomCaptureAndFramesOnThePanel)
{
    Start();
    PlayAndAwait(Request({"/mnt/mmc/INF/front.avi", "/mnt/mmc/INF/rear.avi"}));
    EXPECT_TRUE(Shows(360, 80, "yellow")) << "the rear inset";
    EXPECT_TRUE(Shows(100, 250, "red"));
    SendInt(IPC_MSG_ID_FENWIK_PIP_TYPE, 1);
    EXPECT_TRUE(Shows(360, 80, "red")) << "layout 1: the front inset";
    EXPECT_TRUE(Shows(100, 250, "yellow"));
    SendInt(IPC_MSG_ID_FENWIK_PIP_TYPE, 0);
    EXPECT_TRUE(Shows(360, 80, "yellow"));

    // What is shown, captured.
    char path[256] = "/mnt/mmc/JPEG/capture.jpg";
    ASSERT_EQ(bbtest::RunQuiet({"mkdir", "-p", box_.path("/mnt/mmc/JPEG")}), 0);
    Send(IPC_MSG_ID_FENWIK_CAPTURE, path, int(std::strlen(path)) + 1);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_CAPTURE_SUCCESS)) << Log();
    AVFormatContext* ic = nullptr;
    ASSERT_EQ(avformat_open_input(&ic, box_.path("/mnt/mmc/JPEG/capture.jpg").c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(avformat_find_stream_info(ic, nullptr), 0);
    EXPECT_EQ(ic->streams[0]->codecpar->width, 480);
    EXPECT_EQ(ic->streams[0]->codecpar->height, 320);
    avformat_close_input(&ic);
    const char bad[] = "/mnt/mmc/NOFOLDER/capture.jpg";
    Send(IPC_MSG_ID_FENWIK_CAPTURE, bad, sizeof bad);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_CAPTURE_FAIL)) << Log();

    // Frames of a file: a 184-byte request is taken, a 380-byte one refused.
    uint8_t frame[380];
    std::memset(frame, 0, sizeof frame);
    std::strcpy(reinterpret_cast<char*>(frame), "/mnt/mmc/INF/front.avi");
    std::strcpy(reinterpret_cast<char*>(frame) + 80, "/mnt/mmc/JPEG/frame.jpg");
    const int32_t at = 6000, w = 160, h = 90;
    std::memcpy(frame + 160, &at, 4);
    std::memcpy(frame + 164, &w, 4);
    std::memcpy(frame + 168, &h, 4);
    Send(IPC_MSG_ID_FENWIK_THUMB, frame, 380);
    ASSERT_TRUE(WaitFor([&] { return Contains(Log(), "PLAYER_VP_GetThumbnail: Invalid argsize (380)"); })) << Log();
    EXPECT_FALSE(box_.exists("/mnt/mmc/JPEG/frame.jpg"));
    Send(IPC_MSG_ID_FENWIK_THUMB, frame, 184);
    EXPECT_TRUE(WaitFor([&] { return box_.read("/mnt/mmc/JPEG/frame.jpg").size() > 100; }));

    // Zoom on one file: its right half fills the display.
    Send(IPC_MSG_ID_FENWIK_STOP);
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_STOP));
    PlayAndAwait(Request({"/mnt/mmc/INF/split.avi"}));
    EXPECT_TRUE(Shows(100, 160, "red"));
    PLAYER_ZOOM_INFO z{};
    z.step = 1;
    z.x = 240;
    z.lw = 240;
    z.lh = 320;
    Send(IPC_MSG_ID_FENWIK_ZOOM, &z, sizeof z);
    EXPECT_TRUE(Shows(20, 160, "blue"));
    EXPECT_TRUE(Shows(460, 20, "blue"));
    // Leaving the zoom lays the channels out again, the whole picture back.
    z.step = 0;
    Send(IPC_MSG_ID_FENWIK_ZOOM_EXIT, &z, sizeof z);
    Send(IPC_MSG_ID_FENWIK_ZOOM, &z, sizeof z);
    EXPECT_TRUE(Shows(100, 160, "red"));
}

// --- failures -----------------------------------------------------------------------

TEST_F(Fenwik, AFileCutShortWhilePlayingEndsThePlayWithTheEngineError)
{
    ASSERT_TRUE(bbtest::PutMedia(box_.root(), "minute.avi", "/mnt/mmc/INF/cut.avi"));
    Start();
    PlayAndAwait(Request({"/mnt/mmc/INF/cut.avi"}));
    ASSERT_EQ(truncate(box_.path("/mnt/mmc/INF/cut.avi").c_str(), 200 * 1024), 0);
    Report r;
    ASSERT_TRUE(Await(IPC_MSG_ID_VELMO_PLAYER_PLAY_ERROR, &r, nullptr, seconds(60))) << Log();
    EXPECT_EQ(r.info.errorStatus, 2);
    EXPECT_EQ(r.info.playStatus, 0);
    EXPECT_EQ(Seen(IPC_MSG_ID_VELMO_PLAYER_END_OF_FILE), 0);
}

// --- with the supervisor ------------------------------------------------------------

TEST_F(Fenwik, TheSupervisorResetsThePlayerBeforeItStartsTheRecorder)
{
    Start();
    PlayAndAwait(Request({"/mnt/mmc/INF/rear.avi"}));
    EXPECT_TRUE(Shows(240, 160, "yellow"));
    const pid_t tarsk = box_.start(box_.path("/mnt/blackbox/bin/tarsk"));
    ASSERT_TRUE(WaitFor([&] { return Contains(Log(), "ipc msg : IPC_MSG_ID_FENWIK_RESET"); }, seconds(60)))
        << box_.log("tarsk") << Log();
    // The engine forgot its media: nothing is shown.
    EXPECT_TRUE(WaitFor([&] { return !box_.exists("/sim/lcd.video"); }));
    box_.stop(tarsk, SIGTERM, seconds(30));
    EXPECT_FALSE(box_.running(pid_)) << "the supervisor stops the player when it ends";
}

}  // namespace
