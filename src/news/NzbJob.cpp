#include "news/NzbJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "core/StrUtils.h"
#include "engine/ClassDownload.h"
#include "net/NetError.h"
#include "net/NntpClient.h"
#include "news/BinaryOutputPath.h"
#include "news/Crc32.h"
#include "news/YencSegment.h"
#include "platform/MoveNoReplace.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStateSuffix = ".state";

// "1-3,5": the numbers of the segments not had.
std::string MissingRanges(const TNzbEntry& entry, const std::vector<bool>& have) {
  std::string out;
  for (size_t i = 0; i < have.size();) {
    if (have[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < have.size() && !have[j + 1] &&
           entry.Segments[j + 1].Number == entry.Segments[j].Number + 1)
      ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(entry.Segments[i].Number);
    if (j > i) out += "-" + std::to_string(entry.Segments[j].Number);
    i = j + 1;
  }
  return out;
}

void MarkMissing(const TNzbEntry& entry, const std::string& ranges, std::vector<bool>& have) {
  have.assign(entry.Segments.size(), true);
  std::stringstream list(ranges);
  std::string range;
  while (std::getline(list, range, ',')) {
    const size_t dash = range.find('-');
    const int first = std::atoi(range.c_str());
    const int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
    for (size_t i = 0; i < entry.Segments.size(); ++i) {
      if (entry.Segments[i].Number >= first && entry.Segments[i].Number <= last) have[i] = false;
    }
  }
}

}  // namespace

TNzbJob::TNzbJob(std::string statePath, std::string nzbPath, std::string outputDir, TNzbFile nzb)
    : statePath_(std::move(statePath)),
      nzbPath_(std::move(nzbPath)),
      outputDir_(std::move(outputDir)),
      nzb_(std::move(nzb)) {
  name_ = FileNamePart(nzbPath_);
  files_.resize(nzb_.Files.size());
  for (size_t i = 0; i < files_.size(); ++i)
    files_[i].have.assign(nzb_.Files[i].Segments.size(), false);
}

TNzbJob::~TNzbJob() {
  for (TFile& file : files_) {
    if (file.fd >= 0) ::close(file.fd);
  }
}

std::unique_ptr<TNzbJob> TNzbJob::Create(const std::string& nzbPath, const std::string& spoolDir,
                                         const std::string& downloadDir) {
  TNzbFile nzb = TNzbFile::Load(nzbPath);
  std::string base = FileNamePart(nzbPath);
  if (base.size() > 4 && LowerCase(base.substr(base.size() - 4)) == ".nzb")
    base.resize(base.size() - 4);
  base = TBinaryOutputPath::CleanName(base);
  const std::string dir = spoolDir + "nzb/";
  std::error_code error;
  fs::create_directories(dir, error);
  std::string copy = dir + base + ".nzb";
  for (int n = 1; fs::exists(copy) || fs::exists(copy + kStateSuffix); ++n)
    copy = dir + base + " (" + std::to_string(n) + ").nzb";
  fs::copy_file(nzbPath, copy, error);
  if (error) throw ENzbError("cannot copy " + nzbPath + " into the spool: " + error.message());
  std::string output = downloadDir;
  if (output.empty() || output.back() != '/') output += '/';
  std::unique_ptr<TNzbJob> job(
      new TNzbJob(copy + kStateSuffix, copy, output + base + "/", std::move(nzb)));
  std::lock_guard<std::mutex> lock(job->lock_);
  job->SaveState();
  return job;
}

std::vector<std::unique_ptr<TNzbJob>> TNzbJob::Pending(const std::string& spoolDir) {
  std::vector<std::unique_ptr<TNzbJob>> jobs;
  std::error_code error;
  std::vector<std::string> states;
  for (const auto& item : fs::directory_iterator(spoolDir + "nzb/", error)) {
    const std::string path = item.path().string();
    if (path.ends_with(std::string(".nzb") + kStateSuffix)) states.push_back(path);
  }
  std::sort(states.begin(), states.end());
  for (const std::string& state : states) {
    const std::string copy = state.substr(0, state.size() - std::string(kStateSuffix).size());
    try {
      std::unique_ptr<TNzbJob> job(new TNzbJob(state, copy, "", TNzbFile::Load(copy)));
      job->LoadState();
      if (!job->outputDir_.empty()) jobs.push_back(std::move(job));
    } catch (const ENzbError&) {
      // A copy that no longer reads cannot be resumed; it stays for the user to see.
    }
  }
  return jobs;
}

// ---------------------------------------------------------------- the state in the spool

void TNzbJob::SaveState() {
  std::string text = "dir\t" + outputDir_ + "\n";
  for (size_t i = 0; i < files_.size(); ++i) {
    text += "file\t" + std::to_string(i) + "\t" + MissingRanges(nzb_.Files[i], files_[i].have) +
            "\t" + files_[i].intended + "\t" + files_[i].path + "\n";
  }
  // Whole or not at all: a run killed while writing keeps the state before.
  const std::string temporary = statePath_ + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return;
  }
  std::rename(temporary.c_str(), statePath_.c_str());
}

void TNzbJob::LoadState() {
  std::ifstream in(statePath_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() == 2 && fields[0] == "dir") outputDir_ = fields[1];
    if (fields.size() < 3 || fields[0] != "file") continue;
    const size_t index = static_cast<size_t>(std::atoi(fields[1].c_str()));
    if (index >= files_.size()) continue;
    MarkMissing(nzb_.Files[index], fields[2], files_[index].have);
    if (fields.size() > 3) files_[index].intended = fields[3];
    if (fields.size() > 4) files_[index].path = fields[4];
  }
}

// ---------------------------------------------------------------- running

bool TNzbJob::Run(const TSettings& settings) {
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
  }
  for (const TServer& server : settings.Servers) {
    if (tasks.empty() || aborted_) break;
    tasks = RunServer(server, std::move(tasks), settings);
  }
  Finish();
  return !aborted_;
}

void TNzbJob::Abort() {
  aborted_ = true;
  std::lock_guard<std::mutex> lock(lock_);
  for (TNntpClient* client : live_) client->Abort();
}

std::vector<TNzbJob::TTask> TNzbJob::RunServer(const TServer& server, std::vector<TTask> tasks,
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

void TNzbJob::Worker(const TServer& server, std::vector<TTask>& tasks, std::vector<TTask>& left,
                     const TSettings& settings) {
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
}

std::string TNzbJob::Fetch(TNntpClient& client, const TTask& task, bool& lacking) {
  const TNzbSegment& wanted = nzb_.Files[task.file].Segments[task.segment];
  TYencSegment segment;
  if (!client.FetchBodyById(wanted.MessageId,
                            [&](const char* data, size_t size) { segment.Feed(data, size); })) {
    lacking = true;
    return "segment " + std::to_string(wanted.Number) + ": " +
           std::to_string(client.LastReplyCode()) + " " + client.LastReplyText();
  }
  const std::string why = segment.Finish();
  if (!why.empty()) return "segment " + std::to_string(wanted.Number) + ": " + why;
  Write(task, segment);
  return {};
}

void TNzbJob::Write(const TTask& task, const TYencSegment& segment) {
  const int64_t segments = static_cast<int64_t>(nzb_.Files[task.file].Segments.size());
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
  SaveState();
}

int TNzbJob::OpenFile(size_t index, const std::string& yencName, int64_t size) {
  TFile& file = files_[index];
  if (file.fd >= 0) return file.fd;
  if (file.intended.empty()) {
    std::string name = nzb_.Files[index].QuotedName();
    if (name.empty()) name = yencName;
    if (name.empty()) name = "file " + std::to_string(index + 1);
    // Never over a file that is already there.
    file.intended = TBinaryOutputPath::Create(outputDir_, TBinaryOutputPath::CleanName(name), true);
    file.path = file.intended;
    SaveState();
  }
  fs::create_directories(DirectoryPart(file.path));
  file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file.fd < 0) throw std::system_error(errno, std::generic_category(), file.path);
  // The whole size at once: parts land at their offsets in any order.
  struct stat info {};
  if (size > 0 && ::fstat(file.fd, &info) == 0 && info.st_size < size)
    (void)::ftruncate(file.fd, size);
  return file.fd;
}

void TNzbJob::Finish() {
  std::lock_guard<std::mutex> lock(lock_);
  bool whole = true;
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
    whole &= !missing;
    if (missing && !aborted_ && !file.path.empty() && file.path == file.intended)
      file.path = TBinaryOutputPath::MarkIncomplete(file.intended);
  }
  if (whole) {
    std::remove(statePath_.c_str());
  } else {
    SaveState();
  }
}

std::string TNzbJob::Verify(const TFile& file) const {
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

std::vector<TNzbJob::TFileState> TNzbJob::Files() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<TFileState> states;
  for (const TFile& file : files_) {
    TFileState state;
    state.Path = file.path;
    state.Bytes = file.bytes;
    state.Segments = static_cast<int>(file.have.size());
    state.Missing = static_cast<int>(std::count(file.have.begin(), file.have.end(), false));
    state.Error = file.error;
    states.push_back(state);
  }
  return states;
}
