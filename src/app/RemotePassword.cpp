#include "app/RemotePassword.h"

#include <termios.h>
#include <unistd.h>

#include <exception>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "platform/AtomicFile.h"

namespace {

// Longer lines are refused rather than cut.
constexpr size_t kMaxPassword = 1024;

// Reads one line, with the terminal's echo off while it is typed.
bool ReadSecretLine(std::FILE* in, std::string& line) {
  const int fd = fileno(in);
  termios saved{};
  const bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (terminal) {
    std::fputs("Remote administration password: ", stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  bool ended = false;
  for (int c = 0; (c = std::fgetc(in)) != EOF;) {
    if (c == '\n') {
      ended = true;
      break;
    }
    if (line.size() > kMaxPassword) continue;
    line += static_cast<char>(c);
  }
  if (terminal) {
    tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ended || !line.empty();
}

}  // namespace

int SetRemotePassword(const std::string& home, std::FILE* in) {
  std::string password;
  if (!ReadSecretLine(in, password)) {
    std::fputs("morvex: no password given on standard input\n", stderr);
    return 1;
  }
  if (password.size() > kMaxPassword) {
    std::fputs("morvex: the password is longer than 1024 bytes\n", stderr);
    return 1;
  }
  if (password.empty() || password == "TurnOver") {
    std::fputs("morvex: an empty password, or the published default, keeps the server off\n",
               stderr);
    return 1;
  }
  const std::string path = home + "/options.xml";
  try {
    TXuXml doc;
    doc.LoadFromFile(path);
    if (doc.Root().Name != "Options") throw std::runtime_error("not an options file");
    TXuXmlElems& root = doc.Root().Elems();
    if (TXuXmlElem* stored = root.Find("RemotePassword")) {
      stored->Value = TSUtils::EncodePassword(password);
    } else {
      root.AddValue("RemotePassword", TSUtils::EncodePassword(password));
    }
    platform::WriteFileAtomic(path, doc.SaveToString(), true, platform::kPrivateFileMode);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: cannot store the password in %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  std::printf("The remote administration password is stored in %s\n", path.c_str());
  return 0;
}
