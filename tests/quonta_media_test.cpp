// The host media pipeline in-process, driven through its ZEVBB calls with
// callbacks of the test's own: files are named through the name callback,
// finished through the record-done callback on the pipeline's thread, rotate
// at their duration, get their pre-event seconds from the history, and every
// open file is reported before ZEVBB_Stop returns. Faults reach the callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media_ring.h"
#include "sandbox.h"
#include "zevbb.h"
#include "zevbb_host.h"

namespace {

struct Done {
    int mode;
    std::string name;
    int channel;
    int bad;
};

// The callbacks are plain functions that the pipeline calls on its own thread, so they leave their
// results in this one global. Every access takes the mutex, in the tests as well.
struct Calls {
    std::mutex m;
    std::vector<std::pair<int, std::string>> names;  // type, name
    std::vector<Done> done;
    std::vector<std::pair<int, int>> capErrors;
    std::vector<std::pair<int, std::string>> stops;
    // Kept to prove that the callbacks run on another thread than the test.
    std::vector<std::thread::id> threads;
    // SetUp does not reset it, so file names stay different from one test to the next within a
    // process.
    int counter = 0;
} calls;

int fileman = 7;  // any address: the pipeline only hands it back

// Makes up a name from type, channel and a running number, so no two files collide even when type
// and channel are the same. The time handed in is not used.
void NameCb(void* fm, int channel, int type, const struct tm*, char* out)
{
    std::lock_guard<std::mutex> lock(calls.m);
    EXPECT_EQ(fm, &fileman);
    snprintf(out, ZEVBB_NAME_MAX, "/mnt/mmc/T%d_%d_%d.tmp", type, channel, ++calls.counter);
    calls.names.emplace_back(type, out);
    calls.threads.push_back(std::this_thread::get_id());
}

int DoneCb(void* fm, int mode, const char* name, int channel, int bad)
{
    std::lock_guard<std::mutex> lock(calls.m);
    EXPECT_EQ(fm, &fileman);
    // The name is copied into a string here, so the record does not depend on the pipeline's
    // buffer after the call.
    calls.done.push_back(Done{mode, name, channel, bad});
    calls.threads.push_back(std::this_thread::get_id());
    return 0;
}

void CapErrCb(int channel, int error)
{
    std::lock_guard<std::mutex> lock(calls.m);
    calls.capErrors.emplace_back(channel, error);
}

int StopCb(void*, int error, const char* text)
{
    std::lock_guard<std::mutex> lock(calls.m);
    // A std::string may not be built from a null pointer, so a notice without text is stored as an
    // empty one.
    calls.stops.emplace_back(error, text ? text : "");
    return 1;
}

// Frames (video packets) of a file, read back with libavformat.
int CountFrames(const std::string& path, int* width = nullptr, int* height = nullptr)
{
    // Gives -1 when the file cannot be opened or does not hold exactly one H.264 stream, and
    // otherwise the number of packets, which may be 0. With a single stream every packet read is a
    // video packet, so none has to be filtered out.
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) return -1;
    int frames = -1;
    if (avformat_find_stream_info(ic, nullptr) >= 0 && ic->nb_streams == 1 &&
        ic->streams[0]->codecpar->codec_id == AV_CODEC_ID_H264) {
        if (width) *width = ic->streams[0]->codecpar->width;
        if (height) *height = ic->streams[0]->codecpar->height;
        frames = 0;
        AVPacket* p = av_packet_alloc();
        // Reading ends at the first negative result, be it the end of the file or an error, so a
        // damaged file gives a lower count and not -1. Each packet is released before the next
        // read.
        while (av_read_frame(ic, p) >= 0) {
            frames++;
            av_packet_unref(p);
        }
        av_packet_free(&p);
    }
    avformat_close_input(&ic);
    return frames;
}

class QuontaMedia : public ::testing::Test {
protected:
    // If an assertion in here fails, GoogleTest skips the test body but still runs TearDown, which
    // is why the handle is checked there.
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(calls.m);
            calls.names.clear();
            calls.done.clear();
            calls.capErrors.clear();
            calls.stops.clear();
            calls.threads.clear();
        }
        // mkdir does not create missing parents, so each level is made in turn, the outer one
        // first.
        mkdir(box_.path("/mnt").c_str(), 0755);
        mkdir(box_.path("/mnt/mmc").c_str(), 0755);
        mkdir(box_.path("/sim").c_str(), 0755);
        mkdir(box_.path("/sim/media").c_str(), 0755);
        ZEVBB_HOST_OPTIONS o;
        ZEVBB_HostDefaultOptions(&o);
        o.realtime = 0;  // media time runs as fast as the host encodes
        // The host pipeline encodes at this small size whatever the media settings below ask for:
        // the files are later expected to be 160 x 90 and not 1920 x 1080. Likewise a 2 s file
        // holds 20 frames, ten a second, although 30 are requested.
        o.width = 160;
        o.height = 90;
        ZEVBB_HostSetOptions(&o);
        ZEVBB_CONFIG config{};
        snprintf(config.vendor, sizeof(config.vendor), "WQ&");
        h_ = ZEVBB_Init(&config);
        ASSERT_NE(h_, nullptr);
        ZEVBB_MEDIA_PARAM media{};
        media.valid = 1;
        media.channels = 1;
        media.vparam[0].capFps = 30;
        media.vparam[0].gop = 30;
        media.vparam[0].bitrate = 7000000;
        media.vparam[0].encWidth = 1920;
        media.vparam[0].encHeight = 1080;
        media.vparam[0].capErrCallback = CapErrCb;
        // The pipeline keeps this address and counts errors in it, so the word has to outlive the
        // handle. As a fixture member it does, because TearDown closes the handle first.
        media.vparam[0].capErrContext = &capErrWord_;
        ASSERT_EQ(ZEVBB_SetMedia(h_, &media), 0);
    }
    void TearDown() override
    {
        if (h_) {
            EXPECT_EQ(ZEVBB_Deinit(h_), 0);
        }
        ZEVBB_HostSetOptions(nullptr);
    }

    // Describes one storage: rtype names the kinds of file it may record and startrtype the one it
    // starts with. The times are in milliseconds: 2 s continuous files, and events with 2 s before
    // and 1 s after the trigger.
    ZEVBB_RECORD_PARAM Param(int rtype, int startrtype)
    {
        ZEVBB_RECORD_PARAM p{};
        ZEVBB_STORAGE& s = p.storage[0];
        s.enable = 1;
        s.rtype = rtype;
        s.startrtype = startrtype;
        s.infdur = 2000;
        s.prvevt = 2000;
        s.evtdur = 1000;
        s.fileman = &fileman;
        // All four slots are filled, although only one channel is in use.
        for (int i = 0; i < 4; ++i) {
            s.getVideoName[i] = NameCb;
            s.recDone[i] = DoneCb;
        }
        p.stopCallback = StopCb;
        return p;
    }

    bbtest::Sandbox box_{false};
    ZEVBB_HANDLE h_ = nullptr;
    int32_t capErrWord_ = 0;
};

TEST_F(QuontaMedia, ContinuousFilesRotateAndStopReportsEveryOpenFile)
{
    ZEVBB_RECORD_PARAM p = Param(ZEVBB_RTYPE_INF, ZEVBB_RTYPE_INF);
    ASSERT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), 0);
    // Waits for 5 s of media time, not of real time. With 2 s files the third one is begun at 4 s,
    // which is why at least three names are expected below.
    ASSERT_EQ(ZEVBB_HostWaitMedia(h_, 5000, 60000), 0);
    ASSERT_EQ(ZEVBB_Stop(h_, 0), 0);

    std::lock_guard<std::mutex> lock(calls.m);
    ASSERT_GE(calls.names.size(), 3u);
    // Every file asked for was finished, in order, the last one by Stop itself.
    ASSERT_EQ(calls.done.size(), calls.names.size());
    for (size_t i = 0; i < calls.done.size(); ++i) {
        EXPECT_EQ(calls.names[i].first, ZEVBB_RTYPE_INF);
        EXPECT_EQ(calls.done[i].mode, ZEVBB_RTYPE_INF);
        EXPECT_EQ(calls.done[i].name, calls.names[i].second);
        EXPECT_EQ(calls.done[i].channel, 1);  // channels count from 1
        EXPECT_EQ(calls.done[i].bad, 0);
        int w = 0, hgt = 0;
        const int frames = CountFrames(box_.path(calls.done[i].name), &w, &hgt);
        EXPECT_EQ(w, 160);
        EXPECT_EQ(hgt, 90);
        // Only the last file may be shorter, since Stop cuts it off wherever it happens to be.
        if (i + 1 < calls.done.size()) {
            EXPECT_EQ(frames, 20) << calls.done[i].name;  // 2 s at 10 fps
        } else {
            EXPECT_GT(frames, 0);
        }
    }
    for (const auto& t : calls.threads) EXPECT_NE(t, std::this_thread::get_id());
}

TEST_F(QuontaMedia, EventFileBeginsBeforeItsTriggerAndEndsByItself)
{
    ZEVBB_RECORD_PARAM p = Param(ZEVBB_RTYPE_INF | ZEVBB_RTYPE_EVENT, ZEVBB_RTYPE_INF);
    // Long enough that the continuous file should not rotate during the wait, so the first file
    // reported as done is the event.
    p.storage[0].infdur = 60000;
    ASSERT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), 0);
    // Recording has to run for a while before the trigger, or the history could not yet hold the 2
    // s that belong in front of the event.
    ASSERT_EQ(ZEVBB_HostWaitMedia(h_, 4000, 60000), 0);
    ASSERT_EQ(ZEVBB_SetStatus(h_, ZEVBB_STATUS_GSENSOR), 0);
    // The media clock runs ahead of this thread: wait for the event file
    // itself rather than for a media time.
    ASSERT_TRUE(bbtest::WaitFor([&] {
        // The mutex is taken anew for each look and released in between, so the callback can get
        // in to store its result.
        std::lock_guard<std::mutex> lock(calls.m);
        return !calls.done.empty();
    }));
    {
        // The event has ended on its own while the continuous file goes on.
        std::lock_guard<std::mutex> lock(calls.m);
        ASSERT_EQ(calls.done.size(), 1u);
        EXPECT_EQ(calls.done[0].mode, ZEVBB_RTYPE_EVENT);
        EXPECT_EQ(calls.done[0].bad, 0);
        const int frames = CountFrames(box_.path(calls.done[0].name));
        // 2 s before the trigger (from the keyframe at or before it) and 1 s after.
        EXPECT_GE(frames, 30);
        // At ten frames a second, 2 s before and 1 s after make 30 frames. The remaining 11 leave
        // room for going back to the previous keyframe, up to about one second earlier, and for
        // the frame at the trigger.
        EXPECT_LE(frames, 41);
    }
    // Called with the mutex free, which is why the checks above have a scope of their own. Stop
    // waits until the open file is reported, and DoneCb needs the mutex for that: holding it here
    // would block both threads for good.
    ASSERT_EQ(ZEVBB_Stop(h_, 0), 0);
    std::lock_guard<std::mutex> lock(calls.m);
    ASSERT_EQ(calls.done.size(), 2u);
    EXPECT_EQ(calls.done[1].mode, ZEVBB_RTYPE_INF);
}

TEST_F(QuontaMedia, InjectedFaultsReachTheCallbacks)
{
    ZEVBB_RECORD_PARAM p = Param(ZEVBB_RTYPE_INF, ZEVBB_RTYPE_READY);
    ASSERT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), 0);
    ASSERT_EQ(ZEVBB_HostInjectCapError(h_, 0, 9), 0);
    ASSERT_EQ(ZEVBB_HostInjectStopNotice(h_, 3, "CAM"), 0);
    // The fault file only once the injected notice is through: the running
    // pipeline looks at both at its own pace.
    ASSERT_TRUE(bbtest::WaitFor([&] {
        std::lock_guard<std::mutex> lock(calls.m);
        return calls.stops.size() >= 1;
    }));
    // The file holds a number and then a text. They come back as 4 and "FILE NOTICE", without the
    // line break.
    box_.write("/sim/media/stop_notice", "4 FILE NOTICE\n");
    ASSERT_TRUE(bbtest::WaitFor([&] {
        std::lock_guard<std::mutex> lock(calls.m);
        return calls.stops.size() >= 2;
    }));
    ASSERT_EQ(ZEVBB_Stop(h_, 0), 0);
    std::lock_guard<std::mutex> lock(calls.m);
    ASSERT_EQ(calls.capErrors.size(), 1u);
    // The channel arrives as 0, just as it was injected, whereas the file callbacks count channels
    // from 1.
    EXPECT_EQ(calls.capErrors[0], std::make_pair(0, 9));
    // Read atomically because the word is written by the pipeline and not by this thread.
    EXPECT_EQ(__atomic_load_n(&capErrWord_, __ATOMIC_RELAXED), 1);
    ASSERT_EQ(calls.stops.size(), 2u);
    EXPECT_EQ(calls.stops[0], std::make_pair(3, std::string("CAM")));
    EXPECT_EQ(calls.stops[1], std::make_pair(4, std::string("FILE NOTICE")));
    EXPECT_FALSE(box_.exists("/sim/media/stop_notice"));  // consumed
    // Ready: running without recording, so no file was asked for.
    EXPECT_TRUE(calls.names.empty());
}

TEST_F(QuontaMedia, RefusedCallsAndStartFaults)
{
    ZEVBB_RECORD_PARAM p = Param(ZEVBB_RTYPE_INF, ZEVBB_RTYPE_INF);
    EXPECT_NE(ZEVBB_Start(h_, &p, 0, "MJPG"), 0);
    // Applies to a single start: the next ones no longer give -7.
    ZEVBB_HostFailNextStart(-7);
    EXPECT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), -7);
    box_.write("/sim/media/start_fail", "-9\n");
    EXPECT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), -9);
    // Unlike the notice file in the test above, this one is removed by the test itself before a
    // start is expected to succeed.
    unlink(box_.path("/sim/media/start_fail").c_str());
    int other = 0;
    // The address of some other object is not a handle and has to be recognised as such without
    // being used.
    EXPECT_EQ(ZEVBB_Stop(&other, 0), ZEVBB_ERR_HANDLE);
    EXPECT_EQ(ZEVBB_SetStatus(h_, ZEVBB_STATUS_DRIVE), ZEVBB_ERR_STATE);  // not running
    ASSERT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), 0);
    EXPECT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), ZEVBB_ERR_STATE);  // already running
    EXPECT_EQ(ZEVBB_Stop(h_, 0), 0);
    EXPECT_EQ(ZEVBB_Stop(h_, 0), 0);  // stopping a stopped pipeline is harmless
    std::lock_guard<std::mutex> lock(calls.m);
    EXPECT_EQ(calls.done.size(), calls.names.size());

    // The file alone is enough to make Init fail, even with nothing in it. The fixture's own
    // handle is not affected and is still closed in TearDown.
    box_.write("/sim/media/init_fail", "");
    ZEVBB_CONFIG config{};
    EXPECT_EQ(ZEVBB_Init(&config), nullptr);
}

// Results of the picture callbacks, kept apart from the file callbacks and under a mutex of their
// own. SetUp does not clear them, so another test that uses them has to do so first.
struct Jpegs {
    std::mutex m;
    std::vector<std::pair<int, std::string>> snaps;  // mode, name
    std::string thumbPath;
    int thumbW = 0, thumbH = 0;
    std::vector<uint8_t> thumb;
} jpegs;

// The name has no running number, so a second snapshot of the same type and channel would get the
// same name.
void SnapNameCb(void*, int channel, int type, const struct tm*, char* out)
{
    snprintf(out, ZEVBB_NAME_MAX, "/mnt/mmc/S%d_%d.jpg", type, channel);
}

int SnapDoneCb(void*, int mode, const char* name, int, int bad)
{
    std::lock_guard<std::mutex> lock(jpegs.m);
    EXPECT_EQ(bad, 0);
    jpegs.snaps.emplace_back(mode, name);
    return 0;
}

// The data starts with a 16-byte header whose first word is the size of the JPEG; the image itself
// follows at offset 16. It is copied during the call, so nothing refers to the pipeline's buffer
// later.
int ThumbDoneCb(const char* path, int width, int height, const uint8_t* data)
{
    std::lock_guard<std::mutex> lock(jpegs.m);
    jpegs.thumbPath = path;
    jpegs.thumbW = width;
    jpegs.thumbH = height;
    int32_t size = 0;
    memcpy(&size, data, 4);
    jpegs.thumb.assign(data + 16, data + 16 + size);
    return 0;
}

TEST_F(QuontaMedia, SnapshotsAndThumbnailsAreJpegFiles)
{
    ZEVBB_RECORD_PARAM p = Param(ZEVBB_RTYPE_INF, ZEVBB_RTYPE_INF);
    p.storage[0].getSnapName[0] = p.storage[0].getSnapName[1] = SnapNameCb;
    p.storage[0].snapDone[0] = p.storage[0].snapDone[1] = SnapDoneCb;
    ASSERT_EQ(ZEVBB_Start(h_, &p, 0, "H264"), 0);
    // The 8 comes back as the mode of the callback and as the type in the file name, S8_1.jpg.
    ASSERT_EQ(ZEVBB_CaptureJpeg(h_, 8, 0), 0);
    ZEVBB_JPEG_REQUEST r{};
    r.width = 64;
    r.height = 36;
    r.quality = 50;
    r.maxSize = 16384;
    // The path only labels the request and comes back unchanged with the picture. The thumbnail is
    // delivered in memory.
    snprintf(r.path, sizeof(r.path), "/mnt/mmc/INF/x.avi");
    r.done = ThumbDoneCb;
    ASSERT_EQ(ZEVBB_CaptureJpegCustom(h_, 0, &r), 0);
    ASSERT_TRUE(bbtest::WaitFor([&] {
        std::lock_guard<std::mutex> lock(jpegs.m);
        return !jpegs.snaps.empty() && !jpegs.thumb.empty();
    }));
    ASSERT_EQ(ZEVBB_Stop(h_, 0), 0);
    std::lock_guard<std::mutex> lock(jpegs.m);
    ASSERT_EQ(jpegs.snaps.size(), 1u);
    EXPECT_EQ(jpegs.snaps[0], std::make_pair(8, std::string("/mnt/mmc/S8_1.jpg")));
    const std::string snap = box_.read("/mnt/mmc/S8_1.jpg");
    ASSERT_GT(snap.size(), 2u);
    // 0xff 0xd8 is the marker that begins every JPEG image; it is checked for the file and for the
    // thumbnail in memory.
    EXPECT_EQ(static_cast<uint8_t>(snap[0]), 0xff);
    EXPECT_EQ(static_cast<uint8_t>(snap[1]), 0xd8);
    EXPECT_EQ(jpegs.thumbPath, "/mnt/mmc/INF/x.avi");
    EXPECT_EQ(jpegs.thumbW, 64);
    EXPECT_EQ(jpegs.thumbH, 36);
    ASSERT_GT(jpegs.thumb.size(), 2u);
    EXPECT_EQ(jpegs.thumb[0], 0xff);
    EXPECT_EQ(jpegs.thumb[1], 0xd8);
}

// The history keeps whole GOPs and hands out from the keyframe at or before a time.
TEST(QuontaPacketRing, KeepsWholeGopsWithinTheWindow)
{
    media::PacketRing ring;
    // The window is counted in the same units as pts. Keyframes come at every tenth packet, so one
    // GOP is 0 to 9, the next 10 to 19 and so on.
    ring.SetWindow(25);
    for (int64_t pts = 0; pts < 100; ++pts) {
        AVPacket* p = av_packet_alloc();
        ASSERT_EQ(av_new_packet(p, 8), 0);
        p->pts = p->dts = pts;
        if (pts % 10 == 0) p->flags |= AV_PKT_FLAG_KEY;
        ring.Push(p);
        // The test gives up its own packet right after the push, so the ring has to hold a
        // reference or copy of its own.
        av_packet_free(&p);
    }
    // Newest 99, window 25: the oldest kept keyframe is at or before 74.
    EXPECT_EQ(ring.OldestPts(), 70);
    const struct {
        int64_t from, first;
    } cases[] = {{95, 90}, {90, 90}, {89, 80}, {74, 70}, {10, 70}};
    // A start between keyframes goes back to the one before: 89 gives 80, while 90 is a keyframe
    // and gives itself. 10 has already been dropped, so the oldest one kept, 70, is used. The
    // result runs up to the newest packet in each case.
    for (const auto& c : cases) {
        auto got = ring.From(c.from);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front()->pts, c.first) << c.from;
        EXPECT_TRUE(got.front()->flags & AV_PKT_FLAG_KEY);
        EXPECT_EQ(got.back()->pts, 99);
    }
}

}  // namespace
