// The supply lost during drive recording, to the power cut: from the start of
// `bbsim volt 0` to "power off" in sim/power.log, beside the recorder's own
// stop in the same run (a drive stop request, 1021, to the supervisor's line
// for the recorder's stopped report), with the parts of the power-off: the
// DC-out event seen, the recorder's power-off stop, the supervisor's end. Each run is a fresh start of the real
// supervisor and recorder in one sandbox root, since the cut ends the unit.
//   power_off_bench [RUNS]   (default 5)
// Target: the power-off within the recorder's stop time plus 1.5 s.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_timing.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "text_order.h"

namespace {

using bbbench::Millis;

using Clock = std::chrono::steady_clock;

// Polls `cond` every millisecond for up to `limit`; the time it became true,
// or none.
bool Until(const std::function<bool()>& cond, std::chrono::seconds limit, Clock::time_point* at)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (cond()) {
            *at = Clock::now();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

pid_t StartBbsim(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string bin = bbtest::BinDir() + "/bbsim";
        std::vector<char*> argv{const_cast<char*>("bbsim")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int RunBbsim(const std::vector<std::string>& args)
{
    const pid_t pid = StartBbsim(args);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Send(int id)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, nullptr, 0);
    IPCMessageSend(&msg);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bbtest::Sandbox box;
    IPCMessageInit(0, "power-off-bench");
    const std::string started = "app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(";
    const std::string stopped = "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(";
    const std::string dcOut = "[EVENT] DC - OUT";
    const std::string offStopped = "app Ui msg : APP_MSG_ID_UI_ENCODING_STOPPED(20)";
    std::vector<double> stops, offs, detects, offStops, ends;
    for (int run = 1; run <= runs; ++run) {
        RunBbsim({"volt", "12"});
        const size_t nStarted = bbtest::Occurrences(box.log("tarsk"), started);
        const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"));
        auto log = [&] { return box.log("tarsk"); };
        Clock::time_point at;
        if (!Until([&] { return bbtest::Occurrences(log(), started) > nStarted; }, std::chrono::seconds(60), &at)) {
            std::fprintf(stderr, "run %d: recording did not start\n", run);
            return 1;
        }
        // The recorder's own stop, then recording again.
        const size_t nStopped = bbtest::Occurrences(log(), stopped);
        const auto t0 = Clock::now();
        Send(IPC_MSG_ID_TARSK_DRIVE_STOP);
        if (!Until([&] { return bbtest::Occurrences(log(), stopped) > nStopped; }, std::chrono::seconds(60), &at)) {
            std::fprintf(stderr, "run %d: no stopped report\n", run);
            return 1;
        }
        stops.push_back(Millis(t0, at));
        Send(IPC_MSG_ID_TARSK_DRIVE_START);
        if (!Until([&] { return bbtest::Occurrences(log(), started) > nStarted + 1; }, std::chrono::seconds(60), &at)) {
            std::fprintf(stderr, "run %d: recording did not start again\n", run);
            return 1;
        }
        // The battery monitor starts again with the recording and decides
        // about the supply only once its window of readings is full again.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The supply goes: the DC-out event, the recorder's stopped report
        // of its power-off stop, the cut, each timed from the start of bbsim.
        const size_t nCuts = bbtest::Occurrences(box.read("/sim/power.log"), "power off\n");
        const size_t nDcOut = bbtest::Occurrences(log(), dcOut);
        const size_t nOffStops = bbtest::Occurrences(log(), offStopped);
        const auto t1 = Clock::now();
        const pid_t sim = StartBbsim({"volt", "0"});
        Clock::time_point dcAt{}, stoppedAt{};
        const bool cut = Until(
            [&] {
                const std::string text = log();
                if (dcAt == Clock::time_point{} && bbtest::Occurrences(text, dcOut) > nDcOut) dcAt = Clock::now();
                if (stoppedAt == Clock::time_point{} && bbtest::Occurrences(text, offStopped) > nOffStops)
                    stoppedAt = Clock::now();
                return bbtest::Occurrences(box.read("/sim/power.log"), "power off\n") > nCuts;
            },
            std::chrono::seconds(60), &at);
        int simStatus;
        waitpid(sim, &simStatus, 0);
        if (!cut || dcAt == Clock::time_point{} || stoppedAt == Clock::time_point{}) {
            std::fprintf(stderr, "run %d: the power was not cut through the recorder's stop\n%s", run, log().c_str());
            return 1;
        }
        offs.push_back(Millis(t1, at));
        detects.push_back(Millis(t1, dcAt));
        offStops.push_back(Millis(dcAt, stoppedAt));
        ends.push_back(Millis(stoppedAt, at));
        int status;
        bbtest::WaitFor([&] { return waitpid(tarsk, &status, WNOHANG) == tarsk; }, std::chrono::seconds(30));
        std::printf(
            "run %d: recorder stop %.0f ms; supply lost to power off %.0f ms (DC out seen %.0f, the "
            "recorder's power-off stop %.0f, the end %.0f)\n",
            run, stops.back(), offs.back(), detects.back(), offStops.back(), ends.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double stopMedian = median(stops), offMedian = median(offs);
    const double stopWorst = *std::max_element(stops.begin(), stops.end());
    const double offWorst = *std::max_element(offs.begin(), offs.end());
    std::printf("recorder stop (1021 to its stopped report): median %.0f ms, worst %.0f ms\n", stopMedian, stopWorst);
    std::printf("supply lost to power off: median %.0f ms, worst %.0f ms\n", offMedian, offWorst);
    std::printf(
        "  of it: DC out seen median %.0f ms, the recorder's power-off stop (fast stop and card flush) median "
        "%.0f ms, the supervisor's end (flush, 500 ms pause, power hold released) median %.0f ms\n",
        median(detects), median(offStops), median(ends));
    std::printf("power off - recorder stop: median %.0f ms (target <= 1500 ms)\n", offMedian - stopMedian);
    return 0;
}
