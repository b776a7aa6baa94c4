#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A native message as the browser frames it: the length in native byte order, then the JSON.
inline std::string NativeFrame(const std::string& json) {
  const auto length = static_cast<uint32_t>(json.size());
  std::string frame(sizeof(length), '\0');
  std::memcpy(frame.data(), &length, sizeof(length));
  return frame + json;
}

// The messages in what a host wrote; a cut frame ends the list.
inline std::vector<std::string> NativeMessages(const std::string& output) {
  std::vector<std::string> messages;
  for (size_t at = 0; at + 4 <= output.size();) {
    uint32_t length = 0;
    std::memcpy(&length, output.data() + at, sizeof(length));
    if (at + 4 + length > output.size()) break;
    messages.push_back(output.substr(at + 4, length));
    at += 4 + length;
  }
  return messages;
}
