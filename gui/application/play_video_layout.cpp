// "Play Video": the playback screen's overlay of an information line, a
// control bar of 51 x 51 controls and, for videos, a progress bar.
#include "gui_window.h"
#include "play_callbacks.h"
#include "play_video.h"
#include "window_records.h"

namespace {

// The id doubles as the event the control raises, so a control can take another place or picture
// freely, but a new id also changes what the screen is told.
struct Control {
    int x;
    int id;
    int image, focusImage;
    ComponentDrawFunc draw;
};

// Controls stand 53 apart, which leaves 2 pixels between neighbours 51 wide: the first ends at 54
// + 51 = 105 and the next starts at 107.
const Control kVideo[] = {
    {54, 2104, 98, 99, nullptr},    {107, 2105, 100, 101, nullptr}, {160, 2106, 102, 103, DrawPlayPauseButton},
    {213, 2109, 106, 107, nullptr}, {266, 2110, 108, 109, nullptr}, {319, 2111, 110, 111, nullptr},
    {372, 2103, 96, 97, nullptr},
};
// Ids 2106 and 2103 are those of the plain video bar and raise the same events; only their
// pictures and places differ.
const Control kVideoZoom[] = {
    {55, 2124, 130, 131, nullptr},  {108, 2123, 128, 129, nullptr}, {161, 2106, 134, 135, DrawPlayPauseButton},
    {214, 2122, 126, 127, nullptr}, {267, 2125, 132, 133, nullptr}, {320, 2118, 140, 141, nullptr},
    {373, 2103, 138, 139, nullptr},
};
const Control kSnapshot[] = {
    {157, 2202, 118, 119, nullptr},
    {210, 2203, 120, 121, nullptr},
    {263, 2201, 116, 117, nullptr},
};
const Control kSnapshotZoom[] = {
    {83, 2212, 130, 131, nullptr},  {136, 2211, 128, 129, nullptr}, {189, 2210, 126, 127, nullptr},
    {242, 2213, 132, 133, nullptr}, {295, 2206, 140, 141, nullptr}, {348, 2201, 138, 139, nullptr},
};

// The row ends at 263 + 51 = 314, just above the progress bar, which takes 316 to 320.
constexpr int kBarY = 263, kControlSize = 51;

}  // namespace

CWindowBase* BuildPlayVideoWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int mode,
                                  int)
{
    using namespace gui_records;
    auto* w = new CWindowBase(0, "Play Video", x, y, width, height, surface, fonts);
    auto image = [&](int id, int ix, int iy, int iw, int ih, int normal, int focus, int event, ComponentDrawFunc draw) {
        AddPlayImage(w, id, ix, iy, iw, ih, normal, focus, event, draw);
    };
    const bool zoom = mode == 1 || mode == 3;
    image(zoom ? 2117 : 2101, 0, 0, 480, 263, -1, -1, -1, DrawPlayBackgroundFill);
    StringInfo line = String(2100, 5, 10, 470, 30, 16, 32, -1, 1, 0, 1, DrawPlayInfoLine);
    line.focusTextColor = 33;
    w->AddComponent(GUI_COMPONENT_STRING, &line);
    // This strip is 57 high rather than 51 so that it lies behind the progress bar as well: 263 +
    // 57 = 320.
    image(-1, 0, kBarY, 480, 57, -1, -1, -1, DrawPlayBackgroundFill);
    // The plain video controls are the default, so a mode outside 0 to 3 gets them too, but
    // without the progress bar, which is added for modes 0 and 1 only.
    const Control* controls = kVideo;
    size_t n = sizeof kVideo / sizeof kVideo[0];
    if (mode == 1) controls = kVideoZoom, n = sizeof kVideoZoom / sizeof kVideoZoom[0];
    if (mode == 2) controls = kSnapshot, n = sizeof kSnapshot / sizeof kSnapshot[0];
    if (mode == 3) controls = kSnapshotZoom, n = sizeof kSnapshotZoom / sizeof kSnapshotZoom[0];
    for (size_t i = 0; i < n; ++i) {
        const Control& c = controls[i];
        image(c.id, c.x, kBarY, kControlSize, kControlSize, c.image, c.focusImage, c.id, c.draw);
    }
    if (mode == 0 || mode == 1) {
        ImageInfo bar = Image(2102, 0, 316, 480, 4, 95, 95, -1, DrawPlayProgressBar);
        bar.imageX = 0;
        bar.imageY = 316;
        bar.selectImage = 95;
        w->AddComponent(GUI_COMPONENT_IMAGE, &bar);
    }
    return w;
}
