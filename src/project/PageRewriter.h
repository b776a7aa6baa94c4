#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// Points the links of a saved page or style sheet at the local copy: each link text found in
// `Replacements` (exactly, letter case included) is replaced on its own, wherever a link can
// stand: attribute values (quoted or not), each candidate of a srcset, the address after
// "URL=" of a refresh tag, each url(...) and @import string of style attributes, style
// elements and style sheets. Scripts and comments are copied untouched.
class TPageRewriter {
 public:
  std::unordered_map<std::string, std::string> Replacements;

  std::string Page(std::string_view html) const;
  std::string StyleSheet(std::string_view css) const;

 private:
  // Copies the tag that begins at `pos` (after "<"), rewriting its values; returns its
  // lower-case name and moves `pos` past it.
  std::string Tag(std::string_view html, size_t& pos, std::string& out) const;
  std::string Value(const std::string& attribute, std::string_view value) const;
  std::string Srcset(std::string_view value) const;
  std::string Refresh(std::string_view value) const;
  // The replacement of the whole text, or the text itself.
  std::string Link(std::string_view text) const;
};
