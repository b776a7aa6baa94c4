#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "remote/ClassHttpServer.h"
#include "remote/RemoteListener.h"

class TSucker;

// Owns the remote administration's server on behalf of the window or the headless run: starts,
// restarts or stops it as the options say, and carries out its power commands.
class TRemoteAdmin {
 public:
  TRemoteAdmin(TSucker& sucker, remote::TPowerConfirm& confirm);
  ~TRemoteAdmin();
  TRemoteAdmin(const TRemoteAdmin&) = delete;
  TRemoteAdmin& operator=(const TRemoteAdmin&) = delete;

  // At start and whenever the options change, on the main thread. Nothing changes while the
  // server runs with the same settings; after "killserver" it stays stopped until they change.
  void Apply();
  void Stop();

 private:
  // Why the server may not start with these settings; empty when it may.
  std::string Refusal() const;
  TRemoteConfig CurrentConfig() const;
  void Power(remote::TPowerKind kind);

  TSucker& sucker_;
  remote::TPowerConfirm& confirm_;
  std::unique_ptr<TSHttpServer> server_;
  remote::TRemoteListener listener_;
  // What the last Apply decided on, so that an unchanged setting is not applied twice.
  std::optional<std::pair<bool, TRemoteConfig>> applied_;
  std::vector<std::jthread> powerCommands_;
};
