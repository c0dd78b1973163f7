// A window's input: which component a press and its release fire and the
// looks drawn on the way, and the key cursor's moves over lists and matrices.
// Every component draws through a function that records (component id,
// look), so the tests see each draw the window makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gui_msg_ids.h"
#include "gui_window.h"
#include "log_capture.h"

namespace {

using Draws = std::vector<std::pair<int, int>>;  // (component id, look)
// Shared by every test here, so a check on it only holds for the draws made since the last clear;
// the fixture clears it before each test and the loops clear it again for each case or step.
Draws g_draws;

// Reads the component id as the first 32-bit value of the record, whatever its kind, so it works
// only while id stays the first member of each component struct. The return value 1 never shows up
// in the results below: HitTest and onKeyEvent answer with events, not with what the draw function
// returned.
int Record(SDL_Surface*, FontTable*, void* record, int look, int)
{
    g_draws.emplace_back(static_cast<int32_t*>(record)[0], look);
    return 1;
}

// Builds a record of whichever kind T names. The value initialisation zeroes the fields a kind has
// beyond these. Setting draw is what keeps the window from drawing by itself, which these tests
// need because their windows have no surface and no fonts.
template <typename T>
T Comp(int id, int x, int y, int w, int h, int event)
{
    T t{};
    t.id = id;
    t.x = x, t.y = y, t.w = w, t.h = h;
    t.event = event;
    t.draw = Record;
    return t;
}

constexpr int kDown = GUI_MSG_ID_UI_MOUSE_DOWN, kUp = GUI_MSG_ID_UI_MOUSE_UP;

class GuiWindowInput : public ::testing::Test {
protected:
    void SetUp() override { g_draws.clear(); }
    // The surface and the font table are null, so a component added here must carry Record as its
    // draw function. The area spans x 0 to 479 and y 0 to 319, which makes x 480 and x -1 the
    // nearest points outside.
    CWindowBase w{7, "Input", 0, 0, 480, 320, nullptr, nullptr};
};

// A at (10,10) 100x50 event 101; B a button at (200,10) event 102; a rect
// with event 0 over a string C (event 103) at (10,100); an image D and a
// button E over the same box (300,100), added button first; F with id 0.
TEST_F(GuiWindowInput, PressAndReleaseFireThePressedComponent)
{
    // A covers x 10 to 109 and y 10 to 59: the far edges are exclusive. The release at (109,59)
    // therefore still counts as on A, while presses at (110,20) and (20,60) miss it.
    auto a = Comp<RectInfo>(1, 10, 10, 100, 50, 101);
    auto b = Comp<ButtonInfo>(2, 200, 10, 100, 50, 102);
    // Same box as C. A press at (20,110) must skip this rect because its event is 0, and go on to
    // the string below it, giving 103.
    auto dead = Comp<RectInfo>(3, 10, 100, 100, 50, 0);
    auto c = Comp<StringInfo>(4, 10, 100, 100, 50, 103);
    // Added before the image over the same box, yet a press at (310,110) gives the image's 106.
    // The search goes by kind first, so the order of adding does not decide between different
    // kinds.
    auto e = Comp<ButtonInfo>(5, 300, 100, 100, 50, 105);
    auto d = Comp<ImageInfo>(6, 300, 100, 100, 50, 106);
    // Id 0 behaves differently on a release elsewhere: the press gives 107 and look 11, but the
    // release gives 0 and draws nothing, where A in the same situation gives 101 and look 2.
    auto f = Comp<BGButtonInfo>(0, 10, 200, 100, 50, 107);
    w.AddComponent(GUI_COMPONENT_RECT, &a);
    w.AddComponent(GUI_COMPONENT_BUTTON, &b);
    w.AddComponent(GUI_COMPONENT_RECT, &dead);
    w.AddComponent(GUI_COMPONENT_STRING, &c);
    w.AddComponent(GUI_COMPONENT_BUTTON, &e);
    w.AddComponent(GUI_COMPONENT_IMAGE, &d);
    w.AddComponent(GUI_COMPONENT_BGBUTTON, &f);

    struct Touch {
        int event, x, y;
    };
    // There is one result for each touch, in order, while draws holds everything drawn over the
    // whole case. A touch that draws nothing therefore shows only as a missing entry.
    struct Case {
        const char* name;
        std::vector<Touch> touches;
        std::vector<int> results;
        Draws draws;
    };
    // Look 11 is the press, look 1 a release on the pressed component and look 2 a release
    // anywhere else. In "A then B" the press at (20,20) gives 101 and draws {1, 11}; the release
    // at (210,20) lies on B but still gives A's 101 and draws {1, 2}. B is never drawn, because a
    // release belongs to the remembered press. A second press overwrites that memory without
    // drawing the first component again, so in "a second press replaces" A stays in look 11 and
    // the release on A fires B's 102.
    const Case cases[] = {
        {"on A", {{kDown, 20, 20}, {kUp, 109, 59}}, {101, 101}, {{1, 11}, {1, 1}}},
        {"A then B", {{kDown, 20, 20}, {kUp, 210, 20}}, {101, 101}, {{1, 11}, {1, 2}}},
        {"A then outside", {{kDown, 20, 20}, {kUp, 480, 20}}, {101, 101}, {{1, 11}, {1, 2}}},
        {"A then no component", {{kDown, 20, 20}, {kUp, 460, 300}}, {101, 101}, {{1, 11}, {1, 2}}},
        {"nothing then A", {{kDown, 460, 300}, {kUp, 20, 20}}, {0, 0}, {}},
        {"outside then A", {{kDown, -1, 20}, {kUp, 20, 20}}, {0, 0}, {}},
        {"release alone", {{kUp, 20, 20}}, {0}, {}},
        {"past A's edge", {{kDown, 110, 20}, {kDown, 20, 60}}, {0, 0}, {}},
        {"event 0 passes through", {{kDown, 20, 110}, {kUp, 20, 110}}, {103, 103}, {{4, 11}, {4, 1}}},
        {"earlier kind wins", {{kDown, 310, 110}, {kUp, 310, 110}}, {106, 106}, {{6, 11}, {6, 1}}},
        {"a second press replaces",
         {{kDown, 20, 20}, {kDown, 210, 20}, {kUp, 20, 20}},
         {101, 102, 102},
         {{1, 11}, {2, 11}, {2, 2}}},
        {"other events fire only their own",
         {{kDown, 20, 20}, {GUI_MSG_ID_UI_GESTURE, 210, 20}, {kUp, 20, 20}},
         {101, 0, 101},
         {{1, 11}, {1, 1}}},
        {"id 0 released elsewhere", {{kDown, 20, 210}, {kUp, 460, 300}}, {107, 0}, {{0, 11}}},
    };
    // All cases run on the same window, so a hit left over from one would change the next. That is
    // why each ends by checking that nothing is remembered.
    for (const Case& c : cases) {
        g_draws.clear();
        std::vector<int> results;
        for (const Touch& t : c.touches) results.push_back(w.HitTest(t.event, t.x, t.y));
        EXPECT_EQ(results, c.results) << c.name;
        EXPECT_EQ(g_draws, c.draws) << c.name;
        int kind = 0, index = 0;
        // -1 means no remembered hit, and the index is set to -1 as well. This must hold after a
        // release that fired nothing and after presses that missed.
        EXPECT_EQ(w.GetHitComponent(&kind, &index), -1) << c.name;
        EXPECT_EQ(index, -1) << c.name;
    }
}

TEST_F(GuiWindowInput, HitLinesAndARememberedHitSetByHand)
{
    // The level is read when a window is constructed and kept by it, so the variable has to be set
    // before v is built and can be removed straight after. The fixture's w was built earlier and
    // is not affected.
    setenv("BB_DEBUG_DRAW", "3", 1);
    CWindowBase v{8, "Lines", 0, 0, 480, 320, nullptr, nullptr};
    unsetenv("BB_DEBUG_DRAW");
    auto a = Comp<RectInfo>(1, 10, 10, 100, 50, 101);
    auto b = Comp<BGButtonInfo>(2, 200, 10, 100, 50, 102);
    v.AddComponent(GUI_COMPONENT_RECT, &a);
    v.AddComponent(GUI_COMPONENT_BGBUTTON, &b);
    {
        // Starts after the components are added, so that the text holds only the lines of the
        // press.
        bbtest::LogCapture log;
        // The log lists each component tested, not only the one hit: the rect appears although x
        // 210 is past its right edge at 109, then the search reaches the button and stops.
        EXPECT_EQ(v.HitTest(kDown, 210, 20), 102);
        EXPECT_EQ(log.Text(),
                  "[CWindowBase] 0 rect - event:101,x:10,y:10,w:100,h:50(210,20)\n"
                  "[CWindowBase] 0 bgbtn - event:102,x:200,y:10,w:100,h:50(210,20)\n"
                  "[CWindowBase] 0 found object\n"
                  "[CWindowBase] 0 hit - 11\n");
    }
    int kind = 0, index = 0;
    // With no release yet, the press is still remembered, as a kind and an index within that kind.
    // The button is the second component added but the first of its kind, hence index 0.
    EXPECT_EQ(v.GetHitComponent(&kind, &index), GUI_COMPONENT_BGBUTTON);
    EXPECT_EQ(index, 0);

    bbtest::LogCapture log;
    // Drops the draw left by the press on v, so that the emptiness check below speaks for w alone.
    g_draws.clear();
    // The setter stores what it is given without checking that such a component exists, and
    // returns the kind. Here w has no components at all.
    EXPECT_EQ(w.SetHitComponent(GUI_COMPONENT_RECT, 0), GUI_COMPONENT_RECT);
    EXPECT_EQ(w.HitTest(kUp, 500, 500), 0);  // no component 0 in this window
    // Kind 9 does not exist. The error is reported only when the release tries to use the
    // remembered hit, not when it is set.
    EXPECT_EQ(w.SetHitComponent(9, 2), 9);
    EXPECT_EQ(w.HitTest(kUp, 400, 300), 0);
    // Null is accepted for both outputs. The -1 shows that the release forgot the hit even though
    // its kind was invalid.
    EXPECT_EQ(w.GetHitComponent(nullptr, nullptr), -1);
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(log.Text(),
              "[CWindowBase] SetHitComponent. hitType:0, hitComponent:0\n"
              "[CWindowBase] SetHitComponent. hitType:9, hitComponent:2\n"
              "[CWindowBase] Input : OutOfFocus type error 9 2\n");
}

// Keys: up 1, down 2, left 4, right 8, enter 16; 32 enabled but no group,
// 64 not enabled.
constexpr int kKeyUp = 1, kKeyDown = 2, kKeyLeft = 4, kKeyRight = 8, kKeyEnter = 16, kKeyOther = 32, kKeyOff = 64;

// Matches the indexes of the component matrix. The cursor counts from 1 instead, so the cell {0,
// 0} is the cursor position (1, 1).
struct Cell {
    int row, column;  // from 0
};

class GuiKeys : public GuiWindowInput {
protected:
    // A component for each cell (rects, id 10·row + column + 1, event +100),
    // installed with the cursor at (r, c).
    void Install(int type, int rows, int columns, std::vector<Cell> cells, int r, int c)
    {
        KeyArray keys{};
        keys.arrayType = type;
        keys.arrayVSize = rows;
        keys.arrayHSize = columns;
        // A zeroed cell would read as kind 0, index 0, and kind 0 is the rect, so each gap would
        // pass for the first rect. Kind -1 marks a cell as empty.
        for (auto& row : keys.component)
            for (KeyCell& cell : row) cell = {-1, 0};
        for (const Cell& at : cells) {
            // For example, row 3 and column 1 give id 32 and event 132, so a recorded draw tells
            // which cell it came from.
            const int id = 10 * at.row + at.column + 1;
            // All the rects share one box, since the keys move by matrix position and never look
            // at coordinates.
            auto rect = Comp<RectInfo>(id, 0, 0, 10, 10, id + 100);
            keys.component[at.row][at.column] = {GUI_COMPONENT_RECT, w.AddComponent(GUI_COMPONENT_RECT, &rect)};
        }
        // kKeyOff is left out here, and kKeyOther is enabled but put in none of the groups below,
        // so neither may move the cursor.
        keys.enableKeys = kKeyUp | kKeyDown | kKeyLeft | kKeyRight | kKeyEnter | kKeyOther;
        keys.upKeys = kKeyUp, keys.downKeys = kKeyDown, keys.leftKeys = kKeyLeft, keys.rightKeys = kKeyRight;
        keys.enterKeys = kKeyEnter;
        // The cursor counts from 1, and 0 means no position on that axis. A list uses one axis
        // only and leaves the other at 0.
        keys.currentVComponent = r;
        keys.currentHComponent = c;
        // Besides printing, this call installs the array in the window; without it the keys would
        // find no valid array.
        w.DumpKeyArray(&keys);
        g_draws.clear();
    }
    std::pair<int, int> Cursor() const
    {
        return {w.GetKeyArray().currentVComponent, w.GetKeyArray().currentHComponent};
    }
};

// Gives the same ids as Install for cursor coordinates: Id(3, 1) is 21, and Install computes 10 *
// 2 + 0 + 1 for that cell.
int Id(int row, int column)
{
    return 10 * (row - 1) + column;
}  // of a 1-based cell

TEST_F(GuiKeys, CursorMovesOverListsAndMatrices)
{
    struct Step {
        int key;
        std::pair<int, int> cursor;
        Draws draws;  // the leave in look 3, the arrival in look 12
        // Stays 0 for moves, as only enter on a component returns its event.
        int result = 0;
    };
    struct Case {
        const char* name;
        int type, rows, columns;
        std::vector<Cell> cells;
        int r, c;
        std::vector<Step> steps;
    };
    const std::vector<Cell> column0 = {{0, 0}, {1, 0}, {2, 0}};
    const std::vector<Cell> row0 = {{0, 0}, {0, 1}, {0, 2}};
    // In the vertical list, down from row 3 wraps to row 1, while left, which is across the list,
    // leaves the cursor in place but still draws the leave and the arrival on the same cell. Enter
    // draws look 10 and returns 21 + 100. In type 4, down from (1,2) stays in column 2 and skips
    // the empty rows 2 and 3 to reach (4,2). In type 3 the row moves by one and the column gives
    // way: down from (1,3) finds no column 3 in row 2 and lands on (2,2).
    const Case cases[] = {
        {"vertical list wraps",
         1,
         3,
         1,
         column0,
         3,
         0,
         {{kKeyDown, {1, 0}, {{Id(3, 1), 3}, {Id(1, 1), 12}}},
          {kKeyUp, {3, 0}, {{Id(1, 1), 3}, {Id(3, 1), 12}}},
          {kKeyLeft, {3, 0}, {{Id(3, 1), 3}, {Id(3, 1), 12}}},
          {kKeyEnter, {3, 0}, {{Id(3, 1), 10}}, Id(3, 1) + 100}}},
        {"horizontal list wraps",
         2,
         1,
         3,
         row0,
         0,
         1,
         {{kKeyLeft, {0, 3}, {{Id(1, 1), 3}, {Id(1, 3), 12}}},
          {kKeyRight, {0, 1}, {{Id(1, 3), 3}, {Id(1, 1), 12}}},
          {kKeyDown, {0, 1}, {{Id(1, 1), 3}, {Id(1, 1), 12}}}}},
        // Column 2 holds rows 1 and 4 only.
        {"type 4 searches the column",
         4,
         4,
         2,
         {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {3, 1}},
         1,
         2,
         {{kKeyDown, {4, 2}, {{Id(1, 2), 3}, {Id(4, 2), 12}}},
          {kKeyDown, {1, 2}, {{Id(4, 2), 3}, {Id(1, 2), 12}}},
          {kKeyUp, {4, 2}, {{Id(1, 2), 3}, {Id(4, 2), 12}}},
          {kKeyUp, {1, 2}, {{Id(4, 2), 3}, {Id(1, 2), 12}}}}},
        // Row 2 has column 2 only, row 3 columns 1 and 3.
        {"type 3 adjusts the column",
         3,
         3,
         3,
         {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}, {2, 2}},
         1,
         3,
         {{kKeyDown, {2, 2}, {{Id(1, 3), 3}, {Id(2, 2), 12}}},
          {kKeyUp, {1, 2}, {{Id(2, 2), 3}, {Id(1, 2), 12}}},
          {kKeyRight, {1, 3}, {{Id(1, 2), 3}, {Id(1, 3), 12}}},
          {kKeyUp, {3, 3}, {{Id(1, 3), 3}, {Id(3, 3), 12}}}}},
        // Column 3 holds rows 1 and 3; row 2 is empty, its column 1 too.
        {"type 3 into an empty row falls to column 1 untested",
         3,
         3,
         3,
         {{0, 2}, {2, 2}},
         1,
         3,
         {{kKeyDown, {2, 1}, {{Id(1, 3), 3}}}}},
        // Column 1 holds one cell: vertical keys leave the cursor.
        {"a column with one cell keeps its cursor",
         4,
         2,
         2,
         {{0, 0}, {0, 1}, {1, 1}},
         1,
         1,
         {{kKeyDown, {1, 1}, {}}, {kKeyUp, {1, 1}, {}}}},
        {"a single-cell row keeps its cursor",
         3,
         2,
         2,
         {{0, 0}, {1, 0}, {1, 1}},
         1,
         1,
         {{kKeyLeft, {1, 1}, {}}, {kKeyRight, {1, 1}, {}}, {kKeyDown, {2, 1}, {{Id(1, 1), 3}, {Id(2, 1), 12}}}}},
        {"left searches the row, right wraps",
         4,
         1,
         4,
         {{0, 0}, {0, 3}},
         1,
         4,
         {{kKeyLeft, {1, 1}, {{Id(1, 4), 3}, {Id(1, 1), 12}}},
          {kKeyLeft, {1, 4}, {{Id(1, 1), 3}, {Id(1, 4), 12}}},
          {kKeyRight, {1, 1}, {{Id(1, 4), 3}, {Id(1, 1), 12}}}}},
        {"no cursor: a direction key places it, enter fires nothing",
         4,
         2,
         2,
         {{1, 1}, {0, 1}},
         0,
         0,
         {{kKeyEnter, {0, 0}, {}}, {kKeyDown, {1, 2}, {{Id(1, 2), 12}}}, {kKeyEnter, {1, 2}, {{Id(1, 2), 10}}, 102}}},
        {"keys outside the groups", 1, 2, 1, column0, 1, 0, {{kKeyOther, {1, 0}, {}}, {kKeyOff, {1, 0}, {}}}},
    };
    for (const Case& c : cases) {
        // Exit empties the slots but keeps the counts, so Init follows before components are added
        // again. Install stores the index AddComponent returns, so it does not depend on where the
        // numbering starts.
        w.Exit();
        w.Init();
        Install(c.type, c.rows, c.columns, c.cells, c.r, c.c);
        int n = 0;
        // The steps of a case are chained: each starts from the cursor the previous one left, so
        // one wrong move also fails those after it.
        for (const Step& s : c.steps) {
            g_draws.clear();
            EXPECT_EQ(w.onKeyEvent(500, s.key), s.result) << c.name << " step " << n;
            EXPECT_EQ(Cursor(), s.cursor) << c.name << " step " << n;
            EXPECT_EQ(g_draws, s.draws) << c.name << " step " << n;
            ++n;
        }
    }
}

int g_handled = 0;
int Handler(int event, int key)
{
    // Packs both arguments into one number, so a single comparison shows their values and their
    // order.
    g_handled = event * 1000 + key;
    return 77;
}

TEST_F(GuiKeys, InvalidArraysAndTheKeyHandler)
{
    {
        bbtest::LogCapture log;
        // No array has been installed yet, so the type is 0 and the key is refused.
        EXPECT_EQ(w.onKeyEvent(500, kKeyDown), 0);
        EXPECT_EQ(log.Text(), "[CWindowBase] onKeyEvent array error. type:0, hsize:0, vsize:0\n");
    }
    // Sizes past the matrix and cells naming no component: the array error,
    // and empty cells.
    struct Bad {
        int type, rows, columns;
    };
    // In turn: too many rows, a negative column count, no columns, too many columns, and a type
    // that does not exist with sizes that would be fine.
    for (const Bad& b : {Bad{1, 51, 1}, Bad{2, 1, -3}, Bad{3, 2, 0}, Bad{4, 1, 60}, Bad{5, 1, 1}}) {
        KeyArray keys{};
        keys.arrayType = b.type;
        keys.arrayVSize = b.rows;
        keys.arrayHSize = b.columns;
        // Enables every key bit used here and puts it in the down group, so the key cannot be
        // dropped by the key masks before the array itself is checked.
        keys.enableKeys = keys.downKeys = 0xff;
        keys.currentVComponent = keys.currentHComponent = 1;
        // The invalid array is still taken over, as the error of the next key names its type.
        EXPECT_EQ(w.DumpKeyArray(&keys), 0);
        bbtest::LogCapture log;
        EXPECT_EQ(w.onKeyEvent(500, kKeyDown), 0);
        EXPECT_NE(log.Text().find("onKeyEvent array error. type:" + std::to_string(b.type)), std::string::npos)
            << log.Text();
    }
    Install(1, 3, 1, {{0, 0}}, 1, 0);
    KeyArray keys = w.GetKeyArray();
    keys.component[1][0] = {GUI_COMPONENT_RECT, 5};  // past the one rect
    keys.component[2][0] = {7, 0};                   // no such kind
    w.DumpKeyArray(&keys);
    g_draws.clear();
    // The first down leaves row 1, drawing {1, 3}, and arrives at row 2, whose index 5 names
    // nothing. The second goes on to row 3 and its unknown kind. Neither cell is drawn, and enter
    // there fires nothing, but the cursor does move.
    EXPECT_EQ(w.onKeyEvent(500, kKeyDown), 0);
    EXPECT_EQ(w.onKeyEvent(500, kKeyDown), 0);
    EXPECT_EQ(w.onKeyEvent(500, kKeyEnter), 0);
    EXPECT_EQ(g_draws, (Draws{{Id(1, 1), 3}}));
    EXPECT_EQ(Cursor(), std::make_pair(3, 0));

    keys.keyHandler = Handler;
    w.DumpKeyArray(&keys);
    // With a handler installed, its return value becomes the result of onKeyEvent. The arguments 4
    // and 9 arrive as 4 * 1000 + 9.
    EXPECT_EQ(w.onKeyEvent(4, 9), 77);
    EXPECT_EQ(g_handled, 4009);
}

TEST_F(GuiKeys, DumpPrintsTheUsedCellsAtLevelThree)
{
    setenv("BB_DEBUG_DRAW", "3", 1);
    CWindowBase v{8, "Dump", 0, 0, 480, 320, nullptr, nullptr};
    unsetenv("BB_DEBUG_DRAW");
    KeyArray keys{};
    keys.arrayType = 3;
    keys.arrayVSize = 2;
    keys.arrayHSize = 2;
    // Cells print as kind[index] in hexadecimal, so -1 becomes ffffffff and index 10 becomes a.
    // The two cells not set here stay zero and print as 0[0].
    keys.component[0][1] = {-1, 0};
    keys.component[1][0] = {3, 10};
    keys.enableKeys = 0x1f;
    keys.currentVComponent = 2;
    bbtest::LogCapture log;
    v.DumpKeyArray(&keys);
    // Only the 2 by 2 cells in use are printed, one line for each row, not the whole matrix.
    EXPECT_EQ(log.Text(),
              "[CWindowBase] arrayType        : 3\n"
              "[CWindowBase] arrayVSize       : 2\n"
              "[CWindowBase] arrayHSize       : 2\n"
              "[CWindowBase] matrixComponent       : \n"
              "[CWindowBase] 0[0], ffffffff[0], \n"
              "[CWindowBase] 3[a], 0[0], \n"
              "[CWindowBase] enableKeys       : 1f\n"
              "[CWindowBase] upKeys           : 0\n"
              "[CWindowBase] downKeys         : 0\n"
              "[CWindowBase] leftKeys         : 0\n"
              "[CWindowBase] rightKeys        : 0\n"
              "[CWindowBase] enterKeys        : 0\n"
              "[CWindowBase] currentVComponent: 2\n"
              "[CWindowBase] currentHComponent: 0\n");
    // Printing does not replace installing: the window now holds the array.
    EXPECT_EQ(v.GetKeyArray().currentVComponent, 2);
}

}  // namespace
