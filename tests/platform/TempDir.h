/*
 * Gives a test a fresh directory under the system temporary folder and removes it, with everything
 * in it, when the object is destroyed. The object cannot be copied, so exactly one owner deletes
 * the folder.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the trailing six X characters in the buffer with a unique name and creates
    // the folder with owner-only rights; pattern.data() gives the writable buffer it needs.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted so two objects can never remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Only joins the name to the folder with a slash; nothing is created or checked, so "a/b" gives
  // path_ + "/a/b".
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
