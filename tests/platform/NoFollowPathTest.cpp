#include "platform/NoFollowPath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Below the user's folder no link is followed, whether it stands at the name or at a folder on
// the way, and ".." never climbs out; the user's own folder may be a link.
TEST(NoFollowPathTest, NoLinkBelowTheUsersFolderIsFollowed) {
  TempDir temp;
  const std::string outside = temp.file("outside");
  fs::create_directories(outside);
  WriteFileText(outside + "/file", "outside");
  const std::string real = temp.file("real");
  fs::create_directories(real + "/sub");
  const std::string base = temp.file("base");
  fs::create_directory_symlink(real, base);
  fs::create_symlink(outside + "/file", real + "/sub/to-file");
  fs::create_symlink(outside + "/new", real + "/sub/dangling");
  fs::create_directory_symlink(outside, real + "/to-folder");
  const struct {
    const char* path;  // below base
    int error;         // 0: opened
  } cases[] = {
      {"/sub/plain", 0},
      {"/sub/to-file", ELOOP},
      {"/sub/dangling", ELOOP},
      {"/to-folder/file", ELOOP},
      {"/to-folder/new", ELOOP},
      {"/sub/../sub/x", EINVAL},
      {"/sub/plain/below", ENOTDIR},
  };
  WriteFileText(real + "/sub/plain", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    const int fd = platform::OpenBelow(base, base + c.path, O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
  }
  bool made = false;
  EXPECT_FALSE(platform::MakeFoldersBelow(base, base + "/to-folder/more", made));
  EXPECT_FALSE(platform::UnlinkBelow(base, base + "/to-folder/file"));
  EXPECT_TRUE(platform::UnlinkBelow(base, base + "/sub/to-file"));
  EXPECT_FALSE(fs::is_symlink(real + "/sub/to-file"));
  EXPECT_EQ(ReadFileText(outside + "/file"), "outside");
  EXPECT_FALSE(fs::exists(outside + "/new"));
  EXPECT_FALSE(fs::exists(outside + "/more"));
  // Missing folders are made, the last one reported as new.
  EXPECT_TRUE(platform::MakeFoldersBelow(base, base + "/a/b", made));
  EXPECT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(real + "/a/b"));
  EXPECT_TRUE(platform::MakeFoldersBelow(base, base + "/a/b", made));
  EXPECT_FALSE(made);
}

}  // namespace
