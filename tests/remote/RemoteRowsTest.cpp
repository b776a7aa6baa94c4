#include "remote/RemoteRows.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ClassDownload.h"
#include "support/SuckerFixture.h"

namespace {

class RemoteRowsTest : public SuckerFixture {
 protected:
  RemoteRowsTest() {
    LoadOptions(" <MaxWebFiles>0</MaxWebFiles>\r\n <MaxFtpFiles>0</MaxFtpFiles>\r\n");
  }
};

std::string Value(const remote::TRowList& row, const std::string& name) {
  for (const auto& [key, value] : row)
    if (key == name) return value;
  return "<none>";
}

// The pages go over plain HTTP: a password written into a URL never shows in a table.
TEST_F(RemoteRowsTest, UrlPasswordsAreMasked) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://user:p@ss:w@127.0.0.1:1/a.bin", "http://user:***@127.0.0.1:1/a.bin"},
      {"https://user:pa/ss@127.0.0.1:1/b.bin", "https://user:***@127.0.0.1:1/b.bin"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(sucker->AddDownload(c.url), nullptr);
    TSHistoryItem& entry = sucker->History.Add();
    entry.SetUrl(c.url);
  }
  const std::vector<remote::TRowList> downloads = remote::DownloadRows(*sucker);
  const std::vector<remote::TRowList> history = remote::HistoryRows(*sucker, -1);
  ASSERT_EQ(downloads.size(), 2u);
  ASSERT_EQ(history.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Value(downloads[i], "DOWNLOAD_URL"), cases[i].shown);
    EXPECT_EQ(Value(history[1 - i], "HISTORY_URL"), cases[i].shown);
    EXPECT_EQ(Value(downloads[i], "DOWNLOAD_NAME").find("ss"), std::string::npos);
  }
}

// A row says why it failed, or which retry it waits for and why.
TEST_F(RemoteRowsTest, RowsShowTheirReasonAndRetries) {
  TSDownload* failed = sucker->AddDownload("http://127.0.0.1:1/failed.bin");
  TSDownload* retrying = sucker->AddDownload("http://127.0.0.1:1/retrying.bin");
  ASSERT_TRUE(failed && retrying);
  failed->ErrorText = "404 Not Found";
  failed->SetStatus(dsFailed);
  retrying->NoteRetry(3, 199, 30, "connection refused");
  const std::vector<remote::TRowList> rows = remote::DownloadRows(*sucker);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Value(rows[0], "DOWNLOAD_REASON"), "404 Not Found");
  EXPECT_EQ(Value(rows[0], "DOWNLOAD_NEXTRETRY"), "");
  const std::string reason = Value(rows[1], "DOWNLOAD_REASON");
  EXPECT_EQ(reason.rfind("Retry 3 of 199 at ", 0), 0u) << reason;
  EXPECT_NE(reason.find(": connection refused"), std::string::npos) << reason;
  EXPECT_EQ(Value(rows[1], "DOWNLOAD_RETRIES"), "3");
  EXPECT_EQ(Value(rows[1], "DOWNLOAD_NEXTRETRY").size(), 8u);
  EXPECT_EQ(Value(rows[1], "DOWNLOAD_ERROR"), "connection refused");
}

}  // namespace
