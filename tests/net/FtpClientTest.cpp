/*
 * Tests the FTP client parts without a real server. TFtpListParser turns LIST and NLST text into
 * entries, and TFtpDataAddress reads passive replies and writes PORT or EPRT commands. TFtpClient
 * talks to an FtpFakeServer that follows a script, which records every command so tests can check
 * the exact sequence sent. Server builds that script: a small server holding one file whose
 * answers can be overridden by command prefix. The client tests cover proxy logins, errors,
 * multi-line replies, passive and active data connections over IPv4 and IPv6, oversized replies,
 * resume, final transfer replies and abort.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>

#include "core/DateTime.h"
#include "net/FtpClient.h"
#include "net/FtpDataAddress.h"
#include "net/FtpError.h"
#include "net/FtpFakeServer.h"
#include "net/FtpListParser.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;
using Answer = FtpFakeServer::Answer;

// ---------------------------------------------------------------- listing parser

double At(int year, int month, int day, int hour = 0, int minute = 0) {
  // Dates are fractional days: 12:00 adds 720 / 1440 = 0.5.
  return EncodeDate(year, month, day) + (hour * 60 + minute) / 1440.0;
}

// One listing text and the entries it must give, in order; target is set only for links.
struct ListCase {
  const char* name;
  std::string text;
  struct Expected {
    std::string fileName;
    int64_t size;
    TFtpItemType type;
    double date;
    std::string target = "";
  };
  std::vector<Expected> entries;
};

TEST(FtpListParserTest, ReadsTheUsualListingForms) {
  // Lines without a year take it from now, 15 March 2024 noon, or from the year before when the
  // date would lie after now.
  const double now = At(2024, 3, 15, 12, 0);
  using T = TFtpItemType;
  // Long-form Unix lines may lack the group column and keep blanks inside names, and sizes may
  // exceed 32 bits. Link lines split name and target at the arrow. A total line is skipped only
  // when it comes first. MS-DOS lines take two- or four-digit years, AM/PM or 24-hour times, <DIR>
  // with size 0 and commas in sizes. A line in neither form throws away every entry before it.
  const std::vector<ListCase> cases = {
      {"vsftpd: numeric owners, year or time",
       "-rw-r--r--    1 0        0         1048576 Jan 02  2020 big.bin\r\n"
       "drwxr-xr-x    2 0        0            4096 Mar 14 09:30 sub\r\n",
       {{"big.bin", 1048576, T::File, At(2020, 1, 2)},
        {"sub", 4096, T::Directory, At(2024, 3, 14, 9, 30)}}},
      {"pure-ftpd and proftpd column layouts",
       "drwxr-xr-x    2 1000       1000             4096 Jan  2 03:04 sub\r\n"
       "-rw-r--r--   1 ftp      nogroup   1048576 Jan  2  2020 big.bin\r\n",
       {{"sub", 4096, T::Directory, At(2024, 1, 2, 3, 4)},
        {"big.bin", 1048576, T::File, At(2020, 1, 2)}}},
      {"ls -l: the total line is skipped",
       "total 12\r\n-rw-r--r-- 1 ftp ftp 5 Feb 29 10:00 leap.txt\r\n",
       {{"leap.txt", 5, T::File, At(2024, 2, 29, 10, 0)}}},
      {"a time later than now is last year's",
       "-rw-r--r-- 1 ftp ftp 7 Dec 31 23:59 old.txt\n",
       {{"old.txt", 7, T::File, At(2023, 12, 31, 23, 59)}}},
      {"links keep their target apart",
       "lrwxrwxrwx 1 0 0 3 Jan 02 03:04 latest -> sub\r\n"
       "lrwxrwxrwx 1 0 0 7 Jan 02 2021 file.lnk -> big.bin\r\n",
       {{"latest", 3, T::SymbolicLink, At(2024, 1, 2, 3, 4), "sub"},
        {"file.lnk", 7, T::SymbolicLink, At(2021, 1, 2), "big.bin"}}},
      {"64-bit sizes, blanks in names, no group column",
       "-rw-r--r--   1 owner   5000000000 Nov  5  2022 a file with  blanks.iso\r\n",
       {{"a file with  blanks.iso", 5000000000LL, T::File, At(2022, 11, 5)}}},
      {"sticky and set-id letters, ACL marks",
       "drwxrwxrwt+  9 root root 200 Mar 01 08:00 tmp\r\n"
       "-rwsr-xr-x.  1 root root 100 Mar 01  2019 tool\r\n",
       {{"tmp", 200, T::Directory, At(2024, 3, 1, 8, 0)}, {"tool", 100, T::File, At(2019, 3, 1)}}},
      {"MS-DOS form",
       "01-02-20  03:04PM       <DIR>          sub dir\r\n"
       "12-31-2019  11:59AM          5000000000 big.iso\r\n"
       "03-14-24  00:15            1,024 small.txt\r\n",
       {{"sub dir", 0, T::Directory, At(2020, 1, 2, 15, 4)},
        {"big.iso", 5000000000LL, T::File, At(2019, 12, 31, 11, 59)},
        {"small.txt", 1024, T::File, At(2024, 3, 14, 0, 15)}}},
      {"a line in neither form drops what came before it",
       "-rw-r--r-- 1 0 0 1 Jan 02 2020 gone.bin\r\n"
       "this is no listing line\r\n"
       "\r\n"
       "-rw-r--r-- 1 0 0 2 Jan 03 2020 kept.bin\r\n",
       {{"kept.bin", 2, T::File, At(2020, 1, 3)}}},
      {"total only on the first line", "-rw-r--r-- 1 0 0 1 Jan 02 2020 a\r\ntotal 3\r\n", {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TFtpListEntry> entries = TFtpListParser::Parse(c.text, now);
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].FileName, c.entries[i].fileName);
      EXPECT_EQ(entries[i].Size, c.entries[i].size);
      EXPECT_EQ(entries[i].ItemType, c.entries[i].type);
      // Dates are compared to the second rather than as exact doubles.
      EXPECT_EQ(SecondsBetween(entries[i].ModifiedDate, c.entries[i].date), 0)
          << FormatLogTime(entries[i].ModifiedDate);
      EXPECT_EQ(entries[i].LinkTarget, c.entries[i].target);
    }
  }
}

TEST(FtpListParserTest, PermissionsOfUnixLinesOnly) {
  const auto unix = TFtpListParser::Parse("-rwxr-x--- 1 0 0 1 Jan 02 2020 run\r\n", Now());
  ASSERT_EQ(unix.size(), 1u);
  // The mode letters are split into three permission triads; MS-DOS lines leave all three empty.
  EXPECT_EQ(unix[0].Permissions, (std::array<std::string, 3>{"rwx", "r-x", "---"}));
  const auto dos = TFtpListParser::Parse("01-02-20  03:04PM  12 a.txt\r\n", Now());
  ASSERT_EQ(dos.size(), 1u);
  EXPECT_EQ(dos[0].Permissions, (std::array<std::string, 3>{}));
}

TEST(FtpListParserTest, NameListsGiveOneFileALine) {
  // Empty lines are skipped, blanks inside names are kept and a last line without CRLF still
  // counts.
  const auto names = TFtpListParser::ParseNames("a.bin\r\nsub dir\r\n\r\nc");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1].FileName, "sub dir");
  EXPECT_EQ(names[2].FileName, "c");
}

// ---------------------------------------------------------------- data addresses

TEST(FtpDataAddressTest, PassiveRepliesAndPortCommands) {
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    int port;
  };
  // The port is the fifth number times 256 plus the sixth: 117 and 48 give 30000. A number above
  // 255, or only five numbers, is refused.
  const Case cases[] = {
      {"Entering Passive Mode (127,0,0,1,117,48).", true, "127.0.0.1", 117 * 256 + 48},
      {"Entering Passive Mode 10,1,2,3,0,21", true, "10.1.2.3", 21},
      {"=192,168,0,1,255,255", true, "192.168.0.1", 65535},
      {"Entering Passive Mode (127,0,0,1,300,1)", false, "", 0},
      {"Entering Passive Mode (127,0,0,1,2)", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string host;
    int port = 0;
    ASSERT_EQ(TFtpDataAddress::ParsePasv(c.text, host, port), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
  int port = 0;
  EXPECT_TRUE(TFtpDataAddress::ParseEpsv("Entering Extended Passive Mode (|||30001|)", port));
  EXPECT_EQ(port, 30001);
  EXPECT_FALSE(TFtpDataAddress::ParseEpsv("Entering Extended Passive Mode (|||x|)", port));
  // 30001 is 117 * 256 + 49; an IPv6 address switches to EPRT with protocol 2.
  EXPECT_EQ(TFtpDataAddress::PortCommand("127.0.0.1", 30001), "PORT 127,0,0,1,117,49");
  EXPECT_EQ(TFtpDataAddress::PortCommand("::1", 30001), "EPRT |2|::1|30001|");
}

// ---------------------------------------------------------------- against a fake server

bool Starts(const std::string& command, const char* verb) {
  return command.rfind(verb, 0) == 0;
}

// A well-behaved server holding one file, "/dir/file.bin"; `overrides` answers first.
FtpFakeServer::Script Server(std::string content, std::map<std::string, Answer> overrides = {}) {
  // The lambda is not mutable, so the offset that REST sets lives behind a shared_ptr; RETR serves
  // the content from that offset and then resets it to 0.
  return [content = std::move(content), overrides = std::move(overrides),
          offset = std::make_shared<int64_t>(0)](const std::string& command) -> Answer {
    // Overrides are tried first, by prefix, in the map's key order; anything unmatched falls
    // through to the defaults and finally to 502.
    for (const auto& [prefix, answer] : overrides)
      if (Starts(command, prefix.c_str())) return answer;
    if (Starts(command, "USER")) return {"331 Please specify the password.\r\n"};
    if (Starts(command, "PASS")) return {"230 Login successful.\r\n"};
    if (Starts(command, "TYPE")) return {"200 Switching.\r\n"};
    if (Starts(command, "SYST")) return {"215 UNIX Type: L8\r\n"};
    if (Starts(command, "REST")) {
      *offset = std::stoll(command.substr(5));
      return {"350 Restart position accepted.\r\n"};
    }
    if (command == "SIZE /dir/file.bin") return {"213 " + std::to_string(content.size()) + "\r\n"};
    if (command == "RETR /dir/file.bin") {
      const size_t from = static_cast<size_t>(*offset);
      *offset = 0;
      return Answer::Transfer("150 Opening BINARY mode data connection.\r\n", content.substr(from),
                              "226 Transfer complete.\r\n");
    }
    if (Starts(command, "CWD") || command == "CDUP") return {"250 Directory changed.\r\n"};
    return {"502 Command not implemented.\r\n"};
  };
}

std::unique_ptr<TFtpClient> ClientFor(const FtpFakeServer& server, const std::string& host) {
  auto client = std::make_unique<TFtpClient>();
  client->Host = host;
  client->Port = server.Port();
  client->User = "user";
  client->Password = "secret";
  client->ReadTimeout = 5000;
  return client;
}

std::string Fetch(TFtpClient& client, int64_t restartAt) {
  std::string got;
  client.Get(
      "/dir/file.bin", [&](const char* data, size_t size) { got.append(data, size); }, restartAt);
  return got;
}

// Returns the commands from the first one starting with first to the end, or none if no command
// does.
std::vector<std::string> After(const std::vector<std::string>& commands, const char* first) {
  for (size_t i = 0; i < commands.size(); ++i)
    if (Starts(commands[i], first))
      return {commands.begin() + static_cast<long>(i), commands.end()};
  return {};
}

TEST(FtpClientTest, LoginMethodsSendTheirCommands) {
  struct Case {
    const char* name;
    TFtpProxySettings proxy;
    std::vector<std::string> commands;  // up to TYPE
  };
  // Proxy fields are given as host, port, user, password and type, and the type picks the login
  // sequence; -1 logs in straight. Type 0 leaves out the proxy login when no proxy user is set.
  // Type 3 joins user, proxy user and host with @ in one USER, and the two passwords in one PASS
  // unless the proxy password is empty.
  const std::vector<Case> cases = {
      {"no proxy", {}, {"USER user", "PASS secret"}},
      {"method out of range", {"127.0.0.1", 0, "pu", "pp", -1}, {"USER user", "PASS secret"}},
      {"0 USER user@hostname",
       {"127.0.0.1", 0, "pu", "pp", 0},
       {"USER pu", "PASS pp", "USER user@ftp.example.org", "PASS secret"}},
      {"0 without proxy user",
       {"127.0.0.1", 0, "", "", 0},
       {"USER user@ftp.example.org", "PASS secret"}},
      {"1 SITE with logon",
       {"127.0.0.1", 0, "pu", "pp", 1},
       {"USER pu", "PASS pp", "SITE ftp.example.org", "USER user", "PASS secret"}},
      {"2 OPEN",
       {"127.0.0.1", 0, "pu", "pp", 2},
       {"USER pu", "PASS pp", "OPEN ftp.example.org", "USER user", "PASS secret"}},
      {"3 USER@FIREWALLUSER@HOSTNAME",
       {"127.0.0.1", 0, "pu", "pp", 3},
       {"USER user@pu@ftp.example.org", "PASS secret@pp"}},
      {"3 without proxy password",
       {"127.0.0.1", 0, "pu", "", 3},
       {"USER user@pu@ftp.example.org", "PASS secret"}},
      {"4 USER PASS USER PASS",
       {"127.0.0.1", 0, "pu", "pp", 4},
       {"USER pu", "PASS pp", "USER user", "PASS secret"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpFakeServer server(
        Server("x", {{"SITE", {"220 connected\r\n"}}, {"OPEN", {"220 connected\r\n"}}}));
    TFtpClient client;
    client.Port = server.Port();
    client.User = "user";
    client.Password = "secret";
    client.ReadTimeout = 5000;
    client.Proxy = c.proxy;
    // The fake server plays the proxy, so the proxy port points at it.
    client.Proxy.port = server.Port();
    // With a proxy the server's own name is never resolved: only the proxy is reached.
    client.Host = c.proxy.type >= 0 ? "ftp.example.org" : "127.0.0.1";
    client.Connect(true);
    std::vector<std::string> expected = c.commands;
    expected.insert(expected.end(), {"TYPE I", "SYST"});
    EXPECT_EQ(server.Commands(), expected);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.Greeting(), "fake FTP ready");
  }
}

TEST(FtpClientTest, RefusalsNameTheStepAndQuoteTheReply) {
  struct Case {
    const char* name;
    std::map<std::string, Answer> overrides;
    std::function<void(TFtpClient&)> action;
    std::string message;
    int code;
  };
  // Errors read as the failing command with its argument, a colon and the server's reply without
  // CRLF; a refused login reads "login refused" instead. The reply code lands in both the
  // exception and LastReplyCode.
  const std::vector<Case> cases = {
      {"wrong password",
       {{"PASS", {"530 Login incorrect.\r\n"}}},
       [](TFtpClient&) {},
       "login refused: 530 Login incorrect.",
       530},
      {"missing file",
       {{"RETR", {"550 Failed to open file.\r\n"}}},
       [](TFtpClient& c) { Fetch(c, 0); },
       "RETR /dir/file.bin: 550 Failed to open file.",
       550},
      {"missing directory",
       {{"CWD", {"550 Failed to change directory.\r\n"}}},
       [](TFtpClient& c) { c.ChangeDir("/nowhere"); },
       "CWD /nowhere: 550 Failed to change directory.",
       550},
      {"CDUP refused",
       {{"CDUP", {"550 No.\r\n"}}},
       [](TFtpClient& c) { c.ChangeDirUp(); },
       "CDUP: 550 No.",
       550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpFakeServer server(Server("data", c.overrides));
    auto client = ClientFor(server, "127.0.0.1");
    try {
      client->Connect(true);
      c.action(*client);
      ADD_FAILURE() << "no error";
    } catch (const EFtpError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(client->LastReplyCode(), c.code);
    }
  }
}

TEST(FtpClientTest, GreetingOtherThan220IsRefused) {
  // The third argument replaces the greeting; a 421 ends Connect before any command is sent, and
  // the message names the host.
  FtpFakeServer server(Server(""), "127.0.0.1", "421 Too many users.\r\n");
  auto client = ClientFor(server, "127.0.0.1");
  try {
    client->Connect(true);
    FAIL() << "connected";
  } catch (const EFtpError& e) {
    EXPECT_EQ(std::string(e.what()), "connection refused by 127.0.0.1: 421 Too many users.");
  }
  EXPECT_EQ(server.Commands(), std::vector<std::string>{});
}

TEST(FtpClientTest, MultiLineRepliesAreReadWhole) {
  // A code with a dash continues the reply, and a line starting with a blank does not end it even
  // when a code follows; only code and blank at the start end it.
  FtpFakeServer server(
      Server("abc", {{"SYST", {"215-UNIX\r\n215-second line\r\n 215 not the end\r\n215 end\r\n"}}}),
      "127.0.0.1", "220-Welcome\r\n220-to the test\r\n220 ready\r\n");
  auto client = ClientFor(server, "127.0.0.1");
  client->Connect(true);
  // Greeting lines lose their codes and are joined with newlines.
  EXPECT_EQ(client->Greeting(), "Welcome\nto the test\nready");
  // The lines of the long SYST reply were not taken for the answer to SIZE.
  EXPECT_EQ(client->Size("/dir/file.bin"), 3);
  // An unknown path gets 502 from the script, and Size gives -1.
  EXPECT_EQ(client->Size("/other"), -1);
}

TEST(FtpClientTest, DataConnectionsPassiveAndActive) {
  const std::string content = "0123456789abcdefghij";
  struct Case {
    const char* address;
    bool passive;
    const char* mode;  // the command that set up the data connection
  };
  const Case cases[] = {
      {"127.0.0.1", true, "PASV"},
      {"127.0.0.1", false, "PORT 127,0,0,1,"},
      {"::1", true, "EPSV"},
      {"::1", false, "EPRT |2|::1|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FtpFakeServer server(Server(content), c.address);
    auto client = ClientFor(server, c.address);
    client->Passive = c.passive;
    client->RecvBufferSize = 4;  // many reads
    client->Connect(true);
    EXPECT_TRUE(client->CanResume());
    EXPECT_EQ(Fetch(*client, 0), content);
    EXPECT_EQ(Fetch(*client, 12), content.substr(12));
    // From the REST 1 probe on, the seven commands are REST 1 and REST 0, then data setup and RETR
    // for the whole file, then data setup, REST 12 and RETR for the resumed one.
    const std::vector<std::string> commands = After(server.Commands(), "REST 1");
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[1], "REST 0");
    EXPECT_TRUE(Starts(commands[2], c.mode)) << commands[2];
    EXPECT_EQ(commands[3], "RETR /dir/file.bin");
    EXPECT_TRUE(Starts(commands[4], c.mode)) << commands[4];
    EXPECT_EQ(commands[5], "REST 12");
    EXPECT_EQ(commands[6], "RETR /dir/file.bin");
    client->Disconnect();
    EXPECT_FALSE(client->IsConnected());
  }
}

// The data connection goes only between the client and the server it logged in to.
TEST(FtpClientTest, DataConnectionsStayWithTheServer) {
  const std::string content = "0123456789";
  {
    SCOPED_TRACE("PASV naming another address");
    FtpFakeServer server(Server(content));
    // The passive reply names an address other than the server's, and the fetch must still return
    // the content.
    server.NameInPassiveReplies("10.255.255.1");
    auto client = ClientFor(server, "127.0.0.1");
    client->Connect(true);
    EXPECT_EQ(Fetch(*client, 0), content);
  }
  {
    SCOPED_TRACE("active connection from another address");
    FtpFakeServer server(Server(content));
    // The server opens the active data connection from 127.0.0.2. The client must not take it and,
    // with ReadTimeout 500, gives up quickly with the message below.
    server.ConnectActiveFrom("127.0.0.2");
    auto client = ClientFor(server, "127.0.0.1");
    client->Passive = false;
    client->ReadTimeout = 500;
    client->Connect(true);
    try {
      Fetch(*client, 0);
      ADD_FAILURE() << "data from another address was taken";
    } catch (const ENetError& error) {
      EXPECT_STREQ(error.what(), "the server did not open the data connection");
    }
  }
}

TEST(FtpClientTest, OversizedRepliesAndListingsEndWithAReason) {
  std::string longReply = "215-start\r\n";
  // 100,001 continuation lines make one reply too long to accept.
  for (int i = 0; i < 100000; ++i) longReply += "215-more of the same\r\n";
  struct Case {
    const char* name;
    std::map<std::string, Answer> overrides;
    std::string reason;
  };
  Answer endless = Answer::Transfer("150 Here comes the list.\r\n",
                                    "-rw-r--r-- 1 0 0 10 Jan 02 2020 a.bin\r\n", "226 Done.\r\n");
  // The one-line listing is sent a million times, far over the 100,000-entry limit named in the
  // error.
  endless.repeat = 1000000;
  Answer longLine = Answer::Transfer("150 Here comes the list.\r\n", std::string(64 * 1024, 'x'),
                                     "226 Done.\r\n");
  // 100 pieces of 64 KiB without a line break make a single line of 6,553,600 bytes.
  longLine.repeat = 100;
  const std::vector<Case> cases = {
      {"multi-line reply", {{"SYST", {longReply}}}, "reply too long"},
      {"listing without end", {{"LIST", endless}}, "listing too long: more than 100000 entries"},
      {"listing line without end", {{"LIST", longLine}}, "invalid listing: line too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpFakeServer server(Server("", c.overrides));
    auto client = ClientFor(server, "127.0.0.1");
    try {
      client->Connect(true);
      client->List("", true);
      ADD_FAILURE() << "no error";
    } catch (const ENetError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    // A failed listing leaves no partial entries behind.
    EXPECT_TRUE(client->Entries().empty());
  }
}

TEST(FtpClientTest, ServerThatRefusesRestartIsNeverAskedToResume) {
  FtpFakeServer server(Server("whole file", {{"REST", {"502 REST not implemented.\r\n"}}}));
  auto client = ClientFor(server, "127.0.0.1");
  client->Connect(true);
  EXPECT_FALSE(client->CanResume());
  EXPECT_FALSE(client->CanResume());  // asked once per connection
  // The resumed fetch throws while the whole-file fetch still works, and the recorded commands
  // show that no REST 5 reached the server.
  EXPECT_THROW(Fetch(*client, 5), ENetError);
  EXPECT_EQ(Fetch(*client, 0), "whole file");
  const std::vector<std::string> commands = After(server.Commands(), "REST 1");
  EXPECT_EQ(commands, (std::vector<std::string>{"REST 1", "REST 0", "PASV", "RETR /dir/file.bin"}));
}

TEST(FtpClientTest, FinalRepliesOfATransfer) {
  struct Case {
    const char* name;
    std::string afterData;
    bool ok;
  };
  // 226, 225 and 250 end a transfer well; a 4xx reply fails it even when a 2xx reply follows.
  const Case cases[] = {
      {"226", "226 Transfer complete.\r\n", true},
      {"225", "225 Closing data connection.\r\n", true},
      {"250", "250 Done.\r\n", true},
      {"426 then 226", "426 Connection closed; transfer aborted.\r\n226 Closed.\r\n", false},
      {"450 then 225", "450 Busy.\r\n225 Closed.\r\n", false},
      {"426 alone", "426 Failure writing network stream.\r\n", false},
      {"451", "451 Local error.\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpFakeServer server(Server(
        "abc", {{"RETR", Answer::Transfer("150 Here it comes.\r\n", "partial", c.afterData)}}));
    auto client = ClientFor(server, "127.0.0.1");
    client->Connect(true);
    std::string got;
    bool ok = true;
    try {
      client->Get(
          "/dir/file.bin", [&](const char* d, size_t n) { got.append(d, n); }, 0);
    } catch (const EFtpError& e) {
      ok = false;
      // The message starts with "transfer failed: " and the code of the first reply after the
      // data.
      EXPECT_EQ(std::string(e.what()).rfind("transfer failed: " + c.afterData.substr(0, 3), 0), 0u)
          << e.what();
    }
    EXPECT_EQ(ok, c.ok);
    // Data that arrived before a failed ending is still handed to the callback.
    EXPECT_EQ(got, "partial");
    // Both replies of an interrupted transfer were read: the next command gets its own.
    EXPECT_EQ(client->Size("/dir/file.bin"), 3);
  }
}

TEST(FtpClientTest, ListingsThroughTheDataConnection) {
  // A 125 reply is accepted as the start of a transfer, and the MS-DOS listing is parsed into a
  // directory and a sized file.
  const Answer dos = Answer::Transfer("125 Data connection already open.\r\n",
                                      "01-02-20  03:04PM       <DIR>          sub\r\n"
                                      "01-02-20  03:05PM                 1234 a.bin\r\n",
                                      "226 Transfer complete.\r\n");
  const Answer names =
      Answer::Transfer("150 Here comes the list.\r\n", "a.bin\r\nsub\r\n", "226 Done.\r\n");
  FtpFakeServer server(Server("", {{"LIST", dos}, {"NLST", names}}));
  auto client = ClientFor(server, "127.0.0.1");
  client->Connect(true);
  client->List("", true);
  ASSERT_EQ(client->Entries().size(), 2u);
  EXPECT_EQ(client->Entries()[0].FileName, "sub");
  EXPECT_EQ(client->Entries()[0].ItemType, TFtpItemType::Directory);
  EXPECT_EQ(client->Entries()[1].Size, 1234);
  client->List("*.bin", false);
  ASSERT_EQ(client->Entries().size(), 2u);
  EXPECT_EQ(client->Entries()[1].FileName, "sub");
  const std::vector<std::string> commands = server.Commands();
  // An empty path sends LIST with no argument; a pattern goes to NLST as given.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "LIST"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "NLST *.bin"), commands.end());
}

TEST(FtpClientTest, AbortFromAnotherThreadEndsABlockedTransfer) {
  FtpFakeServer server(
      Server("", {{"RETR", Answer::Transfer("150 Here it comes.\r\n", "first bytes", "", true)}}));
  auto client = ClientFor(server, "127.0.0.1");
  client->ReadTimeout = 0;  // only the abort can end the wait
  client->Connect(true);
  std::promise<void> firstBytes;
  auto transfer = std::async(std::launch::async, [&] {
    bool told = false;
    client->Get(
        "/dir/file.bin",
        [&](const char*, size_t) {
          // told limits set_value to one call; a second call on the same promise would throw
          // inside the transfer.
          if (!told) firstBytes.set_value();
          told = true;
        },
        0);
  });
  // Abort comes only after data has flowed, so it interrupts a transfer in progress.
  ASSERT_EQ(firstBytes.get_future().wait_for(10s), std::future_status::ready);
  client->Abort();
  ASSERT_EQ(transfer.wait_for(10s), std::future_status::ready);
  EXPECT_THROW(transfer.get(), ENetError);
  // The aborted transfer ends with ENetError and leaves the client disconnected.
  EXPECT_FALSE(client->IsConnected());
  // An abort is remembered: a later call fails at once and reaches no server.
  EXPECT_THROW(client->Connect(true), ENetError);
  // Accepted counts connections the server took: still only the first.
  EXPECT_EQ(server.Accepted(), 1);
  // The server reads the ABOR once its side of the data connection has ended.
  EXPECT_TRUE(WaitFor([&] { return server.Commands().back() == "ABOR"; }, 10s));
}

TEST(FtpClientTest, AbortBeforeConnectingIsRemembered) {
  FtpFakeServer server(Server(""));
  auto client = ClientFor(server, "127.0.0.1");
  client->Abort();
  EXPECT_THROW(client->Connect(true), ENetError);
  // No connection reached the server at all.
  EXPECT_EQ(server.Accepted(), 0);
}

TEST(FtpClientTest, SilentServerTimesOut) {
  // With an empty greeting the server says nothing after accepting, so Connect waits out the 200
  // ms ReadTimeout.
  FtpFakeServer server(Server(""), "127.0.0.1", "");
  auto client = ClientFor(server, "127.0.0.1");
  client->ReadTimeout = 200;
  try {
    client->Connect(true);
    FAIL() << "connected";
  } catch (const ENetError& e) {
    EXPECT_EQ(std::string(e.what()), "read timed out");
  }
}

TEST(FtpClientTest, UnreachableServerIsRefused) {
  TFtpClient client;
  client.Host = "127.0.0.1";
  // Nothing is expected to listen on port 1 of the loopback address, so the connection is refused.
  client.Port = 1;
  try {
    client.Connect(true);
    FAIL() << "connected";
  } catch (const ENetError& e) {
    EXPECT_EQ(std::string(e.what()), "connection refused");
  }
}

}  // namespace
