// The GUI's way in and out: a touch release (2008) sent to the real velmo in
// a panel sandbox until its report (1053) reaches this process acting as the
// supervisor, beside the raw IPC round trip of the same service through a
// forked echo process (type 6000 answered on type 1000). One round of each in
// turn, all on one CPU; prints the median and 99th percentile of both and
// their ratio (target: the GUI's median within 2x of the raw round trip).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <string>
#include <vector>

#include "bench_ipc.h"
#include "bench_timing.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "velmo_unit.h"

namespace {

using bbbench::Figures;
using bbbench::Micros;
using bbbench::PinToCpu;
using bbbench::Summarise;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 200;
constexpr int kRounds = 3000;
constexpr int kEchoType = 6000;
constexpr int kStopId = -1;

// The next message on the supervisor's type, within a second.
bool Answer(int id)
{
    const auto end = Clock::now() + std::chrono::seconds(1);
    IPC_MSG m;
    while (Clock::now() < end)
        if (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 100) > 0) return m.id == id;
    return false;
}

}  // namespace

int main()
{
    bbtest::VelmoUnit unit;
    const pid_t velmo = unit.Start("POWERON");
    if (velmo <= 0 || !unit.WaitReady() || !unit.WaitLog("[Notification App] Show(1, 0)")) {
        std::fprintf(stderr, "gui_ipc_bench: velmo did not come up:\n%s", unit.Log().c_str());
        return 1;
    }
    const pid_t echo = bbbench::ForkChild(
        [] { bbbench::EchoMessages(kEchoType, IPC_MSG_TYPE_TARSK, kStopId, std::chrono::seconds(120)); });
    const int cpu = sched_getcpu();
    if (cpu >= 0) {
        // velmo's threads were made before this: each gets the CPU of its own.
        PinToCpu(0, cpu);
        PinToCpu(echo, cpu);
        const std::string tasks = "/proc/" + std::to_string(velmo) + "/task/";
        if (DIR* d = opendir(tasks.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') PinToCpu(pid_t(std::atoi(e->d_name)), cpu);
            closedir(d);
        }
    }
    std::vector<double> guiUs, rawUs;
    bool ok = echo > 0;
    const int32_t touch[] = {100, 200, 0};
    for (int i = 0; i < kWarmUp + kRounds && ok; ++i) {
        IPC_MSG ping;
        IPCMessageFill(&ping, kEchoType, 1000 + i % 1000, touch, sizeof touch);
        const auto t0 = Clock::now();
        ok = IPCMessageSend(&ping) > 0 && Answer(ping.id);
        const auto t1 = Clock::now();
        unit.Send(IPC_MSG_ID_VELMO_MOUSE_UP, touch, sizeof touch);
        ok = ok && Answer(IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE);
        const auto t2 = Clock::now();
        if (i < kWarmUp) continue;
        rawUs.push_back(Micros(t0, t1));
        guiUs.push_back(Micros(t1, t2));
    }
    if (echo > 0) bbbench::StopEcho(echo, kEchoType, kStopId);
    const int status = unit.Stop();
    if (!ok || status != 1) {
        std::fprintf(stderr, "gui_ipc_bench: a round failed (velmo ended with %d)\n", status);
        return 1;
    }
    const Figures g = Summarise(guiUs), r = Summarise(rawUs);
    std::printf("touch release to its report through velmo: median %.1f us, p99 %.1f us (%d rounds)\n", g.median, g.p99,
                kRounds);
    std::printf("raw IPC round trip (echo process):       median %.1f us, p99 %.1f us\n", r.median, r.p99);
    std::printf("velmo / raw: median %.2fx, p99 %.2fx (target: median within 2x)\n", g.median / r.median,
                g.p99 / r.p99);
    return 0;
}
