// The display self-tests in the real velmo on a panel unit: IMG shows every
// image of the table, POPUP the placeholder windows and popups, CAPTURE the
// same with a screenshot of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gui_resource.h"
#include "sandbox.h"
#include "text_order.h"
#include "velmo_unit.h"

namespace {

using bbtest::InOrder;
using bbtest::VelmoUnit;

constexpr char kImgDir[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/img";

std::vector<std::string> Entries(const std::string& dir)
{
    return bbtest::FolderNames(dir, false);
}

bool ShotName(const std::string& name)
{
    return bbtest::HasShape(name, "dddddddd-dddddd-ddd.bmp");
}

TEST(GuiSelfTest, ImgShowsEveryImageInIdOrder)
{
    VelmoUnit unit;
    unit.Start("IMG");
    ASSERT_TRUE(unit.WaitLog("Img Test End\n", std::chrono::seconds(180))) << unit.Log();
    const std::string log = unit.Log();
    EXPECT_EQ(VelmoUnit::Count(log, "Img path:"), GUI_IMAGE_COUNT);
    std::vector<std::string> order{"Img Test Start\n"};
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) order.push_back(std::string("Img path:") + ImagePathTable[id] + "\n");
    order.push_back("Img Test End\n");
    EXPECT_TRUE(InOrder(log, order)) << log;
    EXPECT_STREQ(ImagePathTable[0], "/mnt/blackbox/upgrade/touch_bg.png");
    EXPECT_STREQ(ImagePathTable[GUI_IMAGE_COUNT - 1], "/mnt/blackbox/upgrade/popup_ico_load08.png");
    EXPECT_EQ(log.find("IMG_Load"), std::string::npos) << "every stand-in image loads";
    EXPECT_EQ(log.find("Null image"), std::string::npos);
    EXPECT_EQ(unit.Stop(), 1);

    // Without the images of img/: a null-image line for each id there.
    for (const std::string& name : Entries(unit.box().path(kImgDir)))
        unlink((unit.box().path(kImgDir) + "/" + name).c_str());
    int missing = 0;
    for (const char* path : ImagePathTable) missing += std::string(path).find("/img/") != std::string::npos;
    unit.Start("IMG");
    ASSERT_TRUE(unit.WaitLog("Img Test End\n", std::chrono::seconds(180))) << unit.Log();
    EXPECT_EQ(VelmoUnit::Count(unit.Log(), "[GuiApi] GuiDirectDrawImage - Null image surfae\n"), missing);
    EXPECT_EQ(unit.Stop(), 1);
}

// About 19 s of the test's own waits; the bounds leave room for a busy host.
TEST(GuiSelfTest, CaptureSavesAScreenshotOfEachPopup)
{
    VelmoUnit unit;
    unit.Start("CAPTURE");
    ASSERT_TRUE(unit.WaitLog("Popup Display End\n", std::chrono::seconds(120))) << unit.Log();
    const std::string log = unit.Log();
    // Two empty windows, the CO2 caution box and the three camera popups
    // (built, shown and deleted), then the card-error box straight on the
    // screen.
    const char* const kDummy = "[CWindowBase] dummy ui, ID:0, Dbg:0, x:0, y:0, width:480, height:320\n";
    const char* const kPopup = "[CWindowBase] Popup Base, ID:0, Dbg:0, x:0, y:0, width:480, height:320\n";
    EXPECT_TRUE(InOrder(log, {"Popup Display Start\n", kDummy, "[CWindowBase] ~dummy ui\n", kDummy, kPopup,
                              "[CWindowBase] ~Popup Base\n", kPopup, "[CWindowBase] ~Popup Base\n", kPopup,
                              "[CWindowBase] ~Popup Base\n", "Popup Display End\n"}))
        << log;
    const std::string folder = unit.box().path("/mnt/mmc/SCREENSHOT");
    const std::vector<std::string> shots = Entries(folder);
    ASSERT_EQ(shots.size(), 9u) << log;
    for (const std::string& name : shots) {
        EXPECT_TRUE(ShotName(name)) << name;
        struct stat st;
        ASSERT_EQ(stat((folder + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 460854) << name;
    }
    EXPECT_NE(unit.box().read("/sim/calls.log").find("mkdir " + folder + "\n"), std::string::npos)
        << unit.box().read("/sim/calls.log");
    EXPECT_EQ(unit.Stop(), 1);
}

TEST(GuiSelfTest, PopupShowsThePopupsWithoutScreenshots)
{
    VelmoUnit unit;
    unit.Start("POPUP");
    ASSERT_TRUE(unit.WaitLog("Popup Display End\n", std::chrono::seconds(120))) << unit.Log();
    EXPECT_TRUE(InOrder(unit.Log(), {"Popup Display Start\n", "[CWindowBase] dummy ui, ID:0",
                                     "[CWindowBase] Popup Base, ID:0", "Popup Display End\n"}));
    EXPECT_FALSE(unit.box().exists("/mnt/mmc/SCREENSHOT"));
    EXPECT_EQ(unit.box().read("/sim/calls.log").find("mkdir"), std::string::npos);
    EXPECT_EQ(unit.Stop(), 1);
}

}  // namespace
