/*
 * Starts Morvex on demand before a hand-over. EnsureRunning first asks the socket through
 * TMorvexLink, then needs relaunch.dat in the home and an executable Morvex, and Launch
 * double-forks it detached. Two polling loops then wait, first for the socket to answer and then
 * for Loaded to find the loaded lock held. Nothing is kept between calls beyond the two paths.
 */
#include "ieext/ColdStart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "ieext/MorvexLink.h"

namespace {

// 300 steps of 100 ms each, so each of the two waits gives up after about 30 s.
constexpr int kSteps = 300;
constexpr auto kStep = std::chrono::milliseconds(100);

}  // namespace

void TColdStart::EnsureRunning(const TMorvexLink& link) const {
  if (link.Answers()) return;
  if (access((home_ + "/relaunch.dat").c_str(), F_OK) != 0) return;
  if (access(morvex_.c_str(), X_OK) != 0 || !Launch()) return;
  for (int step = 0; step < kSteps && !link.Answers(); ++step) std::this_thread::sleep_for(kStep);
  for (int step = 0; step < kSteps && !Loaded(); ++step) std::this_thread::sleep_for(kStep);
}

bool TColdStart::Launch() const {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // A grandchild, so that Morvex is nobody's child here and never lingers as a zombie.
    if (fork() != 0) _exit(0);
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
      if (null > 2) close(null);
    }
    execl(morvex_.c_str(), morvex_.c_str(), "--home", home_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The intermediate child exits 0 right after its own fork, so this tells only that it ran; the
  // exec of Morvex in the grandchild is never observed here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TColdStart::Loaded() const {
  const int fd = open((home_ + "/loaded.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (taken) flock(fd, LOCK_UN);
  close(fd);
  return !taken;
}
