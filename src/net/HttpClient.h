#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/CookieStore.h"
#include "net/HttpReader.h"
#include "net/HttpReply.h"
#include "net/PooledConnection.h"
#include "net/ProxySettings.h"
#include "net/TcpSocket.h"

struct THttpUrl;

// An HTTP/1.1 client connection for plain "http" URLs, kept open between requests when the
// server allows it. Used by one thread at a time; only Disconnect() may come from another.
// Failures throw ENetError; a reply that ends the request throws EHttpError with its status.
class THttpClient : public TPooledConnection {
 public:
  // Host (in the base) and Port follow the URL of each request.
  int Port = 80;
  int ReadTimeout = 20000;  // ms, also for connecting; 0 waits forever
  int RecvBufferSize = 8192;
  int64_t RangeStart = 0;  // 0 and 0: no range
  int64_t RangeEnd = 0;
  std::string Referer;
  std::string UserAgent;
  std::string Username;
  std::string Password;
  THttpProxySettings Proxy;
  bool FollowRedirects = false;
  std::function<void(const std::string& location)> OnRedirect;
  std::shared_ptr<TCookieStore> Cookies;  // null: no cookies
  std::function<void(const std::string& cookieText)> OnNewCookie;

  THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  void Head(const std::string& url);
  // The body of a 2xx reply goes to sink as it arrives.
  void Get(const std::string& url, const THttpSink& sink);

  int ResponseCode() const { return reply_.Status(); }
  const std::vector<std::string>& Headers() const { return reply_.Headers(); }
  std::string Header(const std::string& name) const { return reply_.Header(name); }
  int64_t ContentLength() const { return reply_.ContentLength(); }
  // The Last-Modified date as a date-time value; 0 when absent.
  double LastModified() const;
  std::string Location() const { return reply_.Header("Location"); }

  bool IsConnected() { return socket_.IsOpen(); }
  // Thread-safe: closes the connection; a call blocked on it fails at once.
  void Disconnect();

  bool IsOpen() override { return IsConnected(); }
  std::string PoolHost() const override;

 private:
  enum class TBody { None, Counted, Chunked, ToEnd };

  void Perform(bool get, const std::string& url, const THttpSink* sink);
  void RequestLoop(bool get, const std::string& url, const THttpSink* sink);
  // Closes the connection when the request goes to another server than the last one.
  void UseTarget(const THttpUrl& target);
  std::string Request(bool get, const THttpUrl& target, const std::string& url,
                      const std::string& user, const std::string& password, bool proxyAuth) const;
  // Sends the request and reads the reply up to its body, connecting when needed.
  void Exchange(const std::string& request);
  void ReadReplyHead();
  void TakeCookies(const std::string& url);
  TBody BodyKind(bool get) const;
  void ReadBody(TBody kind, const THttpSink& sink, int timeoutMs);
  // Reads a body nobody wants, so the connection can serve the next request.
  void SkipBody(TBody kind, int timeoutMs, std::string* keep);
  // Reads the error page into the error, never into the caller's sink.
  [[noreturn]] void Fail(TBody kind);
  void ThrowIfAborted();

  TTcpSocket socket_;
  THttpReader reader_;
  THttpReply reply_;
  std::string endpointHost_;  // where the socket is connected: the server or the proxy
  int endpointPort_ = 0;
  std::atomic<bool> aborted_{false};
};
