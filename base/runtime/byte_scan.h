// Byte classes of sixteen bytes at once, for the few scans that keep a fast
// path (the event-log line ends, the line reader's blocks, the section and
// condition readers' lines). Bit i of a mask stands for byte i of the
// sixteen at `at`; every routine reads exactly those sixteen bytes, so the
// caller keeps them inside its buffer.
//
// Each routine has one vector form and one plain twin that takes the bytes
// one at a time. VQ_SIMD (1 unless the build sets it to 0) chooses the
// vector form where the processor has SSE2; a build with VQ_SIMD=0 uses the
// plain twins everywhere, so that they are compiled and tested as well.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef VQ_SIMD
#define VQ_SIMD 1
#endif
#if VQ_SIMD && defined(__SSE2__)
#include <emmintrin.h>
#define VQ_BYTE_SCAN_VECTOR 1
#else
#define VQ_BYTE_SCAN_VECTOR 0
#endif

namespace byteScan {

constexpr size_t kBytes = 16;

// Tab, newline, vertical tab, form feed and carriage return (9 to 13): the
// white space other than the blank.
constexpr bool isControlSpace(unsigned char c) { return static_cast<unsigned char>(c - 9) < 5; }

#if VQ_BYTE_SCAN_VECTOR
inline __m128i load16(const char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }
inline uint32_t bitsOf(__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }
// 0xFF for the bytes 9 to 13: moved down by 9 they are the bytes at most 4.
inline __m128i controlSpaceBytes(__m128i v) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(9));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(4)), d);
}
#endif

// The bytes equal to `c`.
inline uint32_t equal16(const char *at, char c) {
#if VQ_BYTE_SCAN_VECTOR
    return bitsOf(_mm_cmpeq_epi8(load16(at), _mm_set1_epi8(c)));
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < kBytes; i++)
        if (at[i] == c) bits |= 1u << i;
    return bits;
#endif
}

// The bytes 9 to 13.
inline uint32_t controlSpaces16(const char *at) {
#if VQ_BYTE_SCAN_VECTOR
    return bitsOf(controlSpaceBytes(load16(at)));
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < kBytes; i++)
        if (isControlSpace(static_cast<unsigned char>(at[i]))) bits |= 1u << i;
    return bits;
#endif
}

// The blanks and the bytes 9 to 13.
inline uint32_t spaces16(const char *at) {
#if VQ_BYTE_SCAN_VECTOR
    const __m128i v = load16(at);
    return bitsOf(_mm_or_si128(controlSpaceBytes(v), _mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < kBytes; i++)
        if (at[i] == ' ' || isControlSpace(static_cast<unsigned char>(at[i]))) bits |= 1u << i;
    return bits;
#endif
}

// The bytes below 14 (the NUL and the white space other than the blank),
// above 0x7F, and those equal to `a` or `b`.
inline uint32_t controlOrHigh16(const char *at, char a, char b) {
#if VQ_BYTE_SCAN_VECTOR
    const __m128i v = load16(at);
    const __m128i below14 = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
    const __m128i marked = _mm_or_si128(_mm_or_si128(below14, _mm_cmpeq_epi8(v, _mm_set1_epi8(a))),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
    // The high bit of v marks the bytes above 0x7F.
    return bitsOf(_mm_or_si128(marked, v));
#else
    uint32_t bits = 0;
    for (size_t i = 0; i < kBytes; i++) {
        const unsigned char c = static_cast<unsigned char>(at[i]);
        if (c < 14 || c > 0x7F || at[i] == a || at[i] == b) bits |= 1u << i;
    }
    return bits;
#endif
}

// Copies the sixteen bytes at `from` to `to` (the same place, or sixteen
// bytes that do not overlap them) with the bytes 9 to 13 made blanks.
inline void blankCopy16(char *to, const char *from) {
#if VQ_BYTE_SCAN_VECTOR
    const __m128i v = load16(from);
    // A byte below 9 is kept by the maximum with zero.
    const __m128i blanks = _mm_and_si128(controlSpaceBytes(v), _mm_set1_epi8(' '));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_max_epu8(v, blanks));
#else
    for (size_t i = 0; i < kBytes; i++) to[i] = isControlSpace(static_cast<unsigned char>(from[i])) ? ' ' : from[i];
#endif
}

}  // namespace byteScan
