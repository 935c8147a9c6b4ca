#include "price_register/ui/panele_rejestru_cen.h"

#include "common/ui/rejestr_ramek.h"
#include "map_service/podklady.h"
#include "price_register/ui/rcw_new_frame.h"

namespace dira {

void dodaj_panele_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& dir_user, czytanie_gml czytaj_gml) {
  ramki.dodaj(zakladka_okna{.nazwa = "dock_rcw", .tytul = "Rejestr cen ", .kolejnosc = 70, .tylko_pelna = true});
  ramki.dodaj(panel_okna{.nazwa = "pnl_rcw", .tytul = "RCiWN", .zakladka = "dock_rcw"});
  // The price-register configuration's own tab, shown alone there and not made elsewhere.
  if (ramki.bez_ramek()) {
    ramki.dodaj(zakladka_okna{
        .nazwa = "tab_rcw_new", .tytul = "Rejestr Cen Nieruchomości", .kolejnosc = 120, .zwykla = true, .sama = true});
    auto* f = new Trcw_new_frame(dir_user, rozmowa_programu(nullptr));
    f->czytaj_gml = std::move(czytaj_gml);
    // Offline the map goes without its background; the transactions still show.
    f->init_dodi(osm_adresy);
    // The working file goes with the window; it stays on disk for the next run.
    if (!ramki.dodaj(ramka{.nazwa = "frcw_new", .panel = "tab_rcw_new", .widget = f, .zamykanie = {}})) delete f;
  }
}

}  // namespace dira
