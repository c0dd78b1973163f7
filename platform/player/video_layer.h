// The display's video layer, where the playback engine's pictures go. On a
// host it is the panel's file BB_ROOT/sim/lcd.video (the pictures under the
// GUI's framebuffer: width x height x 4 bytes, blue, green, red, alpha 0xFF,
// replaced whole for each picture) with the engine's state beside it in
// sim/lcd.video.state. A unit without a panel has no layer: the engine keeps
// its timing and writes nothing.
#pragma once
#include <cstdint>
#include <string>

namespace zevplayer {

struct PanelSize {
    int width = 0;
    int height = 0;
};

// The panel's size; false when the unit has no panel.
bool VideoLayerPanel(PanelSize* out);
// Replaces the shown picture (BGRA, the panel's size, rows without padding).
bool VideoLayerWrite(const uint8_t* bgra, int width, int height);
// Replaces the state text.
bool VideoLayerWriteState(const std::string& text);
// The layer shows nothing (black).
void VideoLayerClear();

}  // namespace zevplayer
