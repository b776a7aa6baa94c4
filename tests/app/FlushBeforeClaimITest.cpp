#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "remote/RemoteFixture.h"
#include "support/NginxServer.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;

std::string Encoded(const std::string& url) {
  std::string out;
  for (const char c : url) out += c == ':' ? "%3A" : c == '/' ? "%2F" : std::string(1, c);
  return out;
}

// A download stopped while its data streams in: the file's data reaches the disk before the
// list that records its parts as fetched replaces the old one, so a power cut never leaves a
// claimed range of zeros. Morvex runs headless with its remote administration, which pauses.
class FlushBeforeClaimITest : public remotetest::RemoteMorvex {
 protected:
  // Starts the download, traces Morvex while `stop` ends the transfer, then ends Morvex.
  // The trace: writes, flushes and renames, with the files' paths.
  std::string Trace(const std::function<void()>& stop) {
    NginxServer nginx(MORVEX_TEST_SERVERS);
    std::string content(8 * 1024 * 1024, '\0');
    std::mt19937 random(11);
    for (char& c : content) c = static_cast<char>(random());
    WriteFileText(nginx.WwwDir() + "/files/flushed.zip", content);
    std::filesystem::create_directories(dir.path() + "/downloads");
    EXPECT_TRUE(SetPassword(kPassword));
    // LeakSanitizer cannot stop the threads of a traced process at its exit.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
      setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
    Start();
    const std::string trace = dir.file("trace.txt");
    ChildProcess strace("/usr/bin/strace",
                        {"-f", "-y", "-e", "trace=pwrite64,fdatasync,rename,renameat,renameat2",
                         "-o", trace, "-p", std::to_string(morvex->pid())},
                        dir.file("strace.txt"));
    EXPECT_TRUE(WaitFor(
        [&] { return ReadFileText(dir.file("strace.txt")).find("attached") != std::string::npos; },
        10s));
    EXPECT_EQ(
        remotetest::Status(Get("/?action=add&url=" + Encoded(nginx.Url("/slow/flushed.zip")))),
        302);
    // Some data in the file, far from all of it.
    EXPECT_TRUE(WaitFor(
        [&] {
          return ReadFileText(dir.path() + "/downloads/flushed.zip.part").find_first_not_of('\0') !=
                 std::string::npos;
        },
        20s))
        << Log();
    stop();
    Stop();
    EXPECT_TRUE(strace.wait(10s).has_value());
    return ReadFileText(trace);
  }

  // After the file's last write: its flush, then the last list renamed into place. (A list
  // written at once meanwhile claims only what an earlier flush covered.)
  static void ExpectFlushBeforeList(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto has = [&](size_t at, const char* call, const char* name) {
      return lines[at].find(call) != std::string::npos && lines[at].find(name) != std::string::npos;
    };
    size_t lastWrite = lines.size(), lastList = lines.size();
    for (size_t at = 0; at < lines.size(); ++at) {
      if (has(at, "pwrite64(", "/flushed.zip.part>")) lastWrite = at;
      if (has(at, "rename", "/options.xml\"")) lastList = at;
    }
    ASSERT_LT(lastWrite, lines.size()) << "no write traced";
    ASSERT_TRUE(lastList < lines.size() && lastList > lastWrite) << "no list after the stop";
    bool flushed = false;
    for (size_t at = lastWrite + 1; at < lastList; ++at)
      flushed = flushed || has(at, "fdatasync(", "/flushed.zip.part>");
    EXPECT_TRUE(flushed) << "the list was renamed before the file was flushed:\n" << trace;
  }

  void SetUp() override {
    RemoteMorvex::SetUp();
    if (std::system("test -x /usr/bin/strace") != 0) GTEST_FAIL() << "strace is not installed";
  }
};

TEST_F(FlushBeforeClaimITest, Shutdown) {
  ExpectFlushBeforeList(Trace([] {}));
}

TEST_F(FlushBeforeClaimITest, Pause) {
  ExpectFlushBeforeList(Trace([&] {
    const std::string page = remotetest::Body(Get("/"));
    std::smatch id;
    ASSERT_TRUE(std::regex_search(page, id, std::regex("id=([0-9]+)&(amp;)?status=pause"))) << page;
    EXPECT_EQ(remotetest::Status(Get("/?action=download&id=" + id[1].str() + "&status=pause")),
              302);
    ASSERT_TRUE(WaitFor(
        [&] {
          return remotetest::Body(Get("/")).find("<tr class=\"paused\">") != std::string::npos;
        },
        20s));
  }));
}

}  // namespace
