#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/ClassPopThread.h"
#include "mail/PopAccount.h"

class TSucker;
class TXuXmlElem;

// The mail checker: removes spam, carries out mailed download commands from the senders the
// user allows, and opens the mail reader for new mail. Lives on the main thread; its thread only
// talks POP3. Accounts ("PopAccounts"), spam rules ("PopSpamRules") and the senders allowed to
// give commands ("PopCommandSenders") are the controller's, read as each check starts; an
// account's "Last" and its carried-out mails go back to its own element.
class TSPopChecker {
 public:
  explicit TSPopChecker(TSucker& sucker);
  ~TSPopChecker();
  TSPopChecker(const TSPopChecker&) = delete;
  TSPopChecker& operator=(const TSPopChecker&) = delete;

  // Starts the thread (the first check runs at once) or stops it (at once, mid-check too).
  void Enable(bool on);
  bool Enabled() const { return thread_ != nullptr; }

  // The thread's call-backs, public for the tests that drive a check without a server.
  std::vector<TSPopAccount> CheckStart(int& delayMinutes);
  TSPopVerdict Judge(size_t account, const TSPopMessage& message);
  void BodyLines(size_t account, const std::vector<std::string>& lines);
  void AccountDone(size_t account, const std::string& failure, const std::set<std::string>& uidls);
  void CheckEnd();

 private:
  // What the checker remembers of an account between checks, by its Address().
  struct TMemory {
    std::string Failure;            // the last failure logged
    std::set<std::string> Seen;     // mails left on the server at the last check
    std::set<std::string> Refused;  // refused commands already logged
  };
  // An account of the current check.
  struct TChecked {
    TSPopAccount Account;
    double Last = 0;
    bool KeepsUidls = false;     // its element has the list of carried-out mails
    bool IdsDecide = false;      // ids, not dates, tell carried-out mails (fixed for a check)
    std::set<std::string> Done;  // carried-out mails still on the server
    bool Succeeded = false;
    bool Changed = false;
  };

  bool AllowedSender(const std::string& sender) const;
  bool IsNewCommand(const TChecked& checked, const TSPopMessage& message) const;
  // The account's element in "PopAccounts"; null when the user removed it meanwhile.
  TXuXmlElem* Element(const TSPopAccount& account) const;
  void WriteBack(TXuXmlElem& element, const TChecked& checked) const;
  // The desktop's mail reader, without a URL; headless, a log line.
  void OpenReader();

  TSucker& sucker_;
  std::vector<std::string> spamRules_;
  std::vector<TChecked> checked_;
  std::map<std::string, TMemory> memory_;
  int left_ = 0;
  bool newMail_ = false;
  int added_ = 0;
  std::unique_ptr<TSPopThread> thread_;
};
