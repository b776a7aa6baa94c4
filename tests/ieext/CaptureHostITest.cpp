/*
 * Integration tests for the morvex-capture native-messaging helper. Each test writes framed JSON
 * requests into the helper's input, runs it on a temporary home and reads the framed answers from
 * its output. nginx serves the files and, in most tests, a headless Morvex runs on the same home.
 * The checks cover per-message answers and errors, refusal of anything that is no downloadable
 * URL, filter lists, menu titles, behaviour with no Morvex running, and a relaunch that leaves no
 * lock held. MorvexesOf finds Morvex processes by their exact command line, so TearDown can kill
 * any that the helper started.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/NativeMessages.h"
#include "support/NginxServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The Morvex processes started for this home by someone else than the test.
std::vector<pid_t> MorvexesOf(const std::string& home) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only numeric /proc entries are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string line = ReadFileText(entry.path().string() + "/cmdline");
    // cmdline separates the arguments with NUL bytes and ends with one; as spaces they give
    // "binary --home <home> " with a trailing space.
    std::replace(line.begin(), line.end(), '\0', ' ');
    // An exact match means a Morvex started by StartMorvex, whose arguments begin with --headless,
    // is never found here.
    if (line == std::string(MORVEX_BINARY) + " --home " + home + " ")
      found.push_back(std::stoi(name));
  }
  return found;
}

// The text as a JSON string's contents.
std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

// A headless Morvex (when started) with nginx serving the files, and `morvex-capture` talking
// to it as the browser would.
class CaptureHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HOME points into the temporary directory, so nothing the programs write lands in the real
    // home.
    setenv("HOME", dir.path().c_str(), 1);
    // A Morvex started by the helper must not look for a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(home);
    fs::create_directories(downloads);
    WriteOptions(true);
    for (const char* name : {"a.zip", "b.zip", "page.html", "ads/b.gif", "link.bin"}) {
      fs::create_directories(fs::path(Served(name)).parent_path());
      // 100000 random bytes seeded by a hash of the name give each served file distinct content
      // for Arrived to compare.
      WriteFileText(Served(name),
                    RandomBytes(100'000, static_cast<unsigned>(std::hash<std::string>{}(name))));
    }
  }
  void TearDown() override {
    // Kills only the processes found by MorvexesOf, those started with exactly this home.
    for (pid_t pid : MorvexesOf(home)) kill(pid, SIGKILL);
  }

  void WriteOptions(bool filtering, const std::string& language = "English") {
    // Downloads go to the downloads directory. .zip links are taken without a prompt, and the two
    // filters apply only when filtering is "-1".
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <Language>" + language +
                      "</Language>\r\n <DownloadDir>" + downloads +
                      "/</DownloadDir>\r\n <MonitorPrompt>0</MonitorPrompt>\r\n"
                      " <MonitorExt>.zip</MonitorExt>\r\n <Filtering>" +
                      (filtering ? "-1" : "0") +
                      "</Filtering>\r\n <Filters>\r\n  <Item Value=\"*/ads/*\"/>\r\n"
                      "  <Item Value=\"http://banners.example/*\"/>\r\n </Filters>\r\n"
                      "</Options>\r\n");
  }

  std::string Served(const std::string& name) const { return server.WwwDir() + "/files/" + name; }
  std::string Url(const std::string& name) const { return server.Url("/files/" + name); }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }
  bool Arrived(const std::string& name) const {
    // Only the base name counts: "ads/b.gif" would arrive as downloads/b.gif.
    const std::string local = downloads + "/" + fs::path(name).filename().string();
    return fs::exists(local) && ReadFileText(local) == ReadFileText(Served(name));
  }
  std::vector<std::string> HostArgs() const {
    return {"--home", home, "--morvex", MORVEX_BINARY, "chrome-extension://test/"};
  }

  // Runs the helper on `input` to its end: its answers, and its exit status.
  std::pair<std::vector<std::string>, int> RunHost(const std::string& input) {
    WriteFileText(dir.file("host.in"), input);
    ChildProcess host(MORVEX_CAPTURE_BINARY, HostArgs(), dir.file("host.out"), dir.file("host.in"));
    // A helper still running after 60 seconds reports -1, which fails every check for status 0.
    const std::optional<int> status = host.wait(60s);
    return {NativeMessages(ReadFileText(dir.file("host.out"))), status.value_or(-1)};
  }

  // `launched`: the first line of the log in the language of the options.
  std::unique_ptr<ChildProcess> StartMorvex(const std::string& launched = "Application Launched") {
    auto morvex = std::make_unique<ChildProcess>(
        MORVEX_BINARY, std::vector<std::string>{"--headless", "--home", home});
    // Morvex counts as ready only once it has logged its start line and created morvex.sock.
    EXPECT_TRUE(WaitFor(
        [&] {
          return Log().find(launched) != std::string::npos && fs::exists(home + "/morvex.sock");
        },
        20s))
        << Log();
    return morvex;
  }

  TempDir dir;
  NginxServer server{MORVEX_TEST_SERVERS};
  // Members are built in declaration order, so dir exists before home and downloads take its path.
  std::string home = dir.path() + "/home";
  std::string downloads = dir.path() + "/downloads";
};

TEST_F(CaptureHostTest, AnswersEachMessageAndGoesOnAfterRefusals) {
  auto morvex = StartMorvex();
  struct Case {
    std::string message;  // the JSON sent, or a whole frame when it starts with a length
    std::string answer;   // the answer, or its beginning when it ends with "..."
  };
  // a.zip fits MonitorExt and gets 1, page.html gets 0, and the ads URL matches a filter and gets
  // 2. Malformed JSON, a non-object, a fractional id and a non-UTF-8 byte all give an id of null.
  // The 9 << 20 byte frame, 9437184 bytes, is refused by size and the helper goes on to id 7.
  const Case cases[] = {
      {R"({"id":1,"text":")" + Url("a.zip") + "\"}", R"({"id":1,"reply":1})"},
      {R"({"id":2,"text":")" + Url("page.html") + "\"}", R"({"id":2,"reply":0})"},
      {R"({"id":3,"text":")" + Url("ads/b.gif") + "\"}", R"({"id":3,"reply":2})"},
      // "#" takes the link whatever the monitoring rules say; inner quotes arrive escaped.
      {R"({"id":4, "text":"#\")" + Url("page.html") + R"(\",\")" + Url("link.bin") + R"(\""})",
       R"({"id":4,"reply":1})"},
      {R"({"filters":true,"id":5,"extra":[{"a":null},-1.5e3]})",
       R"({"id":5,"filters":["*/ads/*","http://banners.example/*"]})"},
      {R"({nope)", R"({"id":null,"error":"not a JSON object: ...)"},
      {"[1,2]", R"({"id":null,"error":"not a JSON object: ...)"},
      {R"({"id":1.5,"text":"x"})", R"({"id":null,"error":"not a JSON object: ...)"},
      {"{\"id\":9,\"text\":\"\xff\"}", R"({"id":null,"error":"not a JSON object: not UTF-8...)"},
      {R"({"id":6})",
       R"({"id":6,"error":"neither \"text\" nor \"filters\":true nor \"titles\":true"})"},
      {std::string(9 << 20, ' '), R"({"id":null,"error":"message of 9437184 bytes, more than...)"},
      {R"({"id":7,"text":")" + Url("b.zip") + "\"}", R"({"id":7,"reply":1})"},
  };
  std::string input;
  // All frames go in one input, so a single helper run answers them in order.
  for (const Case& c : cases) input += NativeFrame(c.message);
  auto [answers, status] = RunHost(input);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < answers.size(); ++i) {
    const std::string& want = cases[i].answer;
    if (want.ends_with("...")) {
      EXPECT_EQ(answers[i].substr(0, want.size() - 3), want.substr(0, want.size() - 3)) << i;
    } else {
      EXPECT_EQ(answers[i], want) << i;
    }
  }
  // Downloads finish after the answers, so each file is polled for.
  for (const char* name : {"a.zip", "b.zip", "link.bin"})
    EXPECT_TRUE(WaitFor([&] { return Arrived(name); }, 30s)) << name << "\n" << Log();
  EXPECT_FALSE(fs::exists(downloads + "/page.html"));
  EXPECT_FALSE(fs::exists(downloads + "/b.gif"));
}

// Only URLs of the schemes Morvex downloads go on: a local file named to Morvex would be opened
// (an NZB fetched, a project run), so nothing else reaches it, nor starts it.
TEST_F(CaptureHostTest, RefusesWhatIsNoUrl) {
  // Local files that Morvex would open: an NZB and a project.
  const std::string nzb = dir.file("post.nzb");
  const std::string mpf = dir.file("site.mpf");
  WriteFileText(nzb, "<nzb/>");
  WriteFileText(mpf, "<Project/>");
  const std::string notUrl = "not a URL Morvex downloads (http, https, ftp or news)";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {nzb, notUrl},
      {mpf, notUrl},
      {"file://" + mpf, notUrl},
      {"javascript:alert(1)", notUrl},
      {"http://", notUrl},
      {"http://h/a.zip\r\nDELE b", notUrl},
      {"!" + nzb, "banner: " + notUrl},
      {"#\"" + Url("page.html") + "\",\"" + nzb + "\"", "link: " + notUrl},
      {"$\"" + Url("page.html") + "\",\"mailto:a@b.c\",\"" + mpf + "\"",
       "page: no link is a URL Morvex downloads (http, https, ftp or news)"},
  };
  std::string input;
  for (size_t i = 0; i < std::size(cases); ++i) {
    input += NativeFrame("{\"id\":" + std::to_string(i) + ",\"text\":\"" +
                         JsonEscaped(cases[i].text) + "\"}");
  }
  // relaunch.dat would let a taken URL start Morvex. No request here is a URL, so the missing log
  // shows that none was started.
  WriteFileText(home + "/relaunch.dat", "");
  auto [answers, status] = RunHost(input);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < answers.size(); ++i) {
    // Each refusal answers reply 0; the "!", "#" and "$" prefixes put "banner", "link" or "page"
    // before the error.
    EXPECT_EQ(answers[i],
              "{\"id\":" + std::to_string(i) + ",\"reply\":0,\"error\":\"" + cases[i].error + "\"}")
        << cases[i].text;
  }
  EXPECT_FALSE(fs::exists(home + "/morvex.log")) << "a Morvex was started";
}

TEST_F(CaptureHostTest, WithFilteringOffTheFilterListIsEmpty) {
  WriteOptions(false);
  auto morvex = StartMorvex();
  auto [answers, status] = RunHost(NativeFrame(R"({"id":1,"filters":true})"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answers, std::vector<std::string>{R"({"id":1,"filters":[]})"});
}

// The extension's menus speak Morvex's language, without the mnemonics of its own menus.
TEST_F(CaptureHostTest, MenuTitlesComeInMorvexsLanguage) {
  struct Case {
    const char* language;
    const char* launched;
    std::string titles;
  };
  const Case cases[] = {
      {"English", "Application Launched",
       R"({"PopupDownBy":"Download with Morvex","PopupAll":"Download all with Morvex",)"
       R"("PopupBanner":"Filter this image with Morvex"})"},
      {"French", "Application lancée",
       R"({"PopupDownBy":"Télécharger avec Morvex","PopupAll":"Télécharger tout avec Morvex",)"
       R"("PopupBanner":"Filtrer cette image avec Morvex"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    WriteOptions(true, c.language);
    auto morvex = StartMorvex(c.launched);
    auto [answers, status] = RunHost(NativeFrame(R"({"id":1,"titles":true})"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answers, std::vector<std::string>{R"({"id":1,"titles":)" + c.titles + "}"});
    // Removing the old log and socket makes the next StartMorvex wait for the new instance, not
    // the one just killed.
    for (pid_t pid : MorvexesOf(home)) kill(pid, SIGKILL);
    morvex->wait(10s);
    fs::remove(home + "/morvex.log");
    fs::remove(home + "/morvex.sock");
  }
}

TEST_F(CaptureHostTest, WithoutMorvexAnswersZeroAndStartsNothing) {
  // No Morvex is running and there is no relaunch.dat. Each answer carries an error, with reply 0
  // and an empty filter list.
  auto [answers, status] = RunHost(NativeFrame(R"({"id":1,"text":")" + Url("a.zip") + "\"}") +
                                   NativeFrame(R"({"id":2,"filters":true})"));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].starts_with(R"({"id":1,"reply":0,"error":"Morvex is not running)"))
      << answers[0];
  EXPECT_TRUE(answers[1].starts_with(R"({"id":2,"filters":[],"error":"Morvex is not running)"))
      << answers[1];
  EXPECT_FALSE(fs::exists(home + "/morvex.log")) << "a Morvex was started";
  EXPECT_TRUE(MorvexesOf(home).empty());
}

TEST_F(CaptureHostTest, EndOfInputEndsTheHostAtOnceAndACutMessageFails) {
  EXPECT_EQ(RunHost("").second, 0);
  // Native messaging prefixes each message with a 32-bit length, so five bytes hold the length and
  // only one byte of "{}". The helper exits with 1.
  EXPECT_EQ(RunHost(NativeFrame("{}").substr(0, 5)).second, 1);
}

// With relaunch.dat the first hand-over starts Morvex and waits for it. The helper stays
// running, as a browser keeps it, yet holds nothing that would hold up Morvex's next start.
TEST_F(CaptureHostTest, RelaunchStartsMorvexAndHoldsNoLock) {
  WriteFileText(home + "/relaunch.dat", "");
  const std::string fifo = dir.file("host.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for writing first, so that the helper's open neither blocks nor sees an end.
  const int input = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ChildProcess host(MORVEX_CAPTURE_BINARY, HostArgs(), dir.file("host.out"), fifo);
  const std::string request = NativeFrame(R"({"id":1,"text":")" + Url("a.zip") + "\"}");
  ASSERT_EQ(write(input, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Up to 90 seconds, since the first request has to start Morvex before it is answered.
  ASSERT_TRUE(
      WaitFor([&] { return !NativeMessages(ReadFileText(dir.file("host.out"))).empty(); }, 90s))
      << Log();
  EXPECT_EQ(NativeMessages(ReadFileText(dir.file("host.out")))[0], R"({"id":1,"reply":1})");
  EXPECT_TRUE(WaitFor([&] { return Arrived("a.zip"); }, 30s)) << Log();

  const std::vector<pid_t> started = MorvexesOf(home);
  // Exactly one Morvex with only "--home" and this home shows that the helper started it.
  ASSERT_EQ(started.size(), 1u) << "Morvex was not started with its home";
  // SIGTERM lets Morvex end by itself; the wait below checks that it has gone.
  kill(started[0], SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return MorvexesOf(home).empty(); }, 30s));
  // The helper is still there, and the loaded lock is free for the next Morvex.
  EXPECT_FALSE(host.wait(0ms).has_value());
  const int lock = open((home + "/loaded.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // A non-blocking exclusive lock succeeds only if no process, the helper included, holds
  // loaded.lock.
  EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "someone holds the loaded lock";
  close(lock);
  // Closing the fifo's only writer ends the helper's input, so it exits with 0.
  close(input);
  EXPECT_EQ(host.wait(30s), 0);
}

}  // namespace
