// Composition of the channels' pictures into the 480 x 320 display: each
// visible window draws its channel's picture (or the zoomed part of it)
// scaled into its rectangle, higher layers above lower ones.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "zevplayer.h"

struct AVFrame;
struct SwsContext;

namespace zevplayer {

using FrameRef = std::shared_ptr<AVFrame>;
// A new reference to the frame's buffers.
FrameRef RefFrame(const AVFrame* frame);

struct Window {
    int x = 0, y = 0, w = 0, h = 0;
    int layer = 0;
    int visible = 0;
};

struct ComposeInput {
    const Window* window;
    const AVFrame* picture;  // null: the window stays black
    int index;
};

class Compositor {
public:
    Compositor() = default;
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // canvas: width x height BGRA (the display's coordinates are 480 x 320;
    // another size scales every rectangle).
    void Compose(std::vector<ComposeInput> inputs, const ZEVPLAYER_ZOOM& zoom, uint8_t* canvas, int width, int height);
    // Scales a BGRA picture to another size.
    void Scale(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh);

private:
    SwsContext* windowSws_[ZEVPLAYER_MAX_TRACK] = {};
    SwsContext* panelSws_ = nullptr;
    std::vector<uint8_t> scratch_;
};

}  // namespace zevplayer
