#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/ProjectSite.h"
#include "support/TempDir.h"

// Headless project runs of the real morvex against the small site served by nginx, in a home
// of their own.
class ProjectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    std::filesystem::create_directories(home);
    WriteFileText(home + "/options.xml", "<Options Version=\"1.0\">\r\n</Options>\r\n");
    WriteProjectSite(server.WwwDir() + "/files/site");
  }

  std::optional<int> Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home});
    ChildProcess morvex(MORVEX_BINARY, args, output);
    return morvex.wait(std::chrono::seconds(60));
  }

  std::string Start() const { return server.Url("/files/site/index.html"); }
  std::string Saved(const std::string& name) const {
    return save + "/127.0.0.1_" + std::to_string(server.Port()) + "/files/site/" + name;
  }
  int Gets() const { return Occurrences(server.AccessLog(), "\"GET "); }

  // A start page linking a big file and a page, served slowly, and its project file; the big
  // file's content.
  std::string WriteSlowSite(size_t bytes) {
    std::string big(bytes, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    WriteFileText(server.WwwDir() + "/files/site/big.zip", big);
    WriteFileText(server.WwwDir() + "/files/site/index.html",
                  "<a href=big.zip>big</a> <a href=b.html>b</a>");
    WriteFileText(mpf, WebProjectFile(server.Url("/slow/site/index.html"), save));
    return big;
  }

  TempDir dir;
  std::string home = dir.file("home");
  std::string save = dir.file("save");
  std::string mpf = dir.file("site.mpf");
  std::string output = dir.file("output.txt");
  NginxServer server{MORVEX_TEST_SERVERS};
};
