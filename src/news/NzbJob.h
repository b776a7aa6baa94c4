#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/NewsServer.h"
#include "news/NzbFile.h"

class TNntpClient;

// The download of one NZB: each listed file into the download directory under a folder named
// after the NZB. Segments are fetched by message-id over at most Connections connections per
// server, decoded as they arrive and written at their =ypart offsets. A server that lacks a
// segment (430) hands it to the next; a segment no server has leaves the file incomplete.
// The NZB's copy and the segments still missing stay in the spool, so a killed run resumes.
class TNzbJob {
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
    std::string Path;  // empty until its first segment arrived
    int64_t Bytes = 0;
    int Segments = 0;
    int Missing = 0;
    std::string Error;  // the last reason a segment was not had
  };

  // Copies the NZB into spoolDir and starts a job for it; throws ENzbError (nothing is kept).
  static std::unique_ptr<TNzbJob> Create(const std::string& nzbPath, const std::string& spoolDir,
                                         const std::string& downloadDir);
  // The jobs a run left unfinished in spoolDir.
  static std::vector<std::unique_ptr<TNzbJob>> Pending(const std::string& spoolDir);

  ~TNzbJob();

  const std::string& Name() const { return name_; }
  // Fetches what is missing (blocking; any thread), then marks the files still missing
  // segments incomplete. False without a server or when aborted.
  bool Run(const TSettings& settings);
  // From any thread: the run ends soon, its state kept for the next.
  void Abort();
  std::vector<TFileState> Files() const;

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
    std::string intended;  // where the whole file goes
    std::string path;      // where it is now (".incomplete" while missing segments)
    int fd = -1;
    int64_t bytes = 0;
    std::string error;
  };
  struct TTask {
    size_t file;
    size_t segment;
  };

  TNzbJob(std::string statePath, std::string nzbPath, std::string outputDir, TNzbFile nzb);
  // Segments of the tasks that server fetched; the rest (lacking or failing) come back.
  std::vector<TTask> RunServer(const TServer& server, std::vector<TTask> tasks,
                               const TSettings& settings);
  void Worker(const TServer& server, std::vector<TTask>& tasks, std::vector<TTask>& left,
              const TSettings& settings);
  // Fetches one segment on the connection; the reason it was not had, or empty.
  std::string Fetch(TNntpClient& client, const TTask& task, bool& lacking);
  void Write(const TTask& task, const class TYencSegment& segment);
  int OpenFile(size_t index, const std::string& yencName, int64_t size);
  // After every segment: a run killed at any moment resumes from what it had written.
  void SaveState();
  void LoadState();
  void Finish();
  // Why a file whose segments are all there is not the file its headers describe, or empty.
  std::string Verify(const TFile& file) const;

  std::string statePath_;
  std::string nzbPath_;
  std::string outputDir_;
  std::string name_;
  TNzbFile nzb_;
  std::vector<TFile> files_;
  mutable std::mutex lock_;
  std::atomic<bool> aborted_{false};
  std::vector<TNntpClient*> live_;  // the connections at work, for Abort
};
