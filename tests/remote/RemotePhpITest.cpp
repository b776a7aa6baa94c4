#include "remote/RemotePhp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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
    // Every page file is removed, whatever the script did.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }

  std::string Run(const std::string& page, std::chrono::milliseconds timeout = 30s) {
    return remote::RunPhp(kPhp, page, {}, timeout);
  }

  TempDir tmp;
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

TEST_F(RemotePhpTest, ThePageFileIsPrivate) {
  const std::string answer =
      Run("<?php echo decoct(fileperms(__FILE__) & 0777), ' ', __FILE__; ?>");
  ASSERT_EQ(answer.substr(0, 4), "600 ") << answer;
  EXPECT_EQ(answer.find(tmp.path()), 4u) << answer;
  EXPECT_FALSE(std::filesystem::exists(answer.substr(4)));
}

TEST_F(RemotePhpTest, ALongScriptIsStoppedAndALargeOneCut) {
  // Outlives the time-out: RunPhp returns (the test would hang otherwise) and leaves no file.
  Run("<?php echo 'started'; flush(); sleep(120); ?>", 500ms);
  const std::string large = Run("<?php echo str_repeat('x', 9 * 1024 * 1024); ?>");
  EXPECT_LE(large.size(), remote::kMaxPhpOutput);
  EXPECT_GT(large.size(), remote::kMaxPhpOutput - 4096);
}

}  // namespace
