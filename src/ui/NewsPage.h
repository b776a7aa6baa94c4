#pragma once

#include <QString>
#include <QTextBrowser>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

#include "ui/RemoteCall.h"

class THttpClient;
class TSucker;

// The main window's news page: the page of the news address, fetched off the window's thread
// each time the page is asked for, and shown as text and links without running or loading
// anything else. Its links open in the user's browser.
class TNewsPage : public QTextBrowser {
  Q_OBJECT
  // Shown without a news address, and (before the reason) when the fetch failed; a language
  // file sets them.
  Q_PROPERTY(QString NoAddressText MEMBER noAddressText_)
  Q_PROPERTY(QString FailedText MEMBER failedText_)

 public:
  TNewsPage(TSucker& sucker, QWidget* parent);
  ~TNewsPage() override;

  // Where links go.
  std::function<void(const std::string& url)> OpenLink;

  // Fetches `url` (empty: says there is no news address) and shows it once it came.
  void Load(const std::string& url);
  bool Loading() const { return call_.Busy(); }

 protected:
  // Pictures and style sheets are not fetched: the page shows what it says, nothing more.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  TSucker& sucker_;
  TRemoteCall call_;
  std::shared_ptr<THttpClient> client_;
  QString noAddressText_ = QStringLiteral("No news address is set.");
  QString failedText_ = QStringLiteral("The news could not be fetched:");
};
