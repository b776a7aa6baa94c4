/*
 * Starts a program as a child with posix_spawn, optionally reading a file as standard input and
 * writing standard output and error into another. wait polls the child without blocking through
 * WaitFor and records its peak memory. The destructor kills and reaps a child that wait never
 * reaped. ShellOutput returns what a shell command wrote to standard output.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& output, const std::string& input) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which outlives posix_spawn.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The test runner may block signals; the child must start with none blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty input or output name leaves that stream inherited from the test.
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // dup2 from 1 to 2 makes standard error share the output file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // posix_spawn returns the error number itself instead of setting errno, hence strerror(rc).
  int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

ChildProcess::~ChildProcess() {
  // Leaves no zombie for a child still unreaped, whether it is running or has already exited.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::signal(int sig) const {
  kill(pid_, sig);
}

// Polls with WNOHANG every 20 ms. Returns the exit status, or 128 plus the signal number (137
// after SIGKILL), or nothing on timeout, in which case the child keeps running. Once the child is
// reaped, a later call finds no child and returns nothing.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  std::optional<int> result;
  WaitFor(
      [&] {
        int status = 0;
        rusage usage{};
        if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
        reaped_ = true;
        peakRssKb_ = usage.ru_maxrss;
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout);
  return result;
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is checked before any sleep, so a timeout of 0 still checks once.
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string ShellOutput(const std::string& command) {
  std::string text;
  // Only standard output is read; the command's exit status is discarded, and a popen failure
  // gives empty text.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}
