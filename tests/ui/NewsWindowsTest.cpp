/*
 * Checks the group selection dialog and the list download window against the language files. After
 * a switch to French, their titles, button texts and header texts must be French. Every child name
 * a language file lists under a window's object name must exist in that window. OpenWithServer
 * sets up one news host, so both windows have a server to work with.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "core/XuXml.h"
#include "engine/NewsServer.h"
#include "ui/FormDownloadList.h"
#include "ui/FormSelectGroup.h"
#include "ui/WindowFixture.h"

namespace {

class NewsWindowsTest : public WindowFixture {
 protected:
  // Configures one host with Id 1. Item(0) of NntpHosts is that host, and TNewsServer::FromElem
  // reads it from there.
  void OpenWithServer() {
    Open(
        "<MaxNntpFiles>0</MaxNntpFiles>\r\n<NntpHosts MaxId=\"1\">\r\n"
        "  <Host Id=\"1\" Address=\"news.example\"/>\r\n</NntpHosts>\r\n");
  }
};

TEST_F(NewsWindowsTest, FrenchTranslatesBothWindows) {
  OpenWithServer();
  // Both windows are built after SetLanguage, so they must take French when they are constructed.
  window->SetLanguage("French");
  TfoSelectGroup select(*sucker, window.get());
  EXPECT_EQ(select.windowTitle(), QStringLiteral("Choisir un groupe de discussion"));
  EXPECT_EQ(select.SearchButton->text(), QStringLiteral("&Rechercher"));
  EXPECT_EQ(select.Results->headerItem()->text(0), QStringLiteral("Groupe"));
  // The single configured host gives the server box its one entry.
  EXPECT_EQ(select.ServerBox->count(), 1);
  const std::unique_ptr<TfoDownloadList> list = std::make_unique<TfoDownloadList>(
      *sucker, TNewsServer::FromElem(sucker->NntpHosts.Elems().Item(0)), true, window.get());
  EXPECT_EQ(list->windowTitle(), QStringLiteral("Téléchargement de la liste"));
  EXPECT_EQ(list->CancelButton->text(), QStringLiteral("Annuler"));
}

// Every component the language files name exists in its window.
TEST_F(NewsWindowsTest, LanguageFilesNameOnlyTheirComponents) {
  OpenWithServer();
  TfoSelectGroup select(*sucker, window.get());
  // Built with the bool argument false, unlike the first test, so the language check covers that
  // construction too.
  const TfoDownloadList list(*sucker, TNewsServer::FromElem(sucker->NntpHosts.Elems().Item(0)),
                             false, window.get());
  for (const char* language : {"English", "French"}) {
    TXuXml file;
    file.LoadFromFile(std::string(MORVEX_RESOURCES_DIR) + "/Languages/" + language + ".xml");
    for (const QWidget* form :
         {static_cast<const QWidget*>(&select), static_cast<const QWidget*>(&list)}) {
      // Each window's section is found by its objectName. A file without that section fails for
      // that language.
      const TXuXmlElem* section = file.Root().Elems().Find(form->objectName().toStdString());
      ASSERT_NE(section, nullptr) << language;
      for (int i = 0; i < section->Elems().Count(); ++i) {
        const std::string& name = section->Elems().Item(i).Name;
        // findChild searches recursively by default, so a listed name may belong to any descendant
        // of the window.
        EXPECT_NE(form->findChild<QObject*>(QString::fromStdString(name)), nullptr)
            << language << " " << name;
      }
    }
  }
}

}  // namespace
