/*
 * Checks how an FTP project turns directory listings into recorded files and queued URLs, and how
 * its list of files is exported. The fixture builds a fresh TPFtp with one start point and both
 * collectors, and points the shared listing at that start. Each test feeds AddListing or
 * RecordEntry, then drains the queue through Queued and checks the file collector, TotalFiles or
 * the end boxes. The FtpFileList tests call ExportFileList and ListingRows directly, without a
 * project.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ClassDFtp.h"
#include "engine/FileChecks.h"
#include "history/DateText.h"
#include "project/ClassFStartPoint.h"
#include "project/ClassHFiles.h"
#include "project/ClassHLinks.h"
#include "project/ClassPFtp.h"
#include "project/FtpFileList.h"
#include "support/SuckerFixture.h"

namespace {

// Unparseable text fails the test and yields 0.
double Date(const std::string& text) {
  double value = 0;
  EXPECT_TRUE(TextToDateTime(text, value)) << text;
  return value;
}

const std::string kDate = "2021-03-04 05:06:07";

class FtpProjectTest : public SuckerFixture {
 protected:
  // A project with one FTP start point of that depth limit and both collectors.
  TPFtp& Project(int level, bool saveFiles) {
    // Replaces any earlier project, so a loop can call this once per case; listing keeps its own
    // Level, which the caller sets after this call.
    project = std::make_unique<TPFtp>(7);
    project->SavePath = home.path() + "/save";
    project->SaveFiles = saveFiles;
    TFStartPoint& start = project->StartPoints.AddFtp();
    start.Address = "ftp://h.example/pub/";
    start.Level = level;
    project->AddHandler<TSHLinks>();
    project->AddHandler<TSHFiles>();
    listing.StartPoint = start.Id;
    listing.SetUrl(start.Address);
    return *project;
  }
  std::vector<std::string> Queued() const {
    std::vector<std::string> urls;
    while (auto item = project->Queue.Take("ftp", false)) {
      urls.push_back(item->Url() + " " + std::to_string(item->LevelIn));
    }
    std::sort(urls.begin(), urls.end());
    return urls;
  }

  std::unique_ptr<TPFtp> project;
  TSDFtp listing;
};

TEST_F(FtpProjectTest, ListingEntriesAreRecordedAndJudged) {
  struct Case {
    const char* name;
    int level;
    bool saveFiles;
    int listingLevel;
    std::vector<std::string> queued;
  };
  const std::string d = "ftp://h.example/pub/";
  // With Level -1, SaveFiles off queues only the two directories and SaveFiles on queues all five
  // entries. Level 0 queues nothing. Level 1 queues the entries of a level 0 listing at level 1,
  // but nothing from a level 1 listing.
  const Case cases[] = {
      {"list only queues directories", -1, false, 0, {d + "a/ 1", d + "b/ 1"}},
      {"a copy queues files too",
       -1,
       true,
       0,
       {d + "f1.zip 1", d + "a/ 1", d + "f2 1", d + "b/ 1", d + "f3.txt 1"}},
      {"Level 0 takes nothing", 0, true, 0, {}},
      {"Level 1 takes the start's entries",
       1,
       true,
       0,
       {d + "f1.zip 1", d + "a/ 1", d + "f2 1", d + "b/ 1", d + "f3.txt 1"}},
      {"Level 1 stops one below", 1, true, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPFtp& ftp = Project(c.level, c.saveFiles);
    listing.Level = c.listingLevel;
    const std::vector<TListedEntry> entries = {{d + "f1.zip", 10, Date(kDate)},
                                               {d + "a/", 0, Date(kDate)},
                                               {d + "f2", 20, Date(kDate)},
                                               {d + "b/", 0, Date(kDate)},
                                               {d + "f3.txt", 30, Date(kDate)}};
    ftp.AddListing(listing, entries);
    // Recording does not depend on the queue: all five entries reach the file collector in every
    // case, even where nothing is queued.
    EXPECT_EQ(ftp.FindHandler<TSHFiles>()->Count(), 5);
    std::vector<std::string> expected = c.queued;
    // Sorted because Queued returns its URLs sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Queued(), expected);
    // TotalFiles follows what was queued, not what was recorded.
    EXPECT_EQ(ftp.TotalFiles, static_cast<int>(c.queued.size()));
  }
}

TEST_F(FtpProjectTest, ListedAgainUpdatesAndQueuesNothingTwice) {
  TPFtp& ftp = Project(-1, true);
  const std::string d = "ftp://h.example/pub/";
  ftp.AddListing(listing, {{d + "f.zip", 10, Date(kDate)}, {d + "a/", 0, Date(kDate)}});
  // The second listing of the same URLs changes f.zip's size from 10 to 11 instead of adding rows,
  // and queues neither entry again, so two queued items remain.
  ftp.AddListing(listing, {{d + "f.zip", 11, Date(kDate)}, {d + "a/", 0, Date(kDate)}});
  const TSHFiles& files = *ftp.FindHandler<TSHFiles>();
  ASSERT_EQ(files.Count(), 2);
  EXPECT_EQ(files.Items(0).Size, 11);
  EXPECT_EQ(Queued().size(), 2u);
}

TEST_F(FtpProjectTest, LoopsAreRecordedButNotDescended) {
  TPFtp& ftp = Project(-1, false);
  const std::string d = "ftp://h.example/pub/";
  // A link the server names as such.
  ftp.AddListing(listing, {{d + "loop/", 0, Date(kDate), true}, {d + "x/", 0, Date(kDate)}});
  EXPECT_EQ(Queued(), std::vector<std::string>{d + "x/ 1"});
  // A link shown as a plain directory: its listing is its parent's.
  const std::vector<TListedEntry> same = {{d + "x/same/", 0, Date(kDate)}};
  listing.SetUrl(d + "x/");
  ftp.AddListing(listing, same);
  // x/same/ is queued once, from the listing of x/.
  ASSERT_EQ(Queued().size(), 1u);
  listing.SetUrl(d + "x/same/");
  // Listing x/same/ repeats x/'s listing one level down, so x/same/same/ is neither queued nor
  // recorded. The count of 3 is loop/, x/ and x/same/.
  ftp.AddListing(listing, {{d + "x/same/same/", 0, Date(kDate)}});
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(ftp.FindHandler<TSHFiles>()->Count(), 3);
}

TEST_F(FtpProjectTest, HundredThousandEntriesStayFast) {
  TPFtp& ftp = Project(-1, false);
  std::vector<TListedEntry> entries;
  for (int i = 0; i < 100000; ++i) {
    entries.push_back({"ftp://h.example/pub/d" + std::to_string(i) + "/", 0, Date(kDate)});
  }
  ftp.AddListing(listing, entries);
  // The same 100000 directories listed twice leave the count and TotalFiles at 100000, so the
  // second pass adds no duplicates.
  ftp.AddListing(listing, entries);
  EXPECT_EQ(ftp.FindHandler<TSHFiles>()->Count(), 100000);
  EXPECT_EQ(ftp.TotalFiles, 100000);
}

TEST_F(FtpProjectTest, EndBoxesExportTheListOrOpenTheCopy) {
  struct Case {
    bool saveFiles;
    bool exportChecked;
    bool openEnabled;
  };
  // SaveFiles on: export starts unchecked and open is enabled. SaveFiles off: export is checked
  // and open is disabled.
  for (const Case c : {Case{true, false, true}, Case{false, true, false}}) {
    SCOPED_TRACE(c.saveFiles);
    TPFtp& ftp = Project(-1, c.saveFiles);
    ftp.RecordEntry("ftp://h.example/pub/a.zip", 3, Date(kDate));
    TProjectEndBoxes boxes = ftp.EndBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Caption, "Export the list of files");
    EXPECT_TRUE(boxes[0].Enabled);
    EXPECT_EQ(boxes[0].Checked, c.exportChecked);
    EXPECT_EQ(boxes[1].Caption, "Open the project in explorer");
    EXPECT_EQ(boxes[1].Enabled, c.openEnabled);
    EXPECT_TRUE(boxes[1].Checked);
    TFileQuestion asked;
    const std::string file = home.file("files.csv");
    // A question answered with an empty name makes Act return false; the lambda keeps the question
    // so its title, proposed name and filter can be checked.
    EXPECT_FALSE(boxes[0].Act([&](const TFileQuestion& q) {
      asked = q;
      return std::string();
    }));
    EXPECT_EQ(asked.Title, "Export File List");
    EXPECT_EQ(asked.ProposedName, "files");
    EXPECT_EQ(
        asked.Filter,
        "Html File (*.html;*.htm)|*.html;*.htm|XML File (*.xml)|*.xml|CSV File (*.csv)|*.csv");
    // Given a name, Act writes the CSV: quoted URL, date, size, then CRLF.
    EXPECT_TRUE(boxes[0].Act([&](const TFileQuestion&) { return file; }));
    EXPECT_EQ(ReadFileText(file), "\"ftp://h.example/pub/a.zip\"," + kDate + ",3\r\n");
  }
}

TEST(FtpFileList, CsvAndXml) {
  TempDir dir;
  const std::vector<TFileEntry> entries = {{"ftp://h/B \"q\".zip", Date(kDate), 5},
                                           {"ftp://h/a/", Date(kDate), 0}};
  ExportFileList(entries, dir.file("files.CSV"));
  EXPECT_EQ(ReadFileText(dir.file("files.CSV")),
            "\"ftp://h/a/\"," + kDate + ",0\r\n\"ftp://h/B \"\"q\"\".zip\"," + kDate + ",5\r\n");
  ExportFileList(entries, dir.file("files.xml"));
  // In XML the quotes of the URL become &#34;.
  EXPECT_EQ(ReadFileText(dir.file("files.xml")),
            "<?xml version=\"1.0\"?>\r\n<Files>\r\n<File Url=\"ftp://h/a/\" Date=\"" + kDate +
                "\" Size=\"0\"/>\r\n<File Url=\"ftp://h/B &#34;q&#34;.zip\" Date=\"" + kDate +
                "\" Size=\"5\"/>\r\n</Files>\r\n");
  // An extension other than html, htm, xml or csv throws, and no file is left behind.
  EXPECT_THROW(ExportFileList(entries, dir.file("files.txt")), std::invalid_argument);
  EXPECT_FALSE(FileExists(dir.file("files.txt")));
}

TEST(FtpFileList, ListingRows) {
  const std::string dirRow = "/</A></TD><TD CLASS=CDate ALIGN=CENTER>";
  const std::string end = "</TD><TD ALIGN=CENTER></TD></TR>";
  // Starts a row whose left padding in em is the entry's depth.
  auto link = [](int depth, const std::string& href, const std::string& text) {
    return "<TR><TD STYLE=\"PADDING-LEFT: " + std::to_string(depth) + "em;\"><A HREF=\"" + href +
           "\">" + text;
  };
  auto file = [&](int depth, const std::string& href, const std::string& text) {
    return link(depth, href, text) + "</A></TD><TD CLASS=CDate ALIGN=CENTER>" + kDate +
           "</TD><TD ALIGN=CENTER>" + TSucker::FormatSize(5) + "</TD></TR>";
  };
  struct Case {
    const char* name;
    std::vector<TFileEntry> entries;
    std::vector<std::string> rows;
  };
  // The start directory pub gets a row of its own at depth 1, with &nbsp; for a date, and each
  // level below adds one em. ab sits at depth 1 after a/x: sharing the letter a with the directory
  // a/ does not put it inside. In the href, space, < and > are percent-encoded; the shown text
  // uses numeric entities.
  const Case cases[] = {
      {"start directory below the host",
       {{"ftp://h/pub/A/", Date(kDate), 0}, {"ftp://h/pub/A/F", Date(kDate), 5}},
       {link(1, "ftp://h/pub/", "pub") + "/</A></TD><TD CLASS=CDate ALIGN=CENTER>&nbsp;" + end,
        link(2, "ftp://h/pub/A/", "A") + dirRow + kDate + end, file(3, "ftp://h/pub/A/F", "F")}},
      {"a file after a directory that begins its name",
       {{"ftp://h/a/", Date(kDate), 0},
        {"ftp://h/a/x", Date(kDate), 5},
        {"ftp://h/ab", Date(kDate), 5}},
       {link(1, "ftp://h/a/", "a") + dirRow + kDate + end, file(2, "ftp://h/a/x", "x"),
        file(1, "ftp://h/ab", "ab")}},
      {"names from the server are escaped",
       {{"ftp://h/a b<i>.txt", Date(kDate), 5}},
       {file(1, "ftp://h/a%20b%3Ci%3E.txt", "a b&#60;i&#62;.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ListingRows(c.entries), c.rows);
  }
}

TEST(FtpFileList, PageFillsTheTemplate) {
  TempDir dir;
  const std::string page = dir.file("files.htm");
  ExportFileList({{"ftp://h.example/x.zip", Date(kDate), 5}}, page);
  const std::string text = ReadFileText(page);
  // The host is shown bold with a trailing slash, and no %items% placeholder is left in the page.
  EXPECT_NE(text.find("<B>h.example/</B>"), std::string::npos) << text;
  EXPECT_NE(text.find("HREF=\"ftp://h.example/x.zip\""), std::string::npos);
  EXPECT_EQ(text.find("%items%"), std::string::npos);
}

}  // namespace
