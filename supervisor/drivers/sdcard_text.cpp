/*
 * Three independent scans over text the caller supplies; none of them opens a file or keeps state.
 */
#include "sdcard_text.h"

#include <cstring>

int SdWriteProtectOf(const std::string& csd, char* digit, int* value)
{
    if (csd.size() <= 3) return 0;
    // The fourth hex digit from the end holds bits 12 to 15, so the 0x3 mask below tests bits 12
    // and 13: '2' gives 1, '4' gives 0. A character that is not hex counts as 0.
    char d = csd[csd.size() - 4];
    int v = 0;
    if (d >= '0' && d <= '9') {
        v = d - '0';
    } else if (d >= 'a' && d <= 'f') {
        v = d - 'a' + 10;
    } else if (d >= 'A' && d <= 'F') {
        v = d - 'A' + 10;
    }
    if (digit) *digit = d;
    if (value) *value = v;
    return (v & 0x3) != 0 ? 1 : 0;
}

std::string SdMountOptionsOf(const std::string& mountList, const std::string& device)
{
    std::string out;
    if (device.empty()) return out;
    size_t pos = 0;
    while (pos < mountList.size()) {
        size_t nl = mountList.find('\n', pos);
        std::string line = mountList.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? mountList.size() : nl + 1;
        if (line.find(device) == std::string::npos) continue;
        size_t open = line.find('(');
        if (open == std::string::npos) continue;
        size_t next = line.find('(', open + 1);
        // A line ending in "(rw,relatime)" adds "rw,relatime)", closing bracket included; several
        // matching lines run together without a separator.
        out += line.substr(open + 1, next == std::string::npos ? std::string::npos : next - open - 1);
    }
    return out;
}

bool SdUeventHas(const char* first, const char* action)
{
    if (!first || !action) return false;
    // strstr stops at the first NUL, so just the leading string of a longer buffer is searched.
    return std::strstr(first, action) && (std::strstr(first, "mmcblk0") || std::strstr(first, "mmcblk1"));
}
