#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/NewsServer.h"
#include "news/NzbFile.h"

class TNntpClient;

// Segment numbers First to Last of a posted file.
struct TNzbRange {
  int First = 0;
  int Last = 0;
};

// Fetches the segments still missing of an NZB's files into a folder. Segments are asked for by
// message-id over at most Connections connections per server, decoded as they arrive and
// written at their =ypart offsets. A server that lacks a segment (430) hands it to the next; a
// segment no server has leaves the file incomplete. What a later run needs to go on goes to its
// keeper after every change, so a run killed at any moment resumes from what it had written.
class TNzbFetch {
 public:
  struct TServer {
    TNewsServer Entry;
    int Connections = 4;
  };
  struct TSettings {
    std::vector<TServer> Servers;
    int TimeoutMs = 60000;
    // Attempts of one segment on one server before it goes to the next.
    int Attempts = 3;
  };
  // One listed file as it stands.
  struct TFileState {
    std::string Path;   // empty until its first segment arrived
    int64_t Bytes = 0;  // written by this run
    int64_t DeclaredSize = -1;
    int Segments = 0;
    int Missing = 0;
    std::string Error;  // the last reason a segment was not had
  };
  // What a later run needs of one file to go on where this one stopped.
  struct TKept {
    std::vector<TNzbRange> Missing;
    std::string Intended;  // where the whole file goes; empty until its first part arrived
    std::string Path;      // where it is now ("name.incomplete.ext" once marked)
  };
  // Runs under the fetch's lock, in order, after each change and once more at the end (`ended`);
  // it must not call the fetch.
  using TKeeper = std::function<void(const std::vector<TKept>& files, bool ended)>;

  TNzbFetch(std::vector<TNzbEntry> entries, std::string outputDir, TKeeper keeper);
  ~TNzbFetch();
  TNzbFetch(const TNzbFetch&) = delete;
  TNzbFetch& operator=(const TNzbFetch&) = delete;

  // Before Run: what an earlier run left of file `index`.
  void Resume(size_t index, const TKept& kept);
  // Each piece a worker received, outside any lock: a bandwidth limit may hold the worker here.
  std::function<void(size_t bytes)> OnReceived;

  // Fetches what is missing (blocking; any thread), then marks the files still missing
  // segments incomplete. False without a server or when aborted.
  bool Run(const TSettings& settings);
  // From any thread: the run ends soon, its state kept for the next.
  void Abort();
  std::vector<TFileState> Files() const;
  const std::string& OutputDir() const { return outputDir_; }
  const std::vector<TNzbEntry>& Entries() const { return entries_; }

  // The segments of `entry` not had, as ranges of consecutive numbers.
  static std::vector<TNzbRange> MissingRanges(const TNzbEntry& entry,
                                              const std::vector<bool>& have);

 private:
  // A part written by this run.
  struct TPart {
    int64_t offset = -1;
    int64_t size = 0;
    uint32_t crc = 0;
    // The whole file's CRC as this part's trailer gives it.
    std::optional<uint32_t> fileCrc;
  };
  struct TFile {
    std::vector<bool> have;  // by index into the entry's segments
    std::vector<TPart> parts;
    // Some parts came from an earlier run: the file's CRC is read back, not combined.
    bool resumed = false;
    int64_t declaredSize = -1;
    std::string intended;
    std::string path;
    int fd = -1;
    int64_t bytes = 0;
    std::string error;
  };
  struct TTask {
    size_t file;
    size_t segment;
  };

  // Segments of the tasks that server fetched; the rest (lacking or failing) come back.
  std::vector<TTask> RunServer(const TServer& server, std::vector<TTask> tasks,
                               const TSettings& settings);
  void Worker(const TServer& server, std::vector<TTask>& tasks, std::vector<TTask>& left,
              const TSettings& settings);
  // Fetches one segment on the connection; the reason it was not had, or empty.
  std::string Fetch(TNntpClient& client, const TTask& task, bool& lacking);
  void Write(const TTask& task, const class TYencSegment& segment);
  int OpenFile(size_t index, const std::string& yencName, int64_t size);
  // Throws when the NZB's folder cannot be made or a link stands in its place.
  void RefuseLinkedFolder() const;
  // Hands the keeper the state as it now stands (under lock_).
  void Keep(bool ended);
  void Finish();
  // Why a file whose segments are all there is not the file its headers describe, or empty.
  std::string Verify(const TFile& file) const;

  std::vector<TNzbEntry> entries_;
  std::string outputDir_;
  TKeeper keeper_;
  std::vector<TFile> files_;
  mutable std::mutex lock_;
  std::atomic<bool> aborted_{false};
  std::vector<TNntpClient*> live_;  // the connections at work, for Abort
};
