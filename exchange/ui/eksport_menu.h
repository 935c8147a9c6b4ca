#pragma once
// The register and text exports in the main window's "Eksport" menu. The window hands over
// what the dialogs need of it: its project, the way to share the project file with a worker,
// the per-user folder.

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/ui/rozmowa.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kit::db {
class store;
}

namespace dira {

struct kontekst_eksportu {
  QWidget* okno = nullptr;
  std::function<kit::db::store*()> projekt;  ///< the open project, nullptr without one
  /// While the returned guard lives a worker may open the project file itself.
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
  std::filesystem::path dir_user;  ///< where opcje.ini is
  QString tytul;                   ///< of the message boxes
};

/// The menu bar's "Eksport" sub-menu (mnu_eksp), made when it is not there yet. Its items are
/// enabled only while `jest_projekt` says a project is open; in the reduced configuration
/// (`mini`) only the items marked by zostaje_w_mini are shown.
QMenu* menu_eksportu(QMenuBar* pasek, std::function<bool()> jest_projekt, bool mini = false);
/// Marks an export the reduced configuration keeps.
void zostaje_w_mini(QAction* a);

/// The items "Eksport punktów granicznych do pliku tekstowego", "Eksport danych opisowych do
/// formatu DBF/XLS" and "Eksport działek do pliku tekstowego".
void dodaj_eksporty_rejestru(QMenu* menu, kontekst_eksportu k);

}  // namespace dira
