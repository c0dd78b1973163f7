// Component records as the window and popup builders fill them: the normal
// and focus looks carry the same value unless given apart, the selected
// look is 0, a background of -1 is none, and a component without an event
// has event -1.
#pragma once
#include "gui_window.h"

namespace gui_records {

inline RectInfo Rect(int id, int x, int y, int w, int h, int colour, ComponentDrawFunc draw = nullptr)
{
    RectInfo r{};
    r.id = id;
    r.x = x, r.y = y, r.w = w, r.h = h;
    r.color = r.focusColor = colour;
    r.event = -1;
    r.draw = draw;
    return r;
}

// An image drawn at the component's own top left.
inline ImageInfo Image(int id, int x, int y, int w, int h, int image, int focusImage, int event = -1,
                       ComponentDrawFunc draw = nullptr)
{
    ImageInfo m{};
    m.id = id;
    m.x = x, m.y = y, m.w = w, m.h = h;
    m.bgColor = m.focusBgColor = -1;
    m.image = image;
    m.focusImage = focusImage;
    m.event = event;
    m.draw = draw;
    return m;
}

inline StringInfo String(int id, int x, int y, int w, int h, int fontSize, int colour, int text, int valign, int halign,
                         int bg = -1, ComponentDrawFunc draw = nullptr)
{
    StringInfo s{};
    s.id = id;
    s.x = x, s.y = y, s.w = w, s.h = h;
    s.bgColor = s.focusBgColor = bg;
    s.valign = valign;
    s.halign = halign;
    s.fontSize = fontSize;
    s.textColor = s.focusTextColor = colour;
    s.text = s.focusText = text;
    s.event = -1;
    s.draw = draw;
    return s;
}

// A button whose image lies at its own x, y; the text box given.
struct ButtonText {
    int x, y, w, h;
    int fontSize;
    int colour, focusColour;
    int text;
    int valign, halign;
};

inline ButtonInfo Button(int id, int x, int y, int w, int h, int image, int focusImage, const ButtonText& t, int event,
                         int bg = -1, ComponentDrawFunc draw = nullptr)
{
    ButtonInfo b{};
    b.id = id;
    b.x = x, b.y = y, b.w = w, b.h = h;
    b.bgColor = b.focusBgColor = bg;
    b.imageX = x, b.imageY = y;
    b.image = image;
    b.focusImage = focusImage;
    b.textX = t.x, b.textY = t.y, b.textW = t.w, b.textH = t.h;
    b.valign = t.valign;
    b.halign = t.halign;
    b.fontSize = t.fontSize;
    b.textColor = t.colour;
    b.focusTextColor = t.focusColour;
    b.text = b.focusText = t.text;
    b.event = event;
    b.draw = draw;
    return b;
}

}  // namespace gui_records
