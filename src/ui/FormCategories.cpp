/*
 * Edits the categories as copies held by TCategoryEdits, shown as a list on the left and a form on
 * the right. List row i always stands for copy i: adding, removing and in-place renaming change
 * both sides in step. Selecting a row fills the form through ShowSelected, and each form edit
 * writes straight into the selected copy; `showing_` keeps that filling from counting as edits.
 * Only Ok hands the copies back to the controller and saves; Cancel drops them.
 */
#include "ui/FormCategories.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ClassSucker.h"
#include "core/Messages.h"

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QPushButton* Button(QWidget* owner, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, owner);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QLineEdit* Field(QWidget* owner, const char* name) {
  auto* field = new QLineEdit(owner);
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

QLabel* Caption(QWidget* owner, const char* name, const QString& caption, QWidget* buddy) {
  auto* label = new QLabel(caption, owner);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TfoCategories::TfoCategories(TSucker& sucker, QWidget* parent)
    : TSForm("TfoCategories", QStringLiteral("foCategories"), parent),
      Prompts(TPrompts::Dialogs(this)),
      sucker_(sucker),
      edits_(sucker.Categories) {
  setWindowTitle(QStringLiteral("Categories"));
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("lvCategories"));
  // One row per copy, in the same order, which Selected relies on.
  for (const TSHistoryCategory& copy : edits_.Copies()) AddRow(Text(copy.Name));
  AddButton = Button(this, "btAdd", QStringLiteral("&Add"));
  RemoveButton = Button(this, "btRemove", QStringLiteral("&Remove"));
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(AddButton);
  listButtons->addWidget(RemoveButton);
  auto* left = new QVBoxLayout;
  left->addWidget(List);
  left->addLayout(listButtons);

  Extensions = Field(this, "edExtensions");
  Dir = Field(this, "edDir");
  LargeIcon = Field(this, "edLargeIcon");
  SmallIcon = Field(this, "edSmallIcon");
  LargePicture = new QLabel(this);
  SmallPicture = new QLabel(this);
  // Both pictures take 32x32 so the rows line up; the small icon, drawn at 16, is centred.
  LargePicture->setFixedSize(32, 32);
  SmallPicture->setFixedSize(32, 32);
  SmallPicture->setAlignment(Qt::AlignCenter);
  AutoOpen = new QCheckBox(QStringLiteral("Automatically Open File"), this);
  AutoOpen->setObjectName(QStringLiteral("cbAuto"));
  QPushButton* dirButton = Button(this, "btDir", QStringLiteral("..."));
  QPushButton* largeButton = Button(this, "btLargeIcon", QStringLiteral("..."));
  QPushButton* smallButton = Button(this, "btSmallIcon", QStringLiteral("..."));
  const auto row = [this](QWidget* field, QPushButton* button, QLabel* picture) {
    auto* line = new QHBoxLayout;
    line->addWidget(field, 1);
    if (picture) line->addWidget(picture);
    line->addWidget(button);
    return line;
  };
  auto* form = new QFormLayout;
  form->addRow(Caption(this, "lbExtensions", QStringLiteral("&Extensions"), Extensions),
               Extensions);
  form->addRow(Caption(this, "lbDir", QStringLiteral("&Directory"), Dir),
               row(Dir, dirButton, nullptr));
  form->addRow(Caption(this, "lbLargeIcon", QStringLiteral("&Large Icon"), LargeIcon),
               row(LargeIcon, largeButton, LargePicture));
  form->addRow(Caption(this, "lbSmallIcon", QStringLiteral("S&mall Icon"), SmallIcon),
               row(SmallIcon, smallButton, SmallPicture));
  form->addRow(AutoOpen);

  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(form, 2);
  Ok = Button(this, "btOk", QStringLiteral("&Ok"));
  Cancel = Button(this, "btCancel", QStringLiteral("&Cancel"));
  Ok->setDefault(true);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(Ok);
  bottom->addWidget(Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(bottom);
  resize(560, 300);

  connect(List, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
  // A row edited in place renames its category; an empty name is not taken.
  connect(List, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = List->row(item);
    if (row < 0 || row >= static_cast<int>(edits_.Copies().size())) return;
    TSHistoryCategory& copy = edits_.Copies()[static_cast<size_t>(row)];
    const std::string name = item->text().trimmed().toStdString();
    // A blank name restores the old text; that setText fires itemChanged again, which then stores
    // the unchanged name.
    if (name.empty()) {
      item->setText(Text(copy.Name));
    } else {
      copy.Name = name;
    }
  });
  connect(AddButton, &QPushButton::clicked, this, &TfoCategories::AddCategory);
  connect(RemoveButton, &QPushButton::clicked, this, &TfoCategories::RemoveCategory);
  // Each edit changes the selected copy at once.
  const auto edited = [this](QLineEdit* field, std::string TSHistoryCategory::*member) {
    connect(field, &QLineEdit::textChanged, this, [this, member](const QString& text) {
      TSHistoryCategory* copy = Selected();
      // Without `showing_`, selecting a row would write DirPath() and the icon paths, which
      // ShowSelected displays, back over the stored Dir, Large and Small.
      if (showing_ || !copy) return;
      copy->*member = text.toStdString();
      // The previews follow each keystroke in the icon fields.
      ShowPictures(*copy);
    });
  };
  edited(Extensions, &TSHistoryCategory::Extensions);
  edited(Dir, &TSHistoryCategory::Dir);
  edited(LargeIcon, &TSHistoryCategory::Large);
  edited(SmallIcon, &TSHistoryCategory::Small);
  connect(AutoOpen, &QCheckBox::toggled, this, [this](bool on) {
    if (TSHistoryCategory* copy = Selected(); copy && !showing_) copy->Auto = on;
  });
  connect(dirButton, &QPushButton::clicked, this, &TfoCategories::ChooseDir);
  connect(largeButton, &QPushButton::clicked, this, [this] { ChooseIcon(*LargeIcon); });
  connect(smallButton, &QPushButton::clicked, this, [this] { ChooseIcon(*SmallIcon); });
  connect(Ok, &QPushButton::clicked, this, &TfoCategories::Apply);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The row change reaches ShowSelected through currentRowChanged; the direct call covers an empty
  // list, where no row gets selected.
  if (List->count() > 0) List->setCurrentRow(0);
  ShowSelected();
  TranslateForm();
}

void TfoCategories::AddRow(const QString& name) {
  auto* item = new QListWidgetItem(name);
  // Made editable so the row can be renamed in place.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  List->addItem(item);
}

TSHistoryCategory* TfoCategories::Selected() {
  const int row = List->currentRow();
  // Returns null for no selection (-1) and for any row beyond the copies.
  if (row < 0 || row >= static_cast<int>(edits_.Copies().size())) return nullptr;
  return &edits_.Copies()[static_cast<size_t>(row)];
}

void TfoCategories::ShowSelected() {
  const TSHistoryCategory* copy = Selected();
  showing_ = true;
  for (QWidget* field : {static_cast<QWidget*>(Extensions), static_cast<QWidget*>(Dir),
                         static_cast<QWidget*>(LargeIcon), static_cast<QWidget*>(SmallIcon),
                         static_cast<QWidget*>(AutoOpen)}) {
    // With nothing selected, every field is disabled and cleared, and Remove is disabled too.
    field->setEnabled(copy != nullptr);
  }
  RemoveButton->setEnabled(copy != nullptr);
  // A field being typed in keeps its text (and its cursor).
  const auto show = [](QLineEdit* field, const std::string& text) {
    if (field->text() != Text(text)) field->setText(Text(text));
  };
  show(Extensions, copy ? copy->Extensions : "");
  show(Dir, copy ? copy->DirPath() : "");
  show(LargeIcon, copy ? copy->LargeIconPath() : "");
  show(SmallIcon, copy ? copy->SmallIconPath() : "");
  // setChecked fires toggled, which `showing_` keeps from reaching the copy.
  AutoOpen->setChecked(copy && copy->Auto);
  if (copy) {
    ShowPictures(*copy);
  } else {
    LargePicture->clear();
    SmallPicture->clear();
  }
  showing_ = false;
}

void TfoCategories::ShowPictures(const TSHistoryCategory& copy) {
  ShowPicture(*LargePicture, copy.LargeIconPath());
  ShowPicture(*SmallPicture, copy.SmallIconPath());
}

void TfoCategories::ShowPicture(QLabel& picture, const std::string& path) {
  const QString file = Text(path);
  // An empty path or a missing file clears the preview.
  if (path.empty() || !QFileInfo(file).isFile()) {
    picture.clear();
    return;
  }
  // The small preview draws at 16 pixels and the large at 32, both inside the same 32x32 label.
  const int side = &picture == SmallPicture ? 16 : 32;
  picture.setPixmap(QIcon(file).pixmap(side, side));
}

void TfoCategories::AddCategory() {
  const std::optional<QString> name =
      Prompts.AskText(Text(Msg().CatNameTitle), Text(Msg().CatNameText));
  if (!name) return;
  // A cancelled prompt, or a name the edits refuse, adds no row; the trimmed name is used on both
  // sides so the row and the copy agree.
  if (!edits_.Add(name->trimmed().toStdString())) return;
  AddRow(name->trimmed());
  // Selecting the new row fires currentRowChanged, which fills the form from the new copy.
  List->setCurrentRow(List->count() - 1);
}

void TfoCategories::RemoveCategory() {
  const int row = List->currentRow();
  if (!Selected()) return;
  // The copy goes first because taking the item moves the current row, and the ShowSelected that
  // follows must already see the shorter list of copies.
  edits_.Remove(static_cast<size_t>(row));
  delete List->takeItem(row);
  // Also covers a removal that leaves the current row number unchanged, where no row-change signal
  // fires.
  ShowSelected();
}

void TfoCategories::ChooseIcon(QLineEdit& field) {
  const QString image = QStringLiteral("Icons (*.png *.ico *.bmp *.svg *.xpm)");
  const QString file = Prompts.ChooseFile(false, {image, QStringLiteral("All Files (*)")}, image);
  // setText fires textChanged, which stores the chosen file in the selected copy and refreshes its
  // preview.
  if (!file.isEmpty()) field.setText(file);
}

void TfoCategories::ChooseDir() {
  const QString dir = QFileDialog::getExistingDirectory(this, QString(), Dir->text());
  // The same path applies here: textChanged stores the directory in the selected copy.
  if (!dir.isEmpty()) Dir->setText(dir);
}

void TfoCategories::Apply() {
  // sucker_.Categories is untouched until this point; the copies are applied to it, a save is
  // scheduled, and Applied lets others refresh.
  edits_.Apply(sucker_.Categories);
  sucker_.SaveSoon();
  if (Applied) Applied();
  accept();
}
