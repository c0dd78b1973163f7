// Drawing layer: the three blit kernels, the image operations built on them,
// and the raw row copies.
//
// The kernels work on the pixels themselves, 4 bytes a pixel and rows of the
// surface's width, and handle the colour key, alpha and rotation in one pass.
// They clip: a source rectangle reaching past either surface draws only the
// part that lies on both.
#include <algorithm>
#include <cstddef>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GUI_BLEND_AVX2 1
#endif

#include "gui_api.h"
#include "gui_api_state.h"

using namespace guiapi;

static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "pixel byte 3 is alpha: the top byte of the word");

namespace {

// The source rectangle's part that lands on the destination, and where.
struct Span {
    const Uint32* src = nullptr;  // first source pixel drawn
    ptrdiff_t srcStride = 0;      // pixels from one source row to the next
    Uint32* dst = nullptr;        // its destination pixel
    ptrdiff_t dc = 0, dr = 0;     // destination step per source column / row
    int cols = 0, rows = 0;
};

bool Rotation0(int rotation)
{
    return rotation == 0;
}

// Logical target (lx, ly) = (dx + c, dy + r) maps to the destination pixel by
// the rotation: 0 (lx, ly); 90 (W-1-ly, lx); 180 (W-1-lx, H-1-ly); any other
// value, 270, (ly, H-1-lx).
bool Clip(SDL_Surface* src, int sx, int sy, int sw, int sh, SDL_Surface* dst, int dx, int dy, int rotation, Span* span)
{
    if (!src || !dst || !src->pixels || !dst->pixels) return false;
    if (src->format->BytesPerPixel != 4 || dst->format->BytesPerPixel != 4) return false;
    const int W = dst->w, H = dst->h;
    const bool upright = rotation == 0 || rotation == 180;
    const int lw = upright ? W : H;  // range of lx
    const int lh = upright ? H : W;  // range of ly
    const int c0 = std::max({0, -sx, -dx}), c1 = std::min({sw, src->w - sx, lw - dx});
    const int r0 = std::max({0, -sy, -dy}), r1 = std::min({sh, src->h - sy, lh - dy});
    if (c0 >= c1 || r0 >= r1) return false;
    const ptrdiff_t lx = dx + c0, ly = dy + r0;
    ptrdiff_t index;
    if (rotation == 0) {
        index = ly * W + lx;
        span->dc = 1;
        span->dr = W;
    } else if (rotation == 90) {
        index = lx * W + (W - 1 - ly);
        span->dc = W;
        span->dr = -1;
    } else if (rotation == 180) {
        index = (H - 1 - ly) * W + (W - 1 - lx);
        span->dc = -1;
        span->dr = -W;
    } else {
        index = (H - 1 - lx) * W + ly;
        span->dc = -W;
        span->dr = 1;
    }
    span->srcStride = src->w;
    span->src = static_cast<const Uint32*>(src->pixels) + ptrdiff_t(sy + r0) * src->w + (sx + c0);
    span->dst = static_cast<Uint32*>(dst->pixels) + index;
    span->cols = c1 - c0;
    span->rows = r1 - r0;
    return true;
}

template <class Op>
void Walk(const Span& s, Op op)
{
    for (int r = 0; r < s.rows; ++r) {
        const Uint32* in = s.src + r * s.srcStride;
        Uint32* out = s.dst + r * s.dr;
        if (s.dc == 1) {
            for (int c = 0; c < s.cols; ++c) op(in[c], out[c]);
        } else {
            for (int c = 0; c < s.cols; ++c, out += s.dc) op(in[c], *out);
        }
    }
}

// D_i += (a * (S_i - D_i) + 255) >> 8 for the colour bytes, in signed 32-bit
// arithmetic: a source one step darker than the destination at full alpha
// leaves it as it is, 0 over 255 gives 1. Byte 3 is kept. Computed as the
// equal, never negative (D_i * (256 - a) + S_i * a + 255) >> 8, which fits
// 16 bits: red and blue in the two halves of one word, green in another.
// Alpha 0 leaves the destination unchanged.
inline Uint32 Blend(Uint32 s, Uint32 d, Uint32 a)
{
    const Uint32 na = 256 - a;
    const Uint32 rb = (((d & 0xFF00FFu) * na + (s & 0xFF00FFu) * a + 0xFF00FFu) >> 8) & 0xFF00FFu;
    const Uint32 g = (((d & 0xFF00u) * na + (s & 0xFF00u) * a + 0xFF00u) >> 8) & 0xFF00u;
    return (d & 0xFF000000u) | rb | g;
}

#ifdef GUI_BLEND_AVX2
// Eight pixels at a time where the processor has AVX2: the arithmetic of
// BlendRow below in both 128-bit halves. Returns the pixels done.
__attribute__((target("avx2"))) int BlendRowAvx2(const Uint32* in, Uint32* out, int n, Uint32 key)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set1_epi16(256), k255 = _mm256_set1_epi16(255);
    const __m256i keys = _mm256_set1_epi32(int(key)), alpha = _mm256_set1_epi32(int(0xFF000000u));
    int c = 0;
    for (; c + 8 <= n; c += 8) {
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + c));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, alpha), zero)) == -1) continue;
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + c));
        auto half = [&](__m256i s16, __m256i d16) __attribute__((target("avx2")))
        {
            __m256i a = _mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
            const __m256i na = _mm256_sub_epi16(k256, a);
            const __m256i sum =
                _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d16, na), _mm256_mullo_epi16(s16, a)), k255);
            return _mm256_srli_epi16(sum, 8);
        };
        const __m256i lo = half(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero));
        const __m256i hi = half(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero));
        __m256i blended = _mm256_packus_epi16(lo, hi);
        blended = _mm256_or_si256(_mm256_andnot_si256(alpha, blended), _mm256_and_si256(alpha, dp));
        const __m256i isKey = _mm256_cmpeq_epi32(sp, keys);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), _mm256_blendv_epi8(blended, dp, isKey));
    }
    return c;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// Blend of one row at unit step, keeping the destination's alpha: the hot
// path of images and text. Several pixels at a time where the processor
// allows; the same arithmetic as Blend, lane by lane.
void BlendRow(const Uint32* in, Uint32* out, int n, Uint32 key)
{
    int c = 0;
#ifdef GUI_BLEND_AVX2
    if (HaveAvx2()) c = BlendRowAvx2(in, out, n, key);
#endif
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256), k255 = _mm_set1_epi16(255);
    const __m128i keys = _mm_set1_epi32(int(key)), alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; c + 4 <= n; c += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
        // Four transparent pixels (most of a rendered text) leave the destination as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alpha), zero)) == 0xFFFF) continue;
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + c));
        auto half = [&](__m128i s16, __m128i d16) {
            __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
            a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i na = _mm_sub_epi16(k256, a);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d16, na), _mm_mullo_epi16(s16, a)), k255);
            return _mm_srli_epi16(sum, 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero));
        __m128i blended = _mm_packus_epi16(lo, hi);
        blended = _mm_or_si128(_mm_andnot_si128(alpha, blended), _mm_and_si128(alpha, dp));
        const __m128i isKey = _mm_cmpeq_epi32(sp, keys);
        const __m128i result = _mm_or_si128(_mm_and_si128(isKey, dp), _mm_andnot_si128(isKey, blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), result);
    }
#endif
    for (; c < n; ++c) {
        const Uint32 p = in[c];
        if (p != key) out[c] = Blend(p, out[c], p >> 24);
    }
}

// Blends the span, keeping the destination's alpha.
void BlendSpan(const Span& s, Uint32 key)
{
    if (s.dc == 1) {
        for (int r = 0; r < s.rows; ++r) BlendRow(s.src + r * s.srcStride, s.dst + r * s.dr, s.cols, key);
        return;
    }
    Walk(s, [key](Uint32 p, Uint32& d) {
        if (p != key) d = Blend(p, d, p >> 24);
    });
}

// Locks the destination (and an encoded source) for the kernel's work.
class Locked {
public:
    Locked(SDL_Surface* src, SDL_Surface* dst) : src_(src), dst_(dst)
    {
        if (dst_) SDL_LockSurface(dst_);
        lockSrc_ = src_ && src_ != dst_ && (src_->flags & SDL_RLEACCEL);
        if (lockSrc_) SDL_LockSurface(src_);
    }
    ~Locked()
    {
        if (lockSrc_) SDL_UnlockSurface(src_);
        if (dst_) SDL_UnlockSurface(dst_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SDL_Surface* src_;
    SDL_Surface* dst_;
    bool lockSrc_ = false;
};

Uint16 Width(const SDL_Surface* s)
{
    return Uint16(s->w);
}

// Region checks of the region operations, in order; false after the line.
// rawCopy: the destination may not start before the surface either.
bool RegionOk(const char* fn, SDL_Surface* dst, SDL_Rect d, SDL_Surface* image, SDL_Rect s, bool rawCopy = false)
{
    if (s.w != d.w || s.h != d.h) {
        Report("[GuiApi] %s - Source/Dest Rect error. sw:%d,sh:%d,dw:%d,dh:%d\n", fn, s.w, s.h, d.w, d.h);
        return false;
    }
    if (s.x + s.w > image->w || s.y + s.h > image->h) {
        RectError(fn, "Source Rect", s.x, s.y, s.w, s.h);
        return false;
    }
    if ((rawCopy && (d.x < 0 || d.y < 0)) || !EndsInside(dst, d.x, d.y, d.w, d.h)) {
        RectError(fn, "Dest Rect", d.x, d.y, d.w, d.h);
        return false;
    }
    return true;
}

bool ImageArgs(const char* fn, SDL_Surface* dst, SDL_Surface* image)
{
    if (!image) {
        NullImage(fn);
        return false;
    }
    if (!dst) {
        NullSurface(fn);
        return false;
    }
    return true;
}

// Raw copy of rows rows of rowBytes from src (srcStride bytes apart) to the
// destination at (x, y), rows of the destination's width.
void CopyRows(SDL_Surface* dst, int x, int y, const Uint8* src, size_t srcStride, size_t rowBytes, int rows)
{
    const int bpp = dst->format->BytesPerPixel;
    const size_t dstStride = size_t(dst->w) * size_t(bpp);
    Uint8* out = static_cast<Uint8*>(dst->pixels) + (size_t(y) * size_t(dst->w) + size_t(x)) * size_t(bpp);
    if (rowBytes == dstStride && srcStride == dstStride) {
        std::memcpy(out, src, rowBytes * size_t(rows));
        return;
    }
    for (int r = 0; r < rows; ++r) std::memcpy(out + size_t(r) * dstStride, src + size_t(r) * srcStride, rowBytes);
}

// The raw copies move bytes of the destination's format: a source of
// another pixel size is not copied.
bool SameFormat(SDL_Surface* dst, SDL_Surface* image)
{
    return dst->pixels && image->pixels && image->format->BytesPerPixel == dst->format->BytesPerPixel;
}

}  // namespace

int __GuiBlit(SDL_Surface* src, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point, int direct, int blend, int rotation)
{
    Locked lock(src, dst);
    const Uint32 key = ColourKey();
    Span s;
    if (!Clip(src, srcRect.x, srcRect.y, srcRect.w, srcRect.h, dst, point.x, point.y, rotation, &s)) return 1;
    if (direct >= 1 && !Rotation0(rotation)) {
        Walk(s, [key](Uint32 p, Uint32& d) {
            if (p != key) d = p;
        });
    } else if (direct >= 1 || blend == 0) {
        Walk(s, [key](Uint32 p, Uint32& d) {
            if ((p >> 24) != 0 && p != key) d = p;
        });
    } else if (blend > 0 || rotation == 90 || rotation == 180) {
        BlendSpan(s, key);
    } else {
        Walk(s, [key](Uint32 p, Uint32& d) {
            const Uint32 a = p >> 24;
            if (a != 0 && p != key) d = Blend(p, (d & 0x00FFFFFFu) | (a << 24), a);
        });
    }
    return 1;
}

int __GuiBlitText(SDL_Surface* src, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point, int direct, int rotation)
{
    Locked lock(src, dst);
    const Uint32 key = ColourKey();
    Span s;
    if (!Clip(src, srcRect.x, srcRect.y, srcRect.w, srcRect.h, dst, point.x, point.y, rotation, &s)) return 1;
    if (direct >= 1) {
        Walk(s, [](Uint32 p, Uint32& d) { d = p; });
    } else {
        BlendSpan(s, key);
    }
    return 1;
}

int __GuiBlitTextOnly(SDL_Surface* src, SDL_Rect, SDL_Surface* dst, SDL_Rect point, int rotation)
{
    Locked lock(src, dst);
    const Uint32 key = ColourKey();
    Span s;
    if (!src || !Clip(src, 0, 0, src->w, src->h, dst, point.x, point.y, rotation, &s)) return 1;
    Walk(s, [key](Uint32 p, Uint32& d) {
        if ((p >> 24) != 0 && p != key) d = p;
    });
    return 1;
}

namespace {

// The image, or the region of it, at `point` once both surfaces are there:
// the width drawn, 0 for a missing one.
Uint16 BlitChecked(const char* fn, SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, const SDL_Rect* region,
                   int direct, int blend)
{
    if (!ImageArgs(fn, dst, image)) return 0;
    const SDL_Rect from = region ? *region : SDL_Rect{0, 0, Width(image), Uint16(image->h)};
    __GuiBlit(image, from, dst, point, direct, blend, 0);
    return from.w;
}

}  // namespace

Uint16 GuiDirectDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image)
{
    return BlitChecked("GuiDirectDrawImage", dst, point, image, nullptr, 1, 0);
}

Uint16 GuiDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image)
{
    return GuiDirectDrawImage(dst, point, image);
}

Uint16 GuiIndirectDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image)
{
    return BlitChecked("GuiIndirectDrawImage", dst, point, image, nullptr, 0, 1);
}

Uint16 GuiIndirectOverrapDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image)
{
    return BlitChecked("GuiIndirectOverrapDrawImage", dst, point, image, nullptr, 0, -1);
}

Uint16 GuiDirectDrawRegionImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, SDL_Rect srcRect)
{
    return BlitChecked("GuiDirectDrawRegionImage", dst, point, image, &srcRect, 1, 0);
}

Uint16 GuiDrawRegionImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, SDL_Rect srcRect)
{
    return GuiDirectDrawRegionImage(dst, point, image, srcRect);
}

Uint16 GuiIndirectDrawRegionImage(SDL_Surface* dst, SDL_Rect dstRect, SDL_Surface* image, SDL_Rect srcRect)
{
    const char* fn = "GuiIndirectDrawRegionImage";
    if (!ImageArgs(fn, dst, image) || !RegionOk(fn, dst, dstRect, image, srcRect)) return 0;
    __GuiBlit(image, srcRect, dst, dstRect, 0, 1, 0);
    return srcRect.w;
}

Uint16 GuiIndirectOverrapDrawRegionImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, SDL_Rect srcRect)
{
    return BlitChecked("GuiIndirectOverrapDrawRegionImage", dst, point, image, &srcRect, 0, -1);
}

Uint16 GuiDirectRotateDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image, int lock)
{
    const char* fn = "GuiDirectRotateDrawImage";
    if (!ImageArgs(fn, dst, image)) return 0;
    if (point.x < 0 || point.y < 0 || !EndsInside(dst, point.x, point.y, image->w, image->h)) {
        RectError(fn, "Rect", point.x, point.y, image->w, image->h);
        return 0;
    }
    if (lock >= 1) SDL_LockSurface(dst);
    if (SameFormat(dst, image)) {
        const size_t bpp = dst->format->BytesPerPixel;
        CopyRows(dst, point.x, point.y, static_cast<const Uint8*>(image->pixels), size_t(image->w) * bpp,
                 size_t(image->w) * bpp, image->h);
    }
    if (lock >= 1) SDL_UnlockSurface(dst);
    return Width(image);
}

Uint16 GuiIndirectRotateDrawImage(SDL_Surface* dst, SDL_Rect point, SDL_Surface* image)
{
    const char* fn = "GuiIndirectRotateDrawImage";
    if (!ImageArgs(fn, dst, image)) return 0;
    if (!EndsInside(dst, point.x, point.y, image->w, image->h)) {
        RectError(fn, "Rect", point.x, point.y, image->w, image->h);
        return 0;
    }
    SDL_Rect to{point.x, point.y, Width(image), Uint16(image->h)};
    SDL_BlitSurface(image, nullptr, dst, &to);
    return Width(image);
}

Uint16 GuiDirectRotateDrawDump(SDL_Surface* dst, SDL_Rect rect, const void* buffer, int lock)
{
    const char* fn = "GuiDirectRotateDrawDump";
    if (!buffer) {
        NullImage(fn);
        return 0;
    }
    if (!dst) {
        NullSurface(fn);
        return 0;
    }
    if (rect.x < 0 || rect.y < 0 || !EndsInside(dst, rect.x, rect.y, rect.w, rect.h)) {
        RectError(fn, "Rect", rect.x, rect.y, rect.w, rect.h);
        return 0;
    }
    if (lock >= 1) SDL_LockSurface(dst);
    if (dst->pixels) {
        const size_t row = size_t(rect.w) * dst->format->BytesPerPixel;
        CopyRows(dst, rect.x, rect.y, static_cast<const Uint8*>(buffer), row, row, rect.h);
    }
    if (lock >= 1) SDL_UnlockSurface(dst);
    return rect.w;
}

Uint16 GuiDirectRotateDrawRegionImage(SDL_Surface* dst, SDL_Rect dstRect, SDL_Surface* image, SDL_Rect srcRect)
{
    const char* fn = "GuiDirectRotateDrawRegionImage";
    if (!ImageArgs(fn, dst, image)) return 0;
    if (srcRect.x < 0 || srcRect.y < 0) return 0;
    if (!RegionOk(fn, dst, dstRect, image, srcRect, true)) return 0;
    SDL_LockSurface(dst);
    if (SameFormat(dst, image)) {
        const size_t bpp = dst->format->BytesPerPixel;
        const size_t stride = size_t(image->w) * bpp;
        const Uint8* from = static_cast<const Uint8*>(image->pixels) + size_t(srcRect.y) * stride + srcRect.x * bpp;
        CopyRows(dst, dstRect.x, dstRect.y, from, stride, srcRect.w * bpp, srcRect.h);
    }
    SDL_UnlockSurface(dst);
    return srcRect.w;
}

Uint16 GuiIndirectRotateDrawRegionImage(SDL_Surface* dst, SDL_Rect dstRect, SDL_Surface* image, SDL_Rect srcRect)
{
    const char* fn = "GuiIndirectRotateDrawRegionImage";
    if (!ImageArgs(fn, dst, image) || !RegionOk(fn, dst, dstRect, image, srcRect)) return 0;
    SDL_BlitSurface(image, &srcRect, dst, &dstRect);
    return srcRect.w;
}

int GuiBlit(SDL_Surface* image, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point)
{
    __GuiBlit(image, srcRect, dst, point, 0, 0, 0);
    return 1;
}

int GuiBlitText(SDL_Surface* text, SDL_Rect srcRect, SDL_Surface* dst, SDL_Rect point)
{
    __GuiBlitText(text, srcRect, dst, point, 0, 0);
    return 1;
}
