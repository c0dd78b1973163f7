// The simulated kernel's uevents: a unix datagram socket of the sandbox.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "bbroot.h"
#include "uevent.h"
#include "uevent_receive.h"

namespace {

// Fills addr for a socket file. The length counts the path and its NUL, so a 10-character path
// gives the offset of sun_path plus 11. A path that leaves no room for the NUL fails with
// ENAMETOOLONG instead of being cut to another name.
bool UnixAddress(const std::string& path, sockaddr_un* addr, socklen_t* len)
{
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    *len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// A socket file left by a listener that is gone refuses connections.
bool StaleSocket(const std::string& path)
{
    sockaddr_un addr;
    socklen_t len;
    if (!UnixAddress(path, &addr, &len)) return false;
    int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // Only a refused connection counts as stale: a missing file gives ENOENT and a live listener
    // accepts, so HostBind unlinks in neither case.
    bool stale = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), len) != 0 && errno == ECONNREFUSED;
    ::close(probe);
    return stale;
}

int HostBind(int fd)
{
    const std::string path = BBUeventSocketPath();
    sockaddr_un addr;
    socklen_t len;
    if (!UnixAddress(path, &addr, &len)) return -1;
    int on = 1;
    // Set before bind, so the socket has no name to send to until credentials are attached to what
    // it receives.
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) return -1;
    // bind fails with EADDRINUSE while the name exists, so a leftover file has to go first. A live
    // listener keeps its file, and this bind then fails.
    if (StaleSocket(path)) ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) return -1;
    // Only our own user may send to it (root passes anyway: hence the check
    // of the credentials in BBUeventReceive). Without write permission for
    // others (umask 022 or stricter) nobody else could connect even before this.
    ::chmod(path.c_str(), 0600);
    return 0;
}

}  // namespace

int BBUeventReceiveChecked(int fd, char* buf, size_t size)
{
    // One byte is held back: in the buffer zeroed by BBUeventReceive, the text then stays
    // NUL-terminated.
    iovec iov = {buf, size - 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd, &msg, 0);
    if (n < 0) return -1;
    const ucred* cred = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
            cred = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    }
    // Missing credentials count as a foreign sender. The bytes are already in buf by now, so they
    // are wiped before the drop is reported.
    if (!cred || cred->uid != ::geteuid()) {
        std::memset(buf, 0, size);
        return 0;
    }
    return int(n);
}

std::string BBUeventSocketPath(void)
{
    return BBPath("/sim/uevent.sock");
}

int BBUeventSocket(void)
{
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

int BBUeventBind(int fd, unsigned groups)
{
    (void)groups;
    return HostBind(fd);
}

void BBUeventClose(int fd)
{
    if (fd < 0) return;
    // The listener's socket file goes with it.
    sockaddr_un addr;
    socklen_t len = sizeof addr;
    std::memset(&addr, 0, sizeof addr);
    // The file is removed only by the descriptor bound to it; a socket that was never bound has no
    // path and is just closed.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.sun_family == AF_UNIX &&
        len > offsetof(sockaddr_un, sun_path) && addr.sun_path[0] != '\0' && BBUeventSocketPath() == addr.sun_path)
        ::unlink(addr.sun_path);
    ::close(fd);
}

int BBUeventSend(const char* msg, size_t length)
{
    if (!msg && length) {
        errno = EINVAL;
        return -1;
    }
    sockaddr_un addr;
    socklen_t len;
    if (!UnixAddress(BBUeventSocketPath(), &addr, &len)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ssize_t n = ::sendto(fd, msg, length, 0, reinterpret_cast<sockaddr*>(&addr), len);
    // close may change errno, so the result of sendto is kept across it.
    int err = errno;
    ::close(fd);
    errno = err;
    return n == ssize_t(length) ? 0 : -1;
}
