#include "capture/HeadlessHost.h"

#include "core/ClassSucker.h"
#include "platform/HandOverMessage.h"
#include "platform/HandOverServer.h"

THeadlessHost::THeadlessHost(TSucker& sucker, THandlers handlers)
    : sucker_(sucker), handlers_(std::move(handlers)) {}

THeadlessHost::~THeadlessHost() {
  Stop();
}

void THeadlessHost::Start() {
  server_ = std::make_unique<platform::HandOverServer>(
      sucker_.Home() + "/morvex.sock", sucker_.Loop(),
      [this] {
        sucker_.Log("Show requested by another instance", true);
        if (handlers_.Show) handlers_.Show();
      },
      [this](const std::string& text) { return Receive(text); });
  server_->start();
}

void THeadlessHost::Stop() {
  if (server_) server_->stop();
  server_.reset();
}

int THeadlessHost::Receive(const std::string& text) {
  sucker_.Log("Intercepted " + text, true);
  TSDownload* record = sucker_.AddDownload(text);
  if (record && handlers_.Taken) handlers_.Taken(*record);
  sucker_.KickSchedulers();
  return record ? platform::kHandOverTaken : platform::kHandOverNotTaken;
}
