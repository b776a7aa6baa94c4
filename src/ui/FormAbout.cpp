/*
 * Builds the About dialog: the shipped About page for the user's language, or a plain version line
 * when the page comes back empty, plus a Close button. Clicked links never navigate inside the
 * page; their URL goes to `openLink`.
 */
#include "ui/FormAbout.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "platform/MorvexHome.h"
#include "ui/ShippedPages.h"

TfoAbout::TfoAbout(const TSucker& sucker, std::function<void(const std::string& url)> openLink,
                   QWidget* parent)
    : TSForm("TfoAbout", QStringLiteral("foAbout"), parent) {
  setWindowTitle(QStringLiteral("About Morvex"));
  Page = new QTextBrowser(this);
  Page->setObjectName(QStringLiteral("wbAbout"));
  // Turned off so that a click only raises anchorClicked, handled below.
  Page->setOpenLinks(false);
  const std::string html =
      TShippedPages::About(platform::MorvexHome::ResourcesDir(), sucker.Options.Language);
  if (html.empty()) {
    Page->setPlainText(QStringLiteral("Morvex ") + QString::fromStdString(TSucker::BuildText()));
  } else {
    Page->setHtml(QString::fromStdString(html));
  }
  connect(Page, &QTextBrowser::anchorClicked, this,
          [openLink = std::move(openLink)](const QUrl& url) {
            // A null `openLink` leaves the links inert.
            if (openLink) openLink(url.toString().toStdString());
          });
  auto* buttons = new QDialogButtonBox(this);
  // AcceptRole makes the button emit accepted, which closes the dialog through accept.
  QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
  close->setObjectName(QStringLiteral("btClose"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Page);
  layout->addWidget(buttons);
  resize(480, 420);
  TranslateForm();
}
