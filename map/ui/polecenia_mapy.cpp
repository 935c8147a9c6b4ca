#include "map/ui/polecenia_mapy.h"

#include "common/ui/rejestr_ramek.h"
#include "map/ui/edycja_mapy.h"
#include "map/ui/mapa_rej_dlg.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/wlasciciele_dlg.h"

namespace dira {

void dodaj_polecenia_mapy(rejestr_ramek& ramki, uslugi_polecen_mapy u) {
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = QString::fromUtf8("Usuń obiekty archiwalne"),
               .nazwa = "mnu_usun_arch",
               .wykonaj =
                   [&ramki, u] {
                     auto* mapa = ramki.znajdz<Tgis_frame>("fgis");
                     if (!u.jest_projekt() || !mapa) return u.brak_projektu();
                     // The map and the panels are built anew on the purged project.
                     if (mapa->edycja->usun_archiwalneClick()) u.otworz_ponownie();
                   },
               .po = "mnu_op_dane"});
  auto* narzedzia = ramki.menu("Narzędzia");
  if (!narzedzia) return;
  auto mapa = [&ramki] { return ramki.znajdz<Tgis_frame>("fgis"); };
  dodaj_warstwe_osob_menu(narzedzia, {mapa, u.brak_projektu, u.obreby});
  dodaj_mapy_rejestrowe(narzedzia, u.okno, mapa);
}

}  // namespace dira
