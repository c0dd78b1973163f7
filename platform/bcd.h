// Binary-coded decimal and the bit order of clock-chip registers.
#pragma once
#include <cstdint>

// Two decimal digits; values outside 0..99 are taken modulo 100.
inline uint8_t BcdFromInt(int v)
{
    v %= 100;
    if (v < 0) v += 100;
    return uint8_t(((v / 10) << 4) | (v % 10));
}

// The value of two digits, unchecked: "A5" reads as 105.
inline int BcdToInt(uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

inline bool BcdValid(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

// The byte with its bit order reversed (least significant bit first).
inline uint8_t BitReverse(uint8_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = uint8_t((r << 1) | ((v >> i) & 1));
    return r;
}
