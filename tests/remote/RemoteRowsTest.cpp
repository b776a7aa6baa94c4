#include "remote/RemoteRows.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
