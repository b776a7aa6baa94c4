/*
 * Runs the hand-over socket server in the home folder on the sucker's loop and routes each
 * request. Show and options requests go to the window's handlers when it gave them, filter and
 * menu-title queries are answered from the capture rules, a password enables remote
 * administration, and handed-over text goes through Receive. Start must come before anything is
 * received. Stop, also run by the destructor, ends the server before its callbacks, which hold
 * this, could outlive the host.
 */
#include "capture/HeadlessHost.h"

#include "capture/ClassCapture.h"
#include "core/ClassSucker.h"
#include "engine/NzbImport.h"
#include "platform/ExceptionText.h"
#include "platform/HandOverMessage.h"
#include "platform/HandOverServer.h"
#include "project/ProjectReopen.h"

THeadlessHost::THeadlessHost(TSucker& sucker, TSCapture& capture, THandlers handlers)
    : sucker_(sucker), capture_(capture), handlers_(std::move(handlers)) {}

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
  server_->setRefusalHandler([&sucker = sucker_](uint64_t size) {
    sucker.Log("Hand-over refused: " + std::to_string(size) + " bytes, more than " +
               std::to_string(platform::kHandOverMaxPayload));
  });
  server_->setFiltersHandler([this] { return capture_.FilterList(); });
  server_->setMenuTitlesHandler([] { return TSCapture::MenuTitles(); });
  server_->setOptionsHandler([this] {
    sucker_.Log("Options requested by another instance", true);
    if (handlers_.Options) handlers_.Options();
    // Tells the caller whether a handler exists, so a request without one is answered as refused.
    return static_cast<bool>(handlers_.Options);
  });
  server_->setRemotePasswordHandler([this](const std::string& password) {
    // Whoever can reach this socket is this user: the same right as editing options.xml.
    sucker_.Options.RemotePassword = password;
    sucker_.Options.RemoteEnable = true;
    sucker_.Log("Remote administration password set by another instance");
    sucker_.OptionsChanged();
    // The new remote settings take effect through OptionsChanged first and are then saved to the
    // options file.
    sucker_.SaveOptions(sucker_.OptionsPath(), false);
    return true;
  });
  server_->start();
}

void THeadlessHost::Stop() {
  if (server_) server_->stop();
  server_.reset();
}

int THeadlessHost::Receive(const std::string& text) {
  int result = platform::kHandOverNotTaken;
  try {
    // Project files are checked first, then NZB files, and only other text reaches the capture
    // rules. A project is answered 0 whatever the reopen gives.
    if (IsProjectFileName(text)) {
      if (handlers_.OpenProject) {
        handlers_.OpenProject(text);
      } else {
        std::string reason;
        ReopenProject(text, {}, reason);
      }
      return platform::kHandOverNotTaken;
    }
    if (TNzbImport::IsNzbName(text)) {
      if (!TNzbImport::AddOrSay(sucker_, text)) return platform::kHandOverNotTaken;
      if (handlers_.Taken) handlers_.Taken(text);
      return platform::kHandOverTaken;
    }
    result = capture_.HandleCapture(text);
  } catch (const std::exception& e) {
    sucker_.Log(platform::ExceptionText(e));
    return platform::kHandOverNotTaken;
  }
  // Taken fires only for a taken http, https or ftp URL; a blocked hand-over (2) shows no list.
  if (result == platform::kHandOverTaken && TSCapture::IsCapturable(text) && handlers_.Taken) {
    handlers_.Taken(text);
  }
  return result;
}
