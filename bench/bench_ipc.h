// What the IPC benches share: the wait for one message, an echo of the
// message service in a forked process, its stop, and tasks pinned to one CPU.
#pragma once
#include <chrono>
#include <sched.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ipc_service.h"

namespace bbbench {

// An empty message of id `id` on type `type`.
inline void SendEmpty(int type, int id)
{
    IPC_MSG m;
    IPCMessageFill(&m, type, id, nullptr, 0);
    IPCMessageSend(&m);
}

// Waits up to `wait` for a message of id `id` on type `type`, dropping the
// others; one receive waits 100 ms at the most.
inline bool AwaitMessage(int type, int id, std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        IPC_MSG m;
        if (IPCMessageReceiveTimed(&m, type, 100) > 0 && m.id == id) return true;
    }
    return false;
}

// Answers each message on type `from` with the same message on type `to`
// until one of id `stopId` comes or `giveUp` has passed.
inline void EchoMessages(int from, int to, int stopId, std::chrono::seconds giveUp)
{
    const auto end = std::chrono::steady_clock::now() + giveUp;
    while (std::chrono::steady_clock::now() < end) {
        IPC_MSG m;
        if (IPCMessageReceiveBlocked(&m, from) <= 0) continue;
        if (m.id == stopId) break;
        m.type = to;
        IPCMessageSend(&m);
    }
}

// `body` run in a forked child that then ends: the child's pid, -1 when none.
template <class F>
pid_t ForkChild(F body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    return child;
}

// Sends an echo its stop (an empty message of id `stopId` on `type`) and
// waits for its process to end.
inline void StopEcho(pid_t child, int type, int stopId)
{
    SendEmpty(type, stopId);
    waitpid(child, nullptr, 0);
}

// Task `pid` (0: the calling one) on CPU `cpu` only.
inline void PinToCpu(pid_t pid, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(pid, sizeof set, &set);
}

}  // namespace bbbench
