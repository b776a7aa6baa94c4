/*
 * Keeps the main window's toolbar in step with the layout kept in the registry file. The
 * constructor records the bar's own layout as the built-in one before anything is restored.
 * Restore applies a stored layout. Customize opens a dialog on the current, built-in and available
 * commands, and its Ok hands the chosen layout to Store, which applies it and writes back what the
 * bar then shows.
 */
#include "ui/MainToolBar.h"

#include <QMenuBar>
#include <QToolBar>

#include "core/ClassSucker.h"
#include "core/RegistryFile.h"
#include "ui/CustomizeToolbarDialog.h"
#include "ui/ToolBarLayout.h"

TMainToolBar::TMainToolBar(QToolBar& bar, const QMenuBar& menus, std::string registryPath)
    : bar_(bar),
      menus_(menus),
      registryPath_(std::move(registryPath)),
      builtIn_(TToolBarLayout::Read(bar)) {}

void TMainToolBar::Restore() {
  const TRegistryFile registry(registryPath_);
  if (!registry.Has(kRegistryValue)) return;
  TToolBarLayout::Apply(bar_, TToolBarLayout::FromText(registry.Read(kRegistryValue, "")),
                        TToolBarLayout::Commands(menus_));
}

void TMainToolBar::SetLargeIcons(bool on) {
  const int size = on ? kLargeIcons : kSmallIcons;
  bar_.setIconSize(QSize(size, size));
}

TfoCustomizeToolbar* TMainToolBar::Customize(QWidget* parent) {
  auto* dialog = new TfoCustomizeToolbar(TToolBarLayout::Commands(menus_),
                                         TToolBarLayout::Read(bar_), builtIn_, parent);
  // The dialog deletes itself when closed, so the returned pointer is valid only until then.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The handler uses this, so this object must outlive the dialog.
  QObject::connect(dialog, &QDialog::accepted, dialog, [this, dialog] { Store(dialog->Layout()); });
  dialog->open();
  return dialog;
}

void TMainToolBar::Store(const QStringList& layout) {
  TToolBarLayout::Apply(bar_, layout, TToolBarLayout::Commands(menus_));
  // What the bar shows, so that a name of no command is not kept.
  if (!TRegistryFile(registryPath_)
           .Write(kRegistryValue, TToolBarLayout::ToText(TToolBarLayout::Read(bar_)))) {
    // Sucker() can be null; the failure is then not logged.
    if (TSucker* sucker = Sucker()) sucker->Log(registryPath_ + " could not be written");
  }
}
