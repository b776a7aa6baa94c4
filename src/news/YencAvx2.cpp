/*
 * Decodes yEnc 32 bytes at a time with AVX2, handing blocks that BlockIsPlain rejects and the
 * short tail to DecodeScalar, with Escape and LineStart carried in state between blocks and calls.
 * Each plain block is decoded whole, and then the bytes in the drop mask (each "=", CR and LF, and
 * in raw mode a dot that starts a line) are squeezed out through kSqueeze.
 */
#include <immintrin.h>

#include <array>

#include "news/YencDecoder.h"

namespace {

// For each mask of 8 kept bytes, the shuffle that moves them to the front.
constexpr std::array<uint64_t, 256> MakeSqueeze() {
  std::array<uint64_t, 256> table{};
  for (unsigned keep = 0; keep < 256; ++keep) {
    uint64_t shuffle = 0;
    int at = 0;
    for (int b = 0; b < 8; ++b) {
      // Output byte "at" names source byte b; for example keep 0b00000101 gives byte 0 = 0 and
      // byte 1 = 2, and the unused bytes stay 0.
      if (keep & (1u << b)) shuffle |= static_cast<uint64_t>(b) << (8 * at++);
    }
    table[keep] = shuffle;
  }
  return table;
}

constexpr std::array<uint64_t, 256> kSqueeze = MakeSqueeze();

}  // namespace

// 32 bytes a step; dropped bytes squeezed out eight at a time with a byte shuffle.
__attribute__((target("avx2,popcnt"))) size_t yenc::DecodeAvx2(const uint8_t* src, size_t length,
                                                               uint8_t* dst, TyEnc::TState& state,
                                                               bool raw) {
  uint8_t* out = dst;
  size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i eqv = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('='));
    const auto eq = static_cast<uint32_t>(_mm256_movemask_epi8(eqv));
    const auto cr =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))));
    const auto lf =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))));
    if (!BlockIsPlain<uint32_t>(eq, cr, lf, state)) {
      out += DecodeScalar(src + i, 32, out, state, raw);
      continue;
    }
    uint32_t drop = eq | cr | lf;
    if (raw) {
      const auto dot =
          static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.'))));
      // A dot is dropped only when an LF stands just before it or, for byte 0, when the previous
      // block ended a line.
      drop |= dot & ((lf << 1) | static_cast<uint32_t>(state.LineStart));
    }
    // eqv moved up one byte across the lanes, the carried escape in byte 0.
    const __m256i shifted = _mm256_alignr_epi8(eqv, _mm256_permute2x128_si256(eqv, eqv, 0x08), 15);
    const __m256i escaped = _mm256_or_si256(
        shifted, _mm256_zextsi128_si256(_mm_cvtsi32_si128(state.Escape ? 0xFF : 0)));
    // An escaped byte loses 64 more than the usual 42; BlockIsPlain has already ruled out an
    // escape that a line end would carry further.
    const __m256i decoded = _mm256_sub_epi8(_mm256_sub_epi8(v, _mm256_set1_epi8(42)),
                                            _mm256_and_si256(escaped, _mm256_set1_epi8(64)));
    state.Escape = (eq >> 31) != 0;
    state.LineStart = (lf >> 31) != 0;
    if (drop == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), decoded);
      out += 32;
      continue;
    }
    const uint32_t keep = ~drop;
    for (int half = 0; half < 2; ++half) {
      const __m128i lane =
          half == 0 ? _mm256_castsi256_si128(decoded) : _mm256_extracti128_si256(decoded, 1);
      const unsigned k0 = (keep >> (16 * half)) & 0xFF;
      const unsigned k1 = (keep >> (16 * half + 8)) & 0xFF;
      // kSqueeze gives indexes within eight bytes, so adding 8 to every byte points the second
      // half at bytes 8 to 15 of the lane.
      const __m128i shuffle =
          _mm_set_epi64x(static_cast<long long>(kSqueeze[k1] + 0x0808080808080808ULL),
                         static_cast<long long>(kSqueeze[k0]));
      const __m128i squeezed = _mm_shuffle_epi8(lane, shuffle);
      // Each store writes eight bytes, but out advances only by the kept count, so the next store
      // overwrites the unused tail.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), squeezed);
      out += _mm_popcnt_u32(k0);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_srli_si128(squeezed, 8));
      out += _mm_popcnt_u32(k1);
    }
  }
  // The scalar path decodes the tail of fewer than 32 bytes after what the blocks wrote and leaves
  // the final state.
  return static_cast<size_t>(out - dst) + DecodeScalar(src + i, length - i, out, state, raw);
}
