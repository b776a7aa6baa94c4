/*
 * Owns the open projects in opening order and reads and writes the options' list of project files.
 * LoadList remembers each listed file it leaves unopened, with its place among the entries that
 * stay. ToXml writes those kept files back at their places between the Listed open projects.
 * LoadList must therefore run first, and each call replaces what the previous one kept.
 */
#include "project/ClassProjects.h"

#include "core/XuXml.h"
#include "engine/FileChecks.h"
#include "project/ProjectFile.h"

TSProject& TSProjects::Add(std::unique_ptr<TSProject> project) {
  items_.push_back(std::move(project));
  return *items_.back();
}

TSProject* TSProjects::FindById(int id) const {
  // Scanned from the back: with two projects of one Id, the one added last is found.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if ((*it)->Id == id) return it->get();
  }
  return nullptr;
}

std::unique_ptr<TSProject> TSProjects::RemoveById(int id) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if ((*it)->Id != id) continue;
    std::unique_ptr<TSProject> project = std::move(*it);
    items_.erase(it);
    return project;
  }
  return nullptr;
}

TSProject* TSProjects::FindByFile(const std::string& path) const {
  for (const auto& project : items_) {
    if (project->FileName == path) return project.get();
  }
  return nullptr;
}

std::vector<std::unique_ptr<TSProject>> TSProjects::LoadList(
    const TXuXmlElem* elem, bool open, const std::function<int()>& nextId,
    const std::function<void(const std::string& reason)>& refused) {
  std::vector<std::unique_ptr<TSProject>> opened;
  kept_.clear();
  if (!elem) return opened;
  // Where each entry lands among those written back.
  size_t place = 0;
  for (int i = 0; i < elem->Elems().Count(); ++i) {
    const std::string file = elem->Elems().Item(i).Props().ReadString("File", "");
    // Empty, missing and unopenable files take no place, so places count only the entries that are
    // written back.
    if (file.empty() || !FileExists(file)) continue;
    // Options loaded again leave the projects already open as they are.
    if (FindByFile(file)) {
      ++place;
      continue;
    }
    if (!open) {
      kept_.emplace_back(place++, file);
      continue;
    }
    std::string reason;
    std::unique_ptr<TSProject> project = OpenProjectFile(file, nextId(), reason);
    if (project) {
      opened.push_back(std::move(project));
      ++place;
    } else {
      refused(reason);
    }
  }
  return opened;
}

TXuXmlElem& TSProjects::ToXml(TXuXmlElems& parent,
                              const std::function<void(TSProject&)>& save) const {
  TXuXmlElem& list = parent.Add("Projects");
  auto entry = [&list](const std::string& file) {
    list.Elems().Add("Project").Props().Add("File", file);
  };
  size_t written = 0;
  auto kept = kept_.begin();
  for (const auto& project : items_) {
    // A kept entry goes in once its place is not past the count written so far: with kept {(1, b)}
    // and listed projects A and C, the output is A, b, C.
    for (; kept != kept_.end() && kept->first <= written; ++kept, ++written) entry(kept->second);
    if (save) save(*project);
    // save runs for every open project, Listed or not; only the list entry is left out.
    if (!project->Listed) continue;
    entry(project->FileName);
    ++written;
  }
  for (; kept != kept_.end(); ++kept) entry(kept->second);
  return list;
}
