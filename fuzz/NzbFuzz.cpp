// NZB files and the yEnc parts they lead to: the parser refuses with an ENzbError or gives files
// whose segments are in order, each number once, with usable message-ids; a part fed in two
// pieces cut anywhere decodes as when fed whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "news/NzbFile.h"
#include "news/YencSegment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    for (const TNzbEntry& file : TNzbFile::Parse(text).Files) {
      if (file.Segments.empty()) __builtin_trap();
      for (size_t i = 0; i < file.Segments.size(); ++i) {
        const TNzbSegment& segment = file.Segments[i];
        if (segment.MessageId.empty() ||
            segment.MessageId.find_first_of(" \t\r\n<>") != std::string::npos)
          __builtin_trap();
        if (i > 0 && segment.Number <= file.Segments[i - 1].Number) __builtin_trap();
      }
    }
  } catch (const ENzbError&) {
  }
  if (size == 0) return 0;
  const size_t cut = data[0] % size;
  TYencSegment whole, pieces;
  whole.Feed(text.data(), size);
  pieces.Feed(text.data(), cut);
  pieces.Feed(text.data() + cut, size - cut);
  const std::string a = whole.Finish(), b = pieces.Finish();
  if (a != b || whole.Size() != pieces.Size() ||
      std::string_view(reinterpret_cast<const char*>(whole.Data()), whole.Size()) !=
          std::string_view(reinterpret_cast<const char*>(pieces.Data()), pieces.Size()))
    __builtin_trap();
  return 0;
}
