#include "core/XuXml.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

namespace {

const std::string kHeader = "<?xml version=\"1.0\"?>\r\n";

// Everything an element holds, children included, as one comparable text.
std::string Describe(const TXuXmlElem& elem) {
  std::string out = "[" + elem.Name + "|" + elem.Value;
  for (int i = 0; i < elem.Props().Count(); ++i) {
    out += "|@" + elem.Props().Item(i).Name + "=" + elem.Props().Item(i).Value;
  }
  for (int i = 0; i < elem.Elems().Count(); ++i) out += Describe(elem.Elems().Item(i));
  return out + "]";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = testing::TempDir() + "xuxml.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category());
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(XuXmlWriterTest, WritesOneElementPerLineWithCrLfAndOneSpaceIndent) {
  TXuXml doc;
  TXuXmlElem& root = doc.Root();
  root.Name = "Options";
  root.Props().Add("v", "1");
  TXuXmlElem& list = root.Elems().Add("List");
  list.Value = "not written: the element has children";
  list.Elems().Add("Item").Props().Add("Value", "a b");
  list.Elems().AddValue("Text", "x");
  root.Elems().AddInt64("Num", -5);
  root.Elems().AddBool("On", true);
  root.Elems().AddBool("Off", false);
  root.Elems().Add("Empty");

  const std::string expected = kHeader +
                               "<Options v=\"1\">\r\n"
                               " <List>\r\n"
                               "  <Item Value=\"a b\"/>\r\n"
                               "  <Text>x</Text>\r\n"
                               " </List>\r\n"
                               " <Num>-5</Num>\r\n"
                               " <On>-1</On>\r\n"
                               " <Off>0</Off>\r\n"
                               " <Empty/>\r\n"
                               "</Options>\r\n";
  EXPECT_EQ(doc.SaveToString(), expected);
  std::ostringstream stream;
  doc.SaveToStream(stream);
  EXPECT_EQ(stream.str(), expected);
}

TEST(XuXmlRoundTripTest, TrickyValuesAreEscapedAndReadBackUnchanged) {
  struct Case {
    std::string value;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"'a<b & c'", "&#39;a&#60;b &#38; c&#39;"},
      {"\xE9t\xE9", "&#233;t&#233;"},
      {"\xE8", "&#232;"},
      {"\xFC und \xA9", "\xFC und \xA9"},
      {"say \"hi\" > x", "say &#34;hi&#34; &#62; x"},
      {"a;b", "a;b"},
      {"&1", "&#38;1"},
      {"&amp;", "&#38;amp;"},
      {"tab\there\r\nnext line", "tab\there\r\nnext line"},
      {"  padded  ", "  padded  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TXuXml doc;
    doc.Root().Name = "R";
    doc.Root().Elems().AddValue("V", c.value);
    doc.Root().Elems().Add("P").Props().Add("a", c.value);
    std::string text = doc.SaveToString();
    EXPECT_NE(text.find("<V>" + c.written + "</V>"), std::string::npos) << text;
    EXPECT_NE(text.find("<P a=\"" + c.written + "\"/>"), std::string::npos) << text;

    TXuXml back;
    back.LoadFromString(text);
    EXPECT_EQ(back.Root().Elems().ReadString("V", "missing"), c.value);
    ASSERT_NE(back.Root().Elems().Find("P"), nullptr);
    EXPECT_EQ(back.Root().Elems().Find("P")->Props().ReadString("a", "missing"), c.value);
  }
}

TEST(XuXmlReaderTest, DecodesReferencesInValuesAndAttributes) {
  struct Case {
    std::string raw;
    std::string decoded;
  };
  const std::vector<Case> cases = {
      {"&#65;", "A"},
      {"&#0065;", "A"},
      {"&#169;", ""},
      {"&#100;&#101;&#231;&#234;", "d"},
      {"&#232;&#233;", "\xE8\xE9"},
      {"&#0;", std::string(1, '\0')},
      {"x&#99999999999999999999999;y", "xy"},
      {"&LT;&gt;&Gt;", "<>>"},
      {"a;b", "a;b"},
      {"&1", "&1"},
      {"& b", "& b"},
      {"tail&", "tail&"},
      {"&#;", "&#;"},
      {"&;", "&;"},
      {"&#65", "&#65"},
      {"&#x41;", "&#x41;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    TXuXml doc;
    doc.LoadFromString(kHeader + "<R><V>" + c.raw + "</V><P a=\"" + c.raw + "\"/></R>");
    EXPECT_EQ(doc.Root().Elems().ReadString("V", "missing"), c.decoded);
    ASSERT_NE(doc.Root().Elems().Find("P"), nullptr);
    EXPECT_EQ(doc.Root().Elems().Find("P")->Props().ReadString("a", "missing"), c.decoded);
  }
}

TEST(XuXmlReaderTest, EmptyElementsReadEmptyAndAreWrittenSelfClosing) {
  TXuXml doc;
  doc.LoadFromString(kHeader + "<R><E/><F></F><G a=\"1\" /><H a=\"x/\"/></R>");
  const TXuXmlElems& elems = doc.Root().Elems();
  ASSERT_EQ(elems.Count(), 4);
  EXPECT_EQ(elems.ReadString("E", "missing"), "");
  EXPECT_EQ(elems.ReadString("F", "missing"), "");
  EXPECT_EQ(elems.Find("G")->Props().ReadString("a", "missing"), "1");
  EXPECT_EQ(elems.Find("H")->Props().ReadString("a", "missing"), "x/");
  EXPECT_EQ(doc.SaveToString(), kHeader +
                                    "<R>\r\n"
                                    " <E/>\r\n"
                                    " <F/>\r\n"
                                    " <G a=\"1\"/>\r\n"
                                    " <H a=\"x/\"/>\r\n"
                                    "</R>\r\n");
}

TEST(XuXmlReaderTest, SelfClosingRootReadsAsEmptyRootReplacingEarlierContent) {
  TXuXml written;
  written.Root().Name = "Options";
  ASSERT_EQ(written.SaveToString(), kHeader + "<Options/>\r\n");

  TXuXml doc;
  doc.Root().Name = "Old";
  doc.Root().Props().Add("stale", "1");
  doc.Root().Elems().AddValue("Stale", "1");
  std::istringstream stream(written.SaveToString());
  doc.LoadFromStream(stream);
  EXPECT_EQ(doc.Root().Name, "Options");
  EXPECT_EQ(doc.Root().Elems().Count(), 0);
  EXPECT_EQ(doc.Root().Props().Count(), 0);

  doc.LoadFromString(kHeader + "<List kind=\"x\"/>");
  EXPECT_EQ(doc.Root().Name, "List");
  EXPECT_EQ(doc.Root().Props().ReadString("kind", "missing"), "x");
}

TEST(XuXmlRoundTripTest, AttributeValuesWithSpacesEqualsAndSlashes) {
  const std::vector<std::string> values = {
      "with space", "a=b", "x/y", "ends/", "/", "a = b / c", " lead and trail ", "it's \"quoted\"",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    TXuXml doc;
    doc.Root().Name = "R";
    TXuXmlElem& leaf = doc.Root().Elems().Add("Leaf");
    leaf.Props().Add("k", "1");
    leaf.Props().Add("v", value);
    TXuXmlElem& parent = doc.Root().Elems().Add("Parent");
    parent.Props().Add("v", value);
    parent.Props().Add("k", "2");
    parent.Elems().Add("Child");

    TXuXml back;
    back.LoadFromString(doc.SaveToString());
    EXPECT_EQ(back.Root().Elems().Find("Leaf")->Props().ReadString("v", "missing"), value);
    EXPECT_EQ(back.Root().Elems().Find("Parent")->Props().ReadString("v", "missing"), value);
    EXPECT_EQ(back.SaveToString(), doc.SaveToString());
  }
}

TEST(XuXmlReaderTest, AcceptsSingleQuotesAndLineBreaksInStartTags) {
  TXuXml doc;
  doc.LoadFromString(kHeader + "<R><E a='x y' b=\"2\"/><F\r\nc=\"3\" d=\"4\"/></R>");
  EXPECT_EQ(Describe(doc.Root()), "[R|[E||@a=x y|@b=2][F||@c=3|@d=4]]");
}

TEST(XuXmlReaderTest, SkipsPrologOfDeclarationsAndComments) {
  TXuXml doc;
  doc.LoadFromString(kHeader +
                     "<!-- written by hand -->\r\n<!DOCTYPE Options>\r\n"
                     "<Options>\r\n <A>1</A>\r\n</Options>\r\n");
  EXPECT_EQ(doc.Root().Name, "Options");
  EXPECT_EQ(doc.Root().Elems().ReadInt64("A", 0), 1);
}

TEST(XuXmlReaderTest, StrayGreaterThanOutsideTagsDoesNotStall) {
  TXuXml doc;
  doc.LoadFromString(kHeader + "<R>\r\n > <A>1>2</A> > </R>");
  EXPECT_EQ(Describe(doc.Root()), "[R|[A|1>2]]");
}

TEST(XuXmlReaderTest, PrematureEndIsInvalid) {
  const std::vector<std::string> inputs = {
      "",
      kHeader,
      kHeader + "<!-- only a comment -->",
      kHeader + "<R>\r\n <A>1</A>\r\n <B x=\"",
      kHeader + "<R><A>1",
      kHeader + "<R><A>1</A>",
      kHeader + "<R><A>1</B></R>",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    TXuXml doc;
    try {
      doc.LoadFromString(input);
      ADD_FAILURE() << "no error";
    } catch (const EXuXmlInvalid& e) {
      EXPECT_STREQ(e.what(), "Invalid XML file");
    }
  }
}

// A document of `levels` nested elements, the root being the first.
std::string Nested(size_t levels, const std::string& innermost) {
  std::string text = kHeader;
  for (size_t i = 0; i < levels; ++i) text += "<E>";
  text += innermost;
  for (size_t i = 0; i < levels; ++i) text += "</E>";
  return text;
}

TEST(XuXmlReaderTest, RefusesDocumentsNestedDeeperThanTheLimit) {
  struct Case {
    size_t levels;
    std::string innermost;
    bool loads;
  };
  const std::vector<Case> cases = {
      {xuxml::kMaxDepth, "v", true},
      {xuxml::kMaxDepth - 1, "<S/>", true},
      {xuxml::kMaxDepth, "<S/>", false},
      {xuxml::kMaxDepth + 1, "v", false},
      {1000000, "v", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " " + c.innermost);
    TXuXml doc;
    try {
      doc.LoadFromString(Nested(c.levels, c.innermost));
      EXPECT_TRUE(c.loads);
    } catch (const EXuXmlInvalid& e) {
      EXPECT_FALSE(c.loads);
      EXPECT_STREQ(e.what(), "Invalid XML file: elements nested more than 1000 deep");
    }
  }
}

void AddChain(TXuXmlElem& top, int levels) {
  TXuXmlElem* elem = &top;
  for (int i = 0; i < levels; ++i) elem = &elem->Elems().Add("E");
}

// Built in code, past the reader's limit: deleting one entry, and releasing the document, free a
// million levels without a call per level.
TEST(XuXmlElemTest, FreesAVeryDeepTreeWithoutRecursing) {
  auto doc = std::make_unique<TXuXml>();
  AddChain(doc->Root(), 1000000);
  doc->Root().Elems().Delete(0);
  EXPECT_EQ(doc->Root().Elems().Count(), 0);
  AddChain(doc->Root(), 1000000);
  doc.reset();
}

TEST(XuXmlReaderTest, FailedLoadKeepsWhatWasReadBeforeTheFailure) {
  TXuXml doc;
  EXPECT_THROW(doc.LoadFromString(kHeader + "<R><A>1</A><B>2</C></R>"), EXuXmlInvalid);
  EXPECT_EQ(doc.Root().Elems().ReadString("A", "missing"), "1");
  EXPECT_EQ(doc.Root().Elems().ReadString("B", "missing"), "2");
}

TEST(XuXmlReaderTest, RaisesEventsInOrderOfElementEnds) {
  TXuXml doc;
  std::vector<std::string> events;
  doc.OnTagParsed = [&](TXuXml& sender, const std::string& tag) {
    EXPECT_EQ(&sender, &doc);
    events.push_back("tag " + tag);
  };
  doc.OnValueParsed = [&](TXuXml& sender, const std::string& name, const std::string& value) {
    EXPECT_EQ(&sender, &doc);
    events.push_back("value " + name + "=" + value);
  };
  doc.LoadFromString(kHeader + "<R><A>1</A><B x=\"1\"/><C><D/><E>x</E></C><F></F></R>");
  const std::vector<std::string> expected = {
      "value A=1", "tag B", "tag D", "value E=x", "value C=", "value F=",
  };
  EXPECT_EQ(events, expected);

  events.clear();
  doc.LoadFromString(kHeader + "<R/>");
  EXPECT_TRUE(events.empty());
}

TEST(XuXmlConvertTest, TextToBool) {
  struct Case {
    std::string text;
    std::optional<bool> result;  // none: conversion error
  };
  const std::vector<Case> cases = {
      {"-1", true},          {"0", false},
      {"1", true},           {"+2", true},
      {"-00", false},        {"TRUE", true},
      {"true", true},        {"False", false},
      {"fAlSe", false},      {"99999999999999999999", true},
      {"yes", std::nullopt}, {"", std::nullopt},
      {"1a", std::nullopt},  {" 1", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TXuXmlElems elems(nullptr);
    elems.AddValue("B", c.text);
    TXuXmlProps props;
    props.Add("B", c.text);
    if (c.result) {
      EXPECT_EQ(elems.ReadBool("B", !*c.result), *c.result);
      EXPECT_EQ(props.ReadBool("B", !*c.result), *c.result);
    } else {
      EXPECT_THROW(elems.ReadBool("B", true), EXuXmlConvert);
      EXPECT_THROW(props.ReadBool("B", true), EXuXmlConvert);
    }
  }
}

TEST(XuXmlConvertTest, TextToInt64) {
  struct Case {
    std::string text;
    int64_t result;
  };
  const std::vector<Case> cases = {
      {"123", 123},
      {"-42", -42},
      {"+7", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", -1},
      {"abc", -1},
      {"", -1},
      {"12a", -1},
      {" 12", -1},
      {"-", -1},
      {"+-7", -1},
      {"0x10", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TXuXmlElems elems(nullptr);
    elems.AddValue("N", c.text);
    TXuXmlProps props;
    props.Add("N", c.text);
    EXPECT_EQ(elems.ReadInt64("N", 99), c.result);
    EXPECT_EQ(props.ReadInt64("N", 99), c.result);
  }
}

TEST(XuXmlConvertTest, DefaultsApplyOnlyToAbsentEntries) {
  TXuXml doc;
  doc.LoadFromString(kHeader + "<R><UseRobin>yes</UseRobin><Port>abc</Port></R>");
  const TXuXmlElems& elems = doc.Root().Elems();
  EXPECT_THROW(elems.ReadBool("UseRobin", true), EXuXmlConvert);
  EXPECT_EQ(elems.ReadInt64("Port", 8080), -1);
  EXPECT_EQ(elems.ReadBool("Missing", true), true);
  EXPECT_EQ(elems.ReadInt64("Missing", 8080), 8080);
  EXPECT_EQ(elems.ReadString("Missing", "dflt"), "dflt");
  EXPECT_EQ(elems.Find("Missing"), nullptr);
}

TEST(XuXmlConvertTest, NumbersAndBooleansAreWrittenAsDecimalText) {
  TXuXmlProp prop("p", "");
  prop.SetBool(true);
  EXPECT_EQ(prop.Value, "-1");
  prop.SetBool(false);
  EXPECT_EQ(prop.Value, "0");
  prop.SetInt64(INT64_MIN);
  EXPECT_EQ(prop.Value, "-9223372036854775808");
  EXPECT_EQ(prop.AsInt64(), INT64_MIN);
  TXuXmlProps props;
  EXPECT_EQ(props.AddBool("b", true).Value, "-1");
  EXPECT_EQ(props.AddInt64("n", -3).Value, "-3");
}

TEST(XuXmlListTest, FindIsExactAndReturnsTheFirstMatch) {
  TXuXmlElems elems(nullptr);
  elems.AddValue("X", "1");
  elems.AddValue("x", "lower");
  elems.AddValue("X", "2");
  EXPECT_EQ(elems.Find("X"), &elems.Item(0));
  EXPECT_EQ(elems.ReadString("x", ""), "lower");
  EXPECT_EQ(elems.Find("X "), nullptr);

  TXuXmlProps props;
  props.Add("p", "1");
  props.Add("P", "upper");
  props.Add("p", "2");
  EXPECT_EQ(props.Find("p"), &props.Item(0));
  EXPECT_EQ(props.ReadString("P", ""), "upper");
}

TEST(XuXmlListTest, IndexesOutsideTheListThrow) {
  TXuXmlElem parent("Parent");
  TXuXmlElems& elems = parent.Elems();
  elems.AddValue("A", "1");
  elems.AddValue("B", "2");
  elems.AddValue("C", "3");
  EXPECT_EQ(elems.Item(1).Parent, &parent);
  EXPECT_THROW(elems.Item(-1), std::out_of_range);
  EXPECT_THROW(elems.Item(3), std::out_of_range);
  EXPECT_THROW(elems.Delete(3), std::out_of_range);
  EXPECT_THROW(parent.Props().Item(0), std::out_of_range);

  elems.Delete(1);
  ASSERT_EQ(elems.Count(), 2);
  EXPECT_EQ(elems.Item(0).Name, "A");
  EXPECT_EQ(elems.Item(1).Name, "C");
  elems.Clear();
  EXPECT_EQ(elems.Count(), 0);
}

// The list must never release an element inserted with AddElem: this one lives on the stack,
// so a wrong release would abort the test.
TEST(XuXmlListTest, AddElemLeavesOwnershipWithTheCreator) {
  TXuXmlElem keeper("Keeper");
  TXuXmlElem& kept = keeper.Elems().Add("Proxy");
  kept.Props().Add("Host", "h");
  kept.Elems().AddValue("Port", "8080");
  TXuXmlElem standalone("Sound");
  {
    TXuXml doc;
    doc.Root().Name = "Options";
    doc.Root().Elems().AddElem(kept);
    doc.Root().Elems().AddElem(standalone);
    EXPECT_EQ(&doc.Root().Elems().Item(0), &kept);
    EXPECT_EQ(kept.Parent, &keeper);
    EXPECT_EQ(standalone.Parent, nullptr);
    EXPECT_EQ(doc.SaveToString(), kHeader +
                                      "<Options>\r\n"
                                      " <Proxy Host=\"h\">\r\n"
                                      "  <Port>8080</Port>\r\n"
                                      " </Proxy>\r\n"
                                      " <Sound/>\r\n"
                                      "</Options>\r\n");
    doc.Root().Elems().Delete(1);
    doc.Root().Elems().Clear();
    doc.Root().Elems().AddElem(kept);
    doc.Root().Elems().AddElem(standalone);
  }
  ASSERT_EQ(keeper.Elems().Count(), 1);
  EXPECT_EQ(Describe(keeper.Elems().Item(0)), "[Proxy||@Host=h[Port|8080]]");
  EXPECT_EQ(standalone.Name, "Sound");
}

TEST(XuXmlElemTest, AssignMakesADeepIndependentCopy) {
  TXuXmlElem shared("Shared", "s");
  TXuXmlElem source("Source", "v");
  source.Props().Add("a", "1");
  TXuXmlElem& child = source.Elems().AddValue("Child", "c");
  child.Props().Add("b", "2");
  child.Elems().AddValue("Grand", "g");
  source.Elems().AddElem(shared);

  TXuXmlElem copy("Old", "old");
  copy.Props().Add("stale", "1");
  copy.Elems().Add("Stale");
  copy.Assign(&source);
  const std::string before = Describe(source);
  EXPECT_EQ(Describe(copy), before);
  EXPECT_EQ(copy.Elems().Item(0).Parent, &copy);
  EXPECT_NE(&copy.Elems().Item(1), &shared);

  child.Value = "changed";
  child.Elems().Item(0).Props().Add("new", "1");
  shared.Value = "changed";
  EXPECT_EQ(Describe(copy), before);

  copy.Assign(nullptr);
  EXPECT_EQ(Describe(copy), "[Source|v]");
}

TEST(XuXmlElemTest, AssignFromOwnDescendant) {
  TXuXmlElem elem("Top");
  TXuXmlElem& child = elem.Elems().AddValue("Child", "c");
  child.Elems().AddValue("Grand", "g");
  elem.Assign(&child);
  EXPECT_EQ(Describe(elem), "[Child|c[Grand|g]]");
  elem.Assign(&elem);
  EXPECT_EQ(Describe(elem), "[Child|c[Grand|g]]");
}

TEST(XuXmlFileTest, SaveReplacesTheFileAtomicallyAndLoadsBack) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "options.xml";
  std::ofstream(path) << std::string(10000, 'x');

  TXuXml doc;
  doc.Root().Name = "Options";
  doc.Root().Elems().AddValue("Name", "\xE9 & <b>");
  doc.SaveToFile(path.string());
  EXPECT_EQ(ReadFile(path), doc.SaveToString());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"options.xml"});

  TXuXml back;
  back.LoadFromFile(path.string());
  EXPECT_EQ(Describe(back.Root()), Describe(doc.Root()));

  TXuXml named;
  named.SetFileName(path.string());
  EXPECT_EQ(named.FileName(), path.string());
  EXPECT_EQ(Describe(named.Root()), Describe(doc.Root()));
}

TEST(XuXmlFileTest, MissingFileFailsWithItsName) {
  TempDir dir;
  const std::string path = (dir.path() / "missing.xml").string();
  TXuXml doc;
  try {
    doc.LoadFromFile(path);
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_THROW(doc.SetFileName(path), std::system_error);
  EXPECT_EQ(doc.FileName(), path);
}

}  // namespace
