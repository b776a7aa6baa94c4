/*
 * Integration tests of the POP mail checker against a local Dovecot server, with the URLs named in
 * mails served by nginx. The fixture builds account XML and option sets on top of SuckerFixture's
 * sucker, loop, home and log. Check starts the watchers, pumps the loop until the log shows one
 * more "Check ended", then disables the checker, and AwaitDownloads waits until every download has
 * finished. Tests deliver mails, run checks, and assert on downloaded content, mailbox counts, log
 * lines and stored account properties.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/DateTime.h"
#include "engine/ClassUtils.h"
#include "history/DateText.h"
#include "mail/ClassPopChecker.h"
#include "net/Base64.h"
#include "support/DovecotServer.h"
#include "support/NginxServer.h"
#include "support/SuckerFixture.h"

namespace {

// The only sender listed in PopCommandSenders, so only its mails are taken as commands.
const char* const kBoss = "boss@office.test";
// The date of the mails: 2026-03-01 12:00:00 UTC.
const time_t kMailTime = 1772366400;

// A mail as it arrives: the headers, an empty line, the body.
std::string Mail(const std::string& from, const std::string& subject, const std::string& body,
                 const std::string& headers = "",
                 const std::string& date = "Sun, 01 Mar 2026 12:00:00 +0000") {
  // The rand-based Message-ID keeps otherwise identical mails distinct. headers is inserted raw
  // before the blank line, so a non-empty value must end with '\n'.
  return "From: Sender <" + from + ">\nTo: someone@test\nSubject: " + subject + "\nDate: " + date +
         "\nMessage-ID: <" + std::to_string(std::rand()) + "@test>\n" + headers + "\n" + body;
}

// The checker against Dovecot, the mailed URLs served by nginx.
class PopCheckerITest : public SuckerFixture {
 protected:
  // Pointing SSL_CERT_FILE at Dovecot's CA lets TLS accounts verify, and the destructor removes it
  // again.
  PopCheckerITest() : dovecot(MORVEX_TEST_SERVERS), nginx(MORVEX_TEST_SERVERS) {
    setenv("SSL_CERT_FILE", dovecot.CaFile().c_str(), 1);
  }
  ~PopCheckerITest() override { unsetenv("SSL_CERT_FILE"); }

  std::string Account(const std::string& user, const std::string& password, int port,
                      const std::string& extra = "") const {
    // The password is stored as TSUtils::EncodePassword encodes it, as a saved options file holds
    // it; extra is pasted in as raw attributes.
    return "<Account Host=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\" User=\"" + user +
           "\" Pass=\"" + TSUtils::EncodePassword(password) + "\" " + extra + "/>";
  }
  void Load(const std::string& accounts, const std::string& options = "") {
    // The spam rules match any junk.test sender and any ads@ address. options are appended after
    // the account and sender lists.
    LoadOptions("<DetailLog>-1</DetailLog><PopEnable>-1</PopEnable><PopAccounts>" + accounts +
                "</PopAccounts><PopCommandSenders><Item Value=\"" + kBoss +
                "\"/></PopCommandSenders><PopSpamRules><Item Value=\"*@junk.test\"/>"
                "<Item Value=\"ads@*\"/></PopSpamRules>" +
                options);
  }
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search restarts one character after each hit, so overlapping hits count: Count("aaa",
    // "aa") is 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }
  // Runs one whole check on the checker's own thread, then stops it.
  void Check() {
    // Counting the end lines first means an earlier check's line cannot satisfy the wait.
    const int before = Count(Log(), "MAIL: Check ended");
    sucker->StartWatchers();
    ASSERT_TRUE(loop.pumpUntil([&] { return Count(Log(), "MAIL: Check ended") > before; },
                               std::chrono::seconds(60)))
        << Log();
    // Disabling the checker after each run stops a later timer from starting an extra check before
    // the test asserts.
    sucker->PopChecker->Enable(false);
  }
  // Runs the loop until every download has ended.
  void AwaitDownloads() {
    ASSERT_TRUE(loop.pumpUntil(
        [&] {
          // Both conditions are needed: the queue can be empty while a download thread is still
          // finishing.
          return sucker->WebScheduler.Downloads.Count() == 0 && TDownThread::LiveCount() == 0;
        },
        std::chrono::seconds(60)));
  }
  std::string Served(const std::string& name, size_t size) {
    std::string content;
    // Lines "name0\n", "name1\n" and so on are added until the size is reached. For a.bin at 100
    // that is 14 lines and 102 bytes, so content may exceed size slightly.
    for (size_t i = 0; content.size() < size; ++i) content += name + std::to_string(i) + "\n";
    WriteFileText(nginx.WwwDir() + "/files/" + name, content);
    return content;
  }
  // DownloadDir() is concatenated without a separator, so it has to end with one.
  std::string Downloaded(const std::string& name) { return ReadFileText(DownloadDir() + name); }
  const TXuXmlElem& AccountElement(int index) const {
    return sucker->PopAccounts.Elems().Item(index);
  }

  DovecotServer dovecot;
  NginxServer nginx;
};

TEST_F(PopCheckerITest, CommandsSpamAndFailuresOfThreeAccounts) {
  const std::string one = Served("one.bin", 300000);
  const std::string two = Served("two.bin", 1000);
  const std::string three = Served("three.bin", 1000);
  // Extra spaces around the URL in the subject must be trimmed.
  dovecot.Deliver("alice", Mail(kBoss, "MORVEX ADD:  " + nginx.Url("/files/one.bin") + "  ", ""));
  // A lower-case subject still counts as a body command. The quoted-printable soft break rejoins
  // "t" and "wo.bin", and the "not a url" line yields no download.
  dovecot.Deliver("alice", Mail(kBoss, "morvex body",
                                "http://127.0.0.1:" + std::to_string(nginx.Port()) +
                                    "/files/t=\nwo.bin\nnot a url\n",
                                "Content-Transfer-Encoding: quoted-printable\n"));
  dovecot.Deliver("alice", Mail("offers@junk.test", "cheap", "buy\n"));
  dovecot.Deliver("alice", Mail("stranger@else.test", "MORVEX ADD: " + nginx.Url("/files/x"), ""));
  dovecot.Deliver("alice", Mail("friend@ok.test", "lunch?", "at noon\n"));
  // A "GETRIGHT BODY" subject is accepted too; the URL arrives Base64-encoded with CRLF.
  dovecot.Deliver("bob", Mail(kBoss, "GETRIGHT BODY",
                              Base64Encode(nginx.Url("/files/three.bin") + "\r\n") + "\n",
                              "Content-Transfer-Encoding: base64\n"));
  // The middle account's wrong password must fail that account alone. The others use APOP on the
  // plain port and TLS on the TLS port.
  Load(Account("alice", "alice-pw", dovecot.Port(), "APop=\"-1\"") +
       Account("carol", "wrong", dovecot.Port()) +
       Account("bob", "bob-pw", dovecot.TlsPort(), "Tls=\"-1\""));
  Check();
  AwaitDownloads();
  EXPECT_EQ(Downloaded("one.bin"), one);
  EXPECT_EQ(Downloaded("two.bin"), two);
  EXPECT_EQ(Downloaded("three.bin"), three);
  // The stranger's command and the ordinary mail stay; commands and spam are gone.
  EXPECT_EQ(dovecot.Count("alice"), 2);
  EXPECT_EQ(dovecot.Count("bob"), 0);
  EXPECT_EQ(sucker->StatSpams, 1);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "REMOTE: Command Mail Received From boss@office.test"), 3) << log;
  EXPECT_EQ(Count(log, "REMOTE: Command Mail Refused From stranger@else.test"), 1) << log;
  EXPECT_EQ(Count(log, "SPAM: Removed mail fromoffers@junk.test"), 1) << log;
  EXPECT_EQ(Count(log, "MAIL: Check of carol@127.0.0.1:" + std::to_string(dovecot.Port()) +
                           " failed: login refused: [AUTH] Authentication failed."),
            1)
      << log;
  // None of the password texts and no APOP exchange may appear in the log.
  EXPECT_EQ(log.find("wrong"), std::string::npos) << "a password in the log";
  EXPECT_EQ(log.find("alice-pw"), std::string::npos) << "a password in the log";
  EXPECT_EQ(log.find("APOP"), std::string::npos) << "the digest in the log";
  // Each good account keeps its own date and carried-out mails; the failed one none.
  const std::string last = DateTimeToText(FromTimeT(kMailTime));
  // Accounts keep their input order: index 0 and 2 record the mails' date as Last, and the failed
  // index 1 gets no Last.
  EXPECT_EQ(AccountElement(0).Props().ReadString("Last", ""), last);
  EXPECT_EQ(AccountElement(1).Props().Find("Last"), nullptr);
  EXPECT_EQ(AccountElement(2).Props().ReadString("Last", ""), last);
}

// With PopDelete 0 both commands stay on the server. Both must still run once even though they
// share one Date second, and none of the later checks, including the one after saving the options
// and recreating the sucker, may repeat them.
TEST_F(PopCheckerITest, CommandLeftOnTheServerRunsOnceAcrossRestarts) {
  Served("a.bin", 100);
  Served("b.bin", 100);
  // Two commands of the same second.
  dovecot.Deliver("alice", Mail(kBoss, "MORVEX ADD: " + nginx.Url("/files/a.bin"), ""));
  dovecot.Deliver("alice", Mail(kBoss, "MORVEX ADD: " + nginx.Url("/files/b.bin"), ""));
  Load(Account("alice", "alice-pw", dovecot.Port()), "<PopDelete>0</PopDelete>");
  Check();
  AwaitDownloads();
  Check();
  sucker->SaveOptions(home.file("options.xml"), true);
  sucker.reset();
  // A new sucker built from the saved options file proves that the record of handled mails
  // survives the restart.
  sucker = std::make_unique<TSucker>(home.path(), loop, nullptr);
  sucker->LoadOptions(home.file("options.xml"));
  Check();
  EXPECT_EQ(dovecot.Count("alice"), 2);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Add Download " + nginx.Url("/files/a.bin")), 1) << log;
  EXPECT_EQ(Count(log, "Add Download " + nginx.Url("/files/b.bin")), 1) << log;
}

TEST_F(PopCheckerITest, ApopWithoutTimeStampEndsOnlyThatAccount) {
  // The false argument gives a server whose greeting lacks the APOP timestamp. The APOP account
  // must fail, while the next account's command is still carried out and deleted.
  DovecotServer plain(MORVEX_TEST_SERVERS, false);
  Served("c.bin", 100);
  plain.Deliver("bob", Mail(kBoss, "MORVEX ADD: " + nginx.Url("/files/c.bin"), ""));
  Load(Account("alice", "alice-pw", plain.Port(), "APop=\"-1\"") +
       Account("bob", "bob-pw", plain.Port()));
  Check();
  EXPECT_EQ(plain.Count("bob"), 0);
  EXPECT_EQ(Count(Log(), "MAIL: Check of alice@127.0.0.1:" + std::to_string(plain.Port()) +
                             " failed: Server do not support APOP (no timestamp)"),
            1)
      << Log();
}

TEST_F(PopCheckerITest, UntrustedCertificateIsSaid) {
  // Without the CA file, the TLS login fails verification. The mail stays on the server and the
  // log names the cause.
  unsetenv("SSL_CERT_FILE");
  dovecot.Deliver("bob", Mail(kBoss, "MORVEX ADD: " + nginx.Url("/files/d.bin"), ""));
  Load(Account("bob", "bob-pw", dovecot.TlsPort(), "Tls=\"-1\""));
  Check();
  EXPECT_EQ(dovecot.Count("bob"), 1);
  EXPECT_NE(Log().find("MAIL: Check of bob@127.0.0.1:" + std::to_string(dovecot.TlsPort()) +
                       " failed: certificate verify failed"),
            std::string::npos)
      << Log();
}

TEST_F(PopCheckerITest, BodyCommandWithALargeAttachment) {
  const std::string e = Served("e.bin", 1000);
  // 5 MiB of Base64, in 76-character lines, as a multipart attachment. Only the flowed text part's
  // URL may be taken, and the whole mail is deleted afterwards.
  const std::string encoded = Base64Encode(std::string(5 * 1024 * 1024, 'z'));
  std::string attachment;
  for (size_t at = 0; at < encoded.size(); at += 76) attachment += encoded.substr(at, 76) + "\n";
  dovecot.Deliver(
      "alice",
      Mail(kBoss, "MORVEX BODY",
           "--sep\nContent-Type: text/plain; format=flowed\n\n" + nginx.Url("/files/e.bin") +
               "\n--sep\nContent-Type: application/zip\n"
               "Content-Transfer-Encoding: base64\n\n" +
               attachment + "\n--sep--\n",
           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=sep\n"));
  Load(Account("alice", "alice-pw", dovecot.Port()));
  Check();
  AwaitDownloads();
  EXPECT_EQ(Downloaded("e.bin"), e);
  EXPECT_EQ(dovecot.Count("alice"), 0);
}

TEST_F(PopCheckerITest, ReaderOpensForNewMailOnly) {
  TempDir xdg;
  std::filesystem::create_directories(xdg.file("config"));
  std::filesystem::create_directories(xdg.file("data/applications"));
  WriteFileText(xdg.file("config/mimeapps.list"),
                "[Default Applications]\nx-scheme-handler/mailto=stub.desktop\n");
  // The stub reader appends its argument count to "opened", so each start leaves one line.
  WriteFileText(xdg.file("reader.sh"), "#!/bin/sh\necho \"$#\" >> " + xdg.file("opened") + "\n");
  std::filesystem::permissions(xdg.file("reader.sh"), std::filesystem::perms::owner_all);
  WriteFileText(
      xdg.file("data/applications/stub.desktop"),
      "[Desktop Entry]\nType=Application\nName=Stub\nExec=" + xdg.file("reader.sh") + " %u\n");
  setenv("XDG_CONFIG_HOME", xdg.file("config").c_str(), 1);
  setenv("XDG_DATA_HOME", xdg.file("data").c_str(), 1);
  sucker->Outputs.Restore = [] {};
  dovecot.Deliver("alice", Mail("friend@ok.test", "lunch?", "at noon\n"));
  Load(Account("alice", "alice-pw", dovecot.Port()));
  Check();
  ASSERT_TRUE(loop.pumpUntil([&] { return std::filesystem::exists(xdg.file("opened")); },
                             std::chrono::seconds(10)));
  // Started without a URL.
  EXPECT_EQ(ReadFileText(xdg.file("opened")), "0\n");
  Check();
  dovecot.Deliver("alice", Mail("friend@ok.test", "dinner?", "at eight\n"));
  // The middle check finds no new mail and opens nothing. The third check, after a new delivery,
  // opens the reader again, so the log shows two openings.
  Check();
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Count(Log(), "MAIL: New mail waiting: opening " + xdg.file("reader.sh")), 2) << Log();
}

}  // namespace
