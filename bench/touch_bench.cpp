// The touch reader's latency: a sample written to the sandbox's panel until
// its touch-down (2007) reaches this process, beside the raw IPC round trip
// of the same service (a thread answering type 6000 on type 6001), one round
// of each in turn, the sample at a random moment of the reader's tick. Then the time a stop of the reader takes. Prints
// median and 99th percentile; target: the touch median at most one tick (10 ms) plus the raw round trip's median, and a
// stop within two ticks.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_ipc.h"
#include "bench_timing.h"
#include "gui_touch.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "touch_sim.h"

namespace {

using bbbench::Figures;
using bbbench::Micros;
using bbbench::Summarise;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 300;
constexpr int kEchoType = 6000, kAnswerType = 6001;
constexpr int kStopId = -1;
constexpr double kTickUs = 10000;

bool Await(int type, int id)
{
    return bbbench::AwaitMessage(type, id, std::chrono::seconds(2));
}

void Echo()
{
    IPC_MSG m;
    for (;;) {
        if (IPCMessageReceiveTimed(&m, kEchoType, 200) <= 0) continue;
        if (m.id == kStopId) return;
        m.type = kAnswerType;
        IPCMessageSend(&m);
    }
}

// A source that always has a press or a release, past every wait.
class Busy : public CTouch::Source {
public:
    int Read(ts_sample* s, int) override
    {
        const long n = ++reads;
        *s = ts_sample{};
        s->x = 100;
        s->y = 200;
        s->pressure = n % 2 ? 255 : 0;
        s->tv.tv_sec = n;
        return 1;
    }
    uint64_t NowMs() override { return now += 6000; }
    std::atomic<long> reads{0};
    std::atomic<uint64_t> now{0};
};

}  // namespace

int main()
{
    bbtest::Sandbox box(std::vector<std::string>{"--lcd"});
    IPCMessageInit(0, "touch_bench");
    setenv("TSLIB_TSDEVICE", "/dev/input/event0", 1);
    std::vector<double> touch, raw, stop;
    {
        CTouch reader(30, "Touch", 320, 480, 480, 320);
        std::thread echo(Echo);
        const BBTouchRaw r = BBTouchRawOfScreen(200, 100, 320);
        std::mt19937 rng(41);
        std::uniform_int_distribution<int> phase(0, 2 * int(kTickUs));
        for (int i = 0; i < kRounds; ++i) {
            reader.Enable();  // clears the wait of the last touch-up
            // A finger comes at any moment of the reader's tick.
            std::this_thread::sleep_for(std::chrono::microseconds(phase(rng)));
            const auto a = Clock::now();
            if (BBTouchSend(r.x, r.y, kBBTouchPressure) != 1 ||
                !Await(IPC_MSG_TYPE_VELMO, IPC_MSG_ID_VELMO_MOUSE_DOWN)) {
                std::fprintf(stderr, "touch_bench: no touch-down in round %d\n", i);
                return 1;
            }
            touch.push_back(Micros(a, Clock::now()));
            BBTouchSend(r.x, r.y, 0);
            Await(IPC_MSG_TYPE_VELMO, IPC_MSG_ID_VELMO_MOUSE_UP);

            const auto b = Clock::now();
            bbbench::SendEmpty(kEchoType, 1);
            if (!Await(kAnswerType, 1)) return 1;
            raw.push_back(Micros(b, Clock::now()));
        }
        bbbench::SendEmpty(kEchoType, kStopId);
        echo.join();
    }
    for (int i = 0; i < 100; ++i) {
        Busy busy;
        CTouch reader(30, "Touch", 320, 480, 480, 320, &busy);
        reader.Enable();
        while (busy.reads.load() < 3 + i % 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop.push_back(Micros([&] { reader.Destroy(); }));
        IPCMessageClear(0);
    }
    const Figures t = Summarise(touch), w = Summarise(raw), s = Summarise(stop);
    std::printf("touch sample to 2007: median %.0f us, p99 %.0f us (%d rounds)\n", t.median, t.p99, kRounds);
    std::printf("raw IPC round trip:   median %.0f us, p99 %.0f us\n", w.median, w.p99);
    std::printf("target: median <= one tick + raw median = %.0f us: %s\n", kTickUs + w.median,
                t.median <= kTickUs + w.median ? "met" : "missed");
    std::printf("stop while sending:   median %.0f us, p99 %.0f us (target two ticks, %.0f us): %s\n", s.median, s.p99,
                2 * kTickUs, s.p99 <= 2 * kTickUs ? "met" : "missed");
    return 0;
}
