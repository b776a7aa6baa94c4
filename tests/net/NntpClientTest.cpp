/*
 * Unit tests of TNntpClient against NntpFakeServer, a scripted server on loopback that records
 * every command line. Aim points a client at the fake with a read timeout. Reply is the shared
 * fallback script: it accepts MODE READER, answers any "Group" with articles 1 to 3, and rejects
 * the rest with 500. Each test checks what the client returns or throws and also the exact
 * commands it sent. The cases cover login on demand, greeting codes, dot-unstuffing, body ends
 * that fall across reads, stopping a listing early, and timeouts, drops and aborts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/NntpClient.h"
#include "net/NntpError.h"
#include "net/NntpFakeServer.h"

namespace {

using Commands = std::vector<std::string>;

// Five seconds by default. Tests pass 0 to wait without limit.
void Aim(TNntpClient& client, const NntpFakeServer& server, int timeoutMs = 5000) {
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.ReadTimeout = timeoutMs;
}

std::string Reply(const std::string& command) {
  if (command == "MODE READER") return "200 reader\r\n";
  // Echoes the name, so "Group alt.test" gets "211 3 1 3 alt.test". Only this spelling matches,
  // and it is the one the client sends.
  if (command.rfind("Group ", 0) == 0) return "211 3 1 3 " + command.substr(6) + "\r\n";
  return "500 what?\r\n";
}

TEST(NntpClientTest, LoginOnDemandSendsExactlyFourLines) {
  // The server asks for a login only when a Group comes before one. After USER is answered 381,
  // the client must send PASS and then repeat the Group. Any other USER reply ends the call with
  // that reply's text, and nothing further is sent.
  const struct {
    const char* user;
    const char* userReply;
    const char* error;  // empty: the group is selected
  } cases[] = {
      {"tester", "381 more\r\n", ""},
      {"", "381 more\r\n", ""},  // an empty name is sent as an empty argument
      {"", "482 no such user\r\n", "482 no such user"},
      {"tester", "500 unknown\r\n", "500 unknown"},
  };
  for (const auto& c : cases) {
    bool loggedIn = false;
    // PASS sets loggedIn, so the repeated Group is accepted.
    NntpFakeServer server("200 hello\r\n", [&](const std::string& command) -> std::string {
      if (command.rfind("AUTHINFO USER", 0) == 0) return c.userReply;
      if (command.rfind("AUTHINFO PASS", 0) == 0) {
        loggedIn = true;
        return "281 ok\r\n";
      }
      if (command.rfind("Group", 0) == 0 && !loggedIn) return "480 login first\r\n";
      return Reply(command);
    });
    TNntpClient client;
    Aim(client, server);
    client.User = c.user;
    client.Password = "secret";
    client.Connect();
    // With an empty user this is "AUTHINFO USER " with a trailing space.
    const std::string user = std::string("AUTHINFO USER ") + c.user;
    // An empty error string marks a case that must succeed.
    if (*c.error == 0) {
      client.SelectGroup("alt.test");
      EXPECT_EQ(client.Group.High, 3);
      EXPECT_EQ(server.Commands(), (Commands{"MODE READER", "Group alt.test", user,
                                             "AUTHINFO PASS secret", "Group alt.test"}))
          << c.user << c.userReply;
    } else {
      try {
        client.SelectGroup("alt.test");
        ADD_FAILURE() << c.userReply;
      } catch (const ENetError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
      EXPECT_EQ(server.Commands(), (Commands{"MODE READER", "Group alt.test", user}));
    }
  }
}

// A 481 to PASS comes back as ENntpRefused, carrying the server's line as its text and 481 as
// Code.
TEST(NntpClientTest, ARefusedLoginIsHopeless) {
  NntpFakeServer server("200 hello\r\n", [](const std::string& command) -> std::string {
    if (command.rfind("AUTHINFO USER", 0) == 0) return "381 more\r\n";
    if (command.rfind("AUTHINFO PASS", 0) == 0) return "481 Authentication failed\r\n";
    if (command.rfind("Group", 0) == 0) return "480 login first\r\n";
    return Reply(command);
  });
  TNntpClient client;
  Aim(client, server);
  client.Connect();
  try {
    client.SelectGroup("alt.test");
    ADD_FAILURE();
  } catch (const ENntpRefused& e) {
    EXPECT_EQ(std::string(e.what()), "481 Authentication failed");
    EXPECT_EQ(e.Code, 481);
  }
}

TEST(NntpClientTest, GreetingsOtherThan502GoOn) {
  // Only 502 refuses. Every other greeting here, even 400, lets the client go on with MODE READER.
  const struct {
    const char* greeting;
    bool refused;
  } cases[] = {
      {"200 posting ok\r\n", false},
      {"201 no posting\r\n", false},
      {"400 service discontinued\r\n", false},
      {"205 odd but fine\r\n", false},
      {"502 go away\r\n", true},
  };
  for (const auto& c : cases) {
    NntpFakeServer server(c.greeting, Reply);
    TNntpClient client;
    Aim(client, server);
    if (c.refused) {
      try {
        client.Connect();
        ADD_FAILURE() << c.greeting;
      } catch (const ENntpRefused& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Connection explicitly refused by NNTP server. (502 go away)");
      }
      // A refused greeting leaves the client closed.
      EXPECT_FALSE(client.IsOpen());
    } else {
      client.Connect();
      client.SelectGroup("a.b");
      EXPECT_EQ(server.Commands(), (Commands{"MODE READER", "Group a.b"})) << c.greeting;
    }
  }
}

TEST(NntpClientTest, BodyLinesAreUnstuffedAndEndWithCrLf) {
  NntpFakeServer server("200 hi\r\n", [](const std::string& command) -> std::string {
    // A body with stuffed dots and one line ended by a bare LF, closed by ".\r\n".
    if (command == "BODY")
      return "222 0 <m> body\r\nplain\r\n...x\r\n..\r\n..x\r\n\r\nbare lf\n.\r\n";
    return Reply(command);
  });
  TNntpClient client;
  Aim(client, server);
  client.Connect();
  std::string body;
  client.FetchBody([&](std::string_view data) { body += data; });
  // Each doubled leading dot loses one, and the bare LF comes back as CR LF.
  EXPECT_EQ(body, "plain\r\n..x\r\n.\r\n.x\r\n\r\nbare lf\r\n");
  // The connection is ready for the next command.
  client.SelectGroup("next");
  // A count of 3 from the following Group reply shows the body read stopped exactly at its
  // terminator, with nothing left in front of the 211 line.
  EXPECT_EQ(client.Group.Count, 3);
}

TEST(NntpClientTest, BodiesByMessageIdArriveAsOnTheWire) {
  // Bodies of many sizes around the read size, so their end falls across reads too.
  std::vector<std::string> bodies = {"", "..\r\n", "a\r\n..b\r\n..\r\n", "x\n.y\r\n"};
  // Twenty bodies of 65520 to 65539 bytes plus CR LF, alongside the short ones, so the terminator
  // lands at many places relative to the reads.
  for (size_t size = 65520; size < 65540; ++size) {
    std::string body(size, 'q');
    // Every 100 bytes, three q's become "\r\n.", so many lines begin with a dot. The condition at
    // + 2 < size keeps each replace inside the string; for size 65520 the last one is at 65500.
    for (size_t at = 100; at + 2 < size; at += 100) body.replace(at, 3, "\r\n.");
    bodies.push_back(body + "\r\n");
  }
  for (const std::string& body : bodies) {
    NntpFakeServer server("200 hi\r\n", [&](const std::string& command) -> std::string {
      // Both 222 and 220 count as found. 430 is reported as false, not thrown.
      if (command == "BODY <a@b>") return "222 0 <a@b>\r\n" + body + ".\r\n";
      if (command == "BODY <c@d>") return "220 0 <c@d>\r\n" + body + ".\r\n";
      if (command == "BODY <gone@x>") return "430 no such article\r\n";
      return Reply(command);
    });
    TNntpClient client;
    Aim(client, server);
    client.Connect();
    for (const char* id : {"a@b", "gone@x", "c@d"}) {
      std::string received;
      const bool found =
          client.FetchBodyById(id, [&](const char* data, size_t n) { received.append(data, n); });
      EXPECT_EQ(found, std::string(id) != "gone@x");
      // FetchBodyById hands the bytes through as sent, leading dots included, so received must
      // equal body exactly.
      EXPECT_EQ(received, found ? body : "") << id << " of " << body.size();
    }
    // The missing article does not end the connection: the next BODY goes out on it.
    EXPECT_EQ(server.Commands(),
              (Commands{"MODE READER", "BODY <a@b>", "BODY <gone@x>", "BODY <c@d>"}));
  }
}

TEST(NntpClientTest, OverviewLinesArriveOneByOne) {
  NntpFakeServer server("200 hi\r\n", [](const std::string& command) -> std::string {
    // Holds a tab-backspace-tab and a line with a stuffed leading dot.
    if (command == "XOVER 1-3")
      return "224 overview\r\n1\ta\t\b\tb\r\n..2\tdotted\r\n3\tc\r\n.\r\n";
    return Reply(command);
  });
  TNntpClient client;
  Aim(client, server);
  client.Connect();
  std::vector<std::string> lines;
  client.ListOverview(1, 3, [&](std::string_view line) { lines.emplace_back(line); });
  // The ".." line loses one dot. The tab-backspace-tab is passed on unchanged for the parser to
  // handle.
  EXPECT_EQ(lines, (Commands{"1\ta\t\b\tb", ".2\tdotted", "3\tc"}));
}

TEST(NntpClientTest, StoppedGroupListClosesTheConnection) {
  NntpFakeServer server("200 hi\r\n", [](const std::string& command) -> std::string {
    if (command == "LIST") return "215 list\r\na 5 1 y\r\n..b 9 2 n\r\nc 1 1 y\r\n.\r\n";
    return Reply(command);
  });
  TNntpClient client;
  Aim(client, server);
  client.Connect();
  std::vector<std::string> names;
  client.ListGroups([&](const TNntpGroupLine& group) {
    names.push_back(group.Name);
    // Returning false after the second name stops the listing before the reply is fully read, and
    // the test then requires the client to be closed.
    return names.size() < 2;
  });
  EXPECT_EQ(names, (Commands{"a", "..b"}));  // group lines are taken as they stand
  EXPECT_FALSE(client.IsOpen());
}

TEST(NntpClientTest, StallsDropsAndAbortsEndTheCall) {
  // The server script sets this when BODY arrives, so the aborter waits until the client is really
  // reading the body.
  std::atomic<bool> bodyAsked{false};
  // A stall runs into the 300 ms timeout. A drop, mid-body or before any reply, reads as a
  // graceful close. A stall with no timeout can end only through Abort.
  const struct {
    const char* bodyReply;
    bool abort;
    const char* error;
  } cases[] = {
      {NntpFakeServer::kStall, false, "Read Timeout"},
      {"222 body\r\nfirst\r\n<drop>", false, "Connection Closed Gracefully."},
      {NntpFakeServer::kDrop, false, "Connection Closed Gracefully."},
      {NntpFakeServer::kStall, true, "connection closed"},
  };
  for (const auto& c : cases) {
    bodyAsked = false;
    NntpFakeServer server("200 hi\r\n", [&](const std::string& command) -> std::string {
      if (command == "BODY") {
        bodyAsked = true;
        return c.bodyReply;
      }
      return Reply(command);
    });
    // Waiting without limit: only the abort can end the stalled read.
    TNntpClient client;
    // 300 ms keeps the cases that rely on the timeout short.
    Aim(client, server, c.abort ? 0 : 300);
    client.Connect();
    std::thread aborter;
    if (c.abort) {
      aborter = std::thread([&] {
        // Waits at most 5 s, 500 rounds of 10 ms, for BODY, then aborts even if it never arrived.
        for (int i = 0; i < 500 && !bodyAsked; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        client.Abort();
      });
    }
    std::string body;
    try {
      client.FetchBody([&](std::string_view data) { body += data; });
      ADD_FAILURE() << c.error;
    } catch (const ENetError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    if (aborter.joinable()) aborter.join();
    // The line sent before the drop is still delivered before the error.
    if (std::string(c.bodyReply).find("first") != std::string::npos) {
      EXPECT_EQ(body, "first\r\n");
    }
    // Every way out of the call leaves the client closed.
    EXPECT_FALSE(client.IsOpen()) << c.error;
  }
}

TEST(NntpClientTlsTest, AbortBreaksAHandshakeThatNeverEnds) {
  std::atomic<bool> accepted{false};
  // Takes the connection and never answers the TLS hello.
  FakeServer server([&](FakeConnection& c) {
    accepted = true;
    c.WaitForClose();
  });
  TNntpClient client;
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.Tls = true;
  client.ReadTimeout = 0;  // only the abort can end it
  std::thread aborter([&] {
    // 500 rounds of 10 ms cap the wait for the connection at 5 s.
    for (int i = 0; i < 500 && !accepted; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The client is in its handshake by now or gets there with the connection already cut.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.Abort();
  });
  // The abort makes Connect throw instead of hanging in the handshake.
  EXPECT_THROW(client.Connect(), ENetError);
  aborter.join();
  EXPECT_FALSE(client.IsOpen());
}

}  // namespace
