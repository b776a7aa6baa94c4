#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "news/YencDecoder.h"

// One yEnc article of a posted file as it comes off the wire (dot-stuffing in place, in pieces
// that end anywhere): the control lines are read, the data decoded by the raw decoder as it
// arrives, and the part checked against its trailer.
class TYencSegment {
 public:
  // The largest part accepted: its decoded bytes are held until the part ends.
  static constexpr int64_t kMaxPartBytes = 64 << 20;

  TYencSegment();
  void Feed(const char* data, size_t size);
  // After the last piece: checks size and CRC. The reason the part cannot be used, or empty.
  std::string Finish();

  const std::string& Name() const { return name_; }
  int64_t FileSize() const { return fileSize_; }
  // Where the part's bytes go in the file (from =ypart begin, 1 up on the wire).
  int64_t Offset() const { return begin_ - 1; }
  const uint8_t* Data() const { return out_.data(); }
  size_t Size() const { return used_; }
  uint32_t Crc() const { return crc_; }
  // The whole file's CRC when the trailer gives it (crc32).
  std::optional<uint32_t> FileCrc() const;

 private:
  enum class TPhase { Header, WantPart, Data, Trailer, Done };

  void Line(std::string_view line);
  void Decode(const char* data, size_t size);
  void Fail(const std::string& why);

  TPhase phase_ = TPhase::Header;
  std::string line_;
  size_t headerLines_ = 0;
  std::string error_;
  std::string name_;
  int64_t fileSize_ = -1;
  int64_t begin_ = 1;
  int64_t end_ = -1;
  std::string trailer_;
  // An "=" ended the last piece: the next one tells whether a control line starts there.
  bool heldEquals_ = false;
  TyEnc::TState state_;
  TyEnc::TPath path_;
  std::vector<uint8_t> out_;
  size_t used_ = 0;
  uint32_t crc_ = 0;
};
