#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The status line and headers of one HTTP reply.
class THttpReply {
 public:
  void Clear();
  // False when the line is no "HTTP/x.y code reason" line; the reply stays without a status.
  bool ParseStatusLine(const std::string& line);
  // One header line as received; a line starting with a blank continues the previous header.
  void AddHeaderLine(const std::string& line);

  int Status() const { return status_; }
  // Each as "Name=value", names as received, values trimmed.
  const std::vector<std::string>& Headers() const { return headers_; }
  // The first header of that name (any letter case); empty when absent.
  std::string Header(std::string_view name) const;
  std::vector<std::string> HeaderValues(std::string_view name) const;
  // -1 when absent or not a number, and for a chunked body: chunked wins over a length.
  int64_t ContentLength() const;
  // Content-Length headers (or one header's list) that name different lengths.
  bool LengthConflict() const;
  bool Chunked() const;
  // "bytes first-last/total"; total -1 for "*". False when absent or malformed.
  bool ContentRange(int64_t& first, int64_t& last, int64_t& total) const;
  // Whether the server lets the connection stay open after this reply.
  bool KeepAlive() const;
  // "404 Not Found", for error messages.
  std::string StatusText() const;

 private:
  int status_ = -1;
  int minorVersion_ = 0;
  std::string reason_;
  std::vector<std::string> headers_;
};
