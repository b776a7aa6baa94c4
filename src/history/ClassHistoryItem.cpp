/*
 * Holds one history entry. It reads and writes the entry as an "Item" element, fills it from a
 * finished download, sorts it into a category and opens its file or folder. Each setter,
 * FillFromDownload and Categorize call Changed, which announces the entry through the controller's
 * HistoryAdded when Notify is set; LoadFromXml announces nothing. Categorize may move the file
 * into the category's directory. A move on the same device changes Filename here, while a move to
 * another device is handed to the controller and leaves Filename as it is.
 */
#include "history/ClassHistoryItem.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/XuXml.h"
#include "engine/ClassDownload.h"
#include "history/ClassHistoryCategory.h"
#include "history/DateText.h"
#include "platform/MoveNoReplace.h"
#include "project/ClassProject.h"

namespace {

bool PathExists(const std::string& path, bool directory) {
  struct stat st {};
  // True only when the path exists and is of the asked kind: asking for a file finds no directory,
  // and the other way round. stat follows links.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) == directory;
}

}  // namespace

bool TSHistoryItem::LoadFromXml(const TXuXmlElem& elem) {
  const TXuXmlProps& props = elem.Props();
  // The date is read first. An unreadable one answers false before any other field is set, and the
  // caller drops the entry.
  if (!TextToDateTime(props.ReadString("Date", ""), Date)) return false;
  Referer = props.ReadString("Referer", "");
  Filename = props.ReadString("Filename", "");
  Size = props.ReadInt64("Size", -1);
  Project = props.ReadString("Project", "");
  Url = props.ReadString("Url", "");
  // A missing Status reads as done, and Cat and the levels as 0: the same defaults ToXml leaves
  // out, so they survive a save and a load.
  Status = static_cast<uint8_t>(props.ReadInt64("Status", dsDone));
  Cat = static_cast<int32_t>(props.ReadInt64("Cat", 0));
  LevelIn = static_cast<int32_t>(props.ReadInt64("LevelIn", 0));
  LevelOut = static_cast<int32_t>(props.ReadInt64("LevelOut", 0));
  return true;
}

TXuXmlElem& TSHistoryItem::ToXml(TXuXmlElems& parent) const {
  TXuXmlElem& elem = parent.Add("Item");
  TXuXmlProps& props = elem.Props();
  if (!Referer.empty()) props.Add("Referer", Referer);
  props.Add("Filename", Filename);
  props.Add("Date", DateTimeToText(Date));
  props.AddInt64("Size", Size);
  if (!Project.empty()) props.Add("Project", Project);
  props.Add("Url", Url);
  if (Status != dsDone) props.AddInt64("Status", Status);
  if (Cat != 0) props.AddInt64("Cat", Cat);
  if (LevelIn != 0) props.AddInt64("LevelIn", LevelIn);
  if (LevelOut != 0) props.AddInt64("LevelOut", LevelOut);
  return elem;
}

void TSHistoryItem::FillFromDownload(const TSDownload& download) {
  Filename = download.Filename;
  Date = Now();
  Size = download.Size;
  Project = download.Project ? download.Project->Name : std::string();
  Url = download.Url;
  Status = download.Status;
  const TSDownload::TOrigin origin = download.Origin();
  Referer = origin.Referer;
  LevelIn = origin.LevelIn;
  LevelOut = origin.LevelOut;
  // A single announcement covers all the fields set above.
  Changed();
}

void TSHistoryItem::SetDate(double date) {
  Date = date;
  Changed();
}

void TSHistoryItem::SetFilename(const std::string& filename) {
  Filename = filename;
  Changed();
}

void TSHistoryItem::SetProject(const std::string& project) {
  Project = project;
  Changed();
}

void TSHistoryItem::SetSize(int64_t size) {
  Size = size;
  Changed();
}

void TSHistoryItem::SetUrl(const std::string& url) {
  Url = url;
  Changed();
}

std::string TSHistoryItem::ShortName() const {
  return FileNamePart(Filename);
}

void TSHistoryItem::Categorize() {
  const std::string name = ShortName();
  // The extension runs from the last dot and keeps it, as Holds expects: "a.tar.gz" gives ".gz". A
  // name without a dot stays uncategorized and unannounced.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return;
  const std::string extension = name.substr(dot);
  TSHistoryCats& categories = Sucker()->Categories;
  // The first category that holds the extension wins; every path out of the match returns.
  for (int i = 0; i < categories.Count(); ++i) {
    TSHistoryCategory& category = *categories.Items(i);
    if (!category.Holds(extension)) continue;
    Cat = category.Id;
    // Files a project stores stay where the project put them.
    const std::string dir = category.DirPath();
    if (Project.empty() && !dir.empty()) {
      std::error_code error;
      std::filesystem::create_directories(dir, error);
      // The directory cannot be made or is not a directory, so it is cleared on the category
      // itself. Later files of this category then skip the move too.
      if (error || !PathExists(dir, true)) {
        category.Dir.clear();
      } else {
        // Any result but the two below leaves the file and Filename as they were.
        switch (platform::RenameNoReplace(Filename, dir + name)) {
          case platform::RenameResult::Moved:
            SetFilename(dir + name);
            break;
          case platform::RenameResult::OtherDevice:
            // Copying may take long: the file is opened where it ends up, once it is there.
            Sucker()->MoveAcrossDevices(Filename, dir + name, category.Auto);
            Changed();
            return;
          default:
            break;
        }
      }
    }
    // OpenFile opens nothing when Filename is no longer a regular file.
    if (category.Auto) OpenFile();
    Changed();
    return;
  }
}

bool TSHistoryItem::OpenFile() const {
  return PathExists(Filename, false) && Sucker()->OpenPath(Filename);
}

bool TSHistoryItem::OpenFolder() const {
  const std::string dir = DirectoryPart(Filename);
  return PathExists(dir, true) && Sucker()->OpenPath(dir);
}

void TSHistoryItem::Changed() {
  if (Notify) Sucker()->HistoryAdded(*this);
}
