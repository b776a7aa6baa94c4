#pragma once

#include <stdexcept>
#include <string>

// A failure of a network connection; the text is shown to the user as it stands.
class ENetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The peer closed the connection, or it was shut down to abort a call.
class EConnectionClosed : public ENetError {
 public:
  EConnectionClosed() : ENetError("connection closed") {}
};

// A URL whose scheme the client cannot fetch; retrying it is pointless.
class EUnsupportedProtocol : public ENetError {
 public:
  using ENetError::ENetError;
};

// An HTTP reply that ends the request: the text is the status and its reason phrase.
class EHttpError : public ENetError {
 public:
  EHttpError(const std::string& text, int status, std::string body)
      : ENetError(text), Status(status), Body(std::move(body)) {}

  int Status;        // -1 when no reply line was read
  std::string Body;  // the error page, as far as it arrived
};
