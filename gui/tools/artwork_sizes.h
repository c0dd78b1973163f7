// Sizes of the GUI's stand-in artwork by image id: the rectangle the
// screens draw each image into (full-screen backgrounds 480 x 320); images
// no screen draws are 64 x 64. Ids that name the same file share its size.
#pragma once

struct ArtworkSize {
    int first, last;  // image ids
    int w, h;
};

inline constexpr ArtworkSize kArtworkSizes[] = {
    {0, 0, 480, 320},      // touch_bg: calibration background
    {1, 3, 40, 40},        // calibration targets
    {4, 5, 240, 25},       // status bar halves
    {6, 7, 30, 20},        // camera icons
    {8, 10, 20, 20},       // GPS icons
    {11, 12, 21, 20},      // sound icons
    {13, 19, 28, 20},      // record mode icons
    {20, 25, 22, 20},      // caution, OBD, Wi-Fi icons
    {26, 31, 85, 85},      // live menu buttons
    {34, 37, 85, 85},      // live microphone buttons
    {38, 38, 480, 320},    // menu_bg
    {39, 48, 140, 140},    // main menu buttons
    {53, 54, 140, 140},    // main menu manual recording
    {55, 55, 408, 33},     // play list title bar
    {56, 58, 397, 49},     // play list rows
    {59, 62, 128, 101},    // thumbnail cells
    {63, 63, 4, 40},       // scroll bar thumb, inside its 6-pixel track
    {64, 64, 6, 206},      // scroll bar track
    {65, 66, 60, 43},      // play list back
    {67, 78, 60, 48},      // play list first, page up, page down, end
    {79, 90, 70, 73},      // folder tabs
    {91, 94, 60, 61},      // list / thumbnail view switch
    {95, 95, 480, 4},      // progress bar
    {96, 113, 51, 51},     // playback controls
    {116, 121, 51, 51},    // snapshot controls
    {124, 141, 51, 51},    // zoom controls
    {142, 145, 113, 98},   // settings main: screen, clock
    {146, 147, 114, 197},  // settings main: event
    {150, 151, 113, 298},  // settings main: back to live
    {152, 155, 113, 98},   // settings main: sound, memory
    {156, 157, 226, 100},  // settings main: recording
    {158, 159, 114, 100},  // settings main: information
    {172, 172, 408, 33},   // settings title bar
    {173, 179, 408, 52},   // settings rows
    {180, 183, 60, 43},    // settings back and home
    {184, 189, 60, 48},    // settings page up and down
    {190, 190, 413, 71},   // time box
    {191, 192, 92, 43},    // year up
    {193, 200, 80, 43},    // month to minute up
    {201, 202, 92, 45},    // year down
    {203, 210, 80, 45},    // month to minute down
    {211, 211, 480, 320},  // system information background
    {212, 212, 37, 37},    // system information icon
    {221, 222, 121, 142},  // system information: initialisation
    {223, 224, 121, 143},  // system information: exit
    {225, 236, 60, 30},    // ADAS calibration buttons
    {239, 240, 480, 21},   // ADAS bonnet line
    {241, 242, 480, 320},  // menu_bg, screen saver background
    {243, 243, 290, 278},  // clock background
    {244, 246, 480, 67},   // speed and CO2 bands
    {248, 257, 41, 66},    // clock digits
    {258, 259, 7, 26},     // clock colon
    {260, 269, 15, 21},    // date digits
    {270, 279, 20, 27},    // speed digits
    {291, 297, 58, 21},    // weekdays
    {312, 312, 480, 320},  // popup background
    {313, 316, 225, 77},   // yes, no
    {317, 318, 450, 77},   // OK
    {319, 320, 112, 77},   // drive
    {321, 322, 114, 77},   // park
    {323, 326, 112, 77},   // all, cancel
    {327, 329, 92, 83},    // popup icons
    {330, 331, 145, 139},  // power-on animation
    {332, 339, 68, 68},    // loading animation
    {340, 340, 401, 129},  // parking event box
    {341, 341, 426, 60},   // caution box
    {342, 342, 56, 50},    // caution icon
    {343, 343, 480, 320},  // power-on background
    {346, 346, 140, 40},   // pgl, drawn at 170, 180
    {347, 347, 480, 320},  // upgrade background
    {348, 355, 68, 68},    // upgrade loading animation
};

inline void ArtworkSizeOf(int id, int* w, int* h)
{
    *w = *h = 64;
    for (const ArtworkSize& s : kArtworkSizes) {
        if (id >= s.first && id <= s.last) {
            *w = s.w;
            *h = s.h;
            return;
        }
    }
}
