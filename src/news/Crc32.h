#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// CRC-32 of zip, PNG and yEnc (reflected polynomial 0xEDB88320, inverted before and after).
// Carry-less multiplication folds 64 bytes a step where the CPU has it (256 with VPCLMULQDQ),
// else slicing-by-8.
class TCrc32 {
 public:
  // Continues `crc` (the value of the bytes before; 0 for none) over data.
  static uint32_t Update(uint32_t crc, const void* data, size_t length);
  static uint32_t Of(std::string_view data) { return Update(0, data.data(), data.size()); }
  // The CRC of A followed by B from the CRCs of both and B's length, without the bytes.
  static uint32_t Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

  // The table path alone, for the tests and the benchmark to set against the folding one.
  static uint32_t UpdateTable(uint32_t crc, const void* data, size_t length);
  static bool HasFolding();
};
