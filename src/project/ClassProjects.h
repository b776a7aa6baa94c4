#pragma once

#include <memory>
#include <vector>

#include "project/ClassProject.h"

// The open projects, in the order they were opened.
class TSProjects {
 public:
  TSProject& Add(std::unique_ptr<TSProject> project);
  int Count() const { return static_cast<int>(items_.size()); }
  TSProject& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TSProject* FindById(int id) const;
  // Takes the project out of the list for the caller to release; null when it is not listed.
  std::unique_ptr<TSProject> RemoveById(int id);

 private:
  std::vector<std::unique_ptr<TSProject>> items_;
};
