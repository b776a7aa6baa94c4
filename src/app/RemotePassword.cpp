/*
 * Turns one line of input into the remote administration password. ReadSecretLine reads it with
 * echo off, and SetRemotePassword refuses a missing, overlong, empty or default one. It then
 * either hands the password over the home's socket to the running instance or writes it, encoded,
 * into options.xml with the server enabled. In both cases PrintAddress reads the port back from
 * options.xml and prints the local address, plus the address for other machines when the host name
 * is known.
 */
#include "app/RemotePassword.h"

#include <termios.h>
#include <unistd.h>

#include <exception>

#include "core/ClassOptions.h"
#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "platform/AtomicFile.h"
#include "platform/HandOverClient.h"

namespace {

// Longer lines are refused rather than cut.
constexpr size_t kMaxPassword = 1024;

// Reads one line, with the terminal's echo off while it is typed.
bool ReadSecretLine(std::FILE* in, std::string& line) {
  const int fd = fileno(in);
  termios saved{};
  // Echo is switched off only when the input is a terminal whose settings could be read, so piped
  // input is read with no prompt.
  const bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (terminal) {
    std::fputs("Remote administration password: ", stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops whatever was typed before echo went off.
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  bool ended = false;
  for (int c = 0; (c = std::fgetc(in)) != EOF;) {
    if (c == '\n') {
      ended = true;
      break;
    }
    // Storing stops at 1025 bytes, but reading goes on to the newline, so the caller sees a length
    // over kMaxPassword and refuses the line.
    if (line.size() > kMaxPassword) continue;
    line += static_cast<char>(c);
  }
  if (terminal) {
    tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // False only when input ended before any byte came; an empty line ended by a newline still
  // counts and is refused later as empty.
  return ended || !line.empty();
}

// Sets the element's value, adding it when the file has none.
void Store(TXuXmlElems& root, const std::string& name, const std::string& value) {
  if (TXuXmlElem* stored = root.Find(name)) {
    stored->Value = value;
  } else {
    root.AddValue(name, value);
  }
}

void StorePassword(const std::string& path, const std::string& password) {
  TXuXml doc;
  doc.LoadFromFile(path);
  if (doc.Root().Name != "Options") throw std::runtime_error("not an options file");
  TXuXmlElems& root = doc.Root().Elems();
  Store(root, "RemotePassword", TSUtils::EncodePassword(password));
  Store(root, "RemoteEnable", "-1");
  // Only the two elements change; the rest of the loaded document is written back as it was read.
  platform::WriteFileAtomic(path, doc.SaveToString(), true, platform::kPrivateFileMode);
}

// The port the server listens on, as the options file holds it (or its default).
int64_t StoredPort(const std::string& path) {
  TSOptions options;
  try {
    TXuXml doc;
    doc.LoadFromFile(path);
    options.Read(doc.Root().Elems(), "", [](const std::string&) {});
  } catch (const std::exception&) {
    // An unreadable file, or a damaged key further down: what was read stands.
  }
  // A file without the port, or one that could not be read, leaves 0; the options read from an
  // empty document then supply the default.
  if (options.RemotePort == 0) {
    TXuXml defaults;
    options.Read(defaults.Root().Elems(), "", [](const std::string&) {});
  }
  return options.RemotePort;
}

void PrintAddress(const std::string& optionsPath) {
  const int64_t port = StoredPort(optionsPath);
  char host[256] = {};
  // The length is one byte short of the zeroed buffer, so the name stays terminated even when cut;
  // on failure only the local address is printed.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::printf("The remote administration is on: open http://127.0.0.1:%lld/",
              static_cast<long long>(port));
  if (host[0])
    std::printf(" (from another machine http://%s:%lld/)", host, static_cast<long long>(port));
  std::printf("\n");
}

}  // namespace

int SetRemotePassword(const std::string& home, std::FILE* in, bool running) {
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
  // Another instance holds the lock, so the password goes over the home's socket with five seconds
  // to answer, and that instance saves it.
  if (running) {
    const int reply = platform::HandOverClient::send(
        home + "/morvex.sock", platform::HandOverClient::Message::RemotePassword, password,
        std::chrono::seconds(5));
    if (reply != platform::kHandOverTaken) {
      std::fprintf(stderr, "morvex: the Morvex running with %s did not take the password\n",
                   home.c_str());
      return 1;
    }
    std::printf("The running Morvex took the remote administration password and saved it in %s\n",
                path.c_str());
    PrintAddress(path);
    return 0;
  }
  try {
    StorePassword(path, password);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvex: cannot store the password in %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  std::printf("The remote administration password is stored in %s\n", path.c_str());
  PrintAddress(path);
  return 0;
}
