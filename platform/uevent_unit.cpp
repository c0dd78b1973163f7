// The kernel's uevents through netlink.
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include "uevent.h"
#include "uevent_receive.h"

int BBUeventReceiveChecked(int fd, char* buf, size_t size)
{
    // The last byte stays out of reach, so a message cut to size - 1 still ends in the caller's
    // zero.
    iovec iov = {buf, size - 1};
    sockaddr_nl from;
    std::memset(&from, 0, sizeof from);
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    // recvmsg writes the sender's address here and its real size into msg_namelen; the sender
    // check rests on both.
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n = ::recvmsg(fd, &msg, 0);
    if (n < 0) return -1;
    // Only the kernel sends from port id 0.
    if (msg.msg_namelen != sizeof from || from.nl_family != AF_NETLINK || from.nl_pid != 0) {
        std::memset(buf, 0, size);
        return 0;
    }
    return int(n);
}

int BBUeventSocket(void)
{
    return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
}

int BBUeventBind(int fd, unsigned groups)
{
    sockaddr_nl addr;
    std::memset(&addr, 0, sizeof addr);
    addr.nl_family = AF_NETLINK;
    addr.nl_pid = 0;  // let the kernel choose our port id
    // A bit mask, not a group number: 1 joins group 1, 2 joins group 2, 3 joins both.
    addr.nl_groups = groups;
    return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

void BBUeventClose(int fd)
{
    // A netlink socket leaves no file behind, so closing is enough.
    if (fd >= 0) ::close(fd);
}
