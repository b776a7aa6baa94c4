#include "remote/RemotePhp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "remote/PhpData.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
constexpr const char* kPhp = "/usr/bin/php-cgi";

class RemotePhpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kPhp, X_OK), 0) << "php-cgi is missing (Debian php-cgi)";
    setenv("TMPDIR", tmp.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    // Every data file is removed, whatever the script did.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }

  std::string Run(const std::string& page, const std::string& data = "{}",
                  std::chrono::milliseconds timeout = 30s) {
    const std::string path = theme.file("page" + std::to_string(++pages) + ".php");
    WriteFileText(path, page);
    return remote::RunPhp(kPhp, path, data, {}, timeout);
  }

  TempDir tmp;
  TempDir theme;
  int pages = 0;
};

// Values as a theme's tables and counters would hold them.
class FixedData : public remote::TTemplateData {
 public:
  std::map<std::string, std::string> values;
  std::vector<remote::TRowList> downloads;

  std::optional<std::string> Value(const std::string& name) override {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::vector<remote::TRowList> Table(const std::string& name, int64_t) override {
    return name == "DOWNLOADS_TABLE" ? downloads : std::vector<remote::TRowList>{};
  }
};

TEST_F(RemotePhpTest, TheHeaderBlockIsStrippedWhateverItHolds) {
  struct {
    const char* page;
    const char* answer;
  } cases[] = {
      {"<?php echo 6 * 7; ?>", "42"},
      {"<?php header('X-A: 1'); header('Location: /x'); echo \"a\\n\\nb\"; ?>", "a\n\nb"},
      {"", ""},
      {"<?php ?>", ""},
      {"plain\r\ntext", "plain\r\ntext"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.page), c.answer) << c.page;
}

TEST_F(RemotePhpTest, TheDataFileIsPrivate) {
  const std::string answer =
      Run("<?php $f = getenv('MORVEX_DATA'); echo decoct(fileperms($f) & 0777), ' ', $f, ' ',"
          " file_get_contents($f); ?>",
          "{\"A\":\"1\"}");
  ASSERT_EQ(answer.substr(0, 4), "600 ") << answer;
  EXPECT_EQ(answer.find(tmp.path()), 4u) << answer;
  EXPECT_NE(answer.find(" {\"A\":\"1\"}"), std::string::npos) << answer;
  EXPECT_FALSE(std::filesystem::exists(answer.substr(4, answer.find(' ', 4) - 4)));
}

// Values a hostile server or page can put into a URL or a file name reach the page as the same
// bytes, in a PHP string or not, and none of them runs.
TEST_F(RemotePhpTest, HostileValuesAreDataAndNeverRun) {
  const std::string hostile[] = {
      "http://h/a{${system(chr(105).chr(100))}}.zip",
      "http://h/'.system('id').'",
      "http://h/\".system(\"id\").\"$x\\\\",
      "<?php system('id'); ?>",
      "a\r\nb\t\x01\x7f",
      "caf\xc3\xa9 \xe2\x82\xac",
  };
  FixedData data;
  data.values["DOWNLOAD_DIR"] = hostile[0];
  for (const std::string& url : hostile) data.downloads.push_back({{"DOWNLOAD_URL", url}});
  const std::string page =
      "<?php $m = json_decode(file_get_contents(getenv('MORVEX_DATA')), true);\n"
      "echo \"dir={$m['DOWNLOAD_DIR']}|\";\n"
      "foreach ($m['DOWNLOADS_TABLE'] as $row) echo \"$row[DOWNLOAD_URL]|\";\n"
      "echo count($m['HISTORY_TABLE']), '|', $m['HTTPCOUNT']; ?>";
  std::string expected = "dir=" + hostile[0] + "|";
  for (const std::string& url : hostile) expected += url + "|";
  expected += "0|";
  const std::string answer = Run(page, remote::PhpData(data));
  EXPECT_EQ(answer, expected);
  EXPECT_EQ(answer.find("uid="), std::string::npos);
}

TEST_F(RemotePhpTest, BytesThatAreNotUtf8StillGiveAPage) {
  EXPECT_EQ(Run("<?php echo json_decode(file_get_contents(getenv('MORVEX_DATA')))[0]; ?>",
                "[" +
                    remote::JsonString("a\xff"
                                       "b") +
                    "]"),
            "a\xef\xbf\xbd"
            "b");
}

TEST_F(RemotePhpTest, ALongScriptIsStoppedAndALargeOneCut) {
  // Outlives the time-out: RunPhp returns (the test would hang otherwise) and leaves no file.
  Run("<?php echo 'started'; flush(); sleep(120); ?>", "{}", 500ms);
  const std::string large = Run("<?php echo str_repeat('x', 9 * 1024 * 1024); ?>");
  EXPECT_LE(large.size(), remote::kMaxPhpOutput);
  EXPECT_GT(large.size(), remote::kMaxPhpOutput - 4096);
}

}  // namespace
