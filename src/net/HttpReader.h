#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DeadlineIo.h"

class TTcpSocket;

// Receives a piece of a body; the data lives only for the call.
using THttpSink = std::function<void(const char* data, size_t size)>;

// Reads reply lines and bodies from a socket through one buffer. Body bytes go from that buffer
// straight to the sink, chunked bodies included, so a body is never copied here.
class THttpReader {
 public:
  explicit THttpReader(TTcpSocket& socket) : socket_(socket) {}

  // Starts a new reply exchange: drops what is buffered and counts received bytes from zero.
  void Reset(size_t bufferSize);
  // Bytes received since Reset().
  uint64_t Received() const { return received_; }

  // Every read also ends at the deadline, with an error; Reset() lifts it.
  void SetDeadline(platform::Deadline deadline) { deadline_ = deadline; }
  // timeoutMs (0: none) times kHeadTimeoutsPerReply from now: the time one header phase may take.
  static platform::Deadline HeadDeadline(int timeoutMs);

  // A line without its line end; throws EConnectionClosed at the end of the stream.
  std::string ReadLine(int timeoutMs);
  // Header lines up to the empty line, each to onLine, within the header block limits.
  void ReadHeaderBlock(const std::function<void(const std::string& line)>& onLine, int timeoutMs);
  void ReadCounted(int64_t length, const THttpSink& sink, int timeoutMs);
  void ReadChunked(const THttpSink& sink, int timeoutMs);
  // Until the server closes the connection.
  void ReadToEnd(const THttpSink& sink, int timeoutMs);
  // A multi-line block as it stands on the wire, up to its "." line (which is read, not given):
  // lines with their CR LF, dot-stuffing left in place. At most limit bytes, else an error.
  void ReadDotBlock(const THttpSink& sink, uint64_t limit, int timeoutMs);

 private:
  size_t Buffered() const { return end_ - pos_; }
  // Reads more into the free part of the buffer (all of it when it is empty); 0 at the end.
  size_t Fill(size_t limit, int timeoutMs);
  void FillOrThrow(size_t limit, int timeoutMs);
  // Hands up to limit buffered bytes to the sink; returns how many.
  size_t Deliver(uint64_t limit, const THttpSink& sink);

  TTcpSocket& socket_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t received_ = 0;
  platform::Deadline deadline_ = platform::Deadline::max();
};
