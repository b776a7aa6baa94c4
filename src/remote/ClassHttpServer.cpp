/*
 * Answers remote-administration requests on connection threads. Handle checks Basic credentials
 * behind a per-address throttle. A request with no parameters is served a theme document. A
 * request with parameters first passes the cross-site check, then its command runs on the main
 * thread through loop_.invoke and the browser is redirected back to the same path. Log lines and
 * state changes reach the main thread through loop_.post and invoke. throttle_ and logLimit_ keep
 * per-address state across requests. Documents are sent as read, run through the configured PHP,
 * or expanded as templates against TRemoteState.
 */
#include "remote/ClassHttpServer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "core/ClassSucker.h"
#include "core/DateTime.h"
#include "core/Messages.h"
#include "core/StrUtils.h"
#include "net/Base64.h"
#include "platform/MainLoop.h"
#include "remote/PageTemplate.h"
#include "remote/PhpData.h"
#include "remote/RemoteLimits.h"
#include "remote/RemotePhp.h"
#include "remote/RemoteState.h"
#include "remote/ThemeFiles.h"

using namespace remote;

namespace {

// "scheme://authority" of a URL's origin, the authority only; empty when it has none.
std::string Authority(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  size_t start = scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::array<unsigned char, 32> Digest(const std::string& text) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  // One-shot SHA-256 of the text into a fixed 32-byte buffer.
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

// Waits, but not past a stop of the server.
void WaitUnlessStopped(std::chrono::steady_clock::time_point end, const std::stop_token& stop) {
  // Sleeps in 20 ms steps, so a stop is noticed within about that long.
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

THttpResponse Unauthorized(const char* reason) {
  THttpResponse response;
  response.Status = 401;
  response.Reason = reason;
  response.Headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  // The body of a refusal carries only the current time in log format.
  response.Body = FormatLogTime(Now()) + "\r\n";
  return response;
}

}  // namespace

TSHttpServer::TSHttpServer(TSucker& sucker, platform::MainLoop& loop, TRemoteConfig config,
                           THooks hooks)
    : sucker_(sucker), loop_(loop), config_(std::move(config)), hooks_(std::move(hooks)) {}

bool TSHttpServer::SameSecret(const std::string& a, const std::string& b) {
  // Hashing first gives two buffers of equal length, so CRYPTO_memcmp runs the same whatever the
  // texts' lengths or contents.
  auto left = Digest(a);
  auto right = Digest(b);
  return CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

bool TSHttpServer::CrossSite(const THttpRequest& request) {
  if (const std::string* site = request.Header("Sec-Fetch-Site")) {
    // The browser's own verdict decides first. "same-origin" or "none" falls through to the Origin
    // and Referer check.
    if (EqualsNoCase(*site, "cross-site") || EqualsNoCase(*site, "same-site")) return true;
  }
  const std::string* host = request.Header("Host");
  const std::string* origin = request.Header("Origin");
  const std::string* source = origin ? origin : request.Header("Referer");
  // A request with neither Origin nor Referer passes, as direct clients send neither.
  if (source == nullptr) return false;
  // "null" (a sandboxed frame, a redirect across sites) has no authority and is refused too.
  return host == nullptr || !EqualsNoCase(Authority(*source), *host);
}

std::string TSHttpServer::LocalLocation(const std::string& path) {
  // Leading slashes and backslashes are stripped and one '/' is put back. "//evil/x" gives
  // "/evil/x", while "" or "///" give "/".
  const size_t start = path.find_first_not_of("/\\");
  return "/" + (start == std::string::npos ? std::string() : path.substr(start));
}

void TSHttpServer::LogRefused(std::string TSMessages::*text, const std::string& peer) {
  // The key joins kind and address, so missing logins and wrong ones are limited apart. Admit
  // gives nullopt to drop the line, else the count of lines it held back.
  const std::string kind = text == &TSMessages::LogRemote ? "attempt " : "password ";
  const std::optional<uint64_t> skipped =
      logLimit_.Admit(kind + peer, std::chrono::steady_clock::now());
  if (!skipped) return;
  const std::string more = *skipped ? " (" + std::to_string(*skipped) + " more)" : "";
  loop_.post([text, line = peer + more] {
    // The controller is looked up again when the task runs, and the line is dropped if there is
    // none.
    if (Sucker()) Sucker()->Log(Msg().*text + line);
  });
}

void TSHttpServer::Log(std::string TSMessages::*text, const std::string& peer) {
  // The texts belong to the main thread (a language switch replaces them).
  loop_.post([text, peer] {
    if (Sucker()) Sucker()->Log(Msg().*text + peer);
  });
}

THttpResponse TSHttpServer::Handle(const THttpRequest& request, const std::string& peer,
                                   std::stop_token stop) {
  const std::string* authorization = request.Header("Authorization");
  // A request with no Basic credentials is challenged at once. It never reaches the throttle, so a
  // browser's first bare request costs the address nothing.
  if (authorization == nullptr || !StartsWithNoCase(*authorization, "Basic ")) {
    LogRefused(&TSMessages::LogRemote, peer);
    THttpResponse response = Unauthorized("Unauthorized");
    response.Headers.emplace_back("WWW-Authenticate", "Basic realm=\"Morvex\"");
    return response;
  }
  // An address that guessed wrong waits its turn before any check, a right login included, so
  // that the time of an answer tells nothing.
  const std::optional<std::chrono::steady_clock::time_point> turn =
      throttle_.Turn(peer, std::chrono::steady_clock::now());
  // No turn means the address may not wait any longer: 429, with Retry-After taken from
  // kMaxLoginWait.
  if (!turn) {
    LogRefused(&TSMessages::LogRemoteError, peer);
    THttpResponse response = THttpResponse::Error(429);
    response.Headers.emplace_back(
        "Retry-After",
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kMaxLoginWait).count()));
    return response;
  }
  WaitUnlessStopped(*turn, stop);
  // A stop during the wait ends the request with 503 before any check.
  if (stop.stop_requested()) return THttpResponse::Error(503);
  // substr(6) skips "Basic ", which the check above guarantees.
  const std::string credentials = Base64Decode(Trim(authorization->substr(6)));
  const size_t colon = credentials.find(':');
  // User and password are both compared whether or not the other matched, so the time does not
  // show which one was wrong.
  const bool userOk =
      colon != std::string::npos && SameSecret(credentials.substr(0, colon), config_.Login);
  const bool passwordOk =
      colon != std::string::npos && SameSecret(credentials.substr(colon + 1), config_.Password);
  if (!userOk || !passwordOk) {
    // The failure is recorded for this address, so the throttle can set its later turns.
    throttle_.Failed(peer, std::chrono::steady_clock::now());
    LogRefused(&TSMessages::LogRemoteError, peer);
    return Unauthorized("Login Error");
  }
  throttle_.Succeeded(peer);

  // Query pairs come first and body pairs after, and Get returns the first match, so a query value
  // wins over a body value of the same name.
  TFormParams params(request.Query());
  const std::string* type = request.Header("Content-Type");
  if (type && StartsWithNoCase(*type, "application/x-www-form-urlencoded")) {
    params.Add(request.Body);
  }
  // Without parameters nothing changes, so plain pages skip the cross-site check.
  if (params.Empty()) return Serve(request, stop);
  if (CrossSite(request)) {
    Log(&TSMessages::LogRemoteCrossSite, peer);
    return THttpResponse::Error(403);
  }
  try {
    // invoke runs Act on the main thread and this thread waits for it, with `stop` passed along.
    // Any exception from it gives 404.
    loop_.invoke([&] { Act(params); }, stop);
  } catch (const std::exception&) {
    return THttpResponse::Error(404);
  }
  THttpResponse response;
  // The Location holds only the path with the query dropped, so the browser follows with a plain
  // request that repeats no action.
  response.Status = 302;
  // The raw path: it was refused with any control character, so it cannot add a header.
  response.Headers.emplace_back("Location", LocalLocation(request.Path()));
  // Stopping waits for every connection, this one included: it follows the answer.
  if (params.Get("action") == "killserver") {
    // The hook runs on the main thread after this response is written, and `this` is captured, so
    // the server must still exist then.
    response.AfterSent = [this] { loop_.post(hooks_.KillServer); };
  }
  return response;
}

void TSHttpServer::Act(const TFormParams& params) {
  const std::string action = params.Get("action");
  const std::string status = params.Get("status");
  // Only recognised statuses change anything. An unknown download id does nothing.
  if (action == "download") {
    TSDownload* download = sucker_.FindDownload(params.Get("id"));
    if (download == nullptr) return;
    if (status == "active") download->SetStatus(dsWaiting);
    if (status == "pause") download->SetStatus(dsPaused);
    if (status == "cancel") download->SetStatus(dsFailed);
    sucker_.KickSchedulers();
  } else if (action == "project") {
    // The id is -1 unless the whole text is one int, so "12abc" or "" cannot pick project 12 or 0.
    int id = -1;
    try {
      size_t used = 0;
      const std::string text = params.Get("id");
      id = std::stoi(text, &used);
      if (used != text.size()) id = -1;
    } catch (const std::exception&) {
      id = -1;
    }
    TSProject* project = sucker_.Projects.FindById(id);
    if (project == nullptr) return;
    if (status == "active") project->SetStatus(psAvailable);
    if (status == "pause") project->SetStatus(psPaused);
    if (status == "cancel") project->SetStatus(psCancelled);
    sucker_.KickSchedulers();
  } else if (action == "reboot" || action == "shutdown" || action == "hibernate") {
    // The power request goes to the hook as one of three kinds and is not acted on here.
    hooks_.Power(action == "reboot"     ? TPowerKind::Reboot
                 : action == "shutdown" ? TPowerKind::Shutdown
                                        : TPowerKind::Hibernate);
  } else if (action == "add") {
    // Already decoded once as form data: decoding again would turn "%252C" into ",".
    if (sucker_.AddDownload(params.Get("url")) != nullptr) sucker_.KickSchedulers();
  } else {
    // Actions such as "httpspeedon" or "ftpspeedoff" set one bool option through its member
    // pointer.
    static const std::pair<const char*, bool TSOptions::*> kSwitches[] = {
        {"httpspeed", &TSOptions::WebSpeedLimit},
        {"ftpspeed", &TSOptions::FtpSpeedLimit},
        {"nntpspeed", &TSOptions::NntpSpeedLimit},
    };
    for (const auto& [prefix, option] : kSwitches) {
      for (bool on : {false, true}) {
        if (action != std::string(prefix) + (on ? "on" : "off")) continue;
        bool TSOptions::*member = option;  // a structured binding cannot be captured
        sucker_.ChangeOptions([member, on](TSOptions& options) { options.*member = on; });
      }
    }
  }
}

THttpResponse TSHttpServer::Serve(const THttpRequest& request, std::stop_token stop) {
  try {
    // Every failure while serving, including a missing theme, ends in 404 from the catch below.
    if (config_.ThemeDir.empty()) throw ENotFound("no theme");
    TThemeFiles theme(config_.ThemeDir);
    const std::string path = theme.Document(request.Path());
    const std::string extension = TThemeFiles::Extension(path);
    THttpResponse response;
    response.Headers.emplace_back("Content-Type", TThemeFiles::ContentType(path));
    if (extension != "html" && extension != "htm" && extension != "php") {
      // A document other than HTML or PHP is sent as read, up to kMaxStaticFile bytes.
      response.Body = TThemeFiles::Read(path, kMaxStaticFile);
      return response;
    }
    TRemoteState state(sucker_, loop_, stop);
    // A PHP page is run as the theme wrote it and reads the values as data: a value written
    // into PHP source could run as code there, whatever it was escaped for.
    if (extension == "php" && !config_.Php.empty() && access(config_.Php.c_str(), X_OK) == 0) {
      response.Body = RunPhp(config_.Php, path, PhpData(state), stop);
      return response;
    }
    TPageTemplate page(
        [&theme](const std::string& name) {
          return TThemeFiles::Read(theme.File(name), kMaxPageBytes);
        },
        state, true);
    response.Body = page.Expand(TThemeFiles::Read(path, kMaxPageBytes));
    return response;
  } catch (const std::exception&) {
    return THttpResponse::Error(404);
  }
}
