// Whatever reaches a client, a request line, command or header value holding CR or LF is never
// sent: the call fails with its reason and the server receives none of it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "net/FtpClient.h"
#include "net/FtpFakeServer.h"
#include "net/HttpClient.h"
#include "net/NetError.h"
#include "net/NntpClient.h"
#include "net/NntpFakeServer.h"
#include "net/Pop3Client.h"
#include "support/FakeServer.h"

namespace {

// True when any recorded command starts with verb. It is a prefix match, so "DELE" matches "DELE
// b.txt".
bool Received(const std::vector<std::string>& commands, const std::string& verb) {
  for (const std::string& command : commands)
    if (command.rfind(verb, 0) == 0) return true;
  return false;
}

TEST(LineBreakWall, HttpSendsNoRequest) {
  // Each case puts a line break into one field, as CR LF, LF alone or CR alone. reason is the part
  // of the request the error names.
  const struct {
    const char* name;
    std::string path;
    std::string referer;
    std::string userAgent;
    const char* reason;
  } cases[] = {
      {"path", "/a\r\nX-Injected: yes", "", "Morvex", "the request line"},
      {"path with LF only", "/a\nX-Injected: yes", "", "Morvex", "the request line"},
      {"referer", "/a", "http://h/\r\nX-Injected: yes", "Morvex", "the Referer header"},
      {"user agent", "/a", "", "Morvex\rX-Injected: yes", "the User-Agent header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so Accepted counts only this case's connections.
    FakeServer server(ReplyingOnce("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    THttpClient client;
    client.Referer = c.referer;
    client.UserAgent = c.userAgent;
    try {
      // The check on Accepted below requires the refusal to come before the client even connects.
      client.Get(server.Url(c.path), [](const char*, size_t) {});
      ADD_FAILURE() << "sent";
    } catch (const EHopelessError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("refused to send ") + c.reason + ": it holds a line break");
    }
    EXPECT_EQ(server.Accepted(), 0);
  }
}

TEST(LineBreakWall, FtpSendsNoCommand) {
  // The script logs in and accepts TYPE and CWD, so the client gets as far as sending the bad
  // argument. Anything else would only get 550.
  FtpFakeServer server([](const std::string& command) -> FtpFakeServer::Answer {
    if (command.rfind("USER", 0) == 0) return {"331 Password please.\r\n"};
    if (command.rfind("PASS", 0) == 0) return {"230 Logged in.\r\n"};
    if (command.rfind("TYPE", 0) == 0 || command.rfind("CWD", 0) == 0) return {"200 OK.\r\n"};
    return {"550 No.\r\n"};
  });
  TFtpClient client;
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.User = "user";
  client.Password = "secret";
  client.ReadTimeout = 5000;
  client.Connect(true);
  EXPECT_THROW(client.Get(
                   "/a.txt\r\nDELE b.txt", [](const char*, size_t) {}, 0),
               EHopelessError);
  EXPECT_THROW(client.ChangeDir("/d\nDELE b.txt"), EHopelessError);
  client.Disconnect();
  // No DELE may arrive, and no command may hold "a.txt", so the whole command with the break was
  // withheld, not just the part after it.
  EXPECT_FALSE(Received(server.Commands(), "DELE"));
  for (const std::string& command : server.Commands())
    EXPECT_EQ(command.find("a.txt"), std::string::npos) << command;
}

TEST(LineBreakWall, NntpSendsNoCommand) {
  // Both spellings of GROUP are answered, so the test does not depend on the case the client uses.
  NntpFakeServer server("200 ready\r\n", [](const std::string& command) -> std::string {
    if (command.rfind("GROUP", 0) == 0 || command.rfind("Group", 0) == 0)
      return "211 3 1 3 alt.test\r\n";
    return "200 ok\r\n";
  });
  TNntpClient client;
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.ReadTimeout = 5000;
  client.Connect();
  try {
    client.SelectGroup("alt.test\r\nPOST");
    ADD_FAILURE() << "sent";
  } catch (const EHopelessError& e) {
    // The reason names the command as the client spells it.
    EXPECT_STREQ(e.what(), "refused to send Group: it holds a line break");
  }
  client.Quit();
  EXPECT_FALSE(Received(server.Commands(), "POST"));
  // Neither the injected POST nor the Group command carrying it may arrive.
  EXPECT_FALSE(Received(server.Commands(), "Group"));
}

TEST(LineBreakWall, Pop3SendsNoCommand) {
  std::mutex lock;
  std::vector<std::string> commands;
  // Answers +OK to every line and records each one under the lock. The test reads the list under
  // the same lock at the end.
  FakeServer server([&](FakeConnection& connection) {
    if (!connection.Send("+OK ready\r\n")) return;
    std::string line;
    while (connection.ReadLine(line)) {
      {
        std::lock_guard<std::mutex> guard(lock);
        commands.push_back(line);
      }
      if (!connection.Send("+OK\r\n")) return;
    }
  });
  const struct {
    const char* name;
    std::string user;
    std::string password;
    const char* verb;
  } cases[] = {
      {"user", "u\r\nDELE 1", "p", "USER"},
      {"password", "u", "p\nDELE 1", "PASS"},
  };
  // Both cases share one server, so commands gathers the lines of both logins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPop3Client client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.ReadTimeout = 2000;
    client.Connect();
    try {
      client.Login(c.user, c.password, false);
      ADD_FAILURE() << "sent";
    } catch (const EHopelessError& e) {
      // The reason names the command, never the password.
      EXPECT_EQ(std::string(e.what()),
                std::string("refused to send ") + c.verb + ": it holds a line break");
    }
  }
  std::lock_guard<std::mutex> guard(lock);
  // Neither the user case nor the password case may let the injected DELE through.
  EXPECT_FALSE(Received(commands, "DELE"));
}

}  // namespace
