#include "ipc_service.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "bbclock.h"
#include "bbroot.h"
#include "trace.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

// Every queue a sandbox may have; Clear and Remove walk all of them (6000 is
// unused but harmless to include).
constexpr int kKnownTypes[] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
// The queues the owner creates at start.
constexpr int kOwnedTypes[] = {IPC_MSG_TYPE_TARSK, IPC_MSG_TYPE_VELMO, IPC_MSG_TYPE_FENWIK,   IPC_MSG_TYPE_QUONTA,
                               IPC_MSG_TYPE_WIFI,  IPC_MSG_TYPE_HTTPD, IPC_MSG_TYPE_STREAMER, IPC_MSG_TYPE_CONNECT};
// Messages a queue holds when the creator may raise the kernel's default
// (16 KiB, only 20 records); otherwise the default stays.
constexpr int kQueueDepth = 128;
// Every record travels with the same positive mtype; order is the queue's.
constexpr long kMtype = 1;
constexpr int kHeaderSize = int(offsetof(IPC_MSG, payload));
// The unit's fixed keys: 'Q' in the top byte, the type below.
constexpr uint32_t kUnitKeyBase = 0x51000000u;
// After the deadline the wake timer repeats, so a signal that slipped in just
// before msgrcv went to sleep is followed by another one.
constexpr long kWakeRepeatNs = 10 * 1000 * 1000;

struct WireRecord {
    long mtype;
    IPC_MSG rec;
};

struct Queue {
    int id = -1;
    bool full = false;     // the last send found it full
    uint64_t dropped = 0;  // drops in the current full spell
};

struct Service {
    std::mutex lock;
    bool haveRoot = false;
    std::string rawRoot;    // BB_ROOT as last seen
    std::string realRoot;   // its realpath, "" on the unit
    bool resolved = false;  // realRoot is the real path
    bool rootGoneLogged = false;
    std::map<int, Queue> queues;
    std::string name;
};

// Never destroyed: threads of a program may still send while it exits.
Service& S()
{
    static Service* s = new Service;
    return *s;
}

int LogLevel()
{
    static const int level = BBDebugLevel("IPC");
    return level;
}

#define IPC_LOG(level, ...) BBLog(LogLevel(), (level), "[IPC] ", __VA_ARGS__)

const char* Who()
{
    // Only written by IPCMessageInit, before the program's threads start.
    const std::string& n = S().name;
    return n.empty() ? "ipc" : n.c_str();
}

uint64_t Fnv1a(uint64_t h, const void* data, size_t len)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < len; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

key_t KeyOf(const std::string& realRoot, int type)
{
    if (realRoot.empty()) return key_t(kUnitKeyBase | (uint32_t(type) & 0x00ffffffu));
    uint64_t h = 0xcbf29ce484222325ull;
    static const char tag[] = "bbipc";
    h = Fnv1a(h, tag, sizeof tag);
    h = Fnv1a(h, realRoot.data(), realRoot.size() + 1);
    int32_t t = type;
    h = Fnv1a(h, &t, sizeof t);
    uint32_t k = uint32_t(h ^ (h >> 32)) & 0x7fffffffu;
    // Keep clear of IPC_PRIVATE and of the unit's keys.
    if (k == 0 || (k & 0xff000000u) == kUnitKeyBase) k ^= 0x20000001u;
    return key_t(k);
}

// Caller holds the lock. The key hashes the root's real path, so every
// spelling of it (links, "..") names the same queues; a root that does not
// exist yet is resolved again once it does.
void Resolve(Service& s)
{
    if (s.resolved) return;
    char buf[PATH_MAX];
    if (!realpath(s.realRoot.c_str(), buf)) return;
    s.realRoot = buf;
    s.resolved = true;
    s.queues.clear();
}

// Caller holds the lock. Follows the sandbox root: a test process moves
// between sandboxes, and each one has its own queues.
void RefreshRoot(Service& s)
{
    const std::string raw = BBRoot();
    if (s.haveRoot && s.rawRoot == raw) return;
    s.haveRoot = true;
    s.rawRoot = raw;
    s.queues.clear();
    s.rootGoneLogged = false;
    s.realRoot = raw;
    s.resolved = s.realRoot.empty();
    Resolve(s);
}

void RaiseDepth(int id)
{
    struct msqid_ds ds;
    if (msgctl(id, IPC_STAT, &ds) != 0) return;
    const msglen_t want = msglen_t(kQueueDepth) * sizeof(IPC_MSG);
    if (ds.msg_qbytes >= want) return;
    ds.msg_qbytes = want;
    msgctl(id, IPC_SET, &ds);  // EPERM without CAP_SYS_RESOURCE: keep the default
}

// Caller holds the lock. Returns the queue's id, -1 when it does not exist
// (create == false) or cannot be made.
int OpenLocked(Service& s, int type, bool create)
{
    RefreshRoot(s);
    auto it = s.queues.find(type);
    if (it != s.queues.end() && it->second.id >= 0) return it->second.id;
    Resolve(s);
    const key_t key = KeyOf(s.realRoot, type);
    int id = -1;
    struct stat st;
    if (create && !s.realRoot.empty() && (::stat(s.realRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        // The sandbox is gone: a program left behind must not leave new
        // queues on the host.
        if (!s.rootGoneLogged) IPC_LOG(-1, "%s: sandbox %s is gone, no queue made\n", Who(), s.realRoot.c_str());
        s.rootGoneLogged = true;
        return -1;
    }
    if (create) {
        id = msgget(key, 0600 | IPC_CREAT | IPC_EXCL);
        if (id >= 0)
            RaiseDepth(id);
        else if (errno == EEXIST)
            id = msgget(key, 0600);
        if (id < 0)
            IPC_LOG(-1, "%s: cannot open the queue of type %d (key 0x%08x): %s\n", Who(), type, unsigned(key),
                    std::strerror(errno));
    } else {
        id = msgget(key, 0600);
    }
    if (id >= 0) s.queues[type].id = id;
    return id;
}

int Open(int type, bool create)
{
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    return OpenLocked(s, type, create);
}

// The queue went away under us (another process removed it).
void Forget(int type, int id)
{
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.queues.find(type);
    if (it != s.queues.end() && it->second.id == id) s.queues.erase(it);
}

// A full queue logs once when it fills and once, with the count, when it
// takes messages again: a stuck receiver must not flood the log.
void NoteDrop(int type, int msgId)
{
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Queue& q = s.queues[type];
    if (!q.full) {
        q.full = true;
        q.dropped = 0;
        IPC_LOG(-1, "%s: queue of type %d is full, message %d dropped\n", Who(), type, msgId);
    }
    ++q.dropped;
}

void NoteSent(int type)
{
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    auto it = s.queues.find(type);
    if (it == s.queues.end() || !it->second.full) return;
    IPC_LOG(-1, "%s: queue of type %d accepts messages again, %llu dropped while full\n", Who(), type,
            static_cast<unsigned long long>(it->second.dropped));
    it->second.full = false;
    it->second.dropped = 0;
}

// --- waking a blocked msgrcv at its deadline ---------------------------------

std::atomic<unsigned> g_forkGeneration{0};
std::once_flag g_setupOnce;

int WakeSignal()
{
    return SIGRTMAX - 2;
}

void OnWakeSignal(int) {}

void LockForFork()
{
    S().lock.lock();
}
void UnlockAfterFork()
{
    S().lock.unlock();
}
void ChildAfterFork()
{
    // Timers are not inherited: every thread makes a new one on next use.
    g_forkGeneration.fetch_add(1);
    S().lock.unlock();
}

void Setup()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnWakeSignal;
    sigemptyset(&sa.sa_mask);
    // msgrcv is never restarted, whatever SA_RESTART says; everything else is.
    sa.sa_flags = SA_RESTART;
    sigaction(WakeSignal(), &sa, nullptr);
    pthread_atfork(LockForFork, UnlockAfterFork, ChildAfterFork);
}

struct WakeTimer {
    timer_t timer{};
    bool valid = false;
    unsigned generation = 0;
    ~WakeTimer()
    {
        if (valid && generation == g_forkGeneration.load()) timer_delete(timer);
    }
};

thread_local WakeTimer t_wake;

bool EnsureWakeTimer()
{
    const unsigned gen = g_forkGeneration.load();
    if (t_wake.valid && t_wake.generation == gen) return true;
    t_wake.valid = false;
    struct sigevent sev;
    std::memset(&sev, 0, sizeof sev);
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = WakeSignal();
    sev.sigev_notify_thread_id = pid_t(syscall(SYS_gettid));
    if (timer_create(CLOCK_MONOTONIC, &sev, &t_wake.timer) != 0) return false;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, WakeSignal());
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    t_wake.valid = true;
    t_wake.generation = gen;
    return true;
}

bool ArmWake(long long ns)
{
    if (!EnsureWakeTimer()) return false;
    struct itimerspec its;
    its.it_value.tv_sec = time_t(ns / 1000000000);
    its.it_value.tv_nsec = long(ns % 1000000000);
    if (its.it_value.tv_sec == 0 && its.it_value.tv_nsec == 0) its.it_value.tv_nsec = 1;
    its.it_interval.tv_sec = 0;
    its.it_interval.tv_nsec = kWakeRepeatNs;
    return timer_settime(t_wake.timer, 0, &its, nullptr) == 0;
}

void DisarmWake()
{
    struct itimerspec its;
    std::memset(&its, 0, sizeof its);
    timer_settime(t_wake.timer, 0, &its, nullptr);
}

long long NowNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// --- receiving ---------------------------------------------------------------

// Copies a received record out, mending what a foreign or broken sender got
// wrong. False when nothing usable arrived.
bool Unpack(const WireRecord& w, ssize_t n, int type, IPC_MSG* msg)
{
    if (n < kHeaderSize) {
        IPC_LOG(-1, "%s: short message (%zd bytes) on queue %d dropped\n", Who(), n, type);
        return false;
    }
    std::memset(msg, 0, sizeof *msg);
    std::memcpy(msg, &w.rec, size_t(n));
    const int got = int(n) - kHeaderSize;
    if (msg->length < 0 || msg->length > got) {
        const int fixed = std::clamp(msg->length, 0, got);
        IPC_LOG(-1, "%s: message %d on queue %d: length %d outside 0..%d, taken as %d\n", Who(), msg->id, type,
                msg->length, got, fixed);
        msg->length = fixed;
    }
    return true;
}

// timeoutNs < 0: no waiting at all. returnOnSignal: any signal ends the wait.
int Receive(IPC_MSG* msg, int type, long long timeoutNs, bool returnOnSignal)
{
    if (!msg || type <= 0) return -1;
    std::call_once(g_setupOnce, Setup);
    const long long deadline = timeoutNs > 0 ? NowNs() + timeoutNs : 0;
    for (;;) {
        const int id = Open(type, true);
        if (id < 0) return -1;
        WireRecord w;
        ssize_t n;
        int err;
        if (timeoutNs <= 0) {
            n = msgrcv(id, &w, sizeof(IPC_MSG), 0, IPC_NOWAIT | MSG_NOERROR);
            err = errno;
        } else {
            const long long left = deadline - NowNs();
            if (left <= 0) return 0;
            if (!ArmWake(left)) {
                // No timer for this thread: fall back to polling.
                n = msgrcv(id, &w, sizeof(IPC_MSG), 0, IPC_NOWAIT | MSG_NOERROR);
                err = errno;
                if (n < 0 && err == ENOMSG) {
                    Sleep(std::min<long long>(left / 1000000 + 1, 5));
                    continue;
                }
            } else {
                n = msgrcv(id, &w, sizeof(IPC_MSG), 0, MSG_NOERROR);
                err = errno;
                DisarmWake();
            }
        }
        if (n >= 0) {
            if (Unpack(w, n, type, msg)) return 1;
            continue;
        }
        switch (err) {
            case ENOMSG:
                return 0;
            case EINTR:
                if (returnOnSignal || NowNs() >= deadline) return 0;
                continue;
            case EIDRM:
            case EINVAL:
                // Removed while we waited (the owner exited): open it afresh next time.
                Forget(type, id);
                return 0;
            default:
                IPC_LOG(-1, "%s: receive on queue %d failed: %s\n", Who(), type, std::strerror(err));
                return -1;
        }
    }
}

}  // namespace

int IPCMessageInit(int flag, const char* name)
{
    Service& s = S();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        s.name = name ? name : "";
        RefreshRoot(s);
    }
    std::call_once(g_setupOnce, Setup);
    if (flag == 1) {
        for (int type : kOwnedTypes) Open(type, true);
    }
    return 0;
}

int IPCMessageSend(const IPC_MSG* msg)
{
    if (!msg) return -1;
    const int type = msg->type;
    if (type <= 0) {
        IPC_LOG(-1, "%s: message %d has no valid type (%d), not sent\n", Who(), msg->id, type);
        return -1;
    }
    WireRecord w;
    w.mtype = kMtype;
    std::memcpy(&w.rec, msg, sizeof(IPC_MSG));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int id = Open(type, true);
        if (id < 0) return -1;
        if (msgsnd(id, &w, sizeof(IPC_MSG), IPC_NOWAIT) == 0) {
            NoteSent(type);
            return 1;
        }
        const int err = errno;
        if (err == EAGAIN) {
            NoteDrop(type, msg->id);
            return -2;
        }
        if (err == EINTR) continue;
        if (err == EIDRM || err == EINVAL) {
            Forget(type, id);  // removed by another process: make it again
            continue;
        }
        IPC_LOG(-1, "%s: send of message %d to queue %d failed: %s\n", Who(), msg->id, type, std::strerror(err));
        return -1;
    }
    return -1;
}

int IPCMessageReceive(IPC_MSG* msg, int type, int noWait)
{
    if (noWait) return Receive(msg, type, -1, false);
    return IPCMessageReceiveBlocked(msg, type);
}

int IPCMessageReceiveBlocked(IPC_MSG* msg, int type)
{
    return Receive(msg, type, 1000LL * 1000 * 1000, true);
}

int IPCMessageReceiveTimed(IPC_MSG* msg, int type, int timeoutMs)
{
    return Receive(msg, type, timeoutMs > 0 ? (long long)timeoutMs * 1000 * 1000 : -1, false);
}

namespace {

// Every type this sandbox may have a queue for: the known ones and any other
// this process used.
std::vector<int> AllTypes()
{
    std::vector<int> types(std::begin(kKnownTypes), std::end(kKnownTypes));
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    RefreshRoot(s);
    for (const auto& q : s.queues) {
        if (std::find(types.begin(), types.end(), q.first) == types.end()) types.push_back(q.first);
    }
    return types;
}

}  // namespace

int IPCMessageClear(int)
{
    int dropped = 0;
    for (int type : AllTypes()) {
        const int id = Open(type, false);
        if (id < 0) continue;
        WireRecord w;
        while (msgrcv(id, &w, sizeof(IPC_MSG), 0, IPC_NOWAIT | MSG_NOERROR) >= 0) ++dropped;
    }
    return dropped;
}

int IPCMessageRemove(void)
{
    int removed = 0;
    for (int type : AllTypes()) {
        Service& s = S();
        std::lock_guard<std::mutex> lock(s.lock);
        s.queues.erase(type);
        const int id = msgget(KeyOf(s.realRoot, type), 0600);
        if (id >= 0 && msgctl(id, IPC_RMID, nullptr) == 0) ++removed;
    }
    return removed;
}

int IPCMessageDeinit(void)
{
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.queues.clear();
    return 0;
}

namespace {

// Queues prepared for fatal-signal handlers: plain atomics, read without a lock.
struct SignalQueue {
    std::atomic<int> type{0};
    std::atomic<int> id{-1};
};
constexpr int kSignalQueues = 4;
SignalQueue g_signalQueues[kSignalQueues];

}  // namespace

int IPCMessagePrepareSignalSend(int type)
{
    if (type <= 0) return -1;
    const int id = Open(type, true);
    if (id < 0) return -1;
    for (SignalQueue& q : g_signalQueues) {
        int expected = 0;
        if (q.type.load() == type || q.type.compare_exchange_strong(expected, type)) {
            q.id.store(id);
            return 1;
        }
    }
    IPC_LOG(-1, "%s: no room to prepare the signal send of type %d\n", Who(), type);
    return -1;
}

int IPCMessageSendFromSignal(const IPC_MSG* msg)
{
    if (!msg) return -1;
    for (SignalQueue& q : g_signalQueues) {
        if (q.type.load() != msg->type) continue;
        const int id = q.id.load();
        if (id < 0) return -1;
        WireRecord w;
        w.mtype = kMtype;
        std::memcpy(&w.rec, msg, sizeof(IPC_MSG));
        return msgsnd(id, &w, sizeof(IPC_MSG), IPC_NOWAIT) == 0 ? 1 : -1;
    }
    return -1;
}

void IPCMessageFill(IPC_MSG* msg, int type, int id, const void* data, int len)
{
    if (!msg) return;
    std::memset(msg, 0, sizeof *msg);
    msg->type = type;
    msg->id = id;
    const int n = std::clamp(len, 0, IPC_MSG_PAYLOAD_SIZE);
    if (data && n > 0) {
        std::memcpy(msg->payload, data, size_t(n));
        msg->length = n;
    }
}

key_t IPCMessageKey(int type)
{
    Service& s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    RefreshRoot(s);
    return KeyOf(s.realRoot, type);
}

int IPCMessageCount(int type)
{
    const int id = Open(type, false);
    if (id < 0) return -1;
    struct msqid_ds ds;
    if (msgctl(id, IPC_STAT, &ds) != 0) return -1;
    return int(ds.msg_qnum);
}
