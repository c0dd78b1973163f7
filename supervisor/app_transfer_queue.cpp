/*
 * Keeps waiting files in a fixed array with the oldest at index 0 and takes each through its
 * states. Push appends; TransferQueueSendNext marks the head as sending and hands it over;
 * TransferQueueResult then removes it or marks it failed for another try. Those two peek at the
 * head and write it back in separate lock sections, so they rely on nothing else altering it in
 * between. Log lines are written once the lock is released.
 */
#include "app_transfer_queue.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

#include "app_log.h"
#include "app_send.h"
#include "bbroot.h"
#include "ipc_ids.h"

namespace {

// Slots 0 to top - 1 are in use, so top is both the count and the next free index. Before init and
// after deinit entries is null and max is 0.
struct Queue {
    std::mutex lock;
    TransferEntry* entries = nullptr;
    int top = 0;
    int max = 0;
};

// Never destroyed: a thread may still look at the queue while the process ends.
Queue& Q()
{
    static Queue* q = new Queue;
    return *q;
}

// A path as the log shows it: the field up to its end, terminated or not.
struct Shown {
    // One byte longer than the field, so a path filling all 128 bytes still gets its terminator.
    char text[sizeof(TransferEntry::path) + 1];
    explicit Shown(const TransferEntry& e)
    {
        const size_t n = strnlen(e.path, sizeof e.path);
        std::memcpy(text, e.path, n);
        text[n] = '\0';
    }
};

bool FileExists(const TransferEntry& e)
{
    const Shown path(e);
    return path.text[0] != '\0' && access(BBPath(path.text).c_str(), F_OK) == 0;
}

// Removes entry 0 and moves the others forward; the freed last entry is
// cleared. The caller holds the lock and the queue is not empty.
void RemoveHeadLocked(Queue& q)
{
    // With top 3, two entries move down, top becomes 2 and slot 2 is cleared; with top 1 nothing
    // moves.
    std::memmove(&q.entries[0], &q.entries[1], sizeof(TransferEntry) * size_t(q.top - 1));
    q.top -= 1;
    std::memset(&q.entries[q.top], 0, sizeof(TransferEntry));
}

}  // namespace

void TransferQueueInit(void)
{
    Queue& q = Q();
    int top, max;
    {
        std::lock_guard<std::mutex> g(q.lock);
        // Deleting null is harmless, so this serves the first init as well as a repeated one,
        // which discards whatever was waiting.
        delete[] q.entries;
        q.entries = new TransferEntry[TRANSFER_QUEUE_MAX];
        std::memset(q.entries, 0, sizeof(TransferEntry) * TRANSFER_QUEUE_MAX);
        q.max = TRANSFER_QUEUE_MAX;
        q.top = 0;
        top = q.top;
        max = q.max;
    }
    AppLog(0, "[Transfer Queue] Init. top:%d, max:%d\n", top, max);
}

void TransferQueueDeInit(void)
{
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> g(q.lock);
        delete[] q.entries;
        q.entries = nullptr;
        q.top = 0;
        q.max = 0;
    }
    AppLog(0, "[Transfer Queue] DeInit\n");
}

int TransferQueuePush(const TransferEntry* entry)
{
    Queue& q = Q();
    if (!entry) return 0;
    TransferEntry dropped, pushed;
    bool overflow = false;
    int top, before;
    {
        std::lock_guard<std::mutex> g(q.lock);
        before = q.top;
        if (!q.entries || q.max <= 0) return 0;
        // With 30 of 30 used, entry 0 goes, top falls to 29, the new entry takes slot 29 and the
        // count is 30 again.
        if (q.top >= q.max) {
            dropped = q.entries[0];
            overflow = true;
            RemoveHeadLocked(q);
        }
        q.entries[q.top] = *entry;
        pushed = q.entries[q.top];
        q.top += 1;
        top = q.top;
    }
    AppLog(0, "[Transfer Queue] Push Start. top:%d\n", before);
    if (overflow)
        AppLog(-1, "[Transfer Queue] Queue Overflow - top:%d, status:%d, path:%s\n", before, dropped.status,
               Shown(dropped).text);
    AppLog(0, "[Transfer Queue] Push - top:%d, status:%d, fileType:%d, path:%s\n", top, pushed.status, pushed.fileType,
           Shown(pushed).text);
    return top;
}

int TransferQueuePeek(TransferEntry* out)
{
    Queue& q = Q();
    TransferEntry head;
    int top;
    {
        std::lock_guard<std::mutex> g(q.lock);
        top = q.top;
        if (top > 0 && q.entries) head = q.entries[0];
    }
    AppLog(0, "[Transfer Queue] Pop Start. top:%d\n", top);
    if (top <= 0 || !out) {
        AppLog(4, "[Transfer Queue] Pop End\n");
        return 0;
    }
    *out = head;
    AppLog(0, "[Transfer Queue] Pop - top:%d, status:%d, fileType:%d, path:%s\n", top, head.status, head.fileType,
           Shown(head).text);
    return top;
}

int TransferQueueUpdate(const TransferEntry* entry)
{
    Queue& q = Q();
    int top;
    {
        std::lock_guard<std::mutex> g(q.lock);
        top = q.top;
        // Replaces the whole entry, path and type included, so callers start from a peeked copy.
        if (top > 0 && q.entries && entry) q.entries[0] = *entry;
    }
    AppLog(0, "[Transfer Queue] Update Start. top:%d\n", top);
    if (top <= 0 || !entry) {
        AppLog(4, "[Transfer Queue] Update End\n");
        return 0;
    }
    AppLog(0, "[Transfer Queue] Update - top:%d, status:%d, path:%s\n", top, entry->status, Shown(*entry).text);
    return top;
}

int TransferQueueDelete(void)
{
    Queue& q = Q();
    TransferEntry removed;
    int before, top = 0;
    {
        std::lock_guard<std::mutex> g(q.lock);
        before = q.top;
        if (before > 0 && q.entries) {
            removed = q.entries[0];
            RemoveHeadLocked(q);
            top = q.top;
        }
    }
    AppLog(0, "[Transfer Queue] Delete Start. top:%d\n", before);
    if (before <= 0) {
        AppLog(4, "[Transfer Queue] Delete End\n");
        return 0;
    }
    AppLog(0, "[Transfer Queue] Delete - top:%d, status:%d, path:%s\n", top, removed.status, Shown(removed).text);
    return 1;
}

int TransferQueueIsEmpty(void)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> g(q.lock);
    return q.top <= 0 ? 1 : 0;
}

int TransferQueueSendNext(void)
{
    // Each pass returns, breaks or removes the head, so missing files are skipped until one can be
    // sent or the queue is empty.
    while (!TransferQueueIsEmpty()) {
        TransferEntry head;
        if (TransferQueuePeek(&head) <= 0) {
            AppLog(0, "[Transfer Queue] Queue Empty\n");
            break;
        }
        if (head.status == TRANSFER_SENDING) {
            AppLog(0, "[Transfer Queue] File transfer is not completed. wait...\n");
            break;
        }
        // Marked before the handover, since TransferQueueResult accepts an outcome only for a head
        // in this state. Failed entries pass through here just like waiting ones.
        head.status = TRANSFER_SENDING;
        TransferQueueUpdate(&head);
        if (FileExists(head)) {
            const Shown path(head);
            // The service gets the stored path, not the BBPath form used for the existence check.
            AppWifiFileSend(IPC_MSG_ID_WIFI_FILE_SEND, head.fileType, path.text);
            AppLog(0, "[Transfer Queue] Send Success(%s)\n", path.text);
            return 1;
        }
        AppLog(0, "[Transfer Queue] File is not exist.\n");
        TransferQueueDelete();
    }
    AppLog(0, "[Transfer Queue] Send Fail\n");
    return 0;
}

int TransferQueueResult(int success)
{
    TransferEntry head;
    if (TransferQueueIsEmpty() || TransferQueuePeek(&head) <= 0) {
        AppLog(0, "[Transfer Queue] Queue Empty\n");
        return 0;
    }
    // After a success the head is gone and after a failure it is marked failed, so a second report
    // before the next send changes nothing.
    if (head.status != TRANSFER_SENDING) {
        AppLog(0, "[Transfer Queue] File transfer status is not sending.\n");
        return 0;
    }
    if (success > 0) {
        TransferQueueDelete();
    } else {
        // The entry stays at the head, so it is retried before newer files.
        head.status = TRANSFER_FAILED;
        TransferQueueUpdate(&head);
    }
    return 0;
}
