#include "news/NzbFetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <thread>

#include "engine/ClassDownload.h"
#include "net/NetError.h"
#include "net/NntpClient.h"
#include "news/BinaryOutputPath.h"
#include "news/Crc32.h"
#include "news/YencSegment.h"
#include "platform/MoveNoReplace.h"
#include "platform/NoFollowPath.h"

namespace fs = std::filesystem;

namespace {

// The connections open to each server across all fetches of the process: however many NZB
// files run at once, one server never sees more than its entry's Connections.
class TServerSlots {
 public:
  static TServerSlots& Instance() {
    static TServerSlots slots;
    return slots;
  }
  // Waits for a free connection; false once `give_up` says so (checked now and then).
  bool Take(const std::string& key, int limit, const std::function<bool()>& giveUp) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (used_[key] >= limit) {
      if (giveUp()) return false;
      wake_.wait_for(lock, std::chrono::milliseconds(100));
    }
    ++used_[key];
    return true;
  }
  void Give(const std::string& key) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --used_[key];
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, int> used_;
};

}  // namespace

std::vector<TNzbRange> TNzbFetch::MissingRanges(const TNzbEntry& entry,
                                                const std::vector<bool>& have) {
  std::vector<TNzbRange> ranges;
  for (size_t i = 0; i < have.size();) {
    if (have[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < have.size() && !have[j + 1] &&
           entry.Segments[j + 1].Number == entry.Segments[j].Number + 1)
      ++j;
    ranges.push_back({entry.Segments[i].Number, entry.Segments[j].Number});
    i = j + 1;
  }
  return ranges;
}

TNzbFetch::TNzbFetch(std::vector<TNzbEntry> entries, std::string outputDir, TKeeper keeper)
    : entries_(std::move(entries)), outputDir_(std::move(outputDir)), keeper_(std::move(keeper)) {
  if (!outputDir_.empty() && outputDir_.back() != '/') outputDir_ += '/';
  files_.resize(entries_.size());
  for (size_t i = 0; i < files_.size(); ++i)
    files_[i].have.assign(entries_[i].Segments.size(), false);
}

TNzbFetch::~TNzbFetch() {
  for (TFile& file : files_) {
    if (file.fd >= 0) ::close(file.fd);
  }
}

void TNzbFetch::Resume(size_t index, const TKept& kept) {
  std::lock_guard<std::mutex> lock(lock_);
  if (index >= files_.size()) return;
  TFile& file = files_[index];
  const TNzbEntry& entry = entries_[index];
  file.have.assign(entry.Segments.size(), true);
  for (const TNzbRange& range : kept.Missing) {
    for (size_t i = 0; i < entry.Segments.size(); ++i) {
      if (entry.Segments[i].Number >= range.First && entry.Segments[i].Number <= range.Last)
        file.have[i] = false;
    }
  }
  file.intended = kept.Intended;
  file.path = kept.Path.empty() ? kept.Intended : kept.Path;
}

void TNzbFetch::Keep(bool ended) {
  if (!keeper_) return;
  std::vector<TKept> kept;
  for (size_t i = 0; i < files_.size(); ++i)
    kept.push_back(
        {MissingRanges(entries_[i], files_[i].have), files_[i].intended, files_[i].path});
  keeper_(kept, ended);
}

// ---------------------------------------------------------------- running

bool TNzbFetch::Run(const TSettings& settings) {
  if (settings.Servers.empty()) return false;
  std::vector<TTask> tasks;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (size_t f = 0; f < files_.size(); ++f) {
      TFile& file = files_[f];
      // A file marked incomplete by the last run takes its name back while it fills up.
      if (!file.path.empty() && file.path != file.intended && fs::exists(file.path) &&
          platform::RenameNoReplace(file.path, file.intended) == platform::RenameResult::Moved)
        file.path = file.intended;
      // Segments written into a file that is gone since are missing again.
      if (!file.path.empty() && !fs::exists(file.path)) {
        file.have.assign(file.have.size(), false);
        file.intended.clear();
        file.path.clear();
      }
      file.error.clear();
      file.parts.assign(file.have.size(), {});
      file.resumed = std::find(file.have.begin(), file.have.end(), true) != file.have.end();
      for (size_t s = 0; s < file.have.size(); ++s) {
        if (!file.have[s]) tasks.push_back({f, s});
      }
    }
    // Names taken back or forgotten above: a run killed before its first part knows them.
    Keep(false);
  }
  for (const TServer& server : settings.Servers) {
    if (tasks.empty() || aborted_) break;
    tasks = RunServer(server, std::move(tasks), settings);
  }
  Finish();
  return !aborted_;
}

void TNzbFetch::Abort() {
  aborted_ = true;
  std::lock_guard<std::mutex> lock(lock_);
  for (TNntpClient* client : live_) client->Abort();
}

std::vector<TNzbFetch::TTask> TNzbFetch::RunServer(const TServer& server, std::vector<TTask> tasks,
                                                   const TSettings& settings) {
  std::vector<TTask> left;
  const size_t count = std::min(static_cast<size_t>(std::max(server.Connections, 1)), tasks.size());
  // Taken from the end: the list runs backwards so the first segments come first.
  std::reverse(tasks.begin(), tasks.end());
  std::vector<std::thread> workers;
  for (size_t i = 0; i < count; ++i)
    workers.emplace_back([&] { Worker(server, tasks, left, settings); });
  for (std::thread& worker : workers) worker.join();
  // What no worker took (they all gave up on the server) goes on as it is.
  left.insert(left.end(), tasks.rbegin(), tasks.rend());
  std::sort(left.begin(), left.end(), [](const TTask& a, const TTask& b) {
    return a.file != b.file ? a.file < b.file : a.segment < b.segment;
  });
  return left;
}

void TNzbFetch::Worker(const TServer& server, std::vector<TTask>& tasks, std::vector<TTask>& left,
                       const TSettings& settings) {
  const std::string key =
      server.Entry.Address + ":" + std::to_string(server.Entry.Port) + ":" + server.Entry.User;
  const bool taken = TServerSlots::Instance().Take(key, std::max(server.Connections, 1), [&] {
    std::lock_guard<std::mutex> lock(lock_);
    return tasks.empty() || aborted_;
  });
  if (!taken) return;
  std::unique_ptr<TNntpClient> client;
  int failuresInARow = 0;
  for (;;) {
    TTask task{};
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (tasks.empty() || aborted_) break;
      task = tasks.back();
      tasks.pop_back();
    }
    bool done = false;
    bool lacking = false;
    std::string why;
    for (int attempt = 0; attempt < settings.Attempts && !done && !lacking && !aborted_;
         ++attempt) {
      try {
        if (!client || !client->IsOpen()) {
          auto fresh = std::make_unique<TNntpClient>();
          fresh->Host = server.Entry.Address;
          fresh->Port = server.Entry.Port;
          fresh->Tls = server.Entry.Tls;
          fresh->User = server.Entry.User;
          fresh->Password = server.Entry.Pass;
          fresh->ReadTimeout = settings.TimeoutMs;
          std::lock_guard<std::mutex> lock(lock_);
          if (client) live_.erase(std::find(live_.begin(), live_.end(), client.get()));
          client = std::move(fresh);
          live_.push_back(client.get());
          if (aborted_) client->Abort();
        }
        if (!client->IsOpen()) client->Connect();
        why = Fetch(*client, task, lacking);
        done = why.empty() && !lacking;
        // A part that does not check may be the server's fault: asked again on a new connection.
        if (!done && !lacking) client->Abort();
      } catch (const EHopelessError& e) {
        why = e.what();
        failuresInARow = settings.Attempts;
        break;
      } catch (const std::exception& e) {
        why = e.what();
        if (client) client->Abort();
      }
    }
    failuresInARow = done || lacking ? 0 : failuresInARow + 1;
    std::lock_guard<std::mutex> lock(lock_);
    if (!done) {
      left.push_back(task);
      files_[task.file].error = server.Entry.Address + ": " + why;
    }
    // A server that keeps failing gets no more of the work: the next one may have it.
    if (failuresInARow >= settings.Attempts) break;
  }
  if (client) {
    client->Quit();
    std::lock_guard<std::mutex> lock(lock_);
    live_.erase(std::find(live_.begin(), live_.end(), client.get()));
  }
  TServerSlots::Instance().Give(key);
}

std::string TNzbFetch::Fetch(TNntpClient& client, const TTask& task, bool& lacking) {
  const TNzbSegment& wanted = entries_[task.file].Segments[task.segment];
  TYencSegment segment;
  if (!client.FetchBodyById(wanted.MessageId, [&](const char* data, size_t size) {
        segment.Feed(data, size);
        if (OnReceived) OnReceived(size);
      })) {
    lacking = true;
    return "segment " + std::to_string(wanted.Number) + ": " +
           std::to_string(client.LastReplyCode()) + " " + client.LastReplyText();
  }
  const std::string why = segment.Finish();
  if (!why.empty()) return "segment " + std::to_string(wanted.Number) + ": " + why;
  Write(task, segment);
  return {};
}

void TNzbFetch::Write(const TTask& task, const TYencSegment& segment) {
  const int64_t segments = static_cast<int64_t>(entries_[task.file].Segments.size());
  // A part must lie inside the file its header names (or, without a size, within reach).
  const int64_t limit =
      segment.FileSize() >= 0 ? segment.FileSize() : segments * TYencSegment::kMaxPartBytes;
  if (segment.Offset() < 0 || segment.Offset() + static_cast<int64_t>(segment.Size()) > limit)
    throw ENetError("yEnc part outside its file");
  int fd;
  {
    std::lock_guard<std::mutex> lock(lock_);
    fd = OpenFile(task.file, segment.Name(), segment.FileSize());
  }
  const uint8_t* data = segment.Data();
  size_t size = segment.Size();
  int64_t offset = segment.Offset();
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::system_error error(errno, std::generic_category(), files_[task.file].path);
      // A full disk ends the whole run; what was written stays counted.
      Abort();
      std::lock_guard<std::mutex> lock(lock_);
      files_[task.file].error = error.what();
      throw EHopelessError(error.what());
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  std::lock_guard<std::mutex> lock(lock_);
  TFile& file = files_[task.file];
  file.have[task.segment] = true;
  file.bytes += static_cast<int64_t>(segment.Size());
  file.parts[task.segment] = {segment.Offset(), static_cast<int64_t>(segment.Size()), segment.Crc(),
                              segment.FileCrc()};
  if (segment.FileSize() >= 0) file.declaredSize = segment.FileSize();
  Keep(false);
}

void TNzbFetch::RefuseLinkedFolder() const {
  // The folder is named after the NZB, below the user's: a link put there leads nowhere.
  const std::string folder =
      outputDir_.ends_with('/') ? outputDir_.substr(0, outputDir_.size() - 1) : outputDir_;
  bool made = false;
  if (folder.empty() || platform::MakeFoldersBelow(DirectoryPart(folder), folder, made)) return;
  const int error = errno;
  throw std::system_error(error, std::generic_category(),
                          error == ELOOP ? "a symbolic link stands at " + folder : folder);
}

int TNzbFetch::OpenFile(size_t index, const std::string& yencName, int64_t size) {
  TFile& file = files_[index];
  if (file.fd >= 0) return file.fd;
  if (file.intended.empty()) {
    RefuseLinkedFolder();
    std::string name = entries_[index].QuotedName();
    if (name.empty()) name = yencName;
    if (name.empty()) name = "file " + std::to_string(index + 1);
    // Never over a file that is already there.
    file.intended = TBinaryOutputPath::Create(outputDir_, TBinaryOutputPath::CleanName(name), true);
    file.path = file.intended;
    Keep(false);
  }
  fs::create_directories(DirectoryPart(file.path));
  // The file made for it (or kept from an earlier run), never a link put in its place since.
  file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file.fd < 0) throw std::system_error(errno, std::generic_category(), file.path);
  // The whole size at once: parts land at their offsets in any order.
  struct stat info {};
  if (size > 0 && ::fstat(file.fd, &info) == 0 && info.st_size < size)
    (void)::ftruncate(file.fd, size);
  return file.fd;
}

void TNzbFetch::Finish() {
  std::lock_guard<std::mutex> lock(lock_);
  for (TFile& file : files_) {
    if (file.fd >= 0) {
      ::close(file.fd);
      file.fd = -1;
    }
    bool missing = std::find(file.have.begin(), file.have.end(), false) != file.have.end();
    if (!missing && !aborted_ && !file.path.empty()) {
      file.error = Verify(file);
      // Every part checked but the whole does not: all of it is asked for again next time.
      if (!file.error.empty()) {
        file.have.assign(file.have.size(), false);
        missing = true;
      }
    }
    if (missing && !aborted_ && !file.path.empty() && file.path == file.intended)
      file.path = TBinaryOutputPath::MarkIncomplete(file.intended);
  }
  Keep(true);
}

std::string TNzbFetch::Verify(const TFile& file) const {
  uint32_t crc = 0;
  int64_t size = 0;
  if (file.resumed) {
    std::ifstream in(file.path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount()) {
      crc = TCrc32::Update(crc, buffer.data(), static_cast<size_t>(in.gcount()));
      size += in.gcount();
    }
  } else {
    // The parts in file order, each starting where the one before ended.
    std::vector<TPart> parts = file.parts;
    std::sort(parts.begin(), parts.end(),
              [](const TPart& a, const TPart& b) { return a.offset < b.offset; });
    for (const TPart& part : parts) {
      if (part.offset != size) return "the parts do not cover the file";
      crc = TCrc32::Combine(crc, part.crc, static_cast<uint64_t>(part.size));
      size += part.size;
    }
  }
  if (file.declaredSize >= 0 && size != file.declaredSize)
    return "size " + std::to_string(size) + " instead of " + std::to_string(file.declaredSize);
  // Every trailer that gives the file's CRC must agree with it.
  for (const TPart& part : file.parts) {
    if (part.fileCrc && *part.fileCrc != crc) return "file CRC mismatch";
  }
  return {};
}

std::vector<TNzbFetch::TFileState> TNzbFetch::Files() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<TFileState> states;
  for (const TFile& file : files_) {
    TFileState state;
    state.Path = file.path;
    state.Bytes = file.bytes;
    state.DeclaredSize = file.declaredSize;
    state.Segments = static_cast<int>(file.have.size());
    state.Missing = static_cast<int>(std::count(file.have.begin(), file.have.end(), false));
    state.Error = file.error;
    states.push_back(state);
  }
  return states;
}
