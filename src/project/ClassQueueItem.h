#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TXuXmlElem;
class TXuXmlElems;

// A URL waiting to become a project download.
class TSQueueItem {
 public:
  std::string Referer;  // the page it was found on; empty for a start point
  int32_t LevelOut = 0;
  int32_t LevelIn = 0;
  std::string StartPoint;  // the start point's Id
  double MinDate = 0;      // 0, or the date the remote file must not be older than
  // What the FTP listing that queued the file said of it (not stored): -1 when unknown.
  int64_t ListedSize = -1;
  double ListedDate = 0;

  const std::string& Url() const { return url_; }
  // Lower-case text before the first ":" (the whole URL without one).
  const std::string& Scheme() const { return scheme_; }
  void SetUrl(const std::string& url);
  // Computed once per URL.
  const std::string& Extension() const;
  // Not one of the page extensions (an empty extension counts as a file).
  bool IsFile() const;

  // False when a number attribute is no 32-bit number or there is no URL.
  bool LoadFromXml(const TXuXmlElem& elem);
  TXuXmlElem& ToXml(TXuXmlElems& parent) const;

 private:
  std::string url_;
  std::string scheme_;
  mutable std::optional<std::string> extension_;
  mutable std::optional<bool> isFile_;
};
