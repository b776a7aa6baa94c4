#include "net/TlsSession.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "net/NetError.h"

namespace {

// Raw bytes taken from the transport per read. OpenSSL's own read-ahead is not used: for every
// record it moves the rest of its buffer to the front (to align the payload), which costs more
// than the decryption with a large buffer.
constexpr size_t kInboxSize = 256 * 1024;

// A session of the client context for the CA locations the environment names now: tests and
// users may point SSL_CERT_FILE elsewhere between downloads, and loading the store once per change
// is enough. Made under the lock, so a context being replaced is never used.
SSL* NewSession() {
  static std::mutex lock;
  static SSL_CTX* context = nullptr;
  static std::string key;
  auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  const std::string wanted = variable("SSL_CERT_FILE") + '\n' + variable("SSL_CERT_DIR");
  std::lock_guard<std::mutex> guard(lock);
  if (context && key == wanted) return SSL_new(context);
  SSL_CTX* created = SSL_CTX_new(TLS_client_method());
  if (!created) throw ENetError("TLS is not available");
  SSL_CTX_set_min_proto_version(created, TLS1_2_VERSION);
  SSL_CTX_set_verify(created, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(created);
  SSL_CTX_set_mode(created, SSL_MODE_AUTO_RETRY);
  // Sessions already made hold their own reference to the old context.
  if (context) SSL_CTX_free(context);
  context = created;
  key = wanted;
  return SSL_new(context);
}

bool IsAddressLiteral(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string LastErrorText() {
  unsigned long code = ERR_peek_last_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  return reason ? reason : "unknown error";
}

}  // namespace

TTlsSession::TTlsSession(TRawRead read, TRawWrite write)
    : read_(std::move(read)), write_(std::move(write)), inbox_(kInboxSize) {
  ssl_ = NewSession();
  BIO* bio = ssl_ ? BIO_new(RawMethod()) : nullptr;
  if (!bio) {
    SSL_free(ssl_);
    throw ENetError("TLS is not available");
  }
  BIO_set_data(bio, this);
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl_, bio, bio);
}

TTlsSession::~TTlsSession() {
  SSL_free(ssl_);
}

void TTlsSession::Handshake(const std::string& serverName) {
  serverName_ = serverName;
  if (IsAddressLiteral(serverName)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), serverName.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_, serverName.c_str());
    SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl_, serverName.c_str());
  }
  ERR_clear_error();
  int result = SSL_connect(ssl_);
  if (result != 1) Fail(result, "handshake");
}

size_t TTlsSession::Read(char* data, size_t size) {
  ThrowRawFailure();
  ERR_clear_error();
  size_t got = 0;
  int result = SSL_read_ex(ssl_, data, size, &got);
  if (result != 1) {
    if (SSL_get_error(ssl_, result) == SSL_ERROR_ZERO_RETURN) return 0;
    Fail(result, "read");
  }
  // A record holds at most 16 KiB: whatever else has arrived fills the rest without waiting, so
  // the caller gets whole buffers as over a plain connection.
  draining_ = true;
  while (got < size) {
    size_t more = 0;
    if (SSL_read_ex(ssl_, data + got, size - got, &more) != 1) break;
    got += more;
  }
  draining_ = false;
  ERR_clear_error();
  return got;
}

void TTlsSession::WriteAll(const char* data, size_t size) {
  while (size > 0) {
    ERR_clear_error();
    size_t sent = 0;
    int result = SSL_write_ex(ssl_, data, size, &sent);
    if (result != 1) Fail(result, "write");
    data += sent;
    size -= sent;
  }
}

void TTlsSession::ThrowRawFailure() {
  if (!rawFailure_) return;
  std::exception_ptr failure = rawFailure_;
  rawFailure_ = nullptr;
  std::rethrow_exception(failure);
}

void TTlsSession::Fail(int result, const char* action) {
  ThrowRawFailure();
  const long verified = SSL_get_verify_result(ssl_);
  if (verified != X509_V_OK)
    throw ECertificateError(std::string("certificate verify failed: ") +
                            X509_verify_cert_error_string(verified) + " (" + serverName_ + ")");
  const int error = SSL_get_error(ssl_, result);
  // A peer gone without close_notify: the data may be cut short, never complete.
  if (error == SSL_ERROR_SYSCALL ||
      ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
    throw EConnectionClosed();
  throw ENetError(std::string("TLS ") + action + " failed: " + LastErrorText());
}

int TTlsSession::BioRead(BIO* bio, char* data, int size) {
  auto* session = static_cast<TTlsSession*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (session->inboxStart_ == session->inboxEnd_) {
    session->inboxStart_ = session->inboxEnd_ = 0;
    try {
      session->inboxEnd_ =
          session->read_(session->inbox_.data(), session->inbox_.size(), !session->draining_);
    } catch (...) {
      // Kept for the Read it belongs to; one that was only draining reports it next time.
      session->rawFailure_ = std::current_exception();
      return -1;
    }
    if (session->inboxEnd_ == 0) {
      if (!session->draining_) return 0;
      // Nothing more has arrived: an incomplete record waits for the next Read.
      BIO_set_retry_read(bio);
      return -1;
    }
  }
  const size_t count =
      std::min(static_cast<size_t>(size), session->inboxEnd_ - session->inboxStart_);
  std::memcpy(data, session->inbox_.data() + session->inboxStart_, count);
  session->inboxStart_ += count;
  return static_cast<int>(count);
}

int TTlsSession::BioWrite(BIO* bio, const char* data, int size) {
  auto* session = static_cast<TTlsSession*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  try {
    session->write_(data, static_cast<size_t>(size));
    return size;
  } catch (...) {
    session->rawFailure_ = std::current_exception();
    return -1;
  }
}

long TTlsSession::BioControl(BIO*, int command, long, void*) {
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* TTlsSession::RawMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* created =
        BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "morvex transport");
    BIO_meth_set_read(created, BioRead);
    BIO_meth_set_write(created, BioWrite);
    BIO_meth_set_ctrl(created, BioControl);
    return created;
  }();
  return method;
}
