// The file-list screen's thumbnail cache over the platform's thumbnail
// reader, on recordings in a sandbox's card: when a slot fetches, what a
// failed fetch leaves, bad calls, and the copy into a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_capture.h"
#include "media_files.h"
#include "sandbox.h"
#include "thumb_cache.h"
#include "thumb_file.h"

namespace {

const char* const kRed = "/mnt/mmc/INF/20240101_120000_INF_1.avi";     // red first
const char* const kYellow = "/mnt/mmc/INF/20240101_120100_INF_1.avi";  // yellow throughout

constexpr int kW = 120, kH = 64;

class Thumb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bbtest::PutMedia(box_.root(), "front.avi", kRed));
        ASSERT_TRUE(bbtest::PutMedia(box_.root(), "rear.avi", kYellow));
        ThumbInit(6, kW, kH);
    }
    void TearDown() override { ThumbDeInit(); }

    static long Fetches() { return thumb_file_fetch_count(); }

    // Slot `index`'s picture as copied into a frame of its size, 4 bytes a
    // pixel (blue, green, red, alpha).
    static std::vector<uint8_t> Picture(int index)
    {
        std::vector<uint8_t> frame(kW * kH * 4, 0x77);
        CopyThumb2FB(frame.data(), kW, kH, 4, 0, 0, index);
        return frame;
    }
    static std::string Colour(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = &frame[(size_t(y) * kW + x) * 4];
        return bbtest::ColourName(bbtest::Rgb{p[2], p[1], p[0]});
    }
    static bool AllBlack(const std::vector<uint8_t>& frame)
    {
        for (size_t i = 0; i < frame.size(); i += 4)
            if (frame[i] || frame[i + 1] || frame[i + 2]) return false;
        return true;
    }

    bbtest::Sandbox box_{false};
    bbtest::LogCapture log_;
};

TEST_F(Thumb, ASlotFetchesOnlyWhenItsPathChanges)
{
    const long before = Fetches();
    EXPECT_EQ(GetThumbList(2, kRed), 1);
    EXPECT_EQ(GetThumbList(2, kRed), 1);
    EXPECT_EQ(Fetches() - before, 1);
    EXPECT_EQ(Colour(Picture(2), kW / 2, kH / 2), "red");
    // The cache is per slot.
    EXPECT_EQ(GetThumbList(3, kRed), 1);
    EXPECT_EQ(Fetches() - before, 2);
    EXPECT_EQ(GetThumbList(2, kYellow), 1);
    EXPECT_EQ(Colour(Picture(2), kW / 2, kH / 2), "yellow");
    EXPECT_EQ(GetThumbList(2, kRed), 1);
    EXPECT_EQ(Fetches() - before, 4);
    EXPECT_NE(log_.Text().find(std::string("[THUMB] GetThumbList OK. index:2, path:") + kRed + "\n"),
              std::string::npos);
    // Made from the recording, and kept in the card's store for the next time.
    EXPECT_TRUE(box_.exists("/mnt/mmc/.thumb/20240101_120000_INF_1_0.jpg"));
}

TEST_F(Thumb, AFailedFetchIsABlackPictureUntilTheCacheIsReset)
{
    ASSERT_EQ(GetThumbList(1, kYellow), 1);
    box_.write("/sim/thumb.fail", std::string("/mnt/mmc/INF/other.avi\n") + kRed + "\n");
    const long before = Fetches();
    EXPECT_EQ(GetThumbList(1, kRed), 1);
    EXPECT_TRUE(AllBlack(Picture(1)));
    EXPECT_NE(log_.Text().find(std::string("[THUMB] GetThumbList Error. index:1, path:") + kRed + "\n"),
              std::string::npos);
    box_.write("/sim/thumb.fail", "");
    EXPECT_EQ(GetThumbList(1, kRed), 1);
    EXPECT_EQ(Fetches() - before, 1) << "a failed picture is kept like a good one";
    EXPECT_TRUE(AllBlack(Picture(1)));
    ThumbReset();
    EXPECT_EQ(GetThumbList(1, kRed), 1);
    EXPECT_EQ(Fetches() - before, 2);
    EXPECT_EQ(Colour(Picture(1), kW / 2, kH / 2), "red");
    // A recording that is not there has no picture either.
    EXPECT_EQ(GetThumbList(4, "/mnt/mmc/INF/20240101_130000_INF_1.avi"), 1);
    EXPECT_TRUE(AllBlack(Picture(4)));
}

TEST_F(Thumb, BadCallsGiveMinusOneWithTheirLine)
{
    struct Case {
        int index;
        const char* path;
        const char* line;
    };
    for (const Case& c : {Case{6, kRed, "index:6, path:(/mnt/mmc/INF/20240101_120000_INF_1.avi)"},
                          Case{-1, kRed, "index:-1, path:(/mnt/mmc/INF/20240101_120000_INF_1.avi)"},
                          Case{0, nullptr, "index:0, path:(null)"}}) {
        EXPECT_EQ(GetThumbList(c.index, c.path), -1) << c.line;
        EXPECT_NE(log_.Text().find(std::string("[THUMB] GetThumbList Error. ") + c.line + "\n"), std::string::npos)
            << c.line;
    }
    // A second start keeps the first configuration: still six slots.
    ThumbInit(8, 10, 10);
    EXPECT_NE(log_.Text().find("[THUMB] ThumbInit. Already thumlibst is initialized.\n"), std::string::npos);
    EXPECT_EQ(GetThumbList(7, kRed), -1);
    ASSERT_EQ(GetThumbList(5, kRed), 1);
    EXPECT_EQ(Colour(Picture(5), kW - 1, kH - 1), "red");
    // Once ended, the calls do nothing.
    ThumbDeInit();
    EXPECT_EQ(GetThumbList(0, kRed), -1);
    std::vector<uint8_t> frame(16, 0x33);
    CopyThumb2FB(frame.data(), 2, 2, 4, 0, 0, 0);
    EXPECT_EQ(frame, std::vector<uint8_t>(16, 0x33));
    ThumbInit(6, kW, kH);
}

TEST_F(Thumb, CopiesKeepTheFramesOtherBytesAndStayInsideIt)
{
    ASSERT_EQ(GetThumbList(0, kRed), 1);
    const int fw = 130, fh = 70;
    std::vector<uint8_t> frame(size_t(fw) * fh * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 31 + 7);
    const std::vector<uint8_t> before = frame;
    CopyThumb2FB(frame.data(), fw, fh, 4, 5, 3, 0);
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            const size_t at = (size_t(y) * fw + x) * 4;
            const bool inside = x >= 5 && x < 5 + kW && y >= 3 && y < 3 + kH;
            ASSERT_EQ(frame[at + 3], before[at + 3]) << x << "," << y << ": alpha kept";
            if (!inside) {
                ASSERT_EQ(std::memcmp(&frame[at], &before[at], 3), 0) << x << "," << y;
            } else {
                // Blue, green, red: the display's order.
                ASSERT_GT(frame[at + 2], 170) << x << "," << y;
                ASSERT_LT(frame[at + 0], 90) << x << "," << y;
            }
        }
    }
    // Near the frame's edge and past it only the part inside is written (a
    // frame of exactly its size: a write outside is an address error).
    struct Place {
        int x, y, bpp;
    };
    for (const Place& p : {Place{100, 50, 4}, Place{-30, -10, 4}, Place{60, 40, 3}, Place{500, 500, 4}}) {
        std::vector<uint8_t> small(size_t(fw) * fh * p.bpp, 0);
        CopyThumb2FB(small.data(), fw, fh, p.bpp, p.x, p.y, 0);
        int written = 0;
        for (size_t i = 0; i < small.size(); i += p.bpp) written += small[i + 2] != 0;
        const int w = std::max(0, std::min(fw, p.x + kW) - std::max(0, p.x));
        const int h = std::max(0, std::min(fh, p.y + kH) - std::max(0, p.y));
        EXPECT_EQ(written, w * h) << p.x << "," << p.y;
    }
    // A crop: only that rectangle, clipped to the picture.
    std::vector<uint8_t> crop(size_t(fw) * fh * 4, 0);
    CropThumb2FB(crop.data(), fw, fh, 4, 1, 2, 110, 60, 20, 20, 0);
    int written = 0;
    for (size_t i = 0; i < crop.size(); i += 4) written += crop[i + 2] != 0;
    EXPECT_EQ(written, 10 * 4);
    EXPECT_NE(crop[(size_t(2) * fw + 1) * 4 + 2], 0);
    // A slot past the last is refused.
    CopyThumb2FB(crop.data(), fw, fh, 4, 0, 0, 6);
    EXPECT_NE(log_.Text().find("[THUMB] CopyThumb2FB Error. index:6"), std::string::npos);
}

TEST_F(Thumb, TheReaderFillsOnlyGoodSlotsFromRecordingsOnTheCards)
{
    THUMB_FILE* h = thumb_file_open(nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(thumb_file_open("/mnt/mmc/other.db"), nullptr);
    std::vector<uint8_t> pixels(kW * kH * 3, 0);
    char path[THUMB_SLOT_PATH_SIZE] = "";
    ThumbSlot slot{kW, kH, 0, pixels.data(), 0, 1, path, -1};
    ASSERT_EQ(thumb_file_fetch(h, kRed, &slot), 1);
    const uint8_t* centre = &pixels[(size_t(kH / 2) * kW + kW / 2) * 3];
    EXPECT_EQ(bbtest::ColourName(bbtest::Rgb{centre[2], centre[1], centre[0]}), "red");

    // The second card's recording, its picture kept on that card.
    ASSERT_TRUE(bbtest::PutMedia(box_.root(), "rear.avi", "/mnt/mmc1/EVENT/20240101_120000_EVT_2.avi"));
    EXPECT_EQ(thumb_file_fetch(h, "/mnt/mmc1/EVENT/20240101_120000_EVT_2.avi", &slot), 1);
    EXPECT_TRUE(box_.exists("/mnt/mmc1/.thumb/20240101_120000_EVT_2_0.jpg"));

    box_.write("/mnt/mmc/INF/20240101_130000_INF_1.avi", "not a recording");
    for (const char* p : {"/mnt/mmc/INF/20240101_130000_INF_1.avi", "/mnt/mmc/INF/20240101_140000_INF_1.avi",
                          "/mnt/mmc/INF/../../../etc/20240101_120000_INF_1.avi", "/etc/passwd",
                          "20240101_120000_INF_1.avi", "/mnt/mmc/INF/notarecording.avi", "/mnt/mmc/OTHER/x.avi"})
        EXPECT_EQ(thumb_file_fetch(h, p, &slot), 0) << p;
    ThumbSlot noPixels = slot;
    noPixels.pixels = nullptr;
    ThumbSlot empty = slot;
    empty.width = 0;
    ThumbSlot huge = slot;
    huge.height = 5000;
    for (ThumbSlot* s : {&noPixels, &empty, &huge, static_cast<ThumbSlot*>(nullptr)})
        EXPECT_EQ(thumb_file_fetch(h, kRed, s), 0);
    EXPECT_EQ(thumb_file_fetch(nullptr, kRed, &slot), 0);
    thumb_file_close(h);
}

}  // namespace
