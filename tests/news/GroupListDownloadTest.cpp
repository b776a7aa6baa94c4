/*
 * Runs a group-list download against a fake server whose LIST holds an overlong name, a line with
 * non-numeric numbers and an empty line. It then checks which names reach the callback, the
 * received count, and the records written to News4.dat in the temporary home.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/GroupListDownload.h"
#include "news/GroupListFile.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"

namespace {

// A server whose LIST holds lines no real server sends: a name no reader could open, numbers
// that are no numbers, an empty line.
void OddList(FakeConnection& c) {
  std::string line;
  c.Send("200 fake\r\n");
  while (c.ReadLine(line)) {
    if (line.starts_with("MODE")) {
      c.Send("200 reader\r\n");
    } else if (line == "LIST") {
      // The fake server greets with 200, answers MODE and LIST, and says goodbye and stops at any
      // other command.
      c.Send("215 list\r\nalt.fine 20 11 y\r\n" + std::string(5000, 'x') +
             " 2 1 y\r\nalt.odd nine one y\r\n\r\n.\r\n");
    } else {
      c.Send("205 bye\r\n");
      return;
    }
  }
}

TEST(GroupListDownloadTest, OverlongNamesAndEmptyLinesAreSkipped) {
  const FakeServer server(OddList);
  TempDir home;
  TNewsServer entry;
  entry.Id = "4";
  entry.Address = "127.0.0.1";
  entry.Port = server.Port();
  TGroupListDownload job(entry, home.path());
  std::vector<std::string> seen;
  ASSERT_TRUE(job.Run(true, [&](int64_t, const std::string& name) { seen.push_back(name); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"alt.fine", "alt.odd"}));
  EXPECT_EQ(job.Received(), 2);
  const std::vector<TGroupListRecord> list = TGroupListFile::Read(home.file("News4.dat"));
  ASSERT_EQ(list.size(), 2u);
  // alt.fine lists high 20 and low 11, so its count is 9; alt.odd's unreadable numbers give 0.
  EXPECT_EQ(list[0].Count, 9);
  EXPECT_EQ(list[1].Count, 0);
  EXPECT_EQ(job.FileName(), "News4.dat");
}

}  // namespace
