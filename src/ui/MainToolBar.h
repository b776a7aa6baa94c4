#pragma once

#include <QStringList>

#include <string>

class QMenuBar;
class QToolBar;
class QWidget;
class TfoCustomizeToolbar;

// The main window's toolbar as the user arranged it: its commands (the value "Toolbar" of the
// registry file), its icon size (the option LargeIcons) and the Customize dialog.
class TMainToolBar {
 public:
  static constexpr const char* kRegistryValue = "Toolbar";
  static constexpr int kSmallIcons = 16;
  static constexpr int kLargeIcons = 32;

  // The bar shows the built-in layout until Restore.
  TMainToolBar(QToolBar& bar, const QMenuBar& menus, std::string registryPath);

  // Shows the stored layout; the built-in one when none is stored.
  void Restore();
  void SetLargeIcons(bool on);
  // Opens the Customize dialog (not modal); its Ok shows and stores the new layout.
  TfoCustomizeToolbar* Customize(QWidget* parent);
  // Shows the layout and stores it; a file that cannot be written is logged.
  void Store(const QStringList& layout);

 private:
  QToolBar& bar_;
  const QMenuBar& menus_;
  std::string registryPath_;
  QStringList builtIn_;
};
