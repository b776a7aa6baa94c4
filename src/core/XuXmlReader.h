#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/XuXml.h"

// Parses one document's bytes into the document's root, raising its parse events on the way.
// The whole input is in memory; the reader walks it with a position index.
class XuXmlReader {
 public:
  XuXmlReader(TXuXml& doc, std::string_view data);
  void Read();  // throws EXuXmlInvalid when the input ends inside a tag or a value

 private:
  std::string ReadTag();
  std::string ReadValue();
  void ReadChildren(TXuXmlElem& elem);
  // Reads until every element of `open` (outermost first) is closed.
  void ReadOpen(std::vector<TXuXmlElem*>& open);

  TXuXml& doc_;
  std::string_view data_;
  size_t pos_ = 0;
};
