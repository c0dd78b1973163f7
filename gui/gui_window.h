// CWindowBase: everything one window shows. Up to 50 components of each of
// five kinds, each a fixed record of positions and colour, text and image
// ids for three looks, drawn on the drawing surface in absolute coordinates.
// The window's own rectangle is only the area it updates and its touch area.
//
//   CWindowBase* w = new CWindowBase(id, "name", 0, 0, 480, 320, surface, &fonts);
//   RectInfo r{...};
//   w->AddComponent(GUI_COMPONENT_RECT, &r);
//   w->DrawAll(1);
//
// A window is used by the one thread that draws its screen.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"

enum {
    GUI_COMPONENT_RECT = 0,
    GUI_COMPONENT_STRING = 1,
    GUI_COMPONENT_IMAGE = 2,
    GUI_COMPONENT_BUTTON = 3,
    GUI_COMPONENT_BGBUTTON = 4,
    GUI_COMPONENT_KINDS = 5,
};
constexpr int GUI_COMPONENT_MAX = 50;  // of each kind

// Looks: 9 or less the normal field set, 10 and 11 focus, 12 or more
// selected. The values in use:
enum {
    GUI_LOOK_RELEASED = 1,   // a touch released on the component
    GUI_LOOK_OUT_FOCUS = 2,  // a touch released elsewhere
    GUI_LOOK_PLAIN = 3,
    GUI_LOOK_ENTER = 10,  // the enter key
    GUI_LOOK_PRESSED = 11,
    GUI_LOOK_CURSOR = 12,  // the key-navigation cursor
};

// Called as fn(surface, fonts, record, look, update flag) in place of the
// kind's own drawing (and of its update); gets the look value itself.
typedef int (*ComponentDrawFunc)(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// Negative colour and text ids are "none" where the field says so.
struct RectInfo {
    int32_t id;
    int32_t x, y, w, h;
    int32_t color, selectColor, focusColor;  // always drawn
    int32_t event;
    ComponentDrawFunc draw;
};

struct StringInfo {
    int32_t id;
    int32_t x, y, w, h;
    int32_t bgColor, selectBgColor, focusBgColor;  // negative: no background
    int32_t valign, halign;
    int32_t fontSize;
    int32_t textColor, selectTextColor, focusTextColor;
    int32_t text, selectText, focusText;  // negative: no text
    int32_t event;
    ComponentDrawFunc draw;
};

struct ImageInfo {
    int32_t id;
    int32_t x, y, w, h;  // the image's top left; the rectangle its background
    int32_t bgColor, selectBgColor, focusBgColor;
    int32_t imageX, imageY;  // carried; the built-in drawing does not use them
    int32_t image, selectImage, focusImage;
    int32_t event;
    ComponentDrawFunc draw;
};

struct ButtonInfo {
    int32_t id;
    int32_t x, y, w, h;
    int32_t bgColor, selectBgColor, focusBgColor;
    int32_t imageX, imageY;
    int32_t image, selectImage, focusImage;
    int32_t textX, textY, textW, textH;
    int32_t valign, halign;
    int32_t fontSize;
    int32_t textColor, selectTextColor, focusTextColor;
    int32_t text, selectText, focusText;
    int32_t event;
    ComponentDrawFunc draw;
};

// A button over a background image: x, y, w, h are the background image's
// box and the three "colour" ids are that image's ids by look.
struct BGButtonInfo {
    int32_t id;
    int32_t x, y, w, h;
    int32_t bgImage, selectBgImage, focusBgImage;
    int32_t imageX, imageY;
    int32_t image, selectImage, focusImage;
    int32_t textX, textY, textW, textH;
    int32_t valign, halign;
    int32_t fontSize;
    int32_t textColor, selectTextColor, focusTextColor;
    int32_t text, selectText, focusText;
    int32_t event;
    ComponentDrawFunc draw;
};

// One cell of the key-navigation matrix: a component kind (-1 empty) and
// its index in that kind's table.
struct KeyCell {
    int32_t kind;
    int32_t index;
};

// The window's key navigation: 1 vertical list, 2 horizontal list, 3 and 4
// matrices. The cursor counts rows and columns from 1; 0 is no cursor.
struct KeyArray {
    int32_t arrayType;
    int32_t arrayVSize, arrayHSize;
    KeyCell component[GUI_COMPONENT_MAX][GUI_COMPONENT_MAX];
    uint32_t enableKeys, upKeys, downKeys, leftKeys, rightKeys, enterKeys;
    int32_t currentVComponent, currentHComponent;
    int (*keyHandler)(int event, int key);
};

class CWindowBase {
public:
    CWindowBase(int id, const char* name, int x, int y, int w, int h, SDL_Surface* surface, FontTable* fonts);
    ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    void Init();
    void Exit();

    // The new component's index; a kind out of range gives 0, a full kind
    // keeps its 50 and gives -1.
    int AddComponent(int kind, const void* record);

    int DrawRect(int index, int look, int update);
    int DrawString(int index, int look, int update);
    int DrawImage(int index, int look, int update);
    int DrawButton(int index, int look, int update);
    int DrawBGButton(int index, int look, int update);
    void DrawComponent(int kind, int index, int look, int update);
    void DrawType(int kind, int update);
    void DrawAll(int update);
    int Update(int kind, int componentId, int update);
    void Select(int kind, int componentId);
    void UpdateArea();

    // Touch: 211 presses, 212 releases, anything else is taken as a release
    // that only fires the component under it. The event id hit, or 0.
    int HitTest(int event, int x, int y);
    // Draws the pressed component in look 2 and forgets it: its event id, or 0.
    int OutOfFocus();
    int GetHitComponent(int* kind, int* index) const;
    int SetHitComponent(int kind, int index);

    // Key navigation over the installed array: the event id fired by an
    // enter key, 0, or the array's own handler's result.
    int onKeyEvent(int event, int key);
    // Installs a whole key array (cursor and handler included); 0.
    int DumpKeyArray(const KeyArray* keys);

    int GetID() const { return id_; }
    const char* GetName() const { return name_; }
    int GetCount(int kind) const { return kind >= 0 && kind < GUI_COMPONENT_KINDS ? count_[kind] : 0; }
    // The window's copy of a component's record (its first word is the id); null past the count.
    const int32_t* GetRecord(int kind, int index) const { return Record(kind, index); }
    const KeyArray& GetKeyArray() const { return keys_; }

private:
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Whether the kind is one of the five; when not, a line "NAME : CALLER type error KIND".
    bool KindValid(int kind, const char* caller);
    int IndexOf(int kind, int componentId) const;
    int DrawOne(int kind, int index, int look, int update);
    template <typename Info, typename Paint>
    int DrawInBox(Info* component, int look, int update, Paint paint);
    int CursorLook(int kind, int index) const;
    const int32_t* Record(int kind, int index) const;
    const KeyCell* Cell(int row, int column) const;
    bool CellUsed(int row, int column) const;
    void DrawCell(int row, int column, int look);
    bool KeyArrayValid() const;
    int PlaceCursor();
    void MoveCursor(int group);

    int id_;
    char* name_;
    int debug_;
    char* log_;
    SDL_Surface* surface_;
    FontTable* fonts_;
    int hitKind_;
    int hitIndex_;
    void* component_[GUI_COMPONENT_KINDS][GUI_COMPONENT_MAX];
    int x_, y_, w_, h_;
    int count_[GUI_COMPONENT_KINDS];
    KeyArray keys_;
};
