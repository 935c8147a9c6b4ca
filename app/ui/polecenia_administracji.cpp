/*
 * Fills the administrator menus and carries out their commands. A command reads the session's
 * project or server connection when it is clicked, and the ones that need a file or folder ask for
 * it first, do the slow work inside a klepsydra block and report through rozmowa. Style commands
 * reach the map through mapa_glowna and end quietly when there is no map. The menus' visibility is
 * set while they are built and again by pokaz_menu_administracji, which finds them by object name.
 */
#include "app/ui/polecenia_administracji.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

#include "app/administracja.h"
#include "app/ui/tmainfrm.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/rozmowa.h"
#include "kit/db/rest.h"
#include "map/narzedzia_klik.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

namespace fs = std::filesystem;

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

usluga_mapy* mapa_glowna(Tmainfrm& okno) { return usluga_mapy_z(okno.fgis()); }

// Names that give no layer are skipped, so callers get no null pointers. The vector only borrows
// the layers from the map service.
std::vector<kit::gis::layer*> warstwy(usluga_mapy& m) {
  std::vector<kit::gis::layer*> out;
  for (const auto& n : m.nazwy_warstw())
    if (auto* l = m.warstwa(n)) out.push_back(l);
  return out;
}

void importuj_szablon(Tmainfrm& okno) {
  auto r = rozmowa_programu(&okno);
  const QString plik = QFileDialog::getOpenFileName(&okno, q("Importuj szablon t-vex"), {}, q("Szablon (*.sz)"));
  if (plik.isEmpty()) return;
  const auto l = czytaj_szablon_tvex(plik.toStdString());
  if (!l) return r.informacja(q(l.error()));
  // Tested after the file is parsed, so a faulty template is reported even without a server.
  // Nothing has been written up to this point.
  if (!session().db_srv) return r.informacja(q("Brak połączenia z serwerem - szablon nie został zapisany."));
  bool ok = false;
  {
    // The block ends k before either message below is shown.
    klepsydra k;
    ok = zapisz_szablon_na_serwer(*session().db_srv, *l);
  }
  if (!ok) return r.informacja(q("Serwer nie zapisał list szablonu - spróbuj ponownie."));
  // The second of two writes: the server already has the lists when the names go into the template
  // file. A failure here does not take the server lists back, which is why its message differs
  // from the one above.
  if (!zapisz_nazwy25(plik.toStdString(), l->nazwy25))
    return r.informacja(q("Listy zapisano na serwerze, ale nie udało się zapisać nazw pól w pliku szablonu."));
  r.toast(q("Zapisano listy pól i słowników szablonu."));
}

// The tag comes from the menu entry and zestaw_params turns it into the set's name, used both in
// the folder prompt and in the export. Missing project, missing map and cancelled folder choice
// each end the command before drawing is stopped.
void zapisz_zestaw(Tmainfrm& okno, int tag) {
  auto r = rozmowa_programu(&okno);
  auto* db = session().Database;
  if (!db) return okno.msg_brak_proj();
  auto* f = mapa_glowna(okno);
  if (!f) return;
  const std::string zestaw = zestaw_params(tag);
  const QString cel = QFileDialog::getExistingDirectory(&okno, q("Folder zestawów stylów (zapis zestawu \"" + zestaw + "\")"));
  if (cel.isEmpty()) return;
  wynik_zapisu_stylow w;
  {
    klepsydra k;
    f->zatrzymaj_rysowanie();
    w = zapisz_params(*db, warstwy(*f), zestaw, cel.toStdString(), okno.dir_user() / "styl");
  }
  if (!w.ok) return r.informacja(q(w.blad));
  // Skipped layers do not make the export a failure. With 40 styles saved and 2 skipped the toast
  // shows 40, then the bracketed note with 2; with none skipped the note is left out.
  QString t = q("Zapisano style warstw zestawu \"" + zestaw + "\": ") + QString::number(w.zapisane.size());
  if (!w.pominiete.empty()) t += q(" (pominięte warstwy o nazwach, które nie mogą być nazwą pliku: ") +
                                 QString::number(w.pominiete.size()) + ")";
  r.toast(t);
}

// Needs a map but no open project, since the styles go straight onto the map's layers.
void wczytaj_zip(Tmainfrm& okno) {
  auto r = rozmowa_programu(&okno);
  auto* f = mapa_glowna(okno);
  if (!f) return;
  const QString plik = QFileDialog::getOpenFileName(&okno, q("Wczytaj styl z pliku ZIP"), {}, q("zip (*.zip)"));
  if (plik.isEmpty()) return;
  wynik_stylow_zip w;
  {
    klepsydra k;
    f->zatrzymaj_rysowanie();
    // The map stays locked while the package changes its layers' styles. It is unlocked before
    // w.ok is looked at, so a rejected package also leaves the map unlocked.
    f->zablokuj();
    w = wczytaj_styl_zip(plik.toStdString(), okno.dir_user() / "styl2", warstwy(*f));
    f->odblokuj();
  }
  if (!w.ok) return r.informacja(q(w.blad));
  // Reached only on success: the legend and the drawing would otherwise go on showing the former
  // styles.
  f->odswiez_legende();
  f->przerysuj();
  r.toast(q("Wczytano style warstw: ") + QString::number(w.warstwy.size()));
}

void widocznosc_etykiet(Tmainfrm& okno, bool widoczne) {
  auto* db = session().Database;
  if (!db) return;  // without a project these do nothing
  // Only a negative result means failure; zero is accepted and the map is still refreshed.
  if (ustaw_widocznosc_etykiet(*db, widoczne) < 0)
    return rozmowa_programu(&okno).informacja(q("Nie udało się zapisać zmiany w projekcie."));
  if (auto* f = mapa_glowna(okno)) {
    f->refresh_layer("Etykieta", 0);
    f->wczytaj_styl("Dira", QStringLiteral("Etykieta"));
  }
}

}  // namespace

// Asks for the account's right anew. The names must match those given when the menus were made, as
// a menu not found is passed over without a message.
void pokaz_menu_administracji(QMenuBar* pasek) {
  if (!pasek) return;
  const bool widoczne = czytaj_prawa_konta(session().db_srv).administracja;
  for (const char* nazwa : {"mnu_admin2", "mnu_zapisz_params"})
    if (auto* m = pasek->findChild<QMenu*>(nazwa)) m->menuAction()->setVisible(widoczne);
}

// `admin` must not be null, as it is used at once. The actions keep a reference to `okno`, so the
// window has to outlive them.
void dodaj_polecenia_administracji(Tmainfrm& okno, rejestr_ramek& ramki, QMenu* admin) {
  const bool widoczne = czytaj_prawa_konta(session().db_srv).administracja;
  auto* szablon = admin->addAction(q("Importuj szablon t-vex"));
  szablon->setObjectName("mnu_admin_szablon");
  QObject::connect(szablon, &QAction::triggered, admin, [&okno] { importuj_szablon(okno); });

  auto* params = ramki.menu("Zapisz params", "mnu_zapisz_params");
  if (!params) return;
  params->menuAction()->setVisible(widoczne);
  // The rows give the order in which the entries are added, and the tags are independent of it:
  // the first row carries tag 2, the second tag 0. Reordering rows is harmless, while changing a
  // tag makes the entry save another set.
  const struct {
    const char* nazwa;
    const char* tytul;
    int tag;
  } zestawy[] = {{"dxBarButton15", "Zapisz params Dira", 2},
                 {"dxBarButton9", "Zapisz params - Dira z kolorowaniem", 0},
                 {"dxBarButton14", "Zapisz params - Dira auto. etykiety", 1},
                 {"mnu_zapisz_paramsrcw", "Zapisz params Rcw", 3}};
  // Evaluated when the menu asks, not here, so the entries follow the opening and closing of a
  // project.
  const auto projekt = [] { return session().Database != nullptr; };
  // The tag is copied into each closure, because the table is local and gone by the time an entry
  // is clicked.
  for (const auto& z : zestawy)
    ramki.dodaj({.menu = "Zapisz params",
                 .tytul = q(z.tytul),
                 .nazwa = z.nazwa,
                 .wykonaj = [&okno, tag = z.tag] { zapisz_zestaw(okno, tag); },
                 .dostepne = projekt});
  ramki.dodaj({.menu = "Zapisz params",
               .tytul = q("Wczytaj styl z pliku ZIP"),
               .nazwa = "mnu_read_styl_zip",
               .wykonaj = [&okno] { wczytaj_zip(okno); }});
  ramki.dodaj({.menu = "Zapisz params",
               .tytul = q("ustaw vis 1"),
               .nazwa = "mnu_1",
               .wykonaj = [&okno] { widocznosc_etykiet(okno, true); }});
  ramki.dodaj({.menu = "Zapisz params",
               .tytul = q("ustaw vis 0"),
               .nazwa = "mnu_2",
               .wykonaj = [&okno] { widocznosc_etykiet(okno, false); }});
  ramki.dodaj({.menu = "Zapisz params",
               .tytul = q("wczytaj styl egb_dzialka..."),
               .nazwa = "mnu_12",
               .wykonaj =
                   [&okno] {
                     if (auto* f = mapa_glowna(okno)) f->wczytaj_styl("Dira", QStringLiteral("EGB_DzialkaEwidencyjna"));
                   }});
}

}  // namespace dira
