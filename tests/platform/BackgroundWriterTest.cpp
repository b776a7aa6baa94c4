#include "platform/BackgroundWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "support/TempDir.h"

namespace {

TEST(BackgroundWriter, WritesTheNewestContentAndReportsFailures) {
  TempDir dir;
  platform::BackgroundWriter writer;
  for (int i = 0; i < 100; ++i)
    writer.Write(dir.file("a.xml"), "version " + std::to_string(i), i % 2);
  writer.Write(dir.file("b.xml"), "other");
  writer.Flush();
  EXPECT_EQ(ReadFileText(dir.file("a.xml")), "version 99");
  EXPECT_EQ(ReadFileText(dir.file("b.xml")), "other");
  // The options hold passwords: only their owner may read them.
  EXPECT_EQ(std::filesystem::status(dir.file("a.xml")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Only the two files are left: no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);

  writer.Write(dir.file("missing/c.xml"), "x");
  EXPECT_THROW(writer.Flush(), std::system_error);
  writer.Flush();  // a failure is reported once

  // Whatever is pending when the writer goes is still written.
  {
    platform::BackgroundWriter last;
    last.Write(dir.file("d.xml"), "last words", false);
  }
  EXPECT_EQ(ReadFileText(dir.file("d.xml")), "last words");
}

// The files a write must follow are flushed first, their descriptors taken over and closed, also
// when a newer content replaced the one they came with.
TEST(BackgroundWriter, FlushesTheFilesToFollowAndClosesThem) {
  TempDir dir;
  WriteFileText(dir.file("data.bin"), "bytes");
  const int first = ::open(dir.file("data.bin").c_str(), O_RDONLY | O_CLOEXEC);
  const int second = ::open(dir.file("data.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  platform::BackgroundWriter writer;
  writer.Write(dir.file("list.xml"), "older", false, {first});
  writer.Write(dir.file("list.xml"), "newer", false, {second});
  writer.Flush();
  EXPECT_EQ(ReadFileText(dir.file("list.xml")), "newer");
  EXPECT_EQ(::fcntl(first, F_GETFD), -1);
  EXPECT_EQ(::fcntl(second, F_GETFD), -1);

  // A pipe cannot be flushed and has nothing to lose; a file that fails its flush keeps the list
  // at its older content, which claims nothing that may be lost.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[1]);
  writer.Write(dir.file("list.xml"), "after a pipe", false, {pipeEnds[0]});
  writer.Flush();
  EXPECT_EQ(ReadFileText(dir.file("list.xml")), "after a pipe");
  writer.Write(dir.file("list.xml"), "claims too much", false, {-1});
  EXPECT_THROW(writer.Flush(), std::system_error);
  EXPECT_EQ(ReadFileText(dir.file("list.xml")), "after a pipe");
}

// Content written at once on the caller's thread is the newest: what was handed over before it
// never replaces it, whether still pending or being flushed; the calls of the older writes still
// say when their files were flushed.
TEST(BackgroundWriter, ContentWrittenAtOnceIsNotReplacedByOlderContent) {
  TempDir dir;
  WriteFileText(dir.file("data.bin"), "bytes");
  platform::BackgroundWriter writer;
  std::atomic<int> flushed{0};
  for (int i = 0; i < 50; ++i) {
    const int fd = ::open(dir.file("data.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    writer.Write(dir.file("list.xml"), "older " + std::to_string(i), false, {fd},
                 [&] { ++flushed; });
    writer.WriteNow(dir.file("list.xml"), "at once " + std::to_string(i), false);
    EXPECT_EQ(ReadFileText(dir.file("list.xml")), "at once " + std::to_string(i));
  }
  writer.Flush();
  EXPECT_EQ(ReadFileText(dir.file("list.xml")), "at once 49");
  EXPECT_EQ(flushed, 50);
  writer.Write(dir.file("list.xml"), "newest", false);
  writer.Flush();
  EXPECT_EQ(ReadFileText(dir.file("list.xml")), "newest");
}

}  // namespace
