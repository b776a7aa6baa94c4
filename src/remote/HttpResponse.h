#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace remote {

// One answer; the connection closes after it.
struct THttpResponse {
  int Status = 200;
  std::string Reason;  // the standard text when empty
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  bool HeadOnly = false;  // a HEAD request: the length of the body, not the body
  // Run on the connection thread once the answer is sent.
  std::function<void()> AfterSent;

  // A short plain-text answer for refusals and errors.
  static THttpResponse Error(int status);
  // Status line, the headers with Content-Length, Connection and the framing refusal, the body.
  std::string Serialize() const;
  static const char* StandardReason(int status);
};

}  // namespace remote
