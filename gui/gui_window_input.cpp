// The window's input: hit testing of touches and key navigation over the
// installed key array.
#include <cstdio>
#include <cstring>
#include <string>

#include "gui_msg_ids.h"
#include "gui_window.h"
#include "gui_window_kinds.h"

namespace {

// Field places of every record: id first, then x, y, w, h; the event id sits
// at the kind's own place.
enum { kFieldId = 0, kFieldX = 1, kFieldY = 2, kFieldW = 3, kFieldH = 4 };

const char* const kHitName[GUI_COMPONENT_KINDS] = {"rect", "str", "img", "btn", "bgbtn"};

enum { kGroupUp, kGroupDown, kGroupLeft, kGroupRight };

// Both ends count, unlike the box tests in HitTest, where the right and bottom edges lie outside.
bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

}  // namespace

// The shared bounds check for components: out of range gives null, and so does a slot that Exit
// emptied while its count stands. The pointer is into the window's own copy and ends with Exit.
const int32_t* CWindowBase::Record(int kind, int index) const
{
    if (kind < 0 || kind >= GUI_COMPONENT_KINDS || index < 0 || index >= count_[kind]) return nullptr;
    return static_cast<const int32_t*>(component_[kind][index]);
}

// Takes the first component whose box holds the point, by kind and then by order of adding. That
// is not the drawing order: where a rect and a button with events overlap, the rect gets the
// press. The press is remembered in hitKind_ and hitIndex_ so that the release can be matched to
// it.
int CWindowBase::HitTest(int event, int x, int y)
{
    const bool release = event == GUI_MSG_ID_UI_MOUSE_UP;
    // With x_ 10 and w_ 20 the window takes x from 10 to 29. A release outside still ends the
    // press, so the component does not stay drawn as pressed.
    if (x < x_ || x >= x_ + w_ || y < y_ || y >= y_ + h_) return release && hitKind_ != -1 ? OutOfFocus() : 0;
    const bool press = event == GUI_MSG_ID_UI_MOUSE_DOWN;
    const int look = press ? GUI_LOOK_PRESSED : GUI_LOOK_RELEASED;
    for (int kind = 0; kind < GUI_COMPONENT_KINDS; ++kind) {
        const int eventField = ShapeOf(kind).eventField;
        for (int i = 0; i < count_[kind]; ++i) {
            const int32_t* f = Record(kind, i);
            if (!f) continue;
            const int32_t eventId = f[eventField];
            Log(3, "%d %s - event:%d,x:%d,y:%d,w:%d,h:%d(%d,%d)\n", i, kHitName[kind], eventId, f[kFieldX], f[kFieldY],
                f[kFieldW], f[kFieldH], x, y);
            // An event id of 0 or less makes a component untouchable, and the search goes on to
            // others at the same point.
            if (eventId <= 0 || x < f[kFieldX] || y < f[kFieldY] || x >= f[kFieldX] + f[kFieldW] ||
                y >= f[kFieldY] + f[kFieldH])
                continue;
            Log(3, "%d found object\n", i);
            if (press) {
                hitKind_ = kind;
                hitIndex_ = i;
            } else if (kind == hitKind_ && i == hitIndex_) {
                hitKind_ = -1;
                hitIndex_ = -1;
            } else {
                // A release passes over components that were not pressed, so the pressed one is
                // still found when another overlaps it.
                continue;
            }
            Log(3, "%d hit - %d\n", i, look);
            DrawOne(kind, i, look, 1);
            return eventId;
        }
    }
    // A release away from the pressed component also returns that component's event id, through
    // OutOfFocus. A press that hits nothing gives 0 and leaves an earlier hit remembered.
    return release && hitKind_ != -1 ? OutOfFocus() : 0;
}

// The hit is cleared before the checks, so an invalid one is forgotten too. With nothing pressed
// this logs a type error, so HitTest looks at hitKind_ before calling.
int CWindowBase::OutOfFocus()
{
    const int kind = hitKind_;
    const int index = hitIndex_;
    hitKind_ = -1;
    hitIndex_ = -1;
    if (kind < 0 || kind >= GUI_COMPONENT_KINDS) {
        Log(-1, "%s : OutOfFocus type error %d %d\n", name_, kind, index);
        return 0;
    }
    const int32_t* f = Record(kind, index);
    if (!f || f[kFieldId] <= 0) return 0;
    DrawOne(kind, index, GUI_LOOK_OUT_FOCUS, 1);
    return f[ShapeOf(kind).eventField];
}

// Either pointer may be null; -1 means nothing is pressed.
int CWindowBase::GetHitComponent(int* kind, int* index) const
{
    if (kind) *kind = hitKind_;
    if (index) *index = hitIndex_;
    return hitKind_;
}

// Stores the pair unchecked; OutOfFocus checks it when it is used. A kind of -1 clears the press.
int CWindowBase::SetHitComponent(int kind, int index)
{
    hitKind_ = kind;
    hitIndex_ = index;
    Log(-1, "SetHitComponent. hitType:%d, hitComponent:%d\n", kind, index);
    return kind;
}

// The sizes an array type uses lie in 1..50; any other type is invalid.
bool CWindowBase::KeyArrayValid() const
{
    // Both sizes are tested, but a list answers only for its own direction: a vertical list with
    // arrayHSize 0 is valid.
    const bool v = Within(keys_.arrayVSize, 1, GUI_COMPONENT_MAX);
    const bool h = Within(keys_.arrayHSize, 1, GUI_COMPONENT_MAX);
    switch (keys_.arrayType) {
        case 1:
            return v;
        case 2:
            return h;
        case 3:
        case 4:
            return v && h;
        default:
            return false;
    }
}

// Rows and columns count from 1 here, as the cursor does.
const KeyCell* CWindowBase::Cell(int row, int column) const
{
    // Tests against the matrix's fixed 50, not the installed sizes, which callers have to respect
    // themselves.
    if (!Within(row, 1, GUI_COMPONENT_MAX) || !Within(column, 1, GUI_COMPONENT_MAX)) return nullptr;
    return &keys_.component[row - 1][column - 1];
}

// A cell names a component that exists: a kind of the window and an index
// below that kind's count.
bool CWindowBase::CellUsed(int row, int column) const
{
    const KeyCell* cell = Cell(row, column);
    return cell && Record(cell->kind, cell->index) != nullptr;
}

// Shows the cell on the display at once. An unused cell is passed over silently, so a cursor can
// rest on one with nothing highlighted.
void CWindowBase::DrawCell(int row, int column, int look)
{
    if (!CellUsed(row, column)) return;
    const KeyCell* cell = Cell(row, column);
    DrawOne(cell->kind, cell->index, look, 1);
}

// Without a cursor inside the array, a direction key puts it on the first
// used cell. 0 when the cursor was already in place.
int CWindowBase::PlaceCursor()
{
    // References, so the assignments below move the installed cursor itself.
    int& r = keys_.currentVComponent;
    int& c = keys_.currentHComponent;
    const int rows = keys_.arrayType == 2 ? 1 : keys_.arrayVSize;
    const int columns = keys_.arrayType == 1 ? 1 : keys_.arrayHSize;
    // A list has one coordinate; the other counts as set whatever it holds.
    const bool rowSet = keys_.arrayType == 2 || Within(r, 1, rows);
    const bool columnSet = keys_.arrayType == 1 || Within(c, 1, columns);
    if (rowSet && columnSet) return 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            if (!CellUsed(row, column)) continue;
            if (keys_.arrayType != 2) r = row;
            if (keys_.arrayType != 1) c = column;
            DrawCell(row, column, GUI_LOOK_CURSOR);
            return 1;
        }
    }
    // Also 1 when no cell is used, so onKeyEvent stops there and MoveCursor does not start from a
    // cursor outside the array.
    return 1;
}

// Expects a cursor inside the array, as PlaceCursor leaves it when it returns 0. Steps wrap at
// both ends.
void CWindowBase::MoveCursor(int group)
{
    const int type = keys_.arrayType;
    const int rows = keys_.arrayVSize;
    const int columns = keys_.arrayHSize;
    int r = keys_.currentVComponent;
    int c = keys_.currentHComponent;
    // The cell of a list lies in its one column or row.
    const int cellRow = type == 2 ? 1 : r;
    const int cellColumn = type == 1 ? 1 : c;

    if (type == 3 || type == 4) {
        int used = 0;
        if (group == kGroupUp || group == kGroupDown) {
            for (int row = 1; row <= rows; ++row) used += CellUsed(row, c);
        } else {
            for (int column = 1; column <= columns; ++column) used += CellUsed(r, column);
        }
        // The count includes the cursor's own cell, so fewer than two used cells in this row or
        // column leave nowhere to go.
        if (used < 2) return;
    }
    // The old cell goes back to plain first, or two components would show the cursor look.
    DrawCell(cellRow, cellColumn, GUI_LOOK_PLAIN);

    // With 4 rows, up from 1 gives 4 and down from 4 gives 1. Lists do not skip empty cells, and
    // left or right only redraws the same cell.
    if (type == 1) {
        if (group == kGroupUp) r = r < 2 ? rows : r - 1;
        if (group == kGroupDown) r = r >= rows ? 1 : r + 1;
        keys_.currentVComponent = r;
        DrawCell(r, 1, GUI_LOOK_CURSOR);
        return;
    }
    if (type == 2) {
        if (group == kGroupLeft) c = c < 2 ? columns : c - 1;
        if (group == kGroupRight) c = c >= columns ? 1 : c + 1;
        keys_.currentHComponent = c;
        DrawCell(1, c, GUI_LOOK_CURSOR);
        return;
    }
    // Searches from `from` by `step` while the cell is empty, down to the
    // second place or up to `last`; none found gives 1, untested.
    auto search = [this](int from, int step, int last, bool byRow, int fixed) {
        // Place 1 needs no test, being the fallback anyway. With 5 columns and a cursor at 4, left
        // starts at 3; if 3 and 2 are empty the result is 1, even if that is empty too.
        if (from < 2) return from;
        for (int k = from; step < 0 ? k >= 2 : k <= last; k += step) {
            if (byRow ? CellUsed(k, fixed) : CellUsed(fixed, k)) return k;
        }
        return 1;
    };
    // Type 4 keeps the column and skips empty rows; type 3 moves exactly one row and then adjusts
    // the column. Say column 4 is used in rows 1 and 3, and row 2 only in columns 1 and 2: down
    // from row 1, column 4 in type 3 tries columns 4, 3 and 2 and lands on row 2, column 2.
    switch (group) {
        case kGroupUp:
            r = r < 2 ? rows : r - 1;
            if (type == 4) r = search(r, -1, rows, true, c);
            break;
        case kGroupDown:
            r = r >= rows ? 1 : r + 1;
            if (type == 4) r = search(r, +1, rows, true, c);
            break;
        case kGroupLeft:
            c = c < 2 ? columns : c - 1;
            c = search(c, -1, columns, false, r);
            break;
        default:
            c = c >= columns ? 1 : c + 1;
            c = search(c, +1, columns, false, r);
            break;
    }
    // Vertical moves in a type 3 matrix keep the column as near as the new
    // row allows, looking left.
    if (type == 3 && (group == kGroupUp || group == kGroupDown)) c = search(c, -1, columns, false, r);
    keys_.currentVComponent = r;
    keys_.currentHComponent = c;
    DrawCell(r, c, GUI_LOOK_CURSOR);
}

// An installed handler replaces all of the navigation below, checks included. `event` matters only
// to it; the built-in part goes by the key alone.
int CWindowBase::onKeyEvent(int event, int key)
{
    Log(3, "onKeyEvent key:%x\n", unsigned(key));
    if (keys_.keyHandler) return keys_.keyHandler(event, key);
    if (!KeyArrayValid()) {
        Log(-1, "onKeyEvent array error. type:%d, hsize:%d, vsize:%d\n", keys_.arrayType, keys_.arrayHSize,
            keys_.arrayVSize);
        return 0;
    }
    const uint32_t code = uint32_t(key);
    // Keys are bit masks, and one shared bit is a match.
    if (!(code & keys_.enableKeys)) {
        Log(3, "disable key:%x/%x\n", code, keys_.enableKeys);
        return 0;
    }
    int group = -1;
    // The first match wins: key 5 with upKeys 1 and leftKeys 4 moves up.
    if (code & keys_.upKeys)
        group = kGroupUp;
    else if (code & keys_.downKeys)
        group = kGroupDown;
    else if (code & keys_.leftKeys)
        group = kGroupLeft;
    else if (code & keys_.rightKeys)
        group = kGroupRight;
    if (group < 0) {
        if (!(code & keys_.enterKeys)) {
            Log(3, "invalid key:%x/%x\n", code, keys_.enableKeys);
            return 0;
        }
        const int row = keys_.arrayType == 2 ? 1 : keys_.currentVComponent;
        const int column = keys_.arrayType == 1 ? 1 : keys_.currentHComponent;
        // CellUsed has to pass before the event is read below, as Record gives null for an empty
        // cell.
        if (!Within(row, 1, keys_.arrayType == 2 ? 1 : keys_.arrayVSize) ||
            !Within(column, 1, keys_.arrayType == 1 ? 1 : keys_.arrayHSize) || !CellUsed(row, column))
            return 0;
        const KeyCell* cell = Cell(row, column);
        // Enter draws the focus look and leaves the cursor in place; the next DrawAll brings back
        // the cursor look.
        DrawOne(cell->kind, cell->index, GUI_LOOK_ENTER, 1);
        return Record(cell->kind, cell->index)[ShapeOf(cell->kind).eventField];
    }
    // The key that places the cursor does not also move it: in a fully used list without a cursor,
    // the first down gives 1 and the second 2.
    if (PlaceCursor()) return 0;
    MoveCursor(group);
    return 0;
}

// Copies the array without rejecting bad sizes, which onKeyEvent checks at each key. Null keeps
// the old array. Nothing is redrawn, so the new cursor shows only after a draw such as DrawAll.
int CWindowBase::DumpKeyArray(const KeyArray* keys)
{
    if (!keys) return 0;
    std::memcpy(&keys_, keys, sizeof keys_);
    Log(3, "arrayType        : %d\n", keys_.arrayType);
    Log(3, "arrayVSize       : %d\n", keys_.arrayVSize);
    Log(3, "arrayHSize       : %d\n", keys_.arrayHSize);
    if (debug_ >= 3) {
        // The loops below index the matrix by these sizes, so they run only when the sizes are
        // valid.
        if (!KeyArrayValid()) {
            Log(-1, "onKeyEvent array error. type:%d, hsize:%d, vsize:%d\n", keys_.arrayType, keys_.arrayHSize,
                keys_.arrayVSize);
        } else {
            const bool matrix = keys_.arrayType >= 3;
            const int rows = keys_.arrayType == 2 ? 1 : keys_.arrayVSize;
            const int columns = keys_.arrayType == 1 ? 1 : keys_.arrayHSize;
            Log(3, "%s",
                keys_.arrayType == 1   ? "vComponent       : \n"
                : keys_.arrayType == 2 ? "hComponent       : \n"
                                       : "matrixComponent       : \n");
            std::string line;
            char cell[32];
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const KeyCell& k = keys_.component[row][column];
                    // An empty cell's kind of -1 prints as ffffffff. A cell takes at most 20
                    // characters, so a row of 50 needs 1000 and fits in Log's buffer.
                    std::snprintf(cell, sizeof cell, "%x[%x], ", unsigned(k.kind), unsigned(k.index));
                    line += cell;
                }
                if (matrix) {
                    Log(3, "%s\n", line.c_str());
                    line.clear();
                }
            }
            // A list gathers its cells into one line, while a matrix has already written one per
            // row.
            if (!matrix) Log(3, "%s\n", line.c_str());
        }
    }
    Log(3, "enableKeys       : %x\n", keys_.enableKeys);
    Log(3, "upKeys           : %x\n", keys_.upKeys);
    Log(3, "downKeys         : %x\n", keys_.downKeys);
    Log(3, "leftKeys         : %x\n", keys_.leftKeys);
    Log(3, "rightKeys        : %x\n", keys_.rightKeys);
    Log(3, "enterKeys        : %x\n", keys_.enterKeys);
    Log(3, "currentVComponent: %d\n", keys_.currentVComponent);
    Log(3, "currentHComponent: %d\n", keys_.currentHComponent);
    return 0;
}
