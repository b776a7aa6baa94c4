#pragma once

#include <chrono>
#include <string>

#include "platform/HandOverMessage.h"

namespace platform {

// The sending end of the hand-over socket: a second instance, or the browser helper.
class HandOverClient {
 public:
  using Message = HandOverMessage;

  // Sends one message (text is ignored for Show) and returns the reply byte, or -1 when no
  // server answers within timeout.
  static int send(const std::string& socketPath, Message kind, const std::string& text,
                  std::chrono::milliseconds timeout);
  // The same, with the request delivered within `timeout` and then the reply awaited up to
  // `replyTimeout`: the running instance may be asking its user first.
  static int send(const std::string& socketPath, Message kind, const std::string& text,
                  std::chrono::milliseconds timeout, std::chrono::milliseconds replyTimeout);
};

}  // namespace platform
