#pragma once

#include <string>
#include <vector>

class TXuXmlElem;

// Pattern list files (".pf"): the rule lists of the options (popup titles, banned URLs, banner
// filters, spam rules) one pattern a line, UTF-8. A list is an element whose "Item" children
// hold the patterns in "Value".
namespace patternfile {

// The file's patterns in order: CR LF or LF line ends, a byte-order mark and empty lines
// skipped. Throws std::system_error when it cannot be read, std::runtime_error when it is larger
// than any pattern list (16 MiB).
std::vector<std::string> Read(const std::string& path);
// The patterns, one a line with LF line ends, written atomically.
void Write(const std::string& path, const std::vector<std::string>& patterns);
// Appends each pattern the list does not hold yet (exact comparison); how many it added.
int Import(TXuXmlElem& list, const std::vector<std::string>& patterns);
// The list's patterns at the selected positions, or all of them when none is selected.
std::vector<std::string> Export(const TXuXmlElem& list, const std::vector<int>& selected);

}  // namespace patternfile
