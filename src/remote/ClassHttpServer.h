#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "remote/FormParams.h"
#include "remote/HttpRequest.h"
#include "remote/HttpResponse.h"
#include "remote/LoginThrottle.h"
#include "remote/PeerLogLimit.h"
#include "remote/PowerConfirm.h"

class TSucker;
struct TSMessages;
namespace platform {
class MainLoop;
}

// What one start of the server runs with, fixed when the options are applied.
struct TRemoteConfig {
  int Port = 0;
  std::string Login;
  std::string Password;
  std::string ThemeDir;  // empty: no theme, every page is 404
  std::string Php;       // empty: PHP pages are templates only

  bool operator==(const TRemoteConfig&) const = default;
};

// The pages and commands of the remote administration: authentication, the cross-site check,
// the actions and the documents of the theme. Handle runs on a connection thread; everything
// that touches the program's state runs on the main thread.
class TSHttpServer {
 public:
  struct THooks {
    std::function<void()> KillServer;  // posted to the main thread once the answer is sent
    std::function<void(remote::TPowerKind)> Power;
  };

  TSHttpServer(TSucker& sucker, platform::MainLoop& loop, TRemoteConfig config, THooks hooks);

  remote::THttpResponse Handle(const remote::THttpRequest& request, const std::string& peer,
                               std::stop_token stop);

  // A request with parameters from a page of another site (its Origin, else its Referer,
  // names another origin than its Host, or the browser says it is cross-site).
  static bool CrossSite(const remote::THttpRequest& request);
  // Both compared in time independent of where they differ.
  static bool SameSecret(const std::string& a, const std::string& b);
  // Where to send the browser back after an action: the request's path on this server, never
  // "//host/..." (or "/\host/...") that a browser would take for another server.
  static std::string LocalLocation(const std::string& path);

 private:
  void Act(const remote::TFormParams& params);
  remote::THttpResponse Serve(const remote::THttpRequest& request, std::stop_token stop);
  // The line for a refused login, at most once a minute per address and kind.
  void LogRefused(std::string TSMessages::*text, const std::string& peer);
  void Log(std::string TSMessages::*text, const std::string& peer);

  TSucker& sucker_;
  platform::MainLoop& loop_;
  const TRemoteConfig config_;
  THooks hooks_;
  remote::TLoginThrottle throttle_;
  remote::TPeerLogLimit logLimit_;
};
