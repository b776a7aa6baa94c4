#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <memory>

class TXuXmlElem;
class TXuXmlElems;
struct TFoundLinks;

// What a handler knows of the download whose file it analyses; the project sets it before each
// analysis.
struct TAnalysedFile {
  std::string Url;
  std::string Referer;
  int64_t Size = 0;  // 0 while not known
  bool Http = false;
  bool NewsProject = false;
  // The links of the file, when its transfer found them already.
  std::shared_ptr<const TFoundLinks> Found;
};

// A project's worker over every file it downloads: collects something from it (links,
// addresses) or feeds the crawl. Saved, with what it collected, in the project file.
class TSHandler {
 public:
  // Larger files are not analysed: a project's pages and scripts are far smaller.
  static constexpr size_t kMaxContent = 16 * 1024 * 1024;

  virtual ~TSHandler() = default;

  TAnalysedFile Download;
  // The file under analysis; exists only during one.
  std::string Content;

  // Reads the file whole and analyses it. Never throws: a missing, unreadable or oversized file
  // is left alone.
  virtual void AnalyseFile(const std::string& fileName);
  // Analyses bytes already in memory (a news article).
  void AnalyseText(std::string content);
  virtual bool LoadFromXml(const TXuXmlElem& elem) = 0;
  virtual TXuXmlElem& ToXml(TXuXmlElems& parent) const = 0;
  virtual int Count() const = 0;

 protected:
  virtual void Analyse() {}
  // The file's first bytes, at most `limit`; empty when it cannot be read.
  static std::string ReadHead(const std::string& fileName, size_t limit);
};
