#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/ClassCapture.h"
#include "capture/HeadlessDialogs.h"
#include "engine/ClassDHttp.h"
#include "support/SuckerFixture.h"

namespace {

// Answers as a user would, and notes every question.
struct TScriptedDialogs : TCaptureDialogs {
  bool ctrl = false;
  std::function<TAddAnswer(TAddRequest&)> add = [](TAddRequest&) { return TAddAnswer::Ok; };
  TRepeatChoice repeat = TRepeatChoice::Nothing;
  std::vector<std::string> asked;

  bool CtrlHeld() override { return ctrl; }
  TAddAnswer AskAdd(TAddRequest& request) override {
    asked.push_back("add " + request.Url + " referer " + request.Referer);
    return add(request);
  }
  TRepeatChoice AskRepeat(TRepeatForm form, const std::string& url, TUrlOrigin origin) override {
    asked.push_back(std::string(form == TRepeatForm::History ? "history " : "queue ") +
                    (origin == TUrlOrigin::CommandLine ? "asked " : "") + url);
    return repeat;
  }
  void OfferFilter(const std::string& imageUrl, const std::string& proposal) override {
    asked.push_back("filter " + imageUrl + " as " + proposal);
  }
  void OfferUrls(const std::string& text) override { asked.push_back("urls " + text); }
};

class CaptureTest : public SuckerFixture {
 protected:
  CaptureTest() { LoadOptions(kOptions); }

  // Empty lists, the options as loaded, no capture yet, questions unasked.
  void Reset() {
    for (TCatSucker* list : {&sucker->WebScheduler, &sucker->FtpScheduler}) {
      while (list->Downloads.Count() > 0) list->RemoveById(list->Downloads.Item(0).Id);
    }
    LoadOptions(kOptions);
    sucker->LastCapturedUrl.clear();
    dialogs = TScriptedDialogs();
  }

  // Nothing starts: the rules are under test, not the transfers.
  static constexpr const char* kOptions =
      " <MaxWebFiles>0</MaxWebFiles>\r\n <MaxFtpFiles>0</MaxFtpFiles>\r\n"
      " <MonitorExt>.zip,.exe, .r[0-9][0-9]</MonitorExt>\r\n"
      " <MonitorIgnore>*/ignored/*</MonitorIgnore>\r\n"
      " <Filters>\r\n  <Item Value=\"*/ads/*\"/>\r\n </Filters>\r\n";

  std::vector<std::string> Listed() const {
    std::vector<std::string> urls;
    for (const TCatSucker* list : {&sucker->WebScheduler, &sucker->FtpScheduler}) {
      for (int i = 0; i < list->Downloads.Count(); ++i) urls.push_back(list->Downloads.Item(i).Url);
    }
    return urls;
  }
  TSDownload& Last() {
    TSDownloads& web = sucker->WebScheduler.Downloads;
    return web.Item(web.Count() - 1);
  }

  TScriptedDialogs dialogs;
  TSCapture capture{*sucker, dialogs};
};

struct RuleCase {
  const char* name;
  std::function<void(TSucker&, TScriptedDialogs&)> given;
  std::string text;
  int reply;
  std::vector<std::string> added;
  std::vector<std::string> asked;
  int ads = 0;
};

TEST_F(CaptureTest, RulesDecideTheReplyTheAdditionsAndTheAds) {
  const auto none = [](TSucker&, TScriptedDialogs&) {};
  const auto noPrompt = [](TSucker& s, TScriptedDialogs&) { s.Options.MonitorPrompt = false; };
  const std::string zip = "http://127.0.0.1:1/f/a.zip";
  const RuleCase cases[] = {
      {"monitored", none, zip, 1, {zip}, {"add " + zip + " referer http://127.0.0.1:1/f/"}},
      {"https alike", noPrompt, "https://127.0.0.1:1/a.zip", 1, {"https://127.0.0.1:1/a.zip"}, {}},
      {"scheme in capitals",
       noPrompt,
       "HTTP://127.0.0.1:1/A.ZIP",
       1,
       {"HTTP://127.0.0.1:1/A.ZIP"},
       {}},
      {"ftp", noPrompt, "ftp://127.0.0.1:1/a.zip", 1, {"ftp://127.0.0.1:1/a.zip"}, {}},
      {"page", none, "http://127.0.0.1:1/index.html", 0, {}, {}},
      {"banner", none, "http://127.0.0.1:1/ads/b.gif", 2, {}, {}, 1},
      {"banner unfiltered",
       [](TSucker& s, TScriptedDialogs&) { s.Options.Filtering = false; },
       "http://127.0.0.1:1/ads/b.gif",
       0,
       {},
       {}},
      {"range", noPrompt, "http://127.0.0.1:1/a.r07", 1, {"http://127.0.0.1:1/a.r07"}, {}},
      {"range misses letters", noPrompt, "http://127.0.0.1:1/a.rar", 0, {}, {}},
      {"longer extension", noPrompt, "http://127.0.0.1:1/a.zipx", 0, {}, {}},
      {"exe", noPrompt, "http://127.0.0.1:1/setup.exe", 1, {"http://127.0.0.1:1/setup.exe"}, {}},
      {"exe with a query", noPrompt, "http://127.0.0.1:1/get.exe?id=1", 0, {}, {}},
      {"ignored domain", noPrompt, "http://127.0.0.1:1/ignored/x.zip", 0, {}, {}},
      {"monitoring off",
       [](TSucker& s, TScriptedDialogs&) { s.Options.MonitorDisabled = true; },
       zip,
       0,
       {},
       {}},
      {"ctrl wanted, not held",
       [](TSucker& s, TScriptedDialogs&) { s.Options.MonitorCtrl = true; },
       zip,
       0,
       {},
       {}},
      {"ctrl held",
       [](TSucker& s, TScriptedDialogs& d) {
         s.Options.MonitorCtrl = true;
         s.Options.MonitorPrompt = false;
         d.ctrl = true;
       },
       zip,
       1,
       {zip},
       {}},
      {"other scheme", noPrompt, "gopher://127.0.0.1:1/a.zip", 0, {}, {}},
      {"empty text", none, "", 2, {}, {}},
      {"click repeated at once",
       [&](TSucker& s, TScriptedDialogs&) {
         s.LastCapturedUrl = zip;
         s.LastCaptureTime = std::chrono::steady_clock::now();
       },
       zip,
       2,
       {},
       {}},
      {"last capture, long ago",
       [&](TSucker& s, TScriptedDialogs&) {
         s.LastCapturedUrl = zip;
         s.LastCaptureTime = std::chrono::steady_clock::now() - std::chrono::seconds(6);
       },
       zip,
       0,
       {},
       {}},
      {"download by",
       none,
       "#\"http://127.0.0.1:1/page.html\",\"http://127.0.0.1:1/d/f.bin\"",
       1,
       {"http://127.0.0.1:1/d/f.bin"},
       {"add http://127.0.0.1:1/d/f.bin referer http://127.0.0.1:1/page.html"}},
      {"download by, no page",
       none,
       "#\"http://127.0.0.1:1/d/f.bin\"",
       1,
       {"http://127.0.0.1:1/d/f.bin"},
       {"add http://127.0.0.1:1/d/f.bin referer http://127.0.0.1:1/d/"}},
      {"download by, unbalanced quote",
       noPrompt,
       "#\"http://127.0.0.1:1/p.html\",\"http://127.0.0.1:1/d/f, 2.bin",
       1,
       {"http://127.0.0.1:1/d/f, 2.bin"},
       {}},
      {"download by, empty link", none, "#\"http://127.0.0.1:1/p.html\",\"\"", 0, {}, {}},
      {"download by, bare #", none, "#", 0, {}, {}},
      {"download by, nothing queued",
       noPrompt,
       "#\"http://127.0.0.1:1/p.html\",\"mailto:x@y\"",
       0,
       {},
       {}},
      {"all links",
       none,
       "$\"http://127.0.0.1:1/p.html\",\"http://127.0.0.1:1/a.zip\"",
       1,
       {},
       {"urls $\"http://127.0.0.1:1/p.html\",\"http://127.0.0.1:1/a.zip\""}},
      {"banner offered",
       none,
       "!http://127.0.0.1:1/img/1.2.3/b.gif",
       0,
       {},
       {"filter http://127.0.0.1:1/img/1.2.3/b.gif as http://*:*img/*b.gif"}},
      {"banner offered, already filtered",
       none,
       "!http://127.0.0.1:1/ads/b.gif",
       2,
       {},
       {"filter http://127.0.0.1:1/ads/b.gif as http://*:*ads/b.gif"},
       1},
      {"dialog cancelled",
       [](TSucker&, TScriptedDialogs& d) {
         d.add = [](TAddRequest&) { return TAddAnswer::Cancel; };
       },
       zip,
       0,
       {},
       {"add " + zip + " referer http://127.0.0.1:1/f/"}},
      {"dialog ignored",
       [](TSucker&, TScriptedDialogs& d) {
         d.add = [](TAddRequest&) { return TAddAnswer::Ignore; };
       },
       zip,
       1,
       {},
       {"add " + zip + " referer http://127.0.0.1:1/f/"}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.given(*sucker, dialogs);
    const int adsBefore = sucker->StatAds;
    EXPECT_EQ(capture.HandleCapture(c.text), c.reply);
    EXPECT_EQ(Listed(), c.added);
    EXPECT_EQ(dialogs.asked, c.asked);
    EXPECT_EQ(sucker->StatAds - adsBefore, c.ads);
  }
}

struct RepeatCase {
  TRepeatForm form;
  TRepeatChoice choice;
  int reply;
  size_t added;
};

TEST_F(CaptureTest, AKnownUrlAsksWhatASecondClickMeans) {
  const std::string zip = "http://127.0.0.1:1/f/a.zip";
  const RepeatCase cases[] = {
      {TRepeatForm::History, TRepeatChoice::Update, 1, 1},
      {TRepeatForm::History, TRepeatChoice::Again, 1, 1},
      {TRepeatForm::History, TRepeatChoice::Browser, 0, 0},
      {TRepeatForm::History, TRepeatChoice::Nothing, 1, 0},
      {TRepeatForm::Queue, TRepeatChoice::Priority, 1, 1},
      {TRepeatForm::Queue, TRepeatChoice::Browser, 0, 1},
      {TRepeatForm::Queue, TRepeatChoice::Nothing, 1, 1},
  };
  const double stored = 45352.43;
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    Reset();
    sucker->Options.MonitorPrompt = false;
    dialogs.repeat = c.choice;
    TSHistoryItem* entry = nullptr;
    if (c.form == TRepeatForm::History) {
      entry = &sucker->History.Add();
      entry->Url = zip;
      entry->Date = stored;
    } else {
      sucker->AddDownload(zip)->Priority = prNormal;
    }
    EXPECT_EQ(capture.HandleCapture(zip), c.reply);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{
                                 (c.form == TRepeatForm::History ? "history " : "queue ") + zip});
    ASSERT_EQ(Listed().size(), c.added);
    if (c.choice == TRepeatChoice::Priority) {
      EXPECT_EQ(Last().Priority, prAboveNormal);
    }
    if (c.form == TRepeatForm::History && c.added) {
      // Check for Update keeps the user's copy unless the server has a newer one.
      const bool update = c.choice == TRepeatChoice::Update;
      EXPECT_EQ(Last().UpdateReference, update ? stored : 0);
      // The user's copy where the URL names it, never a "Copy of" name.
      if (update) {
        EXPECT_EQ(Last().Filename, DownloadDir() + "a.zip");
      }
    }
    if (entry) sucker->History.RemoveEntry(*entry, false);
  }
}

struct LeftCase {
  const char* name;
  std::function<void(TSucker&, TScriptedDialogs&)> given;
  std::string text;
  std::string logged;
};

// Whatever a hand-over leaves to the browser (or, from the command line, does not add) is in
// the normal log with its reason.
TEST_F(CaptureTest, WhatIsLeftToTheBrowserIsLoggedWithTheReason) {
  const auto none = [](TSucker&, TScriptedDialogs&) {};
  const std::string zip = "http://127.0.0.1:1/f/a.zip";
  const auto cancel = [](TSucker&, TScriptedDialogs& d) {
    d.add = [](TAddRequest&) { return TAddAnswer::Cancel; };
  };
  const LeftCase cases[] = {
      {"page", none, "http://127.0.0.1:1/f.txt",
       "CAPTURE: left to the browser: http://127.0.0.1:1/f.txt (not a monitored type)"},
      {"ignored", none, "http://127.0.0.1:1/ignored/x.zip",
       "left to the browser: http://127.0.0.1:1/ignored/x.zip (ignored domain */ignored/*)"},
      {"exe with a query", none, "http://127.0.0.1:1/get.exe?id=1", "(a program with a query)"},
      {"monitoring off", [](TSucker& s, TScriptedDialogs&) { s.Options.MonitorDisabled = true; },
       zip, "left to the browser: " + zip + " (monitoring is off)"},
      {"ctrl", [](TSucker& s, TScriptedDialogs&) { s.Options.MonitorCtrl = true; }, zip,
       "(Ctrl not held)"},
      {"other scheme", none, "gopher://127.0.0.1:1/a.zip", "(not http, https or ftp)"},
      {"cancelled", cancel, zip, "left to the browser: " + zip + " (cancelled in the add dialog)"},
      {"nothing queued", none, "#\"http://127.0.0.1:1/p.html\",\"mailto:x@y\"",
       "left to the browser: mailto:x@y (nothing could be queued)"},
      {"typed, cancelled", cancel, "#\"" + zip + "\"",
       "CAPTURE: not added: " + zip + " (cancelled in the add dialog)"},
  };
  for (const LeftCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.given(*sucker, dialogs);
    EXPECT_EQ(capture.HandleCapture(c.text), 0);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
}

// A URL given on the command line comes without a page; a URL it already knows is asked about
// in words that do not speak of a click.
TEST_F(CaptureTest, ACommandLineUrlIsAddedAndAskedAboutAsAsked) {
  const std::string txt = "http://127.0.0.1:1/f/notes.txt";
  sucker->Options.MonitorPrompt = false;
  EXPECT_EQ(capture.HandleCapture("#\"" + txt + "\""), 1);
  EXPECT_EQ(Listed(), std::vector<std::string>{txt});
  sucker->LastCapturedUrl.clear();
  EXPECT_EQ(capture.HandleCapture("#\"" + txt + "\""), 1);
  EXPECT_EQ(dialogs.asked, std::vector<std::string>{"queue asked " + txt});
}

TEST_F(CaptureTest, TheAddDialogsChoicesGoToTheRecord) {
  const std::string zip = "http://127.0.0.1:1/f/a.zip";
  dialogs.add = [](TAddRequest& r) {
    EXPECT_EQ(r.Filename, r.Filename.substr(0, r.Filename.rfind('/') + 1) + "a.zip");
    EXPECT_EQ(r.Priority, 100);
    EXPECT_TRUE(r.AutoStart);
    r.Filename = "/elsewhere/b.zip";
    r.Referer = "http://127.0.0.1:1/chosen.html";
    r.Login = "me";
    r.Password = "secret";
    r.Priority = 1000;
    r.AutoStart = false;
    return TAddAnswer::Ok;
  };
  EXPECT_EQ(capture.HandleCapture(zip), 1);
  ASSERT_EQ(Listed(), std::vector<std::string>{zip});
  auto& record = static_cast<TSDHttp&>(Last());
  EXPECT_EQ(record.Filename, "/elsewhere/b.zip");
  EXPECT_TRUE(record.FileClaimed);
  EXPECT_EQ(record.Referer, "http://127.0.0.1:1/chosen.html");
  EXPECT_EQ(record.Login, "me");
  EXPECT_EQ(record.Password, "secret");
  EXPECT_EQ(record.Priority, 1000);
  EXPECT_EQ(record.Status, dsPaused);
  EXPECT_EQ(sucker->LastCapturedUrl, zip);
}

TEST_F(CaptureTest, AUrlThatQueuedNothingIsNotRememberedAsCaptured) {
  sucker->Options.MonitorPrompt = false;
  EXPECT_EQ(capture.HandleCapture("#\"http://127.0.0.1:1/p.html\",\"gopher://h/a.zip\""), 0);
  EXPECT_TRUE(sucker->LastCapturedUrl.empty());
}

// A hand-over (a browser's click, --send, the capture host) whose URL holds a control
// character is refused before any question: nothing is listed, the reason is logged.
TEST_F(CaptureTest, ControlCharactersInAHandedOverUrlAreRefused) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"click", "http://127.0.0.1:1/a\r\nCookie: b.zip"},
      {"all links", "#\"http://127.0.0.1:1/p.html\",\"http://127.0.0.1:1/a.zip\nX: y\""},
      {"escape", "http://127.0.0.1:1/a\x1b[2J.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    EXPECT_EQ(capture.HandleCapture(c.text), 2);
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(dialogs.asked.empty());
  }
  // The same URL escaped is an ordinary one.
  Reset();
  sucker->Options.MonitorPrompt = false;
  EXPECT_EQ(capture.HandleCapture("http://127.0.0.1:1/a%0D%0Ab.zip"), 1);
  EXPECT_EQ(Listed(), std::vector<std::string>{"http://127.0.0.1:1/a%0D%0Ab.zip"});
}

struct PromptCase {
  const char* url;
  bool prompt;
  bool offered;
};

TEST_F(CaptureTest, AddPromptOffersOnlyWebAndFtpUrls) {
  const PromptCase cases[] = {
      {"http://127.0.0.1:1/a.bin", true, true}, {"HTTPS://127.0.0.1:1/a.bin", true, true},
      {"ftp://127.0.0.1:1/a.bin", false, true}, {"news://127.0.0.1:1/a", true, false},
      {"javascript:alert(1)", false, false},    {"", true, false},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.url);
    Reset();
    sucker->Options.MonitorPrompt = c.prompt;
    TSDownload* record = capture.AddPrompt(c.url, "http://127.0.0.1:1/ref.html", "/mine/x.bin");
    EXPECT_EQ(record != nullptr, c.offered);
    EXPECT_EQ(dialogs.asked.size(), c.offered && c.prompt ? 1u : 0u);
    if (record) {
      EXPECT_EQ(record->Filename, "/mine/x.bin");
      EXPECT_TRUE(record->FileClaimed);
    }
  }
}

TEST_F(CaptureTest, AddFilterRefusesPatternsThatWouldBlockEverything) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},       {"*", false},           {"http://*", false}, {"*/*", false},
      {"*/ads/*", true}, {"http://ads.*", true}, {"*banner*", true},
  };
  for (const auto& [pattern, accepted] : cases) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(capture.AddFilter(pattern).empty(), accepted);
  }
  EXPECT_TRUE(capture.AddFilter("*/ads/*").empty()) << "an existing filter is no error";
  std::vector<std::string> values;
  for (int i = 0; i < sucker->Filters.Elems().Count(); ++i) {
    values.push_back(sucker->Filters.Elems().Item(i).Props().ReadString("Value", ""));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"*/ads/*", "http://ads.*", "*banner*"}));
}

struct ClipCase {
  const char* text;
  bool taken;
};

TEST_F(CaptureTest, TheClipboardOffersCopiedLinksInLowerCaseWithAMonitoredExtension) {
  const ClipCase cases[] = {
      {"http://127.0.0.1:1/a.zip", true},         {"https://127.0.0.1:1/a.zip", true},
      {"ftp://127.0.0.1:1/a.ZIP", true},          {"HTTP://127.0.0.1:1/a.zip", false},
      {"http://127.0.0.1:1/a.html", false},       {"see http://127.0.0.1:1/a.zip", false},
      {"http://127.0.0.1:1/ignored/a.zip", true},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.text);
    Reset();
    sucker->Options.MonitorPrompt = false;
    capture.ClipboardChanged(c.text);
    EXPECT_EQ(Listed().size(), c.taken ? 1u : 0u);
    // A second change to the same text is the same copy.
    capture.ClipboardChanged(c.text);
    EXPECT_EQ(Listed().size(), c.taken ? 1u : 0u);
  }
}

TEST(PastedLines, UrlsComeFromUrlLinesAndAnchors) {
  const std::string text =
      "  http://127.0.0.1/a.zip  \r\n"
      "FTP://127.0.0.1/b.zip\n"
      "<a HREF=\"https://127.0.0.1/c d.zip\">c</a>\n"
      "<a href='http://127.0.0.1/e.zip\">mixed</a>\n"
      "<a href=http://127.0.0.1/f.zip>bare</a>\n"
      "<a href=\"http://127.0.0.1/unended.zip\n"
      "<a href=http://127.0.0.1/noend.zip\n"
      "plain words\n";
  EXPECT_EQ(TSCapture::UrlsInLines(text),
            (std::vector<std::string>{"http://127.0.0.1/a.zip", "FTP://127.0.0.1/b.zip",
                                      "https://127.0.0.1/c d.zip", "http://127.0.0.1/e.zip",
                                      "http://127.0.0.1/f.zip"}));
}

struct HeadlessLinksCase {
  int links;
  size_t added;
};

TEST_F(CaptureTest, HeadlessAllLinksAddsThemUnlessTheUserWouldHaveBeenAsked) {
  THeadlessDialogs headless(*sucker);
  TSCapture unattended(*sucker, headless);
  const HeadlessLinksCase cases[] = {{3, 3}, {99, 99}, {100, 0}, {150, 0}};
  for (const HeadlessLinksCase& c : cases) {
    SCOPED_TRACE(c.links);
    Reset();
    std::string text = "$\"http://127.0.0.1:1/page.html\"";
    for (int i = 0; i < c.links; ++i) text += ",http://127.0.0.1:1/f" + std::to_string(i) + ".bin";
    EXPECT_EQ(unattended.HandleCapture(text), 1);
    EXPECT_EQ(Listed().size(), c.added);
  }
  EXPECT_NE(Log().find("You are going to add 150 downloads"), std::string::npos);
}

TEST_F(CaptureTest, ACaptureAsksTheWindowBackWithAutoRestore) {
  int restored = 0;
  sucker->Outputs.Restore = [&] { ++restored; };
  for (bool autoRestore : {false, true}) {
    Reset();
    sucker->Options.MonitorPrompt = false;
    sucker->Options.AutoRestore = autoRestore;
    EXPECT_EQ(capture.HandleCapture("http://127.0.0.1:1/a.zip"), 1);
    // Posted calls run in order: once this one has run, a restore would have too.
    bool drained = false;
    loop.post([&] { drained = true; });
    ASSERT_TRUE(loop.pumpUntil([&] { return drained; }, std::chrono::seconds(10)));
  }
  EXPECT_EQ(restored, 1);
  sucker->Outputs.Restore = nullptr;
}

TEST_F(CaptureTest, AProposedNameWithoutAFilePartIsAPage) {
  std::string proposed;
  dialogs.add = [&](TAddRequest& r) {
    proposed = r.Filename;
    return TAddAnswer::Cancel;
  };
  EXPECT_EQ(capture.HandleCapture("#\"http://127.0.0.1:1/dir/\""), 0);
  EXPECT_EQ(proposed, DownloadDir() + "index.htm");
}

}  // namespace
