/*
 * Runs one yEnc part through a small phase machine fed by pieces of the article that may break
 * anywhere. Header and trailer lines collect in line_ and go to Line, which moves Header to
 * WantPart or Data and Trailer to Done. Data bytes go straight to the raw TyEnc decoder into out_,
 * with state_ carried between pieces. Fail keeps only the first error and ends the machine, and
 * Finish then checks the decoded bytes against the trailer's size and CRC.
 */
#include "news/YencSegment.h"

#include <algorithm>
#include <cstring>

#include "news/Crc32.h"
#include "news/YencHeader.h"

namespace {

constexpr size_t kMaxControlLine = 4096;
// Text before "=ybegin" (a poster's note) is skipped, within reason.
constexpr size_t kMaxHeaderLines = 1000;

}  // namespace

// The decoding path stays fixed for the segment's life.
TYencSegment::TYencSegment() : path_(TyEnc::Chosen()) {}

void TYencSegment::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  phase_ = TPhase::Done;
}

void TYencSegment::Feed(const char* data, size_t size) {
  while (size > 0 && phase_ != TPhase::Done) {
    if (phase_ != TPhase::Data) {
      const void* newline = std::memchr(data, '\n', size);
      const size_t take =
          newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) + 1 : size;
      // The limit counts bytes gathered across pieces, so a line split over many pieces is capped
      // too.
      if (line_.size() + take > kMaxControlLine) return Fail("yEnc control line too long");
      line_.append(data, take);
      data += take;
      size -= take;
      // Without a newline the whole piece was line text, and the next Feed continues it.
      if (!newline) return;
      std::string_view text(line_);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
      // A control line never starts with ".": one there was added by dot-stuffing.
      if (!text.empty() && text.front() == '.') text.remove_prefix(1);
      Line(text);
      line_.clear();
      continue;
    }
    // The first byte of this piece settles the "=" held back from the previous piece.
    if (heldEquals_) {
      heldEquals_ = false;
      if (data[0] == 'y') {
        // "=y" never stands in yEnc data (no escaped byte encodes to "y"): the trailer begins.
        phase_ = TPhase::Trailer;
        // The trailer line is rebuilt from the held "=", and the loop then reads the rest of it as
        // a control line.
        line_ = "=";
        continue;
      }
      // Decoding the held "=" alone leaves state_.Escape set, so this piece's first kept byte
      // decodes as escaped.
      Decode("=", 1);
    }
    // The data ends where a control line ("=yend") begins.
    const void* control = memmem(data, size, "=y", 2);
    const size_t take =
        control ? static_cast<size_t>(static_cast<const char*>(control) - data) : size;
    // A trailing "=" is held back because the next piece may start with "y"; take still covers it,
    // so data moves past it.
    const bool held = !control && data[size - 1] == '=';
    Decode(data, take - (held ? 1 : 0));
    heldEquals_ = held;
    data += take;
    size -= take;
    if (control) phase_ = TPhase::Trailer;
  }
}

void TYencSegment::Decode(const char* data, size_t size) {
  if (size == 0) return;
  if (used_ + size > out_.size()) {
    // The buffer is sized by input bytes because TyEnc::Decode needs room for its whole input.
    // Input can exceed the decoded size, so the cap here is twice the part limit and the exact
    // limit is checked after decoding.
    if (used_ + size > static_cast<size_t>(kMaxPartBytes) * 2) return Fail("yEnc part too large");
    // For example, an empty buffer and 1000 bytes give 1000; then 1500 more give 2500, since
    // doubling yields only 2000.
    out_.resize(std::max(out_.size() * 2, used_ + size));
  }
  used_ += TyEnc::Decode(data, size, out_.data() + used_, state_, true, path_);
  if (used_ > static_cast<size_t>(kMaxPartBytes)) Fail("yEnc part too large");
}

void TYencSegment::Line(std::string_view line) {
  switch (phase_) {
    case TPhase::Header:
      if (line.starts_with("=ybegin ")) {
        name_ = TYencHeader::Name(line);
        fileSize_ = TYencHeader::Number(line, "size", INT64_MAX).value_or(-1);
        // Without a part field the article is a whole file: end_ takes its size and begin_ stays
        // 1, so Finish compares the decoded length with the file size.
        phase_ = TYencHeader::Field(line, "part") ? TPhase::WantPart : TPhase::Data;
        if (phase_ == TPhase::Data) end_ = fileSize_;
      } else if (++headerLines_ > kMaxHeaderLines) {
        Fail("no =ybegin line");
      }
      return;
    case TPhase::WantPart: {
      if (!line.starts_with("=ypart ")) return Fail("no =ypart line after =ybegin");
      const auto begin = TYencHeader::Number(line, "begin", INT64_MAX);
      const auto end = TYencHeader::Number(line, "end", INT64_MAX);
      // begin=1 end=9 gives a nine-byte part; requiring end - begin below kMaxPartBytes keeps a
      // part at most that many bytes.
      if (!begin || !end || *begin < 1 || *end < *begin || *end - *begin >= kMaxPartBytes)
        return Fail("invalid =ypart line");
      begin_ = *begin;
      end_ = *end;
      phase_ = TPhase::Data;
      out_.reserve(static_cast<size_t>(end_ - begin_ + 1));
      return;
    }
    case TPhase::Trailer:
      // Only the first trailer line is kept; once the phase is Done, Feed ignores anything after
      // it.
      trailer_ = line;
      phase_ = TPhase::Done;
      return;
    default:
      return;
  }
}

std::string TYencSegment::Finish() {
  if (!error_.empty()) return error_;
  if (phase_ == TPhase::Header || phase_ == TPhase::WantPart) return "no yEnc data";
  if (!trailer_.starts_with("=yend")) return "no =yend line: the part was cut off";
  crc_ = TCrc32::Update(0, out_.data(), used_);
  const auto size = TYencHeader::Number(trailer_, "size", INT64_MAX);
  if (size && *size != static_cast<int64_t>(used_))
    return "size " + std::to_string(used_) + " instead of " + std::to_string(*size);
  // end_ is still -1 only when neither =ypart nor a size on =ybegin gave one, and then this check
  // is skipped.
  if (end_ >= 0 && end_ - begin_ + 1 != static_cast<int64_t>(used_))
    return "part of " + std::to_string(used_) + " bytes for " + std::to_string(end_ - begin_ + 1);
  // A single part carries its CRC as crc32.
  const auto crc =
      TYencHeader::Crc(trailer_, "pcrc32")
          ? TYencHeader::Crc(trailer_, "pcrc32")
          : (TYencHeader::Field(trailer_, "part") ? std::nullopt
                                                  : TYencHeader::Crc(trailer_, "crc32"));
  // pcrc32 checks the part, and crc32 is used only when the trailer has no part field, so a
  // multi-part trailer without pcrc32 gets no CRC check.
  if (crc && *crc != crc_) return "CRC mismatch";
  return {};
}

// Returns the trailer's crc32 whatever the part count, and none before a trailer line was read.
std::optional<uint32_t> TYencSegment::FileCrc() const {
  return TYencHeader::Crc(trailer_, "crc32");
}
