/*
 * Removes the CR of each CR LF pair. A CR that ends a chunk waits in pendingCr_ until the next
 * non-empty chunk shows whether an LF follows.
 */
#include "engine/LineEnds.h"

std::string TLineEnds::Convert(std::string_view chunk) {
  std::string text;
  text.reserve(chunk.size() + 1);
  if (pendingCr_ && !chunk.empty()) {
    // "a\r" then "\nb" gives "a" and "\nb". "a\r" then "x" gives "a" and "\rx".
    if (chunk.front() != '\n') text += '\r';
    pendingCr_ = false;
  }
  for (size_t i = 0; i < chunk.size(); ++i) {
    if (chunk[i] == '\r') {
      if (i + 1 == chunk.size()) {
        pendingCr_ = true;
        continue;
      }
      if (chunk[i + 1] == '\n') continue;
    }
    text += chunk[i];
  }
  return text;
}

std::string TLineEnds::Finish() {
  const bool held = pendingCr_;
  pendingCr_ = false;
  return held ? "\r" : "";
}
