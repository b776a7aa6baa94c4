/*
 * Tests how platform::MorvexHome picks the program's home folder from an explicit path or the
 * environment, creates it with owner-only rights, seeds options.xml from the resources folder,
 * finds that resources folder, and reads the user's download folder from user-dirs.dirs. The
 * fixture saves and unsets the five variables it knows before each test and puts them back
 * afterwards, so each case table sets only what it needs and nothing reaches later tests. Each
 * test also gets its own scratch directory from TempDir.
 */
#include "platform/MorvexHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "support/TempDir.h"

using platform::MorvexHome;

namespace {

// Only these variables are saved and restored by the fixture, so a test that sets any other
// variable leaves it set for the tests after it.
const char* const kVariables[] = {"HOME", "MORVEX_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                  "MORVEX_RESOURCES"};

// nullopt unsets the variable, while an empty string leaves it set but empty; the resolve cases
// treat the two differently, since an empty MORVEX_HOME falls through to XDG_DATA_HOME.
void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// The parent folders are made first because an ofstream does not create them; the text is flushed
// when the temporary stream is destroyed at the end of the statement, and write errors are not
// checked.
void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << content;
}

// A missing file yields an empty string rather than an error, which the seed test relies on when
// it compares contents.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Each test starts with the variables unset and gets the originals back.
class MorvexHomeTest : public ::testing::Test {
 protected:
  // Each value is recorded before it is unset, so the destructor can restore exactly what was
  // there; a variable that was absent at the start has no entry in saved_.
  MorvexHomeTest() {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      if (value) saved_[name] = value;
      unsetenv(name);
    }
  }
  // Variables with no saved entry are unset again, so one that a test set but that did not exist
  // before does not survive the test.
  ~MorvexHomeTest() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      SetEnv(name, it == saved_.end() ? std::nullopt : std::optional<std::string>(it->second));
    }
  }

  // Holds only the variables that were set when the test began, keyed by name.
  std::map<std::string, std::string> saved_;
  TempDir dir_;
};

// Precedence as the cases expect it: the explicit argument, then MORVEX_HOME, then XDG_DATA_HOME
// plus "/morvex", then HOME plus "/.local/share/morvex". Trailing slashes are dropped, a relative
// explicit path is joined to the working folder ("rel/mv" in /w gives /w/rel/mv), and a relative
// XDG_DATA_HOME is skipped.
TEST_F(MorvexHomeTest, ResolveTakesTheFirstThatIsSet) {
  struct Case {
    const char* name;
    std::string explicitHome;
    std::optional<std::string> morvexHome, dataHome, home;
    std::string expected;
  };
  // Taken once before the table is built, because the relative case expects the working folder
  // joined in front of its path.
  std::string cwd = std::filesystem::current_path().string();
  const std::vector<Case> cases = {
      {"explicit wins", "/opt/mv/", "/env/mv", "/data", "/home/u", "/opt/mv"},
      {"explicit relative", "rel/mv", "/env/mv", std::nullopt, "/home/u", cwd + "/rel/mv"},
      {"MORVEX_HOME", "", "/env/mv//", "/data", "/home/u", "/env/mv"},
      {"empty MORVEX_HOME", "", "", "/data", "/home/u", "/data/morvex"},
      {"XDG_DATA_HOME", "", std::nullopt, "/data/", "/home/u", "/data/morvex"},
      {"relative XDG_DATA_HOME is ignored", "", std::nullopt, "data", "/home/u",
       "/home/u/.local/share/morvex"},
      {"HOME", "", std::nullopt, std::nullopt, "/home/u/", "/home/u/.local/share/morvex"},
  };
  // Every case sets all three variables, unset ones included, so no value is left over from the
  // case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnv("MORVEX_HOME", c.morvexHome);
    SetEnv("XDG_DATA_HOME", c.dataHome);
    SetEnv("HOME", c.home);
    // The explicit path is passed as an argument and not through the environment, so it needs no
    // SetEnv.
    EXPECT_EQ(MorvexHome::Resolve(c.explicitHome), c.expected);
  }
}

// Ensure creates missing parents, gives the home mode 0700, accepts a folder that already exists,
// and throws std::system_error naming the path when the path cannot be a folder.
TEST_F(MorvexHomeTest, EnsureCreatesMissingParentsOrSaysWhyNot) {
  std::string home = dir_.file("a/b/morvex");
  MorvexHome::Ensure(home);
  struct stat info {};
  ASSERT_EQ(stat(home.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // Masking with 0777 drops the file type bits so only the permission bits are compared; the check
  // assumes the umask leaves the owner's bits alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "only the owner may look into the home";
  EXPECT_NO_THROW(MorvexHome::Ensure(home)) << "an existing home is fine";
  WriteFile(dir_.file("file"), "x");
  // Two ways to fail: the path is itself a regular file, or a regular file stands where a parent
  // folder should be.
  for (const std::string& bad : {dir_.file("file"), dir_.file("file/morvex")}) {
    SCOPED_TRACE(bad);
    try {
      MorvexHome::Ensure(bad);
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
      // The message must contain the path so the user can tell which folder could not be made.
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
  }
}

// Seed copies the shipped options.xml into the home only when the home has none. It returns true
// whenever the home ends up with an options file and false when neither place has one, and a
// copied file gets mode 0600.
TEST_F(MorvexHomeTest, SeedCopiesTheShippedOptionsOnlyWhenMissing) {
  struct Case {
    const char* name;
    std::optional<std::string> inHome, shipped;
    bool result;
    std::optional<std::string> after;
  };
  const std::vector<Case> cases = {
      {"first start", std::nullopt, "<shipped/>", true, "<shipped/>"},
      {"user's own options stay", "<mine/>", "<shipped/>", true, "<mine/>"},
      {"nothing shipped", "<mine/>", std::nullopt, true, "<mine/>"},
      {"neither exists", std::nullopt, std::nullopt, false, std::nullopt},
  };
  // n gives each case a fresh home and resources pair; it is bumped in the second call only, so
  // both folders of a case share a number (home0 and res0, then home1 and res1).
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string home = dir_.file("home" + std::to_string(n));
    std::string resources = dir_.file("res" + std::to_string(n++));
    MorvexHome::Ensure(home);
    MorvexHome::Ensure(resources);
    if (c.inHome) WriteFile(home + "/options.xml", *c.inHome);
    if (c.shipped) WriteFile(resources + "/options.xml", *c.shipped);
    EXPECT_EQ(MorvexHome::Seed(home, resources), c.result);
    if (c.after) {
      EXPECT_EQ(ReadFile(home + "/options.xml"), *c.after);
      struct stat info {};
      ASSERT_EQ(stat((home + "/options.xml").c_str(), &info), 0);
      // Only a seeded file's mode is checked; the user's own file keeps whatever mode WriteFile
      // gave it.
      if (!c.inHome) {
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "seeded options are private";
      }
    } else {
      EXPECT_FALSE(std::filesystem::exists(home + "/options.xml"));
    }
  }
}

// MORVEX_RESOURCES is returned without its trailing slash; with the variable unset, some fallback
// is expected that is not empty and also has no trailing slash.
TEST_F(MorvexHomeTest, ResourcesDirFollowsTheEnvironment) {
  setenv("MORVEX_RESOURCES", "/srv/morvex-res/", 1);
  EXPECT_EQ(MorvexHome::ResourcesDir(), "/srv/morvex-res");
  unsetenv("MORVEX_RESOURCES");
  std::string found = MorvexHome::ResourcesDir();
  EXPECT_FALSE(found.empty());
  EXPECT_NE(found.back(), '/');
}

// UserDownloadDir reads XDG_DOWNLOAD_DIR from user-dirs.dirs, with $HOME expanded, a trailing
// slash dropped, the last assignment winning and an escaped quote unescaped. A missing file, a
// relative value or a merely similar key falls back to HOME plus "/Downloads".
TEST_F(MorvexHomeTest, DownloadDirComesFromUserDirsFile) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string expected;  // with {home} for the home directory
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, "{home}/Downloads"},
      {"relative to home", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
       "{home}/Téléchargements"},
      {"absolute, trailing slash", "XDG_DOWNLOAD_DIR=\"/data/dl/\"\n", "/data/dl"},
      {"spaces, comments, other keys, last one wins",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/old\"\n  XDG_DOWNLOAD_DIR = \"$HOME/new dir\"\n",
       "{home}/new dir"},
      {"escaped quote", "XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", "{home}/a\"b"},
      {"home itself", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", "{home}"},
      {"relative value is invalid", "XDG_DOWNLOAD_DIR=\"dl\"\n", "{home}/Downloads"},
      {"similar key", "XDG_DOWNLOAD_DIRS=\"/wrong\"\n", "{home}/Downloads"},
  };
  std::string home = dir_.file("user");
  setenv("HOME", home.c_str(), 1);
  // Each case runs twice: once with the file under XDG_CONFIG_HOME, once under the default
  // HOME/.config with that variable unset.
  for (bool viaXdgConfigHome : {false, true}) {
    std::string config = viaXdgConfigHome ? dir_.file("xdgconfig") : home + "/.config";
    if (viaXdgConfigHome) {
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (viaXdgConfigHome ? " (XDG_CONFIG_HOME)" : ""));
      // The config folder is wiped before each case so the "no file" case really finds no file and
      // no earlier case's value leaks in.
      std::filesystem::remove_all(config);
      if (c.file) WriteFile(config + "/user-dirs.dirs", *c.file);
      std::string expected = c.expected;
      // rfind at position 0 is a prefix test; "{home}" is six characters, so "{home}/new dir"
      // becomes home + "/new dir".
      if (expected.rfind("{home}", 0) == 0) expected = home + expected.substr(6);
      EXPECT_EQ(MorvexHome::UserDownloadDir(), expected);
    }
  }
}

}  // namespace
