// The overlay and the debug settings on the running programs: in a sandbox
// unit the supervisor starts the recorder, whose start dumps its information
// block and whose frames are stamped with the sample the user-data update
// carries; the recorder on its own draws the ISP data file that the card's
// isp_debug.txt names into the frames it records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "recordings.h"
#include "sandbox.h"

namespace {

using bbtest::Contains;
using bbtest::Names;
using bbtest::Sandbox;
using bbtest::WaitFor;

// The dump's lines ("[RECORD] quontaInfo.KEY ... = VALUE"), in order.
std::vector<std::pair<std::string, std::string>> DumpLines(const std::string& log)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(log);
    std::string line;
    const std::string tag = "[RECORD] quontaInfo.";
    while (std::getline(in, line)) {
        const size_t at = line.find(tag);
        const size_t eq = line.find("= ", at);
        if (at == std::string::npos || eq == std::string::npos) continue;
        std::string key = line.substr(at + tag.size(), eq - at - tag.size());
        key.erase(key.find_last_not_of(" \t") + 1);
        out.emplace_back(key, line.substr(eq + 2));
    }
    return out;
}

TEST(UnitOverlay, RecorderStartDumpsItsBlockAndStampsTheSupervisorsSamples)
{
    Sandbox box;
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_RECORD=3"});
    ASSERT_GT(tarsk, 0);
    // Recording has begun once the front channel's line is published.
    ASSERT_TRUE(WaitFor([&] { return box.exists("/sim/media/overlay.1"); }, std::chrono::seconds(60)))
        << box.log("tarsk");
    EXPECT_TRUE(Contains(box.read("/sim/media/overlay.1"), " [ORBELIN K47-R9M_1CH V1.12] "))
        << box.read("/sim/media/overlay.1");

    // The start's dump: every field once, from the version to the clock.
    const auto dump = DumpLines(box.log("tarsk"));
    const size_t fields = 206;
    ASSERT_GE(dump.size(), fields) << box.log("tarsk");
    EXPECT_EQ(dump.front(), std::make_pair(std::string("version"), std::string("0.20")));
    EXPECT_EQ(dump[fields - 1].first, "rtcTm");
    const std::string& tm = dump[fields - 1].second;  // "YYYY/MM/DD - hh:mm:ss"
    ASSERT_EQ(tm.size(), 21u) << tm;
    EXPECT_EQ(tm.substr(4, 1) + tm.substr(7, 1) + tm.substr(10, 3) + tm.substr(15, 1) + tm.substr(18, 1), "// - ::")
        << tm;
    std::set<std::string> keys;
    for (size_t i = 0; i < fields; ++i) EXPECT_TRUE(keys.insert(dump[i].first).second) << dump[i].first;
    for (const char* key :
         {"sdRatio[1].ujpegEnable", "pip.rear[2].lr", "adasParam.stopngoDebug", "timelapse.timelapseParkPCnt[3]",
          "motion.rearMotionParam[2][1]", "fixedSize.fixedParkEvt[3]"})
        EXPECT_EQ(keys.count(key), 1u) << key;

    // The supervisor's sampler sends the board's supply from the recorder's
    // start on; the line follows the board (the fields with GPS and CO2 are
    // the overlay test's).
    std::string out;
    ASSERT_EQ(box.run("bbsim", {"volt", "13.8"}, &out), 0) << out;
    std::string line;
    EXPECT_TRUE(WaitFor(
        [&] {
            line = box.read("/sim/media/overlay.1");
            // The supply comes through the board's ADC: within 0.1 V.
            return Contains(line, " 13.7V ") || Contains(line, " 13.8V ") || Contains(line, " 13.9V ");
        },
        std::chrono::seconds(60)))
        << line;

    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
}

// The Y plane of the first picture of a recording.
std::vector<uint8_t> FirstPicture(const std::string& path, int* width, int* height)
{
    std::vector<uint8_t> luma;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0) return luma;
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(ic, nullptr) >= 0
                           ? av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                           : -1;
    AVCodecContext* ctx = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx && avcodec_parameters_to_context(ctx, ic->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0) {
        AVPacket* p = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        bool got = false;
        while (!got && av_read_frame(ic, p) >= 0) {
            if (p->stream_index == stream && avcodec_send_packet(ctx, p) >= 0) got = avcodec_receive_frame(ctx, f) >= 0;
            av_packet_unref(p);
        }
        if (!got && avcodec_send_packet(ctx, nullptr) >= 0) got = avcodec_receive_frame(ctx, f) >= 0;
        if (got) {
            *width = f->width;
            *height = f->height;
            for (int y = 0; y < f->height; ++y)
                luma.insert(luma.end(), f->data[0] + y * f->linesize[0], f->data[0] + y * f->linesize[0] + f->width);
        }
        av_frame_free(&f);
        av_packet_free(&p);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&ic);
    return luma;
}

// Records with the recorder alone until its first continuous file is
// complete; returns that file's first picture.
std::vector<uint8_t> RecordFirstPicture(Sandbox& box, int* width, int* height)
{
    const std::string inf = box.path("/mnt/mmc/INF");
    const std::vector<std::string> before = Names(inf, ".avi");
    const pid_t pid = box.start("quonta", {"-r", "0"});
    EXPECT_GT(pid, 0);
    std::string first;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const std::string& n : Names(inf, ".avi")) {
                if (std::find(before.begin(), before.end(), n) != before.end()) continue;
                first = n;
                return true;
            }
            return false;
        },
        std::chrono::seconds(60)))
        << box.log("quonta");
    box.stop(pid, SIGTERM, std::chrono::seconds(30));
    return first.empty() ? std::vector<uint8_t>() : FirstPicture(inf + "/" + first, width, height);
}

// Mean absolute difference of two pictures over a rectangle.
double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int x0, int y0, int x1,
                  int y1)
{
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += std::abs(a[y * width + x] - b[y * width + x]);
    return static_cast<double>(sum) / ((x1 - x0) * (y1 - y0));
}

TEST(UnitOverlay, IspDataFileNamedOnTheCardIsDrawnIntoRecordedFrames)
{
    Sandbox box;
    // Files of a minute, made in three seconds.
    box.write("/sim/media/config", "fps=10\nspeed=20\n");
    int w = 0, h = 0;
    const std::vector<uint8_t> plain = RecordFirstPicture(box, &w, &h);
    ASSERT_FALSE(plain.empty()) << box.log("quonta");

    box.write("/mnt/mmc/isp_config/tune.txt", "gain 12\nshutter 40\nwdr off\n");
    box.write("/mnt/mmc/CONFIG/isp_debug.txt", "/mnt/mmc/isp_config/tune.txt");
    int w2 = 0, h2 = 0;
    const std::vector<uint8_t> debug = RecordFirstPicture(box, &w2, &h2);
    ASSERT_EQ(debug.size(), plain.size()) << box.log("quonta");
    ASSERT_EQ(w2, w);
    EXPECT_TRUE(Contains(box.log("quonta"), ">>>>>>>record_isp_debug_mode:1<<<<<<<<"));

    // Both start from the same generated picture; the debug text covers the top left.
    const double topLeft = Difference(plain, debug, w, 0, 0, w / 2, h / 3);
    EXPECT_GT(topLeft, 3.0) << "top-left difference " << topLeft;
}

}  // namespace
