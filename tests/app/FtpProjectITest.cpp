/*
 * Runs Morvex FTP projects (.mpf files built by FtpProjectFile) against a local FTP server that
 * serves a fixed tree. It checks what gets saved, what the exported file lists contain and how
 * many RETR commands the server logged. SetUp builds the tree in the server's anonymous directory
 * before each test, including an empty directory, a link loop and an old file date. Retrieved is a
 * running count over the fixture server's whole log, so tests compare it before and after a run.
 * Saved maps a tree name to where a project writes it, under a host_port folder. Separate tests
 * resume an interrupted copy and copy from other server kinds started by scripts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <set>

#include "core/XuXml.h"
#include "support/Bytes.h"
#include "support/FtpServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tree every test lists: nested directories, an empty one, a name with a space, a file
// dated 1970 and a link back to the tree itself.
const std::vector<std::pair<std::string, std::string>>& TreeFiles() {
  // The text sizes matter: 3000 and 70000 are later checked as the last CSV column of their rows.
  // The empty directory and the loop link are made in SetUp because they are not files.
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"one.bin", std::string(3000, 'a')},
      {"with space.bin", "spaced"},
      {"old.bin", "from 1970"},
      {"sub/two.bin", std::string(70000, 'b')},
      {"sub/deep/three.bin", "three"},
  };
  return files;
}

class FtpProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    fs::create_directories(home);
    WriteFileText(home + "/options.xml", "<Options Version=\"1.0\">\r\n</Options>\r\n");
    const std::string tree = server.AnonDir() + "/tree";
    for (const auto& [name, text] : TreeFiles()) {
      fs::create_directories(fs::path(tree + "/" + name).parent_path());
      WriteFileText(tree + "/" + name, text);
    }
    fs::create_directories(tree + "/empty");
    // The link points at "." and so at the tree itself, so following it would give loop/one.bin,
    // loop/loop/one.bin and so on without end. The tests expect loop/ to be listed but never
    // entered.
    fs::create_symlink(".", tree + "/loop");
    struct utimbuf old {};
    // 86400 * 20 seconds is 20 days after the epoch, 1970-01-21 UTC. The export check looks only
    // for "1970-01-2", which still matches if local time shifts the date by a day.
    old.actime = old.modtime = 86400 * 20;
    utime((tree + "/old.bin").c_str(), &old);
    // a+rX gives everyone read access, and execute only on directories and files that already had
    // it, so the tree can be listed and read without making the data files executable.
    std::system(("chmod -R a+rX '" + server.AnonDir() + "'").c_str());
  }

  std::optional<int> Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home});
    ChildProcess morvex(MORVEX_BINARY, args, output);
    return morvex.wait(60s);
  }

  // The trailing slash lets the tests append tree names directly to form file URLs.
  std::string Start() const { return server.Url("/tree/"); }
  std::string Saved(const std::string& name) const {
    // A project saves under a folder named after host and port joined by an underscore, then the
    // URL path.
    return save + "/127.0.0.1_" + std::to_string(server.Port()) + "/tree/" + name;
  }
  // The count covers everything the fixture's server logged since it started, which is why later
  // tests subtract a value taken before the run.
  int Retrieved() const { return Occurrences(server.Log(), "\"RETR "); }
  // The URLs of the XML file list.
  std::set<std::string> ListedUrls(const std::string& xml) const {
    TXuXml doc;
    doc.LoadFromFile(xml);
    std::set<std::string> urls;
    for (int i = 0; i < doc.Root().Elems().Count(); ++i) {
      urls.insert(doc.Root().Elems().Item(i).Props().ReadString("Url", ""));
    }
    return urls;
  }

  TempDir dir;
  std::string home = dir.file("home");
  std::string save = dir.file("save");
  std::string mpf = dir.file("ftp.mpf");
  std::string output = dir.file("output.txt");
  // Declared last, the server is built after dir and the paths and destroyed before them; SetUp
  // fills its anonymous directory afterwards.
  FtpServer server{MORVEX_TEST_SERVERS};
};

TEST_F(FtpProjectTest, CopiesTheTreeAndExportsItsFiles) {
  WriteFileText(mpf, FtpProjectFile(Start(), save));
  const std::string csv = dir.file("files.csv");
  ASSERT_EQ(Run({"--project", mpf, "--export-files", csv}), 0) << ReadFileText(output);
  for (const auto& [name, text] : TreeFiles()) EXPECT_EQ(ReadFileText(Saved(name)), text) << name;
  // One RETR per tree file, five in all: no repeats and nothing fetched through loop.
  EXPECT_EQ(Retrieved(), static_cast<int>(TreeFiles().size()));
  EXPECT_FALSE(fs::exists(Saved("loop/one.bin")));
  // Nothing came for it: the empty directory is not left behind.
  EXPECT_FALSE(fs::exists(Saved("empty")));

  const std::string rows = ReadFileText(csv);
  for (const auto& [name, text] : TreeFiles()) {
    const std::string row = "\"" + Start() + name + "\",";
    const size_t at = rows.find(row);
    ASSERT_NE(at, std::string::npos) << name << "\n" << rows;
    // The row is cut at its CRLF so ends_with checks the size column of this row only.
    const std::string line = rows.substr(at, rows.find("\r\n", at) - at);
    EXPECT_TRUE(line.ends_with("," + std::to_string(text.size()))) << line;
  }
  EXPECT_NE(rows.find("\"" + Start() + "old.bin\",1970-01-2"), std::string::npos) << rows;
  // The link shows up as a directory row "loop/", with nothing listed beneath it.
  EXPECT_NE(rows.find("\"" + Start() + "loop/\","), std::string::npos) << rows;
  EXPECT_EQ(rows.find("loop/one.bin"), std::string::npos) << rows;

  // Done already: the second run fetches nothing and only exports.
  const int fetched = Retrieved();
  const std::string html = dir.file("files.html");
  // Run again with an .html target, the export takes its format from the file's extension, as the
  // .txt refusal test further down also shows.
  ASSERT_EQ(Run({"--project", mpf, "--export-files", html}), 0) << ReadFileText(output);
  EXPECT_EQ(Retrieved(), fetched);
  const std::string page = ReadFileText(html);
  // In the link, the name's space is percent-encoded in the href but shown plain in the text.
  EXPECT_NE(page.find("<A HREF=\"" + Start() + "with%20space.bin\">with space.bin</A>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("%items%"), std::string::npos);
}

TEST_F(FtpProjectTest, ListOnlyRecordsEveryEntryAndFetchesNothing) {
  WriteFileText(mpf, FtpProjectFile(Start(), save, -1, false));
  const std::string xml = dir.file("files.xml");
  ASSERT_EQ(Run({"--project", mpf, "--export-files", xml}), 0) << ReadFileText(output);
  EXPECT_EQ(Retrieved(), 0);
  // Directories appear with a trailing slash, empty/ and loop/ included, and no entry under loop/.
  EXPECT_EQ(ListedUrls(xml),
            (std::set<std::string>{Start() + "one.bin", Start() + "with space.bin",
                                   Start() + "old.bin", Start() + "sub/", Start() + "empty/",
                                   Start() + "loop/", Start() + "sub/two.bin",
                                   Start() + "sub/deep/", Start() + "sub/deep/three.bin"}));
}

TEST_F(FtpProjectTest, DepthLimits) {
  struct Case {
    int level;
    std::set<std::string> listed;
    int retrieved;
  };
  const std::set<std::string> top{"one.bin", "with space.bin", "old.bin",
                                  "sub/",    "empty/",         "loop/"};
  std::set<std::string> second = top;
  second.insert({"sub/two.bin", "sub/deep/"});
  // Level 0 lists only the top entries and fetches nothing. Level 1 adds sub/two.bin and sub/deep/
  // and fetches the three top-level files. Level 2 also lists sub/deep/three.bin (added below) and
  // fetches sub/two.bin as well, giving 4.
  const Case cases[] = {{0, top, 0}, {1, second, 3}, {2, second, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Level " + std::to_string(c.level));
    // Each level gets its own project, save folder and export file, so nothing an earlier level
    // saved can count as already done for the next.
    const std::string xml = dir.file("level" + std::to_string(c.level) + ".xml");
    const std::string file = dir.file("level" + std::to_string(c.level) + ".mpf");
    WriteFileText(file,
                  FtpProjectFile(Start(), dir.file("save" + std::to_string(c.level)), c.level));
    const int before = Retrieved();
    ASSERT_EQ(Run({"--project", file, "--export-files", xml}), 0) << ReadFileText(output);
    std::set<std::string> expected;
    for (const std::string& name : c.listed) expected.insert(Start() + name);
    if (c.level == 2) expected.insert(Start() + "sub/deep/three.bin");
    EXPECT_EQ(ListedUrls(xml), expected);
    EXPECT_EQ(Retrieved() - before, c.retrieved);
  }
}

TEST_F(FtpProjectTest, AcceptAndRefuseLists) {
  struct Case {
    std::string extra;
    int retrieved;
  };
  // The counts show that format matching ignores case: .BIN refuses all five .bin files, accepting
  // .TXT fetches none, and accepting .BIN fetches all five.
  const Case cases[] = {
      {" <DenyFormats>.BIN</DenyFormats>\r\n", 0},
      {" <AcceptFormats>.TXT</AcceptFormats>\r\n", 0},
      {" <AcceptFormats>.BIN</AcceptFormats>\r\n", 5},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    const std::string file = dir.file("case" + std::to_string(++n) + ".mpf");
    WriteFileText(file,
                  FtpProjectFile(Start(), dir.file("save" + std::to_string(n)), -1, true, c.extra));
    const int before = Retrieved();
    ASSERT_EQ(Run({"--project", file}), 0) << ReadFileText(output);
    EXPECT_EQ(Retrieved() - before, c.retrieved);
  }
}

TEST_F(FtpProjectTest, WrongPasswordFailsWithItsReason) {
  std::string url = server.UserUrl("/");
  // Only the password inside the user URL is replaced; the user name and host stay as they were.
  url.replace(url.find(server.Password()), server.Password().size(), "wrong");
  WriteFileText(mpf, FtpProjectFile(url, save));
  // Written after SetUp with FtpRetry at 0, so the refused login ends the run rather than being
  // tried again.
  WriteFileText(home + "/options.xml",
                "<Options Version=\"1.0\">\r\n <FtpRetry>0</FtpRetry>\r\n</Options>\r\n");
  EXPECT_EQ(Run({"--project", mpf}), 1);
  // 530 is the FTP reply code for a refused login.
  EXPECT_NE(ReadFileText(output).find("530"), std::string::npos) << ReadFileText(output);
}

TEST_F(FtpProjectTest, UnknownExportExtensionIsRefusedBeforeAnythingIsFetched) {
  WriteFileText(mpf, FtpProjectFile(Start(), save));
  // .txt is not an export format the run accepts: the run must fail with status 1 and name the
  // file, and the RETR count shows nothing was fetched first.
  EXPECT_EQ(Run({"--project", mpf, "--export-files", dir.file("files.txt")}), 1);
  EXPECT_NE(ReadFileText(output).find("files.txt"), std::string::npos) << ReadFileText(output);
  EXPECT_EQ(Retrieved(), 0);
}

TEST(FtpProjectInterrupted, InterruptedCopyContinuesWhereItStopped) {
  // 1.5 MB at 300 KB/s: interrupted while the file comes, the next run resumes it.
  TempDir dir;
  // At 300'000 per second the 1'500'000-byte file takes 5 s, leaving room to interrupt it
  // mid-transfer.
  FtpServer slow(MORVEX_TEST_SERVERS, 300'000);
  std::string big(1'500'000, '\0');
  // i * 13 % 251 gives a changing pattern rather than constant bytes, so a resume at the wrong
  // offset shows up as a content mismatch.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 % 251);
  fs::create_directories(slow.AnonDir() + "/tree");
  WriteFileText(slow.AnonDir() + "/tree/big.bin", big);
  WriteFileText(slow.AnonDir() + "/tree/small.bin", "small");
  std::system(("chmod -R a+rX '" + slow.AnonDir() + "'").c_str());
  const std::string home = dir.file("home");
  fs::create_directories(home);
  WriteFileText(home + "/options.xml", "<Options Version=\"1.0\">\r\n</Options>\r\n");
  const std::string mpf = dir.file("ftp.mpf");
  WriteFileText(mpf, FtpProjectFile(slow.Url("/tree/"), dir.file("save")));
  const std::string output = dir.file("output.txt");
  const std::string saved =
      dir.file("save") + "/127.0.0.1_" + std::to_string(slow.Port()) + "/tree/big.bin";
  {
    ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
    // The file is partial under its own name until it is whole.
    const std::string part = saved + ".part";
    // Waiting for a non-empty .part file makes sure the interrupt arrives while data is still
    // coming.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(part) && fs::file_size(part) > 0; }, 30s))
        << ReadFileText(output);
    EXPECT_FALSE(fs::exists(saved));
    // SIGINT rather than a kill lets Morvex end on its own, and an interrupted run is expected to
    // exit with status 1.
    morvex.signal(SIGINT);
    EXPECT_EQ(morvex.wait(30s), 1) << ReadFileText(output);
  }
  ChildProcess again(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
  ASSERT_EQ(again.wait(60s), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(saved), big);
  // A REST offset in the server's log shows the second run asked only for the rest instead of
  // fetching the file again.
  EXPECT_FALSE(slow.RestOffsets().empty()) << slow.Log();
}

// The same copy against a server of another listing style, started into a temp directory by
// `script` of tests/servers; the files are put under `root` of its directory and the project
// logs in with the server's DIR/user and DIR/password when it writes them. A text file goes in
// ASCII mode.
void CopiesTheTreeFrom(const std::string& name, const std::string& root) {
  // The script's start and stop calls bracket the whole copy. The stop runs from the Stop
  // destructor, so the server is also stopped when an ASSERT returns early.
  TempDir dir;
  // The sessions run as an unprivileged user: the way into the server's directory is open.
  chmod(dir.path().c_str(), 0755);
  const std::string server = dir.file(name);
  const std::string script = std::string(MORVEX_TEST_SERVERS) + "/" + name + ".sh";
  ASSERT_EQ(std::system(("'" + script + "' start '" + server + "'").c_str()), 0)
      << name << " did not start: " << ReadFileText(server + "/stdout.log");
  struct Stop {
    std::string command;
    ~Stop() { std::system(command.c_str()); }
  } stop{"'" + script + "' stop '" + server + "'"};
  // The script writes its chosen port to a file, and atoi stops at the first non-digit, so
  // "2121\n" becomes 2121.
  const std::string port = ReadFileText(server + "/port");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "line one\nline two\n"},
      {"sub/b c.bin", std::string(5000, 'x')},
      {"sub/deep/d.bin", "deep"}};
  for (const auto& [file, text] : files) {
    fs::create_directories(fs::path(server + "/" + root + "/tree/" + file).parent_path());
    WriteFileText(server + "/" + root + "/tree/" + file, text);
  }
  std::system(("chmod -R a+rX '" + server + "/" + root + "'").c_str());
  std::string login;
  // Credentials are added only when the script left a user file; otherwise the project gets no
  // login elements.
  if (fs::exists(server + "/user")) {
    // Keeps the text up to the first newline, so a trailing newline in the file never ends up
    // inside the username or password.
    auto line = [](std::string text) { return text.substr(0, text.find('\n')); };
    login = "<Username>" + line(ReadFileText(server + "/user")) + "</Username><Password>" +
            line(ReadFileText(server + "/password")) + "</Password>";
  }
  const std::string home = dir.file("home");
  fs::create_directories(home);
  WriteFileText(home + "/options.xml", "<Options Version=\"1.0\">\r\n</Options>\r\n");
  const std::string start = "ftp://127.0.0.1:" + std::to_string(std::atoi(port.c_str())) + "/tree/";
  const std::string mpf = dir.file("ftp.mpf");
  // The login elements go in as extra project text, the same slot the accept and refuse tests use
  // for their format lists.
  WriteFileText(mpf, FtpProjectFile(start, dir.file("save"), -1, true, login));
  const std::string output = dir.file("output.txt");
  ChildProcess morvex(MORVEX_BINARY, {"--home", home, "--project", mpf}, output);
  ASSERT_EQ(morvex.wait(60s), 0) << ReadFileText(output);
  for (const auto& [file, text] : files) {
    // The saved copy follows the same host_port folder layout as the fixture's Saved.
    EXPECT_EQ(ReadFileText(dir.file("save") + "/127.0.0.1_" +
                           std::to_string(std::atoi(port.c_str())) + "/tree/" + file),
              text)
        << file;
  }
}

TEST(FtpProjectOtherServers, ProftpdCopiesTheTree) {
  CopiesTheTreeFrom("proftpd", "anon");
}

// Anonymous pure-ftpd serves the system ftp user's home: its test logs in as a virtual user.
TEST(FtpProjectOtherServers, PureftpdCopiesTheTree) {
  CopiesTheTreeFrom("pureftpd", "root");
}

}  // namespace
