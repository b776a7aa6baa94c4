#pragma once

#include <cstddef>
#include <string>

// The browser's side of the host: messages of a 4-byte length in native byte order followed by
// that many bytes of UTF-8 JSON, on standard input and output.
class TNativeChannel {
 public:
  enum class TRead { Message, End, TooLong, Broken };

  TNativeChannel(int in, int out) : in_(in), out_(out) {}

  // Waits as long as the browser keeps the port open for the next message. Once its length has
  // come, the rest must follow within kBodyTimeoutMs. A message over `limit` bytes is read and
  // dropped (TooLong, its size in `size`), so the next one is found; Broken means the stream
  // can no longer be followed.
  TRead Read(std::string& message, size_t limit, size_t& size);
  // False when the browser is gone.
  bool Write(const std::string& message);

  static constexpr int kBodyTimeoutMs = 10'000;

 private:
  bool ReadExactly(char* data, size_t size, bool waitForever);

  int in_;
  int out_;
};
