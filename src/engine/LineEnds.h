#pragma once

#include <string>
#include <string_view>

// Turns text that arrives in chunks with CR LF line ends (RFC 959 ASCII mode) into LF line ends;
// a CR not followed by LF stays, also when the chunk boundary falls between the two.
class TLineEnds {
 public:
  // The converted text of the next chunk (a trailing CR is held back).
  std::string Convert(std::string_view chunk);
  // What is held back once the text has ended.
  std::string Finish();

 private:
  bool pendingCr_ = false;
};
