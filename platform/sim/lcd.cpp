// bbsim screen / lcd pixel: what the simulated LCD shows. The panel is
// sim/lcd, the GUI's framebuffer dev/fb0 and the player's video layer
// sim/lcd.video (same size and byte order; missing, it is black). Per pixel
// the LCD shows the video where the framebuffer holds the colour key
// (1, 2, 3), elsewhere the framebuffer over the video by its alpha a:
// (f*a + v*(255-a) + 127) / 255 per channel. --osd gives the framebuffer
// itself.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "bbsim.h"
#include "board_io.h"
#include "panel_host.h"
#include "png_file.h"

namespace {

constexpr uint32_t kColourKey = 0x010203;

struct Lcd {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> fb;     // 0xAARRGGBB
    std::vector<uint32_t> video;  // 0x..RRGGBB
};

std::vector<uint32_t> ReadWords(const std::string& unitPath, size_t count)
{
    std::vector<uint32_t> words(count, 0);
    std::string bytes;
    if (!BBReadFile(unitPath, &bytes)) return words;
    const size_t n = std::min(bytes.size() / 4, count);
    for (size_t i = 0; i < n; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i;
        words[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return words;
}

bool ReadLcd(Lcd* lcd)
{
    BBPanel panel;
    if (!BBPanelRead(&panel)) {
        std::fprintf(stderr, "bbsim: the unit has no panel\n");
        return false;
    }
    lcd->width = panel.xres;
    lcd->height = panel.yres;
    const size_t count = size_t(panel.xres) * size_t(panel.yres);
    lcd->fb = ReadWords("/dev/fb0", count);
    lcd->video = ReadWords("/sim/lcd.video", count);
    return true;
}

uint32_t Shown(uint32_t f, uint32_t v)
{
    if ((f & 0xFFFFFF) == kColourKey) return v & 0xFFFFFF;
    const uint32_t a = f >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t fc = (f >> shift) & 0xFF, vc = (v >> shift) & 0xFF;
        out |= ((fc * a + vc * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

bool WritePng(const std::string& path, const Lcd& lcd, bool osd)
{
    const int channels = osd ? 4 : 3;
    std::vector<uint8_t> rows(size_t(lcd.width) * size_t(lcd.height) * size_t(channels));
    for (size_t i = 0; i < lcd.fb.size(); ++i) {
        const uint32_t p = osd ? lcd.fb[i] : Shown(lcd.fb[i], lcd.video[i]);
        uint8_t* out = &rows[i * size_t(channels)];
        out[0] = uint8_t(p >> 16);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p);
        if (osd) out[3] = uint8_t(p >> 24);
    }
    if (BBPngWrite(path, lcd.width, lcd.height, channels, rows.data())) return true;
    std::fprintf(stderr, "bbsim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

int TouchReaders()
{
    DIR* d = opendir(BBPath("/sim/touch").c_str());
    if (!d) return 0;
    int n = 0;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) ++n;
    }
    closedir(d);
    return n;
}

}  // namespace

BBSIM_COMMAND(screen, "FILE.png [--osd]", "save what the LCD shows (--osd: the framebuffer, RGBA)")
{
    bool osd = false;
    std::string file;
    for (const auto& a : args) {
        if (a == "--osd")
            osd = true;
        else if (file.empty() && !a.empty() && a[0] != '-')
            file = a;
        else
            return bbsim::Usage("screen");
    }
    if (file.empty()) return bbsim::Usage("screen");
    Lcd lcd;
    if (!ReadLcd(&lcd)) return 2;
    return WritePng(file, lcd, osd) ? 0 : 1;
}

BBSIM_COMMAND(lcd, "pixel X Y [--osd]", "one pixel the LCD shows, rrggbb (--osd: the framebuffer word, aarrggbb)")
{
    if (args.empty() || args[0] != "pixel") return bbsim::Usage("lcd");
    bool osd = false;
    std::vector<std::string> xy;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--osd")
            osd = true;
        else
            xy.push_back(args[i]);
    }
    if (xy.size() != 2) return bbsim::Usage("lcd");
    Lcd lcd;
    if (!ReadLcd(&lcd)) return 2;
    int x = 0, y = 0;
    if (!bbsim::ParseInt(xy[0], 0, lcd.width - 1, &x) || !bbsim::ParseInt(xy[1], 0, lcd.height - 1, &y)) {
        std::fprintf(stderr, "bbsim: %s %s lies outside the %dx%d panel\n", xy[0].c_str(), xy[1].c_str(), lcd.width,
                     lcd.height);
        return 2;
    }
    const size_t i = size_t(y) * size_t(lcd.width) + size_t(x);
    if (osd)
        std::printf("%08x\n", lcd.fb[i]);
    else
        std::printf("%06x\n", Shown(lcd.fb[i], lcd.video[i]));
    return 0;
}

BBSIM_STATE(lcd)
{
    BBPanel panel;
    if (!BBPanelRead(&panel)) {
        out << "lcd: none\n";
        return;
    }
    out << "lcd: " << panel.xres << "x" << panel.yres << "x" << panel.bpp << ", touch readers: " << TouchReaders()
        << "\n";
}
