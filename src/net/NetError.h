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

// A wait for the peer that passed its time-out.
class ETimedOut : public ENetError {
 public:
  using ENetError::ENetError;
};

// A failure that asking again cannot mend.
class EHopelessError : public ENetError {
 public:
  using ENetError::ENetError;
};

// The name server answered that the host's name does not exist.
class ENameNotFound : public EHopelessError {
 public:
  using EHopelessError::EHopelessError;
};

// No name server answered for the host (none reachable, or none in time): a few quick tries
// may still see one come back, hours of them will not.
class EResolverSilent : public ENetError {
 public:
  using ENetError::ENetError;
};

// A URL whose scheme the client cannot fetch.
class EUnsupportedProtocol : public EHopelessError {
 public:
  using EHopelessError::EHopelessError;
};

// A TLS server whose certificate is not trusted for the name it was reached by.
class ECertificateError : public EHopelessError {
 public:
  using EHopelessError::EHopelessError;
};

// An HTTP reply that ends the request: the text is the status and its reason phrase.
class EHttpError : public ENetError {
 public:
  EHttpError(const std::string& text, int status, std::string body, std::string retryAfter = {})
      : ENetError(text), Status(status), Body(std::move(body)), RetryAfter(std::move(retryAfter)) {}

  int Status;              // -1 when no reply line was read
  std::string Body;        // the error page, as far as it arrived
  std::string RetryAfter;  // the reply's Retry-After header, as sent
};
