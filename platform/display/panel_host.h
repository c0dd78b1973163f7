// The simulated panel of a host sandbox, from sim/lcd (key=value lines):
// shared by the display seams and bbsim (which is built for host and unit
// alike, hence inline here).
#pragma once
#include <cstdlib>
#include <sstream>
#include <string>

#include "board_io.h"

struct BBPanel {
    int xres = 0;
    int yres = 0;
    int bpp = 0;
    std::string touch;  // the touch device's unit path
};

// False when the unit has no panel (or its description is unusable).
inline bool BBPanelRead(BBPanel* panel)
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
