// Network interface look-ups. On the unit they ask the kernel; in host mode the
// host's own interfaces are never queried: the simulated board keeps each
// interface's address in BB_ROOT/sim/net/<ifname>/addr (written by the fake
// ifconfig, removed when the interface goes down or the dongle is unplugged).
#pragma once
#include <string>

// IPv4 address of the interface in dotted form. The name is cut to 15
// characters as the kernel's request does. False when the interface has none.
bool BBGetInterfaceAddress(const std::string& ifname, std::string* address);
// Whether a name can be an interface's: not empty, no "/", blanks or control characters.
bool BBValidInterfaceName(const std::string& name);
