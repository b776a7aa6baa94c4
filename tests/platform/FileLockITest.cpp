/*
 * Checks that platform::FileLock conflicts with the lock that the flock command-line tool takes
 * from another process. Spawn starts flock through PATH, and ExitCode waits for the child and
 * returns its exit status.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileLock.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// For running util-linux flock(1), which takes the same kind of lock from another process.
pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp looks the program up in PATH; a failed start is reported as -1, which the
  // ASSERT_GT checks catch.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLockAcrossProcesses, HeldLockKeepsOthersOutUntilReleased) {
  TempDir dir;
  std::string path = dir.file("morvex.lock");
  platform::FileLock lock(path);
  ASSERT_TRUE(lock.tryLock());
  // With --nonblock, flock exits at once: exit code 7 means the lock was held elsewhere, and 0
  // means flock took the lock and ran true.
  pid_t refused = Spawn({"flock", "--nonblock", "--conflict-exit-code", "7", path, "true"});
  ASSERT_GT(refused, 0);
  EXPECT_EQ(ExitCode(refused), 7);
  lock.unlock();
  pid_t allowed = Spawn({"flock", "--nonblock", "--conflict-exit-code", "7", path, "true"});
  ASSERT_GT(allowed, 0);
  EXPECT_EQ(ExitCode(allowed), 0);
}

TEST(FileLockAcrossProcesses, LockEndsWithItsProcess) {
  TempDir dir;
  std::string path = dir.file("morvex.lock");
  // --no-fork makes flock exec sleep directly, so the lock lives in the process that SIGKILL ends
  // later.
  pid_t holder = Spawn({"flock", "--no-fork", path, "sleep", "60"});
  ASSERT_GT(holder, 0);
  platform::FileLock lock(path);
  bool heldElsewhere = false;
  // Polls up to 1000 times with 10 ms pauses, about ten seconds, because the child may not hold
  // the lock yet; a lock won in the meantime is given back at once.
  for (int i = 0; i < 1000 && !heldElsewhere; ++i) {
    if (lock.tryLock()) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      heldElsewhere = true;
    }
  }
  EXPECT_TRUE(heldElsewhere);
  kill(holder, SIGKILL);
  // Reaps the killed child, so its lock is gone before the last tryLock.
  ExitCode(holder);
  EXPECT_TRUE(lock.tryLock());
}

}  // namespace
