// What the simulated LCD shows (host only): the GUI's framebuffer dev/fb0
// over the player's video layer sim/lcd.video (same size and byte order;
// missing, it is black). Per pixel the video shows where the framebuffer
// holds the colour key (1, 2, 3), elsewhere the framebuffer over the video
// by its alpha a: (f*a + v*(255-a) + 127) / 255 per channel.
#pragma once
#include <cstdint>
#include <vector>

struct BBLcdImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> fb;     // 0xAARRGGBB
    std::vector<uint32_t> video;  // 0x..RRGGBB
};

// Both layers as they are now; false when the unit has no panel.
bool BBLcdRead(BBLcdImage* lcd);
// The pixel shown for framebuffer word f over video pixel v: 0xRRGGBB.
uint32_t BBLcdShown(uint32_t f, uint32_t v);
