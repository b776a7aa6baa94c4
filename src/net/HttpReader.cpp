/*
 * Reads HTTP reply lines and bodies from a socket through one reusable buffer, where pos_ marks
 * the next unread byte and end_ the end of valid data. Fill refills only once the buffer is used
 * up, and it shortens each read's timeout to deadline_, so a whole header phase can be bounded.
 * ReadLine, the body readers and ReadDotBlock all draw from the same buffer, so bytes read past
 * one item stay there for the next call.
 */
#include "net/HttpReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "net/NetError.h"
#include "net/NetLimits.h"
#include "net/TcpSocket.h"

namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// The chunk size at the start of a chunk line; extensions after ";" are ignored.
uint64_t ChunkSize(const std::string& line) {
  uint64_t size = 0;
  size_t digits = 0;
  for (char c : line) {
    int value;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (c >= 'a' && c <= 'f')
      value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    else
      break;
    // At most 15 hex digits, so the size stays below 16^15 = 2^60 and size * 16 cannot overflow; a
    // 16th digit makes the line invalid.
    if (++digits > 15) break;
    size = size * 16 + static_cast<uint64_t>(value);
  }
  if (digits == 0 || digits > 15) throw ENetError("invalid chunked reply");
  return size;
}

}  // namespace

void THttpReader::Reset(size_t bufferSize) {
  // At least one byte, so every Fill asks the socket for something.
  buffer_.resize(std::max<size_t>(bufferSize, 1));
  pos_ = end_ = 0;
  received_ = 0;
  deadline_ = platform::Deadline::max();
}

platform::Deadline THttpReader::HeadDeadline(int timeoutMs) {
  if (timeoutMs <= 0) return platform::Deadline::max();
  return std::chrono::steady_clock::now() +
         std::chrono::milliseconds(timeoutMs) * netlimits::kHeadTimeoutsPerReply;
}

size_t THttpReader::Fill(size_t limit, int timeoutMs) {
  // Only called when everything buffered has been used, so the whole buffer is free.
  pos_ = end_ = 0;
  bool capped = false;
  if (deadline_ != platform::Deadline::max()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline_ - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) throw ENetError("reply timed out");
    // With a deadline set, the read waits for whichever comes sooner: 20000 ms asked with 5000 ms
    // left waits 5000 ms, and a timeout of 0 (forever) also becomes the time left.
    capped = timeoutMs <= 0 || left < timeoutMs;
    if (capped) timeoutMs = static_cast<int>(left);
  }
  try {
    end_ = socket_.Read(buffer_.data(), std::min(buffer_.size(), limit), timeoutMs);
  } catch (const EConnectionClosed&) {
    throw;
  } catch (const ENetError&) {
    // A failure on a shortened read is reported as the reply's overall timeout rather than the
    // socket's own error.
    if (capped) throw ENetError("reply timed out");
    throw;
  }
  received_ += end_;
  return end_;
}

void THttpReader::FillOrThrow(size_t limit, int timeoutMs) {
  if (Fill(limit, timeoutMs) == 0) throw EConnectionClosed();
}

size_t THttpReader::Deliver(uint64_t limit, const THttpSink& sink) {
  size_t size = static_cast<size_t>(std::min<uint64_t>(Buffered(), limit));
  if (size == 0) return 0;
  const char* data = buffer_.data() + pos_;
  // The position moves before the sink runs, so the bytes count as consumed even if the sink
  // throws.
  pos_ += size;
  sink(data, size);
  return size;
}

std::string THttpReader::ReadLine(int timeoutMs) {
  std::string line;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const void* newline = std::memchr(start, '\n', Buffered());
    if (newline) {
      const char* lineEnd = static_cast<const char*>(newline);
      line.append(start, lineEnd);
      pos_ = static_cast<size_t>(lineEnd - buffer_.data()) + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.append(start, Buffered());
    pos_ = end_;
    if (line.size() > netlimits::kMaxLine) throw ENetError("invalid reply: line too long");
    FillOrThrow(kNoLimit, timeoutMs);
  }
}

void THttpReader::ReadCounted(int64_t length, const THttpSink& sink, int timeoutMs) {
  uint64_t left = static_cast<uint64_t>(std::max<int64_t>(length, 0));
  while (left > 0) {
    // Never past the body's end: the next reply on this connection starts there.
    if (Buffered() == 0)
      FillOrThrow(static_cast<size_t>(std::min<uint64_t>(left, kNoLimit)), timeoutMs);
    left -= Deliver(left, sink);
  }
}

void THttpReader::ReadChunked(const THttpSink& sink, int timeoutMs) {
  for (;;) {
    uint64_t left = ChunkSize(ReadLine(timeoutMs));
    if (left == 0) break;
    while (left > 0) {
      if (Buffered() == 0) FillOrThrow(kNoLimit, timeoutMs);
      left -= Deliver(left, sink);
    }
    if (!ReadLine(timeoutMs).empty()) throw ENetError("invalid chunked reply");
  }
  // Trailer headers; nothing in them is used.
  deadline_ = HeadDeadline(timeoutMs);
  ReadHeaderBlock([](const std::string&) {}, timeoutMs);
  deadline_ = platform::Deadline::max();
}

void THttpReader::ReadHeaderBlock(const std::function<void(const std::string& line)>& onLine,
                                  int timeoutMs) {
  size_t lines = 0, bytes = 0;
  for (std::string line = ReadLine(timeoutMs); !line.empty(); line = ReadLine(timeoutMs)) {
    bytes += line.size();
    // The counts leave out line ends; going over either limit ends the reply with an error.
    if (++lines > netlimits::kMaxHeaderLines || bytes > netlimits::kMaxHeaderBytes)
      throw ENetError("invalid reply: header too large");
    onLine(line);
  }
}

void THttpReader::ReadToEnd(const THttpSink& sink, int timeoutMs) {
  // Bytes already buffered go first; after that, each read goes straight to the sink until the
  // socket reports the end.
  Deliver(kNoLimit, sink);
  while (Fill(kNoLimit, timeoutMs) > 0) Deliver(kNoLimit, sink);
}

void THttpReader::ReadDotBlock(const THttpSink& sink, uint64_t limit, int timeoutMs) {
  // The end: a line end, ".", a line end. The block's first line starts after a line end too.
  static constexpr char kEnd[] = "\n.\r\n";
  // How much of kEnd the bytes before ended with; its "." and CR are held back until the next
  // bytes tell whether they end the block.
  size_t matched = 1;
  uint64_t given = 0;
  const auto give = [&](const char* data, size_t size) {
    if (size == 0) return;
    given += size;
    if (given > limit)
      throw ENetError("block too large (over " + std::to_string(limit) + " bytes)");
    sink(data, size);
  };
  for (;;) {
    if (Buffered() == 0) FillOrThrow(kNoLimit, timeoutMs);
    const char* data = buffer_.data() + pos_;
    const size_t size = Buffered();
    size_t at = 0;
    // Continues a partial match from earlier bytes. With matched at 1 (just after a line end), a
    // dot, CR and LF bring it to 4 and end the block. On the first mismatch, the held-back dot and
    // CR, if any, are given as ordinary data.
    while (matched > 0 && at < size) {
      if (data[at] != kEnd[matched]) {
        give(kEnd + 1, matched - 1);
        matched = 0;
        break;
      }
      ++at;
      if (++matched == 4) {
        pos_ += at;
        return;
      }
    }
    // The bytes ran out while still matching, so all of them are held back and the match goes on
    // with the next read.
    if (matched > 0) {
      pos_ = end_;
      continue;
    }
    const char* from = data + at;
    const size_t rest = size - at;
    if (const void* hit = memmem(from, rest, kEnd, 4)) {
      const char* lineEnd = static_cast<const char*>(hit);
      // The data keeps its last line end; the dot line after it is consumed but not given.
      give(from, static_cast<size_t>(lineEnd - from) + 1);
      pos_ = static_cast<size_t>(lineEnd + 4 - buffer_.data());
      return;
    }
    // The bytes may end with the start of the end.
    for (size_t k = std::min<size_t>(3, rest); k > 0; --k) {
      if (std::memcmp(from + rest - k, kEnd, k) == 0) {
        matched = k;
        break;
      }
    }
    give(from, rest - (matched > 0 ? matched - 1 : 0));
    pos_ = end_;
  }
}
