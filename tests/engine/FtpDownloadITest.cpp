#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "engine/ClassDFtp.h"
#include "engine/ClassDownThread.h"
#include "history/ClassHistory.h"
#include "history/ClassHistoryItem.h"
#include "net/FtpFakeServer.h"
#include "support/FtpServer.h"
#include "support/SuckerFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string RandomBytes(size_t n) {
  std::mt19937 random(3);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class FtpDownloadTest : public SuckerFixture {
 protected:
  void SetUp() override { UseOptions(""); }

  // `more` comes first: the first of two equal keys counts.
  void UseOptions(const std::string& more) {
    LoadOptions(more +
                " <FtpRetry>2</FtpRetry>\r\n <ErrorWait>0</ErrorWait>\r\n"
                " <FtpTimeOut>10000</FtpTimeOut>\r\n");
  }

  // The local files of the finished downloads, by name.
  std::set<std::string> Finished() const {
    std::set<std::string> names;
    for (int i = 0; i < sucker->History.Count(); ++i)
      names.insert(fs::path(sucker->History.Items(i).Filename).filename());
    return names;
  }
  int Count(const std::string& text, const std::string& what) const {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  FtpServer server{MORVEX_TEST_SERVERS};
};

TEST_F(FtpDownloadTest, FilesArriveWholeWithTheServersDate) {
  const std::string data = RandomBytes(900'000);
  for (const std::string& root : {server.AnonDir(), server.HomeDir()}) {
    fs::create_directories(root + "/dir");
    WriteFileText(root + "/dir/file.bin", data);
    WriteFileText(root + "/dir/PAGE.HTM", "<html></html>\n");
    // Listings give the time to the minute.
    fs::last_write_time(root + "/dir/file.bin", std::chrono::floor<std::chrono::minutes>(
                                                    fs::file_time_type::clock::now() - 100h));
  }
  struct Case {
    const char* name;
    std::string options;
    std::string url;
    std::string file;
  };
  const Case cases[] = {
      {"anonymous, passive, one attempt only", " <FtpRetry>0</FtpRetry>\r\n",
       server.Url("/dir/file.bin"), "file.bin"},
      {"user from the URL, active", " <FtpPassive>0</FtpPassive>\r\n",
       server.UserUrl("/dir/file.bin"), "Copy (1) of file.bin"},
      {"ASCII by extension", "", server.Url("/dir/PAGE.HTM"), "PAGE.HTM"},
  };
  const auto seconds = [](const std::string& path) {
    return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path).time_since_epoch())
        .count();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseOptions(c.options);
    ASSERT_EQ(Download(c.url), dsDone) << error;
    const std::string local = DownloadDir() + c.file;
    const std::string remote = server.AnonDir() + c.url.substr(c.url.find("/dir/"));
    EXPECT_EQ(ReadFileText(local), ReadFileText(remote));
    if (c.file.find(".bin") != std::string::npos) {
      EXPECT_EQ(seconds(local), seconds(remote));
    }
  }
  const std::string log = server.Log();
  // The active download: one data connection for the date and one for the file, in each
  // attempt (a loaded machine may need a second one).
  const int attempts =
      Count(log, "[" + server.User() + "] FTP command: Client \"127.0.0.1\", \"RETR");
  EXPECT_GE(attempts, 1) << log;
  EXPECT_EQ(Count(log, "\"PORT 127,0,0,1,"), 2 * attempts) << log;
  EXPECT_EQ(Count(log, "[" + server.User() + "] OK DOWNLOAD"), 1);
  // ".HTM" is in the ASCII list, compared without regard to case.
  // The path starts in the login directory: into "dir", then the file by its name.
  const auto retrHtm = log.find("\"RETR PAGE.HTM\"");
  ASSERT_NE(retrHtm, std::string::npos) << log;
  EXPECT_NE(log.rfind("\"CWD dir\"", retrHtm), std::string::npos);
  EXPECT_NE(log.rfind("\"TYPE A\"", retrHtm), std::string::npos);
}

TEST_F(FtpDownloadTest, DirectoryExpandsIntoDownloadsOfItsEntries) {
  const std::string tree = server.AnonDir() + "/tree";
  fs::create_directories(tree + "/sub");
  WriteFileText(tree + "/a.bin", RandomBytes(5000));
  WriteFileText(tree + "/sub/b.bin", "bee\n");
  fs::create_symlink("a.bin", tree + "/link.bin");
  fs::create_directory_symlink("sub", tree + "/latest");
  std::vector<std::string> added;
  sucker->Hooks.OnDownloadChanged = [&](TSDownload& d) {
    if (std::find(added.begin(), added.end(), d.Url) == added.end()) added.push_back(d.Url);
  };
  ASSERT_EQ(Download(server.Url("/tree/")), dsDone) << error;
  std::sort(added.begin(), added.end());
  const std::string base = server.Url("/tree/");
  EXPECT_EQ(added,
            (std::vector<std::string>{base, base + "a.bin", base + "latest/", base + "latest/b.bin",
                                      base + "link.bin", base + "sub/", base + "sub/b.bin"}));
  // Files land side by side in the download directory; the link to a directory brings its
  // file a second time.
  EXPECT_EQ(Finished(),
            (std::set<std::string>{"", "a.bin", "link.bin", "b.bin", "Copy (1) of b.bin"}));
  EXPECT_EQ(ReadFileText(DownloadDir() + "link.bin"), ReadFileText(tree + "/a.bin"));
  EXPECT_EQ(ReadFileText(DownloadDir() + "b.bin"), "bee\n");
}

// A text fetched in ASCII mode arrives with the line ends it had (the server sends CR LF); its
// size is asked before the switch to ASCII, which servers refuse SIZE in.
TEST_F(FtpDownloadTest, AsciiTextKeepsItsLineEnds) {
  const std::string text = "twenty bytes\nof txt\n";
  WriteFileText(server.AnonDir() + "/notes.txt", text);
  ASSERT_EQ(Download(server.Url("/notes.txt")), dsDone) << error;
  EXPECT_EQ(ReadFileText(LastFile()), text);
  EXPECT_EQ(sucker->History.Items(sucker->History.Count() - 1).Size, 20);
  const std::string log = server.Log();
  const auto size = log.find("\"SIZE notes.txt\"");
  const auto ascii = log.find("\"TYPE A\"");
  ASSERT_NE(ascii, std::string::npos) << log;
  EXPECT_LT(size, ascii) << log;
}

// Check for Update: the user's copy stays byte-identical unless the server's date is newer.
TEST_F(FtpDownloadTest, CheckForUpdateTouchesTheFileOnlyForANewerDate) {
  WriteFileText(server.AnonDir() + "/notes.bin", "from the server\n");
  ASSERT_EQ(Download(server.Url("/notes.bin")), dsDone) << error;
  const std::string file = LastFile();
  const double date = sucker->History.Items(sucker->History.Count() - 1).Date;
  const std::string mine = "my own copy, edited\n";
  struct Case {
    const char* name;
    double reference;
    uint8_t status;
    std::string content;
  };
  const Case cases[] = {
      {"older", date + 1, dsCancelled, mine},
      {"equal", date, dsCancelled, mine},
      {"newer", date - 1, dsDone, "from the server\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(file, mine);
    EXPECT_EQ(CheckForUpdate(server.Url("/notes.bin"), file, c.reference), c.status) << error;
    EXPECT_EQ(ReadFileText(file), c.content);
    EXPECT_EQ(std::distance(fs::directory_iterator(DownloadDir()), fs::directory_iterator()), 1);
  }
}

// Links back to the directory itself or to a parent would expand without end: they are left
// out, and the rest of the tree still arrives.
TEST_F(FtpDownloadTest, LinkLoopsEndTheExpansion) {
  const std::string tree = server.AnonDir() + "/loop";
  fs::create_directories(tree + "/sub");
  WriteFileText(tree + "/a.bin", "aye\n");
  WriteFileText(tree + "/sub/b.bin", "bee\n");
  fs::create_directory_symlink(".", tree + "/current");
  fs::create_directory_symlink("..", tree + "/sub/up");
  fs::create_directory_symlink("/loop", tree + "/sub/top");
  std::vector<std::string> added;
  sucker->Hooks.OnDownloadChanged = [&](TSDownload& d) {
    if (std::find(added.begin(), added.end(), d.Url) == added.end()) added.push_back(d.Url);
  };
  ASSERT_EQ(Download(server.Url("/loop/")), dsDone) << error;
  std::sort(added.begin(), added.end());
  const std::string base = server.Url("/loop/");
  EXPECT_EQ(added,
            (std::vector<std::string>{base, base + "a.bin", base + "sub/", base + "sub/b.bin"}));
  EXPECT_EQ(Finished(), (std::set<std::string>{"", "a.bin", "b.bin"}));
}

// Loops through links no name comparison catches end at the depth limit (32 path segments).
TEST_F(FtpDownloadTest, ExpansionStopsAtTheDepthLimit) {
  std::string dir = server.AnonDir() + "/deep";
  for (int level = 1; level <= 40; ++level) {
    dir += "/d" + std::to_string(level);
    fs::create_directories(dir);
    if (level == 5) WriteFileText(dir + "/near.bin", "near\n");
  }
  WriteFileText(dir + "/far.bin", "far\n");
  std::set<std::string> added;
  sucker->Hooks.OnDownloadChanged = [&](TSDownload& d) { added.insert(d.Url); };
  ASSERT_EQ(Download(server.Url("/deep/")), dsDone) << error;
  const std::set<std::string> finished = Finished();
  EXPECT_EQ(finished.count("near.bin"), 1u);
  EXPECT_EQ(finished.count("far.bin"), 0u);
  std::string deepest = server.Url("/deep/");
  for (int level = 1; level <= 31; ++level) deepest += "d" + std::to_string(level) + "/";
  EXPECT_EQ(added.count(deepest), 1u);
  EXPECT_EQ(added.count(deepest + "d32/"), 0u);
}

TEST_F(FtpDownloadTest, MissingFileAndRefusedLoginFailAtTheFirstReply) {
  UseOptions(" <FtpRetry>5</FtpRetry>\r\n");
  EXPECT_EQ(Download(server.Url("/none.bin")), dsFailed);
  EXPECT_NE(error.find("550"), std::string::npos) << error;
  EXPECT_EQ(Count(server.Log(), "\"RETR none.bin\""), 1);
  EXPECT_FALSE(fs::exists(DownloadDir() + "none.bin"));
  // A refused login (530) is not tried again: the same password fares no better, and repeated
  // wrong logins get accounts locked. A full server says 421.
  const std::string url = server.UserUrl("/x.bin");
  EXPECT_EQ(Download(url.substr(0, url.find(':', 6)) + ":wrong" + url.substr(url.find('@'))),
            dsFailed);
  EXPECT_EQ(error, "login refused: 530 Login incorrect.");
  EXPECT_EQ(Count(server.Log(), "FAIL LOGIN"), 1);
  EXPECT_EQ(Log().find("Retry "), std::string::npos) << Log();
}

TEST_F(FtpDownloadTest, StoppedDownloadResumesWhereItStopped) {
  FtpServer slow(MORVEX_TEST_SERVERS, 400'000);
  const std::string data = RandomBytes(2'000'000);
  WriteFileText(slow.AnonDir() + "/resume.bin", data);
  TSDownload* record = sucker->AddDownload(slow.Url("/resume.bin"));
  sucker->KickSchedulers();
  auto* ftp = static_cast<TSDFtp*>(record);
  ASSERT_TRUE(loop.pumpUntil([&] { return ftp->Progress > 300'000; }, 30s));
  sucker->StopActive();
  ASSERT_TRUE(loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, 10s));
  EXPECT_EQ(record->Status, dsWaiting);
  ASSERT_EQ(ftp->Parts.size(), 1u);
  const int64_t stoppedAt = ftp->Parts.front().Start;
  EXPECT_EQ(stoppedAt, record->Progress);

  const std::string id = record->Id;
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return !sucker->FtpScheduler.Downloads.FindById(id); }, 60s));
  EXPECT_EQ(ReadFileText(DownloadDir() + "resume.bin"), data);
  // The second transfer started where the first one stopped.
  const std::vector<int64_t> offsets = slow.RestOffsets();
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), stoppedAt), offsets.end()) << slow.Log();
}

TEST_F(FtpDownloadTest, ServerWithoutRestartSendsTheFileFromItsStartAgain) {
  using Answer = FtpFakeServer::Answer;
  const std::string data = RandomBytes(300'000);
  int retrs = 0;
  FtpFakeServer fake([&](const std::string& command) -> Answer {
    const std::string verb = command.substr(0, command.find(' '));
    if (verb == "USER") return {"230 Welcome.\r\n"};
    if (verb == "TYPE") return {"200 Binary.\r\n"};
    if (verb == "SYST") return {"215 UNIX Type: L8\r\n"};
    if (verb == "SIZE") return {"213 300000\r\n"};
    if (verb == "RETR") {
      // The first transfer breaks off half-way.
      if (++retrs == 1)
        return Answer::Transfer("150 Sending.\r\n", data.substr(0, 150'000),
                                "426 Failure writing network stream.\r\n");
      return Answer::Transfer("150 Sending.\r\n", data, "226 Transfer complete.\r\n");
    }
    return {"502 Not implemented.\r\n"};
  });
  int64_t mostProgress = 0;
  sucker->Hooks.OnDownloadChanged = [&](TSDownload& d) {
    mostProgress = std::max(mostProgress, d.Progress);
  };
  ASSERT_EQ(Download("ftp://127.0.0.1:" + std::to_string(fake.Port()) + "/f.bin"), dsDone) << error;
  // The bytes of the broken transfer were taken back before the file came again.
  EXPECT_EQ(mostProgress, 300'000);
  EXPECT_EQ(retrs, 2);
  EXPECT_EQ(ReadFileText(DownloadDir() + "f.bin"), data);
  ASSERT_EQ(sucker->History.Count(), 1);
  EXPECT_EQ(sucker->History.Items(0).Size, 300'000);
  for (const std::string& command : fake.Commands())
    EXPECT_TRUE(command.rfind("REST ", 0) != 0 || command == "REST 1" || command == "REST 0")
        << command;
}

}  // namespace
