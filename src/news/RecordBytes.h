#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The little-endian fields and whole-file access shared by the news record files (spool files
// and group lists). File failures throw std::system_error naming the path.
namespace recordbytes {

void PutInt32(std::string& bytes, int32_t value);
void PutUInt16(std::string& bytes, uint16_t value);
int32_t GetInt32(std::string_view bytes, size_t at);
uint16_t GetUInt16(std::string_view bytes, size_t at);

// The whole file; empty when it does not exist. Over maxBytes: std::length_error.
std::string ReadWhole(const std::string& path, int64_t maxBytes);
// Writes bytes at offset (the file is created when missing); with cutAfter, the file then ends
// after them.
void WriteAt(const std::string& path, int64_t offset, std::string_view bytes, bool cutAfter);

}  // namespace recordbytes
