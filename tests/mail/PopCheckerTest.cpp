/*
 * Drives TSPopChecker's judging without a mail server. Each test loads options into the fixture's
 * sucker, builds a checker and calls CheckStart to get the accounts. It then feeds hand-made
 * messages to Judge and reads the verdict, the download queue, the spam count and the log.
 * AccountDone and CheckEnd close a check the way a finished account would. A later CheckStart then
 * shows what the checker kept: the Last date and the ids of command mails already carried out.
 */
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "engine/ClassUtils.h"
#include "history/DateText.h"
#include "mail/ClassPopChecker.h"
#include "support/SuckerFixture.h"

namespace {

// Judging without a server: the checker's call-backs driven as its thread would.
class PopJudging : public SuckerFixture {
 protected:
  // Every load uses the same account, two command senders (one exact address, one wildcard domain)
  // and three spam rules, with the test's own options appended after them. The checker is rebuilt
  // each time, and CheckStart must yield exactly the one account.
  void Load(const std::string& options) {
    LoadOptions(
        "<PopAccounts><Account Host=\"mail.test\" Port=\"110\" User=\"me\"/></PopAccounts>"
        "<PopCommandSenders><Item Value=\"Me@Home.test\"/><Item Value=\"*@office.test\"/>"
        "</PopCommandSenders>"
        "<PopSpamRules><Item Value=\"*@junk.test\"/><Item Value=\"spam*\"/><Item Value=\"**\"/>"
        "</PopSpamRules>" +
        options);
    checker = std::make_unique<TSPopChecker>(*sucker);
    int delay = 0;
    ASSERT_EQ(checker->CheckStart(delay).size(), 1u);
  }
  TSPopMessage Mail(const std::string& sender, const std::string& subject,
                    const std::string& uidl = "", double date = 0) {
    TSPopMessage message;
    message.Sender = sender;
    message.Subject = subject;
    message.Uidl = uidl;
    // HasDate is set only for a positive date, so the default of 0 builds a message without a
    // date.
    message.HasDate = date > 0;
    message.Date = date;
    return message;
  }
  // Counts queued downloads; tests compare it before and after a Judge to see how many links a
  // subject added.
  int Downloads() const { return sucker->WebScheduler.Downloads.Count(); }

  std::unique_ptr<TSPopChecker> checker;
};

TEST_F(PopJudging, CommandForms) {
  Load("");
  // The cases show what the ADD form allows. It tolerates extra blanks and a missing blank after
  // the colon. It adds nothing for a mailto link, or when the subject starts with Re:. Both BODY
  // forms ask for the body whatever the letter case or any trailing words. The second ADD form is
  // taken in its mixed-case spelling but not in lower case.
  const struct {
    const char* subject;
    int adds;  // downloads the subject adds
    bool body;
  } cases[] = {
      {"MORVEX ADD:  http://127.0.0.1/a   ", 1, false},
      {"morvex add:http://127.0.0.1/b", 1, false},
      {"MORVEX ADD: mailto:x@y", 0, false},
      {"morvex body", 0, true},
      {"Morvex Body of links", 0, true},
      {"GetRight Get: http://127.0.0.1/c", 1, false},
      {"getright get: http://127.0.0.1/d", 0, false},
      {"gEtRiGhT bOdY", 0, true},
      {"Re: MORVEX ADD: http://127.0.0.1/e", 0, false},
  };
  // Each mail gets its own id, so no case is judged as a command mail already carried out.
  int serial = 0;
  for (const auto& c : cases) {
    const int before = Downloads();
    const TSPopVerdict verdict =
        checker->Judge(0, Mail("me@home.test", c.subject, "id" + std::to_string(++serial)));
    EXPECT_EQ(Downloads() - before, c.adds) << c.subject;
    EXPECT_EQ(verdict.FetchBody, c.body) << c.subject;
  }
}

TEST_F(PopJudging, OptionsSwitchTheForms) {
  // PopOthers 0 turns off the second command form, and PopDelete 0 keeps a carried-out command
  // mail on the server.
  Load("<PopOthers>0</PopOthers><PopDelete>0</PopDelete>");
  EXPECT_FALSE(checker->Judge(0, Mail("me@home.test", "GETRIGHT BODY", "1")).FetchBody);
  const TSPopVerdict verdict = checker->Judge(0, Mail("me@home.test", "MORVEX BODY", "2"));
  EXPECT_TRUE(verdict.FetchBody);
  EXPECT_FALSE(verdict.Delete);
}

TEST_F(PopJudging, OnlyAllowedSendersCommand) {
  Load("");
  // Allowed senders match regardless of letter case and only as whole addresses, so a longer
  // address with a matching start is refused, as is an empty sender. An allowed command is both
  // fetched and deleted.
  const struct {
    const char* sender;
    bool allowed;
  } cases[] = {{"me@home.test", true},        {"ME@HOME.TEST", true},
               {"boss@office.test", true},    {"me@home.test.evil", false},
               {"stranger@else.test", false}, {"", false}};
  for (const auto& c : cases) {
    const TSPopVerdict verdict =
        checker->Judge(0, Mail(c.sender, "MORVEX BODY", std::string("u-") + c.sender));
    EXPECT_EQ(verdict.FetchBody, c.allowed) << c.sender;
    EXPECT_EQ(verdict.Delete, c.allowed) << c.sender;
  }
  EXPECT_NE(Log().find("REMOTE: Command Mail Refused From stranger@else.test"), std::string::npos);
  EXPECT_NE(Log().find("REMOTE: Command Mail Received From boss@office.test"), std::string::npos);
}

TEST_F(PopJudging, SpamIsCountedOnceAndCommandsAreNotSpam) {
  Load("");
  // The first spam mail below matches two rules yet raises the count by one.
  const int32_t before = sucker->StatSpams;
  // Matches two rules; the rule of wildcards alone matches nothing.
  EXPECT_TRUE(checker->Judge(0, Mail("spam@junk.test", "hello", "1")).Delete);
  EXPECT_EQ(sucker->StatSpams, before + 1);
  EXPECT_FALSE(checker->Judge(0, Mail("friend@ok.test", "hello", "2")).Delete);
  // Letter case counts in spam rules.
  EXPECT_FALSE(checker->Judge(0, Mail("x@JUNK.test", "hello", "3")).Delete);
  // An allowed sender's command from a spam address is carried out, not counted.
  sucker->PopCommandSenders.Elems().Add("Item").Props().Add("Value", "*@junk.test");
  const TSPopVerdict verdict = checker->Judge(0, Mail("boss@junk.test", "MORVEX BODY", "4"));
  EXPECT_TRUE(verdict.FetchBody && verdict.Delete);
  EXPECT_EQ(sucker->StatSpams, before + 1);
  const std::string log = Log();
  // First and last positions agree, so the removal line for the first spam mail is not logged
  // twice.
  EXPECT_EQ(log.find("SPAM: Removed mail fromspam@junk.test"),
            log.rfind("SPAM: Removed mail fromspam@junk.test"));
  EXPECT_EQ(log.find("SPAM: Removed mail fromboss@junk.test"), std::string::npos);
}

TEST_F(PopJudging, EachCommandMailRunsOnce) {
  // PopDelete 0 leaves command mails on the server, so the same mails come back at the next check.
  // Only the remembered ids and date keep them from running again.
  Load("<PopDelete>0</PopDelete>");
  // EncodeDate gives whole days, so + 0.5 is noon of 1 March 2026.
  const double date = EncodeDate(2026, 3, 1) + 0.5;
  // Two commands of the same second, then one delivered late with an older date.
  EXPECT_TRUE(checker->Judge(0, Mail("me@home.test", "MORVEX BODY", "a", date)).FetchBody);
  EXPECT_TRUE(checker->Judge(0, Mail("me@home.test", "MORVEX BODY", "b", date)).FetchBody);
  EXPECT_TRUE(checker->Judge(0, Mail("me@home.test", "MORVEX BODY", "c", date - 1)).FetchBody);
  // Without ids the date decides.
  EXPECT_TRUE(checker->Judge(0, Mail("me@home.test", "MORVEX BODY", "", date + 1)).FetchBody);
  EXPECT_FALSE(checker->Judge(0, Mail("me@home.test", "MORVEX BODY", "", date)).FetchBody);
  // An empty failure text marks the check as a success; the id list given here includes a, b and
  // c, which the later check treats as already run.
  checker->AccountDone(0, "", {"a", "b", "c", "z"});
  checker->CheckEnd();
  const TXuXmlElem& account = sucker->PopAccounts.Elems().Item(0);
  // Last holds the newest command date carried out, date + 1, not the date of the last mail
  // judged.
  EXPECT_EQ(account.Props().ReadString("Last", ""), DateTimeToText(date + 1));
  // The next check (a restart reads the same element) runs none of them again.
  int delay = 0;
  // The same checker starts again and reads the account element that CheckEnd wrote.
  checker->CheckStart(delay);
  for (const char* id : {"a", "b", "c"})
    EXPECT_FALSE(checker->Judge(0, Mail("me@home.test", "MORVEX BODY", id, date)).FetchBody) << id;
}

TEST_F(PopJudging, OldLastFormsAndAccountsWithoutIds) {
  // Last is in the older text form and there is no Port. The test reads that Last as 1 March 2026
  // 12:00, so the day comes before the month.
  LoadOptions(
      "<PopAccounts><Account Host=\"mail.test\" User=\"me\" Last=\"01/03/2026 12:00\"/>"
      "</PopAccounts><PopCommandSenders><Item Value=\"me@home.test\"/></PopCommandSenders>");
  TSPopChecker old(*sucker);
  int delay = 0;
  const std::vector<TSPopAccount> accounts = old.CheckStart(delay);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].Port, 110);
  const double last = EncodeDate(2026, 3, 1) + 0.5;
  // Carried out before the ids were kept: its date says so, and from then on its id.
  EXPECT_FALSE(old.Judge(0, Mail("me@home.test", "MORVEX BODY", "old", last)).FetchBody);
  // 0.01 of a day is 14.4 minutes after Last, so this mail counts as new.
  EXPECT_TRUE(old.Judge(0, Mail("me@home.test", "MORVEX BODY", "new", last + 0.01)).FetchBody);
  old.AccountDone(0, "", {"old", "new"});
  old.CheckEnd();
  // After this check both ids are remembered, so neither mail runs again.
  old.CheckStart(delay);
  EXPECT_FALSE(old.Judge(0, Mail("me@home.test", "MORVEX BODY", "old", last)).FetchBody);
  EXPECT_FALSE(old.Judge(0, Mail("me@home.test", "MORVEX BODY", "new", last + 0.01)).FetchBody);
}

TEST_F(PopJudging, PortAndTlsDefaults) {
  // Five accounts cover the defaults. No Port means 110 without TLS, and Port 995 turns TLS on.
  // Tls -1 turns TLS on and moves an unset port to 995, Tls 0 keeps 995 plain, and Tls -1 keeps an
  // explicit port. Pass is stored encoded and comes back decoded.
  LoadOptions(
      "<PopAccounts><Account Host=\"a\"/><Account Host=\"b\" Port=\"995\"/>"
      "<Account Host=\"c\" Tls=\"-1\"/><Account Host=\"d\" Port=\"995\" Tls=\"0\"/>"
      "<Account Host=\"e\" Port=\"2110\" Tls=\"-1\" Pass=\"" +
      TSUtils::EncodePassword("pw") + "\"/></PopAccounts>");
  TSPopChecker checker(*sucker);
  int delay = 0;
  const std::vector<TSPopAccount> accounts = checker.CheckStart(delay);
  ASSERT_EQ(accounts.size(), 5u);
  const std::pair<int, bool> expected[] = {
      {110, false}, {995, true}, {995, true}, {995, false}, {2110, true}};
  for (size_t i = 0; i < accounts.size(); ++i) {
    EXPECT_EQ(accounts[i].Port, expected[i].first) << accounts[i].Host;
    EXPECT_EQ(accounts[i].Tls, expected[i].second) << accounts[i].Host;
  }
  EXPECT_EQ(accounts[4].Password, "pw");
}

TEST_F(PopJudging, FailuresAreSaidWhenTheyChange) {
  Load("");
  // The sequence is fail, same fail, success, fail. The repeat is not logged, and the success in
  // between lets the last failure be logged again, so the line appears exactly twice.
  for (const char* failure : {"login refused: x", "login refused: x", "", "login refused: x"})
    checker->AccountDone(0, failure, {});
  const std::string log = Log();
  // The line names the account as user@host:port.
  const std::string line = "MAIL: Check of me@mail.test:110 failed: login refused: x";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos);
  const size_t second = log.find(line, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(log.find(line, second + 1), std::string::npos);
}

}  // namespace
