/*
 * Shows the news address's page in a text browser. Load cancels any fetch still running, then
 * builds a fresh HTTP client with the options' timeout and default proxy, and hands the download
 * to a TRemoteCall. The worker passes the HTML back through post, and an error replaces the text
 * with the failure message. Clicked links go to OpenLink instead of being followed inside the
 * browser.
 */
#include "ui/NewsPage.h"

#include <QUrl>

#include "core/ClassSucker.h"
#include "engine/ClassUtils.h"
#include "net/HttpClient.h"
#include "ui/PageFetch.h"

TNewsPage::TNewsPage(TSucker& sucker, QWidget* parent)
    : QTextBrowser(parent), sucker_(sucker), call_(sucker) {
  setObjectName(QStringLiteral("NewsPage"));
  // With link opening off, a click leaves the shown page in place; a click while OpenLink is unset
  // does nothing.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (OpenLink) OpenLink(url.toString().toStdString());
  });
}

TNewsPage::~TNewsPage() {
  // The worker must not outlive the client it uses: cut it loose before the members go.
  call_.Drop();
  if (client_) client_->Disconnect();
}

QVariant TNewsPage::loadResource(int, const QUrl&) {
  return {};
}

void TNewsPage::Load(const std::string& url) {
  // A running fetch is dropped and its client disconnected before client_ is replaced by the new
  // one.
  if (call_.Busy()) {
    call_.Drop();
    client_->Disconnect();
  }
  if (url.empty()) {
    setPlainText(noAddressText_);
    return;
  }
  // The address stays on show as plain text until the page or an error replaces it.
  setPlainText(QString::fromStdString(url));
  // Each load gets a new client. The worker's lambda holds its own shared_ptr copy, so that client
  // stays alive for the worker even after client_ points elsewhere.
  client_ = std::make_shared<THttpClient>();
  client_->ReadTimeout = static_cast<int>(sucker_.Options.HttpTimeOut);
  TSUtils::ApplyDefaultHttpProxy(client_->Proxy, sucker_.Proxies);
  // The page travels in the posted call: nothing is shared with the worker.
  call_.Run(
      [this, client = client_, url](const TRemoteCall::TPost& post) {
        std::string finalUrl;
        const QString page = QString::fromStdString(TPageFetch::Get(*client, url, finalUrl));
        post([this, page] { setHtml(page); });
      },
      [this](const std::string& error) {
        // An empty error string leaves the text alone, so a page already set by post is kept.
        if (!error.empty()) {
          setPlainText(failedText_ + QLatin1Char(' ') + QString::fromStdString(error));
        }
      });
}
