/*
 * Drives the spam-rule and popup-rule dialogs without showing them. OK is pressed through the
 * dialog's button box, and the resulting rules are read back with patternfile::Export.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "core/PatternFile.h"
#include "core/XuXml.h"
#include "ui/AddPopupRuleDialog.h"
#include "ui/AddSpamRuleDialog.h"

namespace {

void PressOk(QDialog& dialog) {
  // findChild expects the dialog to hold a button box with an OK button; without one this
  // dereferences null.
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST(AddSpamRule, RefusesRulesOfWildcardsAlone) {
  TXuXmlElem rules("PopSpamRules");
  for (const char* refused : {"*", "***", "  "}) {
    // A fresh dialog for each refused rule, so an earlier result cannot carry over.
    TfoAddSpamRule dialog(rules, nullptr);
    dialog.Rule->setText(QString::fromLatin1(refused));
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << refused;
    EXPECT_FALSE(dialog.Reason->text().isEmpty()) << refused;
  }
  TfoAddSpamRule dialog(rules, nullptr);
  dialog.Rule->setText(QStringLiteral("*@junk.test"));
  PressOk(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Only the accepted rule reaches the rules element.
  EXPECT_EQ(patternfile::Export(rules, {}), std::vector<std::string>{"*@junk.test"});
}

TEST(AddPopupRule, ChosenTitleBecomesAPatternOnce) {
  TXuXmlElem titles("PopupTitles");
  titles.Elems().Add("Item").Props().Add("Value", "Casino Night");
  std::vector<std::string> current{"Casino Night", "Poker Room"};
  const auto open = [&] {
    // The list callback returns current at the time of each call, so changing current later
    // changes what a refresh shows.
    return std::make_unique<TfoAddPopupRule>(
        titles, [&] { return current; }, nullptr);
  };
  auto dialog = open();
  ASSERT_EQ(dialog->Windows->count(), 2);
  EXPECT_EQ(dialog->Refresh->interval(), 2000);
  dialog->Windows->setCurrentRow(1);
  // Choosing a row copies its title into Pattern, which the test then edits to a wildcard.
  EXPECT_EQ(dialog->Pattern->text(), QStringLiteral("Poker Room"));
  dialog->Pattern->setText(QStringLiteral("Poker*"));
  PressOk(*dialog);
  // Already there: not added twice.
  dialog = open();
  dialog->Windows->setCurrentRow(0);
  PressOk(*dialog);
  EXPECT_EQ(patternfile::Export(titles, {}), (std::vector<std::string>{"Casino Night", "Poker*"}));
  // The list follows the desktop.
  current = {"Other"};
  // Emits the timer's signal directly, running the refresh now instead of after 2000 ms.
  ASSERT_TRUE(QMetaObject::invokeMethod(dialog->Refresh, "timeout", Qt::DirectConnection));
  ASSERT_EQ(dialog->Windows->count(), 1);
  EXPECT_EQ(dialog->Windows->item(0)->text(), QStringLiteral("Other"));
}

}  // namespace
