/*
 * Builds the first-run dialog from the list of browsers found and reads its three check boxes back
 * as desktop choices. AskFirstRun shows it window-modal and, only on Ok, passes the choices to the
 * registration through Guarded. The dialog deletes itself once closed.
 */
#include "ui/FirstRunDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/Guard.h"
#include "ui/Named.h"

TfoFirstRun::TfoFirstRun(const std::vector<std::string>& browsers, QWidget* parent)
    : TSFormOf("TfoFirstRun", QStringLiteral("foFirstRun"), parent) {
  setWindowTitle(QStringLiteral("Welcome to Morvex"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = Named(new QLabel(QStringLiteral("Choose what Morvex may set up on this desktop. "
                                                "The options can change it later."),
                                 this),
                      "lbIntro");
  intro->setWordWrap(true);
  layout->addWidget(intro);
  StartAtLogin =
      Named(new QCheckBox(QStringLiteral("&Start Morvex when I log in"), this), "cbStartAtLogin");
  layout->addWidget(StartAtLogin);
  Browsers = Named(
      new QCheckBox(QStringLiteral("Let the &browsers found here hand their downloads over"), this),
      "cbBrowsers");
  layout->addWidget(Browsers);
  QStringList names;
  for (const std::string& name : browsers) names << QString::fromStdString(name);
  // The names are the browsers' own; only "none found" is a text of the language.
  BrowsersFound = Named(new QLabel(QStringLiteral("No browser found"), this),
                        browsers.empty() ? "lbNoBrowser" : "lbBrowsersFound");
  // When browsers are found, the label lists them separated by commas; two names "A" and "B" give
  // "A, B".
  if (!browsers.empty()) BrowsersFound->setText(names.join(QStringLiteral(", ")));
  BrowsersFound->setIndent(24);
  layout->addWidget(BrowsersFound);
  // With no browser found the box is off and disabled, so Choices reports false for it.
  Browsers->setChecked(!browsers.empty());
  Browsers->setEnabled(!browsers.empty());
  OpenFiles = Named(
      new QCheckBox(QStringLiteral("&Open project (.mpf) and NZB (.nzb) files with Morvex"), this),
      "cbOpenFiles");
  OpenFiles->setChecked(true);
  layout->addWidget(OpenFiles);
  auto* buttons =
      NamedOkCancel(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  TranslateForm();
}

TDesktopChoices TfoFirstRun::Choices() const {
  TDesktopChoices choices;
  choices.StartAtLogin = StartAtLogin->isChecked();
  choices.Browsers = Browsers->isChecked();
  choices.OpenFiles = OpenFiles->isChecked();
  return choices;
}

void AskFirstRun(QWidget& parent, TSucker& sucker, TSRegistration& registration) {
  auto* dialog = new TfoFirstRun(registration.InstalledBrowsers(), &parent);
  // The handler below uses the dialog as its context, so the connection goes with it, and Choices
  // is read inside the handler before the dialog is deleted.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &sucker, &registration] {
    const TDesktopChoices choices = dialog->Choices();
    // Cancel reaches no handler, so Answer is not called and the question stays open.
    Guarded(sucker, [&] { registration.Answer(choices); });
  });
  // open() returns at once and blocks only the parent window.
  dialog->open();
}
