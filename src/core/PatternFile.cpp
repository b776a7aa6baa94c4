/*
 * Moves pattern lists between files and option elements. Read and Write handle the file of one
 * pattern a line. Import and Export copy between a pattern vector and the Item children of a list
 * element, through each child's Value property.
 */
#include "core/PatternFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/TextLines.h"
#include "core/XuXml.h"
#include "platform/AtomicFile.h"

namespace patternfile {

namespace {

constexpr std::streamoff kMaxFileBytes = 16 * 1024 * 1024;

}  // namespace

std::vector<std::string> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), path);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size > kMaxFileBytes) throw std::runtime_error(path + ": too large for a pattern list");
  in.seekg(0);
  // If tellg fails it returns -1, which the max turns into an empty text and so no patterns.
  std::string text(static_cast<size_t>(std::max<std::streamoff>(size, 0)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> patterns;
  for (std::string& line : SplitTextLines(text))
    if (!line.empty()) patterns.push_back(std::move(line));
  return patterns;
}

void Write(const std::string& path, const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) text += pattern + "\n";
  platform::WriteFileAtomic(path, text);
}

int Import(TXuXmlElem& list, const std::vector<std::string>& patterns) {
  std::set<std::string> held;
  for (int i = 0; i < list.Elems().Count(); ++i)
    held.insert(list.Elems().Item(i).Props().ReadString("Value", ""));
  int added = 0;
  for (const std::string& pattern : patterns) {
    // held takes each added pattern too, so repeats within patterns go in once: list {a} with
    // patterns {a, b, b} adds b alone and returns 1.
    if (!held.insert(pattern).second) continue;
    list.Elems().Add("Item").Props().Add("Value", pattern);
    ++added;
  }
  return added;
}

std::vector<std::string> Export(const TXuXmlElem& list, const std::vector<int>& selected) {
  std::vector<std::string> patterns;
  const TXuXmlElems& items = list.Elems();
  if (selected.empty()) {
    for (int i = 0; i < items.Count(); ++i)
      patterns.push_back(items.Item(i).Props().ReadString("Value", ""));
  } else {
    // The output follows the order of selected. Positions outside the list are skipped, and a
    // repeated position gives its pattern twice.
    for (const int i : selected)
      if (i >= 0 && i < items.Count())
        patterns.push_back(items.Item(i).Props().ReadString("Value", ""));
  }
  return patterns;
}

}  // namespace patternfile
