// The debug settings screen on the drawing fixture: the grid from the
// screen's size, a block loaded into its cells, touches that turn switches
// over and step the duration, SAVE's block and BACK's requests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "debug_setting.h"
#include "gui_context.h"
#include "gui_display.h"
#include "gui_in_process.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_window.h"
#include "ipc_ids.h"
#include "ipc_msg.h"
#include "screen_check.h"
#include "system_msg.h"
#include "velmo_unit.h"

namespace {

using namespace std::chrono_literals;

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

class GuiDebugSetting : public bbtest::GuiInProcess {
protected:
    void SetUp() override
    {
        GuiInProcess::SetUp();
        if (HasFatalFailure()) return;
        (void)Drain();
    }
    void Touch(CDebugSetting& s, int x, int y) { bbtest::Touch(s, x, y); }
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

// The real GUI: the block the supervisor sends in debug mode opens the
// screen from the live menu once the recording stopped; SAVE sends the
// switches and the stepped duration as one zero-padded block, BACK the
// load and exit requests.
TEST(GuiDebugSettingScreen, OpensFromTheLiveViewAndSavesOverIpc)
{
    bbtest::VelmoUnit unit;
    unit.Start("DRIVE");
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n", 20s)) << unit.Log();
    DEBUG_MODE_PARAM block;
    std::memset(&block, 0xAB, sizeof block);  // padding as a sender might leave it
    block.enable = 1, block.bootlog = block.bootcount = block.bootclear = block.autoevent = 0;
    block.autoduration = 60;
    block.tempon = block.ispdebug = block.lcdon = block.temolog = block.tempclear = 0;
    block.voltlog = block.voltclear = block.gpslog = block.gpsclear = 0;
    unit.Send(IPC_MSG_ID_VELMO_INIT_DEBUG_MODE, &block, int(sizeof block));
    auto touch = [&](int x, int y) { unit.Touch(x, y); };
    // The next request with this id, the ones before it skipped.
    auto next = [&](int id, IPC_MSG* m) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end)
            if (unit.Receive(IPC_MSG_TYPE_TARSK, m, 200ms) && m->id == id) return true;
        return false;
    };
    touch(412, 236);  // the live menu's microphone button: the debug menu in debug mode
    IPC_MSG m;
    ASSERT_TRUE(next(IPC_MSG_ID_TARSK_DRIVE_STOP, &m)) << unit.Log();
    unit.Send(IPC_MSG_ID_VELMO_DRIVE_STOP);
    ASSERT_TRUE(unit.WaitLog("Active App ID Changed. 1 -> 14\n", 20s)) << unit.Log();
    // A timer the screen does not use answers once the grid is drawn.
    ASSERT_TRUE(unit.Settle(20s)) << unit.Log();
    const bbtest::Png grid = bbtest::CaptureScreen(unit.box(), "GuiDebugSettingScreen", "01-grid");
    ASSERT_TRUE(grid.ok());
    // BACK, SAVE and ONOFF in their own fills, then the 120-pixel cells alternating.
    EXPECT_NE(grid.At(2, 2), grid.At(82, 2));
    EXPECT_NE(grid.At(82, 2), grid.At(162, 2));
    EXPECT_NE(grid.At(242, 2), grid.At(362, 2));
    EXPECT_EQ(grid.At(242, 2), grid.At(122, 82));
    EXPECT_TRUE(unit.Log().find("ONOFF = 1\n") != std::string::npos) << unit.Log();

    touch(300, 280);  // AUTO EVENT on
    touch(420, 300);  // AUTOEVENTDUR 60 -> 90
    touch(420, 300);  // -> 120
    touch(120, 40);   // SAVE
    ASSERT_TRUE(next(IPC_MSG_ID_TARSK_SYSTEM_RESET_DEBUG_MODE, &m)) << unit.Log();
    ASSERT_EQ(m.length, 24);
    DEBUG_MODE_PARAM sent;
    std::memcpy(&sent, m.payload, sizeof sent);
    EXPECT_EQ(sent.enable, 1);
    EXPECT_EQ(sent.autoevent, 1);
    EXPECT_EQ(sent.autoduration, 120);
    for (int i : {5, 6, 7, 21, 22, 23}) EXPECT_EQ(m.payload[i], 0) << "padding byte " << i;

    touch(40, 40);  // BACK
    ASSERT_TRUE(next(IPC_MSG_ID_TARSK_LOADSETTING, &m)) << unit.Log();
    ASSERT_TRUE(next(IPC_MSG_ID_TARSK_EXIT_SETTING, &m)) << unit.Log();
    int32_t word = -1;
    std::memcpy(&word, m.payload, sizeof word);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(unit.Stop(), 1);
}

}  // namespace
