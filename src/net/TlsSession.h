#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

struct ssl_st;
struct bio_st;
struct bio_method_st;

// The TLS client side of one connection (OpenSSL 3). It moves its records through the two raw
// functions it is given, so it works over any blocking transport with that transport's
// time-outs and abort; their exceptions come out of Read/Write unchanged. Certificates are
// verified against the system's CA store (SSL_CERT_FILE/SSL_CERT_DIR honoured) and the name
// the connection was made to; TLS 1.2 at least.
class TTlsSession {
 public:
  // Up to size bytes; 0 at the end of the stream, or when wait is false and nothing has arrived.
  // Throws on failure.
  using TRawRead = std::function<size_t(char* data, size_t size, bool wait)>;
  using TRawWrite = std::function<void(const char* data, size_t size)>;

  TTlsSession(TRawRead read, TRawWrite write);
  ~TTlsSession();
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  // serverName: the host of the URL, a name or an address literal. Throws ECertificateError
  // when the server's certificate is not trusted for that name, ENetError for other failures.
  void Handshake(const std::string& serverName);
  // Up to size bytes; 0 when the peer has closed the connection.
  size_t Read(char* data, size_t size);
  void WriteAll(const char* data, size_t size);

 private:
  static bio_method_st* RawMethod();
  static int BioRead(bio_st* bio, char* data, int size);
  static int BioWrite(bio_st* bio, const char* data, int size);
  static long BioControl(bio_st* bio, int command, long number, void* pointer);
  // Rethrows what the transport threw inside OpenSSL, if anything.
  void ThrowRawFailure();
  // Turns the result of an SSL call into the exception it stands for.
  [[noreturn]] void Fail(int result, const char* action);

  TRawRead read_;
  TRawWrite write_;
  ssl_st* ssl_ = nullptr;
  std::string serverName_;
  std::exception_ptr rawFailure_;  // what the transport threw inside OpenSSL
  bool draining_ = false;          // taking only what has arrived: the transport does not wait
  std::vector<char> inbox_;        // raw bytes read ahead, [inboxStart_, inboxEnd_) not yet used
  size_t inboxStart_ = 0;
  size_t inboxEnd_ = 0;
};
