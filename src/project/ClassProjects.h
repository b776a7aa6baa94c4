#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/ClassProject.h"

class TXuXmlElem;
class TXuXmlElems;

// The open projects, in the order they were opened.
class TSProjects {
 public:
  TSProject& Add(std::unique_ptr<TSProject> project);
  int Count() const { return static_cast<int>(items_.size()); }
  TSProject& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TSProject* FindById(int id) const;
  // The open project of that file; null when none.
  TSProject* FindByFile(const std::string& path) const;
  // Takes the project out of the list for the caller to release; null when it is not listed.
  std::unique_ptr<TSProject> RemoveById(int id);

  // Opens the files the options' "Projects" element lists (each child's "File"), in order, for
  // the caller to add. A missing or unreadable file is left out (`refused` says why). With `open`
  // off every entry is only kept (a run of one project file leaves the user's projects alone).
  std::vector<std::unique_ptr<TSProject>> LoadList(
      const TXuXmlElem* elem, bool open, const std::function<int()>& nextId,
      const std::function<void(const std::string& reason)>& refused);
  // Appends the "Projects" element: one "Project" child with its "File" per open project that
  // is Listed, the kept entries at their places; `save`, when given, writes each open project's
  // file.
  TXuXmlElem& ToXml(TXuXmlElems& parent,
                    const std::function<void(TSProject&)>& save = nullptr) const;

 private:
  std::vector<std::unique_ptr<TSProject>> items_;
  // Entries of kinds not run here: their place in the list and their file.
  std::vector<std::pair<size_t, std::string>> kept_;
};
