/*
 * Turns a document's bytes into a tree under its root without recursion. Read skips leading tags
 * that start with "?" or "!", fills the root from its start tag and hands over to ReadOpen, which
 * keeps a stack of open elements. A start tag pushes a child and reads its text value, a
 * self-closing tag adds a childless child and raises OnTagParsed, and a matching end tag pops and
 * raises OnValueParsed. Input that ends before the root closes throws EXuXmlInvalid.
 */
#include "core/XuXmlReader.h"

#include <vector>

namespace {

bool IsBlank(char c) {
  // Bytes are compared unsigned, so only control bytes and the space count as blank, and bytes
  // above 127 are kept.
  return static_cast<unsigned char>(c) <= ' ';
}

std::string Trim(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

bool EndsWithSlash(const std::string& text) {
  return !text.empty() && text.back() == '/';
}

// name=value, where quotes anywhere in the value are delimiters, never content.
void AddAttribute(const std::string& text, TXuXmlProps& props) {
  // With no "=", the whole text becomes the name and the value is empty.
  size_t eq = text.find('=');
  std::string value;
  if (eq != std::string::npos) {
    for (char c : text.substr(eq + 1)) {
      if (c != '"' && c != '\'') value += c;
    }
  }
  props.Add(text.substr(0, eq), xuxml::Decode(value));
}

void ParseAttributes(const std::string& text, TXuXmlProps& props) {
  std::string collected;
  char quote = 0;
  // Outside quotes, spaces are dropped, so a = "1" reaches AddAttribute as a="1". An attribute
  // ends only at the quote that matches its opening one.
  for (char c : text) {
    if (quote) {
      collected += c;
      if (c == quote) {
        AddAttribute(collected, props);
        collected.clear();
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      collected += c;
    } else if (c != ' ') {
      collected += c;
    }
  }
}

void ParseStartTag(const std::string& text, TXuXmlElem& elem) {
  size_t sep = text.find_first_of(" \r\n");
  elem.Name = text.substr(0, sep);
  if (sep != std::string::npos) ParseAttributes(Trim(text.substr(sep + 1)), elem.Props());
}

std::string WithoutSlash(const std::string& text) {
  return text.substr(0, text.size() - 1);
}

}  // namespace

XuXmlReader::XuXmlReader(TXuXml& doc, std::string_view data) : doc_(doc), data_(data) {}

void XuXmlReader::Read() {
  std::string tag;
  do {
    tag = ReadTag();
  } while (!tag.empty() && (tag[0] == '?' || tag[0] == '!'));
  tag = xuxml::Decode(tag);
  TXuXmlElem& root = doc_.Root();
  if (EndsWithSlash(tag)) {
    ParseStartTag(WithoutSlash(tag), root);
    return;
  }
  ParseStartTag(tag, root);
  ReadChildren(root);
}

std::string XuXmlReader::ReadTag() {
  std::string text;
  bool opened = false;
  while (pos_ < data_.size()) {
    char c = data_[pos_++];
    if (c == '<') {
      opened = true;
    } else if (c == '>') {
      if (opened) return Trim(text);  // a stray ">" before the "<" is dropped
    } else {
      text += c;
    }
  }
  throw EXuXmlInvalid();
}

std::string XuXmlReader::ReadValue() {
  size_t end = data_.find('<', pos_);
  if (end == std::string_view::npos) throw EXuXmlInvalid();
  std::string value(data_.substr(pos_, end - pos_));
  pos_ = end;
  return value;
}

// Kept iterative so that deeply nested input cannot exhaust the stack.
void XuXmlReader::ReadChildren(TXuXmlElem& elem) {
  std::vector<TXuXmlElem*> open{&elem};
  try {
    ReadOpen(open);
  } catch (const EXuXmlInvalid&) {
    // True when the input gave out while an element below the root was still open.
    doc_.lastChildCut_ = open.size() > 1;
    throw;
  }
}

void XuXmlReader::ReadOpen(std::vector<TXuXmlElem*>& open) {
  TXuXmlElem& elem = *open.front();
  while (!open.empty()) {
    TXuXmlElem& current = *open.back();
    std::string tag = ReadTag();
    // Example: for <a><b>1</b></a>, b is pushed with the value "1", then "/b" pops it and reports
    // (b, "1"), and "/a" pops the root and empties the stack.
    if (tag == "/" + current.Name) {
      open.pop_back();
      if (&current != &elem && doc_.OnValueParsed) {
        doc_.OnValueParsed(doc_, current.Name, current.Value);
      }
    } else if (open.size() >= xuxml::kMaxDepth) {
      throw EXuXmlInvalid("elements nested more than " + std::to_string(xuxml::kMaxDepth) +
                          " deep");
    } else if (EndsWithSlash(tag)) {
      TXuXmlElem& child = current.Elems().Add({});
      ParseStartTag(WithoutSlash(tag), child);
      if (doc_.OnTagParsed) doc_.OnTagParsed(doc_, child.Name);
    } else {
      TXuXmlElem& child = current.Elems().Add({});
      ParseStartTag(tag, child);
      open.push_back(&child);
      child.Value = xuxml::Decode(ReadValue());
    }
  }
}
