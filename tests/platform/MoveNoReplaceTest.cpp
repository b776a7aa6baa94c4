#include "platform/MoveNoReplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/DesktopOpen.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a move between the two directories crosses file systems.
bool OtherDevice(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

// The whole move as the program makes it: a rename, or across file systems a copy into an
// unnamed file that is then named, the original removed.
bool Move(const std::string& from, const std::string& to) {
  switch (platform::RenameNoReplace(from, to)) {
    case platform::RenameResult::Moved:
      return true;
    case platform::RenameResult::OtherDevice: {
      const std::atomic<bool> stop{false};
      const int fd = platform::CopyToUnnamedFile(from, fs::path(to).parent_path(), stop);
      if (fd < 0) return false;
      const bool named = platform::NameUnnamedFile(fd, to);
      close(fd);
      return named && unlink(from.c_str()) == 0;
    }
    default:
      return false;
  }
}

// Runs the same cases within one file system and, when the machine has one, across two.
void CheckMoves(const std::string& fromDir, const std::string& toDir) {
  struct Case {
    const char* name;
    bool sourceExists;
    const char* existingTarget;  // null: the target name is free
    bool moved;
  };
  const Case cases[] = {
      {"free", true, nullptr, true},
      {"taken", true, "someone else's", false},
      {"nosource", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = fromDir + "/" + c.name, to = toDir + "/" + c.name + ".moved";
    if (c.sourceExists) Write(from, "payload");
    if (c.existingTarget) Write(to, c.existingTarget);
    EXPECT_EQ(Move(from, to), c.moved);
    EXPECT_EQ(fs::exists(from), c.sourceExists && !c.moved);
    const std::string expectedTarget = c.moved            ? "payload"
                                       : c.existingTarget ? c.existingTarget
                                                          : "";
    EXPECT_EQ(fs::exists(to), !expectedTarget.empty());
    EXPECT_EQ(Read(to), expectedTarget);
    if (fs::exists(from)) {
      EXPECT_EQ(Read(from), "payload");
    }
  }
}

TEST(MoveNoReplace, WithinOneFileSystem) {
  TempDir dir;
  fs::create_directories(dir.file("target"));
  CheckMoves(dir.path(), dir.file("target"));
}

TEST(MoveNoReplace, AcrossFileSystemsByCopying) {
  TempDir dir;
  if (!fs::is_directory("/dev/shm") || !OtherDevice(dir.path(), "/dev/shm")) {
    GTEST_SKIP() << "no second file system to move to";
  }
  const std::string other = "/dev/shm/morvex-move-" + std::to_string(getpid());
  fs::create_directories(other);
  CheckMoves(dir.path(), other);
  // A copy cut short leaves nothing in the target directory.
  Write(dir.file("big"), std::string(1 << 20, 'x'));
  const std::atomic<bool> stop{true};
  EXPECT_EQ(platform::CopyToUnnamedFile(dir.file("big"), other, stop), -1);
  EXPECT_TRUE(fs::is_empty(other) || !fs::exists(other + "/big"));
  std::error_code ignored;
  fs::remove_all(other, ignored);
}

TEST(DesktopOpen, AMissingPathIsNotHandedOver) {
  TempDir dir;
  EXPECT_FALSE(platform::OpenWithDefaultHandler(dir.file("missing.txt")));
  EXPECT_FALSE(platform::OpenWithDefaultHandler(""));
}

}  // namespace
