#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 message digest (RFC 1321). Not for security: it names cached files of URLs with queries
// and answers the POP3 APOP challenge.
class TMd5 {
 public:
  TMd5();
  void Update(const void* data, size_t n);
  // Pads and returns the digest; the object must not be updated afterwards.
  std::array<uint8_t, 16> Final();

  // 32 lower-case hexadecimal digits.
  static std::string HexDigest(std::string_view data);

 private:
  void Transform(const uint8_t* block);

  std::array<uint32_t, 4> state_;
  std::array<uint8_t, 64> buffer_{};
  uint64_t length_ = 0;  // bytes fed so far
};
