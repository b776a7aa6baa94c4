/*
 * Checks that TSMessages registers every key, in a fixed order, each bound to a distinct member of
 * its own instance, and that its default texts keep their line breaks. It then checks how
 * TVnVarClass behaves: lookup ignores ASCII case, the first of two keys that differ only in case
 * wins, and Apply copies Item values from an XML element into the registered strings. Last, it
 * checks that ReplaceVar, FormatD and FormatS fill placeholders and that ExpandLineBreaks turns
 * escaped line breaks into CR LF.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/TextVars.h"
#include "core/VnVarClass.h"
#include "core/XuXml.h"

namespace {

// The keys in their order of registration, as language files name them; one a line, so that a
// new key is a one-line change.
// clang-format off
const std::vector<std::string> kKeys = {"CopyOf",
                                        "Rejected",
                                        "DownAdded",
                                        "DownComplete",
                                        "DownFailed",
                                        "PopupKilled",
                                        "ProjComplete",
                                        "NewChoose",
                                        "NewUrl",
                                        "NewFinish",
                                        "NewNext",
                                        "NewSite",
                                        "NewSite2",
                                        "NewSite3",
                                        "NewSite4",
                                        "NewSite5",
                                        "NewSite6",
                                        "NewErrorUrl",
                                        "NewErrorCopy",
                                        "NewErrorPrj",
                                        "NewErrorDir",
                                        "NewFtp",
                                        "NewFtp2",
                                        "NewFtp3",
                                        "NewFtp4",
                                        "NewFtp5",
                                        "NewErrorList",
                                        "NewNntp",
                                        "NewNntp2",
                                        "NewNntp3",
                                        "NewNoServer",
                                        "NewNoGroup",
                                        "NewDownGroup",
                                        "NewErrorBinaries",
                                        "StatusSpeed",
                                        "StatusSize",
                                        "StatusFiles",
                                        "HintStart",
                                        "HintEnd",
                                        "HintRestart",
                                        "HintDownloading",
                                        "HintGetSize",
                                        "HintAdded",
                                        "HintCaptured",
                                        "HintTray",
                                        "HintTray2",
                                        "HintWaiting",
                                        "HintDownload",
                                        "HintProject",
                                        "HintProjectEmail",
                                        "HintProjectLinks",
                                        "HintFailed",
                                        "HintFirstTitle",
                                        "HintFirstText",
                                        "PopupClosedTitle",
                                        "PopupClosedText",
                                        "PopupStopClosing",
                                        "ProgressMHTML",
                                        "PrjFinishTitle",
                                        "PrjFinishText",
                                        "SizeBytes",
                                        "SizeKB",
                                        "SizeMB",
                                        "SizeGB",
                                        "PrjCopyText",
                                        "PrjOpenFolder",
                                        "MenuNoRecent",
                                        "OptionsMissing",
                                        "StatusSelect",
                                        "SaveMHTML",
                                        "SaveLinks",
                                        "SaveEmails",
                                        "SaveOpenResult",
                                        "SaveOpenTitle",
                                        "SaveExportList",
                                        "PopupAll",
                                        "PopupDownBy",
                                        "PopupBanner",
                                        "AddUpdate",
                                        "AddAgain",
                                        "AddBrowser",
                                        "AddCancel",
                                        "AddPriority",
                                        "AddText",
                                        "AddTitle",
                                        "AddActive",
                                        "AddTextAsked",
                                        "AddActiveAsked",
                                        "AddBanUrl",
                                        "AddBanUrlText",
                                        "AddPopTitle",
                                        "AddPopTitleText",
                                        "AddProxy",
                                        "AddNntp",
                                        "AddPop",
                                        "LogWarning",
                                        "SearchNone",
                                        "SearchOne",
                                        "SearchMore",
                                        "SearchAll",
                                        "SearchFailed",
                                        "CatNameTitle",
                                        "CatNameText",
                                        "StatDownloaded",
                                        "StatPopup",
                                        "StatAds",
                                        "StatSpams",
                                        "LogDownload",
                                        "LogDownAdd",
                                        "LogDownEnd",
                                        "LogDownFailed",
                                        "LogRetry",
                                        "StatusRetry",
                                        "LogDownCancel",
                                        "LogStart",
                                        "LogStop",
                                        "LogCmd",
                                        "LogRemote",
                                        "LogRemoteError",
                                        "LogSpamRemoved",
                                        "LogDirFailed",
                                        "PropGeneral",
                                        "PropOptions",
                                        "PropDownloaded",
                                        "PropQueue",
                                        "PropEmails",
                                        "PropLinks",
                                        "PropLimitItems",
                                        "PropLimitNoItem",
                                        "ConfDelete",
                                        "ConfCancel",
                                        "ConfCancelDelete",
                                        "ConfAdd",
                                        "ConfHistory",
                                        "HttpValOn",
                                        "HttpValOff",
                                        "AddCheckTitle",
                                        "AddCheckText",
                                        "AddProgress",
                                        "SearchGroups",
                                        "SearchRefine",
                                        "GroupDownloaded",
                                        "ConfReboot",
                                        "ConfRebootText",
                                        "ConfHibernate",
                                        "ConfHibernateText",
                                        "ConfShutdown",
                                        "ConfShutdownText",
                                        "ExtTexts",
                                        "ExtExecs",
                                        "ExtArchives",
                                        "ExtMultimedia",
                                        "ExtImages",
                                        "ExtMovies",
                                        "ExtScripts",
                                        "QuickTitle",
                                        "QuickText",
                                        "HtmlDowns",
                                        "HtmlEmails",
                                        "HtmlLinks",
                                        "HtmlEmpty",
                                        "OptionsDamaged",
                                        "FilterEmpty",
                                        "FilterTooWide",
                                        "BatchTooMany",
                                        "LogRemoteCrossSite",
                                        "LogRemoteOff",
                                        "RemoteNoPassword",
                                        "LogRemoteListen",
                                        "LogRemoteStarted",
                                        "LogRemotePower",
                                        "LogRemotePowerFailed"};
// clang-format on

TEST(MessagesTest, RegistersEveryKeyInOrderToItsOwnMember) {
  // A fresh instance with its own table, so every address checked below can only belong to this
  // object.
  TSMessages messages;
  TVnVarClass table;
  messages.RegisterAll(table);

  // Both counts are asserted first, so the index loop below stays inside kKeys and a mismatch
  // stops the test instead of reading past the list.
  ASSERT_EQ(table.Count(), 172);
  ASSERT_EQ(kKeys.size(), 172u);
  std::set<std::string*> variables;
  // The check compares byte addresses: a registered string counts as inside the object only if its
  // address falls in [first, first + sizeof(messages)), which rules out a string registered from a
  // global or from another instance.
  const auto* first = reinterpret_cast<const char*>(&messages);
  for (int i = 0; i < table.Count(); ++i) {
    EXPECT_EQ(table.Key(i), kKeys[static_cast<size_t>(i)]) << "at " << i;
    // Each key read back must resolve through Find to a non-null string; a null here would mean
    // Key and Find disagree.
    std::string* variable = table.Find(table.Key(i));
    ASSERT_NE(variable, nullptr) << table.Key(i);
    const auto* at = reinterpret_cast<const char*>(variable);
    EXPECT_TRUE(at >= first && at < first + sizeof(messages)) << table.Key(i);
    // The pointers are collected in a set, so if two keys were bound to one member the set would
    // end up smaller than 172.
    variables.insert(variable);
  }
  EXPECT_EQ(variables.size(), 172u) << "two keys share one text";
  // Valid indexes run from 0 to Count() - 1; one past the end throws instead of returning an empty
  // key.
  EXPECT_THROW(table.Key(172), std::out_of_range);

  // Spot checks near the start, middle and end of the list tie each key to the member of the same
  // name.
  EXPECT_EQ(table.Find("CopyOf"), &messages.CopyOf);
  EXPECT_EQ(table.Find("HintCaptured"), &messages.HintCaptured);
  EXPECT_EQ(table.Find("HtmlEmpty"), &messages.HtmlEmpty);
}

TEST(MessagesTest, DefaultTextsKeepTheirLineBreaks) {
  // The object is const and never registered, so these are the built-in texts exactly as the
  // constructor sets them.
  const TSMessages messages;
  // The CR LF stays as two characters at the start, before the placeholder.
  EXPECT_EQ(messages.HintProjectEmail, "\r\nEmails Captured: %emails%");
  // Bare CRs stay as they are and are not turned into CR LF.
  EXPECT_EQ(messages.AddText,
            "You have clicked on %url%.\rThis URL has already been downloaded. \r"
            "What do you want to do?");
  // The reversed pair LF CR is also kept in that order, so any step that normalised line breaks
  // would fail this check.
  EXPECT_NE(messages.NewDownGroup.find("server.\n\rDo you"), std::string::npos);
}

TEST(VnVarClassTest, FindIgnoresAsciiCaseOnly) {
  std::string text;
  TVnVarClass table;
  // There is a single registration, and each case checks whether Find lands on this very string.
  table.Register("HintCaptured", &text);
  struct Case {
    const char* key;
    bool found;
  };
  // Only case is ignored: a prefix, a trailing blank or an empty key finds nothing.
  const std::vector<Case> cases = {
      {"HintCaptured", true}, {"hintcaptured", true},   {"HINTCAPTURED", true},
      {"HintCapture", false}, {"HintCaptured ", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Find(c.key) == &text, c.found) << c.key;
}

TEST(VnVarClassTest, FirstRegistrationOfAKeyWins) {
  std::string first, second;
  TVnVarClass table;
  // KEY differs from Key only in case, yet both are stored and counted, and a lookup of key
  // returns the string registered first.
  table.Register("Key", &first);
  table.Register("KEY", &second);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Find("key"), &first);
}

TEST(VnVarClassTest, ApplySetsKnownKeysAndExpandsLineBreaks) {
  std::string start = "start", end = "end", failed = "failed";
  TVnVarClass table;
  table.Register("HintStart", &start);
  table.Register("HintEnd", &end);
  table.Register("HintFailed", &failed);

  // The element mirrors the VarMessages table of a language file: one Item child per text, with
  // Name and Value properties.
  TXuXmlElem elem("VarMessages");
  // A null name or value leaves that property out, so the cases can test items that lack one.
  auto item = [&elem](const char* name, const char* value) {
    TXuXmlElem& child = elem.Elems().Add("Item");
    if (name) child.Props().Add("Name", name);
    if (value) child.Props().Add("Value", value);
  };
  // In C++ source each \\n is a backslash followed by n, and each pair becomes CR LF; the lone
  // trailing backslash has nothing after it and stays.
  item("HintStart", "one\\ntwo\\nthree\\");
  // The name is matched regardless of case, and a backslash before any letter other than n is
  // kept, so a path with backslashes survives.
  item("hintend", "C:\\dir\\file");
  // Items with an unknown Name, with no Name or with no Value are skipped; the last of these
  // leaves its text untouched.
  item("Unknown", "ignored");
  item(nullptr, "no name");
  item("HintFailed", nullptr);
  table.Apply(elem);

  EXPECT_EQ(start, "one\r\ntwo\r\nthree\\");
  EXPECT_EQ(end, "C:\\dir\\file");
  EXPECT_EQ(failed, "failed");
}

TEST(TextVarsTest, ReplaceVar) {
  struct Case {
    std::string text, name, value, expected;
  };
  // Every occurrence is replaced, an empty value removes them, and an empty name changes nothing.
  // %counter% does not match %count% because the closing % must come right after count.
  const std::vector<Case> cases = {
      {"Adding %url%", "%url%", "http://a/b", "Adding http://a/b"},
      {"%url% and %url%", "%url%", "x", "x and x"},
      {"%url%%url%", "%url%", "", ""},
      {"Retrying (%count%) %url%", "%count%", "3", "Retrying (3) %url%"},
      {"%url%", "%url%", "a%url%b", "a%url%b"},
      {"%counter%", "%count%", "1", "%counter%"},
      {"no placeholder", "%url%", "x", "no placeholder"},
      {"text", "", "x", "text"},
  };
  // The value is inserted as is and not searched again, so a value that contains the name is
  // neither expanded twice nor looped on.
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceVar(c.text, c.name, c.value), c.expected) << c.text << " / " << c.name;
}

TEST(TextVarsTest, FormatFillsOnlyTheFirstPlaceholder) {
  // Only the first %d is filled, and the second stays as literal text.
  EXPECT_EQ(FormatD("Copy (%d) of ", 2), "Copy (2) of ");
  EXPECT_EQ(FormatD("%d of %d", -7), "-7 of %d");
  // 5000000000 does not fit in 32 bits, so this case checks that the number is printed in full.
  EXPECT_EQ(FormatD("Found %d Items", 5000000000), "Found 5000000000 Items");
  EXPECT_EQ(FormatD("Found Items", 1), "Found Items");
  // FormatD fills only %d and FormatS only %s; a placeholder of the other kind stays unchanged.
  EXPECT_EQ(FormatD("%s", 1), "%s");
  EXPECT_EQ(FormatS("You have downloaded %s", "0 KB"), "You have downloaded 0 KB");
  // The inserted %s is not expanded again, and the second placeholder stays as it was.
  EXPECT_EQ(FormatS("%s %s", "%s"), "%s %s");
  EXPECT_EQ(FormatS("%d", "x"), "%d");
}

TEST(TextVarsTest, ExpandLineBreaks) {
  // Only a backslash followed by a lowercase n becomes CR LF.
  EXPECT_EQ(ExpandLineBreaks("a\\nb\\n"), "a\r\nb\r\n");
  // Other escapes, an uppercase \N and a trailing backslash all stay unchanged.
  EXPECT_EQ(ExpandLineBreaks("\\t\\N\\"), "\\t\\N\\");
  // A real LF already in the text is not turned into CR LF.
  EXPECT_EQ(ExpandLineBreaks("a\nb"), "a\nb");
}

}  // namespace
