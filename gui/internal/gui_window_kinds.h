// Inside the window: the shape of each kind's component record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gui_window.h"

// A record's size in bytes and the place of its event id in 32-bit words.
struct ComponentShape {
    size_t size;
    int eventField;
};

// By GUI_COMPONENT_* (0 to 4).
constexpr ComponentShape kComponentShapes[GUI_COMPONENT_KINDS] = {
    {sizeof(RectInfo), int(offsetof(RectInfo, event) / sizeof(int32_t))},
    {sizeof(StringInfo), int(offsetof(StringInfo, event) / sizeof(int32_t))},
    {sizeof(ImageInfo), int(offsetof(ImageInfo, event) / sizeof(int32_t))},
    {sizeof(ButtonInfo), int(offsetof(ButtonInfo, event) / sizeof(int32_t))},
    {sizeof(BGButtonInfo), int(offsetof(BGButtonInfo, event) / sizeof(int32_t))},
};

// The shape of a kind; any kind outside the five is taken as a background button.
inline const ComponentShape& ShapeOf(int kind)
{
    return kComponentShapes[kind >= 0 && kind < GUI_COMPONENT_KINDS ? kind : GUI_COMPONENT_BGBUTTON];
}
