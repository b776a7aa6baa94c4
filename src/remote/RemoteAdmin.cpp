/*
 * Connects the program's options to the remote administration server. Apply compares the enabled
 * flag and the config derived from the options with what it applied last. On a change it stops the
 * old server and starts a new TSHttpServer and listener, unless the feature is off or the password
 * is refused. The listener's handler forwards each request to server_, and power requests pass
 * through the confirmation before running on their own threads.
 */
#include "remote/RemoteAdmin.h"

#include <system_error>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "engine/ClassUtils.h"
#include "platform/MorvexHome.h"
#include "remote/HeadlessPowerConfirm.h"
#include "remote/ThemeFiles.h"

TRemoteAdmin::TRemoteAdmin(TSucker& sucker, remote::TPowerConfirm& confirm)
    : sucker_(sucker),
      confirm_(confirm),
      listener_([this](const remote::THttpRequest& request, const std::string& peer,
                       std::stop_token stop) { return server_->Handle(request, peer, stop); }) {}

TRemoteAdmin::~TRemoteAdmin() {
  Stop();
}

TRemoteConfig TRemoteAdmin::CurrentConfig() const {
  const TSOptions& options = sucker_.Options;
  TRemoteConfig config;
  // An out-of-range port becomes -1, which listener_.Start rejects with EINVAL, so Apply logs a
  // listen failure.
  config.Port = options.RemotePort > 65535 || options.RemotePort < 0
                    ? -1
                    : static_cast<int>(options.RemotePort);
  config.Login = options.RemoteLogin;
  config.Password = options.RemotePassword;
  config.ThemeDir = remote::TThemeFiles::Find(sucker_.Home(), platform::MorvexHome::ResourcesDir(),
                                              options.Language, options.RemoteTheme);
  config.Php = options.RemotePhp;
  return config;
}

std::string TRemoteAdmin::Refusal() const {
  // "TurnOver" is published as the default: anyone on the network, or a web page through DNS
  // rebinding, could log in with it.
  const std::string& password = sucker_.Options.RemotePassword;
  if (password.empty() || password == "TurnOver") return Msg().RemoteNoPassword;
  return {};
}

void TRemoteAdmin::Apply() {
  const bool enabled = sucker_.Options.RemoteEnable;
  std::pair<bool, TRemoteConfig> wanted(enabled, CurrentConfig());
  // Because the whole pair is compared, a Stop from killserver is not undone here while applied_
  // still matches the options.
  if (applied_ == wanted) return;
  // Recorded before starting, so a refusal or a failed start is not retried until the options
  // change.
  applied_ = wanted;
  Stop();
  if (!enabled) return;
  const std::string refusal = Refusal();
  if (!refusal.empty()) {
    sucker_.Log(Msg().LogRemoteOff + refusal);
    return;
  }
  const TRemoteConfig& config = wanted.second;
  TSHttpServer::THooks hooks;
  hooks.KillServer = [this] { Stop(); };
  hooks.Power = [this](remote::TPowerKind kind) { Power(kind); };
  server_ = std::make_unique<TSHttpServer>(sucker_, sucker_.Loop(), config, std::move(hooks));
  const std::string port = std::to_string(config.Port);
  try {
    listener_.Start(config.Port);
    // Logs listener_.Port(), the port actually bound, which differs from config.Port when that is
    // 0.
    sucker_.Log(ReplaceVar(Msg().LogRemoteStarted, "%port%", std::to_string(listener_.Port())));
  } catch (const std::system_error& e) {
    // The server is dropped again, so no server is kept without a listener.
    server_.reset();
    sucker_.Log(ReplaceVar(Msg().LogRemoteListen, "%port%", port) + e.code().message());
  }
}

void TRemoteAdmin::Stop() {
  listener_.Stop();
  server_.reset();
}

void TRemoteAdmin::Power(remote::TPowerKind kind) {
  confirm_.Ask(kind, [this, kind] {
    // systemctl may take a moment to answer: the main thread does not wait for it.
    powerCommands_.emplace_back([kind, &loop = sucker_.Loop()] {
      const std::string reason = kind == remote::TPowerKind::Reboot     ? TSUtils::Reboot()
                                 : kind == remote::TPowerKind::Shutdown ? TSUtils::Shutdown()
                                                                        : TSUtils::Hibernate();
      if (reason.empty()) return;
      // The failure is logged from the loop rather than from this thread, and is skipped there
      // when Sucker() returns nothing.
      loop.post([kind, reason] {
        if (!Sucker()) return;
        Sucker()->Log(ReplaceVar(Msg().LogRemotePowerFailed, "%action%", remote::PowerName(kind)) +
                      reason);
      });
    });
  });
}
