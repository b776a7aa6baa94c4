#pragma once

#include <cstdint>
#include <string>

class TXuXmlElem;
class TXuXmlElems;

// A set of extensions that downloaded files are sorted by, with its icons, an optional
// directory the matching files move to, and whether they are opened at once.
class TSHistoryCategory {
 public:
  // Takes its Id from the controller; everything else starts empty.
  TSHistoryCategory();

  // Icon files; a bare name means a file in the shipped "Icons" folder.
  std::string Large;
  std::string Small;
  std::string Name;
  bool Auto = false;
  // Comma-separated, with their dots: ".zip,.rar". Empty matches nothing.
  std::string Extensions;
  int32_t Id;
  // Empty: matching files stay where they were downloaded.
  std::string Dir;

  void LoadFromXml(const TXuXmlElem& elem);  // throws EXuXmlConvert for a bad Auto
  // Appends this category's "Category" element to `parent`.
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

  // Whether Extensions lists `extension` (".ZIP" matches ".zip").
  bool Holds(const std::string& extension) const;
  // Dir with its trailing "/"; empty when Dir is.
  std::string DirPath() const;
  std::string LargeIconPath() const;
  std::string SmallIconPath() const;
  // Takes over an edited copy; icon names stay bare unless the copy really changed them.
  void Assign(const TSHistoryCategory* other);
};
