#include "project/ClassProjects.h"

TSProject& TSProjects::Add(std::unique_ptr<TSProject> project) {
  items_.push_back(std::move(project));
  return *items_.back();
}

TSProject* TSProjects::FindById(int id) const {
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
