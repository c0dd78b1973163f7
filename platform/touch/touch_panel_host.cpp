// tslib's calls over the sandbox's panel: every open is a datagram socket in
// sim/touch/ that bbsim (and the LCD window) write samples to.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "panel_host.h"
#include "touch_panel.h"
#include "touch_sim.h"

// One open of the panel: ts_open creates it, and ts_close closes the descriptor, removes the
// socket and deletes it. The initial a is the identity mapping, and a is applied only while
// calibrated is set.
struct tsdev {
    int fd = -1;
    bool nonblock = false;
    std::string socketPath;  // host path
    bool calibrated = false;
    long long a[7] = {1, 0, 0, 0, 1, 0, 1};
};

namespace {

// Numbers the opens of this process; with the pid it keeps the socket names of simultaneous opens
// apart.
std::atomic<int> g_opens{0};

// "x y pressure sec usec"; false for anything else.
bool ParseSample(const char* text, ts_sample* s)
{
    int x = 0, y = 0;
    unsigned pressure = 0;
    long sec = 0, usec = 0;
    char extra = 0;
    // The last %c detects trailing text: "10 20 255 5 0" converts 5 fields, while "10 20 255 5 0
    // z" converts 6 and is refused.
    if (std::sscanf(text, "%d %d %u %ld %ld %c", &x, &y, &pressure, &sec, &usec, &extra) != 5) return false;
    *s = ts_sample{};
    s->x = x;
    s->y = y;
    s->pressure = pressure;
    s->tv.tv_sec = sec;
    s->tv.tv_usec = usec;
    return true;
}

// One datagram from our own user; 1 with a sample, 0 with none waiting (a
// non-blocking socket), -1 on an error. Datagrams that are no sample are
// skipped.
int ReceiveOne(tsdev* ts, ts_sample* s, bool wait)
{
    for (;;) {
        char text[128];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        // One byte is held back for the terminator, so n is at most 127 and text[n] stays inside
        // the buffer.
        iovec iov{text, sizeof text - 1};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // MSG_DONTWAIT makes this one call non-blocking even on a socket that was opened blocking.
        const ssize_t n = ::recvmsg(ts->fd, &msg, wait ? 0 : MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            return -1;
        }
        text[n] = '\0';
        const cmsghdr* c = CMSG_FIRSTHDR(&msg);
        bool ours = false;
        // The kernel attaches the sender's credentials because ts_open sets SO_PASSCRED. A
        // datagram without them, or from another user, is dropped and the loop receives the next.
        if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
            ucred cred{};
            std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
            ours = cred.uid == ::geteuid();
        }
        if (ours && ParseSample(text, s)) return 1;
    }
}

// Up to nr samples: a blocking device waits for the first only.
int ReadSamples(tsdev* ts, ts_sample* samples, int nr, bool calibrate)
{
    if (!ts || !samples || nr < 1) {
        errno = EINVAL;
        return -1;
    }
    int got = 0;
    while (got < nr) {
        // Only the first sample may be waited for; later rounds just take what is already queued.
        const int r = ReceiveOne(ts, &samples[got], got == 0 && !ts->nonblock);
        // Samples already stored are not lost to a later error: the caller gets their number
        // instead of -1.
        if (r < 0) return got > 0 ? got : -1;
        if (r == 0) break;
        if (calibrate && ts->calibrated) {
            ts_sample& s = samples[got];
            // Both raw values are copied first, since the second formula still needs x after s.x
            // is overwritten. The division truncates toward zero: with a0 = 2, a1 = 0, a2 = 11 and
            // a6 = 2, x = 100 gives 211 / 2 = 105.
            const long long x = s.x, y = s.y;
            s.x = int((ts->a[2] + ts->a[0] * x + ts->a[1] * y) / ts->a[6]);
            s.y = int((ts->a[5] + ts->a[3] * x + ts->a[4] * y) / ts->a[6]);
        }
        ++got;
    }
    return got;
}

}  // namespace

struct tsdev* ts_open(const char* dev_name, int nonblock)
{
    BBPanel panel;
    // The name must equal the panel's touch entry exactly; an unreadable panel or a null name
    // fails the same way.
    if (!dev_name || !BBPanelRead(&panel) || panel.touch != dev_name) {
        errno = ENOENT;
        return nullptr;
    }
    const std::string dir = BBPath(kBBTouchDir);
    ::mkdir(dir.c_str(), 0700);
    ::chmod(dir.c_str(), 0700);
    auto* ts = new (std::nothrow) tsdev;
    if (!ts) {
        errno = ENOMEM;
        return nullptr;
    }
    ts->nonblock = nonblock != 0;
    ts->socketPath = dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(g_opens++) + ".sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The comparison is >= because sun_path must also hold the terminating NUL.
    if (ts->socketPath.size() >= sizeof addr.sun_path) {
        delete ts;
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(addr.sun_path, ts->socketPath.c_str(), ts->socketPath.size() + 1);
    ts->fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | (ts->nonblock ? SOCK_NONBLOCK : 0), 0);
    const int on = 1;
    ::unlink(ts->socketPath.c_str());
    // The name is unlinked beforehand because bind fails on an existing path, such as one left by
    // an ended process with the same pid. SO_PASSCRED is set before bind, so that no sender can
    // reach the socket without it.
    if (ts->fd < 0 || ::setsockopt(ts->fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        ::bind(ts->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(ts->socketPath.c_str(), 0600) != 0) {
        // Saved because the cleanup calls may overwrite errno before the caller sees the cause.
        const int e = errno;
        if (ts->fd >= 0) ::close(ts->fd);
        ::unlink(ts->socketPath.c_str());
        delete ts;
        errno = e;
        return nullptr;
    }
    return ts;
}

int ts_config(struct tsdev* ts)
{
    if (!ts) {
        errno = EINVAL;
        return -1;
    }
    // Cleared first, so a repeated call that finds no usable file returns to raw samples instead
    // of keeping the old calibration.
    ts->calibrated = false;
    const char* name = std::getenv("TSLIB_CALIBFILE");
    std::string text;
    if (!BBReadFile(name && *name ? name : "/mnt/userdata/pointercal", &text)) return 0;
    // Parsed into a local array, so a file with too few numbers or a zero divisor leaves ts->a
    // untouched. Either case still returns 0.
    long long a[7];
    if (std::sscanf(text.c_str(), "%lld %lld %lld %lld %lld %lld %lld", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5],
                    &a[6]) != 7 ||
        a[6] == 0)
        return 0;
    std::memcpy(ts->a, a, sizeof a);
    ts->calibrated = true;
    return 0;
}

int ts_read(struct tsdev* ts, struct ts_sample* samp, int nr)
{
    return ReadSamples(ts, samp, nr, true);
}

int ts_read_raw(struct tsdev* ts, struct ts_sample* samp, int nr)
{
    return ReadSamples(ts, samp, nr, false);
}

int ts_fd(struct tsdev* ts)
{
    return ts ? ts->fd : -1;
}

int ts_close(struct tsdev* ts)
{
    if (!ts) return -1;
    if (ts->fd >= 0) ::close(ts->fd);
    ::unlink(ts->socketPath.c_str());
    delete ts;
    return 0;
}
