#include "engine/ClassDownload.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "core/TextVars.h"
#include "core/UrlPasswords.h"
#include "core/XuXml.h"
#include "engine/ClassCatSucker.h"
#include "engine/ClassDownThread.h"
#include "engine/ClassUtils.h"
#include "engine/FileChecks.h"
#include "platform/DemangledName.h"
#include "platform/MoveNoReplace.h"
#include "platform/NoFollowPath.h"
#include "project/ClassProject.h"

namespace fs = std::filesystem;

namespace {

// The word of a download's one end line: a cancelled or failed download never says finished.
const std::string& EndMessage(uint8_t status) {
  if (status == dsFailed) return Msg().LogDownFailed;
  if (status == dsCancelled) return Msg().LogDownCancel;
  return Msg().LogDownEnd;
}

}  // namespace

std::string CopyName(const std::string& dir, int n, const std::string& name) {
  return dir + FormatD(Msg().CopyOf, n) + name;
}

bool IsNameOrCopyOf(const std::string& fileName, const std::string& name) {
  if (fileName == name) return true;
  const std::string& pattern = Msg().CopyOf;
  const auto number = pattern.find("%d");
  if (number == std::string::npos) return false;
  const std::string before = pattern.substr(0, number);
  const std::string after = pattern.substr(number + 2) + name;
  if (fileName.size() <= before.size() + after.size() || fileName.rfind(before, 0) != 0 ||
      fileName.compare(fileName.size() - after.size(), after.size(), after) != 0) {
    return false;
  }
  const std::string digits =
      fileName.substr(before.size(), fileName.size() - before.size() - after.size());
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

const char* StatusWord(uint8_t status) {
  switch (status) {
    case dsWaiting:
      return "waiting";
    case dsActive:
      return "downloading";
    case dsPaused:
      return "paused";
    case dsDone:
      return "done";
    case dsCancelled:
      return "cancelled";
    case dsFailed:
      return "failed";
    default:
      return "";
  }
}

std::string FileNamePart(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NameTaken(const std::string& path) {
  return FileExists(path) || FileExists(path + TSDownload::kPartSuffix);
}

std::string DirectoryPart(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

TSDownload::TSDownload() : Id(std::to_string(Sucker()->NextId())), RemoteDate(Now()) {}

TSDownload::~TSDownload() = default;

uint16_t TSDownload::NextPriority(uint16_t priority) {
  switch (priority) {
    case prIdle:
      return prBelowNormal;
    case prBelowNormal:
      return prNormal;
    case prNormal:
      return prAboveNormal;
    case prAboveNormal:
      return prTopMost;
    default:
      return priority;
  }
}

// ---------------------------------------------------------------- notices

void TSDownload::Changed() {
  if (updating_) return;
  updating_ = true;
  Sucker()->DownloadChanged(*this);
  updating_ = false;
}

void TSDownload::EndUpdate() {
  updating_ = false;
  Changed();
}

void TSDownload::SetName(const std::string& name) {
  Name = name;
  Changed();
}

void TSDownload::SetResumable(bool resumable) {
  Resumable = resumable;
  Changed();
}

void TSDownload::SetPriority(uint16_t priority) {
  Priority = priority;
  Sucker()->DownloadChanged(*this);
}

// ---------------------------------------------------------------- URL and file

void TSDownload::SetUrl(const std::string& url) {
  if (url == Url) return;
  Name = FileNamePart(Filename.empty() ? UrlToFile(url) : Filename);
  Url = url;
  Changed();
}

void TSDownload::SetProject(TSProject* project) {
  Project = project;
  ProjectId = project ? project->Id : 0;
  if (project) {
    Login = project->Username;
    Password = project->Password;
  }
  Filename.clear();
  Filename = project ? project->LocalNameFor(Url) : UrlToFile(Url);
  Changed();
}

std::string TSDownload::UrlToFile(const std::string&) {
  return {};
}

std::string TSDownload::GetServerUrl() const {
  int slashes = 0;
  for (size_t i = 0; i < Url.size(); ++i) {
    if ((Url[i] == '/' || Url[i] == '\\') && ++slashes == 3) return Url.substr(0, i + 1);
  }
  return Url + "/";
}

std::string TSDownload::GetBaseUrl() const {
  const std::string text = TSUtils::UrlWithoutQuery(Url);
  // Only a scheme and host (the slashes of "https://" reach past position 7): its root.
  if (TSUtils::IsSchemeAndHostOnly(text)) return text + "/";
  if (Size < 1) {
    const auto a = text.find_last_of("/\\");
    const auto mark = text.find_last_of(".:?;");
    if (a != std::string::npos && mark != std::string::npos && a < mark && a + 1 > 7) {
      return text.substr(0, a);
    }
    if (a != std::string::npos && a + 1 == text.size()) return text;
    return text + "/";
  }
  const auto a = text.rfind('/');
  if (a == std::string::npos || a + 1 < 8) return text + "/";
  return text.substr(0, a + 1);
}

// ---------------------------------------------------------------- size, progress, speed

int TSDownload::GetPercent() const {
  if (Size == 0) return 0;
  const auto percent =
      std::llround(static_cast<double>(Progress) / static_cast<double>(Size) * 100);
  return static_cast<int>(std::min<long long>(percent, 100));
}

uint32_t TSDownload::GetSpeed() const {
  return Status == dsActive ? Speed : 0;
}

void TSDownload::SetSize(int64_t bytes) {
  if (bytes == Size) return;
  Sucker()->Log("Size for : " + Url + " is " + std::to_string(bytes), true);
  Size = bytes < 0 ? 0 : bytes;
  Changed();
  // Only while it runs: the size an ended download takes from its bytes judges nothing.
  if (Project && Status == dsActive && !Project->SizeAccepted(Size, this)) {
    Sucker()->Log("Size refused by the project: " + Url, true);
    SetStatus(dsCancelled);
  }
}

void TSDownload::SetProgress(int64_t bytes) {
  if (bytes == Progress) return;
  const int64_t increment = bytes - Progress;
  Progress = bytes;
  if (increment < 0) return;
  speed_.Add(increment);
  Speed = static_cast<uint32_t>(speed_.Speed());
  Sucker()->DownloadChanged(*this);
}

void TSDownload::AddProgress(int64_t delta) {
  SetProgress(Progress + delta);
  Sucker()->AddTransferred(delta);
  if (!Project) return;
  Project->AddProgress(delta);
  // A reply without a size is held to the project's largest file as it arrives.
  if (Status == dsActive && Size == 0 && Project->SizeExceeded(Progress)) {
    Sucker()->Log("Size refused by the project: " + Url, true);
    SetStatus(dsCancelled);
  }
}

std::string TSDownload::GetTimeLeft() {
  const Clock::time_point now = Clock::now();
  if (timeLeftTime_ != Clock::time_point{} &&
      now - timeLeftTime_ < std::chrono::milliseconds(500)) {
    return timeLeftText_;
  }
  std::string text;
  const uint32_t speed = GetSpeed();
  if (Size != 0 && speed != 0) {
    int64_t s = (Size - Progress) / speed;
    if (s > 30 && lastTimeLeft_ > 0 &&
        std::abs(static_cast<double>(s - lastTimeLeft_)) / static_cast<double>(s) < 0.2) {
      s = lastTimeLeft_ - 1;
    }
    if (s < 0) s = 0;
    lastTimeLeft_ = static_cast<int32_t>(std::min<int64_t>(s, INT32_MAX));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2lldh%.2lldm%.2llds", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    text = buffer;
  }
  timeLeftText_ = text;
  timeLeftTime_ = now;
  return text;
}

void TSDownload::SetRemoteDate(double date) {
  RemoteDate = date;
  if (UpdateReference != 0) {
    // Nothing newer than the user's copy: it stays as it is.
    if (date <= UpdateReference) {
      SetStatus(dsCancelled);
      return;
    }
    updateNewer_ = true;
  }
  if (Sucker()->Options.RetrieveDate) {
    const std::string path = FileExists(PartPath()) ? PartPath() : Filename;
    bool set = Output && Output->IsOpen() ? Output->SetTime(date) : SetFileTime(path, date);
    if (!set) SetFileTime(path, date);
  }
  if (Project && Status == dsActive && !Project->DateAccepted(date)) {
    Sucker()->Log("Date refused by the project: " + Url, true);
    SetStatus(dsCancelled);
  }
}

// ---------------------------------------------------------------- starting

void TSDownload::Start() {
  TSucker& sucker = *Sucker();
  sucker.LogDownload(Msg().LogDownload, *this);
  if (!Resumable) SetProgress(0);
  Filename = Trim(Filename);
  if (Filename.empty()) Filename = UrlToFile(Url);
  if (!IsNews()) Name = FileNamePart(Filename);
  EnsureDirectory();
}

void TSDownload::EnsureDirectory() {
  TSucker& sucker = *Sucker();
  auto dirOk = [&](const std::string& path) {
    if (path.empty()) return false;
    const std::string dir = DirectoryPart(path);
    if (dir.empty()) return false;
    bool made = false;
    if (Project && path == Filename) {
      made = Project->MakeDirectory(dir);
    } else {
      std::error_code ec;
      fs::create_directories(dir, ec);
      made = !ec && fs::is_directory(dir);
    }
    if (!made) {
      sucker.Log(Msg().LogDirFailed + dir);
      return false;
    }
    return true;
  };
  if (dirOk(Filename)) return;
  // The record's folder may be gone (an unplugged disk): the download directory takes the file.
  const std::string fallback = sucker.DownloadDir() + FileNamePart(Filename);
  Filename = dirOk(fallback) ? fallback : TSUtils::TempFileName();
}

std::string TSDownload::NextCopyName(int& n) {
  TSucker& sucker = *Sucker();
  const bool avoid = sucker.Options.AvoidCollisions;
  sucker.Options.AvoidCollisions = false;
  std::string path;
  try {
    path = UrlToFile(Url);
  } catch (...) {
    sucker.Options.AvoidCollisions = avoid;
    throw;
  }
  sucker.Options.AvoidCollisions = avoid;
  const std::string dir = DirectoryPart(path);
  const std::string name = FileNamePart(path);
  while (NameTaken(CopyName(dir, n + 1, name))) ++n;
  return CopyName(dir, n + 1, name);
}

std::string TSDownload::OutputFolder() const {
  return Project ? Project->SavePath : DirectoryPart(Filename);
}

void TSDownload::OpenOutput() {
  TSucker& sucker = *Sucker();
  sucker.Log("DOWNLOAD Open Output for: " + Url + " as " + Filename, true);
  if (IsNews()) FileClaimed = true;
  const std::string first = Filename;
  Output->Close();
  AdoptOldPartial();
  // The name goes on record before the file exists: after a kill the record finds its own file
  // again instead of taking it for someone else's. A project's records are in its own file,
  // not in the lists.
  const auto create = [&] {
    if (!Project) sucker.SaveNow();
    try {
      Output->Open(OutputFolder(), PartPath(), TSOutputFile::TOpenMode::Create);
    } catch (const std::system_error& e) {
      // The folder is made when it is missing (never made, or removed since).
      if (e.code() != std::errc::no_such_file_or_directory || DirectoryPart(Filename).empty()) {
        throw;
      }
      bool made = false;
      platform::MakeFoldersBelow(OutputFolder(), DirectoryPart(Filename), made);
      Output->Open(OutputFolder(), PartPath(), TSOutputFile::TOpenMode::Create);
    }
  };
  for (int n = 0; n < 200; ++n) {
    try {
      // A file under the final name is judged when the download is done; a record that owns
      // the name (FileClaimed) goes on with its own partial file.
      const bool existed = FileExists(PartPath());
      if (existed && IsLink(PartPath())) {
        sucker.Log("DOWNLOAD A symbolic link stands at " + PartPath() + ": another name is taken");
        Filename = NextCopyName(n);
      } else if (NameTaken(Filename) && sucker.Options.AvoidCollisions && !FileClaimed) {
        Filename = NextCopyName(n);
      } else if (existed && FileReadOnly(PartPath())) {
        Filename = CopyName(DirectoryPart(first), n + 1, FileNamePart(first));
      }
      try {
        if (FileExists(PartPath())) {
          // The record's own file resumes; any other is written over from its start, so none
          // of its old bytes stays behind a shorter download.
          Output->Open(
              OutputFolder(), PartPath(),
              FileClaimed ? TSOutputFile::TOpenMode::Resume : TSOutputFile::TOpenMode::Replace);
          if (!FileClaimed) Progress = 0;
        } else {
          create();
          Progress = 0;
        }
        break;
      } catch (const std::system_error& e) {
        // A name someone took meanwhile, or a link or other non-file put there: the next copy
        // name. A folder on the way that cannot be used goes to the plain name below.
        const bool taken =
            e.code() == std::errc::file_exists ||
            (e.code() == std::errc::too_many_symbolic_link_levels && IsLink(PartPath()));
        if (!existed && !taken) throw;
        Filename = NextCopyName(n);
      }
    } catch (...) {
      // The name itself is unusable here: fall back to a plain name made of the time.
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(time(nullptr)));
      Filename = sucker.DownloadDir() + stamp;
    }
  }
  if (!IsNews()) Name = FileNamePart(Filename);
  FileClaimed = true;
  sucker.Log("DOWNLOAD Output Opened for: " + Url + " as " + PartPath(), true);
}

void TSDownload::AdoptOldPartial() {
  // The user's own copy of a Check for Update record stays where it is.
  if (!partNamed_ && FileClaimed && UpdateReference == 0 && !FileExists(PartPath()) &&
      FileExists(Filename) && !IsLink(Filename)) {
    if (platform::RenameNoReplace(Filename, PartPath()) == platform::RenameResult::Moved) {
      Sucker()->Log("DOWNLOAD Partial file of an earlier version moved to " + PartPath(), true);
    }
  }
  partNamed_ = true;
}

bool TSDownload::PublishFile() {
  const std::string part = PartPath();
  // Nothing was written (a directory listing, a redirect): nothing to name.
  if (!FileExists(part)) return true;
  const int64_t length = FileLength(part);
  const auto fail = [&](const std::string& why) {
    ErrorText = why;
    Sucker()->Log("DOWNLOAD " + Url + ": " + why);
    SetStatus(dsFailed);
    return false;
  };
  if (Size > 0 && length != Size) {
    return fail("size differs: " + std::to_string(length) + " of " + std::to_string(Size) +
                " bytes");
  }
  // An update replaces the copy it was asked to check, a project owns the names of its site,
  // and a user who turned collisions off asked for files to be written over (a link in the
  // folder stays: it is the user's, not a file of ours).
  if (UpdateReference != 0 || Project ||
      (!Sucker()->Options.AvoidCollisions && !IsLink(Filename))) {
    if (std::rename(part.c_str(), Filename.c_str()) == 0) return true;
    return fail("cannot name the file " + Filename + ": " + std::strerror(errno));
  }
  const std::string dir = DirectoryPart(Filename);
  const std::string name = FileNamePart(Filename);
  for (int n = 0; n < 10000; ++n) {
    const std::string target = n == 0 ? Filename : CopyName(dir, n, name);
    // Another download's partial file holds that copy name.
    if (n > 0 && FileExists(target + kPartSuffix)) continue;
    switch (platform::RenameNoReplace(part, target)) {
      case platform::RenameResult::Moved:
        if (target != Filename) {
          Sucker()->Log("DOWNLOAD " + Filename + " appeared meanwhile: saved as " + target);
          Filename = target;
          if (!IsNews()) SetName(FileNamePart(target));
        }
        return true;
      case platform::RenameResult::Exists:
        continue;
      default:
        return fail("cannot name the file " + target + ": " + std::strerror(errno));
    }
  }
  return fail("no free name for " + Filename);
}

bool TSDownload::PublishedBeforeTheStop() {
  // A record's name was free when it was given and only the finished file takes it, so a
  // file standing there while the partial file is gone is the one it named. The list may not
  // know the size yet: a small file ends before the next save; then it knew no byte either.
  if (!FileClaimed || !partNamed_ || UpdateReference != 0 || Project || FileExists(PartPath()) ||
      IsLink(Filename) || !FileExists(Filename)) {
    return false;
  }
  const int64_t length = FileLength(Filename);
  if (Size > 0 ? length != Size : Progress > 0 || !Parts.empty()) return false;
  Sucker()->Log("DOWNLOAD " + Filename + " was finished before the stop", true);
  Parts.clear();
  SetSize(length);
  SetProgress(length);
  return true;
}

void TSDownload::DeletePartFile() {
  if (Output) Output->Close();
  if (FileExists(PartPath())) ::unlink(PartPath().c_str());
}

// ---------------------------------------------------------------- writing

TSDownload::TClaim TSDownload::Claim() const {
  return {Parts, Progress, Output->Opening()};
}

void TSDownload::Advance(TSPart& part, int64_t bytes) {
  part.Start += bytes;
  part.Length -= bytes;
  AddProgress(bytes);
}

void TSDownload::Rewind(TSPart& part, int64_t bytes) {
  part.Start -= bytes;
  part.Length += bytes;
  AddProgress(-bytes);
}

bool TSDownload::SizeOutput(int64_t size) {
  if (!Output->IsOpen() || Output->Length() <= size) return true;
  try {
    Output->Resize(size);
    return true;
  } catch (const std::system_error& e) {
    FailOnFile(e);
    return false;
  }
}

bool TSDownload::CutOutputToDownload() {
  // A preallocated file, or one written over, may hold more: the file is exactly the download.
  return SizeOutput(Size > 0 ? Size : Progress);
}

void TSDownload::FailOnFile(const std::system_error& error) {
  // Retrying cannot help until the user frees space or fixes the disk: stop at once.
  Sucker()->Log("DOWNLOAD Write: " + std::string(error.what()));
  ErrorText = error.code().message();
  SetStatus(dsFailed);
}

void TSDownload::NoteRetry(int retry, int limit, int waitSeconds, const std::string& reason) {
  if (retry == 0) {
    NextRetry = 0;
  } else {
    // Parts retry on their own: the record shows the furthest along.
    RetryCount = std::max(RetryCount, retry);
    RetryLimit = limit;
    RetryWait = waitSeconds;
    NextRetry = Now() + waitSeconds / 86400.0;
    ErrorText = reason;
    std::string line = Msg().LogRetry;
    line = ReplaceVar(line, "%retry%", std::to_string(retry));
    line = ReplaceVar(line, "%count%", std::to_string(limit));
    line = ReplaceVar(line, "%wait%", std::to_string(waitSeconds));
    line = ReplaceVar(line, "%reason%", reason);
    Sucker()->Log(ReplaceVar(line, "%url%", MaskUrlPasswords(Url)));
  }
  Changed();
}

void TSDownload::Stop() {
  Speed = 0;
  speed_.Stop();
  try {
    StopThreads();
    if (Output) Output->Close();
  } catch (...) {
  }
}

// ---------------------------------------------------------------- status machine

void TSDownload::SetStatus(uint8_t status) {
  TSucker& sucker = *Sucker();
  try {
    if (status != Status) {
      const uint8_t old = Status;
      Status = status;
      NextRetry = 0;
      // A new run: its retries count from none.
      if (status == dsActive) RetryCount = RetryLimit = RetryWait = 0;
      const bool leaving =
          status == dsWaiting || status == dsPaused || status == dsCancelled || status == dsFailed;
      if (leaving && old == dsActive) {
        Stop();
        Scheduler().Uncount(*this);
        // A download that wrote nothing leaves no file; what arrived stays in the partial
        // file, which only this record ever writes.
        if (Progress == 0) DeletePartFile();
      }
      if (status == dsFailed) {
        sucker.Hint(ReplaceVar(Msg().HintFailed, "%url%", Url));
        if (!Project || !sucker.Options.ProjectSound) sucker.PlaySound("DownFailed");
      }
      const bool ended = status == dsDone || status == dsCancelled || status == dsFailed;
      if (ended && Size == 0) SetSize(Progress);
      // A failed record the user removes has told its end already.
      const bool endedBefore = old == dsDone || old == dsCancelled || old == dsFailed;
      if (ended && !endedBefore) {
        // The normal log says why, whatever the protocol: the detail log is usually off.
        sucker.LogDownload(EndMessage(status), *this, status == dsFailed ? ErrorText : "");
      }
      if (Project) {
        // The project takes an ended record back: the notice goes first, while it is listed.
        sucker.DownloadChanged(*this);
        Project->DownloadStatusChanged(*this, old);
        if (ended) {
          sucker.MinimizeWhenDone();
          sucker.KickSchedulers();
        }
      } else {
        if (ended) EndStatus();
        sucker.DownloadChanged(*this);
        // The lists changed; a project's records are saved with the project.
        sucker.SaveSoon();
      }
    }
  } catch (const std::exception& e) {
    sucker.Log("DOWN STATUS: " + platform::DemangledName(typeid(e)) + ": " + e.what(), true);
  }
}

void TSDownload::EndStatus() {
  TSucker& sucker = *Sucker();
  sucker.DownloadFinished(*this);
  sucker.KickSchedulers();
  if (Status == dsDone && !IsNews()) sucker.AddToHistory(*this);
}

// ---------------------------------------------------------------- persistence

bool TSDownload::LoadFromXml(const TXuXmlElem& elem) {
  try {
    const TXuXmlProps& props = elem.Props();
    Size = props.ReadInt64("Size", 0);
    Progress = props.ReadInt64("Progress", 0);
    Priority = static_cast<uint16_t>(props.ReadInt64("Priority", prNormal));
    Status = static_cast<uint8_t>(props.ReadInt64("Status", -1));
    // An interrupted transfer resumes at the next start.
    if (Status == dsActive) Status = dsWaiting;
    RoundRobin = static_cast<int32_t>(props.ReadInt64("RoundRobin", 0));
    Resumable = props.ReadBool("Resumable", true);
    const TXuXmlElems& children = elem.Elems();
    Filename = children.ReadString("Filename", "");
    SetUrl(children.ReadString("Url", ""));
    Login = children.ReadString("Login", "");
    Password = children.ReadString("Password", "");
    ErrorText = children.ReadString("Error", "");
    RetryCount = static_cast<int32_t>(props.ReadInt64("Retries", 0));
    FileClaimed = true;
    partNamed_ = props.ReadBool("PartFile", false);
    return true;
  } catch (...) {
    return false;
  }
}

TXuXmlElem& TSDownload::SaveToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("Download");
  TXuXmlProps& props = elem.Props();
  props.Add("Type", TypeName());
  if (Size != 0) props.AddInt64("Size", Size);
  const int64_t progress = savedClaim_ ? savedClaim_->Progress : Progress;
  if (progress != 0) props.AddInt64("Progress", progress);
  if (Priority != prNormal) props.AddInt64("Priority", Priority);
  props.AddInt64("Status", Status);
  if (RoundRobin != 0) props.AddInt64("RoundRobin", RoundRobin);
  props.Add("StartPoint", StartPoint);
  if (!Resumable) props.AddBool("Resumable", false);
  // The bytes are in the partial file: earlier lists had them under the final name.
  if (partNamed_) props.AddBool("PartFile", true);
  elem.Elems().AddValue("Filename", Filename);
  elem.Elems().AddValue("Url", Url);
  if (!Login.empty()) elem.Elems().AddValue("Login", Login);
  if (!Password.empty()) elem.Elems().AddValue("Password", Password);
  if (!ErrorText.empty()) elem.Elems().AddValue("Error", ErrorText);
  if (RetryCount != 0) props.AddInt64("Retries", RetryCount);
  return elem;
}

std::string TSDownload::LocalPath(const std::string& logPrefix, const std::string& url,
                                  const std::string& fileName, bool avoidCollision) {
  TSucker& sucker = *Sucker();
  // The folder is the user's and used as it is; only the name came from the network.
  const std::string dir = Filename.empty() ? sucker.DownloadDir() : DirectoryPart(Filename);
  std::string name = TSUtils::StripIllegalChars(fileName);
  if (name.empty() && !fileName.empty()) name = "IllegalName.dat";
  std::string path = dir + name;
  if (avoidCollision && sucker.Options.AvoidCollisions && NameTaken(path)) {
    for (int n = 1;; ++n) {
      const std::string copy = CopyName(dir, n, name);
      if (!NameTaken(copy)) {
        path = copy;
        break;
      }
    }
  }
  if (url == Url && Filename.empty()) Filename = path;
  sucker.Log(logPrefix + url + " => " + path, true);
  return path;
}

// ---------------------------------------------------------------- transfer threads

void TSDownload::LaunchThread(TDownThread* thread, int priority,
                              std::function<void(TDownThread&)> ended) {
  thread->OnDone = [this, ended = std::move(ended)](TDownThread& done) {
    Sucker()->Log(std::string(TypeName()) + " Thread Terminated : " + Url, true);
    Threads.RemoveById(done.Id);
    if (!done.Aborted) ended(done);
  };
  Threads.Add(thread->Id, thread);
  thread->Launch(priority);
}

void TSDownload::StopThreads() {
  while (Threads.Count() > 0) {
    TDownThread* thread = Threads.Thread(0);
    Threads.Delete(0);
    thread->Detach();
    thread->Abort();
  }
  for (TSPart& part : Parts) part.InUse = false;
}

TSDownload::TPartsState TSDownload::SettlePart(TDownThread& thread) {
  if (TSPart* part = thread.Part()) {
    // A few bytes short after a transfer that ended well is how a server that counts its size
    // wrongly ends; after a failure every missing byte is still missing.
    if (part->Length > 10 || (thread.Failed && part->Length > 0)) {
      part->InUse = false;
    } else {
      Parts.remove_if([part](const TSPart& p) { return &p == part; });
    }
  }
  if (thread.Failed) {
    ErrorText = thread.LastError.empty() ? "failed" : thread.LastError;
    SetStatus(dsFailed);
    return TPartsState::Failed;
  }
  if (Parts.empty()) return TPartsState::AllIn;
  return Status == dsActive ? TPartsState::MoreToFetch : TPartsState::Inactive;
}
