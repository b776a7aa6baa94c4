#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "remote/FormParams.h"
#include "remote/HttpRequest.h"
#include "remote/HttpResponse.h"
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

 private:
  void Act(const remote::TFormParams& params);
  remote::THttpResponse Serve(const remote::THttpRequest& request, std::stop_token stop);
  void Log(std::string TSMessages::*text, const std::string& peer);

  TSucker& sucker_;
  platform::MainLoop& loop_;
  const TRemoteConfig config_;
  THooks hooks_;
};
