// Requests to the remote administration's server, cut into pieces as a network delivers them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/FormParams.h"
#include "remote/HttpRequest.h"
#include "remote/RemoteLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the pieces.
  const size_t piece = 1 + data[0] % 64;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  remote::THttpRequestParser parser;
  for (size_t at = 0; at < text.size(); at += piece) {
    // Feeding stops as soon as the parser reports anything but NeedMore. Bytes left over are never
    // fed.
    if (parser.Feed(text.substr(at, piece)) != remote::THttpRequestParser::TState::NeedMore) break;
  }
  // A complete request must keep within the limits, and its target must start with "/".
  if (parser.State() == remote::THttpRequestParser::TState::Complete) {
    const remote::THttpRequest& request = parser.Request();
    if (request.Body.size() > remote::kMaxBodyBytes) std::abort();
    if (request.Headers.size() > remote::kMaxHeaderFields) std::abort();
    if (request.Target.empty() || request.Target[0] != '/') std::abort();
    // Parameters from the query are taken first, then those from the body.
    remote::TFormParams params(request.Query());
    params.Add(request.Body);
    params.Get("action");
  }
  // A failed parse must carry a client or server error status, 400 or above.
  if (parser.State() == remote::THttpRequestParser::TState::Failed && parser.ErrorStatus() < 400) {
    std::abort();
  }
  return 0;
}
