// Tests of the GUI's screens and windows in this process: the panel with the
// GUI's display up, the GUI's context and its font table open for each test.
//
//   class GuiPopup : public bbtest::GuiInProcess {};
//   TEST_F(GuiPopup, ...) { ... BuildDummyUiPopup1(drawing(), &fonts, ...) ... }
//
// A fixture with more to set up calls SetUp first and returns on its failure.
#pragma once
#include <gtest/gtest.h>

#include "gui_context.h"
#include "gui_display.h"
#include "gui_resource.h"

namespace bbtest {

class GuiInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.display.ok()) << unit.display.error();
        GuiContextInit();
        ASSERT_EQ(GuiFontTableOpen(&fonts), GUI_FONT_COUNT);
    }
    void TearDown() override
    {
        GuiFontTableClose(&fonts);
        GuiContextDeinit();
    }
    SDL_Surface* drawing() { return unit.display.drawing(); }
    SDL_Surface* screen() { return unit.display.screen(); }

    PanelUnit unit;
    FontTable fonts{};
};

}  // namespace bbtest
