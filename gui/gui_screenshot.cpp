/*
 * Copies the visible part of the framebuffer into a BMP file on the card. ScreenShot drives it
 * all: it checks the folder, builds the name from the clock, reads the screen geometry and maps
 * the device, then has ConvertRows fill a heap buffer and WriteBitmap store the headers and that
 * buffer. Nothing is kept between calls, and the caller gets no result: a failure shows only in
 * the log. The descriptor, the mapping and the buffer belong to ScreenShot, which releases them on
 * each way out.
 */
#include "gui_screenshot.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "file_write.h"
#include "framebuffer.h"
#include "gui_context.h"
#include "system_msg.h"

namespace {

// Card paths go through BBPath before a system call touches them, while the log lines show them as
// written here.
constexpr char kCardDir[] = "/mnt/mmc";
constexpr char kShotDir[] = "SCREENSHOT";
constexpr char kDevice[] = "/dev/fb0";
// The header sizes are those of the BMP format on disk. They are plain byte counts because a
// struct with a 16-bit field before a 32-bit one would normally get padding. Together they put the
// pixels at offset 54.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

// Stores the low 16 bits, low byte first, whatever the CPU's byte order or the alignment of p:
// 0x4D42 becomes 42 4D, the letters "BM".
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The low half goes first and Put16 drops the upper bits, so v needs no mask. 54 becomes 36 00 00
// 00.
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Bottom row first; each row width x 3 bytes and its zero padding.
void ConvertRows(const uint8_t* fb, int lineLength, int width, int height, int bytes, int padding, uint8_t* out)
{
    // A row start is computed from lineLength, not width x bytes, because the driver may leave
    // unused bytes at the end of a row.
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t* p = fb + size_t(row) * size_t(lineLength);
        for (int x = 0; x < width; ++x, p += bytes) {
            // The size test must come first: with 3 bytes per pixel, p[3] is already part of the
            // next pixel. Other pixels are copied in memory order, which the file takes as blue,
            // green, red.
            if (bytes == 4 && p[3] == 0) {
                *out++ = 0xFF;
                *out++ = 0x00;
                *out++ = 0xFF;
            } else {
                *out++ = p[0];
                *out++ = p[1];
                *out++ = p[2];
            }
        }
        // Each row thus advances out by width x 3 + padding, exactly what the caller's imageSize
        // counts on.
        for (int i = 0; i < padding; ++i) *out++ = 0;
    }
}

// Writes both headers and the image; a part that does not go out whole is
// logged and the file removed, so no partial bitmap stays on the card.
void WriteBitmap(const char* path, const uint8_t* fileHeader, const uint8_t* infoHeader, const uint8_t* image,
                 size_t imageSize)
{
    const std::string real = BBPath(path);
    // O_TRUNC replaces a file of the same name, and O_SYNC makes each write wait for the storage.
    const int fd = ::open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        // errno is saved first because the logging call could change it.
        const int e = errno;
        GuiLog(-1, "[ScreenShot] Can't create bmp file - %s. Error:%d(%s)\n", path, e, std::strerror(e));
        return;
    }
    // The order of the entries is the order in the file; the loop stops at the first part that
    // fails.
    const struct {
        const uint8_t* data;
        size_t size;
        const char* what;
    } parts[] = {{fileHeader, kFileHeaderSize, "BITMAPFILEHEADER"},
                 {infoHeader, kInfoHeaderSize, "BITMAPINFOHEADER"},
                 {image, imageSize, "image data"}};
    bool whole = true;
    for (const auto& part : parts) {
        if (!BBWriteAll(fd, part.data, part.size)) {
            const int e = errno;
            GuiLog(-1, "[ScreenShot] %s write error:%d(%s)\n", part.what, e, std::strerror(e));
            whole = false;
            break;
        }
    }
    ::close(fd);
    if (whole) {
        GuiLog(0, "[ScreenShot] Screenshot save ok. filename - %s\n", path);
    } else {
        ::unlink(real.c_str());
    }
}

}  // namespace

// Runs in the caller's thread and returns once the file is written or the attempt has failed.
void ScreenShot(void)
{
    char folder[64];
    std::snprintf(folder, sizeof folder, "%s/%s", kCardDir, kShotDir);
    // The folder is not created here; PopupSelfTest makes it when capturing.
    if (::access(BBPath(folder).c_str(), F_OK) != 0) {
        GuiPrint("[ScreenShot] %s folder is not found.\n", folder);
        return;
    }
    struct timeval now;
    Clock_GetSystemTimeVal(&now);
    const time_t seconds = now.tv_sec;
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    localtime_r(&seconds, &tm);
    char path[128];
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 2 prints as 03. 45678 microseconds
    // become 045.
    std::snprintf(path, sizeof path, "%s/%s/%04d%02d%02d-%02d%02d%02d-%03d.bmp", kCardDir, kShotDir, tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(now.tv_usec / 1000));

    const int fd = BBFbOpen(kDevice);
    if (fd < 0) {
        const int e = errno;
        GuiPrint("[ScreenShot] %s is not opened. Error:%d(%s)\n", kDevice, e, std::strerror(e));
        return;
    }
    struct fb_var_screeninfo var;
    struct fb_fix_screeninfo fix;
    std::memset(&var, 0, sizeof var);
    std::memset(&fix, 0, sizeof fix);
    if (BBFbVarInfo(fd, &var) != 0 || BBFbFixInfo(fd, &fix) != 0) {
        const int e = errno;
        GuiLog(-1, "[ScreenShot] Can't read the screen information. Error:%d(%s)\n", e, std::strerror(e));
        ::close(fd);
        return;
    }
    const int width = int(var.xres), height = int(var.yres), bytes = int(var.bits_per_pixel / 8);
    const int lineLength = int(fix.line_length);
    // The visible screen of a double-buffered framebuffer starts yoffset rows in.
    const size_t start = size_t(var.yoffset) * size_t(lineLength) + size_t(var.xoffset) * size_t(bytes);
    // The mapping begins at the start of the memory, so it must reach the last visible row. With
    // yoffset 320, yres 320 and 1920 bytes per line it is 1,228,800 bytes, and start is 614,400
    // when xoffset is 0.
    const size_t mapped = size_t(var.yoffset + var.yres) * size_t(lineLength);
    // Width 480 gives 1440 bytes and padding 0; width 322 gives 966 bytes, remainder 2 and padding
    // 2.
    const int padding = (width * 3) % 4 ? 4 - (width * 3) % 4 : 0;
    GuiPrint("[ScreenShot] Screen Info - width:%d, height:%d, bpp:%d bytes, padding:%d\n", width, height, bytes,
             padding);
    // ConvertRows reads three bytes per pixel, so a 16-bit display is refused. A smem_len of 0
    // counts as unknown and skips the size comparison.
    const bool sane = width > 0 && height > 0 && bytes >= 3 && lineLength >= width * bytes &&
                      (fix.smem_len == 0 || mapped <= fix.smem_len);
    // Refused geometry takes the same exit as a failed mapping.
    void* fb = sane ? BBFbMap(fd, mapped) : MAP_FAILED;
    if (fb == MAP_FAILED) {
        GuiLog(-1, "[ScreenShot] Surface buffer is NULL. Can't save.\n");
        ::close(fd);
        return;
    }
    // 480 x 320 gives 1440 x 320 = 460,800 bytes, and a file of 460,854.
    const size_t imageSize = size_t(height) * size_t(width * 3 + padding);
    auto* image = static_cast<uint8_t*>(bbMemAlloc(int(imageSize)));
    // A failed allocation does not return early, so the unmapping and closing below still run.
    if (!image) {
        GuiLog(-1, "[ScreenShot] Buffer allocate error.\n");
    } else {
        ConvertRows(static_cast<const uint8_t*>(fb) + start, lineLength, width, height, bytes, padding, image);
        // Zeroed arrays supply the fields not set below, among them the reserved words,
        // compression 0 (uncompressed) and the palette counts.
        uint8_t fileHeader[kFileHeaderSize] = {};
        uint8_t infoHeader[kInfoHeaderSize] = {};
        const uint32_t fileSize = uint32_t(kFileHeaderSize + kInfoHeaderSize + imageSize);
        Put16(fileHeader, 0x4D42);  // "BM"
        Put32(fileHeader + 2, fileSize);
        Put32(fileHeader + 10, kFileHeaderSize + kInfoHeaderSize);
        Put32(infoHeader, kInfoHeaderSize);
        Put32(infoHeader + 4, uint32_t(width));
        // A positive height tells readers that the bottom row comes first, matching ConvertRows.
        Put32(infoHeader + 8, uint32_t(height));
        Put16(infoHeader + 12, 1);
        Put16(infoHeader + 14, 24);
        Put32(infoHeader + 20, uint32_t(imageSize));
        // These log lines repeat the header values by hand, so a change to a field above needs the
        // same change here.
        GuiLog(3, "sizeof BITMAPFILEHEADER- %d\n", kFileHeaderSize);
        GuiLog(3, "sizeof(BITMAPINFOHEADER)   - %d\n", kInfoHeaderSize);
        GuiLog(3, "bfType          - 0x%x\n", 0x4D42u);
        GuiLog(3, "bfSize          - %u\n", fileSize);
        GuiLog(3, "bfOffBits       - %d\n", kFileHeaderSize + kInfoHeaderSize);
        GuiLog(3, "biSize          - %d\n", kInfoHeaderSize);
        GuiLog(3, "biWidth         - %d\n", width);
        GuiLog(3, "biHeight        - %d\n", height);
        GuiLog(3, "biPlanes        - %d\n", 1);
        GuiLog(3, "biBitCount      - %d\n", 24);
        GuiLog(3, "biCompression   - %d\n", 0);
        GuiLog(3, "biSizeImage     - %zu\n", imageSize);
        WriteBitmap(path, fileHeader, infoHeader, image, imageSize);
        bbMemFree(image);
    }
    // The length must be the one given to BBFbMap, not the image size.
    munmap(fb, mapped);
    ::close(fd);
}
