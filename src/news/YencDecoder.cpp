/*
 * Picks the yEnc decoding path once per process and holds the portable one. Decode sends each
 * buffer to a SIMD path, and these hand awkward blocks and tails back to DecodeScalar.
 * DecodeScalar reads eight bytes as one word while nothing special is pending and uses Step byte
 * by byte around "=", CR, LF and line-start dots. TState is read at the start of each call and
 * written back at its end, so consecutive buffers decode as one stream.
 */
#include "news/YencDecoder.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;

// The high bit of each zero byte of x (and maybe of bytes above one, through the borrow).
uint64_t ZeroBytes(uint64_t x) {
  return (x - kOnes) & ~x & kHigh;
}

// Each byte minus 42, without borrows between bytes.
uint64_t Minus42(uint64_t word) {
  constexpr uint64_t k42 = kOnes * 42;
  // Setting each byte's high bit first keeps every byte at 128 or more, above 42, so no borrow
  // crosses bytes; the XOR then restores the right high bit. For byte 0x00: 0x80 - 0x2A = 0x56,
  // and 0x00 ^ 0xD5 has the high bit, so 0x56 ^ 0x80 = 0xD6, which is 0 - 42 mod 256.
  return ((word | kHigh) - k42) ^ ((word ^ ~k42) & kHigh);
}

bool CpuHas(TyEnc::TPath path) {
  __builtin_cpu_init();
  switch (path) {
    case TyEnc::TPath::Scalar:
      return true;
    case TyEnc::TPath::Sse2:
      return __builtin_cpu_supports("sse2");
    case TyEnc::TPath::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case TyEnc::TPath::Avx512:
      return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
  }
  return false;
}

TyEnc::TPath Choose() {
  constexpr TyEnc::TPath all[] = {TyEnc::TPath::Avx512, TyEnc::TPath::Avx2, TyEnc::TPath::Sse2,
                                  TyEnc::TPath::Scalar};
  // A forced name is taken only when it matches a path this CPU runs; otherwise the fastest
  // supported path wins.
  if (const char* forced = std::getenv("MORVEX_YENC_PATH")) {
    for (TyEnc::TPath path : all) {
      if (std::string(forced) == TyEnc::Name(path) && CpuHas(path)) return path;
    }
  }
  for (TyEnc::TPath path : all) {
    if (CpuHas(path)) return path;
  }
  return TyEnc::TPath::Scalar;
}

}  // namespace

namespace {

// One byte without branches: an escape or a line end only changes what the next byte does.
inline void Step(uint8_t c, uint8_t*& out, bool& escape, bool& lineStart, bool raw) {
  const bool eq = c == '=', cr = c == '\r', lf = c == '\n';
  const bool dot = raw & lineStart & (c == '.');
  *out = static_cast<uint8_t>(c - 42 - (escape << 6));
  out += !(eq | cr | lf | dot);
  // A pending escape survives dropped CR, LF and dots and is spent on the next kept byte.
  escape = eq | (escape & (cr | lf | dot));
  lineStart = lf | (lineStart & cr);
}

}  // namespace

size_t yenc::DecodeScalar(const uint8_t* src, size_t length, uint8_t* dst, TyEnc::TState& state,
                          bool raw) {
  uint8_t* out = dst;
  bool escape = state.Escape, lineStart = state.LineStart;
  size_t i = 0;
  while (i + 8 <= length) {
    // The word path models neither a pending escape nor a raw-mode line start, so those bytes go
    // one step at a time.
    if (escape || (raw && lineStart)) {
      Step(src[i++], out, escape, lineStart, raw);
      continue;
    }
    // Eight bytes at once up to the first "=" or line end, which then takes one step.
    uint64_t word;
    std::memcpy(&word, src + i, 8);
    const uint64_t special = ZeroBytes(word ^ (kOnes * '=')) | ZeroBytes(word ^ (kOnes * '\r')) |
                             ZeroBytes(word ^ (kOnes * '\n'));
    word = Minus42(word);
    // All eight decoded bytes are written and only the plain ones are kept by the advance below;
    // out never passes dst + i, so with i + 8 at most length the write stays within the length
    // bytes dst holds.
    std::memcpy(out, &word, 8);
    if (special == 0) {
      out += 8;
      i += 8;
      lineStart = false;
      continue;
    }
    // The lowest flagged byte is exact (later flags may be borrows).
    const auto plain = static_cast<size_t>(__builtin_ctzll(special) / 8);
    out += plain;
    i += plain;
    // Once a plain byte has been kept, the special byte no longer starts a line.
    lineStart = lineStart && plain == 0;
    Step(src[i++], out, escape, lineStart, raw);
  }
  // With fewer than eight bytes left, the rest go one at a time.
  for (; i < length; ++i) Step(src[i], out, escape, lineStart, raw);
  state.Escape = escape;
  state.LineStart = lineStart;
  return static_cast<size_t>(out - dst);
}

const char* TyEnc::Name(TPath path) {
  switch (path) {
    case TPath::Scalar:
      return "scalar";
    case TPath::Sse2:
      return "sse2";
    case TPath::Avx2:
      return "avx2";
    case TPath::Avx512:
      return "avx512";
  }
  return "";
}

bool TyEnc::Supported(TPath path) {
  return CpuHas(path);
}

TyEnc::TPath TyEnc::Chosen() {
  // As a function-local static, Choose runs once on first use, and every later call returns its
  // result.
  static const TPath chosen = Choose();
  return chosen;
}

size_t TyEnc::Decode(const char* src, size_t length, uint8_t* dst, TState& state, bool raw) {
  return Decode(src, length, dst, state, raw, Chosen());
}

size_t TyEnc::Decode(const char* src, size_t length, uint8_t* dst, TState& state, bool raw,
                     TPath path) {
  const auto* in = reinterpret_cast<const uint8_t*>(src);
  // Checked here as well, so a path the caller names never runs on a CPU that lacks it.
  if (!Supported(path)) path = TPath::Scalar;
  switch (path) {
    case TPath::Avx512:
      return yenc::DecodeAvx512(in, length, dst, state, raw);
    case TPath::Avx2:
      return yenc::DecodeAvx2(in, length, dst, state, raw);
    case TPath::Sse2:
      return yenc::DecodeSse2(in, length, dst, state, raw);
    case TPath::Scalar:
      break;
  }
  return yenc::DecodeScalar(in, length, dst, state, raw);
}
