// yEnc decoding: every path the CPU runs against the scalar one, in two pieces cut anywhere,
// from any state: the output and the state after must agree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "news/YencDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool raw = data[0] & 1;
  const TyEnc::TState start{(data[0] & 2) != 0, (data[0] & 4) != 0};
  const size_t cut = (static_cast<size_t>(data[1]) << 8 | data[2]) % (size - 2);
  const char* in = reinterpret_cast<const char*>(data + 3);
  const size_t length = size - 3;
  auto decode = [&](TyEnc::TPath path, TyEnc::TState& state) {
    std::vector<uint8_t> out(length);
    size_t n = TyEnc::Decode(in, cut, out.data(), state, raw, path);
    n += TyEnc::Decode(in + cut, length - cut, out.data() + n, state, raw, path);
    out.resize(n);
    return out;
  };
  TyEnc::TState scalarState = start;
  const std::vector<uint8_t> scalar = decode(TyEnc::TPath::Scalar, scalarState);
  for (TyEnc::TPath path : {TyEnc::TPath::Sse2, TyEnc::TPath::Avx2, TyEnc::TPath::Avx512}) {
    if (!TyEnc::Supported(path)) continue;
    TyEnc::TState state = start;
    if (decode(path, state) != scalar || !(state == scalarState)) __builtin_trap();
  }
  return 0;
}
