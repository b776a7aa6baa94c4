/*
 * Keeps lines while a part's bytes, two added per line, stay within kMaxPartBytes; the first empty
 * line starts the body with a fresh count.
 */
#include "mail/MessageLines.h"

void TMessageLines::Add(std::string_view line) {
  if (!inBody_ && line.empty()) {
    lines_.emplace_back();
    inBody_ = true;
    kept_ = 0;
    return;
  }
  kept_ += line.size() + 2;
  if (kept_ <= kMaxPartBytes) lines_.emplace_back(line);
}
