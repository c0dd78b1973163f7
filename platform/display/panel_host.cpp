#include "panel_host.h"

#include <cstdlib>
#include <sstream>

#include "board_io.h"

bool BBPanelRead(BBPanel* panel)
{
    std::string text;
    if (!BBReadFile("/sim/lcd", &text)) return false;
    BBPanel p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "xres") p.xres = std::atoi(value.c_str());
        if (key == "yres") p.yres = std::atoi(value.c_str());
        if (key == "bpp") p.bpp = std::atoi(value.c_str());
        if (key == "touch") p.touch = value;
    }
    if (p.xres <= 0 || p.yres <= 0 || p.bpp <= 0) return false;
    *panel = p;
    return true;
}
