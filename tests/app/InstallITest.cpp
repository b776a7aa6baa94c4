#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// `make install DESTDIR=STAGE` with the package's prefix, then the installed morvex run as a
// user of the package would: from its own files, not from the tree it was built in.
class InstallITest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("MORVEX_RESOURCES");
    setenv("DESTDIR", stage.c_str(), 1);
    ChildProcess install(MORVEX_CMAKE, {"--install", MORVEX_BUILD_DIR, "--prefix", "/usr"},
                         dir.file("install.out"));
    const auto status = install.wait(120s);
    unsetenv("DESTDIR");
    ASSERT_EQ(status, 0) << ReadFileText(dir.file("install.out"));
  }

  // Runs the installed morvex; with `hideTree`, in a mount namespace where the source tree's
  // resources are an empty directory (the rest of the tree stays: a sanitizer build reads its
  // suppressions and writes its reports there).
  int Run(const std::vector<std::string>& args, bool hideTree) {
    std::vector<std::string> line;
    std::string program = stage + "/usr/bin/morvex";
    if (hideTree) {
      line = {"--mount",
              "--propagation",
              "private",
              "sh",
              "-c",
              "mount -t tmpfs tmpfs \"$0\" && exec \"$@\"",
              MORVEX_RESOURCES_DIR,
              program};
      program = "/usr/bin/unshare";
    }
    line.insert(line.end(), args.begin(), args.end());
    ChildProcess morvex(program, line, dir.file("run.out"));
    return morvex.wait(60s).value_or(-1);
  }

  std::string Output() const { return ReadFileText(dir.file("run.out")); }

  TempDir dir;
  std::string stage = dir.path() + "/stage";
};

TEST_F(InstallITest, InstallsEveryFileWhereTheDesktopLooks) {
  for (const char* path :
       {"bin/morvex", "lib/morvex/morvex-capture", "share/morvex/options.xml",
        "share/morvex/Languages", "share/morvex/Help/English/index.html",
        "share/morvex/search-engines.xml", "share/applications/morvex.desktop",
        "share/mime/packages/morvex.xml", "share/icons/hicolor/scalable/apps/morvex.svg",
        "share/icons/hicolor/48x48/apps/morvex.png", "share/man/man1/morvex.1.gz",
        "share/bash-completion/completions/morvex"}) {
    EXPECT_TRUE(fs::exists(stage + "/usr/" + path)) << path;
  }
  // What only the package's makers need stays out of the program's resources.
  EXPECT_FALSE(fs::exists(stage + "/usr/share/morvex/Desktop"));
  EXPECT_NE(ReadFileText(stage + "/usr/share/applications/morvex.desktop").find("Exec=morvex %f"),
            std::string::npos);
  // The manual page is the help of this binary.
  ChildProcess man("/bin/sh", {"-c", "zcat \"$0\"", stage + "/usr/share/man/man1/morvex.1.gz"},
                   dir.file("man.out"));
  ASSERT_EQ(man.wait(20s), 0);
  const std::string page = ReadFileText(dir.file("man.out"));
  EXPECT_NE(page.find("set\\-remote\\-password"), std::string::npos) << page;
  EXPECT_NE(page.find(MORVEX_VERSION_TEXT), std::string::npos) << page;
}

TEST_F(InstallITest, InstalledMorvexReadsItsOwnResourcesEvenBesideTheTree) {
  // The installed defaults carry a mark the tree's do not: a first start copies them.
  const std::string shipped = stage + "/usr/share/morvex/options.xml";
  std::string defaults = ReadFileText(shipped);
  const size_t category = defaults.find("Name=\"Texts\"");
  ASSERT_NE(category, std::string::npos);
  WriteFileText(shipped, defaults.replace(category, 12, "Name=\"Installed\""));

  EXPECT_EQ(Run({"--once", "--home", dir.file("beside")}, false), 0) << Output();
  EXPECT_NE(ReadFileText(dir.file("beside") + "/options.xml").find("Name=\"Installed\""),
            std::string::npos);

  ASSERT_EQ(Run({"--version"}, true), 0) << "unshare --mount needs root: " << Output();
  EXPECT_EQ(Output().rfind("morvex " MORVEX_VERSION_TEXT "\n", 0), 0u) << Output();
  EXPECT_EQ(Run({"--once", "--home", dir.file("hidden")}, true), 0) << Output();
  EXPECT_NE(ReadFileText(dir.file("hidden") + "/options.xml").find("Name=\"Installed\""),
            std::string::npos)
      << Output();
}

}  // namespace
