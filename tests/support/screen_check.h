// Region checks of what the panel shows, read back from a sandbox's LCD
// with `bbsim screen --osd` (the framebuffer, RGBA). Each capture is also
// kept as build/artifacts/screens/TEST/NN-STATE.png for a person to look at.
//
//   bbtest::Png shot = bbtest::CaptureScreen(unit.box(), "NotificationScreen", "01-no-card");
//   EXPECT_TRUE(bbtest::Drawn(shot, 32, 20, 200, 20));
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "png_file.h"
#include "sandbox.h"

namespace bbtest {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool ok() const { return width > 0 && height > 0; }
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

inline Png ReadPng(const std::string& path)
{
    Png png;
    if (!BBPngRead(path, &png.width, &png.height, &png.rgba)) png = Png{};
    return png;
}

// The framebuffer now, saved under the test's artifacts as STATE.png.
inline Png CaptureScreen(Sandbox& box, const std::string& test, const std::string& state)
{
    std::string dir = BinDir() + "/../artifacts";
    mkdir(dir.c_str(), 0755);
    dir += "/screens";
    mkdir(dir.c_str(), 0755);
    dir += "/" + test;
    mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/" + state + ".png";
    if (box.run("bbsim", {"screen", file, "--osd"}) != 0) return Png{};
    return ReadPng(file);
}

namespace screen_check_detail {

inline bool Transparent(uint32_t rgba)
{
    return (rgba & 0xFF) == 0 || (rgba >> 8) == 0x010203;  // no alpha, or the colour key
}

inline bool Black(uint32_t rgba)
{
    return (rgba >> 8) == 0;
}

template <typename F>
bool Every(const Png& png, int x, int y, int w, int h, F f)
{
    if (!png.ok() || x < 0 || y < 0 || x + w > png.width || y + h > png.height) return false;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (!f(png.At(i, j), i, j)) return false;
    return true;
}

}  // namespace screen_check_detail

// Something is drawn there: two colours or more, or one neither
// transparent nor black.
inline bool Drawn(const Png& png, int x, int y, int w, int h)
{
    std::set<uint32_t> colours;
    const bool inside = screen_check_detail::Every(png, x, y, w, h, [&](uint32_t c, int, int) {
        if (colours.size() < 2) colours.insert(c);
        return true;
    });
    if (!inside || colours.empty()) return false;
    const uint32_t only = *colours.begin();
    return colours.size() > 1 || !(screen_check_detail::Transparent(only) || screen_check_detail::Black(only));
}

inline bool AllBlack(const Png& png, int x, int y, int w, int h)
{
    return screen_check_detail::Every(png, x, y, w, h, [](uint32_t c, int, int) {
        return screen_check_detail::Black(c) && !screen_check_detail::Transparent(c);
    });
}

inline bool Transparent(const Png& png, int x, int y, int w, int h)
{
    return screen_check_detail::Every(png, x, y, w, h,
                                      [](uint32_t c, int, int) { return screen_check_detail::Transparent(c); });
}

// Every pixel of the colour (0xRRGGBB, opaque).
inline bool AllColour(const Png& png, int x, int y, int w, int h, uint32_t rgb)
{
    return screen_check_detail::Every(png, x, y, w, h,
                                      [&](uint32_t c, int, int) { return (c >> 8) == rgb && (c & 0xFF) != 0; });
}

inline bool Same(const Png& a, const Png& b, int x, int y, int w, int h)
{
    if (!b.ok() || a.width != b.width || a.height != b.height) return false;
    return screen_check_detail::Every(a, x, y, w, h, [&](uint32_t c, int i, int j) { return c == b.At(i, j); });
}

inline bool Differ(const Png& a, const Png& b, int x, int y, int w, int h)
{
    return a.ok() && b.ok() && a.width == b.width && a.height == b.height && !Same(a, b, x, y, w, h);
}

}  // namespace bbtest
