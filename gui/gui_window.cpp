/*
 * Keeps a window's components as heap copies in one table per kind and paints them on a surface
 * and with fonts that the caller owns. Draws by kind and index go through DrawOne to the kind's
 * method, which hands DrawInBox a lambda with its own painting. Colours, images and texts are
 * looked up by id at each draw. The key array is shared with the input methods, and its cursor
 * decides a component's look in DrawAll. Built-in drawing changes the surface alone until an
 * update flag or UpdateArea asks for the display.
 */
#include "gui_window.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui_api.h"
#include "gui_window_kinds.h"
#include "system_msg.h"
#include "trace.h"

namespace {

constexpr int kNameSize = 128;
constexpr int kLogSize = 1024;
// 14 characters and a terminator. Log writes its text over that terminator, which leaves 1010 of
// the 1024 bytes for the text and its own end.
constexpr char kPrefix[] = "[CWindowBase] ";

// Field sets by look: 9 or less normal, 10 and 11 focus, 12 or more selected.
template <typename T>
T ByLook(int look, T normal, T selected, T focus)
{
    // Tested from the top down, since 12 also passes the test for 10: look 12 gives selected, 11
    // focus, 3 normal. The arguments follow the records' field order: normal, selected, focus.
    if (look >= GUI_LOOK_CURSOR) return selected;
    if (look >= GUI_LOOK_ENTER) return focus;
    return normal;
}

const char* const kKindName[GUI_COMPONENT_KINDS] = {"Rect", "String", "Image", "Button", "BGButton"};
// DrawComponent's range line names Button and BGButton alike.
const char* const kRangeName[GUI_COMPONENT_KINDS] = {"rect", "str", "img", "btn", "btn"};

// The image of an id, drawn with its top left at (x, y) and freed at once:
// images are read from their files at every draw.
void DrawImageFile(SDL_Surface* surface, int imageId, int x, int y)
{
    // Starts null so that a load which sets no image is noticed and the draw skipped.
    SDL_Surface* image = nullptr;
    GuiLoadImageRect(&image, GetImagePath(imageId), nullptr);
    if (!image) return;
    GuiDrawImage(surface, GuiMakeRect(x, y, 0, 0), image);
    GuiFreeSurface(image);
}

// Takes its own box because a string uses its whole rectangle while buttons carry a separate text
// box. Without a font table the font passed on is null.
void DrawTextBox(SDL_Surface* surface, FontTable* fonts, const SDL_Rect& box, int fontSize, int textColor, int text,
                 int valign, int halign)
{
    if (text < 0) return;
    Uint32 colour = 0;
    GetColorRGBA(&colour, textColor);
    TTF_Font* font = fonts ? (*fonts)[GetFontIndex(fontSize)] : nullptr;
    GuiDrawUnicodeStringAlign(surface, box, font, GetString(text), colour, valign, halign);
}

// A background colour id below 0 is none.
void FillBackground(SDL_Surface* surface, const SDL_Rect& box, int colour)
{
    if (colour >= 0) GuiDrawFillRect(surface, box, GetColor(surface, colour));
}

// What a button and a background button share: the image at its own point,
// then the text in its box.
template <typename B>
void DrawImageAndText(SDL_Surface* surface, FontTable* fonts, const B& b, int look)
{
    // The points are used as they stand, not as offsets from the button's x and y, so moving a
    // button means changing its image and text positions too.
    DrawImageFile(surface, ByLook(look, b.image, b.selectImage, b.focusImage), b.imageX, b.imageY);
    DrawTextBox(surface, fonts, GuiMakeRect(b.textX, b.textY, b.textW, b.textH), b.fontSize,
                ByLook(look, b.textColor, b.selectTextColor, b.focusTextColor),
                ByLook(look, b.text, b.selectText, b.focusText), b.valign, b.halign);
}

}  // namespace

// What every component's draw shares: its own draw function when it has one,
// else `paint` into its box, then the box to the display when asked.
template <typename Info, typename Paint>
int CWindowBase::DrawInBox(Info* c, int look, int update, Paint paint)
{
    // A slot is null before it is filled and again after Exit. `paint` reads the record, so it
    // must not run before this test.
    if (!c) return 0;
    // The caller then gets the function's own result, not the 1 of a built-in draw.
    if (c->draw) return c->draw(surface_, fonts_, c, look, update);
    const SDL_Rect box = GuiMakeRect(c->x, c->y, c->w, c->h);
    paint(box);
    if (update) GuiUpdateRect(surface_, box);
    return 1;
}

// The order counts: Log needs debug_ and log_, and its first line prints name_. The tables, counts
// and hit state hold no defined values until Init has run.
CWindowBase::CWindowBase(int id, const char* name, int x, int y, int w, int h, SDL_Surface* surface, FontTable* fonts)
    : id_(id), surface_(surface), fonts_(fonts), x_(x), y_(y), w_(w), h_(h)
{
    const char* level = std::getenv("BB_DEBUG_DRAW");
    // Without the variable the level is 0, which writes lines of level 0 and -1 but not those of
    // level 3.
    debug_ = level ? std::atoi(level) : 0;
    log_ = static_cast<char*>(bbMemAlloc(kLogSize));
    if (log_) std::memset(log_, 0, kLogSize);
    name_ = static_cast<char*>(bbMemAlloc(kNameSize));
    if (name_) std::snprintf(name_, kNameSize, "%s", name ? name : "");
    Log(0, "%s, ID:%d, Dbg:%d, x:%d, y:%d, width:%d, height:%d\n", name_, id_, debug_, x_, y_, w_, h_);
    Init();
}

// Exit comes before the two buffers are freed because it logs with both of them.
CWindowBase::~CWindowBase()
{
    Log(0, "~%s\n", name_);
    Exit();
    bbMemFree(name_);
    bbMemFree(log_);
}

// Each line is built in the one buffer log_, so an argument must not point into it. Without the
// buffer, lines are dropped.
void CWindowBase::Log(int level, const char* format, ...)
{
    if (!log_ || level > debug_) return;
    std::memcpy(log_, kPrefix, sizeof kPrefix);
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(log_ + sizeof kPrefix - 1, kLogSize - (sizeof kPrefix - 1), format, ap);
    va_end(ap);
    // Passed through "%s" so that a percent sign in the finished text is not read as a format.
    BBLog(0, 0, nullptr, "%s", log_);
}

// Forgets the slots without freeing them, so a window that holds components needs Exit first. The
// cleared key array has type 0, which KeyArrayValid rejects, so keys move nothing until
// DumpKeyArray installs one.
void CWindowBase::Init()
{
    Log(0, "%s Init\n", name_);
    std::memset(component_, 0, sizeof component_);
    std::memset(count_, 0, sizeof count_);
    std::memset(&keys_, 0, sizeof keys_);
    hitKind_ = -1;
    hitIndex_ = -1;
}

// The counts stay (a window is not refilled after its end); draws skip the
// emptied slots.
void CWindowBase::Exit()
{
    Log(0, "%s Exit\n", name_);
    for (auto& table : component_) {
        for (void*& slot : table) {
            bbMemFree(slot);
            // The destructor runs Exit again after an explicit one; the null keeps it from freeing
            // the same copy twice.
            slot = nullptr;
        }
    }
}

// Has to come before the kind is used as a table index.
bool CWindowBase::KindValid(int kind, const char* caller)
{
    if (kind >= 0 && kind < GUI_COMPONENT_KINDS) return true;
    Log(-1, "%s : %s type error %d\n", name_, caller, kind);
    return false;
}

// The record is copied, so the caller may reuse its own. It must be the struct that belongs to the
// kind, as the kind alone sets the size. A result of 0 means the first component or a bad kind; -1
// means a full table or no memory.
int CWindowBase::AddComponent(int kind, const void* record)
{
    if (!KindValid(kind, "Component")) return 0;
    if (count_[kind] >= GUI_COMPONENT_MAX) {
        Log(-1, "%s : Component overflow %d\n", name_, kind);
        return -1;
    }
    const size_t size = ShapeOf(kind).size;
    void* copy = bbMemAlloc(int(size));
    if (!copy) return -1;
    std::memcpy(copy, record, size);
    component_[kind][count_[kind]] = copy;
    // Raised only once the slot is filled, so a failed allocation leaves the tables unchanged. The
    // first component is logged as 1 and returned as 0.
    ++count_[kind];
    Log(3, "%s add - %d\n", kKindName[kind], count_[kind]);
    // Read as 32-bit words in the struct's order: a button's id and box are words 0 to 4 and its
    // event is word 26. Adding or moving a field shifts these numbers.
    const auto* f = static_cast<const int32_t*>(record);
    switch (kind) {
        case GUI_COMPONENT_RECT:
            Log(3, "id:%d, x:%d, y:%d, w:%d, h:%d, color:%d/%d/%d, event:%d\n", f[0], f[1], f[2], f[3], f[4], f[5],
                f[6], f[7], f[8]);
            break;
        case GUI_COMPONENT_STRING:
            Log(3, "id:%d, x:%d, y:%d, w:%d, h:%d, bg:%d/%d/%d, align:%d/%d\n", f[0], f[1], f[2], f[3], f[4], f[5],
                f[6], f[7], f[8], f[9]);
            Log(3, "font:%d, textColor:%d/%d/%d, text:%d/%d/%d, event:%d\n", f[10], f[11], f[12], f[13], f[14], f[15],
                f[16], f[17]);
            break;
        case GUI_COMPONENT_IMAGE:
            Log(3, "id:%d, x:%d, y:%d, w:%d, h:%d, bg:%d/%d/%d\n", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
            Log(3, "img:%d/%d, image:%d/%d/%d, event:%d\n", f[8], f[9], f[10], f[11], f[12], f[13]);
            break;
        // Both button kinds have the same layout; for a background button the three bg numbers are
        // image ids.
        default:
            Log(3, "id:%d, x:%d, y:%d, w:%d, h:%d, bg:%d/%d/%d\n", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
            Log(3, "img:%d/%d, image:%d/%d/%d, text:%d/%d/%d/%d, align:%d/%d\n", f[8], f[9], f[10], f[11], f[12], f[13],
                f[14], f[15], f[16], f[17], f[18]);
            Log(3, "font:%d, textColor:%d/%d/%d, text:%d/%d/%d, event:%d\n", f[19], f[20], f[21], f[22], f[23], f[24],
                f[25], f[26]);
            break;
    }
    return count_[kind] - 1;
}

// The index is used unchecked here and in the four methods below, so it must lie in 0..49;
// DrawComponent tests it against the count first.
int CWindowBase::DrawRect(int index, int look, int update)
{
    auto* r = static_cast<RectInfo*>(component_[GUI_COMPONENT_RECT][index]);
    return DrawInBox(r, look, update, [&](const SDL_Rect& box) {
        GuiDrawFillRect(surface_, box, GetColor(surface_, ByLook(look, r->color, r->selectColor, r->focusColor)));
    });
}

int CWindowBase::DrawString(int index, int look, int update)
{
    auto* s = static_cast<StringInfo*>(component_[GUI_COMPONENT_STRING][index]);
    return DrawInBox(s, look, update, [&](const SDL_Rect& box) {
        FillBackground(surface_, box, ByLook(look, s->bgColor, s->selectBgColor, s->focusBgColor));
        DrawTextBox(surface_, fonts_, box, s->fontSize,
                    ByLook(look, s->textColor, s->selectTextColor, s->focusTextColor),
                    ByLook(look, s->text, s->selectText, s->focusText), s->valign, s->halign);
    });
}

int CWindowBase::DrawImage(int index, int look, int update)
{
    auto* m = static_cast<ImageInfo*>(component_[GUI_COMPONENT_IMAGE][index]);
    return DrawInBox(m, look, update, [&](const SDL_Rect& box) {
        SDL_Surface* image = nullptr;
        GuiLoadImageRect(&image, GetImagePath(ByLook(look, m->image, m->selectImage, m->focusImage)), nullptr);
        // A colour id of 0 or more is filled even when no image was loaded, so old content does
        // not stay in the box.
        FillBackground(surface_, box, ByLook(look, m->bgColor, m->selectBgColor, m->focusBgColor));
        if (image) {
            GuiDrawImage(surface_, box, image);
            GuiFreeSurface(image);
        }
    });
}

// Paints background, image and text in that order. An update covers only the x, y, w, h box, not
// an image or text placed outside it.
int CWindowBase::DrawButton(int index, int look, int update)
{
    auto* b = static_cast<ButtonInfo*>(component_[GUI_COMPONENT_BUTTON][index]);
    return DrawInBox(b, look, update, [&](const SDL_Rect& box) {
        FillBackground(surface_, box, ByLook(look, b->bgColor, b->selectBgColor, b->focusBgColor));
        DrawImageAndText(surface_, fonts_, *b, look);
    });
}

int CWindowBase::DrawBGButton(int index, int look, int update)
{
    auto* b = static_cast<BGButtonInfo*>(component_[GUI_COMPONENT_BGBUTTON][index]);
    return DrawInBox(b, look, update, [&](const SDL_Rect&) {
        // Placed by x and y alone; w and h still set the box that an update covers and a touch
        // hits.
        DrawImageFile(surface_, ByLook(look, b->bgImage, b->selectBgImage, b->focusBgImage), b->x, b->y);
        DrawImageAndText(surface_, fonts_, *b, look);
    });
}

// Expects a checked kind: anything but the first four is drawn as a background button.
int CWindowBase::DrawOne(int kind, int index, int look, int update)
{
    switch (kind) {
        case GUI_COMPONENT_RECT:
            return DrawRect(index, look, update);
        case GUI_COMPONENT_STRING:
            return DrawString(index, look, update);
        case GUI_COMPONENT_IMAGE:
            return DrawImage(index, look, update);
        case GUI_COMPONENT_BUTTON:
            return DrawButton(index, look, update);
        default:
            return DrawBGButton(index, look, update);
    }
}

void CWindowBase::DrawComponent(int kind, int index, int look, int update)
{
    if (!KindValid(kind, "DrawComponent")) return;
    if (index < 0 || index >= count_[kind]) {
        Log(-1, "%s : %s DrawComponent id overflow - %d/%d\n", name_, kRangeName[kind], index, count_[kind]);
        return;
    }
    DrawOne(kind, index, look, update);
}

// Components are drawn with flag 0 and the window's area is updated once at the end. The one under
// the cursor comes out plain as well.
void CWindowBase::DrawType(int kind, int update)
{
    if (!KindValid(kind, "DrawComponent")) return;
    for (int i = 0; i < count_[kind]; ++i) DrawOne(kind, i, GUI_LOOK_PLAIN, 0);
    if (update > 0) UpdateArea();
}

// Look 12 for the component under the key-navigation cursor, 3 otherwise.
int CWindowBase::CursorLook(int kind, int index) const
{
    // The cursor counts from 1 and the table from 0: in a vertical list, cursor 3 reads
    // component[2][0].
    int row = -1, column = -1;
    switch (keys_.arrayType) {
        case 1:
            row = keys_.currentVComponent - 1;
            column = 0;
            if (keys_.currentVComponent == 0) return GUI_LOOK_PLAIN;
            break;
        case 2:
            row = 0;
            column = keys_.currentHComponent - 1;
            if (keys_.currentHComponent == 0) return GUI_LOOK_PLAIN;
            break;
        case 3:
        case 4:
            if (keys_.currentVComponent == 0 || keys_.currentHComponent == 0) return GUI_LOOK_PLAIN;
            row = keys_.currentVComponent - 1;
            column = keys_.currentHComponent - 1;
            break;
        default:
            return GUI_LOOK_PLAIN;
    }
    // DumpKeyArray installs the cursor unchecked, so it may be negative or above 50; this keeps
    // the read inside the matrix.
    if (row < 0 || row >= GUI_COMPONENT_MAX || column < 0 || column >= GUI_COMPONENT_MAX) return GUI_LOOK_PLAIN;
    const KeyCell& cell = keys_.component[row][column];
    return cell.kind == kind && cell.index == index ? GUI_LOOK_CURSOR : GUI_LOOK_PLAIN;
}

// Texts last, so they lie on top of whatever else the window holds.
void CWindowBase::DrawAll(int update)
{
    static const int kOrder[] = {GUI_COMPONENT_RECT, GUI_COMPONENT_IMAGE, GUI_COMPONENT_BUTTON, GUI_COMPONENT_BGBUTTON,
                                 GUI_COMPONENT_STRING};
    for (int kind : kOrder) {
        // Within a kind, components added later lie over earlier ones.
        for (int i = 0; i < count_[kind]; ++i) DrawOne(kind, i, CursorLook(kind, i), 0);
    }
    if (update >= 1) UpdateArea();
}

// The first component of the kind with the id: its index, -1 when none.
int CWindowBase::IndexOf(int kind, int componentId) const
{
    for (int i = 0; i < count_[kind]; ++i) {
        const int32_t* record = Record(kind, i);
        if (record && record[0] == componentId) return i;
    }
    return -1;
}

// Redraws in the plain look even under the cursor, whose look returns with the next DrawAll.
int CWindowBase::Update(int kind, int componentId, int update)
{
    if (!KindValid(kind, "Update")) return 0;
    const int i = IndexOf(kind, componentId);
    return i < 0 ? 0 : DrawOne(kind, i, GUI_LOOK_PLAIN, update);
}

// Select's lines name Update.
void CWindowBase::Select(int kind, int componentId)
{
    if (!KindValid(kind, "Update")) return;
    const int i = IndexOf(kind, componentId);
    // Changes the look only. The cursor stays where it is, so the next DrawAll draws this
    // component plain unless the cursor is on it.
    if (i >= 0) DrawOne(kind, i, GUI_LOOK_CURSOR, 1);
}

void CWindowBase::UpdateArea()
{
    // A window without size can still draw its components; only this update is refused.
    if (w_ < 1 || h_ < 1) {
        Log(-1, "%s : There is no update area\n", name_);
        return;
    }
    GuiUpdateArea(surface_, x_, y_, w_, h_);
}
