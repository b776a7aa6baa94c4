/*
 * Answers capture requests with desktop windows owned by `owner_`. The add and repeat questions
 * run modally with exec(), so the caller blocks until the user answers. The filter and URL offers
 * open non-modal windows and return at once.
 */
#include "ui/QtCaptureDialogs.h"

#include <QGuiApplication>

#include "ui/AddDialog.h"
#include "ui/AddFilterWindow.h"
#include "ui/AddUrlsWindow.h"
#include "ui/Attention.h"
#include "ui/RepeatDialog.h"

TQtCaptureDialogs::TQtCaptureDialogs(TSucker& sucker, TAddFilter addFilter, QWidget* owner)
    : sucker_(sucker), addFilter_(std::move(addFilter)), owner_(owner) {}

bool TQtCaptureDialogs::CtrlHeld() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

TAddAnswer TQtCaptureDialogs::AskAdd(TAddRequest& request) {
  TfoAddDownload dialog(request, owner_);
  dialog.exec();
  // Only an Ok answer copies the dialog's edits into `request`; any other answer leaves it as
  // passed in.
  if (dialog.Answer() == TAddAnswer::Ok) dialog.Apply(request);
  return dialog.Answer();
}

TRepeatChoice TQtCaptureDialogs::AskRepeat(TRepeatForm form, const std::string& url,
                                           TUrlOrigin origin) {
  TfoRepeat dialog(form, url, origin, owner_);
  dialog.exec();
  return dialog.Choice();
}

void TQtCaptureDialogs::OfferFilter(const std::string& imageUrl, const std::string& proposal) {
  (new TfoAddFilter(addFilter_, imageUrl, proposal, owner_))->show();
}

void TQtCaptureDialogs::OfferUrls(const std::string& text) {
  auto* window = new TfoAddUrls(sucker_, text, owner_);
  window->show();
  ComeForward(window);
}
