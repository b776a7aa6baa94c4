#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TXuXmlElem;

// The message table: each key is bound to one text variable of the program, so a language file
// that rewrites a variable changes every later use of that text at once.
class TVnVarClass {
 public:
  // Appends a binding; when a key is registered twice, lookups keep finding the first one.
  void Register(const std::string& key, std::string* variable);
  // nullptr when the key is unknown; ASCII case is ignored.
  std::string* Find(const std::string& key) const;
  int Count() const { return static_cast<int>(bindings_.size()); }
  // The key of binding index, in order of registration; throws std::out_of_range.
  const std::string& Key(int index) const;
  // Each child of elem sets the text of the key in its Name attribute to its Value attribute
  // (backslash-n read as a line break). Unknown keys and children without a Value are ignored.
  void Apply(const TXuXmlElem& elem);

 private:
  std::vector<std::pair<std::string, std::string*>> bindings_;
  std::unordered_map<std::string, std::string*> byLowerKey_;
};
