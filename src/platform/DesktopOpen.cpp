#include "platform/DesktopOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

void ReportFailure(int errorPipe) {
  const char failed = 1;
  (void)!write(errorPipe, &failed, 1);
}

// Only async-signal-safe calls from here on: the process may have other threads.
[[noreturn]] void RunHandler(char* const argv[], int errorPipe) {
  setsid();
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  execvp(argv[0], argv);
  ReportFailure(errorPipe);
  _exit(127);
}

}  // namespace

bool OpenWithDefaultHandler(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  return RunDetached({"xdg-open", path});
}

bool RunDetached(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The pipe closes on a successful exec; a byte on it means the handler could not start.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // Two forks: the middle child exits at once, so the handler is adopted by init and never
  // left as a zombie of ours.
  const pid_t middle = fork();
  if (middle == 0) {
    close(pipeFds[0]);
    const pid_t handler = fork();
    if (handler == 0) RunHandler(argv.data(), pipeFds[1]);
    if (handler < 0) ReportFailure(pipeFds[1]);
    _exit(0);
  }
  close(pipeFds[1]);
  if (middle < 0) {
    close(pipeFds[0]);
    return false;
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  char failed = 0;
  ssize_t got;
  while ((got = read(pipeFds[0], &failed, 1)) < 0 && errno == EINTR) {
  }
  close(pipeFds[0]);
  return got == 0;
}

}  // namespace platform
