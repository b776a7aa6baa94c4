/*
 * Runs the POP3 check that carries out command mails and removes spam. Enable creates a
 * TSPopThread with callbacks into this object. CheckStart builds the account list and the
 * per-check state in checked_, Judge decides each message, and BodyLines adds URLs from a fetched
 * body. AccountDone prunes the kept mail ids, and CheckEnd writes changes to the account elements
 * and reports. Judge and AccountDone index checked_ by position in the list CheckStart returned,
 * while memory_, keyed by account address, lasts across checks.
 */
#include "mail/ClassPopChecker.h"

#include <cstdio>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "engine/ClassUtils.h"
#include "history/DateText.h"
#include "mail/MailReader.h"
#include "mail/SpamRule.h"
#include "platform/DesktopOpen.h"

namespace {

// "Last" as written before it had seconds in the fixed form: the short date and time of the
// log ("dd/mm/yyyy hh:mm[:ss]"). Unreadable counts as the earliest date.
double ReadLast(const std::string& text) {
  // The fixed form is tried first. The sscanf fallback reads day/month/year, then optional hours
  // and minutes with optional seconds. For example, "dd/mm/yyyy 14:30" gives 5 fields and adds
  // 52200/86400 of a day.
  double value = 0;
  if (TextToDateTime(text, value)) return value;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  const int fields =
      std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
  // Exactly 3 fields is a bare date at midnight. Four fields, an hour without minutes, is refused,
  // as is anything under 3.
  if (fields != 3 && fields < 5) return 0;
  // Any exception from EncodeDate also gives the earliest date, as for unreadable text.
  try {
    return EncodeDate(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The command a subject gives: 'A' add (url set), 'B' body, 0 none.
char SubjectCommand(const std::string& subject, bool others, bool morvex, std::string& url) {
  const std::string upper = UpperCase(subject);
  if (others) {
    if (subject.rfind("GetRight Get:", 0) == 0) {
      url = subject.substr(13);
      return 'A';
    }
    if (upper.rfind("GETRIGHT BODY", 0) == 0) return 'B';
  }
  if (morvex) {
    if (upper.rfind("MORVEX ADD:", 0) == 0) {
      url = subject.substr(11);
      return 'A';
    }
    if (upper.rfind("MORVEX BODY", 0) == 0) return 'B';
  }
  return 0;
}

const char* const kCarriedOut = "CarriedOut";

}  // namespace

TSPopChecker::TSPopChecker(TSucker& sucker) : sucker_(sucker) {}

TSPopChecker::~TSPopChecker() {
  Enable(false);
}

void TSPopChecker::Enable(bool on) {
  if (!on) {
    thread_.reset();
    return;
  }
  // A second Enable(true) keeps the existing thread.
  if (thread_) return;
  TSPopThread::TCallbacks callbacks;
  callbacks.CheckStart = [this](int& delay) { return CheckStart(delay); };
  callbacks.Judge = [this](size_t account, const TSPopMessage& message) {
    return Judge(account, message);
  };
  callbacks.BodyLines = [this](size_t account, const std::vector<std::string>& lines) {
    BodyLines(account, lines);
  };
  callbacks.AccountDone = [this](size_t account, const std::string& failure,
                                 const std::set<std::string>& uidls) {
    AccountDone(account, failure, uidls);
  };
  callbacks.CheckEnd = [this] { CheckEnd(); };
  thread_ = std::make_unique<TSPopThread>(std::move(callbacks));
}

std::vector<TSPopAccount> TSPopChecker::CheckStart(int& delayMinutes) {
  delayMinutes = static_cast<int>(sucker_.Options.PopDelay);
  checked_.clear();
  left_ = 0;
  newMail_ = false;
  added_ = 0;
  // The spam rules are copied here so that one check uses one set throughout; unusable rules are
  // dropped.
  spamRules_.clear();
  const TXuXmlElems& rules = sucker_.PopSpamRules.Elems();
  for (int i = 0; i < rules.Count(); ++i) {
    const std::string rule = rules.Item(i).Props().ReadString("Value", "");
    if (UsableSpamRule(rule)) spamRules_.push_back(rule);
  }
  std::vector<TSPopAccount> accounts;
  const TXuXmlElems& elems = sucker_.PopAccounts.Elems();
  for (int i = 0; i < elems.Count(); ++i) {
    const TXuXmlElem& elem = elems.Item(i);
    if (elem.Name != "Account") continue;
    const TXuXmlProps& props = elem.Props();
    TChecked checked;
    TSPopAccount& account = checked.Account;
    account.Host = props.ReadString("Host", "");
    account.User = props.ReadString("User", "");
    account.Password = TSUtils::DecodePassword(props.ReadString("Pass", ""));
    account.APop = props.ReadBool("APop", false);
    // Port -1 means absent. TLS defaults on only for 995, and a port outside 1 to 65535 falls back
    // to 995 or 110 by TLS. Element repeats this rule to find the same account again.
    const int64_t port = props.ReadInt64("Port", -1);
    account.Tls = props.ReadBool("Tls", port == 995);
    account.Port = port > 0 && port < 65536 ? static_cast<int>(port) : (account.Tls ? 995 : 110);
    checked.Last = ReadLast(props.ReadString("Last", ""));
    if (const TXuXmlElem* done = elem.Elems().Find(kCarriedOut)) {
      checked.KeepsUidls = true;
      for (int j = 0; j < done->Elems().Count(); ++j)
        checked.Done.insert(done->Elems().Item(j).Props().ReadString("Value", ""));
    }
    // Ids alone decide when they are on record or when there is no Last date. Otherwise the date
    // still decides, once.
    checked.IdsDecide = checked.KeepsUidls || checked.Last == 0;
    accounts.push_back(account);
    checked_.push_back(std::move(checked));
  }
  return accounts;
}

bool TSPopChecker::AllowedSender(const std::string& sender) const {
  const std::string address = LowerCase(sender);
  if (address.empty()) return false;
  const TXuXmlElems& items = sucker_.PopCommandSenders.Elems();
  for (int i = 0; i < items.Count(); ++i) {
    const std::string mask = LowerCase(Trim(items.Item(i).Props().ReadString("Value", "")));
    if (!mask.empty() && TSUtils::MatchMask(mask, address)) return true;
  }
  return false;
}

bool TSPopChecker::IsNewCommand(const TChecked& checked, const TSPopMessage& message) const {
  // By the mail's unique id where the server gives one: two commands of one second, or one
  // delivered late, each run once. An account stored before ids were kept uses its date once.
  if (!message.Uidl.empty() && checked.IdsDecide) return checked.Done.count(message.Uidl) == 0;
  // Without stored ids, an id already in Done (added during this check) still blocks the mail.
  // Otherwise only mail dated after Last counts as new.
  if (!message.Uidl.empty() && checked.Done.count(message.Uidl)) return false;
  return message.HasDate && message.Date > checked.Last;
}

TSPopVerdict TSPopChecker::Judge(size_t account, const TSPopMessage& message) {
  TSPopVerdict verdict;
  if (account >= checked_.size()) return verdict;
  TChecked& checked = checked_[account];
  const TSOptions& options = sucker_.Options;
  std::string url;
  const char command = SubjectCommand(message.Subject, options.PopOthers, options.PopMorvex, url);
  if (command && IsNewCommand(checked, message)) {
    if (!AllowedSender(message.Sender)) {
      // A refusal is logged once per mail, across checks, keyed by its id or else its subject.
      TMemory& memory = memory_[checked.Account.Address()];
      if (memory.Refused.insert(message.Uidl.empty() ? message.Subject : message.Uidl).second)
        sucker_.Log("REMOTE: Command Mail Refused From " + message.Sender);
    } else {
      if (command == 'A') {
        if (sucker_.AddDownload(Trim(url))) ++added_;
      } else {
        verdict.FetchBody = true;
      }
      // A command mail is deleted only when PopDelete is set, and Last only ever moves forward.
      verdict.Delete = options.PopDelete;
      if (message.HasDate && message.Date > checked.Last) checked.Last = message.Date;
      if (!message.Uidl.empty()) checked.Done.insert(message.Uidl);
      checked.Changed = true;
      sucker_.Log(Msg().LogCmd + message.Sender);
      // On record at once: a command carried out never runs again, whatever ends the check.
      if (TXuXmlElem* element = Element(checked.Account)) {
        WriteBack(*element, checked);
        sucker_.SaveSoon();
      }
    }
  } else if (command && !message.Uidl.empty()) {
    // Carried out before the ids were kept (the date said so): the id says it from now on.
    checked.Done.insert(message.Uidl);
  }
  // Spam rules are tried only on mail not already marked for deletion, and the first matching rule
  // counts it once.
  if (options.PopSpam && !verdict.Delete) {
    for (const std::string& rule : spamRules_) {
      if (!TSUtils::MatchMask(rule, message.Sender)) continue;
      verdict.Delete = true;
      ++sucker_.StatSpams;
      sucker_.Log(Msg().LogSpamRemoved + message.Sender);
      break;
    }
  }
  // Mail kept on the server counts as left. It is new when it has no id or its id was missing from
  // the last successful check of this account.
  if (!verdict.Delete) {
    ++left_;
    const std::set<std::string>& seen = memory_[checked.Account.Address()].Seen;
    if (message.Uidl.empty() || !seen.count(message.Uidl)) newMail_ = true;
  }
  return verdict;
}

// Each non-blank line of a body fetched for a 'B' command is added as a URL.
void TSPopChecker::BodyLines(size_t, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string url = Trim(line);
    if (!url.empty() && sucker_.AddDownload(url)) ++added_;
  }
}

void TSPopChecker::AccountDone(size_t account, const std::string& failure,
                               const std::set<std::string>& uidls) {
  if (account >= checked_.size()) return;
  TChecked& checked = checked_[account];
  TMemory& memory = memory_[checked.Account.Address()];
  // A failed account keeps Succeeded false, so CheckEnd skips it. A command Judge ran is already
  // on record.
  if (!failure.empty()) {
    // Said once per reason: a wrong password must not look like an empty mailbox.
    if (failure != memory.Failure)
      sucker_.Log("MAIL: Check of " + checked.Account.Address() + " failed: " + failure);
    memory.Failure = failure;
    return;
  }
  memory.Failure.clear();
  checked.Succeeded = true;
  // Only mails still on the server need remembering.
  std::set<std::string> kept;
  // For example, Done {a, b} with the server listing {b, c} keeps {b}.
  for (const std::string& id : checked.Done)
    if (uidls.count(id)) kept.insert(id);
  // Also marks a change when an account without stored ids first sees ids on the server, so
  // CheckEnd creates its CarriedOut element.
  if (kept != checked.Done || (!checked.KeepsUidls && !uidls.empty())) checked.Changed = true;
  checked.Done = std::move(kept);
  // Seen becomes the server's current ids, against which the next check decides what is new.
  memory.Seen = uidls;
}

// Finds the element again by host, user and effective port rather than by position, and returns
// null when none matches.
TXuXmlElem* TSPopChecker::Element(const TSPopAccount& account) const {
  const TXuXmlElems& elems = sucker_.PopAccounts.Elems();
  for (int i = 0; i < elems.Count(); ++i) {
    TXuXmlElem& elem = elems.Item(i);
    const TXuXmlProps& props = elem.Props();
    if (elem.Name == "Account" && props.ReadString("Host", "") == account.Host &&
        props.ReadString("User", "") == account.User) {
      const int64_t port = props.ReadInt64("Port", -1);
      const bool tls = props.ReadBool("Tls", port == 995);
      if ((port > 0 && port < 65536 ? static_cast<int>(port) : (tls ? 995 : 110)) == account.Port)
        return &elem;
    }
  }
  return nullptr;
}

void TSPopChecker::WriteBack(TXuXmlElem& element, const TChecked& checked) const {
  TXuXmlProps& props = element.Props();
  // Last is written only when known, so a zero never overwrites a stored date.
  if (checked.Last > 0) {
    if (TXuXmlProp* last = props.Find("Last")) {
      last->Value = DateTimeToText(checked.Last);
    } else {
      props.Add("Last", DateTimeToText(checked.Last));
    }
  }
  TXuXmlElem* done = element.Elems().Find(kCarriedOut);
  if (!done) done = &element.Elems().Add(kCarriedOut);
  done->Elems().Clear();
  for (const std::string& id : checked.Done) done->Elems().Add("Item").Props().Add("Value", id);
}

void TSPopChecker::CheckEnd() {
  bool changed = false;
  for (const TChecked& checked : checked_) {
    if (!checked.Succeeded || !checked.Changed) continue;
    if (TXuXmlElem* element = Element(checked.Account)) {
      WriteBack(*element, checked);
      changed = true;
    }
  }
  // Saving waits for the end of the check here, while Judge saves command mails at once.
  if (changed) sucker_.SaveSoon();
  // Mailed downloads start now, not at some later pass.
  if (added_ > 0) sucker_.KickSchedulers();
  // The reader opens only when mail is left, some of it is new, and PopNotify is on.
  if (left_ > 0 && newMail_ && sucker_.Options.PopNotify) OpenReader();
  sucker_.Log("MAIL: Check ended: " + std::to_string(left_) + " mails left", true);
}

void TSPopChecker::OpenReader() {
  const std::vector<std::string> reader = TMailReader::Command();
  if (reader.empty()) {
    sucker_.Log("MAIL: New mail waiting; no mail reader is registered for mailto links");
  } else if (!sucker_.Outputs.Restore) {
    // Without the desktop there is nobody to read it.
    sucker_.Log("MAIL: New mail waiting");
  } else if (platform::RunDetached(reader)) {
    sucker_.Log("MAIL: New mail waiting: opening " + reader[0]);
  } else {
    sucker_.Log("MAIL: New mail waiting; the mail reader " + reader[0] + " could not start");
  }
}
