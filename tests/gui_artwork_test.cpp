// The stand-in artwork every unit holds: a PNG for each file of the image
// table at its size, loadable by the drawing layer, the same bytes from run
// to run, and coloured by its look.
#include <dirent.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../gui/tools/artwork_sizes.h"
#include "gui_api.h"
#include "gui_display.h"
#include "gui_resource.h"
#include "log_capture.h"
#include "png_file.h"
#include "sandbox.h"

namespace {

// Walks a folder recursively and enters each file's bytes in `out` under its path from the
// starting folder, with a leading slash. These relative keys let trees in different places compare
// equal. A folder that cannot be opened adds nothing and reports nothing, so callers must check
// the size.
void Files(const std::string& dir, const std::string& rel, std::map<std::string, std::string>* out)
{
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        if (e->d_type == DT_DIR) {
            Files(path, rel + "/" + name, out);
        } else {
            // A file that cannot be opened still gets an entry, with empty content, so its name
            // counts in the comparison.
            std::string bytes;
            FILE* f = std::fopen(path.c_str(), "rb");
            char buf[65536];
            size_t n;
            while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
            if (f) std::fclose(f);
            (*out)[rel + "/" + name] = bytes;
        }
    }
    closedir(d);
}

TEST(GuiArtwork, EveryImageLoadsAtItsTableSize)
{
    bbtest::PanelUnit unit;
    ASSERT_TRUE(unit.display.ok()) << unit.display.error();
    // Capture begins after the unit is set up, so what the start-up logs does not count against
    // the loads.
    bbtest::LogCapture log;
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        // Null before each load, so a loader that leaves the pointer alone on failure is caught
        // too.
        SDL_Surface* image = nullptr;
        GuiLoadImage(&image, GetImagePath(id));
        ASSERT_NE(image, nullptr) << id << " " << GetImagePath(id);
        int w = 0, h = 0;
        ArtworkSizeOf(id, &w, &h);
        EXPECT_EQ(image->w, w) << id;
        EXPECT_EQ(image->h, h) << id;
        GuiFreeSurface(image);
    }
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(unit.box.exists("/mnt/blackbox/res/orbelin_wifi_no_lcd/font/font.ttf"));
}

TEST(GuiArtwork, SameBytesFromRunToRun)
{
    bbtest::Sandbox box(false);
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string out;
    ASSERT_EQ(box.run("bbartwork", {font, box.path("/a")}, &out), 0) << out;
    ASSERT_EQ(box.run("bbartwork", {font, box.path("/b")}, &out), 0) << out;
    EXPECT_EQ(out, "bbartwork: 339 images in " + box.path("/b") + "\n");
    std::map<std::string, std::string> a, b, built;
    Files(box.path("/a"), "", &a);
    Files(box.path("/b"), "", &b);
    // This walk begins inside mnt, so the prefix puts it back: a file mnt/x gets the key /mnt/x
    // here and in the maps of /a and /b.
    Files(bbtest::BinDir() + "/../artwork/mnt", "/mnt", &built);
    // Without the count, three empty maps would compare equal and the test would pass on nothing.
    EXPECT_EQ(a.size(), 339u);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == built);  // what the build installs in every unit
}

TEST(GuiArtwork, BodyBorderAndCornersByLook)
{
    bbtest::Sandbox box;
    struct Case {
        int id;
        Uint8 r, g, b;
    };
    const Case cases[] = {
        {43, 46, 92, 138},    // menu_btn_play_nor
        {44, 217, 130, 43},   // menu_btn_play_hover
        {78, 107, 107, 107},  // playlist_btn_right_end_disable
        {312, 47, 62, 70},    // popup_bg
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(BBPngRead(box.path(GetImagePath(c.id)), &w, &h, &rgba)) << c.id;
        // Four bytes a pixel, row after row: in an image 10 wide, (3, 3) starts at byte (3 * 10 +
        // 3) * 4 = 132.
        auto px = [&](int x, int y) { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
        EXPECT_EQ(px(0, 0)[3], 0) << c.id;  // corners transparent
        EXPECT_EQ(px(w - 1, h - 1)[3], 0) << c.id;
        EXPECT_EQ(px(0, h / 2)[3], 128) << c.id;  // the border
        EXPECT_EQ(px(w / 2, 1)[3], 128) << c.id;
        const uint8_t* body = px(3, 3);
        EXPECT_EQ(body[3], 255) << c.id;
        EXPECT_EQ(body[0], c.r) << c.id;
        EXPECT_EQ(body[1], c.g) << c.id;
        EXPECT_EQ(body[2], c.b) << c.id;
        // Counts pixels with all three colours above 240. No body colour here passes 217, so the
        // body adds none, and the loose lower bound leaves room for the shape of the letters.
        int labelled = 0;  // the name in white
        for (size_t i = 0; i < rgba.size(); i += 4) labelled += rgba[i] > 240 && rgba[i + 1] > 240 && rgba[i + 2] > 240;
        EXPECT_GT(labelled, 20) << c.id;
    }
}

}  // namespace
