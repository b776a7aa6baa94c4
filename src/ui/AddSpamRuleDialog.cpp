/*
 * Builds the "Add Spam Rule" dialog. Ok runs Accept, which trims the typed rule and asks
 * UsableSpamRule whether it may be kept. A refused rule shows the reason under the field and
 * leaves the dialog open. An accepted rule is appended as an "Item"/"Value" child of the rules
 * element and the dialog closes. Cancel rejects without touching the rules.
 */
#include "ui/AddSpamRuleDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/XuXml.h"
#include "mail/SpamRule.h"
#include "ui/Named.h"

TfoAddSpamRule::TfoAddSpamRule(TXuXmlElem& rules, QWidget* parent)
    : TSFormOf("TfoAddSpamRule", QStringLiteral("foAddSpamRule"), parent), rules_(rules) {
  setWindowTitle(QStringLiteral("Add Spam Rule"));
  auto* text = Named(
      new QLabel(QStringLiteral(
                     "You are going to add a filter for emails you'll receive. Take care of the "
                     "rule, cause you could loose an important mail if you block a whole domain. "
                     "Remember you can use * as wildcard."),
                 this),
      "lbText");
  text->setWordWrap(true);
  Rule = new QLineEdit(this);
  Reason = new QLabel(this);
  Reason->setWordWrap(true);
  auto* buttons =
      NamedOkCancel(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(Rule);
  layout->addWidget(Reason);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  TranslateForm();
}

void TfoAddSpamRule::Accept() {
  // Trimming keeps leading and trailing spaces out of the rule that is checked and stored.
  const std::string rule = Rule->text().trimmed().toStdString();
  // A refused rule adds nothing; only the reason label changes.
  if (!UsableSpamRule(rule)) {
    Reason->setText(QStringLiteral(
        "This rule would delete every mail: keep some fixed text of the address beyond the * "
        "wildcard."));
    return;
  }
  // The rule is appended without searching for an equal one already in the list.
  rules_.Elems().Add("Item").Props().Add("Value", rule);
  accept();
}
