// Cost of the recorder's per-frame text work, on the encoder thread's path:
// building the overlay line (once per frame and channel) and drawing the ISP
// debug text of a three-line file into a 320 x 180 picture, in a scratch root.
//   overlay_bench [CALLS]   (default 200000 lines, a fortieth of that in drawings)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app_font.h"
#include "bbroot.h"
#include "record.h"
#include "record_isp.h"
#include "record_pzr_overlay.h"
#include "user_data_record.h"

namespace {

// Monotonic, so a change of the system time cannot distort a measured interval.
double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // anything reads it back.
    std::ofstream(path) << text;
}

}  // namespace

int main(int argc, char** argv)
{
    const long calls = argc > 1 && atol(argv[1]) > 0 ? atol(argv[1]) : 200000;
    char tmpl[] = "/tmp/overlay_bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;
    BBSetRoot(root);

    // The sample is stored once before the timing starts, so the loop measures building the line
    // and not the arrival of new data.
    UserDataRecord s{};
    s.length = USERDATA_RECORD_SIZE;
    s.status = USERDATA_STATUS_GPS | USERDATA_STATUS_CO2;
    s.voltage = 124;
    s.temperature = 45;
    s.speed = 60;
    s.co2 = 800;
    RecordSetUserData(&s, sizeof(s));
    char line[128];
    double t0 = Now();
    for (long i = 0; i < calls; ++i) RECORD_PZR_MakeOverlayText(line, sizeof(line), 0, 0, 1, 3);
    // Seconds for all calls to nanoseconds for one: 0.5 s over 200000 lines is 2500 ns.
    const double lineNs = (Now() - t0) / calls * 1e9;
    printf("overlay line: %.0f ns per line (%ld lines): %s\n", lineNs, calls, line);

    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const std::string osd = "/mnt/blackbox/res/orbelin_wifi_no_lcd/font/osd.ttf";
    std::filesystem::create_directories(root + "/mnt/blackbox/res/orbelin_wifi_no_lcd/font");
    // A symlink can be made even when its target does not exist, so a missing font shows up only
    // when the face is set. The link takes the path with the root, the font call the one without.
    if (symlink(font, (root + osd).c_str()) == 0 && AppFontSetFace(osd.c_str(), 8) == 0) {
        Write(root + "/mnt/mmc/isp_config/tune.txt", "gain 12\nshutter 40\nwdr off\n");
        // This file holds the path of the text to draw, so both are written before the
        // configuration is loaded.
        Write(root + "/mnt/mmc/CONFIG/isp_debug.txt", "/mnt/mmc/isp_config/tune.txt");
        RecordLoadIspDebugConfig();
        const int w = 320, h = 180;
        // A 4:2:0 picture: 57600 luma bytes and half as many for chroma, 86400 in all.
        std::vector<uint8_t> picture(w * h * 3 / 2, 100);
        // The default gives 5000 drawings. Fewer than 40 calls would give 0 and a division by zero
        // below, hence at least one.
        const long draws = calls / 40 > 0 ? calls / 40 : 1;
        t0 = Now();
        for (long i = 0; i < draws; ++i) RECORD_PZR_DebugTextCallback("FRM:1 BR:194k GOP:10", picture.data(), 0, w, h);
        printf("debug text: %.1f us per picture (%ld pictures of %dx%d, the file read each time)\n",
               (Now() - t0) / draws * 1e6, draws, w, h);
    } else {
        printf("debug text: not measured (no font %s)\n", font);
    }
    // This removes the font link itself and does not follow it, so the system's font stays.
    std::filesystem::remove_all(root);
    return 0;
}
