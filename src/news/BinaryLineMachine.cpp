/*
 * Decodes files embedded in a stream of article bodies with a state machine driven by the current
 * decoder. Article splits a body into lines, but yEnc data between control lines goes to YencData
 * as one block. Line dispatches to the uu/xx, MIME or yEnc handling, or, with no decoder, looks
 * for a file start. Open gets an output from the host, WriteAt writes at offsets and tracks the
 * furthest byte, and Close returns the result with any reason it is incomplete. yEnc parts keep
 * their ranges and CRCs so YencVerdict can judge the whole file.
 */
#include "news/BinaryLineMachine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/StrUtils.h"
#include "engine/ClassUtils.h"
#include "news/BinaryOutputPath.h"
#include "news/Crc32.h"
#include "news/UuDecoder.h"
#include "news/YencHeader.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "begin 644 name", any octal mode.
bool UuBegin(std::string_view line, std::string& name) {
  if (!StartsWith(line, "begin ")) return false;
  size_t at = 6;
  const size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '7') ++at;
  // The line needs at least one octal digit, a space and a non-empty name. "begin 644 a.bin" gives
  // "a.bin", while "begin 644" or "begin x" is not a start.
  if (at == digits || at >= line.size() || line[at] != ' ') return false;
  name = Trim(line.substr(at + 1));
  return !name.empty();
}

// A parameter of a MIME header ("name", "filename"), quoted or not.
std::string Parameter(const std::string& header, const std::string& key) {
  const std::string lower = LowerCase(header);
  // The key is found in a lowercased copy, and the value is read from the original at the same
  // offset, so the name keeps its case.
  for (size_t at = lower.find(key + "="); at != std::string::npos;
       at = lower.find(key + "=", at + 1)) {
    // "name=" inside "filename=" is not the name parameter.
    if (at > 0 && std::isalpha(static_cast<unsigned char>(lower[at - 1]))) continue;
    size_t begin = at + key.size() + 1;
    // A quoted value runs to the next quote or to the end of the header; an unquoted one runs to
    // the next ';'. For example, name="a b.zip"; x gives "a b.zip".
    if (begin < header.size() && header[begin] == '"') {
      const size_t end = header.find('"', begin + 1);
      return header.substr(begin + 1, (end == std::string::npos ? header.size() : end) - begin - 1);
    }
    const size_t end = std::min(header.find(';', begin), header.size());
    return Trim(header.substr(begin, end - begin));
  }
  return {};
}

}  // namespace

TBinaryLineMachine::~TBinaryLineMachine() {
  // An output still open here is closed without being reported to the host.
  if (fd_ >= 0) ::close(fd_);
}

bool TBinaryLineMachine::Article(std::string_view body) {
  // This is reset for each body; Line, YencData and Open set it when they see data or a file
  // start.
  sawData_ = false;
  size_t at = 0;
  while (at < body.size()) {
    // Inside a yEnc part, everything up to the next line starting with "=y" is data and goes to
    // the decoder as one block, line breaks included.
    if (decoder_ == TDecoder::Yenc && yPart_ != 0 && !StartsWith(body.substr(at), "=y")) {
      at = YencData(body, at);
      continue;
    }
    // A body without a final line feed still yields its last line, and at then passes the end,
    // which stops the loop.
    const size_t eol = std::min(body.find('\n', at), body.size());
    std::string_view line = body.substr(at, eol - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = eol + 1;
    Line(line);
  }
  return sawData_;
}

void TBinaryLineMachine::MissingArticle(int part, int count) {
  // Only the first missing part is kept, and Close reports it in place of any other reason.
  if (pendingMissing_.empty())
    pendingMissing_ = "part " + std::to_string(part) + " of " + std::to_string(count) + " missing";
}

void TBinaryLineMachine::DropCurrent(const std::string& reason) {
  // The decoder is cleared even when no output is open, so the next body starts by looking for a
  // file.
  if (fd_ >= 0) Close(reason);
  decoder_ = TDecoder::None;
}

void TBinaryLineMachine::End() {
  if (fd_ < 0) return;
  switch (decoder_) {
    case TDecoder::Yenc:
      // A yEnc file still open at the end of the list is judged over all its parts.
      Close(YencVerdict());
      break;
    case TDecoder::Uu:
    case TDecoder::Xx:
      Close("ends before \"end\"");
      break;
    default:
      // Without a boundary the data ends with the body.
      Close(boundary_.empty() ? "" : "ends before its boundary");
  }
}

void TBinaryLineMachine::Line(std::string_view line) {
  // Any line read while a decoder is active counts as data, control lines included.
  if (decoder_ != TDecoder::None) sawData_ = true;
  switch (decoder_) {
    case TDecoder::Yenc:
      if (StartsWith(line, "=yend")) return YencEnd(line);
      if (StartsWith(line, "=ybegin")) return YencBegin(line);
      if (StartsWith(line, "=ypart")) return YencPart(line);
      if (StartsWith(line, "=y")) return;
      break;  // text between parts (data lines go to YencData): another file may begin
    case TDecoder::Uu:
    case TDecoder::Xx: {
      const std::string_view trimmed = TrimEnd(line);
      // A line reading "end" closes the file as complete, and blank lines are skipped.
      if (trimmed == "end") return Close("");
      if (trimmed.empty()) return;
      // A full 45-byte data line starts with 'h' in xxencode where uuencode uses 'M', so an 'h' on
      // the first data line switches to the xx table.
      if (uuFirstLine_ && decoder_ == TDecoder::Uu && trimmed[0] == 'h') decoder_ = TDecoder::Xx;
      uuFirstLine_ = false;
      std::string bytes;
      if (TUuDecoder::DecodeLine(
              trimmed, decoder_ == TDecoder::Xx ? TUuDecoder::TTable::Xx : TUuDecoder::TTable::Uu,
              bytes)) {
        // Lines that do not decode are dropped.
        Write(bytes);
      }
      return;
    }
    case TDecoder::Base64:
    case TDecoder::QuotedPrintable:
    case TDecoder::AsIs: {
      // Without a boundary, a line starting with "---" ends the part. With one, "--boundary" ends
      // the part and "--boundary--" ends the whole multipart body.
      const bool atBoundary =
          boundary_.empty() ? StartsWith(line, "---") : StartsWith(line, "--" + boundary_);
      if (atBoundary) {
        const bool last = !boundary_.empty() && StartsWith(line, "--" + boundary_ + "--");
        Close("");
        if (last) boundary_.clear();
        // An inner boundary is followed by the next part's headers. After the closing one, the
        // machine goes back to looking for a file start.
        inHeaders_ = !boundary_.empty() && !last;
        header_.clear();
        mimeName_.clear();
        mimeEncoding_.clear();
        return;
      }
      std::string bytes;
      if (decoder_ == TDecoder::Base64) {
        base64_.Add(line, bytes);
      } else if (decoder_ == TDecoder::QuotedPrintable) {
        quoted_.Add(line, bytes);
      } else {
        // The break is written before every line except the first, so as-is data regains the
        // breaks between lines but none after the last.
        if (asIsBreak_) bytes += '\n';
        asIsBreak_ = true;
        bytes += line;
      }
      Write(bytes);
      return;
    }
    case TDecoder::None:
      break;
  }
  // With no decoder, MIME part headers are taken first; then uu, yEnc and MIME starts are looked
  // for in that order.
  if (inHeaders_) return MimeHeader(line);
  std::string name;
  if (UuBegin(line, name)) {
    Open(name, TDecoder::Uu);
    uuFirstLine_ = true;
    return;
  }
  const std::string trimmed = Trim(line);
  const std::string lower = LowerCase(trimmed);
  // The yEnc start is matched without regard to case on the trimmed line, but the original line is
  // parsed.
  if (StartsWith(lower, "=ybegin")) return YencBegin(line);
  // "--abc" sets the boundary to "abc" and opens its headers. "--abc--" gives "abc--", which ends
  // in "--" and clears the boundary instead.
  if (trimmed.size() > 2 && StartsWith(trimmed, "--") && trimmed.find(' ') == std::string::npos) {
    // A boundary: the part's headers follow.
    boundary_ = trimmed.substr(2);
    if (boundary_.size() > 2 && boundary_.ends_with("--")) {
      boundary_.clear();
      return;
    }
    inHeaders_ = true;
    header_.clear();
    mimeName_.clear();
    mimeEncoding_.clear();
    return;
  }
  // This matches on the lowercased line so "Content-Type:" counts, and that line becomes the first
  // header read.
  if (StartsWith(lower, "content-")) {
    // Part headers without a boundary before them: the data then ends at a "---" line.
    boundary_.clear();
    inHeaders_ = true;
    header_.clear();
    mimeName_.clear();
    mimeEncoding_.clear();
    MimeHeader(line);
  }
}

// ---------------------------------------------------------------- MIME

void TBinaryLineMachine::MimeHeader(std::string_view line) {
  // Interprets the header gathered so far and clears it. A Content-Disposition filename overrides
  // any name, while a Content-Type name only fills an empty one.
  auto take = [this] {
    const std::string lower = LowerCase(header_);
    if (StartsWith(lower, "content-disposition:")) {
      const std::string file = Parameter(header_, "filename");
      if (!file.empty()) mimeName_ = file;
    } else if (StartsWith(lower, "content-type:")) {
      const std::string name = Parameter(header_, "name");
      if (!name.empty() && mimeName_.empty()) mimeName_ = name;
    } else if (StartsWith(lower, "content-transfer-encoding:")) {
      // 26 is the length of "content-transfer-encoding:", so the value follows.
      mimeEncoding_ = LowerCase(Trim(header_.substr(26)));
    }
    header_.clear();
  };
  // A blank line ends the headers. A part with a file name opens an output, and any encoding other
  // than base64 or quoted-printable is copied as is.
  if (Trim(line).empty()) {
    take();
    inHeaders_ = false;
    if (mimeName_.empty()) return;  // a text part: nothing to save
    const TDecoder decoder = mimeEncoding_ == "base64"             ? TDecoder::Base64
                             : mimeEncoding_ == "quoted-printable" ? TDecoder::QuotedPrintable
                                                                   : TDecoder::AsIs;
    Open(mimeName_, decoder);
    // The decoder streams are reset after Open, so no state from an earlier part carries into this
    // file.
    base64_ = {};
    quoted_ = {};
    asIsBreak_ = false;
    return;
  }
  // Folded lines are joined with one space. A line with neither a leading blank nor a colon ends
  // header reading without opening anything.
  if ((line[0] == ' ' || line[0] == '\t') && !header_.empty()) {
    header_ += " " + Trim(line);
  } else if (line.find(':') != std::string_view::npos && line[0] != ' ' && line[0] != '\t') {
    take();
    header_ = std::string(line);
  } else {
    inHeaders_ = false;  // not headers after all
  }
  // A header that grows past 64 KiB stops header reading.
  if (header_.size() > 64 * 1024) inHeaders_ = false;
}

// ---------------------------------------------------------------- yEnc

void TBinaryLineMachine::YencBegin(std::string_view line) {
  // A missing part or total gives nullopt, and a missing size gives -1 for unknown.
  const std::string raw = TYencHeader::Name(line);
  const std::optional<int64_t> part = TYencHeader::Number(line, "part", kMaxParts);
  const std::optional<int64_t> total = TYencHeader::Number(line, "total", kMaxParts);
  const int64_t size = TYencHeader::Number(line, "size", kMaxFileSize).value_or(-1);
  // A =ybegin continues the open file only with the same cleaned name, size and total and a part
  // number. Otherwise Open closes the old file with its verdict and starts a new one.
  const bool same = fd_ >= 0 && decoder_ == TDecoder::Yenc &&
                    TBinaryOutputPath::CleanName(raw) == out_.Name && size == ySize_ &&
                    total.value_or(0) == yTotal_ && part.has_value();
  if (!same) {
    Open(raw, TDecoder::Yenc);
    if (fd_ < 0) return;
    ySize_ = size;
    yTotal_ = total.value_or(0);
  }
  // Without a part number, the file is part 1 covering the whole declared size, and data starts at
  // offset 0 with no =ypart line.
  yPart_ = part.value_or(1);
  yState_ = {};
  yRunningCrc_ = 0;
  yOffset_ = -1;
  if (yParts_.count(yPart_)) {
    // A second copy of a part read already: the first one stands.
    yPart_ = -1;
    return;
  }
  // operator[] creates the entry that the data and =yend lines fill.
  TYencPart& entry = yParts_[yPart_];
  if (!part) {
    entry.Begin = 0;
    entry.End = size >= 0 ? size : kMaxFileSize;
    yOffset_ = 0;
  }
}

void TBinaryLineMachine::YencPart(std::string_view line) {
  // This is ignored between parts and during a skipped copy (yPart_ -1).
  if (yPart_ <= 0) return;
  TYencPart& entry = yParts_[yPart_];
  const std::optional<int64_t> begin = TYencHeader::Number(line, "begin", kMaxFileSize);
  const std::optional<int64_t> end = TYencHeader::Number(line, "end", kMaxFileSize);
  // begin is 1-based and end is inclusive; they are stored 0-based with End exclusive. For
  // example, begin=1 end=640000 gives [0, 640000), and end = begin-1 is an empty part.
  if (!begin || !end || *begin < 1 || *end < *begin - 1 || (ySize_ >= 0 && *end > ySize_)) {
    entry.Problem = "part " + std::to_string(yPart_) + " has a bad =ypart line";
    return;
  }
  entry.Begin = *begin - 1;
  entry.End = *end;
  yOffset_ = entry.Begin;
}

size_t TBinaryLineMachine::YencData(std::string_view body, size_t at) {
  // The block runs through the line feed before the next "=y" line; without one it runs to the end
  // of the body.
  const size_t next = body.find("\n=y", at);
  const size_t end = next == std::string_view::npos ? body.size() : next + 1;
  sawData_ = true;
  // A skipped copy still marks the body as holding data.
  if (yPart_ <= 0) return end;  // a copy of a part read already
  std::string decoded(end - at, '\0');
  const size_t n = TyEnc::Decode(body.data() + at, end - at,
                                 reinterpret_cast<uint8_t*>(decoded.data()), yState_);
  // The part CRC covers every decoded byte, including any that overran the part and were not
  // written.
  yRunningCrc_ = TCrc32::Update(yRunningCrc_, decoded.data(), n);
  TYencPart& entry = yParts_[yPart_];
  // Without =ypart a part has no offset: its data is checked but not written, and yOffset_ stays
  // -1.
  if (yOffset_ < 0) {
    if (entry.Problem.empty())
      entry.Problem = "part " + std::to_string(yPart_) + " has no =ypart line";
    return end;
  }
  // Never past what the part declared. After a gap (a part that never came) only inside the
  // size the file declared, so the parts around a hole stay in place and a bad header writes no
  // sparse file.
  int64_t room = entry.End - yOffset_;
  if (static_cast<int64_t>(n) > room && entry.Problem.empty())
    entry.Problem = "part " + std::to_string(yPart_) + " larger than declared";
  // Only what fits before End is written. For example, offset 100, End 150 and n 80 write 50 bytes
  // and record the overrun.
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(n), std::max<int64_t>(room, 0));
  // For example, with size 1000 declared and 400 bytes written, a part at [600, 800) is written
  // only because 800 <= 1000.
  if (count > 0 && (yOffset_ <= length_ || (ySize_ >= 0 && entry.End <= ySize_)))
    WriteAt(decoded.data(), static_cast<size_t>(count), yOffset_);
  // The offset advances by every decoded byte, so YencEnd's size check sees the real decoded
  // count.
  yOffset_ += static_cast<int64_t>(n);
  return end;
}

void TBinaryLineMachine::YencEnd(std::string_view line) {
  // A stray =yend between parts is ignored, and after a skipped copy it only returns to between
  // parts.
  if (yPart_ == 0) return;
  if (yPart_ < 0) {
    yPart_ = 0;
    return;
  }
  TYencPart& entry = yParts_[yPart_];
  entry.Ended = true;
  entry.Crc = yRunningCrc_;
  const std::string which = yTotal_ > 0 ? "part " + std::to_string(yPart_) + " " : "";
  // The decoded count comes from how far the offset moved, and is 0 when the part had no =ypart
  // line.
  const int64_t decoded = yOffset_ < 0 ? 0 : yOffset_ - entry.Begin;
  const std::optional<int64_t> size = TYencHeader::Number(line, "size", kMaxFileSize);
  // The first problem found wins. The size is checked against both the trailer's size and the
  // range =ypart declared.
  if (entry.Problem.empty() && ((size && *size != decoded) || decoded != entry.End - entry.Begin))
    entry.Problem = which + "size mismatch";
  const std::optional<uint32_t> pcrc = TYencHeader::Crc(line, "pcrc32");
  if (entry.Problem.empty() && pcrc && *pcrc != yRunningCrc_)
    entry.Problem = which + "CRC32 mismatch";
  // The whole-file crc32 comes from the first =yend that carries one.
  if (!yCrc_) yCrc_ = TYencHeader::Crc(line, "crc32");
  yPart_ = 0;
}

std::string TBinaryLineMachine::YencVerdict() const {
  const int64_t total = std::max<int64_t>(yTotal_, 1);
  // With no total, a single part 1 is expected. Missing parts are reported first, then, in
  // part-number order, an unfinished part or its problem.
  for (int64_t k = 1; k <= total; ++k) {
    if (!yParts_.count(k))
      return "part " + std::to_string(k) + " of " + std::to_string(total) + " missing";
  }
  for (const auto& [number, part] : yParts_) {
    const std::string which = yTotal_ > 0 ? "part " + std::to_string(number) + " " : "";
    if (!part.Ended) return which + "ends before =yend";
    if (!part.Problem.empty()) return part.Problem;
  }
  // Parts ordered by offset must tile [0, covered) without gap or overlap, and their CRCs combine
  // in that order. For example, [0,500) and [600,900) give "bytes 501 to 600 missing".
  std::map<int64_t, const TYencPart*> byOffset;
  for (const auto& [number, part] : yParts_) byOffset[part.Begin] = &part;
  int64_t covered = 0;
  uint32_t crc = 0;
  for (const auto& [begin, part] : byOffset) {
    if (begin != covered)
      return begin > covered ? "bytes " + std::to_string(covered + 1) + " to " +
                                   std::to_string(begin) + " missing"
                             : "parts overlap";
    crc = TCrc32::Combine(crc, part->Crc, static_cast<uint64_t>(part->End - part->Begin));
    covered = part->End;
  }
  // The covered size must then equal the declared size and what was actually written.
  if (ySize_ >= 0 && covered != ySize_)
    return "size " + std::to_string(covered) + ", " + std::to_string(ySize_) + " declared";
  if (length_ != covered) return "size " + std::to_string(length_) + " written";
  if (yCrc_ && *yCrc_ != crc) return "CRC32 mismatch";
  return "";
}

// ---------------------------------------------------------------- outputs

void TBinaryLineMachine::Open(const std::string& rawName, TDecoder decoder) {
  if (fd_ >= 0) {
    // Another file begins: the one open did not end properly.
    Close(decoder_ == TDecoder::Yenc ? YencVerdict() : "cut off by the next file");
  }
  // Opening counts as data, so the body that starts a file reports that it held some.
  sawData_ = true;
  out_ = {};
  out_.Name = TBinaryOutputPath::CleanName(rawName);
  length_ = 0;
  // All per-file yEnc state is reset here, and YencBegin sets the size and total after Open
  // returns.
  yParts_.clear();
  yCrc_.reset();
  yPart_ = 0;
  out_.Path = host_.OpenOutput(out_.Name);
  // The host has created the file. It is opened write-only, without following a symbolic link in
  // its place, and failure throws with the path.
  fd_ = ::open(out_.Path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), out_.Path);
  // decoder_ is set only once the output is open.
  decoder_ = decoder;
}

void TBinaryLineMachine::Write(const std::string& bytes) {
  // Line-based decoders append at the end of what was written.
  if (!bytes.empty()) WriteAt(bytes.data(), bytes.size(), length_);
}

void TBinaryLineMachine::WriteAt(const char* data, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, data, size, offset);
    // An interrupted write is retried, and a zero-byte write throws like an error, so the loop
    // always moves forward or stops.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::system_error(errno, std::generic_category(), out_.Path);
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
    // length_ is the furthest byte written, not a sum, so yEnc parts written out of order still
    // give the file's end.
    length_ = std::max(length_, offset);
  }
}

void TBinaryLineMachine::Close(const std::string& incomplete) {
  // State is cleared before closing and calling the host, so the machine is between files even if
  // Finished throws.
  const int fd = fd_;
  fd_ = -1;
  decoder_ = TDecoder::None;
  yPart_ = 0;
  out_.Incomplete = !pendingMissing_.empty() ? pendingMissing_ : incomplete;
  pendingMissing_.clear();
  // A close error marks the file only when it has no other reason already.
  if (::close(fd) != 0 && out_.Incomplete.empty()) out_.Incomplete = "cannot write the file";
  out_.Size = length_;
  host_.Finished(out_);
}
