// The player's playback engine against ffmpeg doing the same work, and how
// fast a seek shows its picture.
//
// 1. CPU time to play two 60 s recordings in layout 0 (channel 0 scaled to
//    the 480 x 320 display, channel 1 to the 240 x 160 inset above it) with
//    every picture written to the panel's video layer, as fast as they
//    decode; beside it, in the same run, ffmpeg decoding both, scaling them,
//    overlaying and writing raw BGRA to /dev/null. Target: ratio <= 1.5.
// 2. Seek-to-shown latency of 20 seeks during a real-time play: from the
//    seek call to its first picture on the layer. Targets: median <= 50 ms,
//    p99 <= 150 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "bench_ipc.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "player_vp.h"
#include "zevplayer_host.h"

namespace {

int Run(const std::vector<std::string>& args, double* cpuSeconds = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    wait4(pid, &status, 0, &ru);
    if (cpuSeconds)
        *cpuSeconds =
            double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double ProcessCpu()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A message of the player's own type.
bool Await(int id, int timeoutMs)
{
    return bbbench::AwaitMessage(IPC_MSG_TYPE_FENWIK, id, std::chrono::milliseconds(timeoutMs));
}

int PlayTwo(int layout)
{
    const char* paths[4] = {"/mnt/mmc/INF/a.avi", "/mnt/mmc/INF/b.avi", "", ""};
    PLAYER_VP_SetMedia(paths, 2, 0);
    int ch = 0, len = 0;
    int32_t w[4] = {0}, h[4] = {0};
    PLAYER_VP_GetMediaInfo(2, &ch, w, h, &len);
    return PLAYER_VP_Play(ch, layout, 1);
}

}  // namespace

int main()
{
    char tmpl[] = "/tmp/player_bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;
    BBSetRoot(root);
    setenv("BB_DEBUG_PLAYER_VP", "-2", 1);  // the figures only
    Run({"mkdir", "-p", root + "/mnt/mmc/INF", root + "/sim"});
    std::ofstream(root + "/sim/lcd") << "xres=480\nyres=320\nbpp=32\ntouch=/dev/input/event0\n";
    const std::string a = root + "/mnt/mmc/INF/a.avi", b = root + "/mnt/mmc/INF/b.avi";
    // As the recorder writes them: H.264, one key frame a second.
    for (const auto& [file, source] :
         {std::pair{a, "testsrc=s=320x180:r=10:d=60"}, std::pair{b, "testsrc2=s=320x180:r=10:d=60"}}) {
        if (Run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset",
                 "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", file}) != 0) {
            std::fprintf(stderr, "player_bench: ffmpeg could not make the recordings\n");
            return 1;
        }
    }
    IPCMessageInit(0, "player_bench");

    // 1. CPU time, as fast as the pictures decode.
    ZEVPLAYER_HostSetRealtime(0);
    PLAYER_VP_Init();
    const double before = ProcessCpu();
    const auto wall0 = std::chrono::steady_clock::now();
    if (PlayTwo(0) != 0 || !Await(IPC_MSG_ID_FENWIK_CB_EOS, 120000)) {
        std::fprintf(stderr, "player_bench: the play did not end\n");
        return 1;
    }
    const double ours = ProcessCpu() - before;
    const double oursWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    PLAYER_VP_Stop();
    DeInit();
    double theirs = 0;
    Run({"ffmpeg", "-loglevel", "error", "-y", "-i", a, "-i", b, "-filter_complex",
         "[0:v]scale=480:320,format=bgra[m];[1:v]scale=240:160,format=bgra[i];[m][i]overlay=240:0,format=bgra", "-f",
         "rawvideo", "/dev/null"},
        &theirs);
    std::printf(
        "play two 60 s recordings, layout 0: engine %.2f s CPU (%.2f s wall), ffmpeg %.2f s CPU, ratio %.2f"
        " (target <= 1.5)\n",
        ours, oursWall, theirs, theirs > 0 ? ours / theirs : 0.0);

    // 2. Seek latency in real time.
    ZEVPLAYER_HostSetRealtime(1);
    PLAYER_VP_Init();
    while (Await(0, 50)) {}  // what the first play left
    if (PlayTwo(0) != 0 || !Await(IPC_MSG_ID_FENWIK_CB_START, 5000)) {
        std::fprintf(stderr, "player_bench: the real-time play did not start\n");
        return 1;
    }
    std::vector<double> ms;
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        const int to = int(rng() % 58000);
        const auto t0 = std::chrono::steady_clock::now();
        PLAYER_VP_Seek(to);
        if (!Await(IPC_MSG_ID_FENWIK_PLAYUPDATE, 5000)) {
            std::fprintf(stderr, "player_bench: seek %d showed nothing\n", to);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it play between seeks
    }
    PLAYER_VP_Stop();
    DeInit();
    std::sort(ms.begin(), ms.end());
    const double median = (ms[9] + ms[10]) / 2;
    const double p99 = ms.back();
    std::printf("seek to shown, 20 seeks: median %.1f ms (target <= 50), p99 %.1f ms (target <= 150)\n", median, p99);

    IPCMessageRemove();
    Run({"rm", "-rf", root});
    return 0;
}
