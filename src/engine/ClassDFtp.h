#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ClassDownload.h"

class TDownThread;
struct TFtpListEntry;

// A download over FTP: a file, fetched by one thread at a time and resumed from the saved part
// when the server allows it, or a directory that expands into further downloads.
class TSDFtp : public TSDownload {
 public:
  ~TSDFtp() override;

  int32_t Level = 0;
  std::string Proxy;
  // The size and date the listing gave (not stored): the transfer asks the server for neither
  // when the size is known.
  int64_t ListedSize = -1;
  double ListedDate = 0;
  // Credentials written into the URL itself (user:password@host); the URL is kept without.
  std::string UrlUser;
  std::string UrlPassword;

  const char* TypeName() const override { return "Ftp"; }
  TCatSucker& Scheduler() const override;
  TOrigin Origin() const override { return {"", Level, 0}; }
  void SetUrl(const std::string& url) override;
  void SetSize(int64_t bytes) override;
  void Start() override;
  void Stop() override;
  std::string UrlToFile(const std::string& url) override;
  bool LoadFromXml(const TXuXmlElem& elem) override;
  TXuXmlElem& SaveToXml(TXuXmlElems& parent) const override;

  bool IsDirectory() const { return IsDirectoryUrl(Url); }
  // A URL ending in "/", or one without a path, names a directory.
  static bool IsDirectoryUrl(const std::string& url);
  // The URL without the "user:password@" of an "@" before its last "/"; user and password get
  // the credentials (empty when there are none).
  static std::string SplitCredentials(const std::string& url, std::string& user,
                                      std::string& password);

  // Called by the transfer thread on the main thread.
  // The entries of a listed directory go to the FTP project the download belongs to; outside a
  // project each becomes a download of its own, except what is listed already, links back to
  // this directory or a parent, and directories past a depth limit. False when a quit signal
  // cut the adding short: the listing is then not done, and its next run adds the rest.
  bool AddEntries(const std::vector<TFtpListEntry>& entries);
  void ThreadDone(TDownThread& thread);

 private:
  void Launch();
  // Whether `entry` is a link to the directory `base` or one of its parents.
  bool LinkLoopsBack(const std::string& base, const TFtpListEntry& entry) const;
  // Whether the file's extension is one of the option FtpAscii.
  bool AsciiTransfer() const;
};
