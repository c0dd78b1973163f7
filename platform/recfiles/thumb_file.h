// The GUI's thumbnail reader: the picture of a recording, as the file-list
// screen shows it, read from the recordings' thumbnail store (thumbdb.h: the
// JPEG of the recording's first picture, made from the recording when it has
// none yet), decoded and scaled to the size of the caller's slot.
//
// One handle serves a whole run of fetches (it keeps its decoder); a handle
// is used by one thread at a time. Different handles are independent.
#pragma once
#include <cstdint>

typedef struct THUMB_FILE THUMB_FILE;

// The picture slot a fetch fills: the caller owns the record and both
// buffers. The reserved words are 0, 0 and 1 and mean nothing to the reader.
struct ThumbSlot {
    int32_t width;   // pixels
    int32_t height;  // pixels
    int32_t reserved0;
    uint8_t* pixels;  // width x height pixels of 3 bytes (blue, green, red), row after row, no padding
    int32_t reserved1;
    int32_t reserved2;
    char* path;      // THUMB_SLOT_PATH_SIZE bytes: the file whose picture the slot holds, "" when none
    int32_t status;  // the cache's: -1 empty, 1 filled
};
#define THUMB_SLOT_PATH_SIZE 128

// Opens the reader of the cards' own thumbnail store (`store` null; any other
// store is not offered and gives null).
THUMB_FILE* thumb_file_open(const char* store);
// Fills slot->pixels with the first channel's picture of the recording at
// `path` (a unit path in a card's recording folder), scaled to the slot's
// width x height, blue, green, red a pixel. Returns 1, or 0 (the pixels then
// undefined) when there is no picture: no such recording, none can be made
// from it, a bad slot, or (host) the path is a line of sim/thumb.fail.
int thumb_file_fetch(THUMB_FILE* handle, const char* path, ThumbSlot* slot);
void thumb_file_close(THUMB_FILE* handle);

// How many fetches were asked of any handle since the process started (for
// tests and measurements).
long thumb_file_fetch_count(void);
