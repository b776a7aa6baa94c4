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

// An HTTP/1.1 client connection for "http" and "https" URLs, kept open between requests when
// the server allows it. Used by one thread at a time; only Disconnect() may come from another.
// Failures throw ENetError; a reply that ends the request throws EHttpError with its status.
class THttpClient : public TPooledConnection {
 public:
  // Scheme, Host (in the base) and Port follow the URL of each request.
  std::string Scheme = "http";
  int Port = 80;
  int ReadTimeout = 20000;  // ms, also for connecting; 0 waits forever
  int RecvBufferSize = 8192;
  int64_t RangeStart = 0;  // 0 and 0: no range
  int64_t RangeEnd = 0;
  // With no range set, asks for "bytes=0-" all the same: a 206 shows that ranges are honoured.
  bool AskRanges = false;
  std::string Referer;
  std::string UserAgent;
  // Sent only to the scheme, host and port of the URL the request starts with.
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

  // -1 when the last request failed without a whole reply head (or broke off in the body).
  int ResponseCode() const { return reply_.Status(); }
  const std::vector<std::string>& Headers() const { return reply_.Headers(); }
  std::string Header(const std::string& name) const { return reply_.Header(name); }
  int64_t ContentLength() const { return reply_.ContentLength(); }
  // The whole file's size: the total of a 206's Content-Range, else the Content-Length; -1
  // when unknown.
  int64_t TotalLength() const;
  // The Last-Modified date as a date-time value; 0 when absent.
  double LastModified() const;
  // Where a redirect reply points; empty for any other reply and for a value that could not be
  // sent on safely (with a line break in it).
  std::string Location() const;

  bool IsConnected() { return socket_.IsOpen(); }
  // Thread-safe: closes the connection; a call blocked on it fails at once, and so does every
  // later one until ResetSettings().
  void Disconnect();
  // Owner thread: closes the connection; the next request opens a new one.
  void CloseConnection() { socket_.Close(); }
  // Drops everything that belongs to one download (login, proxy, referer, range, cookies,
  // redirect handling and notices) and a stop: a pooled connection carries none of it over.
  void ResetSettings();

  bool IsOpen() override { return IsConnected(); }
  std::string PoolHost() const override;

 private:
  enum class TBody { None, Counted, Chunked, ToEnd };

  struct TLogin {
    std::string user;
    std::string password;
    std::string origin;  // where it may be sent
  };

  void Perform(bool get, const std::string& url, const THttpSink* sink);
  void RequestLoop(bool get, const std::string& url, const THttpSink* sink);
  // Closes the connection when the request goes to another server than the last one.
  void UseTarget(const THttpUrl& target);
  std::string Request(bool get, const THttpUrl& target, const std::string& url, const TLogin* login,
                      bool proxyAuth) const;
  // Sends the request and reads the reply up to its body, connecting (through a proxy's tunnel
  // and TLS for https) when needed. Returns early with the proxy's 407 when it refuses the
  // tunnel.
  void Exchange(const THttpUrl& target, const std::string& request, bool proxyAuth);
  void OpenTunnel(const THttpUrl& target, bool proxyAuth);
  void ReadReplyHead();
  // A 206 must hold exactly the bytes asked for: others would land at the wrong offset.
  void CheckRange() const;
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
