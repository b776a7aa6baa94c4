#pragma once

#include <cstdint>
#include <string>

// What a subject says of the binary it belongs to: "Holiday (1/3) pics.rar" is part 1 of 3 of
// "Holiday  pics.rar". Markers in brackets count when no round one does.
struct TPartMarker {
  std::string Name;  // the subject without its markers
  int32_t Part = 0;  // 0: none
  int32_t Count = 0;

  static TPartMarker Parse(const std::string& subject);
};
