/*
 * Builds the "Eksport" menu and puts the point, descriptive-data and parcel exports into it. The
 * menu is created once per menu bar and found again by object name, and whether its items are
 * enabled or visible is decided at the moment it opens. Each item's handler keeps its own copy of
 * the context, asks it for the project when clicked and runs a modal dialog on that project.
 */
#include "exchange/ui/eksport_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "exchange/ui/eksport_dbf_dlg.h"
#include "exchange/ui/eksport_dz_txt_dlg.h"
#include "exchange/ui/eksport_pkt_txt_dlg.h"

namespace dira {

namespace {
constexpr const char* w_mini = "zostaje_w_mini";
}

// The mark is a dynamic property of the action. An action that was never marked returns an invalid
// value, which reads as false, so it is hidden in the reduced configuration by default.
void zostaje_w_mini(QAction* a) { a->setProperty(w_mini, true); }

QMenu* menu_eksportu(QMenuBar* pasek, std::function<bool()> jest_projekt, bool mini) {
  // An existing menu is returned as it stands: jest_projekt and mini of a later call have no
  // effect, the ones given at creation stay in force.
  if (auto* m = pasek->findChild<QMenu*>("mnu_eksp")) return m;
  auto* m = new QMenu("Eksport", pasek);
  m->setObjectName("mnu_eksp");
  // After "Plik", as the window's menus go.
  const auto akcje = pasek->actions();
  // With fewer than two entries in the bar the position is null, and Qt then appends the menu at
  // the end.
  pasek->insertMenu(akcje.size() > 1 ? akcje[1] : nullptr, m);
  // Items are added by several subsystems after the menu is made, so both rules are applied
  // each time it opens.
  QObject::connect(m, &QMenu::aboutToShow, m, [m, jest_projekt, mini] {
    // A missing callback counts as no open project, which disables the items.
    const bool on = jest_projekt && jest_projekt();
    for (auto* a : m->actions()) {
      a->setEnabled(on);
      if (mini) a->setVisible(a->property(w_mini).toBool());
    }
  });
  return m;
}

void dodaj_eksporty_rejestru(QMenu* menu, kontekst_eksportu k) {
  auto* pkt = menu->addAction("Eksport punktów granicznych do pliku tekstowego");
  pkt->setObjectName("mnu_eks_pkt_gr_txt");
  zostaje_w_mini(pkt);
  QObject::connect(pkt, &QAction::triggered, menu, [k] {
    auto* db = k.projekt ? k.projekt() : nullptr;
    if (!db) {
      QMessageBox::information(k.okno, k.tytul, msg_brak_projektu);
      return;
    }
    Texport_txt_dlg dlg(*db, k.okno);
    dlg.exec();
  });
  auto* dbf = menu->addAction("Eksport danych opisowych do formatu DBF/XLS");
  dbf->setObjectName("mnu_eks_dbf");
  QObject::connect(dbf, &QAction::triggered, menu, [k] {
    auto* db = k.projekt ? k.projekt() : nullptr;
    if (!db) return;
    // Declared before the dialog, so it is destroyed after it: the project file stays shared for
    // the dialog's whole life.
    const auto wspolny = k.udostepnij ? k.udostepnij(*db) : nullptr;
    Texp_dbf_dlg dlg(*db, k.dir_user / "opcje.ini", k.okno);
    dlg.exec();
  });
  auto* dz = menu->addAction("Eksport działek do pliku tekstowego");
  dz->setObjectName("mnu_eks_dz_txt");
  QObject::connect(dz, &QAction::triggered, menu, [k] {
    auto* db = k.projekt ? k.projekt() : nullptr;
    if (!db) return;
    const auto wspolny = k.udostepnij ? k.udostepnij(*db) : nullptr;
    Texp_dz_txt_dlg dlg(*db, k.dir_user / "opcje.ini", k.okno);
    dlg.exec();
  });
}

}  // namespace dira
