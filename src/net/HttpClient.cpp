#include "net/HttpClient.h"

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "net/Base64.h"
#include "net/HttpDate.h"
#include "net/HttpUrl.h"
#include "net/NetError.h"

namespace {

constexpr int kMaxRedirects = 15;
constexpr int kMaxAuthAttempts = 3;
constexpr int kRedirectBodyTimeoutMs = 4000;
constexpr int kErrorBodyTimeoutMs = 2000;
// A body read only to be dropped (or kept in an error) is not worth more than this; a longer one
// costs the connection instead.
constexpr size_t kMaxSkippedBody = 256 * 1024;

struct TBodyTooLong {};

void AddHeader(std::string& request, const char* name, const std::string& value) {
  if (value.empty()) return;
  request += name;
  request += ": ";
  request += value;
  request += "\r\n";
}

}  // namespace

THttpClient::THttpClient() : reader_(socket_) {}

void THttpClient::Head(const std::string& url) {
  Perform(false, url, nullptr);
}

void THttpClient::Get(const std::string& url, const THttpSink& sink) {
  Perform(true, url, &sink);
}

double THttpClient::LastModified() const {
  time_t time = 0;
  return ParseHttpDate(reply_.Header("Last-Modified"), time) ? FromTimeT(time) : 0;
}

void THttpClient::Disconnect() {
  aborted_ = true;
  socket_.Shutdown();
}

std::string THttpClient::PoolHost() const {
  return LowerCase(THttpUrl::JoinHostPort(Host, Port));
}

void THttpClient::Perform(bool get, const std::string& url, const THttpSink* sink) {
  aborted_ = false;
  reply_.Clear();
  try {
    RequestLoop(get, url, sink);
  } catch (const EHttpError&) {
    throw;  // the reply was read to its end, or the connection closed already
  } catch (...) {
    socket_.Close();
    throw;
  }
}

void THttpClient::RequestLoop(bool get, const std::string& url, const THttpSink* sink) {
  std::string current = url;
  int redirects = 0, authAttempts = 0, proxyAttempts = 0;
  bool proxyAuth = Proxy.sendAuth;
  for (;;) {
    ThrowIfAborted();
    THttpUrl target = THttpUrl::Parse(current);
    if (target.Scheme != "http")
      throw EUnsupportedProtocol("unsupported protocol: " + target.Scheme);
    if (target.Host.empty() || target.Port < 0) throw ENetError("invalid URL: " + current);
    // Credentials written into the URL win over the configured ones.
    const bool urlLogin = !target.User.empty();
    const std::string& user = urlLogin ? target.User : Username;
    const std::string& password = urlLogin ? target.Password : Password;
    const bool proxied = !Proxy.host.empty();
    UseTarget(target);
    if (!user.empty()) ++authAttempts;
    if (proxied && proxyAuth) ++proxyAttempts;
    Exchange(Request(get, target, current, user, password, proxyAuth));
    TakeCookies(current);

    const int status = reply_.Status();
    const TBody body = BodyKind(get);
    if ((status >= 300 && status < 400 && status != 304) || !Location().empty()) {
      if (!FollowRedirects || redirects >= kMaxRedirects) Fail(body);
      std::string next = THttpUrl::Resolve(current, Location());
      ++redirects;
      if (OnRedirect) OnRedirect(next);
      SkipBody(body, kRedirectBodyTimeoutMs, nullptr);
      current = next;
      continue;
    }
    if (status == 401 && !user.empty() && authAttempts < kMaxAuthAttempts) {
      SkipBody(body, kErrorBodyTimeoutMs, nullptr);
      continue;
    }
    if (status == 407 && proxied && !Proxy.user.empty() && proxyAttempts < kMaxAuthAttempts) {
      proxyAuth = true;
      SkipBody(body, kErrorBodyTimeoutMs, nullptr);
      continue;
    }
    if (status < 200 || status >= 300) Fail(body);
    // Also for a reply without a body: it may still ask to close the connection.
    const THttpSink none;
    ReadBody(body, sink ? *sink : none, ReadTimeout);
    return;
  }
}

void THttpClient::UseTarget(const THttpUrl& target) {
  const bool proxied = !Proxy.host.empty();
  std::string endpointHost = proxied ? Proxy.host : target.Host;
  int endpointPort = proxied ? (Proxy.port > 0 ? Proxy.port : 80) : target.Port;
  if (!EqualsNoCase(Host, target.Host) || Port != target.Port ||
      !EqualsNoCase(endpointHost, endpointHost_) || endpointPort != endpointPort_)
    socket_.Close();
  Host = target.Host;
  Port = target.Port;
  endpointHost_ = endpointHost;
  endpointPort_ = endpointPort;
}

std::string THttpClient::Request(bool get, const THttpUrl& target, const std::string& url,
                                 const std::string& user, const std::string& password,
                                 bool proxyAuth) const {
  const bool proxied = !Proxy.host.empty();
  std::string request = get ? "GET " : "HEAD ";
  request += proxied ? target.Absolute() : target.Target;
  request += " HTTP/1.1\r\n";
  AddHeader(request, "Host", target.HostPort());
  AddHeader(request, "Accept", "text/html, */*");
  AddHeader(request, "Referer", Referer);
  AddHeader(request, "User-Agent", UserAgent);
  if (RangeEnd != 0)
    AddHeader(request, "Range",
              "bytes=" + std::to_string(RangeStart) + "-" + std::to_string(RangeEnd));
  else if (RangeStart != 0)
    AddHeader(request, "Range", "bytes=" + std::to_string(RangeStart) + "-");
  if (!user.empty())
    AddHeader(request, "Authorization", "Basic " + Base64Encode(user + ":" + password));
  if (proxied && proxyAuth)
    AddHeader(request, "Proxy-Authorization",
              "Basic " + Base64Encode(Proxy.user + ":" + Proxy.pass));
  if (Cookies) AddHeader(request, "Cookie", Cookies->CookieHeader(url));
  request += "\r\n";
  return request;
}

void THttpClient::Exchange(const std::string& request) {
  for (bool retried = false;; retried = true) {
    const bool reused = socket_.IsOpen();
    if (!reused) {
      socket_.Connect(endpointHost_, endpointPort_, ReadTimeout);
      ThrowIfAborted();
    }
    reader_.Reset(static_cast<size_t>(std::max(RecvBufferSize, 1)));
    try {
      socket_.WriteAll(request.data(), request.size(), ReadTimeout);
      ReadReplyHead();
      return;
    } catch (const EConnectionClosed&) {
      socket_.Close();
      // A kept-alive connection the server dropped while it was idle: once more on a new one.
      if (!reused || retried || aborted_ || reader_.Received() > 0) throw;
    }
  }
}

void THttpClient::ReadReplyHead() {
  do {
    reply_.Clear();
    std::string line = reader_.ReadLine(ReadTimeout);
    if (!reply_.ParseStatusLine(line)) throw ENetError("invalid reply from " + Host);
    for (line = reader_.ReadLine(ReadTimeout); !line.empty(); line = reader_.ReadLine(ReadTimeout))
      reply_.AddHeaderLine(line);
  } while (reply_.Status() >= 100 && reply_.Status() < 200);
}

void THttpClient::TakeCookies(const std::string& url) {
  if (!Cookies) return;
  for (const std::string& text : reply_.HeaderValues("Set-Cookie"))
    if (Cookies->Add(text, url) && OnNewCookie) OnNewCookie(text);
}

THttpClient::TBody THttpClient::BodyKind(bool get) const {
  const int status = reply_.Status();
  if (!get || status == 204 || status == 304 || status < 200) return TBody::None;
  if (reply_.Chunked()) return TBody::Chunked;
  if (reply_.ContentLength() >= 0) return TBody::Counted;
  return TBody::ToEnd;
}

void THttpClient::ReadBody(TBody kind, const THttpSink& sink, int timeoutMs) {
  switch (kind) {
    case TBody::None:
      break;
    case TBody::Counted:
      reader_.ReadCounted(reply_.ContentLength(), sink, timeoutMs);
      break;
    case TBody::Chunked:
      reader_.ReadChunked(sink, timeoutMs);
      break;
    case TBody::ToEnd:
      reader_.ReadToEnd(sink, timeoutMs);
      break;
  }
  if (kind == TBody::ToEnd || !reply_.KeepAlive()) socket_.Close();
}

void THttpClient::SkipBody(TBody kind, int timeoutMs, std::string* keep) {
  size_t taken = 0;
  try {
    ReadBody(
        kind,
        [&](const char* data, size_t size) {
          taken += size;
          if (taken > kMaxSkippedBody) throw TBodyTooLong();
          if (keep) keep->append(data, size);
        },
        timeoutMs);
  } catch (const TBodyTooLong&) {
    socket_.Close();
  } catch (const ENetError&) {
    socket_.Close();
    if (aborted_) throw;
  }
}

void THttpClient::Fail(TBody kind) {
  std::string body;
  SkipBody(kind, kErrorBodyTimeoutMs, &body);
  throw EHttpError(reply_.StatusText(), reply_.Status(), std::move(body));
}

void THttpClient::ThrowIfAborted() {
  if (!aborted_) return;
  socket_.Close();
  throw EConnectionClosed();
}
