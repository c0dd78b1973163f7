// PNG files of 8-bit pixels (libpng): what bbsim saves of the LCD, the GUI's
// stand-in artwork, and what screen tests read back. Written files carry no
// time, so the same pixels give the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// pixels: height rows of width x channels bytes (3 RGB, 4 RGBA), top first.
bool BBPngWrite(const std::string& path, int width, int height, int channels, const uint8_t* pixels);
// Any PNG, as RGBA rows (4 x width bytes each, top first).
bool BBPngRead(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba);
