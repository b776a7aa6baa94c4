#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "project/ClassHandler.h"

class TPerlRegex;

struct TEmail {
  std::string Value;
  std::string Page;
  std::string Key;
};

// The e-mail addresses found in a project's pages (or news articles), each once whatever its
// letter case, with the page of its first finding.
class TSHEmail : public TSHandler {
 public:
  TSHEmail();
  ~TSHEmail() override;

  std::string CurrentPage;

  void AnalyseFile(const std::string& fileName) override;
  // An address read elsewhere (an article's header); ignored without "@".
  void AddFound(const std::string& address, const std::string& page);
  const TEmail& Items(int index) const { return entries_.at(static_cast<size_t>(index)); }
  // Throws std::system_error when the file cannot be written.
  void Export(const std::string& fileName) const;
  // Only addresses containing the filter (letter case counts); an empty one selects all.
  void ExportSelection(const std::string& fileName, const std::string& filter) const;

  // False when an entry lacks its address or page.
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& ToXml(TXuXmlElems& parent) const override;
  int Count() const override { return static_cast<int>(entries_.size()); }

 protected:
  void Analyse() override;

 private:
  void Add(const std::string& address, const std::string& page);
  std::vector<std::string> Lines(const std::string& fileName, const std::string& filter,
                                 bool page) const;

  std::unique_ptr<TPerlRegex> expression_;
  std::vector<TEmail> entries_;
  std::unordered_set<std::string> keys_;
};
