/*
 * Turns a Range header into one start and length inside a body of size bytes. Malformed headers,
 * other units and several ranges give kWhole, while a well-formed range that selects no byte gives
 * kUnsatisfiable. The outputs are written only for kPartial.
 */
#include "qor_http_range.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

const char* SkipSpace(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Reads decimal digits into *v; false when there are none or they overflow.
bool ReadNumber(const char** p, uint64_t* v)
{
    const char* s = *p;
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    uint64_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        const uint64_t d = static_cast<uint64_t>(*s - '0');
        // Checked before multiplying, so n * 10 + d cannot wrap.
        if (n > (UINT64_MAX - d) / 10) return false;
        n = n * 10 + d;
        ++s;
    }
    *v = n;
    *p = s;
    return true;
}

}  // namespace

HttpRange HttpParseRange(const char* header, uint64_t size, uint64_t* start, uint64_t* length)
{
    if (!header) return HttpRange::kWhole;
    const char* p = SkipSpace(header);
    if (strncasecmp(p, "bytes", 5) != 0) return HttpRange::kWhole;
    p = SkipSpace(p + 5);
    if (*p != '=') return HttpRange::kWhole;
    p = SkipSpace(p + 1);
    if (std::strchr(p, ',')) return HttpRange::kWhole;  // several ranges: send it all

    uint64_t first = 0, last = 0;
    if (*p == '-') {  // suffix: the last N bytes
        ++p;
        uint64_t n = 0;
        if (!ReadNumber(&p, &n)) return HttpRange::kWhole;
        if (*SkipSpace(p) != 0) return HttpRange::kWhole;
        if (n == 0 || size == 0) return HttpRange::kUnsatisfiable;
        // "bytes=-500" on 200 bytes becomes start 0, length 200; unclamped, size - n would wrap.
        if (n > size) n = size;
        *start = size - n;
        *length = n;
        return HttpRange::kPartial;
    }
    if (!ReadNumber(&p, &first)) return HttpRange::kWhole;
    p = SkipSpace(p);
    if (*p != '-') return HttpRange::kWhole;
    p = SkipSpace(p + 1);
    bool open = true;
    if (*p) {
        if (!ReadNumber(&p, &last)) return HttpRange::kWhole;
        if (*SkipSpace(p) != 0) return HttpRange::kWhole;
        if (last < first) return HttpRange::kWhole;  // invalid: ignored
        open = false;
    }
    if (first >= size) return HttpRange::kUnsatisfiable;
    // first < size holds here, so size - 1 cannot wrap. With size 1000, "500-" and "500-4000" both
    // end at 999, length 500.
    if (open || last >= size) last = size - 1;
    *start = first;
    *length = last - first + 1;
    return HttpRange::kPartial;
}
