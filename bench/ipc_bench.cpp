// IPC round trip between two processes: a ping on type 4000 answered on type
// 1000 by a forked echo process, through the IPC message service, beside the
// same ping-pong over bare msgsnd/msgrcv on a private queue pair. Prints the
// median and 99th percentile of both and their ratio (target: the service
// within 1.5x of the bare queues). Uses its own temporary BB_ROOT and removes
// its queues.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "bench_ipc.h"
#include "bench_timing.h"
#include "ipc_service.h"

namespace {

using bbbench::Figures;
using bbbench::Micros;
using bbbench::Summarise;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 2000;
constexpr int kRounds = 20000;
constexpr int kStopId = -1;

IPC_MSG Ping(int id)
{
    IPC_MSG m;
    uint8_t payload[IPC_MSG_PAYLOAD_SIZE];
    for (int i = 0; i < IPC_MSG_PAYLOAD_SIZE; ++i) payload[i] = uint8_t(i * 7 + id);
    IPCMessageFill(&m, IPC_MSG_TYPE_QUONTA, id, payload, sizeof payload);
    return m;
}

// --- through the service ------------------------------------------------------

bool ServiceRoundTrip(int id)
{
    IPC_MSG m = Ping(id);
    if (IPCMessageSend(&m) <= 0) return false;
    for (int tries = 0; tries < 10; ++tries) {
        if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_TARSK) > 0) return m.id == id;
    }
    return false;
}

pid_t StartServiceEcho()
{
    return bbbench::ForkChild([] {
        IPCMessageInit(0, "echo");
        bbbench::EchoMessages(IPC_MSG_TYPE_QUONTA, IPC_MSG_TYPE_TARSK, kStopId, std::chrono::seconds(60));
        IPCMessageDeinit();
    });
}

// --- bare System V queues -----------------------------------------------------

struct Wire {
    long mtype;
    IPC_MSG rec;
};

struct RawPair {
    int ping = -1;
    int pong = -1;
    pid_t child = -1;
};

bool StartRawEcho(RawPair* p)
{
    p->ping = msgget(IPC_PRIVATE, 0600 | IPC_CREAT);
    p->pong = msgget(IPC_PRIVATE, 0600 | IPC_CREAT);
    if (p->ping < 0 || p->pong < 0) return false;
    p->child = bbbench::ForkChild([p] {
        Wire w;
        while (msgrcv(p->ping, &w, sizeof(IPC_MSG), 0, 0) >= 0 && w.rec.id != kStopId) {
            w.rec.type = IPC_MSG_TYPE_TARSK;
            msgsnd(p->pong, &w, sizeof(IPC_MSG), IPC_NOWAIT);
        }
    });
    return p->child > 0;
}

bool RawRoundTrip(const RawPair& p, int id)
{
    Wire w;
    w.mtype = 1;
    w.rec = Ping(id);
    return msgsnd(p.ping, &w, sizeof(IPC_MSG), IPC_NOWAIT) == 0 &&
           msgrcv(p.pong, &w, sizeof(IPC_MSG), 0, 0) == ssize_t(sizeof(IPC_MSG)) && w.rec.id == id;
}

void StopRawEcho(const RawPair& p)
{
    if (p.child > 0) {
        Wire stop;
        stop.mtype = 1;
        IPCMessageFill(&stop.rec, IPC_MSG_TYPE_QUONTA, kStopId, nullptr, 0);
        msgsnd(p.ping, &stop, sizeof(IPC_MSG), IPC_NOWAIT);
        waitpid(p.child, nullptr, 0);
    }
    if (p.ping >= 0) msgctl(p.ping, IPC_RMID, nullptr);
    if (p.pong >= 0) msgctl(p.pong, IPC_RMID, nullptr);
}

}  // namespace

int main()
{
    char root[] = "/tmp/bbipcbench.XXXXXX";
    if (!mkdtemp(root)) {
        std::perror("mkdtemp");
        return 1;
    }
    BBSetRoot(root);

    // All three processes on one CPU: where the scheduler places the echo
    // processes otherwise decides the figures more than the code does.
    const int cpu = sched_getcpu();
    if (cpu >= 0) bbbench::PinToCpu(0, cpu);
    IPCMessageInit(1, "bench");
    RawPair raw;
    const bool rawStarted = StartRawEcho(&raw);
    const pid_t echo = StartServiceEcho();
    // One round of each in turn, so both see the same machine: scheduling on
    // a shared host moves both figures far more than the difference.
    std::vector<double> serviceUs, rawUs;
    bool okService = echo > 0, okRaw = rawStarted;
    for (int i = 0; i < kWarmUp + kRounds && okService && okRaw; ++i) {
        const auto t0 = Clock::now();
        okRaw = RawRoundTrip(raw, i);
        const auto t1 = Clock::now();
        okService = ServiceRoundTrip(i);
        const auto t2 = Clock::now();
        if (i < kWarmUp) continue;
        rawUs.push_back(Micros(t0, t1));
        serviceUs.push_back(Micros(t1, t2));
    }
    if (echo > 0) bbbench::StopEcho(echo, IPC_MSG_TYPE_QUONTA, kStopId);
    StopRawEcho(raw);
    IPCMessageRemove();
    rmdir(root);
    if (!okService || !okRaw) {
        std::fprintf(stderr, "ipc_bench: a round trip failed (service %s, raw %s)\n", okService ? "ok" : "FAILED",
                     okRaw ? "ok" : "FAILED");
        return 1;
    }

    const Figures s = Summarise(serviceUs), r = Summarise(rawUs);
    std::printf("IPC round trip, 812-byte records, %d rounds each, interleaved, on CPU %d\n", kRounds, cpu);
    std::printf("  %-22s median %8.2f us   p99 %8.2f us\n", "IPC message service", s.median, s.p99);
    std::printf("  %-22s median %8.2f us   p99 %8.2f us\n", "raw msgsnd/msgrcv", r.median, r.p99);
    std::printf("  ratio                  median %8.2fx     p99 %8.2fx   (target <= 1.50x)\n", s.median / r.median,
                s.p99 / r.p99);
    return 0;
}
