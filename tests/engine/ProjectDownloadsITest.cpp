#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/ClassDownThread.h"
#include "project/ClassProject.h"
#include "project/ProjectFile.h"
#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/ProjectSite.h"
#include "support/SuckerFixture.h"

// Project downloads beside plain ones on a real nginx: the lines each writes to the log, the
// minimising after the last one, the kept-alive connections each may take.

namespace {

using namespace std::chrono_literals;

class ProjectDownloadsTest : public SuckerFixture {
 protected:
  // Opens a project of the small site served under `path` ("/files/a") and lists it.
  void AddProject(const std::string& path) {
    WriteProjectSite(server.WwwDir() + path);
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string file = home.file(name + ".mpf");
    WriteFileText(file, WebProjectFile(server.Url(path + "/index.html"), home.file(name)));
    std::string reason;
    std::unique_ptr<TSProject> project = OpenProjectFile(file, sucker->NextId(), reason);
    ASSERT_NE(project, nullptr) << reason;
    sucker->AddProject(std::move(project));
  }

  // Runs until every project ended and no transfer is left.
  void RunProjects() {
    sucker->KickSchedulers();
    ASSERT_TRUE(loop.pumpUntil(
        [this] { return sucker->Projects.Count() == 0 && TDownThread::LiveCount() == 0; }, 60s))
        << Log();
  }

  // How often the log has the line "DOWNLOAD: <word> <url>".
  // A failed download's line ends with its reason.
  int Lines(const std::string& word, const std::string& url) const {
    const std::string line = "] DOWNLOAD: " + word + " " + url;
    return Occurrences(Log(), line + "\r\n") + Occurrences(Log(), line + ": ");
  }

  // The connection numbers nginx logged for requests of paths starting with `prefix`, once
  // `requests` requests in all have been logged (nginx logs a request once answered).
  std::set<std::string> Connections(const std::string& prefix, size_t requests) {
    std::vector<std::string> lines;
    const auto allLogged = [&] {
      lines.clear();
      std::istringstream log(server.AccessLog());
      for (std::string line; std::getline(log, line);) lines.push_back(line);
      return lines.size() >= requests;
    };
    EXPECT_TRUE(loop.pumpUntil(allLogged, 10s)) << server.AccessLog();
    std::set<std::string> found;
    for (const std::string& line : lines) {
      if (line.find("\"GET " + prefix) == std::string::npos) continue;
      const auto at = line.find("conn=");
      found.insert(line.substr(at, line.find(' ', at) - at));
    }
    return found;
  }

  NginxServer server{MORVEX_TEST_SERVERS};
};

// One end line per download, and the word says how it ended.
TEST_F(ProjectDownloadsTest, EndLinesSayHowEachDownloadEnded) {
  WriteFileText(server.WwwDir() + "/files/big.bin", std::string(2'000'000, 'b'));
  const std::string done = server.Url("/files/hello.txt");
  const std::string missing = server.Url("/files/missing.bin");
  const std::string cancelled = server.Url("/slow/big.bin");
  ASSERT_EQ(Download(done), dsDone) << error;
  ASSERT_EQ(Download(missing), dsFailed);
  // A failed download the user removes has said how it ended already.
  ASSERT_EQ(sucker->WebScheduler.Downloads.Count(), 1);
  sucker->CancelDownloads({&sucker->WebScheduler.Downloads.Item(0)});
  // Cancelled part-way through.
  TSDownload* slow = sucker->AddDownload(cancelled);
  ASSERT_NE(slow, nullptr);
  sucker->KickSchedulers();
  ASSERT_TRUE(loop.pumpUntil([&] { return slow->Progress > 0; }, 30s)) << Log();
  sucker->CancelDownloads({slow});
  ASSERT_TRUE(loop.pumpUntil([] { return TDownThread::LiveCount() == 0; }, 30s));

  const struct {
    const std::string& url;
    int finished, failed, cancelled;
  } cases[] = {
      {done, 1, 0, 0},
      {missing, 0, 1, 0},
      {cancelled, 0, 0, 1},
  };
  EXPECT_EQ(Occurrences(Log(), "] DOWNLOAD: Failed " + missing + ": 404 Not Found\r\n"), 1)
      << Log();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Lines("Downloading", c.url), 1) << Log();
    EXPECT_EQ(Lines("Finished", c.url), c.finished) << Log();
    EXPECT_EQ(Lines("Failed", c.url), c.failed) << Log();
    EXPECT_EQ(Lines("Cancelled", c.url), c.cancelled) << Log();
  }
}

// With HistoryNoProject on (the default) a project's downloads write no start or end line;
// with it off each writes one of each.
TEST_F(ProjectDownloadsTest, ProjectDownloadsLogOnlyWithHistoryNoProjectOff) {
  const struct {
    bool historyNoProject;
    const char* path;
    int lines;
  } cases[] = {
      {true, "/files/on", 0},
      {false, "/files/off", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    sucker->Options.HistoryNoProject = c.historyNoProject;
    AddProject(c.path);
    RunProjects();
    for (const auto& [name, text] : ProjectSiteFiles()) {
      const std::string url = server.Url(std::string(c.path) + "/" + name);
      EXPECT_EQ(Lines("Downloading", url), c.lines) << name << "\n" << Log();
      EXPECT_EQ(Lines("Finished", url), c.lines) << name << "\n" << Log();
    }
  }
}

// The last file of the last project leaves nothing to fetch: MinimizeDone minimises, once.
TEST_F(ProjectDownloadsTest, MinimizeDoneAfterTheLastFileOfAProject) {
  LoadOptions("<MinimizeDone>-1</MinimizeDone>\r\n");
  int minimized = 0;
  sucker->Outputs.Minimize = [&] { ++minimized; };
  AddProject("/files/site");
  RunProjects();
  EXPECT_EQ(minimized, 1);
}

// A kept-alive connection stays with the project whose download last used it: one project's
// files take turns on one connection, while another project and plain downloads from the same
// server never get it.
TEST_F(ProjectDownloadsTest, ProjectsAndPlainDownloadsKeepTheirOwnConnections) {
  LoadOptions("<MaxWebFiles>1</MaxWebFiles>\r\n");
  server.ClearAccessLog();
  AddProject("/files/a");
  RunProjects();
  ASSERT_EQ(Download(server.Url("/files/hello.txt")), dsDone) << error;
  AddProject("/files/b");
  RunProjects();
  const size_t requests = 2 * ProjectSiteFiles().size() + 1;
  const std::set<std::string> first = Connections("/files/a/", requests);
  const std::set<std::string> plain = Connections("/files/hello.txt", requests);
  const std::set<std::string> second = Connections("/files/b/", requests);
  EXPECT_EQ(first.size(), 1u) << server.AccessLog();
  EXPECT_EQ(second.size(), 1u) << server.AccessLog();
  ASSERT_EQ(plain.size(), 1u) << server.AccessLog();
  EXPECT_EQ(first.count(*plain.begin()), 0u) << server.AccessLog();
  EXPECT_EQ(second.count(*plain.begin()), 0u) << server.AccessLog();
  for (const std::string& connection : first) {
    EXPECT_EQ(second.count(connection), 0u) << server.AccessLog();
  }
}

}  // namespace
