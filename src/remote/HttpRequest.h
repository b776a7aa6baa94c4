#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

// One request as the client sent it: the target is raw (not decoded).
struct THttpRequest {
  std::string Method;
  std::string Target;
  std::string Version;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;

  // The first field of that name (letter case ignored); null when absent.
  const std::string* Header(std::string_view name) const;
  // The target up to its "?", and what follows it ("" without one).
  std::string Path() const;
  std::string Query() const;
};

// Reads one HTTP/1.x request from the bytes of a connection as they arrive, within the limits
// of RemoteLimits.h. Anything it cannot take is refused with the status to answer.
class THttpRequestParser {
 public:
  enum class TState { NeedMore, Complete, Failed };

  TState Feed(std::string_view data);
  TState State() const { return state_; }
  // 400, 413, 414, 431, 501 or 505 once Failed.
  int ErrorStatus() const { return error_; }
  const THttpRequest& Request() const { return request_; }
  // The request line and every header field have arrived (the body may not have).
  bool HeadDone() const { return headersDone_; }

 private:
  TState Fail(int status);
  TState ParseLines();
  bool RequestLine(std::string_view line);
  bool HeaderLine(std::string_view line);
  TState HeadersDone();

  TState state_ = TState::NeedMore;
  int error_ = 0;
  std::string buffer_;
  size_t scanned_ = 0;  // bytes of buffer_ already consumed as lines
  bool haveRequestLine_ = false;
  bool headersDone_ = false;
  size_t headerBytes_ = 0;
  size_t bodyLength_ = 0;
  THttpRequest request_;
};

}  // namespace remote
