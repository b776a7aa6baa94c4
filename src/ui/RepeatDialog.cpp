/*
 * Builds the "Download again?" dialog: a message naming the URL, a list of choices that depends on
 * the form, and an OK button. Each row's caption and TRepeatChoice are added in the same order, so
 * list rows and values_ share indices. Accepting maps the current row back to a value in choice_.
 * The window is kept on top, and ComeForward is called each time it is shown.
 */
#include "ui/RepeatDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "core/TextVars.h"
#include "ui/Attention.h"
#include "ui/Named.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfoRepeat::TfoRepeat(TRepeatForm form, const std::string& url, TUrlOrigin origin, QWidget* parent)
    : TSFormOf("TfoRepeat", QStringLiteral("foRepeat"), parent) {
  setWindowTitle(Text(Msg().AddTitle));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  const TSMessages& m = Msg();
  std::vector<std::pair<std::string, TRepeatChoice>> choices;
  if (form == TRepeatForm::History) {
    choices = {{m.AddUpdate, TRepeatChoice::Update},
               {m.AddAgain, TRepeatChoice::Again},
               {m.AddBrowser, TRepeatChoice::Browser},
               {m.AddCancel, TRepeatChoice::Nothing}};
  } else {
    choices = {{m.AddPriority, TRepeatChoice::Priority},
               {m.AddBrowser, TRepeatChoice::Browser},
               {m.AddCancel, TRepeatChoice::Nothing}};
  }
  // Nobody clicked on a URL typed on the command line.
  const bool typed = origin == TUrlOrigin::CommandLine;
  const std::string body = form == TRepeatForm::History ? (typed ? m.AddTextAsked : m.AddText)
                                                        : (typed ? m.AddActiveAsked : m.AddActive);
  auto* label = new QLabel(
      Text(ReplaceVar(body, "%url%", url)).replace(QLatin1Char('\r'), QLatin1Char('\n')), this);
  label->setWordWrap(true);
  Choices = new QListWidget(this);
  for (const auto& [caption, value] : choices) {
    Choices->addItem(Text(caption));
    values_.push_back(value);
  }
  Choices->setCurrentRow(0);
  Ok = Named(new QPushButton(QStringLiteral("&Ok"), this), "btOk");
  Ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(Choices);
  layout->addWidget(Ok, 0, Qt::AlignRight);
  const auto accept = [this] {
    const int row = Choices->currentRow();
    // With no current row (-1) the result is Nothing; any other row indexes values_, which was
    // filled in list order.
    choice_ = row >= 0 ? values_[static_cast<size_t>(row)] : TRepeatChoice::Nothing;
    QDialog::accept();
  };
  connect(Ok, &QPushButton::clicked, this, accept);
  connect(Choices, &QListWidget::itemDoubleClicked, this, accept);
  TranslateForm();
}

void TfoRepeat::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // ComeForward is called after the base showEvent has run.
  ComeForward(this);
}
