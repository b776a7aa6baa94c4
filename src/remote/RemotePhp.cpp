/*
 * Runs a theme page through an external interpreter and returns its body. RunPhp first writes the
 * page's data to a TTempFile, whose destructor removes the file on every way out, throws included.
 * It then spawns the interpreter with stdin and stderr on /dev/null, stdout on a pipe and a
 * two-variable environment. It reads the pipe until end of file, the output cap, the deadline or a
 * stop request, then reaps the child and kills it unless it ended by itself. CgiBody strips the
 * header block from whatever was read.
 */
#include "remote/RemotePhp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace remote {

namespace {

// Wraps whatever errno holds at the time, so callers must keep errno set to the failing call's
// code; RunPhp sets it by hand from posix_spawn's return value.
[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class TTempFile {
 public:
  explicit TTempFile(const std::string& text) {
    const char* env = std::getenv("TMPDIR");
    path_ = std::string(env && *env ? env : "/tmp") + "/morvex-data-XXXXXX";
    // mkstemp replaces the trailing XXXXXX in place, which is why path_ is built first and handed
    // over writable.
    int fd = mkstemp(path_.data());  // mode 0600
    if (fd < 0) Fail("cannot create the data file for PHP");
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      // Retries on EINTR; any other error, or a write of zero bytes, removes the half-written file
      // before throwing.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // close and unlink may overwrite errno, so it is saved and restored to make the thrown
        // error report the write failure.
        int saved = errno;
        close(fd);
        unlink(path_.c_str());
        errno = saved;
        Fail("cannot write the data file for PHP");
      }
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  ~TTempFile() { unlink(path_.c_str()); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// The earlier of the two separators wins: for "Content-type: text/html\r\n\r\nHi\n\nThere" the
// CRLF pair comes first, so the body is "Hi\n\nThere".
std::string CgiBody(const std::string& output) {
  size_t crlf = output.find("\r\n\r\n");
  size_t lf = output.find("\n\n");
  if (crlf == std::string::npos && lf == std::string::npos) return output;
  if (lf == std::string::npos || (crlf != std::string::npos && crlf < lf)) {
    return output.substr(crlf + 4);
  }
  return output.substr(lf + 2);
}

std::string RunPhp(const std::string& interpreter, const std::string& page, const std::string& data,
                   std::stop_token stop, std::chrono::milliseconds timeout) {
  TTempFile file(data);
  int pipeFds[2];
  // Both ends are close-on-exec; the dup2 action gives the child its own copy on fd 1, and that
  // copy does not carry the flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail("cannot create a pipe for PHP");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(interpreter.c_str()),
                             const_cast<char*>(page.c_str()), nullptr};
  // The interpreter sees no CGI request variables: it runs the file as a script.
  const char* path = std::getenv("PATH");
  std::string pathVar = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
  std::string dataVar = "MORVEX_DATA=" + file.Path();
  // The child gets only PATH and MORVEX_DATA; PATH falls back to /usr/bin:/bin when the parent has
  // none.
  std::vector<char*> env = {pathVar.data(), dataVar.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, interpreter.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end at once so that read returns 0 once the child side closes its
  // output.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    errno = spawned;
    Fail("cannot run " + interpreter);
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool ended = false;
  // Each poll waits at most 500 ms, so a stop request is noticed within about half a second even
  // while the script prints nothing.
  while (!ended && !stop.stop_requested() && output.size() < kMaxPhpOutput) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{pipeFds[0], POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 500)));
    // A poll error other than EINTR ends reading with ended still false, so the child is killed
    // below.
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[65536];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    // Appends only up to the cap: with a cap of 1000, 900 bytes held and 300 read, 100 are kept;
    // the loop then ends without ended set and the child is killed.
    output.append(buffer, std::min(static_cast<size_t>(n), kMaxPhpOutput - output.size()));
  }
  close(pipeFds[0]);
  // A script that closed its output may still run: it gets until the deadline.
  int status = 0;
  // Only a child that closed its output is waited for, checked every 10 ms; a stop request or the
  // deadline turns ended false so it is killed instead.
  while (ended && waitpid(pid, &status, WNOHANG) == 0) {
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) ended = false;
    if (ended) usleep(10'000);
  }
  if (!ended) {
    // SIGKILL followed by a blocking waitpid, retried on EINTR, so the child is reaped before
    // returning.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return CgiBody(output);
}

}  // namespace remote
