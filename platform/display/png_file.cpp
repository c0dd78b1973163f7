/*
 * Writes and reads PNG files with libpng in two layers: the public functions open and close the
 * FILE, while Encode and Decode own the libpng structs. A libpng error jumps back into Encode or
 * Decode, which frees the structs and returns false, so the FILE still gets closed. Pixel rows are
 * 8-bit and packed without padding.
 */
#include "png_file.h"

#include <cstdio>
#include <png.h>

// libpng reports failures by longjmp: the work of each direction lives in a
// function of its own, with nothing on its frame that the jump could spoil.
static bool Encode(FILE* f, int width, int height, int channels, const uint8_t* pixels)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A later libpng error returns here with a nonzero value; png and info do not change after
    // setjmp, so both can still be used for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // With width 5 and 3 channels, row 2 starts at byte 30; size_t keeps large products from
    // overflowing int.
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(width) * size_t(channels) * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool BBPngWrite(const std::string& path, int width, int height, int channels, const uint8_t* pixels)
{
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool encoded = Encode(f, width, height, channels, pixels);
    // fclose stands first so that it runs even after a failed encode, and its result catches
    // buffered bytes that could not be written.
    return std::fclose(f) == 0 && encoded;
}

static bool Decode(FILE* f, int* width, int* height, std::vector<uint8_t>* rgba)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Any depth and colour type becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgba->assign(size_t(w) * size_t(h) * 4, 0);
    // Interlaced images take seven passes over the same rows, so the buffer has to keep its pixels
    // between passes; other images take one.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, rgba->data() + size_t(y) * size_t(w) * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = int(w);
    *height = int(h);
    return true;
}

bool BBPngRead(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool decoded = Decode(f, width, height, rgba);
    std::fclose(f);
    return decoded;
}
