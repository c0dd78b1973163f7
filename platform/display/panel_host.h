// The simulated panel of a host sandbox, from sim/lcd (key=value lines):
// shared by the display seams and bbsim. Host builds only.
#pragma once
#include <string>

struct BBPanel {
    int xres = 0;
    int yres = 0;
    int bpp = 0;
    std::string touch;  // the touch device's unit path
};

// False when the unit has no panel (or its description is unusable).
bool BBPanelRead(BBPanel* panel);
