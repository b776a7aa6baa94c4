/*
 * Tests how the mail reader's launch command is found: splitting a desktop entry's Exec line, and
 * resolving the mailto handler through mimeapps.list under redirected XDG directories. XdgDirs
 * points the four XDG variables at the test's own directory for its lifetime and restores them in
 * its destructor.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mail/MailReader.h"
#include "support/TempDir.h"

namespace {

TEST(MailReader, ExecArgumentsDropFieldCodes) {
  const struct {
    const char* exec;
    std::vector<std::string> args;
  } cases[] = {
      {"thunderbird %u", {"thunderbird"}},
      {"\"/opt/My Mail/mail\" --compose %U", {"/opt/My Mail/mail", "--compose"}},
      {"evolution --component=mail %F", {"evolution", "--component=mail"}},
      {"mutt 100%%", {"mutt", "100%"}},
      {"\"a \\\"b\\\"\"", {"a \"b\""}},
  };
  // %u, %U and %F are dropped and %% becomes %. Double quotes group words with spaces, and a
  // backslash escapes a quote inside them.
  for (const auto& c : cases) EXPECT_EQ(TMailReader::ExecArguments(c.exec), c.args) << c.exec;
}

// The XDG variables of the test's own directories, put back afterwards.
class XdgDirs {
 public:
  // saved_ is filled in kNames order, so the destructor can pair each name with its value by
  // index.
  explicit XdgDirs(const std::string& root) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value ? value : "");
    }
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root + "/etc").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
  }
  ~XdgDirs() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      // An empty saved value means unset, so a variable that was set but empty ends up unset.
      if (saved_[i].empty()) {
        unsetenv(kNames[i]);
      } else {
        setenv(kNames[i], saved_[i].c_str(), 1);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                           "XDG_DATA_DIRS"};
  std::vector<std::string> saved_;
};

TEST(MailReader, FindsTheRegisteredEntry) {
  TempDir root;
  XdgDirs xdg(root.path());
  // Before any file exists, no handler resolves and the command is empty.
  EXPECT_TRUE(TMailReader::Command().empty());
  std::filesystem::create_directories(root.file("config"));
  std::filesystem::create_directories(root.file("share/applications"));
  // The Default Applications entry wins over Added Associations. missing.desktop has no file, so
  // the next entry, reader.desktop, is used, and CRLF line ends must be accepted. Exec comes from
  // the [Desktop Entry] group, not the action group before it.
  WriteFileText(
      root.file("config/mimeapps.list"),
      "[Added Associations]\nx-scheme-handler/mailto=wrong.desktop\n"
      "[Default Applications]\r\nx-scheme-handler/mailto=missing.desktop;reader.desktop;\r\n");
  WriteFileText(root.file("share/applications/reader.desktop"),
                "[Desktop Action Compose]\nExec=wrong\n[Desktop Entry]\nName=Reader\n"
                "Exec=/usr/bin/reader --inbox %u\n");
  EXPECT_EQ(TMailReader::Command(), (std::vector<std::string>{"/usr/bin/reader", "--inbox"}));
}

}  // namespace
