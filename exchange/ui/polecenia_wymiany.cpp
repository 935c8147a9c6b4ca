/*
 * Connects the exchange dialogs and importers to the main window's menus and map.
 * dodaj_polecenia_wymiany is the entry that registers the layer copy, builds the export menu and
 * then fills it group by group, the order of calls giving the order of entries. The comparison
 * command is added separately through dodaj_porownanie_projektow. Commands receive functions for
 * the project and look the map up when used, so they follow whatever is open at that moment.
 */
#include "exchange/ui/polecenia_wymiany.h"

#include "common/ui/rejestr_ramek.h"
#include "common/ui/rozmowa.h"

#include <QMenu>
#include <set>
#include "exchange/ui/eksport_menu.h"
#include "exchange/ui/eksport_shp_dlg.h"
#include "exchange/ui/pnar_dlg.h"
#include "exchange/ui/porownanie_dlg.h"
#include "exchange/ui/swde_dlg.h"
#include "exchange/ui/warstwy_dlg.h"
#include "exchange/warstwy_import.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"

namespace dira {

void dodaj_kopie_warstw_uslug(usluga_mapy& mapa, QObject* wlasciciel) {
  mapa.kopia_warstwy_uslugi().zarejestruj(wlasciciel, [](kit::db::store& db, const kit::gis::vector_layer& wfs,
                                                         const std::string& typ, bool lokalnie) {
    zadanie_importu_warstwy z;
    z.typ = typ;
    z.lokalnie = lokalnie;
    // The import is given a stop flag that stays false, so a copy started from the layer panel
    // runs to its end. It can be a local because importuj_warstwe returns before it goes out of
    // scope.
    const std::atomic<bool> stop{false};
    return importuj_warstwe(db, wfs, z, stop).ok();
  });
}

void dodaj_porownanie_projektow(rejestr_ramek& ramki, QWidget* okno, std::function<kit::db::store*()> projekt,
                                std::function<std::string()> plik_projektu,
                                std::function<void(const std::string&, int64_t, int64_t)> po_zastapieniu) {
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = "Porównaj zawartość wczytanych danych z innym projektem DIRA.k5",
               .nazwa = "mnu_tools_diff",
               .wykonaj =
                   [&ramki, okno, projekt, plik_projektu, po_zastapieniu] {
                     // Asked again at the moment of the click, before a window is made that needs
                     // a project.
                     if (!projekt()) return;
                     // Not deleted here: the window sets WA_DeleteOnClose and frees itself, or
                     // goes with its parent okno. The map is passed as a lookup, so a frame opened
                     // or closed later is noticed.
                     auto* w = new Tdiffgml_dlg({projekt, [&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); },
                                                 plik_projektu(), po_zastapieniu},
                                                okno);
                     w->show();
                   },
               .dostepne = [projekt] { return projekt() != nullptr; }});
}

void dodaj_eksport_pnar(QMenu* eksport, rejestr_ramek& ramki, const uslugi_wymiany& u) {
  auto* a = eksport->addAction(QStringLiteral("Eksport mapy do programu P-Nar v2 (aplikacja na Androida)"));
  a->setObjectName(QStringLiteral("mnu_eks_pnar"));
  // u is copied because the action outlives this call; ramki is held by reference and must outlive
  // the menu.
  QObject::connect(a, &QAction::triggered, eksport, [&ramki, u] {
    auto* db = u.projekt ? u.projekt() : nullptr;
    auto* mapa = ramki.znajdz<usluga_mapy>("fgis");
    if (!db || !mapa) {
      rozmowa_programu(u.okno).informacja(QString::fromUtf8(msg_brak_projektu));
      return;
    }
    uslugi_pnar p;
    p.projekt = db;
    p.mapa = mapa;
    p.opcje = &opcje_sesji();
    if (u.plik_projektu) p.plik_projektu = u.plik_projektu();
    p.dir_user = u.dir_user;
    // Turns the list into a set, so order and repeats vanish: 7, 3, 7 becomes 3, 7. Without a
    // source the set is empty.
    p.zaznaczone_punkty = [f = u.zaznaczone_punkty] {
      std::set<int64_t> s;
      if (f)
        for (auto id : f()) s.insert(id);
      return s;
    };
    p.r = rozmowa_programu(u.okno);
    Tpnar_dlg d(std::move(p), u.okno);
    d.exec();
  });
}

void dodaj_polecenia_wymiany(rejestr_ramek& ramki, const uslugi_wymiany& u) {
  // Comes before the menu test, so the layer copy is registered even when the window has no menus.
  if (auto* mapa = ramki.znajdz<usluga_mapy>("fgis")) dodaj_kopie_warstw_uslug(*mapa, u.okno);
  QMenu* plik = ramki.menu("Plik");
  auto* pasek = ramki.pasek_menu();
  if (!plik || !pasek) return;
  auto* eksport = menu_eksportu(pasek, [projekt = u.projekt] { return projekt() != nullptr; }, u.mini);
  // Filled by position, so the order here must match the members of kontekst_eksportu; the same
  // holds for kontekst_mapy below.
  const kontekst_eksportu kontekst{u.okno, u.projekt, u.udostepnij, u.dir_user, u.tytul};
  dodaj_eksporty_rejestru(eksport, kontekst);
  const kontekst_warstw kontekst_mapy{u.okno,
                                      u.projekt,
                                      u.udostepnij,
                                      [&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); },
                                      u.zaznaczone_dzialki,
                                      u.dir_user,
                                      u.tytul};
  dodaj_eksporty_warstw(eksport, plik, kontekst_mapy);
  dodaj_eksporty_shp_tiff(eksport, kontekst_mapy);
  // "Eksport do GML" (gml/ui) follows the TIFF export.
  dodaj_eksport_pnar(eksport, ramki, u);
  dodaj_import_swd(plik, {u.okno, u.projekt, u.udostepnij, u.ustawienia_importu_swd, u.mapa_swd, u.po_imporcie_swd, u.tytul});
}

}  // namespace dira
