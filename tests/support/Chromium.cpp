#include "support/Chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/TempDir.h"

extern char** environ;

using Clock = std::chrono::steady_clock;

std::string InstallChromium(const std::string& logPath) {
  if (access(kChromium, X_OK) == 0) return {};
  const std::string command =
      "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium >'" +
      logPath + "' 2>&1";
  if (std::system(command.c_str()) == 0 && access(kChromium, X_OK) == 0) return {};
  return ReadFileText(logPath);
}

Chromium::Chromium(const std::vector<std::string>& args, const std::string& log) {
  int commands[2], answers[2];
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  std::vector<std::string> all{kChromium};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A terminal or pipe on stdin keeps the page from loading.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
  posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Its own process group, so that every process of the browser ends with it.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const int rc = posix_spawn(&pid_, kChromium, &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(commands[0]);
  close(answers[1]);
  out_ = commands[1];
  in_ = answers[0];
  if (rc != 0) throw std::runtime_error("cannot start chromium");
}
Chromium::~Chromium() {
  close(out_);
  close(in_);
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string Chromium::Call(const std::string& method, const std::string& params,
                           const std::string& session, std::chrono::milliseconds timeout) {
  const int id = nextId_++;
  std::string command = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method +
                        "\",\"params\":" + params +
                        (session.empty() ? "" : ",\"sessionId\":\"" + session + "\"") + "}";
  command.push_back('\0');
  if (write(out_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
    return {};
  const std::string mark = "{\"id\":" + std::to_string(id) + ",";
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const size_t end = buffer_.find('\0');
    if (end != std::string::npos) {
      std::string message = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (message.starts_with(mark)) return message;
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {};
    pollfd entry{in_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t got = read(in_, chunk, sizeof(chunk));
    if (got <= 0) return {};
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

std::string Chromium::Member(const std::string& json, const std::string& name, size_t from) {
  const size_t at = json.find("\"" + name + "\":\"", from);
  if (at == std::string::npos) return {};
  const size_t start = at + name.size() + 4;
  return json.substr(start, json.find('"', start) - start);
}

std::string Chromium::Evaluate(const std::string& session, const std::string& expression) {
  std::string quoted = "\"";
  for (char c : expression) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return Call("Runtime.evaluate",
              "{\"expression\":" + quoted + "\",\"awaitPromise\":true,\"returnByValue\":true}",
              session);
}
