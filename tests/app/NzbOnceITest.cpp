/*
 * Runs the program on NZB files that list the segments of files posted to INN. It checks the
 * reassembled files in a folder named after the NZB, the spool copy of the NZB, its .state file
 * and the exit status. Posted posts to the shared INN and can script a fake server that sends the
 * first three segments once and then stalls, so a run can be killed mid-download and resumed by a
 * later one. Home writes one host entry per pair in the given order, which lets a test put a
 * lacking server ahead of INN.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/NntpFakeServer.h"
#include "support/Bytes.h"
#include "support/InnServer.h"
#include "support/NzbPosting.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/YencEncoder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const InnServer& Inn() {
  static const std::unique_ptr<InnServer> server = std::make_unique<InnServer>(MORVEX_TEST_SERVERS);
  return *server;
}

// The segments of a file, posted to the one INN.
struct Posted : NzbPosting {
  using NzbPosting::NzbPosting;
  // except lists 1-based segment numbers to leave unposted; for example, {2} leaves out bytes
  // 300,000 to 600,000 when the segments are 300,000 bytes.
  void Post(const std::vector<int>& except = {}) { NzbPosting::Post(Inn(), except); }
  // A server that sends the first three segments once and then goes silent.
  NntpFakeServer::Script FirstThree(std::atomic<int>& served) const {
    // served belongs to the test and is captured by reference, so the test can read afterwards how
    // many bodies were sent.
    return [this, &served](const std::string& command) -> std::string {
      if (command.rfind("BODY <", 0) != 0) return "200 ok\r\n";
      // Strips the 6-character "BODY <" prefix and the last character; for example, "BODY <a@b>"
      // gives "a@b".
      const std::string id = command.substr(6, command.size() - 7);
      // at is the segment's index in ids, or ids.size() when the id is not found; for the files
      // here that is at least 3, so unknown ids stall too.
      const auto at = std::find(ids.begin(), ids.end(), id) - ids.begin();
      // served++ >= 3 caps the answers at three in total, so a repeated request after the third is
      // stalled rather than served.
      if (at >= 3 || served++ >= 3) return NntpFakeServer::kStall;
      // A 222 reply followed by the dot-stuffed body and the terminating dot line.
      return "222 0 <" + id + ">\r\n" + DotStuffed(articles[at]) + ".\r\n";
    };
  }
};

class NzbOnceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("HOME", dir.path().c_str(), 1); }
  // Server entries in this order, each "port attributes".
  void Home(const std::vector<std::pair<int, std::string>>& hosts) {
    fs::create_directories(home);
    std::string entries;
    int id = 0;
    for (const auto& [port, attributes] : hosts) {
      // Ids count from 1 in list order, and MaxId is set to the last one.
      entries += "  <Host Id=\"" + std::to_string(++id) + "\" Address=\"127.0.0.1\" Port=\"" +
                 std::to_string(port) + "\" " + attributes + "/>\r\n";
    }
    WriteFileText(home + "/options.xml",
                  "<Options Version=\"1.0\">\r\n <DownloadDir>" + down +
                      "</DownloadDir>\r\n <NntpHosts MaxId=\"" + std::to_string(id) + "\">\r\n" +
                      entries +
                      " </NntpHosts>\r\n <NntpTimeOut>10000</NntpTimeOut>\r\n</Options>\r\n");
  }
  std::string WriteNzb(const std::vector<const Posted*>& files) {
    std::vector<std::string> elements;
    for (const Posted* file : files) elements.push_back(file->NzbFile());
    WriteFileText(nzb, NzbDocument(elements));
    return nzb;
  }
  std::optional<int> Once(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--once", "--home", home, "--dir", down};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess once(MORVEX_BINARY, all, output);
    return once.wait(120s);
  }
  std::string Out() const { return ReadFileText(output); }
  std::string Log() const { return ReadFileText(home + "/morvex.log"); }

  TempDir dir;
  std::string home = dir.path() + "/home";
  std::string down = dir.path() + "/down/";
  std::string nzb = dir.path() + "/the post.nzb";
  std::string output = dir.path() + "/output.txt";
  std::string folder = down + "the post/";
};

TEST_F(NzbOnceTest, AMultiFileNzbLandsWholeOverPooledConnections) {
  // 1,300,000 bytes in 400,000-byte segments gives four segments, the last one 100,000 bytes; the
  // small file fits in one.
  Posted big("big.bin", RandomBytes(1'300'000, 1), 400'000);
  Posted small("small one.bin", RandomBytes(5000, 2), 400'000);
  big.Post();
  small.Post();
  Home({{Inn().Port(), "Connections=\"4\""}});
  EXPECT_EQ(Once({WriteNzb({&big, &small})}), 0) << Out();
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "big.bin"), big.data));
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "small one.bin"), small.data));
  // The NZB's copy stays in the spool; nothing is left to resume.
  EXPECT_TRUE(fs::exists(home + "/Spool/nzb/the post.nzb"));
  EXPECT_FALSE(fs::exists(home + "/Spool/nzb/the post.nzb.state"));
  EXPECT_NE(Out().find("done " + folder + "big.bin"), std::string::npos) << Out();
}

TEST_F(NzbOnceTest, AMissingSegmentLeavesTheFileIncompleteWithTheOthersInPlace) {
  Posted file("holey.bin", RandomBytes(1'000'000, 3), 300'000);
  file.Post({2});
  Home({{Inn().Port(), ""}});
  EXPECT_EQ(Once({WriteNzb({&file})}), 1) << Out();
  // The complete name must not exist; the loop keeps the last directory entry, which the test
  // expects to be the only one.
  EXPECT_FALSE(fs::exists(folder + "holey.bin"));
  std::string kept;
  for (const auto& item : fs::directory_iterator(folder)) kept = item.path().string();
  EXPECT_NE(kept.find("incomplete"), std::string::npos) << kept;
  const std::string bytes = ReadFileText(kept);
  // The incomplete file keeps its full size, with segment 2's 300,000 bytes zero-filled and
  // segments 1, 3 and 4 in place.
  ASSERT_EQ(bytes.size(), file.data.size());
  EXPECT_EQ(bytes.substr(0, 300'000), file.data.substr(0, 300'000));
  EXPECT_EQ(bytes.substr(300'000, 300'000), std::string(300'000, '\0'));
  EXPECT_EQ(bytes.substr(600'000), file.data.substr(600'000));
  // 1,000,000 bytes in 300,000-byte segments is four segments, hence "1 of 4".
  EXPECT_NE(Out().find("incomplete " + kept + ": 1 of 4 segments missing"), std::string::npos)
      << Out();
}

TEST_F(NzbOnceTest, ASegmentTheFirstServerLacksComesFromTheNext) {
  Posted file("elsewhere.bin", RandomBytes(700'000, 4), 300'000);
  file.Post();
  // A server that has nothing: every body is 430.
  NntpFakeServer lacking("200 empty\r\n", [](const std::string& command) -> std::string {
    // A 430 for every BODY sends each segment on to the next host; any other command gets a 500.
    if (command.rfind("BODY ", 0) == 0) return "430 no such article\r\n";
    return "500 what?\r\n";
  });
  Home({{lacking.Port(), "Connections=\"2\""}, {Inn().Port(), ""}});
  EXPECT_EQ(Once({WriteNzb({&file})}), 0) << Out();
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "elsewhere.bin"), file.data));
  int asked = 0;
  for (const std::string& command : lacking.Commands()) asked += command.rfind("BODY <", 0) == 0;
  // 700,000 bytes in 300,000-byte segments is three segments, and each was asked of the lacking
  // server before INN supplied it.
  EXPECT_EQ(asked, 3);
}

TEST_F(NzbOnceTest, AKilledRunIsFinishedByTheNextFromItsMissingSegments) {
  Posted file("resumed.bin", RandomBytes(2'000'000, 5), 200'000);
  file.Post();
  // The first run gets three segments, then its server goes silent and it is killed.
  std::atomic<int> served{0};
  NntpFakeServer stalling("200 slow\r\n", file.FirstThree(served));
  Home({{stalling.Port(), "Connections=\"1\""}});
  {
    ChildProcess first(MORVEX_BINARY, {"--once", "--home", home, "--dir", down, WriteNzb({&file})},
                       output);
    const std::string state = home + "/Spool/nzb/the post.nzb.state";
    // 2,000,000 bytes in 200,000-byte segments is ten; a state line containing "\t4-10\t" means
    // the first three were saved and segments 4 to 10 remain.
    ASSERT_TRUE(
        WaitFor([&] { return ReadFileText(state).find("\t4-10\t") != std::string::npos; }, 60s))
        << ReadFileText(state);
    // SIGKILL gives the program no chance to save anything on exit, so the next run has only what
    // it wrote while running.
    first.signal(SIGKILL);
    first.wait(10s);
  }
  // The rest from INN, without naming the NZB again.
  fs::remove(home + "/options.xml");
  // The new options name only INN as host.
  Home({{Inn().Port(), ""}});
  // No NZB argument: the remaining work must come from the spool's NZB and its state file.
  EXPECT_EQ(Once({}), 0) << Out();
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "resumed.bin"), file.data));
  // Still 3: the second run asked nothing of the stalling server.
  EXPECT_EQ(served, 3);
}

TEST_F(NzbOnceTest, AnIncompleteFileIsFinishedLaterAndRefetchedWhenDeleted) {
  // In the first round the incomplete file is finished in place; in the second it is deleted and
  // the whole file must be fetched again.
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted);
    fs::remove_all(home);
    fs::remove_all(down);
    Posted file(deleted ? "deleted.bin" : "later.bin", RandomBytes(600'000, 6), 300'000);
    // An id unique to this process and round, so segment 2's Message-ID does not already exist on
    // the shared INN from an earlier round or run.
    file.ids[1] =
        "later." + std::to_string(deleted) + "." + std::to_string(getpid()) + "@test.invalid";
    file.Post({2});
    Home({{Inn().Port(), ""}});
    EXPECT_EQ(Once({WriteNzb({&file})}), 1) << Out();
    std::string marked;
    for (const auto& item : fs::directory_iterator(folder)) marked = item.path().string();
    ASSERT_NE(marked.find("incomplete"), std::string::npos) << marked;
    if (deleted) fs::remove(marked);
    // The segment appears under the id the NZB names: a run without arguments finishes it.
    Inn().Post("test.binaries", "late", file.articles[1], &file.ids[1]);
    EXPECT_EQ(Once({}), 0) << Out();
    EXPECT_TRUE(SameBytes(ReadFileText(folder + file.name), file.data));
    // Once the file is complete, the incomplete-named file is gone as well.
    EXPECT_FALSE(fs::exists(marked));
  }
}

TEST_F(NzbOnceTest, PartsThatCheckButMakeAWrongWholeLeaveTheFileIncomplete) {
  Posted file("wrong.bin", RandomBytes(600'000, 7), 300'000);
  // Each part keeps its own CRC; the whole file's, in the last trailer, is wrong.
  std::string& trailer = file.articles.back().back();
  // Overwrites the 8 characters after " crc32=" in the last article's last line with another
  // value.
  trailer.replace(trailer.find(" crc32=") + 7, 8, "0badc0de");
  file.Post();
  Home({{Inn().Port(), ""}});
  EXPECT_EQ(Once({WriteNzb({&file})}), 1) << Out();
  EXPECT_FALSE(fs::exists(folder + "wrong.bin"));
  EXPECT_NE(Out().find("file CRC mismatch"), std::string::npos) << Out();
}

TEST_F(NzbOnceTest, AMalformedNzbAddsNothing) {
  Home({{Inn().Port(), ""}});
  // Truncated XML must give status 1 and a message naming the file, and create neither the spool
  // copy nor the download folder.
  WriteFileText(nzb, "<nzb><file subject=\"x\"><segments>");
  EXPECT_EQ(Once({nzb}), 1);
  EXPECT_NE(Out().find("the post.nzb: "), std::string::npos) << Out();
  EXPECT_FALSE(fs::exists(home + "/Spool/nzb/the post.nzb"));
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(NzbOnceTest, AnNzbHandedToTheRunningProgramIsDownloaded) {
  Posted file("handed.bin", RandomBytes(500'000, 21), 200'000);
  file.Post();
  Home({{Inn().Port(), "Connections=\"2\""}});
  ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home});
  ASSERT_TRUE(WaitFor([&] { return Log().find("Application Launched") != std::string::npos; }, 20s))
      << Log();

  ChildProcess second(MORVEX_BINARY, {"--home", home, WriteNzb({&file})});
  // The second instance exits with 0 after handing over the NZB; the download happens in the first
  // one, checked by polling the target file.
  EXPECT_EQ(second.wait(10s), 0);
  EXPECT_TRUE(WaitFor([&] { return ReadFileText(folder + "handed.bin") == file.data; }, 60s))
      << Log();

  // A malformed one: a line from the second program, nothing added.
  const std::string bad = dir.path() + "/bad.nzb";
  WriteFileText(bad, "<nzb><file subject=\"x\">");
  ChildProcess third(MORVEX_BINARY, {"--home", home, bad}, output);
  // The handing instance rejects the malformed NZB itself, with status 1 and a message naming the
  // file.
  EXPECT_EQ(third.wait(10s), 1);
  EXPECT_NE(ReadFileText(output).find("bad.nzb: "), std::string::npos) << ReadFileText(output);
  EXPECT_FALSE(fs::exists(down + "bad"));

  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(20s), 0);
  // Even after shutdown, the rejected NZB has no copy in the spool.
  EXPECT_FALSE(fs::exists(home + "/Spool/nzb/bad.nzb"));
}

TEST_F(NzbOnceTest, AKilledProgramFinishesTheNzbFromItsListAtTheNextStart) {
  Posted file("resumed.bin", RandomBytes(2'000'000, 22), 200'000);
  // INN never gets the first three: the next start must not ask for them again.
  file.Post({1, 2, 3});
  // The first run gets three segments, then its server goes silent and it is killed.
  std::atomic<int> served{0};
  NntpFakeServer stalling("200 slow\r\n", file.FirstThree(served));
  Home({{stalling.Port(), "Connections=\"1\""}});
  const std::string options = home + "/options.xml";
  {
    // Headless rather than --once, so progress is saved as the part lists in options.xml.
    ChildProcess first(MORVEX_BINARY, {"--headless", "--home", home, WriteNzb({&file})}, output);
    // The lists as saved while it runs: segments 4 to 10 still missing.
    ASSERT_TRUE(WaitFor(
        [&] {
          // Start 4 with Length 7 covers segments 4 to 10 of the ten.
          return ReadFileText(options).find("<Part Start=\"4\" Length=\"7\"") != std::string::npos;
        },
        60s))
        << ReadFileText(options) << ReadFileText(output);
    first.signal(SIGKILL);
    first.wait(10s);
  }
  // The same list, its server entry now pointing at INN: a run without arguments finishes it.
  std::string text = ReadFileText(options);
  const std::string port = "Port=\"" + std::to_string(stalling.Port()) + "\"";
  ASSERT_NE(text.find(port), std::string::npos) << text;
  // Only the saved host's port changes, so the next run sees the same saved list with its missing
  // parts.
  text.replace(text.find(port), port.size(), "Port=\"" + std::to_string(Inn().Port()) + "\"");
  WriteFileText(options, text);
  ChildProcess again(MORVEX_BINARY, {"--once", "--home", home}, output);
  EXPECT_EQ(again.wait(120s), 0) << ReadFileText(output);
  EXPECT_TRUE(SameBytes(ReadFileText(folder + "resumed.bin"), file.data));
  // Still 3, and INN never had segments 1 to 3, so those came from the first run's saved data.
  EXPECT_EQ(served, 3);
}

}  // namespace
