/*
 * Checks the controller's download history. It covers trimming to the configured limit with one
 * removal notice per dropped entry, lookups by URL and by filename, and reading and writing the
 * stored XML form. It also checks whether SaveHistory carries the entries to the next start. The
 * fixture records the URL of each removed entry and builds stored Item elements. Restart replaces
 * the controller on the same home to read what the previous one saved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XuXml.h"
#include "support/SuckerFixture.h"

namespace {

class HistoryTest : public SuckerFixture {
 protected:
  HistoryTest() {
    // Records removals in order, so tests can check both which entries went and in what order.
    sucker->Hooks.OnHistoryRemoved = [this](TSHistoryItem& item) { removed.push_back(item.Url); };
  }
  TSHistory& History() { return sucker->History; }
  void AddUrls(int count) {
    // URLs numbered from 0, added oldest first.
    for (int i = 0; i < count; ++i) History().Add().Url = "http://127.0.0.1/" + std::to_string(i);
  }
  std::vector<std::string> Urls() {
    std::vector<std::string> urls;
    for (int i = 0; i < History().Count(); ++i) urls.push_back(History().Items(i).Url);
    return urls;
  }
  // One stored entry with a readable date; extra attributes are appended after Url.
  static std::string Item(const std::string& url, const std::string& attributes = "") {
    return "  <Item Filename=\"/f\" Date=\"2024-03-01 10:20:30\" Url=\"" + url + "\"" + attributes +
           "/>\r\n";
  }
  static std::string Stored(const std::string& items) {
    return " <History>\r\n" + items + " </History>\r\n";
  }
  // A new controller on the same home, as at the next start of the program.
  void Restart() {
    // The old controller is destroyed before the new one reads the same options file.
    sucker.reset();
    sucker = std::make_unique<TSucker>(home.path(), loop, nullptr);
    sucker->LoadOptions(home.file("options.xml"));
  }

  std::vector<std::string> removed;
};

TEST_F(HistoryTest, AddTrimsTheOldestBeyondTheLimit) {
  LoadOptions(" <LimitHistory>3</LimitHistory>\r\n");
  // The fourth add goes over the limit of 3, so the oldest entry, number 0, is dropped.
  AddUrls(4);
  EXPECT_EQ(Urls(), (std::vector<std::string>{"http://127.0.0.1/1", "http://127.0.0.1/2",
                                              "http://127.0.0.1/3"}));
  EXPECT_EQ(removed, std::vector<std::string>{"http://127.0.0.1/0"});
}

TEST_F(HistoryTest, LoweringTheLimitTrimsAtOnceAnnouncingEachRemoval) {
  AddUrls(50);
  ASSERT_EQ(History().Count(), 50);
  ASSERT_TRUE(removed.empty());
  // Lowering the limit from 50 entries to 10 removes 40 at once, oldest first, numbers 0 to 39.
  sucker->SetLimitHistory(10);
  EXPECT_EQ(sucker->Options.LimitHistory, 10);
  EXPECT_EQ(History().Count(), 10);
  ASSERT_EQ(removed.size(), 40u);
  EXPECT_EQ(removed.front(), "http://127.0.0.1/0");
  EXPECT_EQ(removed.back(), "http://127.0.0.1/39");
  EXPECT_EQ(History().Items(0).Url, "http://127.0.0.1/40");
}

TEST_F(HistoryTest, ALimitBelowOneStillKeepsTheNewEntry) {
  LoadOptions(" <LimitHistory>0</LimitHistory>\r\n");
  // Even with limit 0 each add keeps the new entry, so the second add drops the first.
  AddUrls(2);
  EXPECT_EQ(Urls(), std::vector<std::string>{"http://127.0.0.1/1"});
}

TEST_F(HistoryTest, ProjectHistoryIsNeitherLimitedNorAnnounced) {
  LoadOptions(" <LimitHistory>2</LimitHistory>\r\n");
  int added = 0;
  sucker->Hooks.OnHistoryAdded = [&](TSHistoryItem&) { ++added; };
  // Built with these two flags, the list keeps all five entries despite the limit of 2 and calls
  // no hook. The controller's own history still announces its add.
  TSHistory project(false, false);
  for (int i = 0; i < 5; ++i) project.Add().SetUrl("http://127.0.0.1/" + std::to_string(i));
  EXPECT_EQ(project.Count(), 5);
  EXPECT_EQ(added, 0);
  History().Add().SetUrl("http://127.0.0.1/x");
  EXPECT_EQ(added, 1);
}

TEST_F(HistoryTest, FindByUrlIgnoresCaseAndFindsTheOldest) {
  TSHistoryItem& first = History().Add();
  first.Url = "HTTP://LocalHost/Dir/File.ZIP";
  History().Add().Url = "http://localhost/dir/file.zip";
  // The two URLs differ only in case; FindByUrl returns the one added first.
  EXPECT_EQ(History().FindByUrl("http://localhost/dir/file.zip"), &first);
  EXPECT_TRUE(History().Contains("http://LOCALHOST/dir/FILE.zip"));
  // Only whole URLs match; a prefix is not found.
  EXPECT_FALSE(History().Contains("http://localhost/dir/file.zi"));
}

TEST_F(HistoryTest, RemoveEntryTakesTheNewestWithTheSameFilename) {
  for (const char* name : {"/d/a", "/d/b", "/d/a", "/d/A"}) {
    TSHistoryItem& entry = History().Add();
    entry.Filename = name;
    // Each URL ends with the count after adding, giving a1, b2, a3 and A4.
    entry.Url = std::string("http://127.0.0.1") + name + std::to_string(History().Count());
  }
  TSHistoryItem probe;
  probe.Filename = "/d/a";
  // The newest exact "/d/a" (a3) goes, not "/d/A" (A4), so filenames compare with case. With
  // false, no hook is called.
  History().RemoveEntry(probe, false);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(Urls(), (std::vector<std::string>{"http://127.0.0.1/d/a1", "http://127.0.0.1/d/b2",
                                              "http://127.0.0.1/d/A4"}));
  // The entry itself may be the one handed in.
  History().RemoveEntry(History().Items(1), true);
  // With true, the removal is announced.
  EXPECT_EQ(removed, std::vector<std::string>{"http://127.0.0.1/d/b2"});
  // Indices outside the list are ignored.
  History().RemoveAt(5);
  History().RemoveAt(-1);
  EXPECT_EQ(History().Count(), 2);
}

TEST_F(HistoryTest, ReadingFillsDefaultsAndDropsUnreadableDates) {
  // The third entry has an unreadable date, the fourth a day that does not exist, and the fifth no
  // date. All three are dropped.
  LoadOptions(Stored(Item("http://127.0.0.1/a") +
                     Item("http://127.0.0.1/b", " Status=\"6\" Size=\"5000000000\" Cat=\"7\"") +
                     "  <Item Filename=\"/f\" Date=\"yesterday\" Url=\"http://127.0.0.1/c\"/>\r\n" +
                     "  <Item Filename=\"/f\" Date=\"2024-02-30 10:00:00\" Url=\"x\"/>\r\n" +
                     "  <Item Filename=\"/f\" Url=\"http://127.0.0.1/d\"/>\r\n" +
                     Item("http://127.0.0.1/e", " LevelIn=\"2\" LevelOut=\"3\" Project=\"P\"")));
  ASSERT_EQ(Urls(), (std::vector<std::string>{"http://127.0.0.1/a", "http://127.0.0.1/b",
                                              "http://127.0.0.1/e"}));
  const TSHistoryItem& a = History().Items(0);
  // Without those attributes an entry reads Status 4, Size -1, Cat 0, empty Referer and Project,
  // and Notify set.
  EXPECT_EQ(a.Status, 4);
  EXPECT_EQ(a.Size, -1);
  EXPECT_EQ(a.Cat, 0);
  EXPECT_EQ(a.Referer, "");
  EXPECT_EQ(a.Project, "");
  EXPECT_TRUE(a.Notify);
  const TSHistoryItem& b = History().Items(1);
  EXPECT_EQ(b.Status, 6);
  // A size beyond 32 bits is read whole.
  EXPECT_EQ(b.Size, 5000000000LL);
  EXPECT_EQ(b.Cat, 7);
  const TSHistoryItem& e = History().Items(2);
  EXPECT_EQ(e.LevelIn, 2);
  EXPECT_EQ(e.LevelOut, 3);
  EXPECT_EQ(e.Project, "P");
  EXPECT_TRUE(removed.empty());
}

TEST_F(HistoryTest, AStoredHistoryOverTheLimitLoadsWholeAndTrimsOnTheNextAdd) {
  std::string items;
  for (int i = 0; i < 5000; ++i) items += Item("http://127.0.0.1/" + std::to_string(i));
  LoadOptions(Stored(items));
  // A stored list over the limit loads in full without removals.
  EXPECT_EQ(History().Count(), 5000);
  EXPECT_TRUE(removed.empty());
  History().Add().Url = "http://127.0.0.1/new";
  // The next add trims to 2000: 5001 entries less 2000 means 3001 removals, leaving 3001 to 4999
  // and the new one.
  EXPECT_EQ(History().Count(), 2000);
  EXPECT_EQ(removed.size(), 3001u);
  EXPECT_EQ(History().Items(0).Url, "http://127.0.0.1/3001");
  EXPECT_EQ(History().Items(1999).Url, "http://127.0.0.1/new");
}

TEST_F(HistoryTest, StoredFormWritesAttributesInOrderAndOmitsDefaults) {
  TSHistoryItem full;
  full.Referer = "http://127.0.0.1/ref";
  full.Filename = "/d/f.zip";
  full.Date = 45352.5;  // 2024-03-01 12:00:00
  full.Size = 6000000000LL;
  full.Project = "P";
  full.Url = "http://127.0.0.1/f.zip";
  full.Status = 5;
  full.Cat = 9;
  full.LevelIn = 1;
  full.LevelOut = 2;
  TSHistoryItem plain;
  // Only Date is set, yet Filename, Size and Url are still written; the other attributes are
  // omitted.
  plain.Date = full.Date;
  TXuXmlElem parent("History");
  full.ToXml(parent.Elems());
  plain.ToXml(parent.Elems());
  auto names = [&](int index) {
    std::vector<std::string> result;
    const TXuXmlProps& props = parent.Elems().Item(index).Props();
    for (int i = 0; i < props.Count(); ++i) result.push_back(props.Item(i).Name);
    return result;
  };
  EXPECT_EQ(names(0), (std::vector<std::string>{"Referer", "Filename", "Date", "Size", "Project",
                                                "Url", "Status", "Cat", "LevelIn", "LevelOut"}));
  EXPECT_EQ(names(1), (std::vector<std::string>{"Filename", "Date", "Size", "Url"}));
  // The date is stored as text, not as the number.
  EXPECT_EQ(parent.Elems().Item(0).Props().ReadString("Date", ""), "2024-03-01 12:00:00");

  TSHistoryItem read;
  ASSERT_TRUE(read.LoadFromXml(parent.Elems().Item(0)));
  EXPECT_EQ(read.Referer, full.Referer);
  EXPECT_EQ(read.Filename, full.Filename);
  EXPECT_DOUBLE_EQ(read.Date, full.Date);
  EXPECT_EQ(read.Size, full.Size);
  EXPECT_EQ(read.Project, full.Project);
  EXPECT_EQ(read.Url, full.Url);
  EXPECT_EQ(read.Status, full.Status);
  EXPECT_EQ(read.Cat, full.Cat);
  EXPECT_EQ(read.LevelIn, full.LevelIn);
  EXPECT_EQ(read.LevelOut, full.LevelOut);
}

TEST_F(HistoryTest, SaveHistoryDecidesWhetherTheNextStartHasTheEntries) {
  // Both rounds use the same home: one saves the history, the other does not.
  for (bool save : {true, false}) {
    SCOPED_TRACE(save);
    LoadOptions(std::string(" <SaveHistory>") + (save ? "-1" : "0") + "</SaveHistory>\r\n");
    // Called with no element, the test uses this to start each round with no entries.
    History().LoadFromXml(nullptr);
    AddUrls(3);
    sucker->SaveOptions(home.file("options.xml"), true);
    // With saving off, the history is written as an empty element.
    const bool emptyElement =
        ReadFileText(home.file("options.xml")).find("<History/>") != std::string::npos;
    EXPECT_EQ(emptyElement, !save);
    Restart();
    EXPECT_EQ(History().Count(), save ? 3 : 0);
  }
}

}  // namespace
