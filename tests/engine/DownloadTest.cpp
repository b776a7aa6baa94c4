/*
 * Drives download records through the fixture's sucker and checks what ends up on disk and in the
 * saved list. The steps covered are adding records by URL, starting them through the schedulers,
 * stopping and publishing them, and saving and reloading the options list. A running record writes
 * to NAME.part and takes its final name only when published, and a name already in use gives a
 * "Copy (N) of" name. Loading tests wrap LoadOptions in SetBulkChange(true), so nothing starts
 * until the test calls StartDownloads and KickSchedulers itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "core/XuXml.h"
#include "engine/ClassDFtp.h"
#include "engine/ClassDHttp.h"
#include "engine/ClassDNntp.h"
#include "support/SuckerFixture.h"

namespace {

namespace fs = std::filesystem;

// Kicks the schedulers at once, so the record should already be active when it is returned.
class DownloadTest : public SuckerFixture {
 protected:
  // A web record that the scheduler has started, writing into `name`.
  TSDownload& Started(const std::string& name) {
    TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/" + name);
    sucker->KickSchedulers();
    EXPECT_EQ(record->Status, dsActive);
    return *record;
  }
  bool Exists(const std::string& path) const { return fs::exists(path); }
};

// AddDownload trims spaces and sorts records by scheme into the web, FTP or news list, with the
// scheme lower-cased. An FTP URL's user and password move into UrlUser and UrlPassword, and
// priority comes from DownloadPriority. Unsupported schemes and an empty string give nullptr, yet
// both schemes are still logged as "Adding".
TEST_F(DownloadTest, AddDownloadChoosesTheListByScheme) {
  LoadOptions(" <DownloadPriority>1000</DownloadPriority>\r\n");
  TSDownload* web = sucker->AddDownload("  http://127.0.0.1:1/a.zip ", "http://127.0.0.1:1/");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Count(), 1);
  EXPECT_EQ(static_cast<TSDHttp*>(web)->Referer, "http://127.0.0.1:1/");
  EXPECT_EQ(web->Priority, 1000);
  EXPECT_EQ(web->Name, "a.zip");

  TSDownload* ftp = sucker->AddDownload("FTP://user:pw@127.0.0.1:21/dir/b.bin");
  ASSERT_NE(ftp, nullptr);
  EXPECT_EQ(ftp->Url, "ftp://127.0.0.1:21/dir/b.bin");
  EXPECT_EQ(static_cast<TSDFtp*>(ftp)->UrlUser, "user");
  EXPECT_EQ(static_cast<TSDFtp*>(ftp)->UrlPassword, "pw");

  EXPECT_NE(sucker->AddDownload("news://alt.test/123"), nullptr);
  EXPECT_EQ(sucker->NntpScheduler.Downloads.Count(), 1);

  TSDownload* secure = sucker->AddDownload("HTTPS://127.0.0.1/s.zip");
  ASSERT_NE(secure, nullptr);
  EXPECT_EQ(sucker->WebScheduler.Downloads.FindById(secure->Id), secure);

  for (const char* refused : {"gopher://127.0.0.1/x", "mailto:someone@example.com", ""}) {
    EXPECT_EQ(sucker->AddDownload(refused), nullptr) << refused;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("DOWNLOAD: Adding gopher://127.0.0.1/x"), std::string::npos);
  EXPECT_NE(log.find("DOWNLOAD: Adding mailto:someone@example.com"), std::string::npos);
}

// What arrived stays in the partial file, under the name that says so; a download that wrote
// nothing leaves no file, whichever way it stops.
TEST_F(DownloadTest, CancelAndFailHandleTheFileByWhatArrived) {
  // Rows that do not start the record first put the user's own file under the name, and that file
  // must survive every status.
  struct Case {
    const char* name;
    bool start;
    int64_t progress;
    uint8_t status;
    const char* expectedFile;  // what is on disk afterwards, "" for nothing
  };
  const Case cases[] = {
      {"waiting.avi", false, 0, dsCancelled, "waiting.avi"},
      {"paused.avi", false, 0, dsPaused, "paused.avi"},
      {"partial.avi", true, 100, dsCancelled, "partial.avi.part"},
      {"empty.avi", true, 0, dsCancelled, ""},
      {"broken.avi", true, 0, dsFailed, ""},
      {"idle.avi", true, 0, dsPaused, ""},
      {"unsent.avi", true, 0, dsWaiting, ""},
      {"kept.avi", true, 100, dsFailed, "kept.avi.part"},
      {"stopped.avi", true, 100, dsPaused, "stopped.avi.part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = DownloadDir() + c.name;
    TSDownload* record;
    if (c.start) {
      record = &Started(c.name);
      record->Progress = c.progress;
    } else {
      fs::create_directories(DownloadDir());
      WriteFileText(path, "users own bytes");
      record = sucker->AddDownload(std::string("http://127.0.0.1:1/") + c.name);
      record->Filename = path;
    }
    // SetStatus handles the file. A started record that received bytes keeps them in NAME.part
    // whatever status it reaches, and one at Progress 0 leaves no file at all.
    record->SetStatus(c.status);
    if (*c.expectedFile) {
      EXPECT_TRUE(Exists(DownloadDir() + c.expectedFile));
    }
    // Only rows that expect the plain name may find it, so a started record must never have
    // created it.
    if (std::string(c.expectedFile) != c.name) {
      EXPECT_FALSE(Exists(path));
    }
    if (std::string(c.expectedFile) != c.name + std::string(".part")) {
      EXPECT_FALSE(Exists(path + ".part"));
    }
    if (!c.start) {
      EXPECT_EQ(ReadFileText(path), "users own bytes");
    }
  }
}

// The save that names a new file before it is created waits for no other download's data to
// reach the disk: a download whose file is open is saved as far as the last save that flushed
// its data had it, and as not begun once its file was resized since.
TEST_F(DownloadTest, SavingANewNameClaimsOnlyFlushedBytesOfOthers) {
  // Collects, in file order, the full text of every Progress and Part Start attribute in
  // options.xml.
  const auto saved = [&] {
    const std::string text = ReadFileText(home.file("options.xml"));
    std::vector<std::string> claims;
    const std::regex claim("Progress=\"([0-9]+)\"|<Part Start=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), claim);
         it != std::sregex_iterator(); ++it) {
      claims.push_back((*it)[0]);
    }
    return claims;
  };
  fs::create_directories(DownloadDir());
  TSDownload& streaming = *sucker->AddDownload("http://127.0.0.1:1/streaming.bin");
  streaming.Filename = DownloadDir() + "streaming.bin";
  streaming.OpenOutput();
  streaming.Parts = {{100, 900, true}};
  streaming.Progress = 100;
  // This save flushes first, so the 100 that Parts says is on disk is what gets claimed.
  sucker->SaveOptions(home.file("options.xml"), false);
  // Written since, not yet flushed.
  streaming.Parts.front() = {500, 500, true};
  streaming.Progress = 500;
  // Opening fresh's output saves the list at once. That save claims 100 for streaming, its last
  // flushed state, not the 500 held in memory.
  TSDownload& fresh = *sucker->AddDownload("http://127.0.0.1:1/fresh.bin");
  fresh.Filename = DownloadDir() + "fresh.bin";
  fresh.OpenOutput();
  EXPECT_NE(ReadFileText(home.file("options.xml")).find("fresh.bin"), std::string::npos);
  EXPECT_EQ(saved(), (std::vector<std::string>{"Progress=\"100\"", "<Part Start=\"100\""}));
  // Resizing drops the flushed claim, so the next SaveNow writes no Progress or Part Start at all.
  streaming.Output->Resize(0);
  sucker->SaveNow();
  EXPECT_EQ(saved(), std::vector<std::string>{});
  // A save that flushes first claims what is there.
  sucker->SaveOptions(home.file("options.xml"), false);
  EXPECT_EQ(saved(), (std::vector<std::string>{"Progress=\"500\"", "<Part Start=\"500\""}));
}

// A finished file takes its final name only when it holds the whole size, and never over a file
// that appeared there meanwhile; an update replaces the copy it checked.
TEST_F(DownloadTest, FinishedFileTakesAFreeFinalName) {
  // Each row writes five bytes and publishes. With a free name the part is renamed. With a name
  // taken meanwhile, that file stays and the bytes go to Copy (1). With UpdateReference set, the
  // existing copy is replaced. With Size 9, PublishFile returns false, the record fails and the
  // bytes stay in the .part file.
  struct Case {
    const char* what;
    const char* appeared;  // a file put under the final name while downloading, or null
    bool update;
    int64_t size;
    uint8_t status;         // after publishing
    const char* finalName;  // where the bytes are afterwards
  };
  const Case cases[] = {
      {"free name", nullptr, false, 5, dsActive, "movie.avi"},
      {"name taken meanwhile", "older", false, 5, dsActive, "Copy (1) of movie.avi"},
      {"update of the user's copy", "older", true, 5, dsActive, "movie.avi"},
      {"short of its size", nullptr, false, 9, dsFailed, "movie.avi.part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an empty directory, so an earlier row's file cannot occupy the name.
    fs::remove_all(DownloadDir());
    TSDownload& record = Started("movie.avi");
    ASSERT_EQ(record.Filename, DownloadDir() + "movie.avi");
    EXPECT_TRUE(Exists(DownloadDir() + "movie.avi.part"));
    EXPECT_FALSE(Exists(DownloadDir() + "movie.avi"));
    record.Output->WriteAt(0, "bytes");
    record.Output->Close();
    record.Progress = 5;
    record.Size = c.size;
    if (c.appeared) WriteFileText(DownloadDir() + "movie.avi", c.appeared);
    if (c.update) record.UpdateReference = 1;
    EXPECT_EQ(record.PublishFile(), c.status == dsActive);
    EXPECT_EQ(record.Status, c.status);
    EXPECT_EQ(record.Filename, DownloadDir() + (c.status == dsActive ? c.finalName : "movie.avi"));
    EXPECT_EQ(ReadFileText(DownloadDir() + c.finalName), "bytes");
    if (c.appeared && !c.update) {
      EXPECT_EQ(ReadFileText(DownloadDir() + "movie.avi"), c.appeared);
    }
    if (c.status == dsActive) record.SetStatus(dsDone);
  }
}

// Copy numbers skip every name in use. The user's a.zip gives Copy (1), the first record's claim
// gives Copy (2), and a stray "Copy (3) of a.zip.part" takes 3, so the third record gets Copy (4).
TEST_F(DownloadTest, ExistingFilesGetCopyNamesUnlessClaimed) {
  fs::create_directories(DownloadDir());
  WriteFileText(DownloadDir() + "a.zip", "mine");
  TSDownload& first = Started("a.zip");
  EXPECT_EQ(first.Filename, DownloadDir() + "Copy (1) of a.zip");
  TSDownload& second = Started("a.zip");
  EXPECT_EQ(second.Filename, DownloadDir() + "Copy (2) of a.zip");
  EXPECT_EQ(ReadFileText(DownloadDir() + "a.zip"), "mine");

  // A partial file under a copy name's own partial name takes that copy name too.
  WriteFileText(DownloadDir() + "Copy (3) of a.zip.part", "other download");
  EXPECT_EQ(Started("a.zip").Filename, DownloadDir() + "Copy (4) of a.zip");
}

// A loaded record owns its partial file and reopens it; a list of an earlier version kept the
// bytes under the final name, and they move to the partial name. A file under the final name
// of a record that names its partial file is someone else's: never written.
TEST_F(DownloadTest, LoadedRecordsResumeTheirOwnPartialFile) {
  struct Case {
    const char* name;
    const char* marker;   // the list's attribute
    const char* present;  // the file that holds "partial"
    int64_t progress;     // once started again
  };
  const Case cases[] = {
      {"b.zip", " PartFile=\"-1\"", "b.zip.part", 7},
      {"c.zip", "", "c.zip", 7},
      {"d.zip", " PartFile=\"-1\"", "d.zip", 0},
  };
  // b.zip finds its .part and resumes at 7. c.zip, from a list without the marker, has its bytes
  // moved from c.zip to c.zip.part and resumes at 7. d.zip has the marker but finds only d.zip,
  // leaves it alone and starts at 0. Every saved list then carries PartFile="-1".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(DownloadDir());
    WriteFileText(DownloadDir() + c.present, "partial");
    sucker->SetBulkChange(true);  // loading may kick the schedulers itself
    LoadOptions(" <DownloadsWeb>\r\n  <Download Type=\"Http\" Progress=\"7\" Status=\"2\"" +
                std::string(c.marker) + ">\r\n   <Filename>" + DownloadDir() + c.name +
                "</Filename>\r\n   <Url>http://127.0.0.1:1/" + c.name +
                "</Url>\r\n   <Parts>\r\n    <Part Start=\"7\" Length=\"93\"/>\r\n"
                "   </Parts>\r\n  </Download>\r\n </DownloadsWeb>\r\n");
    TSDownload* loaded =
        sucker->WebScheduler.Downloads.FindByUrl(std::string("http://127.0.0.1:1/") + c.name);
    ASSERT_NE(loaded, nullptr);
    // Status 2 in the list loads as waiting.
    EXPECT_EQ(loaded->Status, dsWaiting);
    sucker->SetBulkChange(false);
    sucker->StartDownloads({loaded});
    sucker->KickSchedulers();
    EXPECT_EQ(loaded->Filename, DownloadDir() + c.name);
    EXPECT_EQ(loaded->Progress, c.progress);
    if (c.progress > 0) {
      EXPECT_EQ(static_cast<TSDHttp*>(loaded)->Parts.size(), 1u);
      EXPECT_EQ(ReadFileText(DownloadDir() + c.name + ".part"), "partial");
      EXPECT_FALSE(Exists(DownloadDir() + c.name));
    } else {
      EXPECT_EQ(ReadFileText(DownloadDir() + c.name), "partial");
    }
    sucker->SaveNow();
    EXPECT_NE(ReadFileText(home.file("options.xml")).find("PartFile=\"-1\""), std::string::npos);
  }
}

// Killed between naming the finished file and saving the list: the next start finds the file
// under its final name and takes it as done instead of fetching a copy of it.
TEST_F(DownloadTest, AFileNamedBeforeTheStopIsTakenAsDone) {
  struct Case {
    const char* name;
    const char* record;  // the list's attributes
    bool done;
  };
  const Case cases[] = {
      {"e.zip", " PartFile=\"-1\"", true},
      {"f.zip", " PartFile=\"-1\" Size=\"5\"", true},
      // Another size than the one told: somebody else's file.
      {"g.zip", " PartFile=\"-1\" Size=\"9\"", false},
  };
  // A five-byte file already sits under the final name, with no partial file. With no Size, or
  // Size 5, the record is taken as done. Size 9 means the file belongs to someone else, so the
  // record downloads into g.zip.part and leaves the file unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(DownloadDir());
    WriteFileText(DownloadDir() + c.name, "whole");
    sucker->SetBulkChange(true);
    LoadOptions(" <DownloadsWeb>\r\n  <Download Type=\"Http\" Status=\"2\"" +
                std::string(c.record) + ">\r\n   <Filename>" + DownloadDir() + c.name +
                "</Filename>\r\n   <Url>http://127.0.0.1:1/" + c.name +
                "</Url>\r\n  </Download>\r\n </DownloadsWeb>\r\n");
    TSDownload* loaded =
        sucker->WebScheduler.Downloads.FindByUrl(std::string("http://127.0.0.1:1/") + c.name);
    ASSERT_NE(loaded, nullptr);
    sucker->SetBulkChange(false);
    sucker->StartDownloads({loaded});
    sucker->KickSchedulers();
    EXPECT_EQ(loaded->Status == dsDone, c.done);
    EXPECT_EQ(ReadFileText(DownloadDir() + c.name), "whole");
    EXPECT_EQ(Exists(DownloadDir() + c.name + ".part"), !c.done);
  }
}

// A name matches when it is the target or "Copy (N) of " followed by exactly the target, where N
// is one or more digits.
TEST_F(DownloadTest, CopyNamesAreRecognised) {
  struct Case {
    const char* file;
    bool copy;
  };
  const Case cases[] = {
      {"a.zip", true},
      {"Copy (1) of a.zip", true},
      {"Copy (12) of a.zip", true},
      {"Copy () of a.zip", false},
      {"Copy (x) of a.zip", false},
      {"Copy (1) of b.zip", false},
      {"xa.zip", false},
      {"Copy (1) of a.zip.zip", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNameOrCopyOf(c.file, "a.zip"), c.copy) << c.file;
}

// A directory that cannot be created, here one inside a regular file, sends the record to the
// download directory under its own name. An error line is logged.
TEST_F(DownloadTest, UnusableDirectoriesFallBackToTheDownloadDirectory) {
  fs::create_directories(DownloadDir());
  WriteFileText(home.file("plainfile"), "x");
  TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/y.bin");
  record->Filename = home.file("plainfile") + "/sub/y.bin";  // a directory inside a file
  sucker->KickSchedulers();
  EXPECT_EQ(record->Filename, DownloadDir() + "y.bin");
  EXPECT_TRUE(Exists(DownloadDir() + "y.bin.part"));
  EXPECT_NE(Log().find("ERROR: Having some problems on "), std::string::npos);
}

// A claimed record whose partial file is read-only moves to the first free copy name, and the kept
// bytes stay untouched.
TEST_F(DownloadTest, ReadOnlyClaimedFileIsNotReopened) {
  fs::create_directories(DownloadDir());
  WriteFileText(DownloadDir() + "ro.bin.part", "keep");
  chmod((DownloadDir() + "ro.bin.part").c_str(), 0444);
  TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/ro.bin");
  record->Filename = DownloadDir() + "ro.bin";
  record->FileClaimed = true;
  sucker->KickSchedulers();
  EXPECT_EQ(record->Filename, DownloadDir() + "Copy (1) of ro.bin");
  EXPECT_EQ(ReadFileText(DownloadDir() + "ro.bin.part"), "keep");
}

// Of four web entries, the one with Resumable="yes" and the Gopher one are dropped. Values above
// 32 bits survive load and save, a Filename makes the record claim its file, and a record without
// Status gets 255. The waiting record saves as Status "1", and the plain one writes no Priority,
// Size or Login.
TEST_F(DownloadTest, PersistenceRoundTrip) {
  sucker->SetBulkChange(true);  // loading may kick the schedulers itself
  LoadOptions(
      " <DownloadsWeb>\r\n"
      "  <Download Type=\"Http\" Status=\"2\" Size=\"5000000000\" Progress=\"4000000000\" "
      "Priority=\"10\" RoundRobin=\"3\" LevelIn=\"2\" Proxy=\"p1\">\r\n"
      "   <Filename>/tmp/x/a.bin</Filename>\r\n   <Url>http://127.0.0.1:1/a.bin</Url>\r\n"
      "   <Login>u</Login>\r\n   <Password>p w</Password>\r\n   <Referer>http://r/</Referer>\r\n"
      "   <Parts>\r\n    <Part Start=\"4000000000\" Length=\"1000000000\"/>\r\n   </Parts>\r\n"
      "  </Download>\r\n"
      "  <Download Type=\"Http\" Resumable=\"yes\">\r\n   <Url>http://127.0.0.1:1/bad</Url>\r\n"
      "  </Download>\r\n"
      "  <Download Type=\"Gopher\" Status=\"1\"/>\r\n"
      "  <Download Type=\"Http\">\r\n   <Url>http://127.0.0.1:1/nostatus</Url>\r\n"
      "  </Download>\r\n"
      " </DownloadsWeb>\r\n"
      " <DownloadsFtp>\r\n  <Download Type=\"Ftp\" Status=\"3\" Level=\"4\" Resumable=\"0\">\r\n"
      "   <Url>ftp://127.0.0.1:1/d/</Url>\r\n  </Download>\r\n </DownloadsFtp>\r\n");
  ASSERT_EQ(sucker->WebScheduler.Downloads.Count(), 2);  // the unreadable and unknown dropped
  auto& http = static_cast<TSDHttp&>(sucker->WebScheduler.Downloads.Item(0));
  EXPECT_EQ(http.Status, dsWaiting);
  EXPECT_EQ(http.Size, 5000000000LL);
  EXPECT_EQ(http.Progress, 4000000000LL);
  EXPECT_EQ(http.Priority, 10);
  EXPECT_EQ(http.Name, "a.bin");
  EXPECT_TRUE(http.Resumable);
  EXPECT_TRUE(http.FileClaimed);
  ASSERT_EQ(http.Parts.size(), 1u);
  EXPECT_EQ(http.Parts.front().Start, 4000000000LL);
  EXPECT_EQ(sucker->WebScheduler.Downloads.Item(1).Status, 255);
  auto& ftp = static_cast<TSDFtp&>(sucker->FtpScheduler.Downloads.Item(0));
  EXPECT_EQ(ftp.Level, 4);
  EXPECT_FALSE(ftp.Resumable);

  sucker->SaveOptions(home.file("saved.xml"), false);
  TXuXml doc;
  doc.LoadFromFile(home.file("saved.xml"));
  const TXuXmlElem* web = doc.Root().Elems().Find("DownloadsWeb");
  ASSERT_NE(web, nullptr);
  const TXuXmlElem& saved = web->Elems().Item(0);
  EXPECT_EQ(saved.Props().ReadString("Status", ""), "1");
  EXPECT_EQ(saved.Props().ReadString("Size", ""), "5000000000");
  EXPECT_EQ(saved.Props().ReadString("Proxy", ""), "p1");
  EXPECT_EQ(saved.Props().Find("Resumable"), nullptr);  // written only when false
  EXPECT_EQ(saved.Elems().ReadString("Password", ""), "p w");
  EXPECT_EQ(saved.Elems().Find("Parts")->Elems().Item(0).Props().ReadString("Length", ""),
            "1000000000");
  const TXuXmlElem& plain = web->Elems().Item(1);
  EXPECT_EQ(plain.Props().Find("Priority"), nullptr);
  EXPECT_EQ(plain.Props().Find("Size"), nullptr);
  EXPECT_EQ(plain.Elems().Find("Login"), nullptr);
  const TXuXmlElem& savedFtp = doc.Root().Elems().Find("DownloadsFtp")->Elems().Item(0);
  EXPECT_EQ(savedFtp.Props().ReadString("Resumable", ""), "0");
  EXPECT_EQ(savedFtp.Props().ReadString("Level", ""), "4");
}

// Resumable="0" makes the loader ignore the Parts element.
TEST_F(DownloadTest, PartsOfANonResumableRecordAreNotRead) {
  // Paused: a waiting record would be started, and given a part, while the test looks.
  LoadOptions(
      " <DownloadsWeb>\r\n  <Download Type=\"Http\" Status=\"3\" Resumable=\"0\">\r\n"
      "   <Url>http://127.0.0.1:1/a</Url>\r\n"
      "   <Parts>\r\n    <Part Start=\"5\" Length=\"5\"/>\r\n   </Parts>\r\n"
      "  </Download>\r\n </DownloadsWeb>\r\n");
  EXPECT_TRUE(static_cast<TSDHttp&>(sucker->WebScheduler.Downloads.Item(0)).Parts.empty());
}

// GetPercent gives 0 for size 0 and rounds 0.5% and 99.5% up. It caps at 100 and handles sizes
// above 32 bits. NextPriority multiplies 1 to 1000 by ten, stops at 10000 and leaves a value off
// that ladder, such as 7, unchanged.
TEST_F(DownloadTest, PercentAndPriorityLadder) {
  TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/p");
  struct Case {
    int64_t size, progress;
    int percent;
  };
  for (const Case& c : {Case{0, 50, 0}, Case{200, 1, 1}, Case{200, 199, 100}, Case{100, 150, 100},
                        Case{6000000000LL, 3000000000LL, 50}}) {
    record->Size = c.size;
    record->Progress = c.progress;
    EXPECT_EQ(record->GetPercent(), c.percent) << c.size << "/" << c.progress;
  }
  const std::pair<uint16_t, uint16_t> ladder[] = {{1, 10},       {10, 100},      {100, 1000},
                                                  {1000, 10000}, {10000, 10000}, {7, 7}};
  for (auto [from, to] : ladder) EXPECT_EQ(TSDownload::NextPriority(from), to);
}

TEST_F(DownloadTest, BaseAndServerUrls) {
  struct Case {
    const char* url;
    int64_t size;
    const char* base;
    const char* server;
  };
  const Case cases[] = {
      {"http://h/dir/file.zip?x=1", 0, "http://h/dir", "http://h/"},
      {"http://h/dir/", 0, "http://h/dir/", "http://h/"},
      {"http://h/dir/sub", 0, "http://h/dir/sub/", "http://h/"},
      {"http://h/dir/file.zip", 10, "http://h/dir/", "http://h/"},
      {"http://h", 10, "http://h/", "http://h/"},
      // A dotted host after "https://" is no file name.
      {"https://www.x.com", 10, "https://www.x.com/", "https://www.x.com/"},
      {"https://www.x.com", 0, "https://www.x.com/", "https://www.x.com/"},
  };
  TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/q");
  for (const Case& c : cases) {
    record->Url = c.url;
    record->Size = c.size;
    EXPECT_EQ(record->GetBaseUrl(), c.base) << c.url;
    EXPECT_EQ(record->GetServerUrl(), c.server) << c.url;
  }
}

// At 1000 bytes/s, 41000 bytes left give 41 s. The text is cached for half a second, so each
// change is followed by a 550 ms sleep. The last row, with 3734000 bytes and 9000 done, leaves
// 3725 s, shown as 01h02m05s, and speed 0 gives "".
TEST_F(DownloadTest, TimeLeftCountsDownSteadily) {
  TSDownload& record = Started("t.bin");
  record.Speed = 1000;
  record.Size = 41000;
  record.Progress = 0;
  EXPECT_EQ(record.GetTimeLeft(), "00h00m41s");
  record.Progress = 1000;  // 40 s: within a fifth of 41, shown as one less than before
  EXPECT_EQ(record.GetTimeLeft(), "00h00m41s");  // cached for half a second
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  EXPECT_EQ(record.GetTimeLeft(), "00h00m40s");
  record.Progress = 9000;  // 32 s: more than a fifth away, shown as it is
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  EXPECT_EQ(record.GetTimeLeft(), "00h00m32s");
  record.Size = 3600 * 1000 + 2 * 60 * 1000 + 5 * 1000 + 9000;
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  EXPECT_EQ(record.GetTimeLeft(), "01h02m05s");
  record.Speed = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  EXPECT_EQ(record.GetTimeLeft(), "");
}

// A query URL gets the stem, '-', a 32-character digest and the original extension, so
// "get.php?id=1" gives 40 characters ending in ".php". A path ending at the host gives index.htm.
TEST_F(DownloadTest, UrlToFileNamesQueriesByDigest) {
  struct Case {
    const char* url;
    const char* name;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1/a/get.php?id=1", "get-"},
      {"http://127.0.0.1:1/", "index.htm"},
      {"http://h/x", "index.htm"},  // last slash before position 10
      {"http://127.0.0.1:1/my%20file.txt", "my file.txt"},
      {"http://127.0.0.1:1/?q", "index-"},
  };
  TSDHttp record;
  for (const Case& c : cases) {
    // Only the leading characters are compared, since the digest varies.
    const std::string name = FileNamePart(record.UrlToFile(c.url));
    EXPECT_EQ(name.substr(0, std::string(c.name).size()), c.name) << c.url;
  }
  const std::string digest = FileNamePart(record.UrlToFile("http://127.0.0.1:1/a/get.php?id=1"));
  EXPECT_EQ(digest.size(), std::string("get-").size() + 32 + std::string(".php").size());
  EXPECT_EQ(digest.substr(digest.size() - 4), ".php");
}

}  // namespace
