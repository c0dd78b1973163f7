#include "thumb_cache.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module_log.h"
#include "thumb_file.h"

namespace {

constexpr int kMaxSide = 4096;  // larger pictures are not thumbnails: such a slot gets none

struct ThumbCache {
    bool initialised = false;
    ThumbSlot* slots = nullptr;
    int count = 0;
    size_t pictureBytes = 0;
    THUMB_FILE* file = nullptr;  // opened by the first fetch
};

ThumbCache g_cache;
ModuleLog g_log("[THUMB] ", "BB_DEBUG_THUMB");

void FreeSlots()
{
    for (int i = 0; i < g_cache.count && g_cache.slots; ++i) {
        std::free(g_cache.slots[i].pixels);
        std::free(g_cache.slots[i].path);
    }
    std::free(g_cache.slots);
    g_cache.slots = nullptr;
    g_cache.count = 0;
}

// One axis of a copy: the run of `length` from `from` in the picture (of
// `picture` pixels) to `to` in the frame (of `frame` pixels), cut to what
// lies within both.
void ClipAxis(long long& from, long long& to, long long& length, long long picture, long long frame)
{
    if (from < 0) {
        length += from;
        to -= from;
        from = 0;
    }
    length = std::min(length, picture - from);
    if (to < 0) {
        length += to;
        from -= to;
        to = 0;
    }
    length = std::min(length, frame - to);
}

// Copies the picture rectangle sx, sy, sw x sh of a slot to x, y of the
// frame, leaving out what lies outside the picture or the frame.
void Copy(const ThumbSlot& slot, uint8_t* frame, long long fw, long long fh, long long bpp, long long x, long long y,
          long long sx, long long sy, long long sw, long long sh)
{
    ClipAxis(sx, x, sw, slot.width, fw);
    ClipAxis(sy, y, sh, slot.height, fh);
    if (sw <= 0 || sh <= 0) return;
    const size_t pitch = size_t(bpp) * size_t(fw);
    for (long long r = 0; r < sh; ++r) {
        const uint8_t* src = slot.pixels + (size_t(sy + r) * size_t(slot.width) + size_t(sx)) * 3;
        uint8_t* dst = frame + pitch * size_t(y + r) + size_t(bpp) * size_t(x);
        for (long long c = 0; c < sw; ++c, src += 3, dst += bpp) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}

// A frame and slot a copy can go between; logs the refusal.
bool CopyArguments(const char* who, const void* frame, int fw, int fh, int bpp, int index)
{
    if (index < 0 || index >= g_cache.count || !frame || fw < 1 || fh < 1 || bpp < 3) {
        ThumbLog(-1, "%s Error. index:%d, fb:%p, fbWidth:%d, fbHeight:%d, fbBpp:%d\n", who, index, frame, fw, fh, bpp);
        return false;
    }
    return true;
}

}  // namespace

void ThumbLog(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    g_log.Write(level, fmt, ap);
    va_end(ap);
}

void ThumbInit(int count, int width, int height)
{
    if (g_cache.initialised) {
        ThumbLog(-1, "ThumbInit. Already thumlibst is initialized.\n");
        return;
    }
    g_log.Init();
    FreeSlots();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) width = height = 0;
    g_cache.pictureBytes = size_t(width) * size_t(height) * 3;
    ThumbLog(0, "ThumbInit. total:%d, width:%d, height:%d, size:%d\n", count, width, height, int(g_cache.pictureBytes));
    if (count > 0) {
        g_cache.slots = static_cast<ThumbSlot*>(std::calloc(size_t(count), sizeof(ThumbSlot)));
        if (!g_cache.slots) ThumbLog(-1, "ThumbInit. %d slots not allocated\n", count);
    }
    g_cache.count = g_cache.slots ? count : 0;
    for (int i = 0; i < g_cache.count; ++i) {
        ThumbSlot& s = g_cache.slots[i];
        s.width = width;
        s.height = height;
        s.reserved0 = 0;
        s.pixels = g_cache.pictureBytes ? static_cast<uint8_t*>(std::calloc(1, g_cache.pictureBytes)) : nullptr;
        s.reserved1 = 0;
        s.reserved2 = 1;
        s.path = static_cast<char*>(std::calloc(1, THUMB_SLOT_PATH_SIZE));
        s.status = -1;
        if ((g_cache.pictureBytes && !s.pixels) || !s.path) {
            ThumbLog(-1, "ThumbInit. slot %d not allocated\n", i);
            s.width = s.height = 0;
        }
    }
    g_cache.initialised = true;
}

void ThumbDeInit(void)
{
    if (!g_cache.initialised) {
        ThumbLog(-1, "ThumbDeInit. thumlibst is not initialized.\n");
        return;
    }
    FreeSlots();
    g_log.Deinit();
    if (g_cache.file) thumb_file_close(g_cache.file);
    g_cache = ThumbCache();
}

void ThumbReset(void)
{
    for (int i = 0; i < g_cache.count; ++i) {
        ThumbSlot& s = g_cache.slots[i];
        if (s.path) s.path[0] = 0;
        s.status = -1;
    }
}

int GetThumbList(int index, const char* path)
{
    if (!g_cache.initialised) {
        ThumbLog(-1, "GetThumbList. thumlibst is not initialized.\n");
        return -1;
    }
    if (!path || index < 0 || index >= g_cache.count) {
        ThumbLog(0, "GetThumbList Error. index:%d, path:(%s)\n", index, path ? path : "null");
        return -1;
    }
    ThumbLog(3, "GetThumbList Start. index:%d, path:%s\n", index, path);
    ThumbSlot& s = g_cache.slots[index];
    if (!s.path) return -1;  // a slot not allocated holds nothing
    if (s.status >= 0 && std::strcmp(s.path, path) == 0) {
        ThumbLog(3, "GetThumbList End. thumbStatus:%d\n", s.status);
        return s.status;
    }
    s.path[0] = 0;
    s.status = -1;
    if (!g_cache.file) g_cache.file = thumb_file_open(nullptr);
    if (thumb_file_fetch(g_cache.file, path, &s)) {
        ThumbLog(0, "GetThumbList OK. index:%d, path:%s\n", index, path);
    } else {
        ThumbLog(-1, "GetThumbList Error. index:%d, path:%s\n", index, path);
        if (s.pixels) std::memset(s.pixels, 0, g_cache.pictureBytes);
    }
    // A longer path is kept cut short, so it never matches: asked again, it is fetched again.
    std::snprintf(s.path, THUMB_SLOT_PATH_SIZE, "%s", path);
    s.status = 1;
    ThumbLog(3, "GetThumbList End. thumbStatus:%d\n", s.status);
    return s.status;
}

namespace {

// A rectangle of a picture.
struct Crop {
    int x, y, w, h;
};

// What both copies to a frame share: the checks, the lines around the copy
// and the copy of the crop (null: the whole picture) to x, y of the frame.
void ToFrame(const char* who, void* frame, int frameWidth, int frameHeight, int bytesPerPixel, int x, int y,
             const Crop* crop, int index)
{
    if (!g_cache.initialised) {
        ThumbLog(-1, "%s. thumlibst is not initialized.\n", who);
        return;
    }
    if (!CopyArguments(who, frame, frameWidth, frameHeight, bytesPerPixel, index)) return;
    const ThumbSlot& s = g_cache.slots[index];
    const Crop c = crop ? *crop : Crop{0, 0, s.width, s.height};
    ThumbLog(3, "%s Start. fbWidth:%d, fbHeight:%d, fbBpp:%d, fbX:%d, fbY:%d, width:%d, height:%d, bpp:%d, index:%d\n",
             who, frameWidth, frameHeight, bytesPerPixel, x, y, c.w, c.h, 3, index);
    // A picture of no rows copies nothing (Copy cuts it to none).
    if (s.pixels)
        Copy(s, static_cast<uint8_t*>(frame), frameWidth, frameHeight, bytesPerPixel, x, y, c.x, c.y, c.w, c.h);
    ThumbLog(3, "%s End. fbWidth:%d, fbHeight:%d, fbBpp:%d, fbX:%d, fbY:%d, width:%d, height:%d, bpp:%d, index:%d\n",
             who, frameWidth, frameHeight, bytesPerPixel, x, y, c.w, c.h, 3, index);
}

}  // namespace

void CopyThumb2FB(void* frame, int frameWidth, int frameHeight, int bytesPerPixel, int x, int y, int index)
{
    ToFrame("CopyThumb2FB", frame, frameWidth, frameHeight, bytesPerPixel, x, y, nullptr, index);
}

void CropThumb2FB(void* frame, int frameWidth, int frameHeight, int bytesPerPixel, int x, int y, int cropX, int cropY,
                  int cropWidth, int cropHeight, int index)
{
    const Crop crop{cropX, cropY, cropWidth, cropHeight};
    ToFrame("CropThumb2FB", frame, frameWidth, frameHeight, bytesPerPixel, x, y, &crop, index);
}
