/*
 * Passes typed messages between threads through one deque under a mutex. A send appends a copy and
 * wakes the receivers; each takes the oldest entry of its own type or sleeps until its deadline.
 * The data block travels with the message: the queue owns it from the send, the receiver once it
 * is taken, and whatever the queue drops it also frees. After SystemMessageRemove, sends and
 * receives fail until SystemMessageInit reopens the queue.
 */
#include "system_msg.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "trace.h"

namespace {

// A stuck receiver must not eat the heap: beyond this the queue drops.
constexpr size_t kMaxPending = 4096;

int LogLevel()
{
    static const int level = BBDebugLevel("SYSMSG");
    return level;
}

#define SYSMSG_LOG(level, ...) BBLog(LogLevel(), (level), "[SYSMSG] ", __VA_ARGS__)

struct Queue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<SYSTEM_MSG> pending;
    // Starts false, so the queue takes messages even before SystemMessageInit.
    bool removed = false;
    // Set from the first drop until a message is accepted again, so a long overflow logs one line
    // at each end.
    bool full = false;
    unsigned long long dropped = 0;
    int key = 0;
    std::string name;
};

// Never destroyed: threads may still post while the program exits.
Queue& Q()
{
    static Queue* q = new Queue;
    return *q;
}

// Takes the oldest message of `type`; caller holds the lock.
bool TakeLocked(Queue& q, SYSTEM_MSG* msg, int type)
{
    for (auto it = q.pending.begin(); it != q.pending.end(); ++it) {
        if (it->type != type) continue;
        *msg = *it;
        // Erasing from the middle keeps the order of the others. The data block is not freed, as
        // it now belongs to the receiver.
        q.pending.erase(it);
        return true;
    }
    return false;
}

int Receive(SYSTEM_MSG* msg, int type, std::chrono::milliseconds wait)
{
    if (!msg) return -1;
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.lock);
    // Fixed once, so wake-ups for messages of other types do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (q.removed) return -1;
        if (TakeLocked(q, msg, type)) return 1;
        if (wait.count() <= 0) return 0;
        if (q.arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A message may have arrived between the timeout and getting the lock back, so look
            // once more.
            if (!q.removed && TakeLocked(q, msg, type)) return 1;
            return 0;
        }
    }
}

void FreeAllLocked(Queue& q)
{
    for (auto& m : q.pending) bbMemFree(m.data);
    q.pending.clear();
}

}  // namespace

int SystemMessageInit(int key, const char* name)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.lock);
    // Messages already pending are kept; only the removed mark, key and name change.
    q.removed = false;
    q.key = key;
    q.name = name ? name : "";
    return 0;
}

int SystemMessageSend(const SYSTEM_MSG* msg)
{
    if (!msg) return -1;
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.lock);
    // With 4095 pending the message still fits; with 4096 it is dropped.
    if (q.removed || q.pending.size() >= kMaxPending) {
        // The queue owns the data from here on; a dropped message's block
        // would otherwise leak, since senders ignore the result.
        if (!q.removed) {
            if (!q.full) SYSMSG_LOG(-1, "%s: queue full, message %d dropped\n", q.name.c_str(), msg->id);
            q.full = true;
            ++q.dropped;
        }
        bbMemFree(msg->data);
        return -1;
    }
    if (q.full) {
        SYSMSG_LOG(-1, "%s: queue accepts messages again, %llu dropped\n", q.name.c_str(), q.dropped);
        q.full = false;
        q.dropped = 0;
    }
    q.pending.push_back(*msg);
    // Receivers wait for different types: wake them all, each re-checks.
    q.arrived.notify_all();
    return 1;
}

SYSTEM_MSG SystemMessageMake(int type, int id, int param1, int param2, void* data)
{
    SYSTEM_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.type = type;
    msg.id = id;
    msg.param1 = param1;
    msg.param2 = param2;
    msg.data = data;
    return msg;
}

int SystemMessagePost(int type, int id, int param1, int param2, void* data)
{
    const SYSTEM_MSG msg = SystemMessageMake(type, id, param1, param2, data);
    return SystemMessageSend(&msg);
}

int SystemMessagePostCopy(int type, int id, const void* block, int size)
{
    void* copy = nullptr;
    if (block && size > 0) {
        copy = bbMemAlloc(size);
        if (copy) std::memcpy(copy, block, size_t(size));
    }
    // If the allocation fails the message is still posted, so its receiver learns of the event,
    // and the length 0 matches the missing block.
    return SystemMessagePost(type, id, 0, copy ? size : 0, copy);
}

int SystemMessageReceive(SYSTEM_MSG* msg, int type, int noWait)
{
    if (noWait) return Receive(msg, type, std::chrono::milliseconds(0));
    return SystemMessageReceiveBlocked(msg, type);
}

int SystemMessageReceiveBlocked(SYSTEM_MSG* msg, int type)
{
    return Receive(msg, type, std::chrono::milliseconds(1000));
}

int SystemMessageReceiveTimed(SYSTEM_MSG* msg, int type, int timeoutMs)
{
    // A negative timeout becomes 0: one look at the queue without sleeping.
    return Receive(msg, type, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0));
}

int SystemMessageClear(int)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.lock);
    const int n = int(q.pending.size());
    FreeAllLocked(q);
    return n;
}

int SystemMessageRemove(void)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.lock);
        q.removed = true;
        FreeAllLocked(q);
    }
    // The mark was set under the lock, so each receiver woken here sees it and returns -1.
    q.arrived.notify_all();
    return 0;
}

void* bbMemAlloc(int size)
{
    if (size < 0) return nullptr;
    // Size 0 still gets one byte, so null means a negative size or no memory.
    return std::calloc(1, size_t(size > 0 ? size : 1));
}

void bbMemFree(void* p)
{
    std::free(p);
}
