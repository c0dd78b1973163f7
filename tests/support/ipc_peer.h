// A test that plays one of the unit's programs on the message queues: what
// it sends, as that program sends it, and the messages it waits for.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ipc_msg.h"
#include "ipc_service.h"

namespace bbtest {

// Sends message `id` of `type` with `length` bytes of `data`; the test fails
// when it cannot be sent.
inline void SendIpc(int type, int id, const void* data = nullptr, int length = 0)
{
    IPC_MSG msg;
    IPCMessageFill(&msg, type, id, data, length);
    ASSERT_EQ(IPCMessageSend(&msg), 1);
}

// The same to the supervisor.
inline void SendToTarsk(int id, const void* data = nullptr, int length = 0)
{
    SendIpc(IPC_MSG_TYPE_TARSK, id, data, length);
}

// Receives on `type`, each message handed to `take`, until `take` returns
// true (true) or `wait` has passed (false); one receive waits pollMs at the
// most.
inline bool ReceiveUntil(int type, const std::function<bool(const IPC_MSG&)>& take, std::chrono::milliseconds wait,
                         int pollMs)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        IPC_MSG msg;
        if (IPCMessageReceiveTimed(&msg, type, pollMs) <= 0) continue;
        if (take(msg)) return true;
    }
    return false;
}

// Receives on `type` until message `id` comes (into *out); the others are
// skipped. False when it does not come within `wait`.
inline bool AwaitIpc(int type, int id, IPC_MSG* out, std::chrono::milliseconds wait)
{
    return ReceiveUntil(
        type,
        [&](const IPC_MSG& msg) {
            *out = msg;
            return msg.id == id;
        },
        wait, 200);
}

}  // namespace bbtest
