#include <gtest/gtest.h>

#include <system_error>

#include "news/SpoolArticleWriter.h"
#include "support/TempDir.h"

namespace {

TEST(SpoolArticleWriterTest, OneWriterPerArticleAndRestartsFromTheStart) {
  TempDir dir;
  const std::string path = dir.file("0/1/alt.test/5");  // the directories are made
  TSpoolArticleWriter first;
  first.Open(path);
  first.Append("partial\r\n");
  TSpoolArticleWriter second;
  try {
    second.Open(path);
    ADD_FAILURE() << "two writers of one article";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EBUSY);
  }
  first.Restart();
  first.Append("whole\r\n");
  EXPECT_EQ(first.Length(), 7);
  EXPECT_TRUE(first.Close());
  EXPECT_EQ(ReadFileText(path), "whole\r\n");
  // Once closed, the article may be written again: from its start.
  second.Open(path);
  EXPECT_EQ(ReadFileText(path), "");
}

}  // namespace
