// Screenshots of the sandbox panel's framebuffer: the bitmap's headers, its
// bottom-up padded rows and pixel mapping, the missing folder, and a write
// cut short that must leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bbclock.h"
#include "gui_context.h"
#include "gui_screenshot.h"
#include "log_capture.h"
#include "sandbox.h"
#include "text_order.h"

namespace {

// Each test lays out a simulated panel in a sandbox, calls ScreenShot() and judges the file it
// leaves by its bytes, its name and the log. Panel() writes the panel description and the
// framebuffer, Shots() lists what landed in the folder, and BmpPixel() finds a screen pixel in the
// stored bitmap. ScreenShot() does not make the folder itself, so a test that expects a picture
// calls mkdir first. Panel() has to come before BmpPixel(), which takes the row length from the
// width stored there.
constexpr char kFolder[] = "/mnt/mmc/SCREENSHOT";

uint32_t Le32(const std::string& b, size_t at)
{
    // The bytes go through uint8_t before they widen: where char is signed, a byte such as 0xFF
    // would otherwise extend to 0xFFFFFFFF and swamp the other three. The caller makes sure that
    // at + 3 lies inside the string.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t Le16(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

// "YYYYMMDD-HHMMSS-mmm.bmp"
bool ShotName(const std::string& name)
{
    return bbtest::HasShape(name, "dddddddd-dddddd-ddd.bmp");
}

class GuiScreenShot : public ::testing::Test {
protected:
    void SetUp() override { GuiContextInit(); }
    void TearDown() override { GuiContextDeinit(); }

    // A panel of xres x 320 with every framebuffer word 0xFF102030 but for `pixels`.
    void Panel(int xres, const std::vector<std::pair<int, uint32_t>>& pixels)
    {
        xres_ = xres;
        box.write("/sim/lcd", "xres=" + std::to_string(xres) + "\nyres=320\nbpp=32\ntouch=/dev/input/event0\n");
        std::vector<uint32_t> words(size_t(xres) * 320, 0xFF102030);
        for (const auto& p : pixels) words[size_t(p.first)] = p.second;
        // The stream is a temporary, closed at the end of this statement, so the framebuffer is
        // written out before a test calls ScreenShot().
        std::ofstream(box.path("/dev/fb0"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    }
    std::vector<std::string> Shots() const { return bbtest::FolderNames(box.path(kFolder), false); }
    // The 3 bytes of screen pixel (x, y) in the bitmap.
    std::string BmpPixel(const std::string& bmp, int x, int y) const
    {
        // A row is filled up to a multiple of 4 bytes: 480 pixels give 1440 and need none, 479
        // give 1437 and need 3.
        const int row = xres_ * 3 + ((xres_ * 3) % 4 ? 4 - (xres_ * 3) % 4 : 0);
        // Rows count from the bottom, behind 54 header bytes. At width 480 pixel (0, 0) starts at
        // 54 + 319 * 1440 = 459414, and (479, 319) at 54 + 1437 = 1491.
        return bmp.substr(54 + size_t(319 - y) * size_t(row) + size_t(x) * 3, 3);
    }

    bbtest::Sandbox box{std::vector<std::string>{"--lcd"}};
    int xres_ = 480;
};

TEST_F(GuiScreenShot, APanelBecomesABottomUpBitmapWithItsHeaders)
{
    // Alpha 0 at the top left, opaque black beside it, red at the bottom right.
    Panel(480, {{0, 0x00112233}, {1, 0xFF000000}, {480 * 320 - 1, 0xFFFF0000}});
    ASSERT_EQ(mkdir(box.path(kFolder).c_str(), 0755), 0);
    bbtest::LogCapture log;
    ScreenShot();
    const std::vector<std::string> shots = Shots();
    ASSERT_EQ(shots.size(), 1u) << log.Text();
    EXPECT_TRUE(ShotName(shots[0])) << shots[0];
    EXPECT_NE(log.Text().find("[ScreenShot] Screen Info - width:480, height:320, bpp:4 bytes, padding:0\n"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("[GUI] [ScreenShot] Screenshot save ok. filename - " + std::string(kFolder) + "/" +
                              shots[0] + "\n"),
              std::string::npos)
        << log.Text();
    const std::string bmp = box.read(std::string(kFolder) + "/" + shots[0]);
    ASSERT_EQ(bmp.size(), 460854u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const uint32_t header[] = {Le32(bmp, 2),  Le32(bmp, 10), Le32(bmp, 14), Le32(bmp, 18), Le32(bmp, 22),
                               Le16(bmp, 26), Le16(bmp, 28), Le32(bmp, 30), Le32(bmp, 34)};
    EXPECT_EQ(std::vector<uint32_t>(std::begin(header), std::end(header)),
              (std::vector<uint32_t>{460854, 54, 40, 480, 320, 1, 24, 0, 460800}));
    EXPECT_EQ(Le32(bmp, 6), 0u);
    for (size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(Le32(bmp, at), 0u) << at;
    EXPECT_EQ(BmpPixel(bmp, 0, 0), std::string("\xFF\x00\xFF", 3)) << "alpha 0 is magenta";
    EXPECT_EQ(BmpPixel(bmp, 1, 0), std::string(3, '\0')) << "opaque black stays black";
    EXPECT_EQ(BmpPixel(bmp, 479, 319), std::string("\x00\x00\xFF", 3)) << "blue, green, red";
    EXPECT_EQ(BmpPixel(bmp, 2, 0), "\x30\x20\x10");
    EXPECT_EQ(bmp.substr(54, 3), std::string("\x30\x20\x10")) << "the first row stored is the bottom one";
}

TEST_F(GuiScreenShot, RowsOfAnOddWidthArePaddedWithZeros)
{
    // Word 478 is the last pixel of the top row, so the white lies right against that row's
    // padding.
    Panel(479, {{478, 0xFFFFFFFF}});
    ASSERT_EQ(mkdir(box.path(kFolder).c_str(), 0755), 0);
    ScreenShot();
    const std::vector<std::string> shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    const std::string bmp = box.read(std::string(kFolder) + "/" + shots[0]);
    const size_t row = 479 * 3 + 3;
    ASSERT_EQ(bmp.size(), 54 + 320 * row);
    EXPECT_EQ(Le32(bmp, 18), 479u);
    EXPECT_EQ(Le32(bmp, 34), 320 * row);
    for (int r = 0; r < 320; ++r) ASSERT_EQ(bmp.substr(54 + r * row + 479 * 3, 3), std::string(3, '\0')) << r;
    EXPECT_EQ(BmpPixel(bmp, 478, 0), "\xFF\xFF\xFF");
}

TEST_F(GuiScreenShot, WithoutTheFolderNothingIsWritten)
{
    Panel(480, {});
    bbtest::LogCapture log;
    ScreenShot();
    EXPECT_EQ(log.Text(), "[ScreenShot] /mnt/mmc/SCREENSHOT folder is not found.\n");
    EXPECT_FALSE(box.exists(kFolder));
}

// A card that takes only part of the file: the shot is refused whole.
TEST_F(GuiScreenShot, AWriteCutShortLeavesNoFile)
{
    Panel(480, {});
    ASSERT_EQ(mkdir(box.path(kFolder).c_str(), 0755), 0);
    // The size limit is set in a child, as it would otherwise stay with the test process and hit
    // later tests.
    const pid_t child = fork();
    if (child == 0) {
        // Left at its default, the signal would kill the child at the size limit; ignored, the
        // write fails with an error that ScreenShot() has to handle. The limit of 100000 bytes is
        // far below the 460854 of a full picture.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        ScreenShot();
        // Leaves without the exit handlers inherited from the test process, and keeps the child
        // from running on into the parent's checks.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Shots(), std::vector<std::string>{});
}

TEST_F(GuiScreenShot, TwoShotsInOneSecondHaveTwoNames)
{
    Panel(480, {});
    ASSERT_EQ(mkdir(box.path(kFolder).c_str(), 0755), 0);
    // Named by the unit's wall clock, not the host's.
    struct tm set = {};
    set.tm_year = 2030 - 1900, set.tm_mon = 0, set.tm_mday = 2, set.tm_hour = 3, set.tm_min = 4, set.tm_sec = 5;
    ASSERT_EQ(Clock_SetSystemTimeTM(&set), 0);
    ScreenShot();
    ScreenShot();
    const std::vector<std::string> shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    // The name is compared only up to the minute, since the clock runs on; from second 5 there are
    // 55 seconds before the minute changes.
    EXPECT_EQ(shots[0].substr(0, 13), "20300102-0304") << shots[0];
    // Same second or the next: the millisecond field tells them apart.
    EXPECT_NE(shots[0], shots[1]);
}

}  // namespace
