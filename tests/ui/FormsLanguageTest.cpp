/*
 * Checks that the remote-file windows, the favorite and FTP login dialogs, the batch windows, the
 * reopen dialog, the toolbar customizer and the main window's actions take their texts from the
 * chosen language. It also checks that switching back to English restores the English texts, and
 * that each form writes an opening and a closing line to morvex.log. A third test checks that the
 * windows use the application font. Every test starts the window through OpenIn, which picks the
 * language in the options text. The favorites object is built from its own section element for the
 * organize dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "ui/AddUrlsWindow.h"
#include "ui/BatchPreview.h"
#include "ui/BatchWindow.h"
#include "ui/CustomizeToolbarDialog.h"
#include "ui/FavoriteDialogs.h"
#include "ui/Favorites.h"
#include "ui/FormFtpExplorer.h"
#include "ui/FormHttpExplorer.h"
#include "ui/FormSearch.h"
#include "ui/FtpLoginDialog.h"
#include "ui/MainActions.h"
#include "ui/MainToolBar.h"
#include "ui/ReopenDialog.h"
#include "ui/WindowFixture.h"

namespace {

// Looks a child up by object name. A missing child is a non-fatal failure that names it, and the
// empty string returned lets the remaining checks still run.
template <class T>
QString TextOf(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child ? child->text() : QString();
}

class FormsLanguageTest : public WindowFixture {
 protected:
  // Every test opens through this, so the log options are the same in each. That includes the test
  // that reads morvex.log after its forms close.
  void OpenIn(const std::string& language) {
    Open("<Language>" + language +
         "</Language>\r\n<UseLog>-1</UseLog>\r\n<DetailLog>-1</DetailLog>\r\n"
         "<MaxWebFiles>0</MaxWebFiles>\r\n");
  }

  // Declared before favorites on purpose: members are built in declaration order, so the section
  // exists when TFavorites is constructed from it.
  TXuXmlElem favoritesSection{"FtpBrowser"};
  TFavorites favorites{favoritesSection};
};

TEST_F(FormsLanguageTest, TheRemoteFileWindowsAndTheirDialogsShowFrench) {
  OpenIn("French");
  std::unique_ptr<TfoSearch> search(new TfoSearch(*sucker, {}, nullptr));
  EXPECT_EQ(search->windowTitle(), "Recherche");
  EXPECT_EQ(search->SearchButton->text(), "&Rechercher");
  EXPECT_EQ(TextOf<QLabel>(*search, "lbSearch"), "Rechercher");
  // Every type of search is offered, by the language's names.
  ASSERT_EQ(search->AsBox->count(), 4);
  EXPECT_EQ(search->AsBox->itemText(0), "Fichier");
  // Item 1 is left out here; the English test checks it as "Picture".
  EXPECT_EQ(search->AsBox->itemText(2), "MP3/Son");
  EXPECT_EQ(search->AsBox->itemText(3), "Vidéo");
  EXPECT_EQ(search->LimitBox->itemText(0), "20 fichiers");
  EXPECT_EQ(search->Results->headerItem()->text(0), "Nom du fichier");

  std::unique_ptr<TfoFtpExplorer> ftp(new TfoFtpExplorer(*sucker, nullptr));
  EXPECT_EQ(ftp->windowTitle(), "Explorateur FTP");
  EXPECT_EQ(ftp->actConnect->text(), "&Connexion");
  EXPECT_EQ(ftp->FavoritesMenu->title(), "F&avoris");
  EXPECT_EQ(ftp->FileView->headerItem()->text(2), "Taille");
  EXPECT_EQ(TextOf<QLabel>(*ftp, "lbAddress"), "Adresse : ");

  std::unique_ptr<TfoHttpExplorer> http(new TfoHttpExplorer(*sucker, nullptr));
  EXPECT_EQ(http->windowTitle(), "Explorateur HTTP");
  EXPECT_EQ(http->actBack->text(), "&Précédent");
  EXPECT_EQ(http->FileList->headerItem()->text(1), "Nom du fichier");

  TfoAddFavorite add(QStringLiteral("site"), nullptr);
  EXPECT_EQ(add.windowTitle(), "Ajouter un favori");
  EXPECT_EQ(TextOf<QLabel>(add, "lbName"), "Nom");
  EXPECT_EQ(TextOf<QPushButton>(add, "btCancel"), "&Annuler");
  TfoOrganizeFavorites organize(favorites, true, nullptr);
  EXPECT_EQ(organize.windowTitle(), "Organiser les favoris");
  EXPECT_EQ(organize.Remove->text(), "&Supprimer");
  TfoFtpLogin login(nullptr);
  EXPECT_EQ(login.windowTitle(), "Connexion FTP");
  EXPECT_EQ(TextOf<QLabel>(login, "lbPassword"), "Mot de passe");

  TfoBatch batch(*sucker, nullptr);
  EXPECT_EQ(batch.windowTitle(), "Téléchargement par lot");
  EXPECT_EQ(batch.Kind->itemText(1), "Suite de caractères");
  EXPECT_EQ(TextOf<QPushButton>(batch, "btPreview"), "A&perçu");
  std::unique_ptr<TfoAddUrls> urls(
      new TfoAddUrls(*sucker, "http://127.0.0.1:1/a.zip\nhttp://127.0.0.1:1/b.zip", nullptr));
  EXPECT_EQ(urls->windowTitle(), "Ajouter des URL");
  EXPECT_EQ(urls->List->headerItem()->text(0), "Fichier");
  EXPECT_EQ(urls->Invert->text(), "&Inverser ");

  TfoBatchPreview preview({QStringLiteral("http://127.0.0.1:1/a1.zip")}, nullptr);
  EXPECT_EQ(preview.windowTitle(), "Aperçu du lot");
  EXPECT_EQ(TextOf<QPushButton>(preview, "btClose"), "&Fermer");
  TfoReopen reopen(QStringLiteral("site.mpf"), nullptr);
  EXPECT_EQ(reopen.windowTitle(), "Ouvrir un projet");
  EXPECT_EQ(TextOf<QRadioButton>(reopen, "rbRetry"), "Réessayer les liens brisés");
  EXPECT_EQ(reopen.StartAtOnce->text(), "Lancer l'action automatiquement");
  // No choice has been made in the dialog yet, so its choice reports mode None.
  EXPECT_EQ(reopen.Choice().Mode, TRestartMode::None);

  // The dialog comes from the main window's toolbar. It is closed with reject(), the Cancel
  // result, once its texts are checked.
  TfoCustomizeToolbar* customize = window->ToolBar().Customize(window.get());
  EXPECT_EQ(customize->windowTitle(), "Personnaliser la barre d'outils");
  EXPECT_EQ(customize->ResetButton->text(), "Ré&initialiser");
  customize->reject();
  EXPECT_EQ(window->Actions().LargeIcons->text(), "&Grandes icônes");
  // iconText is the short label a toolbar button shows, distinct from the menu text above it.
  EXPECT_EQ(window->Actions().DownloadPlay->iconText(), "Démarrer");
}

TEST_F(FormsLanguageTest, EnglishTextsComeBackAndEachWindowLogsItsOpeningAndClosing) {
  // Starting in French and then switching proves the English texts come back, rather than merely
  // being the default.
  OpenIn("French");
  window->SetLanguage("English");
  {
    std::unique_ptr<TfoSearch> search(new TfoSearch(*sucker, {}, nullptr));
    EXPECT_EQ(search->AsBox->itemText(1), "Picture");
    std::unique_ptr<TfoFtpExplorer> ftp(new TfoFtpExplorer(*sucker, nullptr));
    EXPECT_EQ(ftp->actConnect->text(), "&Connect");
    std::unique_ptr<TfoHttpExplorer> http(new TfoHttpExplorer(*sucker, nullptr));
    TfoAddFavorite add(QStringLiteral("site"), nullptr);
    TfoOrganizeFavorites organize(favorites, false, nullptr);
    TfoFtpLogin login(nullptr);
    // The expected count equals the six forms made in this block, so the main window is not
    // counted among them.
    EXPECT_EQ(TSForm::OpenForms().size(), 6u);
  }
  EXPECT_EQ(window->Actions().DownloadPlay->iconText(), "Start");
  EXPECT_EQ(window->Actions().PasteUrls->iconText(), "Paste");
  const std::string log = ReadFileText(home.file("morvex.log"));
  for (const char* form : {"TfoSearch", "TfoFtpExplorer", "TfoHttpExplorer", "TfoAddFavorite",
                           "TfoOrganizeFavorites", "TfoFtpLogin"}) {
    // The closing line is searched only after the opening line's position, so it must follow the
    // opening.
    const size_t opened = log.find(std::string("Opened Form ") + form);
    ASSERT_NE(opened, std::string::npos) << form;
    EXPECT_NE(log.find(std::string("Closed Form ") + form, opened), std::string::npos) << form;
  }
}

TEST_F(FormsLanguageTest, WindowsTakeTheDesktopsFont) {
  // The desktop font is saved first and restored at the end. The chosen font is set before OpenIn,
  // so every window made afterwards should inherit it.
  const QFont desktop = QApplication::font();
  QFont chosen(QStringLiteral("DejaVu Serif"), 13);
  QApplication::setFont(chosen);
  OpenIn("English");
  std::unique_ptr<TfoSearch> search(new TfoSearch(*sucker, {}, nullptr));
  std::unique_ptr<TfoFtpExplorer> ftp(new TfoFtpExplorer(*sucker, nullptr));
  TfoFtpLogin login(nullptr);
  // The main window is checked as well as the three forms.
  for (QWidget* form : {static_cast<QWidget*>(search.get()), static_cast<QWidget*>(ftp.get()),
                        static_cast<QWidget*>(&login), static_cast<QWidget*>(window.get())}) {
    EXPECT_EQ(form->font().family(), chosen.family()) << form->objectName().toStdString();
    EXPECT_EQ(form->font().pointSize(), 13) << form->objectName().toStdString();
  }
  QApplication::setFont(desktop);
}

}  // namespace
