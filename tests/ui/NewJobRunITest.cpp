/*
 * End-to-end runs of the New Job wizard. A project written with the wizard's defaults is run by
 * the program binary, in a home of its own, against a local test server. The files it saves must
 * match what the server offers. Finish drives the wizard through its last page with the project
 * file answer set to mpf, then reopens the file to read its save path. Run starts the binary with
 * --home and --project and waits up to 60 seconds for its exit status.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QRadioButton>

#include <chrono>
#include <filesystem>

#include "project/ProjectFile.h"
#include "support/FtpServer.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "ui/NewJobFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A project the wizard wrote with its defaults, run by `morvex --project` in a home of its own,
// brings the site's files.
class NewJobRunTest : public NewJobFixture {
 protected:
  // Finishes `job` from the start URL `url`, with every other default; the project's save path.
  std::string Finish(QRadioButton* TfoNewJob::*job, TfoNewJob::TPage last, const std::string& url) {
    auto wizard = Wizard(QString::fromStdString(url));
    projectFile = QString::fromStdString(mpf);
    // (*wizard).*job picks the job's radio button through the member pointer.
    GoTo(*wizard, (*wizard).*job, last);
    wizard->GoNext();
    // warned.front() is evaluated only when the check fails, so an empty list is never read.
    EXPECT_TRUE(warned.empty()) << warned.front();
    std::string reason;
    std::unique_ptr<TSProject> written = OpenProjectFile(mpf, 99, reason);
    EXPECT_TRUE(written) << reason;
    return written ? written->SavePath : std::string();
  }

  // Runs the project to its end; its exit status.
  std::optional<int> Run() {
    const std::string runHome = runDir.file("home");
    fs::create_directories(runHome);
    WriteFileText(runHome + "/options.xml", "<Options Version=\"1.0\">\r\n</Options>\r\n");
    ChildProcess morvex(MORVEX_BINARY, {"--home", runHome, "--project", mpf}, output);
    // An empty optional means the run did not end within 60 s, which fails the ASSERT_EQ against
    // 0.
    return morvex.wait(60s);
  }

  TempDir runDir;
  std::string mpf = runDir.file("job.mpf");
  std::string output = runDir.file("output.txt");
};

TEST_F(NewJobRunTest, WebSiteWithTheDefaultsIsCopied) {
  Open();
  NginxServer server{MORVEX_TEST_SERVERS};
  WriteProjectSite(server.WwwDir() + "/files/site");
  const std::string save =
      Finish(&TfoNewJob::JobWeb, TfoNewJob::pgWebDeny, server.Url("/files/site/index.html"));
  ASSERT_FALSE(save.empty());
  ASSERT_EQ(Run(), 0) << ReadFileText(output);
  const std::string site = save + "/127.0.0.1_" + std::to_string(server.Port()) + "/files/site/";
  for (const auto& [name, text] : ProjectSiteFiles()) {
    EXPECT_EQ(ReadFileText(site + name), text) << name;
  }
}

TEST_F(NewJobRunTest, FtpSiteWithTheDefaultsIsCopied) {
  Open();
  FtpServer server{MORVEX_TEST_SERVERS};
  // The files cover two sizes, a name with a space and a subdirectory, so the copy must recurse
  // and keep names whole.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"one.bin", std::string(5000, 'o')},
      {"with space.txt", "spaced\n"},
      {"sub/two.bin", std::string(40000, 't')},
  };
  for (const auto& [name, text] : files) {
    const std::string path = server.AnonDir() + "/tree/" + name;
    fs::create_directories(fs::path(path).parent_path());
    WriteFileText(path, text);
  }
  // a+rX makes every file readable and every directory searchable, so the server's anonymous user
  // can list and fetch the tree.
  ASSERT_EQ(std::system(("chmod -R a+rX '" + server.AnonDir() + "'").c_str()), 0);
  const std::string save = Finish(&TfoNewJob::JobFtp, TfoNewJob::pgFtpDeny, server.Url("/tree/"));
  ASSERT_FALSE(save.empty());
  ASSERT_EQ(Run(), 0) << ReadFileText(output);
  const std::string tree = save + "/127.0.0.1_" + std::to_string(server.Port()) + "/tree/";
  for (const auto& [name, text] : files) EXPECT_EQ(ReadFileText(tree + name), text) << name;
}

}  // namespace
