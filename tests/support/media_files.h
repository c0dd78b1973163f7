// Recordings of known content for the player's tests, made once per test
// program with the host's ffmpeg (H.264 in AVI, as the recorder writes, one
// key frame a second), and readers of what the video layer shows.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "recordings.h"
#include "sandbox.h"

namespace bbtest {

// A lavfi filter graph for ffmpeg's input and the stream maps of the output.
struct MediaRecipe {
    std::string name;
    std::string graph;
    int outputs = 1;  // video tracks the graph ends in ([out0], [out1], ...)
};

inline const std::vector<MediaRecipe>& MediaRecipes()
{
    static const std::vector<MediaRecipe> recipes = {
        // Front: red for 5 s, then blue for 5 s.
        {"front.avi",
         "color=c=red:s=320x180:r=10:d=5[a];color=c=blue:s=320x180:r=10:d=5[b];[a][b]concat=n=2:v=1:a=0[out0]"},
        {"rear.avi", "color=c=yellow:s=320x180:r=10:d=10[out0]"},
        // Left half red, right half blue.
        {"split.avi", "color=c=red:s=160x180:r=10:d=10[l];color=c=blue:s=160x180:r=10:d=10[r];[l][r]hstack[out0]"},
        // One file, two video tracks: red and yellow.
        {"dual.avi", "color=c=red:s=320x180:r=10:d=10[out0];color=c=yellow:s=320x180:r=10:d=10[out1]", 2},
        // A minute of a moving test picture.
        {"minute.avi", "testsrc=s=320x180:r=10:d=60[out0]"},
    };
    return recipes;
}

inline int RunQuiet(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The directory holding every recipe's file (made at the first call).
inline std::string MediaDir()
{
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        char tmpl[] = "/tmp/bbmedia.XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        for (const MediaRecipe& r : MediaRecipes()) {
            std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", r.graph};
            for (int i = 0; i < r.outputs; ++i) {
                args.push_back("-map");
                args.push_back("0:" + std::to_string(i));
            }
            for (const char* a : {"-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"})
                args.push_back(a);
            args.push_back(dir + "/" + r.name);
            RunQuiet(args);
        }
        std::atexit([] { RunQuiet({"rm", "-rf", dir}); });
    });
    return dir;
}

// Copies a made recording into the sandbox at unitPath (folders made).
inline bool PutMedia(const std::string& root, const std::string& name, const std::string& unitPath)
{
    const std::string dst = root + unitPath;
    RunQuiet({"mkdir", "-p", dst.substr(0, dst.rfind('/'))});
    return RunQuiet({"cp", MediaDir() + "/" + name, dst}) == 0;
}

// The panel: 480 x 320 unless told otherwise.
inline void WritePanel(const std::string& root, int width = 480, int height = 320)
{
    RunQuiet({"mkdir", "-p", root + "/sim"});
    std::ofstream(root + "/sim/lcd") << "xres=" << width << "\nyres=" << height
                                     << "\nbpp=32\ntouch=/dev/input/event0\n";
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The video layer's pixel; false when the layer is missing or too small.
inline bool LayerPixel(const std::string& root, int x, int y, Rgb* out, int width = 480)
{
    std::ifstream in(root + "/sim/lcd.video", std::ios::binary);
    if (!in) return false;
    in.seekg((std::streamoff(y) * width + x) * 4);
    unsigned char px[4];
    if (!in.read(reinterpret_cast<char*>(px), 4)) return false;
    *out = Rgb{px[2], px[1], px[0]};
    return true;
}

// The colour a pixel plainly is: "red", "blue", "yellow", "black", or "".
inline std::string ColourName(const Rgb& c)
{
    auto hi = [](int v) { return v > 170; };
    auto lo = [](int v) { return v < 90; };
    if (hi(c.r) && lo(c.g) && lo(c.b)) return "red";
    if (lo(c.r) && lo(c.g) && hi(c.b)) return "blue";
    if (hi(c.r) && hi(c.g) && lo(c.b)) return "yellow";
    if (lo(c.r) && lo(c.g) && lo(c.b)) return "black";
    return "";
}

inline std::string LayerColour(const std::string& root, int x, int y, int width = 480)
{
    Rgb c;
    return LayerPixel(root, x, y, &c, width) ? ColourName(c) : "";
}

// The key=value lines of sim/lcd.video.state (the last "window" line wins;
// "window<N>" holds each channel's).
inline std::map<std::string, std::string> LayerState(const std::string& root)
{
    std::map<std::string, std::string> out;
    std::ifstream in(root + "/sim/lcd.video.state");
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "window") key += value.substr(0, value.find(' '));
        out[key] = value;
    }
    return out;
}

inline long long LayerFrames(const std::string& root)
{
    const auto s = LayerState(root);
    auto it = s.find("frames");
    return it == s.end() ? -1 : std::atoll(it->second.c_str());
}

// A recording as the unit makes it: the supervisor starts the recorder on
// the sandbox's card (the media clock twenty times the wall clock) and is
// stopped once the first continuous file is finished. Its unit path, or ""
// when none came; the supervisor's log then tells why.
inline std::string RecordOnUnit(Sandbox& box)
{
    box.write("/sim/media/config", "fps=10\nspeed=20\n");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
    const std::string inf = box.path("/mnt/mmc/INF");
    const bool made = WaitFor([&] { return !Names(inf, ".avi").empty(); }, std::chrono::seconds(90));
    box.stop(tarsk, 15, std::chrono::seconds(30));
    box.write("/sim/media/config", "fps=10\n");
    return made ? "/mnt/mmc/INF/" + Names(inf, ".avi")[0] : "";
}

}  // namespace bbtest
