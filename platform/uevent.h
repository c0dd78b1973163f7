// The kernel's uevents (devices coming and going) as a driver reads them.
//
// On the unit: a NETLINK_KOBJECT_UEVENT socket bound to the given groups. Any
// process may send to a netlink group, so a message counts only when it comes
// from the kernel itself (sender port id 0).
// In host mode nothing reaches real netlink: the socket is a unix datagram
// socket at BB_ROOT/sim/uevent.sock, where bbsim sends the strings the kernel
// would send. The socket file is ours only (0600), and a message counts only
// when its sender's credentials (SO_PASSCRED) show our own user, the host's
// counterpart of "sent by the kernel".
#pragma once
#include <cstddef>
#include <string>

// The socket: a descriptor (close-on-exec), or -1 with errno.
int BBUeventSocket(void);
// Binds it to receive the groups (`groups`, the netlink group mask on the
// unit). 0, or -1 with errno.
int BBUeventBind(int fd, unsigned groups);
// Receives one message into buf (at most size - 1 bytes, the rest zero).
// Returns its length (> 0), 0 when a message was dropped because it did not
// come from the kernel (host: not from our user), or -1 with errno.
int BBUeventReceive(int fd, char* buf, size_t size);
// Closes the socket; in host mode also removes the socket file it bound.
void BBUeventClose(int fd);

// Host build only (on the unit only the kernel sends): sends one message as
// the kernel would, to the sandbox's listener. 0, or -1 with errno
// (ECONNREFUSED / ENOENT: nobody listens).
int BBUeventSend(const char* msg, size_t length);

// Host build only, for tests and tools: BB_ROOT/sim/uevent.sock.
std::string BBUeventSocketPath(void);
