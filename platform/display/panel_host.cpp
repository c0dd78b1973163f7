/*
 * Parses /sim/lcd into a local BBPanel and hands it over only once it passes the checks.
 */
#include "panel_host.h"

#include <cstdlib>

#include "board_io.h"
#include "key_value.h"

bool BBPanelRead(BBPanel* panel)
{
    std::string text;
    if (!BBReadFile("/sim/lcd", &text)) return false;
    BBPanel p;
    BBEachKeyValueLine(text, [&p](const std::string& key, const std::string& value) {
        if (key == "xres") p.xres = std::atoi(value.c_str());
        if (key == "yres") p.yres = std::atoi(value.c_str());
        if (key == "bpp") p.bpp = std::atoi(value.c_str());
        if (key == "touch") p.touch = value;
    });
    // atoi yields 0 for non-numeric text, so that fails here like a missing key.
    if (p.xres <= 0 || p.yres <= 0 || p.bpp <= 0) return false;
    *panel = p;
    return true;
}
