/*
 * Hooks the register tools into the main window's menus and runs their dialogs. The functions that
 * add actions capture a context or callbacks, and nothing about the project is kept at that time:
 * a handler reads session().Database when it is triggered, so the menus can be built before a
 * project is open. Frames are likewise looked up by name on each click, and a command whose frame
 * is absent does nothing. The dialogs are local objects run with exec(), so their results are read
 * straight after it returns.
 */
#include "registers/ui/polecenia_kw.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/tgis_war_dlg.h"
#include "kit/gis/map.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "registers/ui/bud_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/podzial_nr_dlg.h"
#include "registers/ui/zmien_kw_dlg.h"

namespace dira {

namespace {

// Returns void so that a handler can show the message and leave in one statement, `return
// brak_projektu(...)`.
void brak_projektu(QWidget* okno, const QString& tytul) {
  QMessageBox::information(okno, tytul,
                           QString::fromUtf8("Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący."));
}

/// The layer chooser over the main map's layers, with the caption in place of "Wskaż warstwę".
std::optional<QString> wybierz_warstwe(const kontekst_polecen_kw& k, const QString& tytul) {
  // No frame registry and no map frame both give nullopt, the same result as a dismissed chooser,
  // so the caller ends without a message in either case.
  auto* mapa = k.ramki ? k.ramki->znajdz<usluga_mapy>("fgis") : nullptr;
  if (!mapa) return std::nullopt;
  QStringList lista;
  for (const auto& n : warstwy_do_wyboru(*mapa)) lista << n;
  Tgis_war_dlg d(k.okno);
  d.setWindowTitle(tytul);
  d.ustaw_warstwy(lista, false);
  d.btn_dod->setVisible(true);
  d.exec();
  // The dialog's own `ok` decides, not the value of exec(). A confirmed dialog with nothing
  // chosen, or with an empty first entry, counts as no choice; of several chosen entries the first
  // is taken.
  if (!d.ok || d.wybrane().isEmpty() || d.wybrane().front().isEmpty()) return std::nullopt;
  return d.wybrane().front();
}

// The project is checked before the layer chooser opens, so the user is not asked for a layer that
// could not be used.
void nowe_numery(const kontekst_polecen_kw& k) {
  auto* db = session().Database;
  if (!db) return brak_projektu(k.okno, k.tytul);
  const auto war = wybierz_warstwe(k, QString::fromUtf8("Wskaż warstwę z granicami nowych działek"));
  if (!war) return;
  Tpodzial_nr_dlg d(*db, *war, session().lokalnie, k.dir_user, k.okno);
  // Capturing `k` by reference is sound only because `d` is local and modal: the callback cannot
  // outlive this call. A non-modal dialog would need a copy.
  d.po_zapisie = [&k] {
    if (auto* dz = k.ramki ? k.ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr) dz->load();
  };
  d.exec();
}

}  // namespace

// findChild searches the whole subtree, so the object name has to be unique below `menu`, not just
// among its direct entries. When the submenu already exists, `tytul` is ignored and the first
// caption stays.
QMenu* podmenu(QMenu* menu, const char* nazwa, const QString& tytul) {
  if (auto* m = menu->findChild<QMenu*>(nazwa)) return m;
  auto* m = menu->addMenu(tytul);
  m->setObjectName(nazwa);
  return m;
}

// The context is taken by value and copied again into the lambdas, since they run long after this
// call has returned. The menu is the receiver of the connections, so they end when it is
// destroyed.
void dodaj_polecenia_kw(QMenu* narzedzia, kontekst_polecen_kw k) {
  auto* podzialy = podmenu(narzedzia, "mnu_tools_podzialy", QString::fromUtf8("Podziały/łączenie działek"));
  auto* nr = podzialy->addAction(QString::fromUtf8("Zmiana numerów tymczasowych podzielonych działek"));
  nr->setObjectName("mnu_nr_tym");
  QObject::connect(nr, &QAction::triggered, narzedzia, [k] { nowe_numery(k); });

  auto* dane = podmenu(narzedzia, "mnu_op_dane", QStringLiteral("Operacje na danych"));
  auto* zamiana = dane->addAction(QString::fromUtf8("Zmień numer KW w bazie danych EGiB"));
  zamiana->setObjectName("mnu_op_dane_zamien_kw");
  QObject::connect(zamiana, &QAction::triggered, narzedzia, [k] {
    auto* db = session().Database;
    // Without a project this command ends quietly, unlike the renumbering above, which shows a
    // message.
    if (!db) return;
    Tzmien_kw_dlg d(*db, session().lokalnie, k.okno);
    d.exec();
  });
}

// `ramki` is captured by reference in the export command, so the registry must live as long as the
// command can be triggered; `k` is copied.
void dodaj_polecenia_rejestrow(rejestr_ramek& ramki, kontekst_polecen_kw k) {
  ramki.dodaj({.menu = "Eksport",
               .tytul = QString::fromUtf8("Eksport zaznaczonych działek do formatu tekstowego WZDE (do wczytania jako stan "
                                          "nowy w raporcie WZDE dla działek)"),
               .nazwa = "mnu_eks_zaz_dz_wzde",
               .wykonaj =
                   [&ramki] {
                     if (auto* dz = ramki.znajdz<Tdzialki_frame>("fdzialki")) dz->eksport_wzde();
                   },
               .po = "mnu_eks_dz_txt"});
  // When there is no tools menu, the export command above is already registered and only the tools
  // commands are left out.
  auto* narzedzia = ramki.menu("Narzędzia");
  if (!narzedzia) return;
  // Runs first because it creates "mnu_op_dane"; the podmenu call below then finds that submenu,
  // and the identifier exports land after the KW replacement.
  dodaj_polecenia_kw(narzedzia, k);
  auto* uldk = narzedzia->addAction(QString::fromUtf8("Pobieranie działek z usługi ULDK"));
  uldk->setObjectName("mnu_uldk");
  QObject::connect(uldk, &QAction::triggered, narzedzia, [k] {
    if (!session().Database) return brak_projektu(k.okno, k.tytul);
    if (auto* dz = k.ramki ? k.ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr) dz->mnu_uldkClick(false);
  });
  // The buildings panel's ids, written from its list.
  auto* dane = podmenu(narzedzia, "mnu_op_dane", QStringLiteral("Operacje na danych"));
  // The selected parcels' ids, one a line, from the parcel list.
  auto* idd = dane->addAction(QString::fromUtf8("Eksportuj identyfikatory zaznaczonych działek do pliku tekstowego"));
  idd->setObjectName("mnu_dane_eks_idd");
  QObject::connect(idd, &QAction::triggered, narzedzia, [k] {
    if (!session().Database) return brak_projektu(k.okno, k.tytul);
    if (auto* d = k.ramki ? k.ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr) d->mnu_dane_eks_iddClick();
  });
  auto* idb = dane->addAction(QString::fromUtf8("Eksportuj identyfikatory budynków do pliku tekstowego"));
  idb->setObjectName("mnu_dane_eks_idb");
  QObject::connect(idb, &QAction::triggered, narzedzia, [k] {
    if (!session().Database) return brak_projektu(k.okno, k.tytul);
    if (auto* b = k.ramki ? k.ramki->znajdz<Tbud_frame>("fbud") : nullptr) b->mnu_dane_eks_idbClick();
  });
}

// The entries differ only in name, caption and kind of object, so one handler serves the whole
// table.
void dodaj_wybor_kw(QMenu* ekw, QWidget* okno, const QString& tytul,
                    std::function<void(const wybrany_numer_kw&)> otworz) {
  const struct {
    const char* nazwa;
    const char* tekst;
    obiekty_kw rodzaj;
  } pozycje[] = {{"mnu_ekw_wybor", "Sprawdź KW - wybierz numer z listy", obiekty_kw::dzialki},
                 {"mnu_ekw_wybor_bud", "Sprawdź KW dla budynku - wybierz numer z listy", obiekty_kw::budynki},
                 {"mnu_ekw_wybor_lok", "Sprawdź KW dla lokalu - wybierz numer z listy", obiekty_kw::lokale}};
  for (const auto& p : pozycje) {
    auto* a = ekw->addAction(QString::fromUtf8(p.tekst));
    a->setObjectName(p.nazwa);
    // `rodzaj` is copied out of the row because the table is a local that no longer exists when
    // the action is triggered.
    QObject::connect(a, &QAction::triggered, ekw, [okno, tytul, otworz, rodzaj = p.rodzaj] {
      auto* db = session().Database;
      if (!db) return brak_projektu(okno, tytul);
      // With an empty `otworz` the chooser still opens, but the chosen number goes nowhere; the
      // test avoids calling an empty std::function, which throws.
      if (const auto w = wybierz_numer_kw(rodzaj, *db, okno); w && otworz) otworz(*w);
    });
  }
}

// False covers both a missing project and a dialog closed without a replacement; the caller cannot
// tell them apart.
bool zmien_kw_ze_strony(QWidget* okno, const QString& kw_egib, const QString& kw) {
  auto* db = session().Database;
  if (!db) return false;
  Tzmien_kw_dlg d(*db, session().lokalnie, okno);
  d.ustaw_kw(kw_egib, kw);
  d.exec();
  return d.ok;
}

}  // namespace dira
