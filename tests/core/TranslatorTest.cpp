/*
 * Loads the shipped English and French language files into a private message table and checks
 * several things: each file names every key once, French keeps every placeholder and line break,
 * English restores the built-in texts, and a missing or truncated file changes nothing.
 * FormElement is checked to find a window's element by the part of its name before the first
 * underscore. Each test works in a fresh temporary directory, which TearDown removes.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/VnTranslator.h"
#include "core/VnVarClass.h"
#include "core/XuXml.h"

namespace {

namespace fs = std::filesystem;

// The resource directory comes from a macro given at compile time, and the shipped language files
// are read from its Languages folder.
const std::string kLanguages = std::string(MORVEX_RESOURCES_DIR) + "/Languages";

std::string ReadAll(const fs::path& path) {
  // Binary mode keeps CR LF exactly as stored, so the truncated copies written below hold the
  // shipped bytes.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A message table bound to its own set of texts, so tests never touch the program's table.
struct Texts {
  TSMessages messages;
  TVnVarClass table;
  Texts() { messages.RegisterAll(table); }
  std::map<std::string, std::string> All() const {
    std::map<std::string, std::string> all;
    // Maps each key to its current text, so comparing two maps shows exactly which texts changed.
    for (int i = 0; i < table.Count(); ++i) all[table.Key(i)] = *table.Find(table.Key(i));
    return all;
  }
};

class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the string must
    // be writable; afterwards it holds the directory's path.
    std::string pattern = (fs::temp_directory_path() / "morvex-translator-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  // These members are built for each test, so every test starts from the built-in texts and a
  // translator with no document loaded.
  Texts texts_;
  TVnTranslator translator_;
};

TEST_F(TranslatorTest, LanguageFileNamesTheFileInTheDirectory) {
  EXPECT_EQ(TVnTranslator::LanguageFile("/opt/morvex/Languages", "French"),
            "/opt/morvex/Languages/French.xml");
}

TEST_F(TranslatorTest, BothLanguageFilesNameEveryKeyOnce) {
  std::set<std::string> keys;
  for (int i = 0; i < texts_.table.Count(); ++i) keys.insert(texts_.table.Key(i));
  for (const char* language : {"English", "French"}) {
    TXuXml document;
    document.LoadFromFile(TVnTranslator::LanguageFile(kLanguages, language));
    const TXuXmlElem* main = document.Root().Elems().Find("foMain");
    ASSERT_NE(main, nullptr) << language;
    const TXuXmlElem* table = main->Elems().Find("VarMessages");
    ASSERT_NE(table, nullptr) << language;
    // A multiset keeps duplicates, so a key named twice, a missing key, an unknown key or an item
    // without a Name (read as an empty string) each break the equality.
    std::multiset<std::string> named;
    for (int i = 0; i < table->Elems().Count(); ++i)
      named.insert(table->Elems().Item(i).Props().ReadString("Name", ""));
    EXPECT_EQ(named, std::multiset<std::string>(keys.begin(), keys.end())) << language;
  }
}

TEST_F(TranslatorTest, FrenchReplacesTheTextsAndKeepsTheirPlaceholders) {
  const auto english = texts_.All();
  ASSERT_TRUE(
      translator_.LoadLanguage(TVnTranslator::LanguageFile(kLanguages, "French"), texts_.table));
  const auto french = texts_.All();

  // Placeholders, accelerators and line breaks must survive translation or the users of a
  // text would fill in nothing, or show a different layout.
  const std::regex marks("%[a-z]+%|%d|%s|&|\r\n|\n\r|\r");
  auto marksOf = [&marks](const std::string& text) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), marks), end; it != end; ++it)
      found.push_back(it->str());
    return found;
  };
  int translated = 0;
  for (const auto& [key, text] : english) {
    EXPECT_EQ(marksOf(french.at(key)), marksOf(text)) << key;
    if (french.at(key) != text) ++translated;
  }
  // Some texts may read the same in both languages, so only a lower bound of 130 of the 172 is
  // required.
  EXPECT_GE(translated, 130);

  EXPECT_EQ(texts_.messages.CopyOf, "Copie (%d) de ");
  EXPECT_EQ(texts_.messages.PopupAll, "Télécharger &tout avec Morvex");
  EXPECT_EQ(texts_.messages.HintProjectLinks, "\r\nLiens capturés : %links%");
  EXPECT_NE(texts_.messages.ConfRebootText.find("\"Non\"."), std::string::npos);
}

TEST_F(TranslatorTest, EnglishFileRestoresEveryBuiltInText) {
  const auto builtIn = texts_.All();
  ASSERT_TRUE(
      translator_.LoadLanguage(TVnTranslator::LanguageFile(kLanguages, "French"), texts_.table));
  ASSERT_TRUE(
      translator_.LoadLanguage(TVnTranslator::LanguageFile(kLanguages, "English"), texts_.table));
  const auto restored = texts_.All();
  // Loading English after French must reset every key, so no French text may remain.
  for (const auto& [key, text] : builtIn) EXPECT_EQ(restored.at(key), text) << key;
}

TEST_F(TranslatorTest, UnreadableFilesChangeNothing) {
  ASSERT_TRUE(
      translator_.LoadLanguage(TVnTranslator::LanguageFile(kLanguages, "French"), texts_.table));
  const auto before = texts_.All();

  // Cut inside the tag of an item in the middle of the table.
  const std::string french = ReadAll(TVnTranslator::LanguageFile(kLanguages, "French"));
  const size_t cut = french.find("<Item Name=\"AddTitle\"");
  ASSERT_NE(cut, std::string::npos);
  // Keeping the first 10 characters of the found tag ends the file inside it.
  WriteAll(dir_ / "Damaged.xml", french.substr(0, cut + 10));
  // English cut inside its last item: applying any part of it would show in the texts.
  const std::string english = ReadAll(TVnTranslator::LanguageFile(kLanguages, "English"));
  // Keeping 5 characters cuts the file within the opening tag of the HtmlEmpty item.
  WriteAll(dir_ / "Damaged2.xml", english.substr(0, english.find("<Item Name=\"HtmlEmpty\"") + 5));

  for (const fs::path& file : {dir_ / "Missing.xml", dir_ / "Damaged.xml", dir_ / "Damaged2.xml"}) {
    EXPECT_FALSE(translator_.LoadLanguage(file.string(), texts_.table)) << file;
    EXPECT_EQ(texts_.All(), before) << file;
    // The document of the last good file stays, so windows opened later still get translated.
    EXPECT_NE(translator_.FormElement("foMain"), nullptr) << file;
  }
}

TEST_F(TranslatorTest, FormElementUsesTheNameUpToTheFirstUnderscore) {
  // Before any file is loaded there is no document, so the lookup returns null.
  EXPECT_EQ(translator_.FormElement("foOptions"), nullptr);
  WriteAll(dir_ / "Test.xml",
           "<?xml version=\"1.0\"?>\r\n"
           "<Language>\r\n"
           " <foMain Caption=\"Main\">\r\n"
           " </foMain>\r\n"
           " <foOptions Caption=\"First\">\r\n"
           " </foOptions>\r\n"
           " <foOptions Caption=\"Second\">\r\n"
           " </foOptions>\r\n"
           "</Language>\r\n");
  ASSERT_TRUE(translator_.LoadLanguage((dir_ / "Test.xml").string(), texts_.table));
  // A fresh Texts holds the built-in texts, which the loaded table is compared against.
  EXPECT_EQ(texts_.All(), Texts().All()) << "a file without a message table changes no text";

  struct Case {
    const char* component;
    const char* caption;  // nullptr: no element
  };
  // The name is cut at the first underscore; of the two foOptions elements the first is returned;
  // foOption must match as a whole name; and _foOptions leaves an empty name that matches nothing.
  const std::vector<Case> cases = {
      {"foOptions", "First"},  {"foOptions_1", "First"}, {"foOptions_1_2", "First"},
      {"foMain", "Main"},      {"foAbout", nullptr},     {"foOption", nullptr},
      {"_foOptions", nullptr},
  };
  for (const Case& c : cases) {
    const TXuXmlElem* elem = translator_.FormElement(c.component);
    if (!c.caption) {
      EXPECT_EQ(elem, nullptr) << c.component;
      continue;
    }
    ASSERT_NE(elem, nullptr) << c.component;
    EXPECT_EQ(elem->Props().ReadString("Caption", ""), c.caption) << c.component;
  }
}

}  // namespace
