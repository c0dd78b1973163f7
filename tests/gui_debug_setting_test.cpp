// The debug settings screen on the drawing fixture: the grid from the
// screen's size, a block loaded into its cells, touches that turn switches
// over and step the duration, SAVE's block and BACK's requests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "debug_setting.h"
#include "gui_context.h"
#include "gui_display.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_window.h"
#include "ipc_msg.h"
#include "system_msg.h"

namespace {

struct Posted {
    int id;
    int param;
    std::vector<uint8_t> data;
};

std::vector<Posted> Drain()
{
    std::vector<Posted> out;
    SYSTEM_MSG m;
    while (SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1) > 0) {
        Posted p{m.id, m.param1, {}};
        if (m.data) {
            const auto* b = static_cast<const uint8_t*>(m.data);
            p.data.assign(b, b + m.param2);
            bbMemFree(m.data);
        }
        out.push_back(p);
    }
    return out;
}

class GuiDebugSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.display.ok()) << unit.display.error();
        GuiContextInit();
        ASSERT_EQ(GuiFontTableOpen(&fonts), GUI_FONT_COUNT);
        (void)Drain();
    }
    void TearDown() override
    {
        GuiFontTableClose(&fonts);
        GuiContextDeinit();
    }
    void Touch(CDebugSetting& s, int x, int y)
    {
        GuiMouseEvent e{};
        e.event = GUI_MSG_ID_UI_MOUSE_DOWN, e.x = x, e.y = y;
        s.onMouseEvent(e);
        e.event = GUI_MSG_ID_UI_MOUSE_UP;
        s.onMouseEvent(e);
    }
    SDL_Surface* drawing() { return unit.display.drawing(); }

    bbtest::PanelUnit unit;
    FontTable fonts{};
};

TEST_F(GuiDebugSetting, GridCellsStepAndSaveSendsAZeroPaddedBlock)
{
    DEBUG_MODE_PARAM block;
    std::memset(&block, 0xAB, sizeof block);  // padding as a sender might leave it
    block.enable = 1, block.bootlog = 0, block.bootcount = 2, block.bootclear = 0, block.autoevent = 0;
    block.autoduration = 60;
    block.tempon = block.ispdebug = block.lcdon = block.temolog = block.tempclear = 0;
    block.voltlog = block.voltclear = block.gpslog = block.gpsclear = 0;
    GetTarskInfo()->debugMode = block;

    CDebugSetting screen(GUI_APP_ID_DEBUG_SETTING, "DebuSetting App", drawing(), fonts.font[1]);
    screen.Reload();
    auto& map = DebugLabelMap();
    ASSERT_EQ(map.size(), 17u);
    EXPECT_EQ(map[3095].value, 1);
    EXPECT_EQ(map[3097].value, 2);
    EXPECT_EQ(map[3109].value, 60);
    EXPECT_EQ(map[3093].value, -1);

    // The top row: three 80-pixel cells, then 120-pixel ones, by their fills.
    const struct {
        int x, y, colour;
    } fills[] = {{2, 2, 3},   {82, 2, 0},    {162, 2, 5},  {242, 2, 18},   {362, 2, 11},
                 {2, 82, 11}, {122, 82, 18}, {2, 162, 18}, {122, 162, 11}, {362, 242, 18}};
    for (const auto& f : fills)
        EXPECT_EQ(bbtest::PixelAt(drawing(), f.x, f.y), GetColor(drawing(), f.colour)) << f.x << "," << f.y;

    // AUTOEVENTDUR (bottom right) steps through the list.
    for (int want : {90, 120, 30, 60}) {
        Touch(screen, 420, 300);
        EXPECT_EQ(map[3109].value, want);
    }
    Touch(screen, 420, 40);  // BOOT COUNT (top right): 2 turns off
    EXPECT_EQ(map[3097].value, 0);
    Touch(screen, 300, 40);  // BOOOT LOG, the cell to its left, turns on
    EXPECT_EQ(map[3096].value, 1);
    EXPECT_EQ(map[3097].value, 0);
    screen.Reload();  // back to the block as loaded
    EXPECT_EQ(map[3096].value, 0);
    EXPECT_EQ(map[3097].value, 2);
    Touch(screen, 120, 40);  // SAVE
    const std::vector<Posted> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, GUI_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE);
    ASSERT_EQ(posted[0].data.size(), 24u);
    DEBUG_MODE_PARAM sent;
    std::memcpy(&sent, posted[0].data.data(), sizeof sent);
    EXPECT_EQ(sent.enable, 1);
    EXPECT_EQ(sent.bootcount, 2);
    EXPECT_EQ(sent.autoduration, 0) << "no automatic events: no duration";
    EXPECT_EQ(map[3109].value, 0);
    for (int i : {5, 6, 7, 21, 22, 23}) EXPECT_EQ(posted[0].data[i], 0) << "padding byte " << i;
    EXPECT_EQ(map[3094].value, -1);
}

TEST_F(GuiDebugSetting, BackLeavesWithTheLoadAndExitRequests)
{
    CDebugSetting screen(GUI_APP_ID_DEBUG_SETTING, "DebuSetting App", drawing(), fonts.font[1]);
    screen.Reload();
    Touch(screen, 40, 40);
    const std::vector<Posted> posted = Drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, GUI_MSG_ID_UI_LOADSETTING_REQEUST);
    EXPECT_EQ(posted[1].id, GUI_MSG_ID_UI_EXIT_SETTING_REQUEST);
    EXPECT_EQ(posted[1].param, 0);
    EXPECT_TRUE(screen.IsExited());
    EXPECT_EQ(RotationValue(45), 30);
}

}  // namespace
