/*
 * Integration tests of TNntpClient against a real news server that all tests share through Inn(),
 * which starts it on first use. Articles are posted through the helper and then read back with the
 * client. The tests check dot-unstuffing of bodies, overview parsing, empty and missing groups,
 * group listings in Greenwich time, login on the plain and TLS ports, and refusal of an untrusted
 * certificate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "net/NetError.h"
#include "net/NntpClient.h"
#include "net/NntpError.h"
#include "support/InnServer.h"

namespace {

// One INN for the whole program: starting it costs a second.
const InnServer& Inn() {
  // A function-local static, so the server is built on the first call and lives until the program
  // exits. Every test shares its groups and articles.
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// Ten seconds is allowed for each read from the real server.
void Aim(TNntpClient& client, int port) {
  client.Host = "127.0.0.1";
  client.Port = port;
  client.ReadTimeout = 10000;
}

TEST(NntpClientITest, BodiesArriveUnstuffedByteForByte) {
  // Lines that begin with dots, a lone dot and an empty line: the forms that dot-stuffing changes.
  const std::vector<std::string> lines = {"first", "..x", ".", ".x", "", "last line"};
  const int64_t number = Inn().Post("test.text", "dot stuffing", lines);
  TNntpClient client;
  Aim(client, Inn().Port());
  client.Connect();
  client.SelectGroup("test.text");
  // At least the new article's number, since other tests may have posted more.
  EXPECT_GE(client.Group.High, number);
  ASSERT_TRUE(client.CheckArticle(number));
  std::vector<std::string> overview;
  client.ListOverview(number, number, [&](std::string_view line) { overview.emplace_back(line); });
  ASSERT_EQ(overview.size(), 1u);
  const TNntpOverview record = TNntpOverview::Parse(overview[0]);
  EXPECT_EQ(record.Number, number);
  EXPECT_EQ(record.Subject, "dot stuffing");
  EXPECT_GT(record.Bytes, 0);
  EXPECT_GT(record.Date, 0);  // INN's "-0000 (UTC)" form reads
  std::string body;
  client.FetchBody([&](std::string_view data) { body += data; });
  // The body matches what was posted, each line ended by CR LF, although the raw reply below shows
  // the extra leading dots the server sent.
  EXPECT_EQ(body, "first\r\n..x\r\n.\r\n.x\r\n\r\nlast line\r\n");
  // What went over the wire was stuffed.
  const std::string wire = Inn().Converse({"GROUP test.text", "BODY " + std::to_string(number)});
  EXPECT_NE(wire.find("\r\n...x\r\n..\r\n..x\r\n"), std::string::npos) << wire;
  EXPECT_FALSE(client.CheckArticle(number + 1000));  // 423
  client.Quit();
}

TEST(NntpClientITest, EmptyAndMissingGroups) {
  TNntpClient client;
  Aim(client, Inn().Port());
  client.Connect();
  // test.empty holds no articles. A missing group comes back as ENntpError with code 411.
  client.SelectGroup("test.empty");
  EXPECT_EQ(client.Group.Count, 0);
  try {
    client.SelectGroup("no.such.group");
    ADD_FAILURE();
  } catch (const ENntpError& e) {
    EXPECT_EQ(e.Code, 411);
  }
}

TEST(NntpClientITest, GroupListsAndNewGroupsInGreenwichTime) {
  // Ten hours east of Greenwich: a date sent as local time would lie in the server's future.
  const char* oldZone = std::getenv("TZ");
  const std::string saved = oldZone ? oldZone : "";
  setenv("TZ", "MVX-10", 1);
  tzset();
  TNntpClient client;
  Aim(client, Inn().Port());
  client.Connect();
  std::vector<std::string> all, fresh, future;
  const auto into = [](std::vector<std::string>& names) {
    return [&names](const TNntpGroupLine& group) {
      if (group.Name.rfind("test.", 0) == 0) names.push_back(group.Name);
      return true;
    };
  };
  client.ListGroups(into(all));
  // Asks for groups new since a moment before now and since a moment after it. The test groups
  // must appear in the first list and none in the second.
  client.ListNewGroups(Now() - 1.0 / 24, into(fresh));
  client.ListNewGroups(Now() + 1.0 / 24, into(future));
  // TZ is restored right after the calls that need it, and tzset makes the library reread it.
  if (oldZone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  for (const auto* names : {&all, &fresh}) {
    for (const char* group : {"test.text", "test.binaries", "test.scan", "test.empty"})
      EXPECT_NE(std::find(names->begin(), names->end(), group), names->end()) << group;
  }
  EXPECT_TRUE(future.empty());
}

TEST(NntpClientITest, LoginWhenAskedAndOneTryWhenRefused) {
  const struct {
    bool rightPassword;
    bool tls;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  // The TLS cases need the server's CA trusted. The plain cases use AuthPort, where the server
  // asks for a login.
  setenv("SSL_CERT_FILE", Inn().CaFile().c_str(), 1);
  for (const auto& c : cases) {
    TNntpClient client;
    Aim(client, c.tls ? Inn().TlsPort() : Inn().AuthPort());
    client.Tls = c.tls;
    client.User = Inn().User();
    client.Password = c.rightPassword ? Inn().Password() : "wrong";
    // Connect works even with the wrong password. The login runs on the first command that needs
    // it, and the refusal surfaces there as ENntpRefused with 481.
    client.Connect();
    if (c.rightPassword) {
      client.SelectGroup("test.text");
      client.Quit();
      continue;
    }
    try {
      client.SelectGroup("test.text");
      ADD_FAILURE() << c.tls;
    } catch (const ENntpRefused& e) {
      EXPECT_EQ(e.Code, 481);
      EXPECT_EQ(std::string(e.what()).rfind("481 ", 0), 0u) << e.what();
    }
  }
  unsetenv("SSL_CERT_FILE");
}

TEST(NntpClientITest, UntrustedCertificateIsRefused) {
  setenv("SSL_CERT_FILE", "/nonexistent.pem", 1);
  TNntpClient client;
  Aim(client, Inn().TlsPort());
  client.Tls = true;
  EXPECT_THROW(client.Connect(), ECertificateError);
  unsetenv("SSL_CERT_FILE");
  // A failed handshake leaves the client closed.
  EXPECT_FALSE(client.IsOpen());
}

}  // namespace
