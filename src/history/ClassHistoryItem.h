#pragma once

#include <cstdint>
#include <string>

class TSDownload;
class TXuXmlElem;
class TXuXmlElems;

// One downloaded file as the history remembers it.
class TSHistoryItem {
 public:
  int64_t Size = 0;
  std::string Url;
  // Empty for single downloads.
  std::string Project;
  std::string Filename;
  double Date = 0;
  std::string Referer;
  // The download's final status: done, cancelled or failed.
  uint8_t Status = 4;
  // Changes of this entry are announced through the controller's OnHistoryAdded.
  bool Notify = false;
  // Id of the category the file was sorted into; 0: none.
  int32_t Cat = 0;
  int32_t LevelIn = 0;
  int32_t LevelOut = 0;

  // False when the entry cannot be used (its date is unreadable): the caller drops it.
  bool LoadFromXml(const TXuXmlElem& elem);
  // Appends this entry's "Item" element to `parent`.
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

  void FillFromDownload(const TSDownload& download);
  void SetDate(double date);
  void SetFilename(const std::string& filename);
  void SetProject(const std::string& project);
  void SetSize(int64_t size);
  void SetUrl(const std::string& url);

  std::string ShortName() const;
  // Sorts the entry into the first of the controller's categories that holds its extension.
  void Categorize();
  bool OpenFile() const;
  bool OpenFolder() const;

 private:
  void Changed();
};
