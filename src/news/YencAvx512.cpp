/*
 * The AVX-512 yEnc path follows the AVX2 one, but the compares give 64-bit masks, so the escape
 * shift and the drop mask are plain integer shifts and the kept bytes are packed by one compress
 * instruction.
 */
#include <immintrin.h>

#include "news/YencDecoder.h"

// 64 bytes a step; the kept bytes are compressed to the front in one instruction (VBMI2).
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) size_t yenc::DecodeAvx512(
    const uint8_t* src, size_t length, uint8_t* dst, TyEnc::TState& state, bool raw) {
  uint8_t* out = dst;
  size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    const __m512i v = _mm512_loadu_si512(src + i);
    const uint64_t eq = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('='));
    const uint64_t cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    const uint64_t lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    if (!BlockIsPlain<uint64_t>(eq, cr, lf, state)) {
      out += DecodeScalar(src + i, 64, out, state, raw);
      continue;
    }
    uint64_t drop = eq | cr | lf;
    if (raw) {
      drop |= _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('.')) &
              ((lf << 1) | static_cast<uint64_t>(state.LineStart));
    }
    // Bit i is set when byte i follows a "=", and bit 0 comes from the previous block's last byte;
    // the masked subtract takes 64 more only there.
    const uint64_t escaped = (eq << 1) | static_cast<uint64_t>(state.Escape);
    __m512i decoded = _mm512_sub_epi8(v, _mm512_set1_epi8(42));
    decoded = _mm512_mask_sub_epi8(decoded, escaped, decoded, _mm512_set1_epi8(64));
    state.Escape = (eq >> 63) != 0;
    state.LineStart = (lf >> 63) != 0;
    // The compress writes the kept bytes first and zeros the rest of the 64; out moves by the kept
    // count, so those zeros get overwritten.
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(~drop, decoded));
    out += _mm_popcnt_u64(~drop);
  }
  return static_cast<size_t>(out - dst) + DecodeScalar(src + i, length - i, out, state, raw);
}
