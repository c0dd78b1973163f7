// Time from a shock on the simulated G-sensor chip to the recorder's "event
// started" report reaching the supervisor, over N shocks (default 20), in a
// sandbox root with the real supervisor and recorder during drive recording.
// Each shock is timed from the start of `bbsim shock` (which writes the chip's
// sample registers at once; its own start-up is included) to the supervisor's
// log line for the report. The next shock waits until the event has ended.
//   shock_bench [N]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Reads only what the log gained since the last call.
struct LogTail {
    std::string path;
    std::streamoff offset = 0;
    std::string carry;
    // True when a line with `what` was added.
    bool Gained(const std::string& what)
    {
        std::ifstream f(path, std::ios::binary);
        if (!f) return false;
        f.seekg(offset);
        std::string chunk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        offset += static_cast<std::streamoff>(chunk.size());
        carry += chunk;
        const bool found = carry.find(what) != std::string::npos;
        const size_t keep = what.size() - 1;  // a match split over two reads is still found, never one seen before
        if (carry.size() > keep) carry.erase(0, carry.size() - keep);
        return found;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int shocks = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    bbtest::Sandbox box;
    // Events of the default length pass quickly on a fast media clock; the
    // G-sensor and the IPC run in real time.
    box.write("/sim/media/config", "fps=10\nspeed=30\nring=40\n");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {}, {"BB_DEBUG_APP=2"});
    const std::string started = "app Ui msg : APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED";
    const std::string stopped = "APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(";
    if (!bbtest::WaitFor([&] { return box.log("tarsk").find("APP_MSG_ID_UI_ENCODING_STARTED") != std::string::npos; },
                         std::chrono::seconds(40))) {
        std::fprintf(stderr, "recording did not start\n%s", box.log("tarsk").c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the G-sensor's first second of samples

    std::vector<double> ms;
    for (int i = 0; i < shocks; ++i) {
        const size_t nStopped = Count(box.log("tarsk"), stopped);
        LogTail tail;
        tail.path = box.root() + "/log/tarsk.log";
        tail.Gained(started);  // skip what is there already
        const auto t0 = Clock::now();
        const pid_t sim = fork();
        if (sim == 0) {
            const std::string bin = bbtest::BinDir() + "/bbsim";
            execl(bin.c_str(), "bbsim", "shock", "2.5", "--hold", "0.2", static_cast<char*>(nullptr));
            _exit(127);
        }
        double latency = -1;
        while (Clock::now() - t0 < std::chrono::seconds(5)) {
            if (tail.Gained(started)) {
                latency = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        int status;
        waitpid(sim, &status, 0);
        if (latency < 0) {
            std::fprintf(stderr, "shock %d: no event started report\n", i + 1);
            continue;
        }
        ms.push_back(latency);
        // The event ends by itself; the next shock then makes the next event.
        bbtest::WaitFor([&] { return Count(box.log("tarsk"), stopped) > nStopped; }, std::chrono::seconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
    if (ms.empty()) return 1;
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))];
    std::printf("shocks: %zu of %d reported\n", ms.size(), shocks);
    std::printf("shock to event started report: median %.1f ms, p99 %.1f ms, min %.1f ms, max %.1f ms\n", median, p99,
                ms.front(), ms.back());
    return 0;
}
