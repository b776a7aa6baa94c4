/*
 * Computes an MD5 digest incrementally. Update buffers any tail shorter than a 64-byte block in
 * buffer_ and hands every full block to Transform, which folds it into the four-word state_. Final
 * feeds the padding and bit length back through Update, so the last block takes the same path,
 * then writes the state out. length_ counts all bytes fed and alone tells how full buffer_ is.
 * HexDigest runs all of this once for a single string.
 */
#include "net/Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation amounts, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

TMd5::TMd5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void TMd5::Transform(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = block + 4 * i;
    // Words are read little-endian whatever the host's byte order: bytes 01 02 03 04 give
    // 0x04030201.
    x[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        // k picks the message word for each step; round 1 walks them 1, 6, 11, 0, and so on, so
        // each word is used once per round.
        k = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
        break;
    }
    const uint32_t rotated = std::rotl(a + f + kSines[i] + x[k], kShifts[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void TMd5::Update(const void* data, size_t n) {
  const auto* in = static_cast<const uint8_t*>(data);
  // The bytes already waiting in buffer_, taken from length_ before this call adds n.
  size_t used = length_ % 64;
  length_ += n;
  if (used > 0) {
    const size_t take = std::min(n, 64 - used);
    std::memcpy(buffer_.data() + used, in, take);
    in += take;
    n -= take;
    if (used + take < 64) return;
    Transform(buffer_.data());
  }
  for (; n >= 64; in += 64, n -= 64) Transform(in);
  if (n > 0) std::memcpy(buffer_.data(), in, n);
}

std::array<uint8_t, 16> TMd5::Final() {
  const uint64_t bits = length_ * 8;
  // One 0x80 byte, then zeros up to 56 mod 64, then the bit length little-endian.
  uint8_t pad[72] = {0x80};
  const size_t used = length_ % 64;
  // Worked: 10 bytes fed gives padLen 46, and 10+46+8 = 64; 60 bytes gives 60, so a second block
  // follows: 60+60+8 = 128.
  const size_t padLen = used < 56 ? 56 - used : 120 - used;
  for (int i = 0; i < 8; ++i) pad[padLen + i] = uint8_t(bits >> (8 * i));
  Update(pad, padLen + 8);

  std::array<uint8_t, 16> digest;
  // Word i/4 gives its low byte first, so the digest is state_ written little-endian.
  for (int i = 0; i < 16; ++i) digest[i] = uint8_t(state_[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::string TMd5::HexDigest(std::string_view data) {
  TMd5 md5;
  md5.Update(data.data(), data.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (uint8_t byte : md5.Final()) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0f];
  }
  return hex;
}
