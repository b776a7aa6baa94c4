/*
 * Turns NZB text into a TNzbFile by streaming it through an expat parser whose callbacks drive a
 * TNzbBuilder. TNzbParse owns the parser and the builder. It counts the bytes fed against
 * kMaxFileBytes and turns the builder's first fault, or expat's own error, into an ENzbError that
 * carries the line number. The builder tracks element depth: a file element at depth 2 opens an
 * entry, group and segment elements at depth 4 inside it collect text, and closing the file sorts
 * its segments and drops repeated numbers. Parse feeds a string in one call; Load feeds a file in
 * 64 KiB reads and then a final empty piece.
 */
#include "news/NzbFile.h"

#include <expat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/StrUtils.h"
#include "core/XuXml.h"

namespace {

// RFC 3977: a message-id is at most 250 octets.
constexpr size_t kMaxMessageId = 250;
// Cap on the text gathered for one group or segment element; more fails the parse.
constexpr size_t kMaxText = 64 * 1024;
// An NZB nests four levels; the parser's stack of open elements grows with every level.
constexpr int kMaxDepth = 32;
// Size of each read in Load, so at most this much of a file reaches expat per call.
constexpr size_t kReadChunk = 64 * 1024;

// Builds the entries while expat reads; the first fault stops the parser and is kept.
class TNzbBuilder {
 public:
  explicit TNzbBuilder(XML_Parser parser) : parser_(parser) {}

  TNzbFile result;
  // Empty while all is well; afterwards it holds only the first reason passed to Fail.
  std::string fault;

  static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<TNzbBuilder*>(self)->Start(LocalName(name), attributes);
  }
  static void OnEnd(void* self, const XML_Char* name) {
    static_cast<TNzbBuilder*>(self)->End(LocalName(name));
  }
  static void OnText(void* self, const XML_Char* text, int length) {
    auto* builder = static_cast<TNzbBuilder*>(self);
    // Text outside a group or segment, such as whitespace between elements, is dropped.
    if (!builder->collecting_) return;
    // One element's text may arrive in several calls, so the cap applies to their sum.
    if (builder->text_.size() + static_cast<size_t>(length) > kMaxText)
      return builder->Fail("text too long");
    builder->text_.append(text, static_cast<size_t>(length));
  }
  // Any entity declaration in the internal subset stops the parse, so no entity is ever expanded.
  static void OnEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<TNzbBuilder*>(self)->Fail("entity declarations are not accepted");
  }
  // Since the external DTD is never read, a reference to an entity it would define, say &foo;,
  // lands here and fails.
  static void OnSkippedEntity(void* self, const XML_Char* name, int) {
    static_cast<TNzbBuilder*>(self)->Fail("undefined entity &" + std::string(name) + ";");
  }

  void Fail(const std::string& why) {
    if (fault.empty()) fault = why;
    // XML_FALSE makes the stop final; XML_Parse then returns an error status, and Feed reports
    // this fault in its place.
    XML_StopParser(parser_, XML_FALSE);
  }

 private:
  // The namespace, when there is one, comes before a '|'.
  static std::string_view LocalName(const XML_Char* name) {
    std::string_view text(name);
    // The parser uses '|' as the namespace separator, so a name like "ns|file" gives "file", and a
    // name without a bar comes back whole.
    const size_t bar = text.rfind('|');
    return bar == std::string_view::npos ? text : text.substr(bar + 1);
  }

  static const char* Attribute(const XML_Char** attributes, std::string_view wanted) {
    // Expat passes name and value pairs ending with a null name; a namespaced attribute matches by
    // its local name.
    for (int i = 0; attributes[i]; i += 2) {
      if (LocalName(attributes[i]) == wanted) return attributes[i + 1];
    }
    return nullptr;
  }

  void Start(std::string_view name, const XML_Char** attributes) {
    // depth_ counts every open element, including ignored ones, so the level tests below stay
    // right.
    if (++depth_ > kMaxDepth)
      return Fail("elements nested more than " + std::to_string(kMaxDepth) + " deep");
    if (depth_ == 1) {
      if (name != "nzb") Fail("not an NZB file (root element <" + std::string(name) + ">)");
      return;
    }
    // Only a file directly under the root opens an entry; other depth-2 elements leave inFile_
    // false, so their children are skipped.
    if (depth_ == 2 && name == "file") {
      inFile_ = true;
      TNzbEntry entry;
      const char* subject = Attribute(attributes, "subject");
      const char* poster = Attribute(attributes, "poster");
      entry.Subject = subject ? subject : "";
      entry.Poster = poster ? poster : "";
      result.Files.push_back(std::move(entry));
      return;
    }
    if (!inFile_) return;
    // Groups and segments count only at depth 4 under a file; the name of the level between them
    // and the file is not checked.
    if (name == "group" && depth_ == 4) {
      collecting_ = true;
      text_.clear();
    } else if (name == "segment" && depth_ == 4) {
      const char* number = Attribute(attributes, "number");
      const char* bytes = Attribute(attributes, "bytes");
      // A missing number becomes -1 and fails the range test, as do 0 and anything above
      // kMaxSegments.
      const int64_t n = number ? xuxml::TextToInt64(number) : -1;
      if (n < 1 || n > static_cast<int64_t>(TNzbFile::kMaxSegments))
        return Fail("segment without a valid number in file " +
                    std::to_string(result.Files.size()));
      segment_ = {};
      segment_.Number = static_cast<int>(n);
      // A negative size is stored as 0, the same as a missing one.
      segment_.Bytes = bytes ? std::max<int64_t>(xuxml::TextToInt64(bytes), 0) : 0;
      collecting_ = true;
      text_.clear();
    }
  }

  void End(std::string_view name) {
    // Lowered first, so a closing file element leaves depth_ at 1.
    --depth_;
    if (depth_ == 1 && name == "file") {
      inFile_ = false;
      FinishFile(result.Files.back());
      return;
    }
    if (!collecting_) return;
    collecting_ = false;
    std::string text = Trim(text_);
    if (name == "group") {
      // A group that is empty after trimming is not listed.
      if (!text.empty()) result.Files.back().Groups.push_back(std::move(text));
      return;
    }
    // Brackets come off only as a pair: "<a@b>" becomes "a@b", while "<a@b" keeps its bracket and
    // is refused below.
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
      text = text.substr(1, text.size() - 2);
    // The id goes into a command line: nothing may end or split it.
    if (text.empty() || text.size() > kMaxMessageId ||
        text.find_first_of(" \t\r\n<>") != std::string::npos)
      return Fail("segment " + std::to_string(segment_.Number) + " has no valid message-id");
    segment_.MessageId = std::move(text);
    std::vector<TNzbSegment>& segments = result.Files.back().Segments;
    // Checked per file, so no entry grows past kMaxSegments segments.
    if (segments.size() >= TNzbFile::kMaxSegments) return Fail("too many segments");
    segments.push_back(std::move(segment_));
  }

  void FinishFile(TNzbEntry& entry) {
    std::vector<TNzbSegment>& segments = entry.Segments;
    // The entry being finished is the last one, so result.Files.size() is its 1-based position:
    // the third file reports "file 3".
    if (segments.empty())
      return Fail("file " + std::to_string(result.Files.size()) + " has no segments");
    // A number listed twice names one segment: the first listing holds.
    std::stable_sort(
        segments.begin(), segments.end(),
        [](const TNzbSegment& a, const TNzbSegment& b) { return a.Number < b.Number; });
    // After the stable sort, equal numbers stay in listing order and unique keeps the first of
    // each run: numbers 3, 1, 3 become 1, 3 with the first 3's message-id.
    segments.erase(std::unique(segments.begin(), segments.end(),
                               [](const TNzbSegment& a, const TNzbSegment& b) {
                                 return a.Number == b.Number;
                               }),
                   segments.end());
  }

  XML_Parser parser_;
  int depth_ = 0;
  bool inFile_ = false;
  // True between the start and end tags of a group or segment, the only time OnText keeps text.
  bool collecting_ = false;
  std::string text_;
  TNzbSegment segment_;
};

}  // namespace

// Takes the text between the first two double quotes: a subject of x "a.bin" yEnc gives a.bin,
// while a lone quote or "" gives an empty string.
std::string TNzbEntry::QuotedName() const {
  const size_t open = Subject.find('"');
  if (open == std::string::npos) return {};
  const size_t close = Subject.find('"', open + 1);
  if (close == std::string::npos || close == open + 1) return {};
  return Subject.substr(open + 1, close - open - 1);
}

namespace {

// Closes Load's descriptor however Load leaves, by return or by throw.
struct TFdCloser {
  int fd;
  ~TFdCloser() { close(fd); }
};

// One parse, fed the text piece by piece; the first fault throws with its line.
class TNzbParse {
 public:
  // parser_ is declared before builder_, so the handle exists when the builder receives it; a null
  // handle throws before the builder can use it.
  TNzbParse()
      : parser_(XML_ParserCreateNS(nullptr, '|'), &XML_ParserFree), builder_(parser_.get()) {
    if (!parser_) throw ENzbError("out of memory");
    XML_Parser parser = parser_.get();
    XML_SetUserData(parser, &builder_);
    // The DOCTYPE names an external DTD: it is never read.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetEntityDeclHandler(parser, &TNzbBuilder::OnEntityDecl);
    XML_SetSkippedEntityHandler(parser, &TNzbBuilder::OnSkippedEntity);
    XML_SetElementHandler(parser, &TNzbBuilder::OnStart, &TNzbBuilder::OnEnd);
    XML_SetCharacterDataHandler(parser, &TNzbBuilder::OnText);
  }

  void Feed(std::string_view text, bool last) {
    // The count spans all pieces and is checked before parsing. Staying within 64 MiB also keeps
    // the int cast of the size in range.
    bytes_ += text.size();
    if (bytes_ > static_cast<size_t>(TNzbFile::kMaxFileBytes))
      throw ENzbError("NZB file too large (over " + std::to_string(TNzbFile::kMaxFileBytes >> 20) +
                      " MiB)");
    const XML_Status status = XML_Parse(parser_.get(), text.data(), static_cast<int>(text.size()),
                                        last ? XML_TRUE : XML_FALSE);
    // The builder's fault is tested first, because stopping the parser also makes XML_Parse return
    // an error.
    if (!builder_.fault.empty()) throw ENzbError(builder_.fault + Line());
    if (status != XML_STATUS_OK)
      throw ENzbError(std::string(XML_ErrorString(XML_GetErrorCode(parser_.get()))) + Line());
  }

  TNzbFile Result() {
    // Meant for one call after the last Feed, since the result is moved out.
    if (builder_.result.Files.empty()) throw ENzbError("no files listed");
    return std::move(builder_.result);
  }

 private:
  std::string Line() const {
    return " (line " + std::to_string(XML_GetCurrentLineNumber(parser_.get())) + ")";
  }

  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser_;
  TNzbBuilder builder_;
  size_t bytes_ = 0;
};

}  // namespace

TNzbFile TNzbFile::Parse(std::string_view text) {
  TNzbParse parse;
  // The whole text goes in as the one and last piece, so an unclosed element is caught here.
  parse.Feed(text, true);
  return parse.Result();
}

// Read in pieces, so memory follows what the file holds, never the largest file allowed.
TNzbFile TNzbFile::Load(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ENzbError("cannot read " + path + ": " + std::strerror(errno));
  const TFdCloser closer{fd};
  TNzbParse parse;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ENzbError("cannot read " + path + ": " + std::strerror(errno));
    // At end of file got is 0; feeding that empty piece as the last one lets expat report a
    // document left unfinished.
    parse.Feed(std::string_view(chunk.data(), static_cast<size_t>(got)), got == 0);
    if (got == 0) return parse.Result();
  }
}
