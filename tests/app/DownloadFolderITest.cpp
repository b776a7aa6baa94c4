#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/FtpServer.h"
#include "support/InnServer.h"
#include "support/NginxServer.h"
#include "support/NzbPosting.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"

// What a download does to the folder it writes into: a symbolic link someone put there never
// leads a write outside, and a file written over holds exactly the new bytes.

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kOutside[] = "the outside file\n";

enum class TLink { Dangling, ToFile, ToFolder };

const char* LinkName(TLink kind) {
  switch (kind) {
    case TLink::Dangling:
      return "dangling link";
    case TLink::ToFile:
      return "link to a file outside";
    case TLink::ToFolder:
      return "link to a folder outside";
  }
  return "";
}

class DownloadFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }

  // A fresh home with these option elements, empty folders, and the outside folder holding
  // only its one file.
  void Fresh(const std::string& options = "") {
    for (const std::string& folder : {home, downloads, outside, save}) fs::remove_all(folder);
    fs::create_directories(home);
    fs::create_directories(downloads);
    fs::create_directories(outside);
    WriteFileText(outside + "/target.txt", kOutside);
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <RetryDownload>0</RetryDownload>\r\n"
                  " <FtpRetry>0</FtpRetry>\r\n <ErrorWait>0</ErrorWait>\r\n" +
                      options + "</Options>\r\n");
  }
  // Puts a link at `path` (its folder made when missing).
  void Plant(const std::string& path, TLink kind) const {
    fs::create_directories(fs::path(path).parent_path());
    const std::string target = kind == TLink::Dangling ? outside + "/made-through-link"
                               : kind == TLink::ToFile ? outside + "/target.txt"
                                                       : outside;
    fs::create_symlink(target, path);
  }
  // The outside folder as it was: its one file, unchanged.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(ReadFileText(outside + "/target.txt"), kOutside);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"target.txt"});
  }
  std::optional<int> Morvex(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home});
    ChildProcess morvex(MORVEX_BINARY, args, output);
    return morvex.wait(120s);
  }
  std::optional<int> Once(const std::vector<std::string>& urls) {
    std::vector<std::string> args = {"--once", "--dir", downloads};
    args.insert(args.end(), urls.begin(), urls.end());
    return Morvex(args);
  }
  std::string Said() const { return ReadFileText(output); }
  // A download of `url` saved as `name`, with a link of each kind in its place and collisions
  // avoided or not: the link stays, the file gets the first copy name.
  void DownloadPastLinks(const std::string& url, const std::string& name,
                         const std::string& content) {
    for (const bool avoid : {true, false}) {
      for (const TLink kind : {TLink::Dangling, TLink::ToFile}) {
        SCOPED_TRACE(std::string(LinkName(kind)) + (avoid ? ", collisions avoided" : ""));
        Fresh(avoid ? "" : " <AvoidCollisions>0</AvoidCollisions>\r\n");
        Plant(downloads + "/" + name, kind);
        EXPECT_EQ(Once({url}), 0) << Said();
        ExpectOutsideUntouched();
        EXPECT_TRUE(fs::is_symlink(downloads + "/" + name));
        EXPECT_EQ(ReadFileText(downloads + "/Copy (1) of " + name), content) << Said();
      }
    }
  }

  // A project run with a link in the place of its `file` (fetched again in place of the link)
  // or of its folder "sub", under the folder `site` of its save path.
  void ProjectPastLinks(const std::string& projectFile, const std::string& site,
                        const std::string& file, const std::string& content) {
    const std::string mpf = dir.file("links.mpf");
    for (const TLink kind : {TLink::Dangling, TLink::ToFile, TLink::ToFolder}) {
      SCOPED_TRACE(LinkName(kind));
      Fresh();
      WriteFileText(mpf, projectFile);
      const bool folderLink = kind == TLink::ToFolder;
      Plant(folderLink ? site + "sub" : site + file, kind);
      EXPECT_EQ(Morvex({"--project", mpf}), 0) << Said();
      ExpectOutsideUntouched();
      if (!folderLink) {
        EXPECT_EQ(ReadFileText(site + file), content);
      }
    }
  }

  TempDir dir;
  std::string home = dir.file("home");
  std::string downloads = dir.file("downloads");
  std::string outside = dir.file("outside");
  std::string save = dir.file("save");
  std::string output = dir.file("output.txt");
};

TEST_F(DownloadFolderTest, HttpNeverWritesThroughALink) {
  NginxServer server{MORVEX_TEST_SERVERS};
  DownloadPastLinks(server.Url("/files/hello.txt"), "hello.txt", "hello world\n");
}

TEST_F(DownloadFolderTest, FtpNeverWritesThroughALink) {
  FtpServer server{MORVEX_TEST_SERVERS};
  WriteFileText(server.AnonDir() + "/plain.bin", "ftp bytes");
  std::system(("chmod -R a+rX '" + server.AnonDir() + "'").c_str());
  DownloadPastLinks(server.Url("/plain.bin"), "plain.bin", "ftp bytes");
}

TEST_F(DownloadFolderTest, NzbNeverWritesThroughALink) {
  InnServer inn{MORVEX_TEST_SERVERS};
  NzbPosting file("posted.bin", RandomBytes(50'000, 30), 20'000);
  file.Post(inn);
  const std::string nzb = dir.file("the post.nzb");
  WriteFileText(nzb, NzbDocument({file.NzbFile()}));
  const std::string options =
      " <NntpHosts MaxId=\"1\">\r\n  <Host Id=\"1\" Address=\"127.0.0.1\" "
      "Port=\"" +
      std::to_string(inn.Port()) + "\"/>\r\n </NntpHosts>\r\n";
  const std::string folder = downloads + "/the post";
  // A link in the file's place, or in the place of the NZB's folder.
  for (const TLink kind : {TLink::Dangling, TLink::ToFile, TLink::ToFolder}) {
    SCOPED_TRACE(LinkName(kind));
    Fresh(options);
    const bool folderLink = kind == TLink::ToFolder;
    Plant(folderLink ? folder : folder + "/posted.bin", kind);
    const std::optional<int> status = Once({nzb});
    ExpectOutsideUntouched();
    if (folderLink) {
      EXPECT_EQ(status, 1) << Said();
      EXPECT_NE(Said().find("a symbolic link stands at " + folder), std::string::npos) << Said();
    } else {
      EXPECT_EQ(status, 0) << Said();
      EXPECT_TRUE(SameBytes(ReadFileText(folder + "/Copy (1) of posted.bin"), file.data));
    }
  }
}

TEST_F(DownloadFolderTest, CrawlNeverWritesThroughALink) {
  NginxServer server{MORVEX_TEST_SERVERS};
  fs::create_directories(server.WwwDir() + "/files/linked/sub");
  WriteFileText(server.WwwDir() + "/files/linked/index.html",
                "<a href=page.html>page</a> <a href=sub/deep.html>deep</a>");
  WriteFileText(server.WwwDir() + "/files/linked/page.html", "the page");
  WriteFileText(server.WwwDir() + "/files/linked/sub/deep.html", "the deep page");
  ProjectPastLinks(WebProjectFile(server.Url("/files/linked/index.html"), save),
                   save + "/127.0.0.1_" + std::to_string(server.Port()) + "/files/linked/",
                   "page.html", "the page");
}

TEST_F(DownloadFolderTest, FtpProjectNeverWritesThroughALink) {
  FtpServer server{MORVEX_TEST_SERVERS};
  fs::create_directories(server.AnonDir() + "/tree/sub");
  WriteFileText(server.AnonDir() + "/tree/one.bin", "one");
  WriteFileText(server.AnonDir() + "/tree/sub/two.bin", "two");
  std::system(("chmod -R a+rX '" + server.AnonDir() + "'").c_str());
  ProjectPastLinks(FtpProjectFile(server.Url("/tree/"), save),
                   save + "/127.0.0.1_" + std::to_string(server.Port()) + "/tree/", "one.bin",
                   "one");
}

// Written over with collisions not avoided, a shorter download leaves none of the old bytes,
// whether the server tells the size or not, in binary or text mode.
TEST_F(DownloadFolderTest, AShorterDownloadOverAFileLeavesNoOldTail) {
  NginxServer web{MORVEX_TEST_SERVERS};
  FtpServer ftp{MORVEX_TEST_SERVERS};
  const std::string bytes = "8 bytes\n";
  WriteFileText(web.WwwDir() + "/files/short.txt", bytes);
  WriteFileText(ftp.AnonDir() + "/short.bin", bytes);
  WriteFileText(ftp.AnonDir() + "/short.txt", bytes);
  std::system(("chmod -R a+rX '" + ftp.AnonDir() + "'").c_str());
  const struct {
    const char* what;
    std::string url;
  } cases[] = {
      {"http with a length", web.Url("/files/short.txt")},
      {"http chunked", web.Url("/chunked/short.txt")},
      {"ftp binary", ftp.Url("/short.bin")},
      {"ftp text", ftp.Url("/short.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(" <AvoidCollisions>0</AvoidCollisions>\r\n <FtpAscii>.txt</FtpAscii>\r\n");
    const std::string name = fs::path(c.url).filename().string();
    WriteFileText(downloads + "/" + name, std::string(95, 'x'));
    EXPECT_EQ(Once({c.url}), 0) << Said();
    EXPECT_EQ(ReadFileText(downloads + "/" + name), bytes);
  }
}

}  // namespace
