/*
 * Runs HTTP/1.1 GET and HEAD requests over one socket that is kept alive between calls. Perform()
 * clears the reply and drives RequestLoop(), which for each URL lets UseTarget() decide whether
 * the open connection can be reused, builds the text in Request(), and sends it and reads the
 * reply head in Exchange() (with a CONNECT tunnel and TLS for https through a proxy). The loop
 * then follows redirects, retries on 401 and 407 with credentials, or streams the body to the
 * sink. reply_ keeps the last reply head for TotalLength(), LastModified() and Location().
 * aborted_, set by Disconnect(), is checked between steps.
 */
#include "net/HttpClient.h"

#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "net/Base64.h"
#include "net/HttpDate.h"
#include "net/HttpUrl.h"
#include "net/NetError.h"
#include "net/NetLimits.h"
#include "net/OneLine.h"
#include "net/UrlControls.h"

namespace {

constexpr int kMaxRedirects = 15;
constexpr int kMaxAuthAttempts = 3;
constexpr int kRedirectBodyTimeoutMs = 4000;
constexpr int kErrorBodyTimeoutMs = 2000;
// A body read only to be dropped (or kept in an error) is not worth more than this; a longer one
// costs the connection instead.
constexpr size_t kMaxSkippedBody = 256 * 1024;

// Thrown from the sink to stop a skipped body early; SkipBody() alone catches it.
struct TBodyTooLong {};

void AddHeader(std::string& request, const char* name, const std::string& value) {
  // An empty value leaves the header out entirely, so an unset Referer or User-Agent sends
  // nothing.
  if (value.empty()) return;
  RequireOneLine(value, std::string("the ") + name + " header");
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

int64_t THttpClient::TotalLength() const {
  int64_t first = -1, last = -1, total = -1;
  // A 206 reply's Content-Length covers only the part, so the file size comes from Content-Range:
  // "bytes 100-199/5000" gives 5000.
  if (reply_.Status() == 206 && reply_.ContentRange(first, last, total)) return total;
  return reply_.ContentLength();
}

double THttpClient::LastModified() const {
  time_t time = 0;
  // Gives 0 when the header is missing or cannot be parsed.
  return ParseHttpDate(reply_.Header("Last-Modified"), time) ? FromTimeT(time) : 0;
}

void THttpClient::Disconnect() {
  aborted_ = true;
  // Shutting the socket down ends a read that is blocked on it; the next ThrowIfAborted() closes
  // it and throws.
  socket_.Shutdown();
}

std::string THttpClient::PoolHost() const {
  return LowerCase(Scheme + "://" + THttpUrl::JoinHostPort(Host, Port, 0));
}

std::string THttpClient::Location() const {
  const int status = reply_.Status();
  // 304 is treated as no redirect, so it gives no location.
  if (status < 300 || status >= 400 || status == 304) return {};
  std::string location = reply_.Header("Location");
  // A line break would carry a header of the server's into the next request.
  if (HasControlChar(location)) return {};
  return location;
}

// Scheme, Host, Port and the socket are kept, so a connection left open can still be reused;
// ReadTimeout and RecvBufferSize also keep their values.
void THttpClient::ResetSettings() {
  aborted_ = false;
  RangeStart = RangeEnd = 0;
  AskRanges = false;
  Referer.clear();
  UserAgent.clear();
  Username.clear();
  Password.clear();
  Proxy = {};
  FollowRedirects = false;
  OnRedirect = nullptr;
  Cookies = nullptr;
  OnNewCookie = nullptr;
}

void THttpClient::Perform(bool get, const std::string& url, const THttpSink* sink) {
  // Clearing first means a failure before any reply leaves no earlier status behind.
  reply_.Clear();
  try {
    RequestLoop(get, url, sink);
  } catch (const EHttpError&) {
    // Fail() has already read or dropped the body, or closed the connection, so the socket is left
    // as it is.
    throw;  // the reply was read to its end, or the connection closed already
  } catch (...) {
    socket_.Close();
    // A reply that broke off is no answer: its status must not pass for a success.
    reply_.Clear();
    throw;
  }
}

void THttpClient::RequestLoop(bool get, const std::string& url, const THttpSink* sink) {
  std::string current = url;
  int redirects = 0, authAttempts = 0, proxyAttempts = 0;
  bool proxyAuth = Proxy.sendAuth;
  // The login is tied to the first URL's origin, so a redirect to another origin gets no
  // Authorization header.
  TLogin login{Username, Password, THttpUrl::Parse(url).Origin()};
  for (;;) {
    ThrowIfAborted();
    THttpUrl target = THttpUrl::Parse(current);
    if (target.Scheme != "http" && target.Scheme != "https")
      throw EUnsupportedProtocol("unsupported protocol: " + target.Scheme);
    if (target.Host.empty() || target.Port < 0) throw ENetError("invalid URL: " + current);
    // Credentials written into a URL win over the configured ones, for that URL's origin.
    if (!target.User.empty()) login = {target.User, target.Password, target.Origin()};
    const bool sendLogin = !login.user.empty() && login.origin == target.Origin();
    const bool proxied = !Proxy.host.empty();
    UseTarget(target);
    // Only requests that carry credentials count, so after three refused logins a 401 goes to
    // Fail().
    if (sendLogin) ++authAttempts;
    if (proxied && proxyAuth) ++proxyAttempts;
    Exchange(target, Request(get, target, current, sendLogin ? &login : nullptr, proxyAuth),
             proxyAuth);
    TakeCookies(current);

    const int status = reply_.Status();
    const TBody body = BodyKind(get);
    // A 407 turns proxy credentials on and repeats the same URL, provided a proxy user is set.
    if (status == 407 && proxied && !Proxy.user.empty() && proxyAttempts < kMaxAuthAttempts) {
      proxyAuth = true;
      SkipBody(body, kErrorBodyTimeoutMs, nullptr);
      continue;
    }
    if (status >= 300 && status < 400 && status != 304) {
      const std::string location = Location();
      // Fail() always ends in a throw, so control does not come back here.
      if (!FollowRedirects || location.empty() || redirects >= kMaxRedirects) Fail(body);
      // The location is resolved against the current URL, so a relative redirect works.
      std::string next = THttpUrl::Resolve(current, location);
      ++redirects;
      // OnRedirect sees the new URL before the old body is skipped.
      if (OnRedirect) OnRedirect(next);
      SkipBody(body, kRedirectBodyTimeoutMs, nullptr);
      current = next;
      continue;
    }
    // The same credentials are sent again, until three attempts have been made.
    if (status == 401 && sendLogin && authAttempts < kMaxAuthAttempts) {
      SkipBody(body, kErrorBodyTimeoutMs, nullptr);
      continue;
    }
    if (status < 200 || status >= 300) Fail(body);
    // Range checking applies to GET only, because a HEAD reply has no body to misplace.
    if (status == 206 && get) CheckRange();
    // Also for a reply without a body: it may still ask to close the connection.
    const THttpSink none;
    ReadBody(body, sink ? *sink : none, ReadTimeout);
    return;
  }
}

void THttpClient::UseTarget(const THttpUrl& target) {
  const bool proxied = !Proxy.host.empty();
  std::string endpointHost = proxied ? Proxy.host : target.Host;
  // A proxy without a port is reached on 80.
  int endpointPort = proxied ? (Proxy.port > 0 ? Proxy.port : 80) : target.Port;
  if (Scheme != target.Scheme || !EqualsNoCase(Host, target.Host) || Port != target.Port ||
      !EqualsNoCase(endpointHost, endpointHost_) || endpointPort != endpointPort_)
    socket_.Close();
  Scheme = target.Scheme;
  Host = target.Host;
  Port = target.Port;
  endpointHost_ = endpointHost;
  endpointPort_ = endpointPort;
}

std::string THttpClient::Request(bool get, const THttpUrl& target, const std::string& url,
                                 const TLogin* login, bool proxyAuth) const {
  // A proxy sees plain requests whole; https ones travel inside its tunnel.
  const bool forProxy = !Proxy.host.empty() && target.Scheme == "http";
  std::string request = get ? "GET " : "HEAD ";
  const std::string requestTarget = forProxy ? target.Absolute() : target.Target;
  RequireOneLine(requestTarget, "the request line");
  request += requestTarget;
  request += " HTTP/1.1\r\n";
  AddHeader(request, "Host", target.HostPort());
  AddHeader(request, "Accept", "text/html, */*");
  AddHeader(request, "Referer", Referer);
  AddHeader(request, "User-Agent", UserAgent);
  // RangeEnd 199 with RangeStart 100 gives "bytes=100-199". RangeEnd 0 gives "bytes=100-", and
  // AskRanges alone gives "bytes=0-".
  if (RangeEnd != 0)
    AddHeader(request, "Range",
              "bytes=" + std::to_string(RangeStart) + "-" + std::to_string(RangeEnd));
  else if (RangeStart != 0 || AskRanges)
    AddHeader(request, "Range", "bytes=" + std::to_string(RangeStart) + "-");
  if (login)
    AddHeader(request, "Authorization",
              "Basic " + Base64Encode(login->user + ":" + login->password));
  if (forProxy && proxyAuth)
    AddHeader(request, "Proxy-Authorization",
              "Basic " + Base64Encode(Proxy.user + ":" + Proxy.pass));
  // An empty cookie string for this URL leaves the header out.
  if (Cookies) AddHeader(request, "Cookie", Cookies->CookieHeader(url));
  request += "\r\n";
  return request;
}

void THttpClient::Exchange(const THttpUrl& target, const std::string& request, bool proxyAuth) {
  // The loop runs at most twice: once normally, and once more only after a reused connection
  // dropped.
  for (bool retried = false;; retried = true) {
    // Reuse is recorded before connecting, because a fresh connection that fails is not retried.
    const bool reused = socket_.IsOpen();
    if (!reused) {
      socket_.Connect(endpointHost_, endpointPort_, ReadTimeout);
      ThrowIfAborted();
    }
    reader_.Reset(static_cast<size_t>(std::max(RecvBufferSize, 1)));
    try {
      if (target.Scheme == "https" && !socket_.Secure()) {
        if (!Proxy.host.empty()) {
          OpenTunnel(target, proxyAuth);
          // reply_ still holds the 407, which RequestLoop() sees as its status and answers with
          // proxy credentials.
          if (reply_.Status() == 407) return;
        }
        socket_.StartTls(target.Host, ReadTimeout);
      }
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

void THttpClient::OpenTunnel(const THttpUrl& target, bool proxyAuth) {
  const std::string authority = THttpUrl::JoinHostPort(target.Host, target.Port, 0);
  RequireOneLine(authority, "the CONNECT request");
  std::string request = "CONNECT " + authority + " HTTP/1.1\r\n";
  AddHeader(request, "Host", authority);
  AddHeader(request, "User-Agent", UserAgent);
  if (proxyAuth)
    AddHeader(request, "Proxy-Authorization",
              "Basic " + Base64Encode(Proxy.user + ":" + Proxy.pass));
  request += "\r\n";
  socket_.WriteAll(request.data(), request.size(), ReadTimeout);
  ReadReplyHead();
  const int status = reply_.Status();
  if (status >= 200 && status < 300) {
    // What the proxy buffered past its reply would belong to the server's TLS: there is none.
    reader_.Reset(static_cast<size_t>(std::max(RecvBufferSize, 1)));
    // Clearing the reply keeps the proxy's 200 from passing for the server's reply.
    reply_.Clear();
    return;
  }
  // A 407 with a proxy user set returns with reply_ kept; anything else fails, and its body is
  // read as for a GET.
  if (status != 407 || Proxy.user.empty()) Fail(BodyKind(true));
}

void THttpClient::ReadReplyHead() {
  // The head deadline bounds the whole head, however slowly its lines arrive.
  reader_.SetDeadline(THttpReader::HeadDeadline(ReadTimeout));
  int interim = 0;
  do {
    if (++interim > netlimits::kMaxInterimReplies)
      throw ENetError("invalid reply from " + Host + ": too many interim replies");
    reply_.Clear();
    std::string line = reader_.ReadLine(ReadTimeout);
    if (!reply_.ParseStatusLine(line)) throw ENetError("invalid reply from " + Host);
    reader_.ReadHeaderBlock([this](const std::string& header) { reply_.AddHeaderLine(header); },
                            ReadTimeout);
  } while (reply_.Status() >= 100 && reply_.Status() < 200);
  // The head deadline is lifted so that long body reads are not cut off by it.
  reader_.SetDeadline(platform::Deadline::max());
  if (reply_.LengthConflict())
    throw ENetError("invalid reply from " + Host + ": conflicting Content-Length");
}

void THttpClient::CheckRange() const {
  int64_t first = -1, last = -1, total = -1;
  const std::string text = reply_.Header("Content-Range");
  // The first byte must be RangeStart. Asking 100-199, "bytes 100-149/150" passes because 149 is
  // the last byte, while "bytes 100-149/5000" fails.
  bool matches = reply_.ContentRange(first, last, total) && first == RangeStart;
  if (matches) {
    // The server may end the range early only at the end of the file.
    const bool atEnd = total < 0 || last == total - 1;
    matches = RangeEnd != 0 ? last == RangeEnd || (last < RangeEnd && atEnd) : atEnd;
  }
  const int64_t length = reply_.ContentLength();
  // The length must fit the range: 100-199 needs a Content-Length of 100.
  if (!matches || (length >= 0 && length != last - first + 1))
    throw ENetError("the server sent other bytes than asked for (Content-Range: " + text + ")");
}

void THttpClient::TakeCookies(const std::string& url) {
  if (!Cookies) return;
  for (const std::string& text : reply_.HeaderValues("Set-Cookie"))
    if (Cookies->Add(text, url) && OnNewCookie) OnNewCookie(text);
}

THttpClient::TBody THttpClient::BodyKind(bool get) const {
  const int status = reply_.Status();
  // HEAD, 204, 304 and 1xx replies have no body, whatever their headers say.
  if (!get || status == 204 || status == 304 || status < 200) return TBody::None;
  // Chunked encoding is checked before Content-Length and so takes precedence over it.
  if (reply_.Chunked()) return TBody::Chunked;
  if (reply_.ContentLength() >= 0) return TBody::Counted;
  // With no length given, the body ends only when the server closes the connection.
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
  // A body read to the end has used up the connection, and a reply that does not keep alive ends
  // it too.
  if (kind == TBody::ToEnd || !reply_.KeepAlive()) socket_.Close();
}

void THttpClient::SkipBody(TBody kind, int timeoutMs, std::string* keep) {
  size_t taken = 0;
  try {
    ReadBody(
        kind,
        [&](const char* data, size_t size) {
          taken += size;
          // Past the cap, the connection is closed instead of waiting out the rest of the body.
          if (taken > kMaxSkippedBody) throw TBodyTooLong();
          if (keep) keep->append(data, size);
        },
        timeoutMs);
  } catch (const TBodyTooLong&) {
    socket_.Close();
  } catch (const ENetError&) {
    socket_.Close();
    // Other network errors are swallowed after closing the socket, so the reply's status still
    // decides the outcome, unless the caller aborted.
    if (aborted_) throw;
  }
}

void THttpClient::Fail(TBody kind) {
  std::string body;
  // Up to kMaxSkippedBody bytes of the body travel in the error, together with any Retry-After
  // value.
  SkipBody(kind, kErrorBodyTimeoutMs, &body);
  throw EHttpError(reply_.StatusText(), reply_.Status(), std::move(body),
                   reply_.Header("Retry-After"));
}

void THttpClient::ThrowIfAborted() {
  if (!aborted_) return;
  // Closing here makes the next request start on a new connection.
  socket_.Close();
  throw EConnectionClosed();
}
