#pragma once

#include <memory>
#include <string>

class TSProject;

// Opens a project file. Null, with a one-line reason naming the file, when it is missing, too
// large, not a project file, of a kind this build does not run, or lacks a required part.
std::unique_ptr<TSProject> OpenProjectFile(const std::string& path, int id, std::string& reason);
