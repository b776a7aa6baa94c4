/*
 * Builds the "Download Batch" dialog. Segments are collected in segments_ and mirrored one for one
 * as captions in the Segments list, and the count label is recomputed after each add or removal.
 * Preview and Ok both go through Lines, which reports too many URLs and gives nothing back. Ok
 * also asks for confirmation from kConfirmFrom upward, then hands the lines to TSBatch::AddAll and
 * accepts. Add, Remove, Preview and Ok each run inside Guarded with the sucker.
 */
#include "ui/BatchWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"
#include "core/TextVars.h"
#include "ui/BatchPreview.h"
#include "ui/Guard.h"
#include "ui/Named.h"

namespace {

QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}

// For example, Number(1, 0, this) allows 0 to 999999999 and starts at 1.
QSpinBox* Number(int value, int low, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, 999999999);
  box->setValue(value);
  return box;
}

}  // namespace

TfoBatch::TfoBatch(TSucker& sucker, QWidget* parent)
    : TSFormOf("TfoBatch", QStringLiteral("foBatch"), parent), sucker_(sucker) {
  setWindowTitle(QStringLiteral("Download Batch"));
  Kind = Named(new QComboBox(this), "cbKind");
  Kind->addItems({QStringLiteral("Text"), QStringLiteral("Character Enumeration"),
                  QStringLiteral("Number Enumeration")});
  Text = new QLineEdit(this);
  FirstChar = new QLineEdit(QStringLiteral("a"), this);
  LastChar = new QLineEdit(QStringLiteral("z"), this);
  // Each range end is a single character.
  for (QLineEdit* c : {FirstChar, LastChar}) c->setMaxLength(1);
  First = Number(1, 0, this);
  Last = Number(10, 0, this);
  Digits = Number(1, 1, this);
  // Digits can be set from 1 to 20.
  Digits->setMaximum(20);
  Segments = new QListWidget(this);
  Segments->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Count = new QLabel(this);
  Add = Named(new QPushButton(QStringLiteral("&Add"), this), "btAdd");
  Remove = Named(new QPushButton(QStringLiteral("&Remove"), this), "btRemove");
  Preview = Named(new QPushButton(QStringLiteral("&Preview"), this), "btPreview");
  Ok = Named(new QPushButton(QStringLiteral("&Ok"), this), "btOk");
  Cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "btCancel");

  auto* form = new QFormLayout;
  const auto label = [this](const char* name, const char* caption) {
    return Named(new QLabel(QString::fromLatin1(caption), this), name);
  };
  form->addRow(label("lbKind", "Kind"), Kind);
  form->addRow(label("lbText", "Text"), Text);
  form->addRow(label("lbFirstChar", "From character"), FirstChar);
  form->addRow(label("lbLastChar", "To character"), LastChar);
  form->addRow(label("lbFirst", "From number"), First);
  form->addRow(label("lbLast", "To number"), Last);
  form->addRow(label("lbDigits", "Digits"), Digits);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {Add, Remove, Preview}) side->addWidget(b);
  side->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(Segments);
  middle->addLayout(side);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(middle);
  layout->addWidget(Count);
  // This shows the count for an empty pattern before any segment is added.
  ShowCount();
  layout->addLayout(buttons);

  Confirm = [this](const QString& text) {
    return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
  };
  Inform = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  ShowPreview = [this](const QStringList& lines) { TfoBatchPreview(lines, this).exec(); };
  // Turns a member function into a slot that runs it inside Guarded(sucker_, ...).
  const auto guarded = [this](void (TfoBatch::*command)()) {
    return [this, command] { Guarded(sucker_, [&] { (this->*command)(); }); };
  };
  connect(Add, &QPushButton::clicked, this, guarded(&TfoBatch::AddSegment));
  connect(Remove, &QPushButton::clicked, this, guarded(&TfoBatch::RemoveSelected));
  connect(Preview, &QPushButton::clicked, this, guarded(&TfoBatch::PreviewLines));
  connect(Ok, &QPushButton::clicked, this, guarded(&TfoBatch::AddAll));
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  TranslateForm();
}

void TfoBatch::AddSegment() {
  TBatchSegment segment;
  // The index follows the order of Kind's items: 0 is text, 1 is a character range, and anything
  // else is a number range.
  switch (Kind->currentIndex()) {
    case 0:
      if (Text->text().isEmpty()) {
        // An empty field only beeps; no segment is added.
        QApplication::beep();
        return;
      }
      segment.Kind = TBatchSegment::TKind::Text;
      segment.Text = Text->text().toStdString();
      break;
    case 1:
      if (FirstChar->text().isEmpty() || LastChar->text().isEmpty()) {
        QApplication::beep();
        return;
      }
      segment.Kind = TBatchSegment::TKind::Characters;
      segment.FirstChar = FirstChar->text().toStdString();
      segment.LastChar = LastChar->text().toStdString();
      break;
    default:
      // The spin box values are taken as they are; a From number above the To number is not
      // refused here.
      segment.Kind = TBatchSegment::TKind::Numbers;
      segment.First = First->value();
      segment.Last = Last->value();
      segment.Digits = Digits->value();
  }
  // Row i of Segments always shows the caption of segments_[i]; RemoveSelected relies on this.
  segments_.push_back(segment);
  Segments->addItem(Qs(segment.Caption()));
  ShowCount();
}

void TfoBatch::ShowCount() {
  const uint64_t count = TSBatch::Count(segments_);
  // The wording for too many URLs is fixed text and does not read kMaxUrls.
  Count->setText(count > TSBatch::kMaxUrls ? QStringLiteral("More than 100000 URLs")
                                           : QStringLiteral("%1 URL(s)").arg(count));
}

void TfoBatch::RemoveSelected() {
  // Walking backwards means erasing a row does not shift rows not yet visited. With rows 1 and 3
  // selected, row 3 goes first, then row 1.
  for (int row = Segments->count() - 1; row >= 0; --row) {
    if (!Segments->item(row)->isSelected()) continue;
    delete Segments->takeItem(row);
    segments_.erase(segments_.begin() + row);
  }
  ShowCount();
}

std::optional<std::vector<std::string>> TfoBatch::Lines() {
  const uint64_t count = TSBatch::Count(segments_);
  if (count > TSBatch::kMaxUrls) {
    Inform(Qs(
        FormatD(Msg().BatchTooMany, static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX)))));
    return std::nullopt;
  }
  return TSBatch::Generate(segments_);
}

void TfoBatch::PreviewLines() {
  const std::optional<std::vector<std::string>> lines = Lines();
  if (!lines) return;
  QStringList shown;
  for (const std::string& line : *lines) shown << Qs(line);
  ShowPreview(shown);
}

void TfoBatch::AddAll() {
  const uint64_t count = TSBatch::Count(segments_);
  // A count over the limit skips the question, and Lines then reports it instead.
  if (count <= TSBatch::kMaxUrls && count >= TSBatch::kConfirmFrom &&
      !Confirm(Qs(FormatD(Msg().ConfAdd, static_cast<int64_t>(count))))) {
    return;
  }
  const std::optional<std::vector<std::string>> lines = Lines();
  // When Lines refuses, nothing is added and the dialog stays open.
  if (!lines) return;
  TSBatch::AddAll(sucker_, *lines);
  // The dialog closes only after all lines have been handed to AddAll.
  accept();
}
