#include "ui/Desktop.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include "capture/HeadlessHost.h"
#include "capture/Registration.h"
#include "core/ClassSucker.h"
#include "platform/QuitSignals.h"
#include "remote/RemoteAdmin.h"
#include "ui/FirstRunDialog.h"
#include "ui/FormMain.h"
#include "ui/Guard.h"
#include "ui/NoticeWindow.h"
#include "ui/QtMainLoop.h"
#include "ui/QtPowerConfirm.h"

namespace ui {

TDesktop::TDesktop(int& argc, char** argv)
    : app_(std::make_unique<QApplication>(argc, argv)), loop_(std::make_unique<QtMainLoop>()) {
  QApplication::setApplicationName(QStringLiteral("Morvex"));
  // The window hides in the tray and dialogs close while it is hidden: only Exit ends.
  QApplication::setQuitOnLastWindowClosed(false);
}

TDesktop::~TDesktop() = default;

std::string TDesktop::QtVersion() {
  return qVersion();
}

platform::MainLoop& TDesktop::Loop() {
  return *loop_;
}

int TDesktop::Run(TSucker& sucker, const std::vector<std::string>& args, bool options) {
  TfoMain window(sucker);
  TSRegistration registration = TSRegistration::ForThisProgram(sucker);
  Guarded(sucker, [&] { registration.Start(); });
  sucker.Outputs.ShowNotice = [&sucker](const std::string& title, const std::string& text,
                                        const std::string& action, std::function<void()> act) {
    (new TfoNotice(QString::fromStdString(title), QString::fromStdString(text),
                   QString::fromStdString(action),
                   [&sucker, act = std::move(act)] { Guarded(sucker, act); }))
        ->show();
  };
  TQtPowerConfirm powerConfirm;
  TRemoteAdmin remote(sucker, powerConfirm);
  Guarded(sucker, [&] { remote.Apply(); });
  sucker.Hooks.OnOptionsChanged = [&, windowHook = sucker.Hooks.OnOptionsChanged] {
    if (windowHook) windowHook();
    registration.Follow();
    remote.Apply();
  };
  THeadlessHost host(sucker, window.Capture(), window.HandOverHandlers());
  Guarded(sucker, [&] { host.Start(); });
  if (!args.empty()) host.Receive(args[0]);
  sucker.SignalLoaded();
  Guarded(sucker, [&] { sucker.StartWatchers(); });
  window.ExitRequested = [&] {
    // A question left open (SIGTERM while a dialog waits) would hold its event loop, and the
    // program, until someone answers it: it counts as cancelled. A hand-over may be waiting
    // for that answer further down the stack, and stopping the receiver waits for the
    // hand-over: the rest of the exit runs once the questions have returned.
    bool asking = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (dialog && dialog->isVisible()) {
        dialog->reject();
        asking = true;
      }
    }
    if (asking) {
      QTimer::singleShot(0, &window, [&window] { window.ExitRequested(); });
      return;
    }
    remote.Stop();
    host.Stop();
    sucker.Shutdown();
    loop_->quit();
  };
  platform::QuitSignals quit(*loop_, [&window] { window.Exit(); });
  window.Open();
  if (registration.AtDefaultHome() && registration.Unanswered())
    AskFirstRun(window, sucker, registration);
  if (options) window.ShowOptions();
  loop_->run();
  return 0;
}

void TDesktop::ShowError(const std::string& text) {
  QMessageBox::critical(nullptr, QStringLiteral("Morvex"), QString::fromStdString(text));
}

}  // namespace ui
