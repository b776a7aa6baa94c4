/*
 * The SSE2 yEnc path, 16 bytes a step, uses the same masks and fallbacks as the wider paths:
 * blocks that BlockIsPlain rejects and the tail go to DecodeScalar.
 */
#include <immintrin.h>

#include "news/YencDecoder.h"

// 16 bytes a step. Without a byte shuffle, dropped bytes are squeezed out of a copy.
__attribute__((target("sse2"))) size_t yenc::DecodeSse2(const uint8_t* src, size_t length,
                                                        uint8_t* dst, TyEnc::TState& state,
                                                        bool raw) {
  uint8_t* out = dst;
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i eqv = _mm_cmpeq_epi8(v, _mm_set1_epi8('='));
    const auto eq = static_cast<uint16_t>(_mm_movemask_epi8(eqv));
    const auto cr =
        static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const auto lf =
        static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    if (!BlockIsPlain<uint16_t>(eq, cr, lf, state)) {
      out += DecodeScalar(src + i, 16, out, state, raw);
      continue;
    }
    uint16_t drop = eq | cr | lf;
    if (raw) {
      const auto dot =
          static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
      drop |= dot & static_cast<uint16_t>((lf << 1) | state.LineStart);
    }
    // Escaped bytes: those after a "=", the first one when the last block ended with "=".
    const __m128i escaped =
        _mm_or_si128(_mm_slli_si128(eqv, 1), _mm_cvtsi32_si128(state.Escape ? 0xFF : 0));
    const __m128i decoded =
        _mm_sub_epi8(_mm_sub_epi8(v, _mm_set1_epi8(42)), _mm_and_si128(escaped, _mm_set1_epi8(64)));
    // A "=" or LF in the last byte carries into the next block.
    state.Escape = (eq >> 15) != 0;
    state.LineStart = (lf >> 15) != 0;
    if (drop == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), decoded);
      out += 16;
      continue;
    }
    alignas(16) uint8_t bytes[16];
    // The decoded block is copied to an aligned array and compacted byte by byte.
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), decoded);
    for (int b = 0; b < 16; ++b) {
      *out = bytes[b];
      // Every byte is written, but out advances only when the byte's drop bit is clear, so the
      // next kept byte overwrites a dropped one.
      out += ((drop >> b) & 1) ^ 1;
    }
  }
  // The scalar path decodes the tail of fewer than 16 bytes after what the blocks wrote and leaves
  // the final state.
  return static_cast<size_t>(out - dst) + DecodeScalar(src + i, length - i, out, state, raw);
}
