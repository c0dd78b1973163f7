// The host pipeline's stand-in for a camera: a generated moving scene per
// channel, and the text overlay drawn into it with the on-screen-display font.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace media {

// Draws frame `index` of channel `channel` into a YUV 4:2:0 frame: a drifting
// gradient and a bouncing box, so motion and keyframes are visible.
void RenderScene(AVFrame* frame, int64_t index, int channel);

// Motion level (0-100) of the generated scene between two frames, for the
// motion-detection callback.
int SceneMotionLevel(int64_t index);

// One picture's planes, for drawing into a frame that is not an AVFrame.
struct Planes {
    uint8_t* y = nullptr;
    int yStride = 0;
    uint8_t* u = nullptr;  // null: the text changes only the brightness
    uint8_t* v = nullptr;
    int cStride = 0;
    int width = 0;
    int height = 0;
};

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Loads the font (a host path) at a pixel size. False when no font
    // library or no such font: Draw then does nothing.
    bool Load(const std::string& fontPath, int pixelSize);
    bool Loaded() const;
    // Draws white text with a dark shadow, baseline at y, clipped to the frame.
    void Draw(AVFrame* frame, int x, int y, const char* text);
    // The same in the colour (luma, cb, cr), baseline at y.
    void Draw(const Planes& p, int x, int y, const char* text, uint8_t luma, uint8_t cb, uint8_t cr);
    // Pixels from the top of a line of text to its baseline.
    int Ascent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
