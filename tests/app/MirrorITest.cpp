#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/ProjectCommandTest.h"
#include "core/XuXml.h"
#include "support/Bytes.h"
#include "support/LocalCopy.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file under `root` by its path below it, with its content.
std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = ReadFileText(entry.path().string());
    }
  }
  return files;
}

class MirrorTest : public ProjectCommandTest {
 protected:
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(server.Port()); }
  // The copy's folder and the project file a mirror into `folder` makes.
  std::string Copy(const std::string& folder) const {
    return folder + "/127.0.0.1_" + std::to_string(server.Port());
  }
  std::string ProjectFile(const std::string& folder) const { return Copy(folder) + ".mpf"; }

  std::string mirror = dir.file("mirror");
};

// The mirror of a whole site is the copy the hand-written project file staying on the site
// makes, byte for byte, its links leading to its own files.
TEST_F(MirrorTest, SiteCopyIsTheOneOfTheEquivalentProjectFile) {
  const std::vector<std::string> files =
      WriteGeneratedSite(server.WwwDir(), "http://" + HostPort(), "", 3, 4);
  WriteFileText(mpf, WebProjectFile(server.Url("/"), save));
  ASSERT_EQ(Run({"--project", mpf}), 0) << ReadFileText(output);

  ASSERT_EQ(Run({"--mirror", server.Url("/"), "--dir", mirror}), 0) << ReadFileText(output);
  // The progress line of a project run.
  EXPECT_NE(ReadFileText(output).find(" files, "), std::string::npos) << ReadFileText(output);
  const auto copy = TreeOf(Copy(mirror));
  EXPECT_EQ(copy, TreeOf(Copy(save)));
  for (const std::string& name : files) {
    if (name.find(' ') == std::string::npos) {
      EXPECT_TRUE(copy.count(name)) << name;
    }
  }
  EXPECT_EQ(BrokenLocalLinks(Copy(mirror), HostPort()), std::vector<std::string>{});
  TXuXml doc;
  doc.LoadFromFile(ProjectFile(mirror));
  EXPECT_EQ(doc.Root().Elems().ReadString("Status", ""), "5");
  EXPECT_EQ(doc.Root().Elems().ReadString("SavePath", ""), mirror);
}

// The project file left beside the copy refreshes it; mirroring the site again into the same
// folder says so instead of starting over.
TEST_F(MirrorTest, SavedProjectFileUpdatesTheCopy) {
  // Without a scheme: http.
  ASSERT_EQ(Run({"--mirror", HostPort() + "/files/site/index.html", "--dir", mirror}), 0)
      << ReadFileText(output);
  for (const auto& [name, text] : ProjectSiteFiles()) {
    EXPECT_EQ(ReadFileText(Copy(mirror) + "/files/site/" + name), text) << name;
  }
  // Nothing outside the start address: no parent, no other host.
  EXPECT_EQ(TreeOf(mirror).size(), ProjectSiteFiles().size() + 1);

  const std::string changed = server.WwwDir() + "/files/site/b.html";
  WriteFileText(changed, "<html>changed</html>");
  fs::last_write_time(changed, fs::file_time_type::clock::now() + 1h);
  ASSERT_EQ(Run({"--project", ProjectFile(mirror), "--update"}), 0) << ReadFileText(output);
  EXPECT_EQ(ReadFileText(Copy(mirror) + "/files/site/b.html"), "<html>changed</html>");

  const std::string before = ReadFileText(ProjectFile(mirror));
  server.ClearAccessLog();
  EXPECT_EQ(Run({"--mirror", server.Url("/files/site/index.html"), "--dir", mirror}), 1);
  EXPECT_NE(ReadFileText(output).find(ProjectFile(mirror) + " --update"), std::string::npos)
      << ReadFileText(output);
  EXPECT_EQ(ReadFileText(ProjectFile(mirror)), before);
  EXPECT_EQ(Occurrences(server.AccessLog(), "\"GET "), 0);
}

struct DepthCase {
  std::string depth;
  std::vector<std::string> fetched;
  std::vector<std::string> left;
};

// index.html links a.html and A.html, a.html links b.html; what pages embed comes at any depth.
TEST_F(MirrorTest, DepthLimitsTheLinksFollowed) {
  const std::vector<DepthCase> cases = {
      {"0", {"index.html", "s1.jpg", "tile.gif"}, {"a.html", "A.html", "b.html"}},
      {"1", {"index.html", "a.html", "A.html", "style.css", "s2.jpg"}, {"b.html"}},
      {"2", {"index.html", "a.html", "b.html", "more.css", "bg.png"}, {}},
  };
  for (const DepthCase& c : cases) {
    const std::string folder = dir.file("depth" + c.depth);
    ASSERT_EQ(Run({"--mirror", server.Url("/files/site/index.html"), "--dir", folder, "--depth",
                   c.depth}),
              0)
        << c.depth << ": " << ReadFileText(output);
    for (const std::string& name : c.fetched) {
      EXPECT_TRUE(fs::exists(Copy(folder) + "/files/site/" + name)) << c.depth << ": " << name;
    }
    for (const std::string& name : c.left) {
      EXPECT_FALSE(fs::exists(Copy(folder) + "/files/site/" + name)) << c.depth << ": " << name;
    }
  }
}

struct RefusalCase {
  std::vector<std::string> args;
  int status;
  std::string reason;
};

// A wrong command line is refused before anything starts (2); a folder that cannot hold the
// copy fails the run with the system's reason (1). Neither leaves a project file.
TEST_F(MirrorTest, RefusalsGiveTheirReason) {
  const std::string file = dir.file("plain");
  WriteFileText(file, "x");
  const std::string url = server.Url("/files/site/index.html");
  const std::vector<RefusalCase> cases = {
      {{"--mirror", "ftp://127.0.0.1/pub/"}, 2, "is no http or https URL"},
      {{"--mirror", "http://"}, 2, "names no host"},
      {{"--mirror", "http://127.0.0.1:99999/"}, 2, "has no valid port"},
      {{"--mirror"}, 2, "--mirror needs a URL"},
      {{"--mirror", url, "--depth", "-1"}, 2, "--depth needs a number of links"},
      {{"--mirror", url, "--depth", "two"}, 2, "--depth needs a number of links"},
      {{"--depth", "2"}, 2, "--depth goes with --mirror"},
      {{"--mirror", url, "--once"}, 2, "--mirror runs one site alone"},
      {{"--mirror", url, "--update"}, 2, "--mirror runs one site alone"},
      {{"--mirror", url, "--dir", file + "/sub"}, 1, file + "/sub: "},
  };
  for (const RefusalCase& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args.back();
    const std::string text = ReadFileText(output);
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.args.back() << ": " << text;
    if (c.status == 2) {
      EXPECT_NE(text.find("Try 'morvex --help'"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(Occurrences(server.AccessLog(), "\"GET "), 0);
  EXPECT_FALSE(fs::exists(file + "/sub"));
}

}  // namespace
