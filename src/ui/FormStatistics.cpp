/*
 * Shows the four statistics lines in named labels. Lines builds them once, from the TSucker
 * counters, so the dialog is not refreshed while it is open.
 */
#include "ui/FormStatistics.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"

QStringList TfoStatistics::Lines(const TSucker& sucker) {
  const int64_t size = sucker.Options.DownloadSize;
  // A zero total is written as "0 KB" directly, not through FormatSize.
  const std::string downloaded = size == 0 ? "0 KB" : TSucker::FormatSize(size);
  QStringList lines;
  // This order is the order of the labels the constructor fills: downloaded, popups, ads, spams.
  for (const std::string& line :
       {FormatS(Msg().StatDownloaded, downloaded), FormatD(Msg().StatPopup, sucker.StatPopups),
        FormatD(Msg().StatAds, sucker.StatAds), FormatD(Msg().StatSpams, sucker.StatSpams)}) {
    lines << QString::fromStdString(line);
  }
  return lines;
}

TfoStatistics::TfoStatistics(const TSucker& sucker, QWidget* parent)
    : TSForm("TfoStatistics", QStringLiteral("foStatistics"), parent) {
  setWindowTitle(QStringLiteral("Statistics"));
  const QStringList lines = Lines(sucker);
  auto* layout = new QVBoxLayout(this);
  QLabel** labels[] = {&Downloaded, &Popups, &Ads, &Spams};
  const char* names[] = {"lbDownloaded", "lbPopups", "lbAds", "lbSpams"};
  // The count is four because Lines always yields four. Each pointer is set through labels[], so
  // the public members point at the created labels.
  for (int i = 0; i < 4; ++i) {
    *labels[i] = new QLabel(lines[i], this);
    (*labels[i])->setObjectName(QString::fromLatin1(names[i]));
    layout->addWidget(*labels[i]);
  }
  layout->addStretch();
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
  close->setObjectName(QStringLiteral("btClose"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  setMinimumWidth(320);
  TranslateForm();
}
