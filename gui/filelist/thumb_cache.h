// The file-list screen's thumbnails: one picture per visible cell in a fixed
// set of slots. A slot fetches a recording's picture from the thumbnail
// reader (thumb_file.h) only when it does not hold that recording already; a
// recording without a picture is kept as a black one, so it is not asked for
// again until the slot is reset. Pictures are 3 bytes a pixel in the
// display's order (blue, green, red) and are copied into a frame buffer at a
// position, each destination pixel's other bytes (alpha) left as they were.
//
// One cache for the process, unguarded: it belongs to the thread that runs
// the screens. Lines start "[THUMB] ", level from BB_DEBUG_THUMB (0 when
// unset), and print only between ThumbInit and ThumbDeInit.
#pragma once
#include <cstdint>

// Builds the cache: `count` slots of width x height pixels (the file-list
// screen: 6 of 120 x 64). A second call keeps the first configuration.
void ThumbInit(int count, int width, int height);
// Frees everything and closes the thumbnail reader.
void ThumbDeInit(void);
// Empties every slot (nothing freed).
void ThumbReset(void);
// Makes slot `index` hold the picture of the recording at `path` (a unit
// path). Returns the slot's status: 1, or -1 on a bad call (no cache, null
// path, index outside 0..count-1).
int GetThumbList(int index, const char* path);
// Copies the whole picture of slot `index` into a frame of frameWidth x
// frameHeight pixels of `bytesPerPixel` bytes (3 or more) with its top-left
// at x, y. What falls outside the frame is not copied.
void CopyThumb2FB(void* frame, int frameWidth, int frameHeight, int bytesPerPixel, int x, int y, int index);
// The same for the rectangle cropX, cropY, cropWidth x cropHeight of the
// picture (clipped to the picture).
void CropThumb2FB(void* frame, int frameWidth, int frameHeight, int bytesPerPixel, int x, int y, int cropX, int cropY,
                  int cropWidth, int cropHeight, int index);
void ThumbLog(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
