// yEnc decoding speed of each path, on one core, over data in memory.
//   morvex-yenc-bench encode RAW ENCODED   yEnc-encodes RAW (lines of 128, "." at a line start
//                                          escaped) into ENCODED, body lines only
//   morvex-yenc-bench decode RAW ENCODED RUNS
// decode prints one line per path: "<path> <GB/s> identical|different", then "<path>+crc ...",
// the rate being encoded bytes per second, best of RUNS.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "news/Crc32.h"
#include "news/YencDecoder.h"

namespace {

std::string Read(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Encode(const std::string& data) {
  std::string out;
  out.reserve(data.size() * 103 / 100);
  size_t line = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<uint8_t>(static_cast<uint8_t>(data[i]) + 42);
    const bool edge = line == 0 || line + 1 >= 128 || i + 1 == data.size();
    if (c == 0 || c == '\n' || c == '\r' || c == '=' || (edge && (c == '\t' || c == ' ')) ||
        (line == 0 && c == '.')) {
      out += '=';
      out += static_cast<char>(c + 64);
      line += 2;
    } else {
      out += static_cast<char>(c);
      ++line;
    }
    if (line >= 128) {
      out += "\r\n";
      line = 0;
    }
  }
  if (line) out += "\r\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "encode") == 0) {
    std::ofstream(argv[3], std::ios::binary) << Encode(Read(argv[2]));
    return 0;
  }
  if (argc != 5 || std::strcmp(argv[1], "decode") != 0) {
    std::fprintf(stderr, "usage: %s encode RAW ENCODED | decode RAW ENCODED RUNS\n", argv[0]);
    return 2;
  }
  const std::string raw = Read(argv[2]), encoded = Read(argv[3]);
  const int runs = std::atoi(argv[4]);
  std::vector<uint8_t> out(encoded.size());
  auto measure = [&](TyEnc::TPath path, bool crc) {
    double best = 1e30;
    bool same = true;
    for (int r = 0; r < runs; ++r) {
      const auto start = std::chrono::steady_clock::now();
      TyEnc::TState state;
      const size_t n =
          TyEnc::Decode(encoded.data(), encoded.size(), out.data(), state, false, path);
      uint32_t sum = 0;
      if (crc) sum = TCrc32::Update(0, out.data(), n);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      best = std::min(best, seconds);
      same = same && n == raw.size() && std::memcmp(out.data(), raw.data(), n) == 0 &&
             (!crc || sum == TCrc32::Of(raw));
    }
    std::printf("%s%s %.2f %s\n", TyEnc::Name(path), crc ? "+crc" : "",
                static_cast<double>(encoded.size()) / best / 1e9, same ? "identical" : "different");
  };
  for (TyEnc::TPath path :
       {TyEnc::TPath::Scalar, TyEnc::TPath::Sse2, TyEnc::TPath::Avx2, TyEnc::TPath::Avx512}) {
    if (TyEnc::Supported(path)) measure(path, false);
  }
  measure(TyEnc::Chosen(), true);
  return 0;
}
