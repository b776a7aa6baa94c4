/*
 * Starts INN with the inn.sh script in a directory under a TempDir, reads the ports and
 * credentials the script wrote there, and stops the server in the destructor. Post and Converse
 * speak NNTP over a loopback socket through Wire, which buffers the bytes it receives and splits
 * them into CR LF lines. Post goes through greeting, POST, the article, GROUP and QUIT in that
 * order and checks each reply's code prefix with Expect. Logins counts the lines of a file in the
 * server directory, and NewGroup runs ctlinnd against this instance's inn.conf.
 */
#include "support/InnServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// A plain connection to the server; every wait gives up after 10 s.
class Wire {
 public:
  explicit Wire(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to INN on port " + std::to_string(port));
  }
  ~Wire() { close(fd_); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  // Loops because send may take only part of the text. MSG_NOSIGNAL turns a closed peer into an
  // error return instead of SIGPIPE.
  void Send(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      const ssize_t sent = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) throw std::runtime_error("INN closed the connection");
      done += static_cast<size_t>(sent);
    }
  }
  // More of what the server sent; false at its end.
  bool Receive() {
    // Waits up to 10000 ms for data and throws on a timeout or a poll error. After that, recv
    // returning 0 (an orderly close) or an error yields false, and each call appends at most 4096
    // bytes.
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, 10000) <= 0) throw std::runtime_error("INN did not answer");
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received_.append(buffer, static_cast<size_t>(got));
    return true;
  }
  // Receives until received_ holds a CR LF, then returns the text before it and drops it along
  // with the two terminator bytes. Leftover bytes wait for the next call: "200 ok\r\n340" returns
  // "200 ok" and keeps "340".
  std::string Line() {
    for (size_t end; (end = received_.find("\r\n")) == std::string::npos;)
      if (!Receive()) throw std::runtime_error("INN closed the connection");
    const size_t end = received_.find("\r\n");
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 2);
    return line;
  }
  // Reads until the server closes and returns the whole buffer, including any lines that Line has
  // not taken yet.
  std::string Rest() {
    while (Receive()) {
    }
    return received_;
  }

 private:
  int fd_;
  std::string received_;
};

// rfind(code, 0) == 0 tests whether the reply starts with code, so "20" accepts both a 200 and a
// 201 greeting.
void Expect(const std::string& reply, const std::string& code, const std::string& what) {
  if (reply.rfind(code, 0) != 0) throw std::runtime_error(what + ": " + reply);
}

}  // namespace

// temp_ is declared before dir_, so its path exists when dir_ is built from it.
InnServer::InnServer(const std::string& serversDir)
    : serversDir_(serversDir), dir_(temp_.path() + "/inn") {
  // innd runs as "news": the way into its directory must be open to it.
  chmod(temp_.path().c_str(), 0755);
  if (std::system(Script("start").c_str()) != 0)
    throw std::runtime_error("INN did not start: " + Script("start"));
  // atoi gives 0 for text that holds no number, which the port check below catches.
  port_ = std::atoi(ReadFileText(dir_ + "/port").c_str());
  authPort_ = std::atoi(ReadFileText(dir_ + "/auth_port").c_str());
  tlsPort_ = std::atoi(ReadFileText(dir_ + "/tls_port").c_str());
  user_ = ReadFileText(dir_ + "/user");
  password_ = ReadFileText(dir_ + "/password");
  while (!user_.empty() && user_.back() == '\n') user_.pop_back();
  while (!password_.empty() && password_.back() == '\n') password_.pop_back();
  // Stops the server before throwing, because the destructor does not run for a constructor that
  // throws.
  if (port_ <= 0 || authPort_ <= 0 || tlsPort_ <= 0) {
    std::system(Script("stop").c_str());
    throw std::runtime_error("INN wrote no ports into " + dir_);
  }
}

InnServer::~InnServer() {
  std::system(Script("stop").c_str());
}

std::string InnServer::Script(const std::string& command) const {
  // Single-quotes the script path and the directory so that spaces survive the shell, e.g.
  // "'/s/inn.sh' start '/tmp/x/inn'".
  return "'" + serversDir_ + "/inn.sh' " + command + " '" + dir_ + "'";
}

int64_t InnServer::Post(const std::string& group, const std::string& subject,
                        const std::vector<std::string>& bodyLines, std::string* messageId,
                        const std::string& from) const {
  static std::atomic<int> serial{0};
  Wire wire(port_);
  Expect(wire.Line(), "20", "INN greeting");
  wire.Send("POST\r\n");
  Expect(wire.Line(), "340", "POST");
  const std::string id =
      messageId && !messageId->empty()
          ? *messageId
          : std::to_string(getpid()) + "." + std::to_string(++serial) + "@test.invalid";
  // Writes the chosen id back, so a caller that passed an empty string learns the generated one.
  if (messageId) *messageId = id;
  std::string article = "From: " + from + "\r\nNewsgroups: " + group + "\r\nSubject: " + subject +
                        "\r\nMessage-ID: <" + id + ">\r\n\r\n";
  for (const std::string& line : bodyLines)
    article += (line.rfind('.', 0) == 0 ? "." : "") + line + "\r\n";
  wire.Send(article + ".\r\n");
  Expect(wire.Line(), "240", "posting to " + group);
  wire.Send("GROUP " + group + "\r\n");
  const std::string selected = wire.Line();
  Expect(selected, "211", "GROUP " + group);
  // "211 count low high group": the newest is the one just posted.
  long long count = 0, low = 0, high = 0;
  // For "211 3 1 3 test.text" this reads high = 3. If the parse fails, high stays 0.
  std::sscanf(selected.c_str(), "211 %lld %lld %lld", &count, &low, &high);
  wire.Send("QUIT\r\n");
  return high;
}

int InnServer::Logins() const {
  const std::string text = ReadFileText(dir_ + "/logins");
  // Counts newline characters, so a last line without one is not counted.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void InnServer::NewGroup(const std::string& group) const {
  // INNCONF points ctlinnd at this instance's configuration, and the group name is single-quoted
  // for the shell.
  const std::string command = "INNCONF='" + dir_ +
                              "/etc/inn.conf' /usr/lib/news/bin/ctlinnd -s newgroup '" + group +
                              "' y tester";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ctlinnd refused " + group);
}

std::string InnServer::Converse(const std::vector<std::string>& commands) const {
  Wire wire(port_);
  std::string all;
  // All commands and QUIT go out in one send before anything is read, so the replies come back as
  // one stream, greeting first.
  for (const std::string& command : commands) all += command + "\r\n";
  wire.Send(all + "QUIT\r\n");
  return wire.Rest();
}
