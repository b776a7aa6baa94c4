/*
 * Computes the standard reflected CRC-32 with three interchangeable paths that all work on the
 * inverted register. Slicing-by-8 uses eight 256-entry tables built at compile time. Carry-less
 * multiply folding covers 64-byte blocks, and a 512-bit variant covers 256-byte blocks, whichever
 * the CPU supports as detected once at load. Update runs the widest usable fold over the bulk and
 * passes whatever bytes remain to Slice8. Combine joins two CRCs by multiplying the first by x to
 * the power of the second's bit length, modulo the polynomial.
 */
#include "news/Crc32.h"

#include <immintrin.h>

#include <array>

namespace {

constexpr uint32_t kPoly = 0xEDB88320u;

using TTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr TTables MakeTables() {
  // t[0] is the bytewise table. t[s][i] is t[0][i] advanced through s further zero bytes, so one
  // lookup per table covers eight input bytes at once.
  TTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ kPoly : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

constexpr TTables kTables = MakeTables();

// On the inverted register, as both paths keep it.
uint32_t Slice8(uint32_t c, const uint8_t* p, size_t n) {
  while (n >= 8) {
    uint32_t lo, hi;
    __builtin_memcpy(&lo, p, 4);
    __builtin_memcpy(&hi, p + 4, 4);
    // The register is xored into the first four bytes only. Each byte is then looked up in the
    // table matching its distance from the end of the 8-byte group: byte 0 uses table 7, and byte
    // 7 uses table 0.
    lo ^= c;
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return c;
}

// Folding constants of the reflected polynomial: for a distance of d bits, the low half is
// x^(d+32) mod P and the high half x^(d-32) mod P, each bit-reflected and shifted left by one
// (the published method; the tests check the results against zlib).
constexpr long long kFold512Lo = 0x0154442bd4, kFold512Hi = 0x01c6e41596;
constexpr long long kFold2048Lo = 0x011542778a, kFold2048Hi = 0x01322d1430;

__attribute__((target("sse2,pclmul"))) __m128i Fold(__m128i x, __m128i k, __m128i next) {
  // Multiplies the low 64 bits of x by the low constant and the high 64 bits by the high constant.
  // This moves x forward by the fold distance so it can be xored onto the next block.
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("sse2"))) __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Four 128-bit remainders of the bytes so far, in order, folded into one; then the remaining
// whole 16-byte blocks; then 128 bits to 64 and the Barrett reduction to 32.
__attribute__((target("sse2,pclmul"))) uint32_t FoldTail(__m128i x1, __m128i x2, __m128i x3,
                                                         __m128i x4, const uint8_t*& p, size_t& n) {
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  // The four chains lie 16 bytes apart in order, so each one is folded into the next with the
  // 128-bit distance constant.
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  while (n >= 16) {
    x1 = Fold(x1, k3k4, Load(p));
    p += 16;
    n -= 16;
  }
  // These steps reduce 128 bits to 64 and then to 32. The Barrett reduction uses the poly pair,
  // and the low32 mask keeps only the 32-bit lanes each multiply needs.
  __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

// At least 64 bytes; the register inverted, as in Slice8. Four independent chains keep the
// multiplier busy.
__attribute__((target("sse2,pclmul"))) uint32_t FoldBlocks(uint32_t c, const uint8_t*& p,
                                                           size_t& n) {
  const __m128i k1k2 = _mm_set_epi64x(kFold512Hi, kFold512Lo);
  // The inverted incoming CRC is xored into the first four data bytes. This is how it enters the
  // fold.
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  // Each of the four chains takes every fourth 16-byte block and folds forward by 512 bits, so for
  // example 200 bytes leave p at 192 with n = 8 after FoldTail.
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x1 = Fold(x1, k1k2, Load(p));
    x2 = Fold(x2, k1k2, Load(p + 16));
    x3 = Fold(x3, k1k2, Load(p + 32));
    x4 = Fold(x4, k1k2, Load(p + 48));
    p += 64;
    n -= 64;
  }
  return FoldTail(x1, x2, x3, x4, p, n);
}

__attribute__((target("avx512f,vpclmulqdq"))) __m512i FoldWide(__m512i x, __m512i k, __m512i next) {
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi32(lo, hi, next, 0x96);  // three-way xor
}

// At least 256 bytes: four 512-bit chains, 256 bytes a step.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2"))) uint32_t FoldBlocksWide(uint32_t c,
                                                                                  const uint8_t*& p,
                                                                                  size_t& n) {
  const __m512i k2048 = _mm512_set_epi64(kFold2048Hi, kFold2048Lo, kFold2048Hi, kFold2048Lo,
                                         kFold2048Hi, kFold2048Lo, kFold2048Hi, kFold2048Lo);
  const __m512i k512 = _mm512_set_epi64(kFold512Hi, kFold512Lo, kFold512Hi, kFold512Lo, kFold512Hi,
                                        kFold512Lo, kFold512Hi, kFold512Lo);
  __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
  // Each 512-bit register holds four 128-bit lanes. The main loop folds every lane forward by 2048
  // bits per step.
  __m512i z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128),
          z3 = _mm512_loadu_si512(p + 192);
  p += 256;
  n -= 256;
  while (n >= 256) {
    z0 = FoldWide(z0, k2048, _mm512_loadu_si512(p));
    z1 = FoldWide(z1, k2048, _mm512_loadu_si512(p + 64));
    z2 = FoldWide(z2, k2048, _mm512_loadu_si512(p + 128));
    z3 = FoldWide(z3, k2048, _mm512_loadu_si512(p + 192));
    p += 256;
    n -= 256;
  }
  // The four registers are merged in order at 512-bit distance. Any remaining whole 64-byte blocks
  // are then folded into z3.
  z1 = FoldWide(z0, k512, z1);
  z2 = FoldWide(z1, k512, z2);
  z3 = FoldWide(z2, k512, z3);
  while (n >= 64) {
    z3 = FoldWide(z3, k512, _mm512_loadu_si512(p));
    p += 64;
    n -= 64;
  }
  alignas(64) uint8_t lanes[64];
  _mm512_store_si512(lanes, z3);
  // The last register's four lanes are handed to FoldTail as if they were the four 128-bit chains,
  // and FoldTail handles the leftover 16-byte blocks.
  return FoldTail(Load(lanes), Load(lanes + 16), Load(lanes + 32), Load(lanes + 48), p, n);
}

bool DetectFolding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

// The wide path also needs the narrow one, because it finishes through FoldTail.
bool DetectWideFolding() {
  __builtin_cpu_init();
  return DetectFolding() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("vpclmulqdq");
}

// Both checks run once during static initialization and are then read on every Update call.
const bool kFolding = DetectFolding();
const bool kWideFolding = DetectWideFolding();

// Polynomial product modulo P in the reflected domain (x^0 is the top bit).
uint32_t MultModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
    // In the reflected domain the top bit of a is x^0. Each step multiplies b by x, reducing with
    // kPoly whenever a bit falls off the bottom.
    if (a & m) product ^= b;
    b = b & 1 ? (b >> 1) ^ kPoly : b >> 1;
  }
  return product;
}

// x^(8 * bytes) mod P, by squaring.
uint32_t XPowBytes(uint64_t bytes) {
  uint32_t power = 1u << 23;   // x^8
  uint32_t result = 1u << 31;  // x^0
  // Square-and-multiply over the bits of the byte count. For example, bytes = 3 multiplies result
  // by x^8 and then by x^16, giving x^24.
  for (; bytes != 0; bytes >>= 1) {
    if (bytes & 1) result = MultModP(power, result);
    power = MultModP(power, power);
  }
  return result;
}

}  // namespace

bool TCrc32::HasFolding() {
  return kFolding;
}

uint32_t TCrc32::UpdateTable(uint32_t crc, const void* data, size_t length) {
  return ~Slice8(~crc, static_cast<const uint8_t*>(data), length);
}

uint32_t TCrc32::Update(uint32_t crc, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
  // Short inputs skip folding: under 256 bytes for the wide path, under 64 for the narrow one.
  // Both paths advance p and length in place, so Slice8 only sees the remainder.
  if (kWideFolding && length >= 256) {
    c = FoldBlocksWide(c, p, length);
  } else if (kFolding && length >= 64) {
    c = FoldBlocks(c, p, length);
  }
  return ~Slice8(c, p, length);
}

uint32_t TCrc32::Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
  // The inversions cancel in this form, so the CRCs are used as given. A lengthB of 0 returns crcA
  // ^ crcB, since x^0 multiplies by one.
  return MultModP(XPowBytes(lengthB), crcA) ^ crcB;
}
