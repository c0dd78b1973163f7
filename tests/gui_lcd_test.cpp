// The drawing layer on the simulated LCD: the GUI's display brought up in a
// unit with a panel, updates reaching dev/fb0 through the pan, what bbsim
// shows of it, images loaded from PNG files, and a unit without a panel.
#include <SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui_api.h"
#include "gui_display.h"
#include "log_capture.h"
#include "sandbox.h"

namespace {

using bbtest::PanelUnit;

std::string Bbsim(bbtest::Sandbox& box, const std::vector<std::string>& args, int* status = nullptr)
{
    std::string out;
    const int rc = box.run("bbsim", args, &out);
    if (status) *status = rc;
    return out;
}

std::string Shown(bbtest::Sandbox& box, int x, int y, bool osd = false)
{
    std::vector<std::string> args{"lcd", "pixel", std::to_string(x), std::to_string(y)};
    if (osd) args.push_back("--osd");
    return Bbsim(box, args);
}

int OpenDescriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// Little-endian words of the framebuffer file, as the display engine reads them.
std::string Word(Uint32 v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

TEST(GuiLcd, DisplayComesUpAsTheGuiBringsItUp)
{
    PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    SDL_Surface* screen = unit.display.screen();
    SDL_Surface* drawing = unit.display.drawing();
    EXPECT_EQ(screen->w, 480);
    EXPECT_EQ(screen->h, 320);
    EXPECT_EQ(screen->format->BitsPerPixel, 32);
    EXPECT_EQ(drawing->pitch, 480 * 4);
    EXPECT_EQ(unit.display.key(), 0xFF010203u);
    for (SDL_Surface* s : {screen, drawing}) {
        EXPECT_EQ(s->format->alpha, 255);
        EXPECT_TRUE(s->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(s->format->colorkey, 0xFF010203u);
    }
    EXPECT_EQ(Bbsim(unit.box, {"state"}).find("lcd: 480x320x32, touch readers: 0\n") != std::string::npos, true);
    EXPECT_EQ(GuiDispOpen(), 0);
    EXPECT_EQ(GuiDispClose(), 0);
}

TEST(GuiLcd, FillAndUpdateReachThePanel)
{
    PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    SDL_Surface* d = unit.display.drawing();
    const SDL_Rect area{10, 20, 30, 40};
    ASSERT_EQ(GuiDrawFillRect(d, area, GuiGetColor(d, 0x0000FF)), 1);
    ASSERT_EQ(GuiUpdateRect(d, area), 0);
    EXPECT_EQ(Shown(unit.box, 10, 20), "ff0000\n");
    EXPECT_EQ(Shown(unit.box, 39, 59, true), "ffff0000\n");
    EXPECT_EQ(Shown(unit.box, 40, 20), "000000\n");

    // The first update encoded the keyed drawing surface; a kernel's writes,
    // made under the surface lock, still reach the display.
    SDL_Surface* green = bbtest::MakeSurface(8, 8, 0xFF00FF00);
    ASSERT_EQ(GuiDrawImage(d, SDL_Rect{100, 100, 0, 0}, green), 8);
    ASSERT_EQ(GuiUpdateArea(d, 100, 100, 8, 8), 0);
    EXPECT_EQ(Shown(unit.box, 107, 107), "00ff00\n");
    SDL_FreeSurface(green);

    // The whole screen, to the last pixel.
    ASSERT_EQ(GuiDrawFillRect(d, SDL_Rect{0, 0, 480, 320}, GuiGetColor(d, 0xFF0000)), 1);
    ASSERT_EQ(GuiUpdateSurface(d), 0);
    EXPECT_EQ(Shown(unit.box, 479, 319), "0000ff\n");
}

// A screenshot taken while the GUI pans frame after frame shows one whole
// frame, never the top of one and the bottom of the next.
TEST(GuiLcd, AScreenshotDuringPansShowsOneWholeFrame)
{
    PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    SDL_Surface* d = unit.display.drawing();
    std::atomic<bool> stop{false};
    std::atomic<int> pans{0};
    std::thread painter([&] {
        for (Uint32 colour = 0xFF0000; !stop.load(); colour ^= 0xFF00FF) {
            GuiDrawFillRect(d, SDL_Rect{0, 0, 480, 320}, GuiGetColor(d, colour));
            if (GuiUpdateSurface(d) == 0) ++pans;
        }
    });
    ASSERT_TRUE(bbtest::WaitFor([&] { return pans.load() > 0; }));
    const std::string shot = unit.box.path("/tmp/shot.png");
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        int rc = -1;
        Bbsim(unit.box, {"screen", shot, "--osd"}, &rc);
        ASSERT_EQ(rc, 0);
        SDL_Surface* image = nullptr;
        GuiLoadImage(&image, "/tmp/shot.png");
        ASSERT_NE(image, nullptr);
        const Uint32 first = bbtest::PixelAt(image, 0, 0);
        EXPECT_TRUE(first == 0xFFFF0000u || first == 0xFF0000FFu) << std::hex << first;
        const int other = bbtest::Other(image, SDL_Rect{0, 0, 480, 320}, first);
        GuiFreeSurface(image);
        EXPECT_EQ(other, 0) << "pixels of another frame";
    }
    stop = true;
    painter.join();
}

TEST(GuiLcd, UpdateWithoutCopyPansTheDisplayAsItWas)
{
    PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    SDL_Surface* d = unit.display.drawing();
    GuiDrawFillRect(d, SDL_Rect{0, 0, 4, 4}, GuiGetColor(d, 0xFFFFFF));
    ASSERT_EQ(GuiUpdateRect(d, SDL_Rect{0, 0, 2, 2}), 0);
    const std::string before = unit.box.read("/dev/fb0");
    ASSERT_EQ(before.substr(0, 4), Word(0xFFFFFFFF));
    ASSERT_EQ(before.substr(8, 4), Word(0));

    ASSERT_EQ(GuiUpdateRectNoCopy(d, SDL_Rect{0, 0, 4, 4}), 0);
    ASSERT_EQ(GuiUpdateSurfaceNoCopy(d), 0);
    EXPECT_EQ(unit.box.read("/dev/fb0"), before);
    // The copy alone changes the display surface; the next pan shows it.
    GuiCopyRectToScreen(d, SDL_Rect{0, 0, 4, 4});
    EXPECT_EQ(unit.box.read("/dev/fb0"), before);
    ASSERT_EQ(GuiPanDisplay(), 0);
    EXPECT_EQ(Shown(unit.box, 3, 3), "ffffff\n");
}

TEST(GuiLcd, ImagesLoadFromPngFiles)
{
    PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    SDL_Surface* d = unit.display.drawing();
    GuiDrawFillRect(d, SDL_Rect{0, 0, 480, 320}, GuiGetColor(d, 0x336699));
    GuiDirectDrawClear(d, SDL_Rect{0, 0, 10, 10}, 1);
    ASSERT_EQ(GuiUpdateSurface(d), 0);
    const std::string rgb = unit.box.path("/tmp/screen.png"), rgba = unit.box.path("/tmp/osd.png");
    int rc = -1;
    Bbsim(unit.box, {"screen", rgb}, &rc);
    ASSERT_EQ(rc, 0);
    Bbsim(unit.box, {"screen", rgba, "--osd"}, &rc);
    ASSERT_EQ(rc, 0);

    SDL_Surface* image = nullptr;
    SDL_Rect r{1, 2, 3, 4};
    bbtest::LogCapture log;
    GuiLoadImageRect(&image, "/tmp/osd.png", &r);  // a unit path, in the sandbox
    ASSERT_NE(image, nullptr) << log.Text();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.w, 480);
    EXPECT_EQ(r.h, 320);
    EXPECT_EQ(image->format->BytesPerPixel, 4);
    EXPECT_EQ(image->pitch, 480 * 4);
    EXPECT_EQ(bbtest::PixelAt(image, 100, 100), 0xFF996633u);
    EXPECT_EQ(bbtest::PixelAt(image, 5, 5), 0u);  // alpha 0 kept
    GuiFreeSurface(image);
    GuiLoadImage(&image, rgb.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bbtest::PixelAt(image, 5, 5), 0xFF000000u);  // shown: black over the missing video
    GuiFreeSurface(image);
    EXPECT_EQ(log.Text(), "");

    GuiLoadImage(&image, "/mnt/blackbox/none.png");
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(log.Text().find("IMG_Load: "), std::string::npos);
    EXPECT_NE(log.Text().find("(/mnt/blackbox/none.png)\n"), std::string::npos);
}

// What the LCD shows: the video layer where the framebuffer holds the colour
// key, else the framebuffer over the video by its alpha.
TEST(GuiLcd, ShownPixelMixesTheVideoLayer)
{
    bbtest::Sandbox box(std::vector<std::string>{"--lcd"});
    struct Case {
        Uint32 fb, video;
        const char* shown;
    };
    const Case cases[] = {
        {0xFF010203, 0xFF405060, "405060"}, {0x00010203, 0xFF405060, "405060"}, {0x00FFFFFF, 0xFF405060, "405060"},
        {0xFFFFFFFF, 0xFF405060, "ffffff"}, {0x80FF0000, 0xFF0000FF, "80007f"}, {0x80FF0000, 0, "800000"},
    };
    std::string fb, video;
    for (const Case& c : cases) {
        fb += Word(c.fb);
        video += Word(c.video);
    }
    box.write("/dev/fb0", fb + std::string(480 * 320 * 4 - fb.size(), '\0'));
    box.write("/sim/lcd.video", video + std::string(480 * 320 * 4 - video.size(), '\0'));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(Shown(box, int(i), 0), std::string(cases[i].shown) + "\n") << i;
    // Without the video layer the picture under the framebuffer is black.
    std::remove(box.path("/sim/lcd.video").c_str());
    EXPECT_EQ(Shown(box, 2, 0), "000000\n");
    EXPECT_EQ(Shown(box, 4, 0), "800000\n");

    int rc = 0;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"lcd", "pixel", "480", "0"}, {"lcd", "pixel", "0", "-1"}, {"lcd", "pixel", "1"}, {"screen"}}) {
        Bbsim(box, args, &rc);
        EXPECT_EQ(rc, 2) << args.back();
    }
}

TEST(GuiLcd, WithoutAPanel)
{
    bbtest::Sandbox box;
    bbtest::GuiDisplay display;
    EXPECT_FALSE(display.ok());
    EXPECT_EQ(display.error(), "SDL_Init: No available video device");
    int rc = 0;
    EXPECT_NE(Bbsim(box, {"state"}).find("lcd: none\n"), std::string::npos);
    Bbsim(box, {"lcd", "pixel", "0", "0"}, &rc);
    EXPECT_EQ(rc, 2);
    Bbsim(box, {"screen", box.path("/tmp/x.png")}, &rc);
    EXPECT_EQ(rc, 2);

    // Every update tries the framebuffer again, fails and keeps nothing open.
    SDL_Surface* s = bbtest::MakeSurface(480, 320);
    bbtest::LogCapture log;
    const int open = OpenDescriptors();
    int failed = 0;
    for (int i = 0; i < 1000; ++i) failed += GuiUpdateRect(s, SDL_Rect{0, 0, 480, 320}) == -1;
    EXPECT_EQ(failed, 1000);
    EXPECT_EQ(OpenDescriptors(), open);
    std::string want;
    for (int i = 0; i < 1000; ++i) want += "/dev/fb0 open failed\n";
    EXPECT_EQ(log.Text(), want);
    SDL_FreeSurface(s);

    testing::internal::CaptureStderr();
    EXPECT_EQ(GuiDispOpen(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open /dev/disp(No such file or directory)\n");
    EXPECT_EQ(GuiDispClose(), 0);
}

// With standard input closed a new descriptor may be 0: the pan still keeps
// the framebuffer it opened.
TEST(GuiLcd, PanKeepsDescriptorZero)
{
    PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    const int saved = dup(0);
    close(0);
    SDL_Surface* d = unit.display.drawing();
    ASSERT_EQ(GuiUpdateRect(d, SDL_Rect{0, 0, 1, 1}), 0);
    const int open = OpenDescriptors();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(GuiUpdateRect(d, SDL_Rect{0, 0, 1, 1}), 0);
    EXPECT_EQ(OpenDescriptors(), open);
    __GuiPanReset();
    dup2(saved, 0);
    close(saved);
}

}  // namespace
