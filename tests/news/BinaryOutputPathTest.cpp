#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "news/BinaryOutputPath.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(BinaryOutputPathTest, CollisionsAndTheRandomFallback) {
  TempDir temp;
  const std::string dir = temp.path() + "/out/";
  // A free name is taken as it is, the directory made.
  EXPECT_EQ(TBinaryOutputPath::Create(dir, "x.jpg", true), dir + "x.jpg");
  WriteFileText(dir + "x.jpg", "old");
  EXPECT_EQ(TBinaryOutputPath::Create(dir, "x.jpg", true), dir + "Copy (1) of x.jpg");
  // Collisions allowed: a writable file is emptied and reused; a read-only one is not.
  EXPECT_EQ(TBinaryOutputPath::Create(dir, "x.jpg", false), dir + "x.jpg");
  EXPECT_EQ(ReadFileText(dir + "x.jpg"), "");
  chmod((dir + "x.jpg").c_str(), 0444);
  EXPECT_EQ(TBinaryOutputPath::Create(dir, "x.jpg", false), dir + "Copy (2) of x.jpg");
  // After 99 copies, a number that names no file.
  for (int n = 3; n <= 99; ++n)
    WriteFileText(dir + "Copy (" + std::to_string(n) + ") of x.jpg", "");
  const std::string other = TBinaryOutputPath::Create(dir, "x.jpg", true);
  EXPECT_EQ(fs::path(other).parent_path(), fs::path(dir).parent_path());
  EXPECT_EQ(fs::path(other).filename().string().find_first_not_of("0123456789"), std::string::npos)
      << other;
  EXPECT_EQ(fs::file_size(other), 0u);
}

// A link in the name's place is a name in use, collisions avoided or not: nothing is created or
// emptied where it leads.
TEST(BinaryOutputPathTest, ALinkIsNeverWrittenThrough) {
  for (const bool avoid : {true, false}) {
    for (const bool dangling : {true, false}) {
      SCOPED_TRACE(std::string(dangling ? "dangling" : "to a file") + (avoid ? ", avoided" : ""));
      TempDir temp;
      const std::string dir = temp.path() + "/out/";
      const std::string outside = temp.path() + "/outside.txt";
      fs::create_directories(dir);
      if (!dangling) WriteFileText(outside, "outside");
      fs::create_symlink(outside, dir + "x.jpg");
      EXPECT_EQ(TBinaryOutputPath::Create(dir, "x.jpg", avoid), dir + "Copy (1) of x.jpg");
      EXPECT_TRUE(fs::is_symlink(dir + "x.jpg"));
      if (dangling) {
        EXPECT_FALSE(fs::exists(outside));
      } else {
        EXPECT_EQ(ReadFileText(outside), "outside");
      }
    }
  }
}

TEST(BinaryOutputPathTest, IncompleteFilesNeverReplaceOthers) {
  TempDir temp;
  const std::string dir = temp.path() + "/";
  const struct {
    const char* name;
    const char* taken;  // already there
    const char* marked;
  } cases[] = {
      {"a.bin", "", "a.incomplete.bin"},
      {"b.tar.gz", "", "b.tar.incomplete.gz"},
      {"noext", "", "noext.incomplete"},
      {".hidden", "", ".hidden.incomplete"},
      {"c.bin", "c.incomplete.bin", "Copy (1) of c.incomplete.bin"},
  };
  for (const auto& c : cases) {
    WriteFileText(dir + c.name, "data");
    if (*c.taken) WriteFileText(dir + c.taken, "other");
    EXPECT_EQ(TBinaryOutputPath::MarkIncomplete(dir + c.name), dir + c.marked) << c.name;
    EXPECT_EQ(ReadFileText(dir + c.marked), "data") << c.name;
    if (*c.taken) {
      EXPECT_EQ(ReadFileText(dir + c.taken), "other");
    }
  }
}

}  // namespace
