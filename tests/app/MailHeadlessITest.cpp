/*
 * Starts headless morvex against test Dovecot and nginx servers and checks its mail handling over
 * three POP accounts. A command from the allowed sender downloads the file it names, while one
 * from anyone else is refused and left in the mailbox. Mail matching a spam rule is removed, and a
 * wrong password shows up in the log as a failure that does not contain the password. The test
 * waits for both downloads and for carol's check, sends SIGTERM, then reads the log, the mailbox
 * counts and the options.xml morvex wrote back.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"
#include "support/DovecotServer.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// Builds a raw message with LF line ends; extra headers go just before the blank line that opens
// the body, so an empty body still closes the headers.
std::string Mail(const std::string& from, const std::string& subject, const std::string& body,
                 const std::string& headers = "") {
  return "From: <" + from + ">\nSubject: " + subject + "\nDate: Sun, 01 Mar 2026 12:00:00 +0000\n" +
         headers + "\n" + body;
}

// Pass holds the password as EncodePassword gives it; extra is pasted in as raw attributes, as in
// APop="-1".
std::string Account(const std::string& user, const std::string& password, int port,
                    const std::string& extra = "") {
  return "<Account Host=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\" User=\"" + user +
         "\" Pass=\"" + TSUtils::EncodePassword(password) + "\" " + extra + "/>";
}

// `morvex --headless` checking three mailboxes of one Dovecot: APOP, TLS and a wrong password.
TEST(MailHeadless, CarriesOutAllowedCommandsAndWritesBackTheGoodAccounts) {
  TempDir dir;
  DovecotServer dovecot(MORVEX_TEST_SERVERS);
  NginxServer nginx(MORVEX_TEST_SERVERS);
  const std::string home = dir.path() + "/home";
  const std::string downloads = dir.path() + "/down";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(downloads);
  std::string add, body;
  // Both files are many lines long, so the comparison in downloaded checks a whole multi-line
  // download, not a single line.
  for (int i = 0; i < 5000; ++i) add += "add " + std::to_string(i) + "\n";
  for (int i = 0; i < 100; ++i) body += "body " + std::to_string(i) + "\n";
  WriteFileText(nginx.WwwDir() + "/files/add.txt", add);
  WriteFileText(nginx.WwwDir() + "/files/body.txt", body);
  dovecot.Deliver("alice",
                  Mail("boss@office.test", "MORVEX ADD: " + nginx.Url("/files/add.txt"), ""));
  dovecot.Deliver("alice", Mail("offers@junk.test", "cheap", "buy\n"));
  dovecot.Deliver("alice", Mail("stranger@else.test", "MORVEX ADD: " + nginx.Url("/files/x"), ""));
  dovecot.Deliver("alice", Mail("friend@ok.test", "lunch?", "at noon\n"));
  // The URL is split by a quoted-printable soft line break, =\n, so /files/body.txt is only found
  // if morvex decodes the body as the Content-Transfer-Encoding header says.
  dovecot.Deliver("bob",
                  Mail("boss@office.test", "MORVEX BODY", nginx.Url("/files/bo=\ndy.txt") + "\n",
                       "Content-Transfer-Encoding: quoted-printable\n"));
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\n <DownloadDir>" + downloads +
                    "/</DownloadDir>\n <PopEnable>-1</PopEnable>\n <PopAccounts>" +
                    Account("alice", "alice-pw", dovecot.Port(), "APop=\"-1\"") +
                    Account("bob", "bob-pw", dovecot.TlsPort(), "Tls=\"-1\"") +
                    Account("carol", "not-the-password", dovecot.Port()) +
                    "</PopAccounts>\n <PopCommandSenders><Item Value=\"boss@office.test\"/>"
                    "</PopCommandSenders>\n <PopSpamRules><Item Value=\"*@junk.test\"/>"
                    "</PopSpamRules>\n</Options>\n");
  // SSL_CERT_FILE lets the child trust Dovecot's test certificate on bob's TLS port; the child
  // receives it at start, so it is removed right after.
  setenv("HOME", dir.path().c_str(), 1);
  setenv("SSL_CERT_FILE", dovecot.CaFile().c_str(), 1);
  ChildProcess morvex(MORVEX_BINARY, {"--headless", "--home", home}, dir.file("morvex.out"));
  unsetenv("SSL_CERT_FILE");
  const auto log = [&] { return ReadFileText(home + "/morvex.log"); };
  const auto downloaded = [&](const char* name) {
    return std::filesystem::exists(downloads + "/" + name) &&
           ReadFileText(downloads + "/" + name) == ReadFileText(nginx.WwwDir() + "/files/" + name);
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        // Both downloads done and carol's check logged mean all three accounts have been handled.
        return downloaded("add.txt") && downloaded("body.txt") &&
               log().find("MAIL: Check of carol@") != std::string::npos;
      },
      60s))
      << log();
  morvex.signal(SIGTERM);
  ASSERT_EQ(morvex.wait(20s), 0);
  const std::string text = log();
  EXPECT_NE(text.find("REMOTE: Command Mail Refused From stranger@else.test"), std::string::npos);
  EXPECT_NE(text.find("SPAM: Removed mail fromoffers@junk.test"), std::string::npos);
  EXPECT_NE(text.find(" failed: login refused: [AUTH] Authentication failed."), std::string::npos);
  // The wrong password must not appear anywhere in the log, not even inside the failure message.
  EXPECT_EQ(text.find("not-the-password"), std::string::npos);
  EXPECT_EQ(dovecot.Count("alice"), 2);  // the stranger's command and the ordinary mail
  // bob's only mail was the boss's command, which is gone as well.
  EXPECT_EQ(dovecot.Count("bob"), 0);
  TXuXml options;
  options.LoadFromFile(home + "/options.xml");
  const TXuXmlElem* accounts = options.Root().Elems().Find("PopAccounts");
  ASSERT_NE(accounts, nullptr);
  ASSERT_EQ(accounts->Elems().Count(), 3);
  // Accounts keep their written order: alice and bob logged in and got a Last property, while
  // carol, refused, got none.
  EXPECT_NE(accounts->Elems().Item(0).Props().Find("Last"), nullptr);
  EXPECT_NE(accounts->Elems().Item(1).Props().Find("Last"), nullptr);
  EXPECT_EQ(accounts->Elems().Item(2).Props().Find("Last"), nullptr);
  // Exactly one spam, the junk.test mail, is counted in the saved statistics.
  EXPECT_EQ(options.Root().Elems().Find("Statistics")->Props().ReadInt64("Spams", 0), 1);
}

}  // namespace
