#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The lines of one message as far as the checker keeps them: at most kMaxPartBytes of headers
// and as much of the body; what comes beyond is read from the server and dropped.
class TMessageLines {
 public:
  static constexpr size_t kMaxPartBytes = 1024 * 1024;

  void Add(std::string_view line);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  bool inBody_ = false;
  size_t kept_ = 0;  // bytes of the current part (headers or body)
};
