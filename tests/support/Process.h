#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A child process started from the test, killed when still running at destruction.
class ChildProcess {
 public:
  // With `output`, the child's standard output and error go to that file; with `input`, its
  // standard input comes from that file (else from the test's own).
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& output = "", const std::string& input = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  // The exit status, or nothing when the process is still running after the timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // The most memory the child had resident, in KiB; known once wait() saw it end.
  long peakRssKb() const { return peakRssKb_; }

 private:
  pid_t pid_ = -1;
  long peakRssKb_ = 0;
  bool reaped_ = false;
};

// What a shell command printed.
std::string ShellOutput(const std::string& command);

// Polls cond every 20 ms until it holds or the timeout passes.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout);
