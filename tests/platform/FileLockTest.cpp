/*
 * Checks platform::FileLock within one process: tryLock creates the lock file and is idempotent
 * for its holder, other FileLock objects on the same path are refused, unlock and the destructor
 * release the lock without removing the file, the descriptor is close-on-exec, and an unopenable
 * path throws std::system_error.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "support/TempDir.h"

namespace {

TEST(FileLock, TwoLocksOnOnePathExcludeEachOtherEvenInOneProcess) {
  TempDir dir;
  std::string path = dir.file("morvex.lock");
  platform::FileLock first(path);
  platform::FileLock second(path);
  ASSERT_TRUE(first.tryLock());
  EXPECT_TRUE(std::filesystem::exists(path)) << "the lock file is created";
  EXPECT_TRUE(first.tryLock()) << "taking a held lock again keeps it";
  // The second object is refused even though it is in the same process.
  EXPECT_FALSE(second.tryLock());
  EXPECT_FALSE(second.locked());
  first.unlock();
  EXPECT_TRUE(std::filesystem::exists(path)) << "unlocking must not remove the file";
  EXPECT_TRUE(second.tryLock());
  {
    platform::FileLock third(path);
    EXPECT_FALSE(third.tryLock());
  }
  second.unlock();
  {
    platform::FileLock scoped(path);
    ASSERT_TRUE(scoped.tryLock());
  }
  EXPECT_TRUE(first.tryLock()) << "the destructor releases the lock";
}

TEST(FileLock, LockFileIsNotInheritedByStartedPrograms) {
  TempDir dir;
  platform::FileLock lock(dir.file("loaded.lock"));
  ASSERT_TRUE(lock.tryLock());
  int found = 0;
  // Looks through this process's open descriptors for those that point at the lock file.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(entry.path(), error);
    if (error || target != dir.file("loaded.lock")) continue;
    ++found;
    int fd = std::stoi(entry.path().filename().string());
    // FD_CLOEXEC must be set, so programs started with exec do not inherit the lock.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  }
  // Exactly one descriptor refers to the lock file while it is held.
  EXPECT_EQ(found, 1);
}

TEST(FileLock, UnopenableFileThrows) {
  TempDir dir;
  // The parent directory does not exist, so the lock file cannot be created.
  platform::FileLock lock(dir.file("missing/morvex.lock"));
  EXPECT_THROW(lock.tryLock(), std::system_error);
  // After the throw the lock is still reported as not held.
  EXPECT_FALSE(lock.locked());
}

}  // namespace
