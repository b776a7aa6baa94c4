#include "remote/ThemeFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace {

using remote::ENotFound;
using remote::TThemeFiles;

class ThemeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((dir.path() + "/Docs").c_str(), 0755);
    mkdir((dir.path() + "/Docs/English").c_str(), 0755);
    mkdir(theme.c_str(), 0755);
    mkdir((theme + "/sub").c_str(), 0755);
    WriteFileText(theme + "/index.html", "index");
    WriteFileText(theme + "/style.css", "css");
    WriteFileText(theme + "/row.inc", "row");
    WriteFileText(theme + "/sub/page.html", "page");
    WriteFileText(theme + "/%2e", "a name, not a dot");
    WriteFileText(dir.path() + "/secret.txt", "secret");
    symlink((dir.path() + "/secret.txt").c_str(), (theme + "/out.txt").c_str());
    symlink("style.css", (theme + "/within.css").c_str());
    symlink("row.inc", (theme + "/row.html").c_str());
    symlink(dir.path().c_str(), (theme + "/outdir").c_str());
  }

  TempDir dir;
  std::string theme = dir.path() + "/Docs/English/Mine";
};

TEST_F(ThemeFilesTest, ServesOnlyFilesBelowTheTheme) {
  TThemeFiles files(theme);
  const std::string root =
      files.Document("/style.css").substr(0, files.Document("/style.css").rfind('/'));
  struct {
    const char* path;
    const char* served;  // relative to the theme; null: 404
  } cases[] = {
      {"/", "index.html"},
      {"/style.css", "style.css"},
      {"/sub/page.html", "sub/page.html"},
      {"/sub%2Fpage.html", "sub/page.html"},
      {"/within.css", "style.css"},
      {"/%252e", "%2e"},
      {"/../secret.txt", nullptr},
      {"/%2E%2E%2Fsecret.txt", nullptr},
      {"/%2e%2e/secret.txt", nullptr},
      {"/sub/../style.css", nullptr},
      {"/./style.css", nullptr},
      {"//etc/passwd", nullptr},
      {"/sub//page.html", nullptr},
      {"/sub/", nullptr},
      {"/%5cstyle.css", nullptr},
      {"/style.css%00.html", nullptr},
      {"/out.txt", nullptr},
      {"/outdir/secret.txt", nullptr},
      {"/row.inc", nullptr},
      {"/ROW.INC", nullptr},
      {"/row.Inc", nullptr},
      {"/row.html", nullptr},  // a link to an .inc file
      {"/sub", nullptr},       // a directory
      {"/missing.html", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    if (c.served) {
      EXPECT_EQ(files.Document(c.path), root + "/" + c.served) << c.path;
    } else {
      EXPECT_THROW(files.Document(c.path), ENotFound) << c.path;
    }
  }
}

TEST_F(ThemeFilesTest, TemplateFilesStayInTheTheme) {
  TThemeFiles files(theme);
  EXPECT_NO_THROW(files.File("row.inc"));
  EXPECT_NO_THROW(files.File("sub/page.html"));
  for (const char* name : {"../secret.txt", "sub/../../secret.txt", "/etc/passwd", "out.txt",
                           "outdir/secret.txt", "", ".", "sub\\page.html"}) {
    EXPECT_THROW(files.File(name), ENotFound) << name;
  }
}

TEST_F(ThemeFilesTest, IndexFallsBackToHtmThenPhp) {
  unlink((theme + "/index.html").c_str());
  TThemeFiles files(theme);
  EXPECT_THROW(files.Document("/"), ENotFound);
  WriteFileText(theme + "/index.php", "php");
  EXPECT_EQ(TThemeFiles::Extension(files.Document("/")), "php");
  WriteFileText(theme + "/index.htm", "htm");
  EXPECT_EQ(TThemeFiles::Extension(files.Document("/")), "htm");
}

TEST_F(ThemeFilesTest, FindsTheHomeThemeFirstThenShippedThenDefault) {
  TempDir shipped;
  const std::string shippedDefault = shipped.path() + "/Docs/English/Default";
  for (const std::string& d : {shipped.path() + "/Docs", shipped.path() + "/Docs/English",
                               shippedDefault, shipped.path() + "/Docs/English/Mine"}) {
    mkdir(d.c_str(), 0755);
  }
  EXPECT_EQ(TThemeFiles::Find(dir.path(), shipped.path(), "English", "Mine"), theme);
  EXPECT_EQ(TThemeFiles::Find(dir.path(), shipped.path(), "English", "Gone"), shippedDefault);
  for (const char* theme : {"..", ".", "", "a/b", "../English/Mine"}) {
    EXPECT_EQ(TThemeFiles::Find(dir.path(), shipped.path(), "English", theme), shippedDefault)
        << theme;
  }
  EXPECT_EQ(TThemeFiles::Find(dir.path(), shipped.path(), "..", "Mine"), "");
  EXPECT_EQ(TThemeFiles::Find(dir.path(), shipped.path(), "French", "Mine"), "");
}

TEST(ThemeFilesTypesTest, ContentTypeByExtension) {
  EXPECT_EQ(TThemeFiles::ContentType("/a/b.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(TThemeFiles::ContentType("x.png"), "image/png");
  EXPECT_EQ(TThemeFiles::ContentType("x.php"), "text/html; charset=utf-8");
  EXPECT_EQ(TThemeFiles::ContentType("dir.d/noext"), "application/octet-stream");
}

}  // namespace
