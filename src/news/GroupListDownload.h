#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/NewsServer.h"
#include "net/NntpClient.h"
#include "news/GroupListFile.h"

class TXuXmlElem;

// Fetches the groups a news server carries into its group-list file: the full list ("LIST")
// goes to a temporary file that replaces the list only once the listing completed; new groups
// ("NEWGROUPS" since the entry's Date) are appended once complete. A listing stopped or failed
// leaves the file as it was. Run() blocks (a worker thread); Stop() and Abort() come from any
// other thread. Failures throw, with the server's reply when it refused.
class TGroupListDownload {
 public:
  // Each group as it arrives: its running number from 1 and its name (worker thread).
  using TProgress = std::function<void(int64_t number, const std::string& name)>;

  TGroupListDownload(TNewsServer server, const std::string& home);

  // True when the listing completed and the file holds it; false when Stop() came first.
  bool Run(bool full, const TProgress& onGroup);
  // Ends the listing after the current line.
  void Stop() { stop_ = true; }
  // Closes the connection at once: Run() fails.
  void Abort() { client_.Abort(); }
  int64_t Received() const { return received_; }
  // Where the list lies, and the entry's File as it is to be stored.
  const std::string& Path() const { return path_; }
  std::string FileName() const;
  // After a completed listing: the entry's File (named when it was empty) and Date (`now`) in
  // the option NntpHosts; false when no entry has the server's Id and Address any more.
  bool Record(TXuXmlElem& hosts, double now) const;

  // Group names beyond this are no group a reader could open: skipped.
  static constexpr size_t kMaxNameBytes = 1024;

 private:
  bool ListFull(const TProgress& onGroup);
  bool ListNew(const TProgress& onGroup);
  // The record of a line, or false when it is to be skipped; counts and reports the line.
  bool Take(const TNntpGroupLine& line, const TProgress& onGroup, TGroupListRecord& record);

  TNewsServer server_;
  std::string path_;
  TNntpClient client_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> received_{0};
};
