#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// yEnc decoding of whole buffers: CR and LF are dropped, "=" writes nothing and makes the next
// kept character an escaped one (its code minus 106), every other character is its code minus
// 42. The raw mode also drops the "." that starts a line, undoing NNTP dot-stuffing in the same
// pass, so a socket buffer decodes as it arrives. Buffers may end anywhere: TState carries what
// the next one needs.
class TyEnc {
 public:
  enum class TPath { Scalar, Sse2, Avx2, Avx512 };

  struct TState {
    // The last kept character was "=" (also across line ends).
    bool Escape = false;
    // The last byte other than CR was LF, or nothing came yet.
    bool LineStart = true;
    bool operator==(const TState&) const = default;
  };

  // The fastest path this CPU runs, unless MORVEX_YENC_PATH names one ("scalar", "sse2",
  // "avx2", "avx512") that it runs too.
  static TPath Chosen();
  static bool Supported(TPath path);
  static const char* Name(TPath path);

  // Decodes length bytes of src into dst, which must hold length bytes; returns how many it
  // wrote. On a path the CPU lacks, the scalar one runs.
  static size_t Decode(const char* src, size_t length, uint8_t* dst, TState& state,
                       bool raw = false);
  static size_t Decode(const char* src, size_t length, uint8_t* dst, TState& state, bool raw,
                       TPath path);
};

// The paths, each in a file of its own compiled for its instruction set.
namespace yenc {
size_t DecodeScalar(const uint8_t* src, size_t length, uint8_t* dst, TyEnc::TState& state,
                    bool raw);
size_t DecodeSse2(const uint8_t* src, size_t length, uint8_t* dst, TyEnc::TState& state, bool raw);
size_t DecodeAvx2(const uint8_t* src, size_t length, uint8_t* dst, TyEnc::TState& state, bool raw);
size_t DecodeAvx512(const uint8_t* src, size_t length, uint8_t* dst, TyEnc::TState& state,
                    bool raw);

// Whether a block of SIMD width may take the fast way: none of the rare cases the masks (bit i
// = byte i) do not model, which the scalar code then decodes.
template <class TMask>
bool BlockIsPlain(TMask eq, TMask cr, TMask lf, const TyEnc::TState& state) {
  const TMask lineStarts = static_cast<TMask>(lf << 1) | static_cast<TMask>(state.LineStart);
  const TMask breaks = cr | lf;
  // "=" before a line end escapes past it; a CR at a line start (an empty line); an escape
  // pending at a line start or before a line end.
  return (static_cast<TMask>(eq << 1) & breaks) == 0 && (cr & lineStarts) == 0 &&
         !(state.Escape && (state.LineStart || (breaks & 1)));
}
}  // namespace yenc
