// The single ready/wait/post rendezvous of the HTTP side.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "qor_http.h"

namespace {

struct Rendezvous {
    std::mutex m;
    std::condition_variable cv;
    bool armed = false;
    bool posted = false;
    int value = 0;
};

Rendezvous& R()
{
    static Rendezvous r;
    return r;
}

}  // namespace

void QOR_HttpSyncReady(void)
{
    Rendezvous& r = R();
    std::lock_guard<std::mutex> lock(r.m);
    r.armed = true;
    r.posted = false;  // whatever came before belongs to an earlier request
    r.value = 0;
}

int QOR_HttpSyncWait(int seconds, int* status)
{
    Rendezvous& r = R();
    std::unique_lock<std::mutex> lock(r.m);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
    const bool got = r.cv.wait_until(lock, deadline, [&r] { return r.posted; });
    if (got && status) *status = r.value;
    r.armed = false;
    r.posted = false;
    return got ? 1 : 0;
}

void QOR_HttpSyncPost(int status)
{
    Rendezvous& r = R();
    {
        std::lock_guard<std::mutex> lock(r.m);
        if (!r.armed || r.posted) return;  // nobody waits, or the first answer already counts
        r.posted = true;
        r.value = status;
    }
    r.cv.notify_all();
}
