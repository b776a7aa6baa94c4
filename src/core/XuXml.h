#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// The system's own small XML dialect: one element per line, 8-bit text, a handful of character
// references. Every stored file (options, projects, language files, exports) goes through it.

// Raised when the input ends inside a tag or a value, or nests deeper than the reader takes.
class EXuXmlInvalid : public std::runtime_error {
 public:
  EXuXmlInvalid() : std::runtime_error("Invalid XML file") {}
  explicit EXuXmlInvalid(const std::string& reason)
      : std::runtime_error("Invalid XML file: " + reason) {}
};

// Raised when a value that should be a boolean is not one.
class EXuXmlConvert : public std::runtime_error {
 public:
  explicit EXuXmlConvert(const std::string& text)
      : std::runtime_error("'" + text + "' is not a valid boolean value") {}
};

namespace xuxml {
// Levels of elements a document may hold, the root being the first: none of the system's own
// files comes near it, and every tree walk stays well within the stack.
constexpr size_t kMaxDepth = 1000;
bool TextToBool(const std::string& text);      // throws EXuXmlConvert
int64_t TextToInt64(const std::string& text);  // -1 when not a decimal 64-bit integer
std::string BoolToText(bool value);            // "-1" / "0"
std::string Escape(const std::string& text);
std::string Decode(const std::string& text);
}  // namespace xuxml

class TXuXmlProp {
 public:
  TXuXmlProp(std::string name, std::string value);
  std::string Name;
  std::string Value;
  bool AsBool() const;
  int64_t AsInt64() const;
  void SetBool(bool value);
  void SetInt64(int64_t value);
};

class TXuXmlProps {
 public:
  TXuXmlProp& Add(const std::string& name, const std::string& value);
  TXuXmlProp& AddInt64(const std::string& name, int64_t value);
  TXuXmlProp& AddBool(const std::string& name, bool value);
  TXuXmlProp* Find(const std::string& name) const;
  bool ReadBool(const std::string& name, bool def) const;
  int64_t ReadInt64(const std::string& name, int64_t def) const;
  std::string ReadString(const std::string& name, const std::string& def) const;
  int Count() const;
  TXuXmlProp& Item(int index) const;  // throws std::out_of_range
  void Clear();

 private:
  std::vector<std::unique_ptr<TXuXmlProp>> items_;
};

class TXuXmlElem;

class TXuXmlElems {
 public:
  explicit TXuXmlElems(TXuXmlElem* owner);
  ~TXuXmlElems();
  TXuXmlElems(const TXuXmlElems&) = delete;
  TXuXmlElems& operator=(const TXuXmlElems&) = delete;

  TXuXmlElem& Add(const std::string& name);
  TXuXmlElem& AddValue(const std::string& name, const std::string& value);
  TXuXmlElem& AddInt64(const std::string& name, int64_t value);
  TXuXmlElem& AddBool(const std::string& name, bool value);
  // Appends an element that stays its creator's: it is neither copied nor ever released by
  // this list, and its Parent is left as it was.
  void AddElem(TXuXmlElem& elem);
  TXuXmlElem* Find(const std::string& name) const;
  bool ReadBool(const std::string& name, bool def) const;
  int64_t ReadInt64(const std::string& name, int64_t def) const;
  std::string ReadString(const std::string& name, const std::string& def) const;
  int Count() const;
  TXuXmlElem& Item(int index) const;  // throws std::out_of_range
  void Delete(int index);             // throws std::out_of_range
  void Clear();

 private:
  struct Entry {
    TXuXmlElem* elem;
    bool owned;
  };
  TXuXmlElem* owner_;
  std::vector<Entry> items_;
};

class TXuXmlElem {
 public:
  explicit TXuXmlElem(std::string name = {}, std::string value = {}, TXuXmlElem* parent = nullptr);
  TXuXmlElem(const TXuXmlElem&) = delete;
  TXuXmlElem& operator=(const TXuXmlElem&) = delete;

  std::string Name;
  std::string Value;
  TXuXmlElem* Parent;

  TXuXmlElems& Elems() { return elems_; }
  const TXuXmlElems& Elems() const { return elems_; }
  TXuXmlProps& Props() { return props_; }
  const TXuXmlProps& Props() const { return props_; }

  // Deep copy of name, value, attributes and children; nullptr only clears.
  void Assign(const TXuXmlElem* other);
  void Clear();  // children and attributes
  bool AsBool() const;
  int64_t AsInt64() const;

 private:
  TXuXmlElems elems_;
  TXuXmlProps props_;
};

class TXuXml {
 public:
  using TXuOnXmlParsed = std::function<void(TXuXml& sender, const std::string& tag)>;
  using TXuOnValueParsed =
      std::function<void(TXuXml& sender, const std::string& name, const std::string& value)>;

  TXuXml();

  TXuXmlElem& Root() { return root_; }
  const TXuXmlElem& Root() const { return root_; }

  void LoadFromFile(const std::string& fileName);  // throws std::system_error when unreadable
  void LoadFromString(const std::string& text);
  void LoadFromStream(std::istream& stream);
  // Written atomically (temporary file, flush, rename): a crash never leaves a damaged file.
  void SaveToFile(const std::string& fileName) const;
  void SaveToStream(std::ostream& stream) const;
  std::string SaveToString() const;
  // The text SaveToString gives for a document of that root, without copying it in.
  static std::string DocumentText(const TXuXmlElem& root);

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);  // stores it and loads that file

  // After a failed load: whether the root's last child is the element the failure cut off (the
  // children before it were read whole).
  bool LastChildCut() const { return lastChildCut_; }

  TXuOnXmlParsed OnTagParsed;
  TXuOnValueParsed OnValueParsed;

 private:
  friend class XuXmlReader;

  TXuXmlElem root_;
  std::string fileName_;
  bool lastChildCut_ = false;
};
