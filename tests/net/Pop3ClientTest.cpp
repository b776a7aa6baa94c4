/*
 * Tests the POP3 client against scripted fake servers. Each test builds a FakeServer whose handler
 * plays the server side, points a TPop3Client at it with Aim, then checks either what the client
 * returns or the ENetError text it throws. Pop3Script turns a greeting plus a map from command
 * word to reply into such a handler, and two tests write their own handler to stay silent or to
 * flood. The cases cover the APOP digest, bad greetings and replies, read time-outs,
 * dot-unstuffing of multi-line answers, and the netlimits caps on line length, message count and
 * answer size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "net/NetError.h"
#include "net/NetLimits.h"
#include "net/Pop3Apop.h"
#include "net/Pop3Client.h"
#include "net/Pop3Error.h"
#include "support/FakeServer.h"

namespace {

// A POP3 server that gives replies no real server gives: the greeting, then for each command
// the reply its first word maps to ("" closes the connection).
std::function<void(FakeConnection&)> Pop3Script(std::string greeting,
                                                std::map<std::string, std::string> replies) {
  return [greeting, replies](FakeConnection& connection) {
    // A failed Send means the client has gone, so the handler ends rather than reading on.
    if (!connection.Send(greeting)) return;
    std::string line;
    while (connection.ReadLine(line)) {
      // The key is the text before the first space. "USER u" looks up "USER"; a line with no
      // space, such as "STAT", gives npos to substr and so looks up the whole line.
      const auto reply = replies.find(line.substr(0, line.find(' ')));
      if (reply == replies.end()) {
        // Commands missing from the map get a bare "+OK", so a script lists only the commands
        // whose replies must differ.
        connection.Send("+OK\r\n");
      } else if (reply->second.empty()) {
        return;
      } else if (!connection.Send(reply->second)) {
        return;
      }
    }
  };
}

// Loopback host and the fake server's own port; the read time-out keeps a stuck test from waiting
// forever.
void Aim(TPop3Client& client, const FakeServer& server) {
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.ReadTimeout = 2000;
}

TEST(Pop3Apop, DigestOfTheGreetingsTimeStamp) {
  // RFC 1939's example.
  EXPECT_EQ(ApopDigest("POP3 server ready <1896.697170952@dbc.mtview.ca.us>", "tanstaaf"),
            "c4c9334bac560ecc979e58001b3e22fb");
  // A greeting without a timestamp cannot yield a digest, so ApopDigest throws instead of
  // returning a value.
  try {
    ApopDigest("Dovecot ready.", "x");
    FAIL();
  } catch (const ENetError& e) {
    EXPECT_STREQ(e.what(), "Server do not support APOP (no timestamp)");
  }
}

// Every case runs the full Connect, Login, Stat sequence; whichever step meets the bad reply must
// throw. The text must start with the case's reason and must never echo the password, even when
// PASS itself is refused.
TEST(Pop3Client, HostileRepliesEndWithAReason) {
  // Three times the line cap, so any per-line limit is crossed within one greeting.
  const std::string longLine(3 * netlimits::kMaxLine, 'x');
  const struct {
    const char* name;
    std::string greeting;
    std::map<std::string, std::string> replies;
    std::string reason;  // the start of the error's text
  } cases[] = {
      {"unknown status", "* hello\r\n", {}, "Unrecognized POP3 Response Header:\n\"* hello\""},
      {"greeting refused", "-ERR go away\r\n", {}, "greeting: go away"},
      {"endless line", "+OK " + longLine + "\r\n", {}, "invalid reply: line too long"},
      {"closed", "+OK\r\n", {{"USER", ""}}, "Connection Closed Gracefully."},
      {"wrong password",
       "+OK\r\n",
       {{"PASS", "-ERR [AUTH] Authentication failed.\r\n"}},
       "login refused: [AUTH] Authentication failed."},
      {"no STAT count", "+OK\r\n", {{"STAT", "+OK many\r\n"}}, "invalid reply to STAT: many"},
  };
  for (const auto& c : cases) {
    FakeServer server(Pop3Script(c.greeting, c.replies));
    TPop3Client client;
    Aim(client, server);
    try {
      client.Connect();
      client.Login("u", "secret-pw", false);
      client.Stat();
      FAIL() << c.name;
    } catch (const ENetError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.reason.size()), c.reason) << c.name;
      EXPECT_EQ(std::string(e.what()).find("secret-pw"), std::string::npos) << c.name;
    }
  }
}

// The server greets and then never answers, so Login must give up with ETimedOut after the short
// ReadTimeout instead of hanging.
TEST(Pop3Client, SilentServerTimesOut) {
  FakeServer server([](FakeConnection& connection) {
    connection.Send("+OK\r\n");
    connection.WaitForClose();
  });
  TPop3Client client;
  Aim(client, server);
  client.ReadTimeout = 200;
  client.Connect();
  EXPECT_THROW(client.Login("u", "p", false), ETimedOut);
}

TEST(Pop3Client, UnstuffsDotsAndStopsAtTheEnd) {
  // RETR's body covers dot-stuffing: "..dot" becomes ".dot", "..." becomes "..", and the lone "."
  // ends the answer. The UIDL line "broken" has no number and does not appear in the result.
  FakeServer server(Pop3Script("+OK <1.2@x>\r\n",
                               {{"RETR", "+OK\r\nSubject: s\r\n\r\n..dot\r\n...\r\nplain\r\n.\r\n"},
                                {"TOP", "-ERR no TOP here\r\n"},
                                {"UIDL", "+OK\r\n1 abc\r\n2 def\r\nbroken\r\n.\r\n"}}));
  TPop3Client client;
  Aim(client, server);
  client.Connect();
  client.Login("u", "p", true);
  // A "-ERR" reply makes Top return false without ever calling the line callback.
  EXPECT_FALSE(client.Top(1, [](std::string_view) { FAIL(); }));
  std::vector<std::string> lines;
  client.Retr(1, [&](std::string_view line) { lines.emplace_back(line); });
  // The empty header separator line is passed on too, as an empty string.
  EXPECT_EQ(lines, (std::vector<std::string>{"Subject: s", "", ".dot", "..", "plain"}));
  EXPECT_EQ(client.Uidls(), (std::map<int, std::string>{{1, "abc"}, {2, "def"}}));
}

// Short lines stay far below the byte limit; the count of listed messages ends the listing.
TEST(Pop3Client, UidlListingPastTheMessageLimitIsCut) {
  std::string listing = "+OK\r\n";
  // One entry more than the message cap. Each line is only a few bytes, so the count limit, not
  // the byte limit, must be what stops the listing.
  for (size_t n = 1; n <= netlimits::kMaxPop3Messages + 1; ++n)
    listing += std::to_string(n) + " u" + std::to_string(n) + "\r\n";
  listing += ".\r\n";
  FakeServer server(Pop3Script("+OK\r\n", {{"UIDL", listing}}));
  TPop3Client client;
  Aim(client, server);
  client.Connect();
  try {
    client.Uidls();
    FAIL();
  } catch (const ENetError& e) {
    EXPECT_STREQ(e.what(), "invalid reply: UIDL lists more than 100000 messages");
  }
}

TEST(Pop3Client, FloodingAnswerIsCut) {
  FakeServer server([](FakeConnection& connection) {
    connection.Send("+OK\r\n");
    std::string line;
    while (connection.ReadLine(line)) {
      // rfind with position 0 tests for a prefix, so every command other than RETR gets "+OK".
      if (line.rfind("RETR", 0) != 0) {
        connection.Send("+OK\r\n");
        continue;
      }
      connection.Send("+OK\r\n");
      const std::string chunk(64 * 1024, 'x');
      std::string block;
      // Each block is 16 lines of 1000 'x' plus CRLF, i.e. 16032 bytes; only the first 1000 bytes
      // of chunk are used.
      for (int i = 0; i < 16; ++i) block += chunk.substr(0, 1000) + "\r\n";
      // More than any answer may hold, never ended by ".".
      for (size_t sent = 0; sent <= netlimits::kMaxPop3AnswerBytes; sent += block.size())
        if (!connection.Send(block)) return;
    }
  });
  TPop3Client client;
  Aim(client, server);
  client.Connect();
  size_t got = 0;
  try {
    // Two is added per line for the CRLF the client strips, so got approximates the bytes
    // delivered to the callback.
    client.Retr(1, [&](std::string_view line) { got += line.size() + 2; });
    FAIL();
  } catch (const ENetError& e) {
    EXPECT_STREQ(e.what(), "invalid reply: answer too long");
  }
  // The client must stop before it hands out more than the cap, not merely after it has read past
  // it.
  EXPECT_LE(got, netlimits::kMaxPop3AnswerBytes);
}

}  // namespace
