#include "engine/ContentDisposition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NameCase {
  std::string header;
  std::string expected;
};

// A server chooses a name, never a place: every hostile header ends as a flat name in the
// download's own folder, and a foreign-language name keeps its letters and extension.
TEST(ContentDispositionTest, HostileAndForeignNames) {
  const std::string longStem(300, 'x');
  const std::vector<NameCase> cases = {
      {"attachment; filename=\"plain.bin\"", "plain.bin"},
      {"attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf", "报告.pdf"},
      {"attachment; filename=\"fallback.pdf\"; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf",
       "报告.pdf"},
      {"attachment; filename=\"../x\"", "x"},
      {"attachment; filename=\"../../etc/passwd\"", "passwd"},
      {"attachment; filename=\"/etc/passwd\"", "passwd"},
      {"attachment; filename=\"C:\\\\Windows\\\\evil.exe\"", "evil.exe"},
      {"attachment; filename*=UTF-8''..%2F..%2F.bashrc", "bashrc"},
      {"attachment; filename*=UTF-8''a%00b%0Ac%0D.txt", "abc.txt"},
      {"attachment; filename*=UTF-8''%FF%FEbad.txt", "bad.txt"},
      {"attachment; filename=\"..\"", ""},
      {"attachment; filename=\".\"", ""},
      {"attachment; filename=\"\"", ""},
      {"attachment; filename=\"a:b*c?d<e>f|g.txt\"", "abcdefg.txt"},
      {"attachment; filename=\"" + longStem + ".iso\"", std::string(246, 'x') + ".iso"},
      {"attachment", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentDispositionName(c.header), c.expected) << c.header;
}

}  // namespace
