/*
 * Accepts only printable ASCII names that also work as one path component.
 */
#include "netif.h"

bool BBValidInterfaceName(const std::string& n)
{
    if (n.empty() || n == "." || n == "..") return false;
    for (unsigned char ch : n)
        if (ch == '/' || ch <= ' ' || ch >= 0x7f) return false;
    return true;
}
