/*
 * Maps every scalar option to a member pointer and a typed default, both built from the one macro
 * list, and walks that table to load and save options.xml. Read follows its own load order. It
 * reads LogMaxSize first, hands each bracketed section name to the caller's hook, and gives any
 * missing key its default. Write follows the table's file order and calls its hook right after
 * PopDelete and after NntpCycling. The variant alternative held by a key's member picks which
 * typed reader or writer is used.
 */
#include "core/ClassOptions.h"

#include <string_view>
#include <variant>

#include "core/XuXml.h"
#include "engine/ClassUtils.h"

namespace {

using Member = std::variant<int64_t TSOptions::*, bool TSOptions::*, std::string TSOptions::*>;
using Default = std::variant<int64_t, bool, const char*>;

// One table row holds the key's text in the file, the member it fills and its default. The macros
// build the member and the default from the same entry, so the default's variant alternative
// always matches the member's type.
struct Key {
  const char* name;
  Member member;
  Default def;
};

// File order.
const Key kKeys[] = {
#define MORVEX_I(name, def) {#name, &TSOptions::name, int64_t{def}},
#define MORVEX_B(name, def) {#name, &TSOptions::name, bool{def}},
#define MORVEX_S(name, def) {#name, &TSOptions::name, static_cast<const char*>(def)},
    MORVEX_SCALAR_OPTIONS(MORVEX_I, MORVEX_B, MORVEX_S)
#undef MORVEX_I
#undef MORVEX_B
#undef MORVEX_S
};

// Load order; the two list sections are read at their places in the run. LimitLog is never
// read, Language is read later and LogMaxSize after the others, each on its own.
constexpr std::string_view kReadOrder[] = {
    "MaxWebSpeed",      "MaxWebFiles",      "WebSpeedLimit", "MaxFtpSpeed",     "MaxFtpFiles",
    "FtpSpeedLimit",    "MaxNntpSpeed",     "MaxNntpFiles",  "NntpSpeedLimit",  "UseRobin",
    "DownloadDir",      "DownloadHide",     "AnonEmail",     "HttpSplit",       "HttpMinSplit",
    "LimitHistory",     "SaveHistory",      "MonitorExt",    "MonitorExplorer", "MonitorNetscape",
    "MonitorClipboard", "MonitorDisabled",  "MonitorIgnore", "MonitorPrompt",   "MonitorCtrl",
    "HttpTimeOut",      "AvoidCollisions",  "UserAgent",     "UseCookies",      "RetryDownload",
    "BinaryFirst",      "UseLog",           "DetailLog",     "StartMinimized",  "MinimizeTray",
    "ThreadPriority",   "RetrieveDate",     "ProjectSound",  "MinimizeClose",   "DownloadSize",
    "Filtering",        "MainWidth",        "MainHeight",    "MainTop",         "MainLeft",
    "HintsDisabled",    "HintsMinimized",   "AutoRestore",   "AutoCloseMsg",    "MinimizeDone",
    "DownloadPriority", "LaunchWindows",    "NoSound",       "ShowGrids",       "FtpPassive",
    "WebNoDialog",      "HistoryNoProject", "FtpTimeOut",    "FtpAscii",        "ShowBar",
    "PopupExplorer",    "PopupNetscape",    "PopupOpera",    "ErrorWait",       "ProjectHistory",
    "PopupHeuristic",   "DropVisible",      "DropAlpha",     "DropTop",         "DropLeft",
    "DropSize",         "AutoCloseDelay",   "RemotePort",    "RemoteLogin",     "RemotePassword",
    "RemoteTheme",      "RemoteEnable",     "RemotePhp",     "PopEnable",       "PopOthers",
    "PopMorvex",        "PopNotify",        "PopDelay",      "PopSpam",         "PopDelete",
    "[PopAccounts]",    "NntpTimeOut",      "NntpSpool",     "FtpRetry",        "NntpRetry",
    "NntpCycling",      "LargeIcons",       "[Columns]",     "BarWidth",        "ConfHistory",
    "ConfProject",      "ConfDown"};

// Searches the table in order by key text. A name that is not in the table is a programming error,
// so it throws logic_error instead of returning a fallback.
const Key& FindKey(std::string_view name) {
  for (const Key& key : kKeys) {
    if (name == key.name) return key;
  }
  throw std::logic_error("unknown option key " + std::string(name));
}

// Gives a string key its default text. DownloadDir takes the caller's folder instead of the table
// entry. Calling this for an int or bool key would throw bad_variant_access from std::get.
std::string DefaultText(const Key& key, const std::string& defaultDownloadDir) {
  if (std::string_view(key.name) == "DownloadDir") return defaultDownloadDir;
  return std::get<const char*>(key.def);
}

}  // namespace

void TSOptions::Read(const TXuXmlElems& root, const std::string& defaultDownloadDir,
                     const SectionHook& readSection) {
  // First and on its own: a bad setting that ends the group cannot leave the log unbounded.
  const int64_t logDefault = std::get<int64_t>(FindKey("LogMaxSize").def);
  // Any exception while reading LogMaxSize, such as a value that will not convert, leaves the
  // table default and does not stop the rest of the load.
  try {
    LogMaxSize = root.ReadInt64("LogMaxSize", logDefault);
  } catch (...) {
    LogMaxSize = logDefault;
  }
  for (std::string_view name : kReadOrder) {
    // A bracketed entry is a list section. The brackets are stripped, so "[Columns]" reaches
    // readSection as "Columns", called at exactly this point of the order.
    if (name.front() == '[') {
      readSection(std::string(name.substr(1, name.size() - 2)));
      continue;
    }
    const Key& key = FindKey(name);
    const std::string keyName(name);
    // RemotePassword is stored encoded, so it bypasses the generic string reader and is decoded
    // here.
    if (name == "RemotePassword") {
      // A missing element means the plain default, which was never scrambled.
      const TXuXmlElem* elem = root.Find(keyName);
      RemotePassword = elem ? TSUtils::DecodePassword(elem->Value) : "TurnOver";
    } else if (auto m = std::get_if<int64_t TSOptions::*>(&key.member)) {
      this->*(*m) = root.ReadInt64(keyName, std::get<int64_t>(key.def));
    } else if (auto m = std::get_if<bool TSOptions::*>(&key.member)) {
      this->*(*m) = root.ReadBool(keyName, std::get<bool>(key.def));
    } else {
      this->*std::get<std::string TSOptions::*>(key.member) =
          root.ReadString(keyName, DefaultText(key, defaultDownloadDir));
    }
  }
  // A ThreadPriority of zero, whether read or defaulted, becomes 3.
  if (ThreadPriority == 0) ThreadPriority = 3;
}

void TSOptions::Write(TXuXmlElems& root, const SectionHook& writeSection) const {
  // LimitLog is always written as 0, whatever its member holds. The two section hooks fire after
  // PopDelete and after NntpCycling, which matches where the read order expects those sections.
  for (const Key& key : kKeys) {
    const std::string_view name(key.name);
    if (name == "LimitLog") {
      root.AddInt64(key.name, 0);
    } else if (name == "RemotePassword") {
      root.AddValue(key.name, TSUtils::EncodePassword(RemotePassword));
    } else if (auto m = std::get_if<int64_t TSOptions::*>(&key.member)) {
      root.AddInt64(key.name, this->*(*m));
    } else if (auto m = std::get_if<bool TSOptions::*>(&key.member)) {
      root.AddBool(key.name, this->*(*m));
    } else {
      root.AddValue(key.name, this->*std::get<std::string TSOptions::*>(key.member));
    }
    if (name == "PopDelete") writeSection("PopAccounts");
    if (name == "NntpCycling") writeSection("Columns");
  }
}
