// The platform's media-file reader: what a recording holds (tracks, length,
// picture size), read with libavformat without decoding it.
#pragma once
#include <cstdint>

typedef struct QOR_READER QOR_READER;

typedef struct QOR_READER_INFO {
    int32_t vtracks;     // video streams
    int32_t atracks;     // audio streams
    int64_t durationMs;  // -1 when the file does not say
    int32_t width;       // of the first video stream, 0 when none
    int32_t height;
} QOR_READER_INFO;

// Opens a recording (unit path; on a card without following links). Null
// when it is missing or not a media file.
QOR_READER* QORReaderOpen(const char* path);
// Fills *info. Returns 0, or -1 when the streams cannot be read.
int QORReaderGetInfo(QOR_READER* reader, QOR_READER_INFO* info);
void QORReaderClose(QOR_READER* reader);
