#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THtmlElemTag;

// The tree the HTML parser builds: text runs and tags, each tag owning its children.
class THtmlElement {
 public:
  explicit THtmlElement(THtmlElemTag* parent) : Parent(parent) {}
  virtual ~THtmlElement() = default;
  THtmlElement(const THtmlElement&) = delete;
  THtmlElement& operator=(const THtmlElement&) = delete;

  THtmlElemTag* Parent;
};

// A run of text between tags, trimmed; never empty.
class THtmlElemText : public THtmlElement {
 public:
  THtmlElemText(THtmlElemTag* parent, std::string text)
      : THtmlElement(parent), Text(std::move(text)) {}
  std::string Text;
};

struct THtmlElemProperty {
  std::string Name;  // trimmed, lower case
  std::string Value;
};

class THtmlElemProperties {
 public:
  void Add(std::string name, std::string value);
  // The first value of that name (given in any case); empty when there is none.
  const std::string& Value(std::string_view name) const;
  const std::vector<THtmlElemProperty>& Items() const { return items_; }

 private:
  std::vector<THtmlElemProperty> items_;
};

class THtmlElements {
 public:
  explicit THtmlElements(THtmlElemTag* owner) : Owner(owner) {}
  THtmlElemTag* Owner;  // nullptr for the document

  THtmlElemText& AddText(std::string text);
  THtmlElemTag& AddTag();
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  const THtmlElement& Item(size_t index) const { return *items_.at(index); }

 private:
  std::vector<std::unique_ptr<THtmlElement>> items_;
};

// A tag; a closing tag is one whose name begins with "/". Attributes whose names begin with "on"
// are its Events.
class THtmlElemTag : public THtmlElement {
 public:
  explicit THtmlElemTag(THtmlElemTag* parent) : THtmlElement(parent), Children(this) {}
  std::string Name;
  THtmlElemProperties Events;
  THtmlElemProperties Attributes;
  THtmlElements Children;
};
