// The player's engine wrapper over the host playback engine: the layouts and
// the order in which windows reach the engine, what the media, seek, jump
// and frame requests hand it, and recordings of known colours played on the
// simulated panel's video layer.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ipc_ids.h"
#include "ipc_peer.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "media_files.h"
#include "player_vp.h"
#include "recordings.h"
#include "sandbox.h"
#include "zevplayer_host.h"

namespace {

using bbtest::Contains;
using bbtest::LayerColour;
using bbtest::Sandbox;
using bbtest::WaitFor;
using std::chrono::milliseconds;

// --- layouts -------------------------------------------------------------------

// One entry as the table writes it: F full screen, I the top right inset,
// the layer, h when hidden; "-" an entry left zero.
std::string Entry(const PIP_LAYOUT_ENTRY& e)
{
    // An empty entry is sorted out first, since it would otherwise match no window and read "?0h".
    // An inset on layer 2 reads "I2", and a hidden full screen on layer 3 reads "F3h".
    if (e.w == 0 && e.h == 0 && e.layer == 0 && !e.visible) return "-";
    std::string s;
    if (e.x == 0 && e.y == 0 && e.w == 480 && e.h == 320)
        s = "F";
    else if (e.x == 240 && e.y == 0 && e.w == 240 && e.h == 160)
        s = "I";
    else
        s = "?";
    s += std::to_string(e.layer);
    if (!e.visible) s += "h";
    return s;
}

// Joins the entries in index order, so the place in the string is the channel and the number is
// its layer. The array is handed over without being cleared: "-" appears only where PipLayout
// itself writes an empty entry.
std::string Layout(int count, int layout)
{
    PIP_LAYOUT_ENTRY e[PLAYER_VP_LAYOUT_ENTRIES];
    PipLayout(count, layout, e);
    std::string s;
    for (int i = 0; i < PLAYER_VP_LAYOUT_ENTRIES; ++i) s += (i ? " " : "") + Entry(e[i]);
    return s;
}

TEST(PlayerVpLayout, EveryCountAndLayoutGivesTheTablesWindows)
{
    struct Case {
        std::vector<int> layouts;
        const char* byCount[5];  // counts 1..5
    };
    // Each row lists layouts that give the same windows; the values -1, 14 and 100 fall in with
    // layout 0. A single channel gives "F2 F1" whatever the layout. In layout 3 with three
    // channels, "F1 F3 F2h" puts channel 1 on top, channel 0 at the bottom and hides channel 2.
    // Layout 10 fills a fourth entry even for two or three channels, which matters for the order
    // in which windows reach the engine.
    const std::vector<Case> cases = {
        {{0, 4, 9, 12, -1, 14, 100}, {"F2 F1 - - -", "F1 I2 - - -", "F1 I2 - - -", "F1 I2 - - -", "F1 I2 - - -"}},
        {{1, 5, 6}, {"F2 F1 - - -", "I2 F1 - - -", "I2 F1 - - -", "I2 F1 - - -", "I2 F1 - - -"}},
        {{8, 11, 13}, {"F2 F1 - - -", "I1 F2 - - -", "I1 F2 - - -", "I1 F2 - - -", "I1 F2 - - -"}},
        {{2}, {"F2 F1 - - -", "F2 F1 - - -", "F3 F1 F2 - -", "F4 F1 F3 F2 -", "F5 F1 F4 F3 F2"}},
        {{3}, {"F2 F1 - - -", "F1 F2 - - -", "F1 F3 F2h - -", "F1 F4 F2h F3h -", "F1 F5 F2h F3h F4h"}},
        {{7}, {"F2 F1 - - -", "F1 F2 - - -", "F1 F2 F3 - -", "F1 F2 F4 F3h -", "F1 F2 F5 F3h F2h"}},
        {{10}, {"F2 F1 - - -", "F1 F3 F2 F4 -", "F1 F3 F2 F4 -", "F1 F3 F2 F4 -", "F1 F4 F3 F5 F3"}},
    };
    for (const Case& c : cases)
        for (int layout : c.layouts)
            for (int count = 1; count <= 5; ++count)
                EXPECT_EQ(Layout(count, layout), c.byCount[count - 1]) << "count " << count << ", layout " << layout;
}

// --- calls reaching the engine --------------------------------------------------

class PlayerVp : public ::testing::Test {
protected:
    // The journal is switched on before the wrapper is set up, so it also covers what the set-up
    // asks of the engine. TearDown takes things down in the reverse order, with the engine gone
    // before the journal and the message service.
    void SetUp() override
    {
        setenv("BB_DEBUG_PLAYER_VP", "4", 1);
        IPCMessageInit(0, "test");
        ZEVPLAYER_HostJournal(true);
        ASSERT_EQ(PLAYER_VP_Init(), 1);
    }
    void TearDown() override
    {
        DeInit();
        ZEVPLAYER_HostJournal(false);
        IPCMessageDeinit();
        unsetenv("BB_DEBUG_PLAYER_VP");
    }
    // The journal's lines that start with `call`, from the last Init on.
    static std::vector<std::string> Calls(const std::string& call)
    {
        std::vector<std::string> out;
        for (const std::string& l : ZEVPLAYER_HostJournalLines())
            if (l.compare(0, call.size(), call) == 0) out.push_back(l);
        return out;
    }
    // Takes the engine's messages to the player up to `id`; false when it did not come.
    static bool AwaitEngine(int id, milliseconds timeout = std::chrono::seconds(10), int* seen = nullptr)
    {
        // Messages with other ids are taken off the queue and lost while this waits, so a test
        // must await events in the order in which they come. The wait ends at the first match, so
        // one call adds at most 1 to `seen`; counting repeats takes further calls with the same
        // counter.
        return bbtest::ReceiveUntil(
            IPC_MSG_TYPE_FENWIK,
            [&](const IPC_MSG& msg) {
                if (msg.id != id) return false;
                if (seen) ++*seen;
                return true;
            },
            timeout, 50);
    }

    Sandbox box_{false};
    bbtest::LogCapture log_;
};

TEST_F(PlayerVp, WindowsReachTheEngineTopFirstAsPrimary)
{
    struct Case {
        int count, layout;
        std::vector<std::string> calls;
    };
    // The numbers after the name are the entry, x, y, width, height, layer and visible flag. For
    // two channels in layout 0 the table gives "F1 I2": channel 1 has the higher layer, so it goes
    // first with primary=1 and channel 0 follows. With one channel in layout 5 the table's second
    // entry is not passed on. With no channels a single call with an empty window still goes out.
    const std::vector<Case> cases = {
        // Channel 0 full screen, channel 1 in the inset: the inset is on top.
        {2,
         0,
         {"SetDisplayDev 1 240 0 240 160 2 1 screen=480x320 ch=1 primary=1",
          "SetDisplayDev 0 0 0 480 320 1 1 screen=480x320 ch=0 primary=0"}},
        {2,
         1,
         {"SetDisplayDev 0 240 0 240 160 2 1 screen=480x320 ch=0 primary=1",
          "SetDisplayDev 1 0 0 480 320 1 1 screen=480x320 ch=1 primary=0"}},
        {1, 5, {"SetDisplayDev 0 0 0 480 320 2 1 screen=480x320 ch=0 primary=1"}},
        // Three channels: the top one, then the largest when it is another, then the rest.
        {3,
         2,
         {"SetDisplayDev 0 0 0 480 320 3 1 screen=480x320 ch=0 primary=1",
          "SetDisplayDev 1 0 0 480 320 1 1 screen=480x320 ch=1 primary=0",
          "SetDisplayDev 2 0 0 480 320 2 1 screen=480x320 ch=2 primary=0"}},
        // The top entry lies beyond the channels: passed with its empty window.
        {3,
         10,
         {"SetDisplayDev 3 0 0 0 0 0 0 screen=0x0 ch=0 primary=1",
          "SetDisplayDev 0 0 0 480 320 1 1 screen=480x320 ch=0 primary=0",
          "SetDisplayDev 1 0 0 480 320 3 1 screen=480x320 ch=1 primary=0",
          "SetDisplayDev 2 0 0 480 320 2 1 screen=480x320 ch=2 primary=0"}},
        {0, 0, {"SetDisplayDev 0 0 0 0 0 0 0 screen=0x0 ch=0 primary=1"}},
    };
    for (const Case& c : cases) {
        // Switching the journal on again starts it afresh, so the exact comparison below sees the
        // calls of this case alone.
        ZEVPLAYER_HostJournal(true);
        EXPECT_EQ(PLAYER_VP_SetDisplay(c.count, c.layout), 1);
        EXPECT_EQ(Calls("SetDisplayDev"), c.calls) << "count " << c.count << ", layout " << c.layout;
    }
}

TEST_F(PlayerVp, MediaBlockTakesTheGivenPathsInOrderAndAtMostFiveFiles)
{
    struct Case {
        std::vector<std::string> paths;
        int count;
        int still;
        const char* block;
        bool cutLine;
    };
    // A single file is repeated in all five slots, while several files fill the slots in order and
    // leave the rest empty. multidec is 1 once there is more than one file. A count of 6 is cut to
    // 5 with a log line, and as four paths at most can be given, the fifth slot stays empty.
    const std::vector<Case> cases = {
        {{"/a.avi", "", "", ""},
         1,
         0,
         "SetMedia count=1 multidec=0 still=0 paths=/a.avi|/a.avi|/a.avi|/a.avi|/a.avi",
         false},
        {{"/a.jpg", "", "", ""},
         1,
         1,
         "SetMedia count=1 multidec=0 still=1 paths=/a.jpg|/a.jpg|/a.jpg|/a.jpg|/a.jpg",
         false},
        // A gap among the paths does not drop a file.
        {{"/a.avi", "", "/b.avi", ""}, 2, 0, "SetMedia count=2 multidec=1 still=0 paths=/a.avi|/b.avi|||", false},
        {{"/a", "/b", "/c", "/d"}, 6, 0, "SetMedia count=5 multidec=1 still=0 paths=/a|/b|/c|/d|", true},
        {{"", "", "", ""}, 0, 0, "SetMedia count=0 multidec=0 still=0 paths=||||", false},
    };
    for (const Case& c : cases) {
        ZEVPLAYER_HostJournal(true);
        log_.Take();
        const char* paths[4] = {c.paths[0].c_str(), c.paths[1].c_str(), c.paths[2].c_str(), c.paths[3].c_str()};
        EXPECT_EQ(PLAYER_VP_SetMedia(paths, c.count, c.still), 0);
        EXPECT_EQ(Calls("SetMedia"), std::vector<std::string>{c.block});
        const std::string text = log_.Take();
        // Compared with the flag rather than just expected, so the line must also be absent in the
        // cases that stay within the limit.
        EXPECT_EQ(Contains(text, "[PLAYER VP] filenum(6) is over than ZEVPLAYER_MAX_TRACK(5)\n"), c.cutLine) << text;
        EXPECT_TRUE(Contains(text, "playerParam.media - multidec: ")) << text;
    }
}

TEST_F(PlayerVp, SeekPositionAndJumpMagnitudesReachTheEngine)
{
    ZEVPLAYER_HostJournal(true);
    PLAYER_VP_Seek(-5);
    PLAYER_VP_FF(1, -2000, 0);
    PLAYER_VP_Rewind(1, -3000, 0);
    PLAYER_VP_Rewind(1, 1500, 0);
    // The wrapper passes a seek position on as it is, even below zero, but hands jumps over as
    // magnitudes: -2000 becomes "Forward 2000", and a rewind gives the same form for -3000 and
    // 1500. The direction comes from the call and not from the sign.
    const std::vector<std::string> expected = {"Seek 1 -5", "Forward 2000", "Rewind 3000", "Rewind 1500"};
    std::vector<std::string> got;
    // One list is gathered over the three kinds of call, so that their order among each other is
    // checked too.
    for (const auto& l : ZEVPLAYER_HostJournalLines())
        if (!l.rfind("Seek", 0) || !l.rfind("Forward", 0) || !l.rfind("Rewind", 0)) got.push_back(l);
    EXPECT_EQ(got, expected);
    const std::string text = log_.Text();
    EXPECT_TRUE(Contains(text, "[PLAYER VP] Seek ++ (type:1, pos:-5)\n")) << text;
    EXPECT_TRUE(Contains(text, "[PLAYER VP] FF ++ (type:1, duration:-2000, sync:0)\n")) << text;
    // Nothing plays: the engine refuses, the wrapper says so.
    EXPECT_TRUE(Contains(text, "[PLAYER VP] Play - ZEVPLAYER_Seek error\n")) << text;
}

TEST_F(PlayerVp, FrameRequestsOfAnyOtherSizeThan184AreRefused)
{
    ASSERT_TRUE(bbtest::PutMedia(box_.root(), "front.avi", "/mnt/mmc/INF/front.avi"));
    // The buffer really has the 380 bytes that the first call claims, and it starts with a
    // complete request. The refusal can then come only from the size, as the same bytes passed as
    // 184 succeed below.
    uint8_t request[380];
    std::memset(request, 0, sizeof request);
    auto* r = reinterpret_cast<ZEVPLAYER_FRAME_REQUEST*>(request);
    std::strcpy(r->src, "/mnt/mmc/INF/front.avi");
    std::strcpy(r->dst, "/mnt/mmc/frame.jpg");
    r->ms = 7000;
    r->width = 160;
    r->height = 90;
    r->flag = 1;
    // Here 0 means refused and 1 means done, the reverse of PLAYER_VP_Seek or PLAYER_VP_Capture,
    // where 0 is success.
    EXPECT_EQ(PLAYER_VP_GetThumbnail(request, 380), 0);
    EXPECT_TRUE(Contains(log_.Text(), "[PLAYER VP] PLAYER_VP_GetThumbnail: Invalid argsize (380)\n")) << log_.Text();
    EXPECT_EQ(PLAYER_VP_GetThumbnail(nullptr, 184), 0);
    EXPECT_FALSE(box_.exists("/mnt/mmc/frame.jpg"));

    ZEVPLAYER_HostJournal(true);
    EXPECT_EQ(PLAYER_VP_GetThumbnail(request, 184), 1);
    // The flag byte is cleared before the engine sees the request.
    EXPECT_EQ(Calls("ExtractFrame"),
              std::vector<std::string>{"ExtractFrame /mnt/mmc/INF/front.avi /mnt/mmc/frame.jpg 7000 160x90 flag=0"});
    // The picture at 7 s (blue), at the size asked.
    const std::string jpeg = box_.path("/mnt/mmc/frame.jpg");
    AVFormatContext* ic = nullptr;
    // libavformat knows nothing of the sandbox root, so it gets the real path from box_.path. A
    // JPEG opens like a film with one video stream, which carries the picture's size.
    ASSERT_EQ(avformat_open_input(&ic, jpeg.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(avformat_find_stream_info(ic, nullptr), 0);
    EXPECT_EQ(ic->streams[0]->codecpar->width, 160);
    EXPECT_EQ(ic->streams[0]->codecpar->height, 90);
    avformat_close_input(&ic);
}

// The value for failure differs from call to call. PLAYER_VP_GetLen gives 1 on success and 0 here,
// while PLAYER_VP_GetPos gives 0 on success and 1 here. The engine's own functions, called with a
// null handle, all give -1.
TEST_F(PlayerVp, WithoutAnEngineEveryCallFails)
{
    DeInit();
    const char* paths[4] = {"/a.avi", "", "", ""};
    int ch = 0, len = 0, pos = 0;
    int32_t w[4] = {0}, h[4] = {0};
    log_.Take();
    EXPECT_EQ(PLAYER_VP_SetMedia(paths, 1, 0), -1);
    EXPECT_EQ(PLAYER_VP_GetMediaInfo(1, &ch, w, h, &len), 0);
    EXPECT_NE(PLAYER_VP_Play(1, 0, 1), 0);
    EXPECT_EQ(PLAYER_VP_GetLen(&len), 0);
    EXPECT_EQ(PLAYER_VP_GetPos(&pos), 1);
    EXPECT_NE(PLAYER_VP_Capture("/mnt/mmc/x.jpg", 70), 0);
    ZEVPLAYER_ZOOM z{};
    ZEVPLAYER_MEDIA_INFO info;
    ZEVPLAYER_HOST_STATS stats;
    for (int r :
         {ZEVPLAYER_Play(nullptr), ZEVPLAYER_Stop(nullptr, 0), ZEVPLAYER_Pause(nullptr), ZEVPLAYER_Resume(nullptr),
          ZEVPLAYER_Seek(nullptr, 1, 0), ZEVPLAYER_Forward(nullptr, 1), ZEVPLAYER_Rewind(nullptr, 1),
          ZEVPLAYER_Reset(nullptr), ZEVPLAYER_Zoom(nullptr, &z), ZEVPLAYER_GetMediaInfo(nullptr, 0, &info),
          ZEVPLAYER_Deinit(nullptr), ZEVPLAYER_HostGetStats(nullptr, &stats)})
        EXPECT_EQ(r, -1);
    ASSERT_EQ(PLAYER_VP_Init(), 1);  // for TearDown
}

// --- playing on the panel -----------------------------------------------------------

class PlayerVpPanel : public PlayerVp {
protected:
    void SetUp() override
    {
        PlayerVp::SetUp();
        bbtest::WritePanel(box_.root());
        // The tests tell the recordings apart by colour: front is red and later blue, rear is
        // yellow, split is red on the left and blue on the right, and dual holds a red and a
        // yellow track.
        for (const char* n : {"front.avi", "rear.avi", "split.avi", "dual.avi"})
            ASSERT_TRUE(bbtest::PutMedia(box_.root(), n, std::string("/mnt/mmc/INF/") + n));
    }
    // Sets the media and plays it as the player does; the channel count.
    int Play(std::vector<std::string> files, int layout)
    {
        files.resize(4);
        const char* paths[4] = {files[0].c_str(), files[1].c_str(), files[2].c_str(), files[3].c_str()};
        int count = 0;
        for (const auto& f : files) count += f.empty() ? 0 : 1;
        PLAYER_VP_SetMedia(paths, count, 0);
        int ch = 0, len = 0;
        int32_t w[4] = {0}, h[4] = {0};
        // The channel count for the play comes from the opened media and not from the number of
        // files: dual.avi is one file but gives two channels. This call therefore has to stand
        // between setting the media and playing.
        PLAYER_VP_GetMediaInfo(count, &ch, w, h, &len);
        EXPECT_EQ(PLAYER_VP_Play(ch, layout, 1), 0);
        return ch;
    }
    bool Shows(int x, int y, const std::string& colour, milliseconds timeout = std::chrono::seconds(5))
    {
        return WaitFor([&] { return LayerColour(box_.root(), x, y) == colour; }, timeout);
    }
    std::string State(const std::string& key) { return bbtest::LayerState(box_.root())[key]; }
};

TEST_F(PlayerVpPanel, PlaysAtItsTimestampsAndSeeksShowThePictureThere)
{
    ASSERT_EQ(Play({"/mnt/mmc/INF/front.avi"}, 0), 1);
    int len = 0;
    EXPECT_EQ(PLAYER_VP_GetLen(&len), 1);
    EXPECT_EQ(len, 10000);
    // The first picture at once (its latency is measured in bench/player_bench).
    EXPECT_TRUE(AwaitEngine(IPC_MSG_ID_FENWIK_CB_START)) << log_.Text();
    EXPECT_TRUE(Shows(240, 160, "red", std::chrono::seconds(2)));
    // The same fields as in the journal: channel 0, full screen, layer 2, visible. Layer 2 is what
    // the table gives a single channel in any layout.
    EXPECT_EQ(State("window0"), "0 0 0 480 320 2 1");

    ASSERT_EQ(PLAYER_VP_Seek(7000), 0);
    EXPECT_TRUE(Shows(240, 160, "blue", std::chrono::seconds(2)));
    int pos = 0;
    EXPECT_EQ(PLAYER_VP_GetPos(&pos), 0);
    EXPECT_GE(pos, 7000);
    EXPECT_TRUE(AwaitEngine(IPC_MSG_ID_FENWIK_PLAYUPDATE)) << "a seek is followed by a position event";

    // Pause holds the pictures and the clock, resume goes on.
    ASSERT_EQ(PLAYER_VP_Pause(), 0);
    // The counts below are taken once the state says paused; a picture still on its way would
    // otherwise change the frame count and look like a pause that does not hold.
    ASSERT_TRUE(WaitFor([&] { return State("state") == "paused"; }));
    const long long frames = bbtest::LayerFrames(box_.root());
    EXPECT_EQ(PLAYER_VP_GetPos(&pos), 0);
    const int pausedAt = pos;
    // This waits the full 600 ms for a new picture and expects none.
    EXPECT_FALSE(WaitFor([&] { return bbtest::LayerFrames(box_.root()) != frames; }, milliseconds(600)));
    EXPECT_EQ(PLAYER_VP_GetPos(&pos), 0);
    EXPECT_EQ(pos, pausedAt);
    ASSERT_EQ(PLAYER_VP_Resume(), 0);
    EXPECT_TRUE(WaitFor([&] { return bbtest::LayerFrames(box_.root()) > frames; }));
    EXPECT_EQ(State("state"), "playing");

    // A jump back before the colour change.
    ASSERT_EQ(PLAYER_VP_Rewind(1, 5000, 0), 0);
    EXPECT_TRUE(Shows(240, 160, "red"));
    EXPECT_EQ(PLAYER_VP_Stop(), 0);
    EXPECT_FALSE(box_.exists("/sim/lcd.video")) << "a stopped play leaves the layer black";
    EXPECT_EQ(State("state"), "stopped");
}

TEST_F(PlayerVpPanel, TheEndOfTheFileComesOnceAndPositionsStayWithinTheLength)
{
    ASSERT_EQ(Play({"/mnt/mmc/INF/rear.avi"}, 0), 1);
    ASSERT_TRUE(AwaitEngine(IPC_MSG_ID_FENWIK_CB_START));
    ASSERT_EQ(PLAYER_VP_Seek(99000), 0);  // past the end: the last picture
    EXPECT_TRUE(Shows(240, 160, "yellow"));
    int eos = 0;
    EXPECT_TRUE(AwaitEngine(IPC_MSG_ID_FENWIK_CB_EOS, std::chrono::seconds(5), &eos));
    // A second wait with the same counter looks for a repeated end event. It is expected to run
    // out after 800 ms, which leaves the count at 1.
    EXPECT_FALSE(AwaitEngine(IPC_MSG_ID_FENWIK_CB_EOS, milliseconds(800), &eos));
    EXPECT_EQ(eos, 1);
    int pos = 0;
    EXPECT_EQ(PLAYER_VP_GetPos(&pos), 0);
    EXPECT_EQ(pos, 10000);
    // A seek to a negative position is the start.
    ASSERT_EQ(PLAYER_VP_Seek(-5), 0);
    // The clock may already have run on from the start when the position is read, so the check
    // allows up to 2 s instead of asking for exactly 0.
    EXPECT_TRUE(WaitFor([&] { return PLAYER_VP_GetPos(&pos) == 0 && pos < 2000; }));
}

TEST_F(PlayerVpPanel, ChannelsTakeTheirWindowsOfTheLayout)
{
    struct Case {
        std::vector<std::string> files;
        int layout;
        const char* full;
        const char* inset;
    };
    // The inset covers x from 240 and y below 160. The point (360, 80) is its middle, and (100,
    // 250) lies outside it, where the full screen channel shows. Layout 0 puts channel 1 in the
    // inset and layout 1 puts channel 0 there, so the colours change places.
    const std::vector<Case> cases = {
        {{"/mnt/mmc/INF/front.avi", "/mnt/mmc/INF/rear.avi"}, 0, "red", "yellow"},
        {{"/mnt/mmc/INF/front.avi", "/mnt/mmc/INF/rear.avi"}, 1, "yellow", "red"},
        // One file with two video tracks: a channel per track.
        {{"/mnt/mmc/INF/dual.avi"}, 0, "red", "yellow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files[0] + " layout " + std::to_string(c.layout));
        ASSERT_EQ(Play(c.files, c.layout), 2);
        EXPECT_TRUE(Shows(100, 250, c.full)) << "full screen";
        EXPECT_TRUE(Shows(360, 80, c.inset)) << "inset";
        PLAYER_VP_Stop();
    }
    // A layout change while playing moves the inset.
    ASSERT_EQ(Play({"/mnt/mmc/INF/front.avi", "/mnt/mmc/INF/rear.avi"}, 0), 2);
    EXPECT_TRUE(Shows(360, 80, "yellow"));
    PLAYER_VP_SetDisplay(2, 1);
    EXPECT_TRUE(Shows(360, 80, "red"));
    EXPECT_TRUE(Shows(100, 250, "yellow"));
    EXPECT_TRUE(WaitFor([&] { return State("window1") == "1 0 0 480 320 1 1"; }));
}

TEST_F(PlayerVpPanel, ZoomFillsTheWindowWithItsRectangleAndCaptureWritesWhatIsShown)
{
    ASSERT_EQ(Play({"/mnt/mmc/INF/split.avi"}, 0), 1);
    EXPECT_TRUE(Shows(100, 160, "red"));
    EXPECT_TRUE(Shows(380, 160, "blue"));
    // The rectangle is the right half of the 480x320 screen, which is blue. Stretched over the
    // whole window it also covers x = 20, where the picture was red before.
    PLAYER_ZOOM_INFO zoom{};
    zoom.step = 1;
    zoom.x = 240;
    zoom.y = 0;
    zoom.lw = 240;
    zoom.lh = 320;
    PLAYER_VP_Zoom(&zoom);
    EXPECT_TRUE(Shows(20, 160, "blue"));
    EXPECT_TRUE(Shows(460, 300, "blue"));
    EXPECT_TRUE(WaitFor([&] { return State("zoom") == "240 0 240 320"; }));

    ASSERT_EQ(PLAYER_VP_Capture("/mnt/mmc/capture.jpg", 70), 0);
    AVFormatContext* ic = nullptr;
    ASSERT_EQ(avformat_open_input(&ic, box_.path("/mnt/mmc/capture.jpg").c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(avformat_find_stream_info(ic, nullptr), 0);
    EXPECT_EQ(ic->streams[0]->codecpar->codec_id, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(ic->streams[0]->codecpar->width, 480);
    EXPECT_EQ(ic->streams[0]->codecpar->height, 320);
    avformat_close_input(&ic);
    EXPECT_NE(PLAYER_VP_Capture("/no/such/dir/capture.jpg", 70), 0);

    // Step 0 is no zoom, whatever the rectangle says.
    zoom.step = 0;
    // The rectangle still names the blue half, so red on the left shows that the step alone
    // switched the zoom off.
    PLAYER_VP_Zoom(&zoom);
    EXPECT_TRUE(Shows(100, 160, "red"));
}

TEST_F(PlayerVpPanel, APanelOfAnotherSizeGetsTheScaledPicture)
{
    bbtest::WritePanel(box_.root(), 240, 160);
    ASSERT_EQ(Play({"/mnt/mmc/INF/front.avi", "/mnt/mmc/INF/rear.avi"}, 0), 2);
    // This panel is half as wide and high, so the points are halved too: (360, 80) in the inset
    // becomes (180, 40). The panel's width of 240 is passed along for reading the layer.
    EXPECT_TRUE(WaitFor([&] { return LayerColour(box_.root(), 180, 40, 240) == "yellow"; }));
    EXPECT_EQ(LayerColour(box_.root(), 50, 120, 240), "red");
}

TEST_F(PlayerVpPanel, WithoutAPanelThePlayKeepsItsTimeAndWritesNothing)
{
    ASSERT_EQ(std::remove(box_.path("/sim/lcd").c_str()), 0);
    ASSERT_EQ(Play({"/mnt/mmc/INF/front.avi"}, 0), 1);
    ASSERT_TRUE(AwaitEngine(IPC_MSG_ID_FENWIK_CB_START));
    int pos = 0;
    // The position must go on rising although no picture can be drawn, so the clock cannot depend
    // on the panel.
    EXPECT_TRUE(WaitFor([&] { return PLAYER_VP_GetPos(&pos) == 0 && pos >= 300; }));
    EXPECT_FALSE(box_.exists("/sim/lcd.video"));
    EXPECT_FALSE(box_.exists("/sim/lcd.video.state"));
}

TEST_F(PlayerVpPanel, AStillShowsItsOnePicture)
{
    ASSERT_TRUE(bbtest::RunQuiet({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                  "color=c=blue:s=320x180:d=0.1", "-frames:v", "1", box_.path("/mnt/mmc/still.jpg")}) ==
                0);
    const char* paths[4] = {"/mnt/mmc/still.jpg", "", "", ""};
    PLAYER_VP_SetMedia(paths, 1, 1);
    ASSERT_EQ(PLAYER_VP_Play(1, 2, 1), 0);
    EXPECT_TRUE(AwaitEngine(IPC_MSG_ID_FENWIK_CB_START));
    EXPECT_TRUE(Shows(240, 160, "blue"));
    // A single picture has no positions to go to, so the seek is refused.
    EXPECT_NE(PLAYER_VP_Seek(1000), 0);
}

TEST_F(PlayerVpPanel, MediaThatCannotBeOpenedDoesNotPlay)
{
    box_.write("/mnt/mmc/INF/broken.avi", "RIFF not a recording");
    for (const char* file : {"/mnt/mmc/INF/broken.avi", "/mnt/mmc/INF/none.avi"}) {
        const char* paths[4] = {file, "", "", ""};
        PLAYER_VP_SetMedia(paths, 1, 0);
        int ch = -1, len = -1;
        int32_t w[4] = {0}, h[4] = {0};
        // The call returns 1 even though nothing could be opened, so the channel count of 0 is
        // what tells a caller. It starts at -1 to show that the call really wrote it.
        EXPECT_EQ(PLAYER_VP_GetMediaInfo(1, &ch, w, h, &len), 1);
        EXPECT_EQ(ch, 0) << file;
        EXPECT_NE(PLAYER_VP_Play(1, 0, 1), 0) << file;
    }
}

// --- bbplay ------------------------------------------------------------------------------

TEST(Bbplay, PlaysARecordingOfTheRecorderOnThePanel)
{
    Sandbox box;
    bbtest::WritePanel(box.root());
    const std::string file = bbtest::RecordOnUnit(box);
    ASSERT_FALSE(file.empty()) << box.log("tarsk");

    const pid_t play = box.start("bbplay", {"--for", "2", file});
    ASSERT_TRUE(WaitFor([&] { return bbtest::LayerFrames(box.root()) > 3; })) << box.log("bbplay");
    // The generated scene is drawn: the layer is not one flat colour.
    bbtest::Rgb a, b;
    ASSERT_TRUE(bbtest::LayerPixel(box.root(), 10, 10, &a));
    bool differs = false;
    // Samples a grid 40 pixels apart and compares it with the pixel at (10, 10). One different
    // pixel is enough and ends both loops; a pixel that cannot be read does not count as a
    // difference.
    for (int y = 20; y < 320 && !differs; y += 40)
        for (int x = 20; x < 480 && !differs; x += 40)
            if (bbtest::LayerPixel(box.root(), x, y, &b) && (b.r != a.r || b.g != a.g || b.b != a.b)) differs = true;
    EXPECT_TRUE(differs);
    // The play ends by itself after its 2 s. Signal 0 is no signal, so the status checked below is
    // the program's own exit.
    const int status = box.stop(play, 0, std::chrono::seconds(15));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << box.log("bbplay");
    const std::string log = box.log("bbplay");
    EXPECT_TRUE(Contains(log, "bbplay: playing 1 channel(s)")) << log;

    // Without a panel there is nothing to play on; a missing file does not start.
    std::string out;
    EXPECT_EQ(box.run("bbplay", {"/mnt/mmc/INF/none.avi"}, &out), 1) << out;
    ASSERT_EQ(std::remove(box.path("/sim/lcd").c_str()), 0);
    // Status 2 covers a missing panel as well as an option without its value, while media that
    // cannot be played gave 1 above. The panel is removed after that check, so the two causes stay
    // apart.
    EXPECT_EQ(box.run("bbplay", {"--for", "1", file}, &out), 2) << out;
    EXPECT_EQ(box.run("bbplay", {"--layout"}, &out), 2) << out;
}

}  // namespace
