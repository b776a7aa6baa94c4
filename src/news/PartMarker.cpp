/*
 * Splits a subject into the name of its binary and a part marker such as (2/5). ParseRound looks
 * at each round bracket that holds only digits and a slash, reads the two numbers and cuts the
 * marker out of the name. Parse tries square brackets, turned into round ones, only when no round
 * marker gave a part.
 */
#include "news/PartMarker.h"

#include <charconv>

namespace {

bool ReadNumber(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must use the whole text: "12" passes, while "2/3" or a number beyond the int32
  // range fails.
  return error == std::errc() && end == text.data() + text.size();
}

TPartMarker ParseRound(std::string subject) {
  TPartMarker marker;
  size_t at = 0;
  while ((at = subject.find('(', at)) != std::string::npos) {
    size_t end = at + 1;
    while (end < subject.size() &&
           (std::isdigit(static_cast<unsigned char>(subject[end])) || subject[end] == '/')) {
      ++end;
    }
    const bool closed = end < subject.size() && subject[end] == ')';
    const std::string text = subject.substr(at + 1, end - at - 1);
    const size_t slash = text.find('/');
    // An unclosed marker is taken only at the very end of the subject: "x (1/3" reads as part 1 of
    // 3.
    if ((!closed && end < subject.size()) || slash == std::string::npos) {
      ++at;
      continue;
    }
    int32_t part = 0, count = 0;
    if (!ReadNumber(text.substr(0, slash), part)) {
      ++at;
      continue;
    }
    marker.Part = part;
    if (!ReadNumber(text.substr(slash + 1), count)) {
      ++at;
      continue;
    }
    marker.Count = count;
    // After the erase, at points at the next character, so the search continues there and a later
    // marker overwrites Part and Count.
    subject.erase(at, end - at + (closed ? 1 : 0));
  }
  marker.Name = subject;
  return marker;
}

}  // namespace

TPartMarker TPartMarker::Parse(const std::string& subject) {
  TPartMarker marker = ParseRound(subject);
  if (marker.Part == 0 && subject.find('[') != std::string::npos &&
      subject.find(']') != std::string::npos) {
    std::string round = subject;
    for (char& c : round) {
      if (c == '[') c = '(';
      if (c == ']') c = ')';
    }
    marker = ParseRound(round);
  }
  return marker;
}
