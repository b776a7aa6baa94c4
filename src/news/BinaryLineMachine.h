#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "news/BinaryHost.h"
#include "news/MimeDecoders.h"
#include "news/YencDecoder.h"

// Reads article bodies one after the other, finds where encoded files begin and end (uuencode,
// xxencode, yEnc, MIME attachments) and writes them decoded. The decoder and the open output carry
// over from one article to the next, which is how a file split over articles comes together.
// yEnc parts are written at their offsets and checked (sizes, part and file CRCs); any file
// that is not provably whole is reported incomplete with the reason. Worker thread; the host
// runs on the main thread.
class TBinaryLineMachine {
 public:
  explicit TBinaryLineMachine(TBinaryHost& host) : host_(host) {}
  ~TBinaryLineMachine();
  TBinaryLineMachine(const TBinaryLineMachine&) = delete;
  TBinaryLineMachine& operator=(const TBinaryLineMachine&) = delete;

  // One article body (CR LF lines, dot-stuffing undone). True when it held encoded data.
  bool Article(std::string_view body);
  // Part `part` of `count` of the list is not there: the file it belonged to is incomplete.
  void MissingArticle(int part, int count);
  // An article could not be read: what was being written cannot be whole.
  void DropCurrent(const std::string& reason);
  // The list is done: what is still open is closed and reported.
  void End();

  // Limits of outside input.
  static constexpr int64_t kMaxParts = 100000;
  static constexpr int64_t kMaxFileSize = 1LL << 40;

 private:
  enum class TDecoder { None, Uu, Xx, Yenc, Base64, QuotedPrintable, AsIs };

  struct TYencPart {
    int64_t Begin = 0;
    int64_t End = 0;  // exclusive
    uint32_t Crc = 0;
    bool Ended = false;
    std::string Problem;
  };

  void Line(std::string_view line);
  // Decodes the yEnc data lines from `at`; returns where the next control line starts.
  size_t YencData(std::string_view body, size_t at);
  void YencBegin(std::string_view line);
  void YencPart(std::string_view line);
  void YencEnd(std::string_view line);
  std::string YencVerdict() const;
  void MimeHeader(std::string_view line);
  void MimeHeadersDone();
  void Open(const std::string& rawName, TDecoder decoder);
  void Write(const std::string& bytes);
  void WriteAt(const char* data, size_t size, int64_t offset);
  void Close(const std::string& incomplete);

  TBinaryHost& host_;
  TDecoder decoder_ = TDecoder::None;
  int fd_ = -1;
  TBinaryResult out_;
  int64_t length_ = 0;  // the end of what was written
  std::string pendingMissing_;
  bool sawData_ = false;

  // uuencode: the first data line of the file is still to come (xxencode shows there).
  bool uuFirstLine_ = false;

  // yEnc: the binary being written and the part being read.
  std::string yName_;
  int64_t ySize_ = -1;
  int64_t yTotal_ = 0;
  std::optional<uint32_t> yCrc_;
  std::map<int64_t, TYencPart> yParts_;
  int64_t yPart_ = 0;  // 0: between parts
  int64_t yOffset_ = 0;
  TyEnc::TState yState_;
  uint32_t yRunningCrc_ = 0;

  // MIME: the boundary of the open multipart body, the part's headers while they are read.
  std::string boundary_;
  bool inHeaders_ = false;
  std::string header_;
  std::string mimeName_;
  std::string mimeEncoding_;
  TBase64Stream base64_;
  TQuotedPrintableStream quoted_;
  bool asIsBreak_ = false;
};
