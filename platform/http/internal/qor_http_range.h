// Reading of a request's "Range" header for one file of a known size
// (RFC 9110 byte ranges). Only a single range is served; a header with
// several ranges, another unit or bad syntax is ignored and the whole file is
// sent, as the RFC allows.
#pragma once
#include <cstdint>

enum class HttpRange {
    kWhole,          // no usable Range header: 200 with the whole file
    kPartial,        // 206 with *start, *length
    kUnsatisfiable,  // 416 with "Content-Range: bytes */size"
};

HttpRange HttpParseRange(const char* header, uint64_t size, uint64_t* start, uint64_t* length);
