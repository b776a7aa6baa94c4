#include "ui/CategoryEdits.h"

#include <gtest/gtest.h>

#include <set>

#include "core/ClassSucker.h"
#include "history/ClassHistoryCats.h"
#include "support/SuckerFixture.h"

namespace {

class CategoryEditsTest : public SuckerFixture {};

// A category added after many downloads (the per-run Id counter has reached a stored Id) is
// one more category: every other one stays.
TEST_F(CategoryEditsTest, ANewCategoryLeavesEveryOtherOne) {
  LoadOptions(
      "<HistoryCats>"
      "<Category Name=\"Texts\" Extensions=\".txt\" Id=\"1000\"/>"
      "<Category Name=\"Multimedia\" Extensions=\".mp3\" Id=\"1003\"/>"
      "<Category Name=\"Movies\" Extensions=\".mkv\" Id=\"1005\"/>"
      "</HistoryCats>");
  ASSERT_EQ(sucker->Categories.Count(), 3);
  // As after about a thousand downloads: the counter's next Id is Multimedia's.
  for (int i = 0; i < 100000 && sucker->NextId() != 1002; ++i) {
  }
  TCategoryEdits edits(sucker->Categories);
  ASSERT_NE(edits.Add("Ebooks"), nullptr);
  edits.Apply(sucker->Categories);

  std::set<std::string> names;
  std::set<int32_t> ids;
  for (int i = 0; i < sucker->Categories.Count(); ++i) {
    names.insert(sucker->Categories.Items(i)->Name);
    ids.insert(sucker->Categories.Items(i)->Id);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Texts", "Multimedia", "Movies", "Ebooks"}));
  EXPECT_EQ(ids.size(), 4u);
}

}  // namespace
