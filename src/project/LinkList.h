#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class TXuXmlElem;
class TXuXmlElems;

struct TLinkEntry {
  std::string Value;
  std::string Key;
};

// Collected URLs, each once: two URLs are the same when they differ only in the letter case of
// scheme and host, surrounding blanks or one trailing "/". Lookups are indexed, so a crawl of
// a hundred thousand links stays fast.
class TLinkList {
 public:
  static std::string KeyOf(const std::string& url);

  // False, recording nothing, when the key is already there.
  bool Add(const std::string& url);
  bool Contains(const std::string& value) const { return values_.contains(value); }
  int Count() const { return static_cast<int>(entries_.size()); }
  const TLinkEntry& Items(int index) const { return entries_.at(static_cast<size_t>(index)); }

  void Load(const TXuXmlElem& list);
  TXuXmlElem& Save(TXuXmlElems& parent, const std::string& listName) const;
  // The full list (titled for the HTML form), or the entries containing the filter (letter case
  // counts; an empty one selects nothing) with a bare HTML page. Throws std::system_error.
  void Export(const std::string& fileName, const std::string& title) const;
  void ExportSelection(const std::string& fileName, const std::string& filter) const;

 private:
  using TSelected = std::function<bool(const TLinkEntry&)>;
  std::vector<std::string> Lines(const std::string& fileName, const TSelected& selected, bool page,
                                 const std::string& title) const;

  std::vector<TLinkEntry> entries_;
  std::unordered_set<std::string> keys_;
  std::unordered_set<std::string> values_;
};
