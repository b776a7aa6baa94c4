/*
 * Checks how history entries are sorted into categories by file extension, moved into a category's
 * directory and opened there. The fixture's controller hooks count history notices and record the
 * paths it is asked to open, so nothing is really opened. Each test adds categories with
 * AddCategory, puts a file into the download directory with Downloaded, then calls Categorize,
 * OpenFile or the category list's own methods. It then inspects the entry, the files on disk and
 * the two recorders. Later tests cover deleting by id, the stored XML form, Assign from an edited
 * copy, and a finished download that enters the history already sorted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/XuXml.h"
#include "engine/ClassDownload.h"
#include "platform/MorvexHome.h"
#include "support/SuckerFixture.h"

namespace {

namespace fs = std::filesystem;

class CategoriesTest : public SuckerFixture {
 protected:
  CategoriesTest() {
    // Counts every OnHistoryAdded call; the sorting tests expect one per claimed entry and another
    // when a move renames it.
    sucker->Hooks.OnHistoryAdded = [this](TSHistoryItem&) { ++notices; };
    // Records the path and reports success, so auto-open and OpenFile succeed without launching
    // anything.
    sucker->Outputs.OpenFile = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    // Downloaded writes straight into this directory, so it must exist before the first test body
    // runs.
    fs::create_directories(DownloadDir());
  }
  // An empty dir means the category only labels entries and never moves them. The result is the
  // category held by the list, so callers can read its Id or change fields later, as the delete
  // test does with Id.
  TSHistoryCategory& AddCategory(const std::string& extensions, const std::string& dir = "",
                                 bool autoOpen = false) {
    TSHistoryCategory& category = sucker->Categories.Add();
    category.Extensions = extensions;
    category.Dir = dir;
    category.Auto = autoOpen;
    return category;
  }
  // A downloaded file with the given name, entered in the controller's history.
  TSHistoryItem& Downloaded(const std::string& name, const std::string& content = "data") {
    // The name may contain a subdirectory, as with "x.zip/plain", which the caller must create
    // first.
    WriteFileText(DownloadDir() + name, content);
    TSHistoryItem& entry = sucker->History.Add();
    entry.Filename = DownloadDir() + name;
    return entry;
  }

  int notices = 0;
  std::vector<std::string> opened;
};

TEST_F(CategoriesTest, TheFirstCategoryHoldingTheExtensionClaimsTheEntry) {
  // Both categories hold .zip, so the order of adding decides: the first added wins.
  const int32_t archives = AddCategory(".zip,.rar").Id;
  const int32_t programs = AddCategory(".zip,.exe").Id;
  // A category with no extensions matches no file; entries that fit nothing keep Cat 0.
  AddCategory("");
  struct Case {
    const char* name;
    int32_t cat;
  };
  // The cases show that matching ignores case, that only the last extension counts ("d.tar.gz"
  // finds no .gz), that ".zipx" is not ".zip", and that a trailing dot or no dot matches nothing.
  const Case cases[] = {
      {"a.ZIP", archives}, {"b.exe", programs}, {"c.Rar", archives}, {"d.tar.gz", 0},
      {"noextension", 0},  {"e.zipx", 0},       {"f.", 0},
  };
  for (const Case& c : cases) {
    TSHistoryItem& entry = Downloaded(c.name);
    // Reset for each case, so a claimed entry must give exactly one notice and an unclaimed one
    // none.
    notices = 0;
    entry.Categorize();
    EXPECT_EQ(entry.Cat, c.cat) << c.name;
    EXPECT_EQ(notices, c.cat ? 1 : 0) << c.name;
    // No category here has a directory, so even a claimed entry stays where it was downloaded.
    EXPECT_EQ(entry.Filename, DownloadDir() + c.name);
  }
  // A dot in a directory name is no extension.
  fs::create_directories(DownloadDir() + "x.zip");
  TSHistoryItem& inDottedDir = Downloaded("x.zip/plain");
  inDottedDir.Categorize();
  EXPECT_EQ(inDottedDir.Cat, 0);
}

TEST_F(CategoriesTest, MovesIntoTheDirectoryCreatingItsParents) {
  // None of these three levels exists yet; Categorize has to create them all before moving.
  const std::string dir = home.path() + "/sorted/deep/archives";
  const TSHistoryCategory& category = AddCategory(".zip", dir);
  TSHistoryItem& entry = Downloaded("a.zip", "payload");
  entry.Categorize();
  EXPECT_EQ(entry.Cat, category.Id);
  EXPECT_EQ(entry.Filename, dir + "/a.zip");
  EXPECT_EQ(ReadFileText(dir + "/a.zip"), "payload");
  EXPECT_FALSE(fs::exists(DownloadDir() + "a.zip"));
  EXPECT_EQ(notices, 2);  // the new name, then the sorting itself
}

// Across file systems the copy runs on a worker: the entry names the new place once the file is
// whole there, the original goes, and an automatic category opens it where it ended up.
TEST_F(CategoriesTest, MovesAcrossFileSystemsOffTheMainThread) {
  struct stat here {
  }, shm{};
  // Equal st_dev values mean the download directory and /dev/shm share a file system, so there
  // would be no cross-device copy to test.
  if (stat(DownloadDir().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  // The process id keeps parallel runs from sharing a target directory.
  const std::string dir = "/dev/shm/morvex-categories-" + std::to_string(getpid());
  AddCategory(".zip", dir, true);
  // 3 << 20 gives 3145728 bytes, enough for the copy to outlast the Categorize call.
  const std::string payload(3 << 20, 'p');
  TSHistoryItem& entry = Downloaded("a.zip", payload);
  entry.Categorize();
  // The move ends on the main loop, after the copy: not within the call.
  EXPECT_EQ(entry.Filename, DownloadDir() + "a.zip");
  EXPECT_TRUE(opened.empty());
  // Pumping the main loop lets the worker's result be applied; the wait gives up after 20 seconds.
  EXPECT_TRUE(
      loop.pumpUntil([&] { return entry.Filename == dir + "/a.zip"; }, std::chrono::seconds(20)));
  EXPECT_TRUE(ReadFileText(dir + "/a.zip") == payload);
  EXPECT_FALSE(fs::exists(DownloadDir() + "a.zip"));
  EXPECT_EQ(opened, std::vector<std::string>{dir + "/a.zip"});
  std::error_code ignored;
  // The target lies in /dev/shm, outside the fixture's home, so the test removes it itself and
  // ignores any error.
  fs::remove_all(dir, ignored);
}

TEST_F(CategoriesTest, ANameClashLeavesBothFilesAndTheEntryAsTheyWere) {
  // The trailing slash is kept in the category's Dir; the target path is dir plus "a.zip".
  const std::string dir = home.path() + "/sorted/";
  fs::create_directories(dir);
  WriteFileText(dir + "a.zip", "already there");
  const TSHistoryCategory& category = AddCategory(".zip", dir);
  TSHistoryItem& entry = Downloaded("a.zip", "new");
  entry.Categorize();
  // The clash leaves the entry sorted but not moved: it keeps its category and its old name.
  EXPECT_EQ(entry.Cat, category.Id);
  EXPECT_EQ(entry.Filename, DownloadDir() + "a.zip");
  EXPECT_EQ(ReadFileText(dir + "a.zip"), "already there");
  EXPECT_EQ(ReadFileText(DownloadDir() + "a.zip"), "new");
}

TEST_F(CategoriesTest, ADirectoryThatCannotBeCreatedStopsMovingForThatCategory) {
  // A plain file named blocker cannot hold a subdirectory, so creating blocker/sub fails.
  WriteFileText(home.file("blocker"), "");
  TSHistoryCategory& category = AddCategory(".zip", home.file("blocker") + "/sub");
  TSHistoryItem& entry = Downloaded("a.zip");
  entry.Categorize();
  EXPECT_EQ(entry.Cat, category.Id);
  EXPECT_EQ(entry.Filename, DownloadDir() + "a.zip");
  // Clearing Dir means later entries of this category are sorted without another failed move.
  EXPECT_EQ(category.Dir, "");
}

TEST_F(CategoriesTest, AutoOpensTheFileWhereItEndsUp) {
  const std::string dir = home.path() + "/sorted";
  AddCategory(".avi", dir, true);
  struct Case {
    const char* name;
    const char* project;
    std::string expectedPath;
  };
  const Case cases[] = {
      {"a.avi", "", dir + "/a.avi"},
      // Files a project stores are sorted and opened, never moved.
      {"b.avi", "Project", DownloadDir() + "b.avi"},
  };
  for (const Case& c : cases) {
    // Cleared per case, so each case expects exactly one open, of the path where the file ended
    // up.
    opened.clear();
    TSHistoryItem& entry = Downloaded(c.name);
    entry.Project = c.project;
    entry.Categorize();
    EXPECT_NE(entry.Cat, 0);
    EXPECT_EQ(entry.Filename, c.expectedPath);
    EXPECT_EQ(opened, std::vector<std::string>{c.expectedPath});
  }
}

TEST_F(CategoriesTest, OpeningNeedsTheFileOrFolderToExist) {
  TSHistoryItem& entry = Downloaded("a.bin");
  EXPECT_TRUE(entry.OpenFile());
  EXPECT_TRUE(entry.OpenFolder());
  // OpenFolder hands over the file's directory, here DownloadDir() itself with its trailing slash.
  EXPECT_EQ(opened, (std::vector<std::string>{DownloadDir() + "a.bin", DownloadDir()}));
  opened.clear();
  // Neither the file nor its folder exists now, so both calls fail before reaching the OpenFile
  // hook.
  entry.Filename = home.path() + "/gone/a.bin";
  EXPECT_FALSE(entry.OpenFile());
  EXPECT_FALSE(entry.OpenFolder());
  EXPECT_TRUE(opened.empty());
}

TEST_F(CategoriesTest, DeleteByIdClearsTheEntriesAndRemovesEveryCategoryWithTheId) {
  const int32_t keep = AddCategory(".exe").Id;
  const int32_t gone = AddCategory(".zip").Id;
  // The third category takes the second's id, so two categories share it. FindById then yields the
  // later one, at index 2.
  AddCategory(".rar").Id = gone;
  EXPECT_EQ(sucker->Categories.FindById(gone), sucker->Categories.Items(2));
  // History entries with categories gone, keep, gone in that order; the loop at the end checks
  // them by index.
  for (int32_t cat : {gone, keep, gone}) sucker->History.Add().Cat = cat;
  sucker->Categories.DeleteById(gone);
  EXPECT_EQ(sucker->Categories.Count(), 1);
  EXPECT_EQ(sucker->Categories.FindById(gone), nullptr);
  // An index past the end yields nullptr rather than a category.
  EXPECT_EQ(sucker->Categories.Items(1), nullptr);
  for (int i = 0; i < 3; ++i) {
    // Only entries of the deleted id lose their category, dropping to 0; the middle entry keeps
    // its own.
    EXPECT_EQ(sucker->History.Items(i).Cat, i == 1 ? keep : 0) << i;
  }
}

TEST_F(CategoriesTest, StoredFormRoundTrip) {
  // Auto="-1" reads as true. The bare category has no Id attribute and reads as -1, and its empty
  // Dir gives an empty DirPath.
  LoadOptions(
      " <HistoryCats>\r\n"
      "  <Category Name=\"Archives\" Small=\"zip16.png\" Large=\"zip32.png\" "
      "Extensions=\".zip,.rar\" Auto=\"-1\" Dir=\"/srv/archives\" Id=\"12\"/>\r\n"
      "  <Category Name=\"Bare\"/>\r\n"
      " </HistoryCats>\r\n");
  const TSHistoryCats& cats = sucker->Categories;
  ASSERT_EQ(cats.Count(), 2);
  const TSHistoryCategory& full = *cats.Items(0);
  EXPECT_EQ(full.Name, "Archives");
  EXPECT_EQ(full.Small, "zip16.png");
  EXPECT_EQ(full.Large, "zip32.png");
  EXPECT_EQ(full.Extensions, ".zip,.rar");
  EXPECT_TRUE(full.Auto);
  EXPECT_EQ(full.Dir, "/srv/archives");
  EXPECT_EQ(full.Id, 12);
  // DirPath adds the trailing slash that Dir lacks.
  EXPECT_EQ(full.DirPath(), "/srv/archives/");
  const TSHistoryCategory& bare = *cats.Items(1);
  EXPECT_EQ(bare.Id, -1);
  EXPECT_FALSE(bare.Auto);
  EXPECT_EQ(bare.DirPath(), "");

  std::unique_ptr<TXuXml> doc = sucker->BuildOptions(false);
  const TXuXmlElem* stored = doc->Root().Elems().Find("HistoryCats");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->Elems().Count(), 2);
  // Collects "Name=Value" strings in stored order, so the comparisons also check the order of the
  // attributes.
  auto attributes = [&](int index) {
    std::vector<std::string> result;
    const TXuXmlProps& props = stored->Elems().Item(index).Props();
    for (int i = 0; i < props.Count(); ++i) {
      result.push_back(props.Item(i).Name + "=" + props.Item(i).Value);
    }
    return result;
  };
  EXPECT_EQ(attributes(0), (std::vector<std::string>{"Name=Archives", "Small=zip16.png",
                                                     "Large=zip32.png", "Extensions=.zip,.rar",
                                                     "Auto=-1", "Dir=/srv/archives", "Id=12"}));
  // An empty Small or Large is still written, while an empty Extensions or Dir is left out.
  EXPECT_EQ(attributes(1),
            (std::vector<std::string>{"Name=Bare", "Small=", "Large=", "Auto=0", "Id=-1"}));

  // Loading options without a HistoryCats element leaves the list empty.
  LoadOptions("");
  EXPECT_EQ(sucker->Categories.Count(), 0);
}

TEST_F(CategoriesTest, AssignKeepsBareIconNamesUnlessTheCopyChangedThem) {
  TSHistoryCategory& original = AddCategory(".zip");
  original.Small = "zip16.png";
  original.Large = "zip32.png";
  // A bare icon name resolves under the resources' Icons directory.
  EXPECT_EQ(original.SmallIconPath(), platform::MorvexHome::ResourcesDir() + "/Icons/zip16.png");
  WriteFileText(home.file("mine.png"), "");
  TSHistoryCategory copy;
  copy.Id = original.Id;
  copy.Name = "Renamed";
  copy.Extensions = ".zip,.7z";
  copy.Auto = true;
  copy.Dir = home.path() + "/z";
  // The copy holds the resolved path of the same icon. Assign turns it back into the bare name, as
  // the check on Small shows. Large points to a different existing file and is kept as a full
  // path.
  copy.Small = original.SmallIconPath();  // what the dialog shows
  copy.Large = home.file("mine.png");
  original.Assign(&copy);
  EXPECT_EQ(original.Name, "Renamed");
  EXPECT_EQ(original.Extensions, ".zip,.7z");
  EXPECT_TRUE(original.Auto);
  // Assign stores Dir with a trailing slash added.
  EXPECT_EQ(original.Dir, home.path() + "/z/");
  EXPECT_EQ(original.Small, "zip16.png");
  EXPECT_EQ(original.Large, home.file("mine.png"));
  EXPECT_EQ(original.LargeIconPath(), home.file("mine.png"));
  // Assigning from nullptr changes nothing.
  original.Assign(nullptr);
  EXPECT_EQ(original.Name, "Renamed");
}

TEST_F(CategoriesTest, AFinishedSingleDownloadEntersTheHistorySorted) {
  const std::string dir = home.path() + "/sorted";
  const int32_t cat = AddCategory(".bin", dir).Id;
  // Port 1 on the loopback address: the test publishes the part file and sets the status itself
  // rather than waiting for a transfer.
  TSDownload* record = sucker->AddDownload("http://127.0.0.1:1/file.bin", "http://127.0.0.1:1/");
  ASSERT_NE(record, nullptr);
  // Running the schedulers makes the download active and creates its part file, as the next two
  // checks require.
  sucker->KickSchedulers();
  ASSERT_EQ(record->Status, dsActive);
  ASSERT_TRUE(fs::exists(record->PartPath()));
  ASSERT_TRUE(record->PublishFile());
  // Marking it done enters it in the history, where the .bin category claims it and moves it to
  // dir.
  record->SetStatus(dsDone);

  ASSERT_EQ(sucker->History.Count(), 1);
  const TSHistoryItem& entry = sucker->History.Items(0);
  EXPECT_EQ(entry.Status, dsDone);
  EXPECT_EQ(entry.Url, "http://127.0.0.1:1/file.bin");
  EXPECT_EQ(entry.Referer, "http://127.0.0.1:1/");
  EXPECT_EQ(entry.Project, "");
  EXPECT_EQ(entry.Cat, cat);
  EXPECT_EQ(entry.Filename, dir + "/file.bin");
  EXPECT_TRUE(fs::exists(dir + "/file.bin"));
  EXPECT_FALSE(fs::exists(DownloadDir() + "file.bin"));
  EXPECT_GT(entry.Date, 0);
  EXPECT_GE(notices, 1);
  // Contains ignores case in the URL.
  EXPECT_TRUE(sucker->History.Contains("http://127.0.0.1:1/FILE.bin"));
}

}  // namespace
