// The platform's font library: text drawn into a picture held as one I420
// buffer (the Y plane, width x height, then the U and V planes of half the
// width and height), with the face the media pipeline draws its overlay
// line with. The pipeline's callbacks call it on the pipeline's threads.
#pragma once
#include <cstdint>

// Glyphs of twice the face's size.
#define APP_FONT_DOUBLE 0x80

// Draw request: position of the text's top-left corner, its colour (RGB565,
// 0xffff white), APP_FONT_DOUBLE or 0, and the size of the picture.
typedef struct APP_FONT_DRAW {
    int32_t x;
    int32_t y;
    int32_t colour;
    int32_t option;
    int32_t width;
    int32_t height;
} APP_FONT_DRAW;

static_assert(sizeof(APP_FONT_DRAW) == 24, "APP_FONT_DRAW is 24 bytes");

// Draws text into frame; what falls outside the picture is cut off. 0 when
// drawn, -1 without a face or with a malformed request.
int AppFontDraw_YUV(uint8_t* frame, const char* text, const APP_FONT_DRAW* request);
// The same, always at twice the size.
int AppFontDraw_YUV_Double(uint8_t* frame, const char* text, const APP_FONT_DRAW* request);

// The face the calls above draw with: a font file (unit path) at a pixel
// size. The pipeline sets it from its on-screen-display record when capture
// starts. 0 when the font loads, -1 otherwise (drawing then does nothing).
int AppFontSetFace(const char* unitPath, int pixelSize);
