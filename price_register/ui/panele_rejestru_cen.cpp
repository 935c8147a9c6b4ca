#include "price_register/ui/panele_rejestru_cen.h"

#include "common/ui/rejestr_ramek.h"
#include "map_service/mapa_listy.h"
#include "map_service/podklady.h"
#include "map_service/usluga_mapy.h"
#include "price_register/ui/rcw_new_frame.h"

namespace dira {

namespace {

constexpr const char* nazwa_ramki = "frcw_new";
constexpr const char* panel_pelny = "pnl_rcw";
constexpr const char* zakladka_rcn = "tab_rcw_new";
constexpr const char* nazwa_ramki_projektu = "frcw";
constexpr const char* panel_projektu = "pnl_rcw_projekt";

}  // namespace

void dodaj_panele_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& dir_user, czytanie_gml czytaj_gml,
                               pobieranie_uldk uldk) {
  ramki.dodaj(zakladka_okna{.nazwa = "dock_rcw", .tytul = "Rejestr cen ", .kolejnosc = 70, .tylko_pelna = true});
  // The register's own list in front: a price-register file read in goes there.
  ramki.dodaj(panel_okna{.nazwa = panel_pelny, .tytul = "RCiWN", .zakladka = "dock_rcw", .na_wierzchu = true});
  auto* f = new Trcw_new_frame(dir_user, rozmowa_programu(nullptr));
  f->czytaj_gml = std::move(czytaj_gml);
  if (ramki.bez_ramek()) {
    // The price-register configuration's own tab, shown alone there.
    ramki.dodaj(zakladka_okna{
        .nazwa = zakladka_rcn, .tytul = "Rejestr Cen Nieruchomości", .kolejnosc = 120, .zwykla = true, .sama = true});
    // Offline the map goes without its background; the transactions still show.
    f->init_dodi(osm_adresy);
  } else {
    // In the full program the register keeps its own working file beside the project: the
    // tab "Rejestr cen " holds the same frame, its background asked for when first shown.
    f->init_dodi_przy_pokazaniu(osm_adresy);
  }
  // The working file goes with the window; it stays on disk for the next run.
  if (!ramki.dodaj(ramka{.nazwa = nazwa_ramki, .panel = ramki.bez_ramek() ? zakladka_rcn : panel_pelny, .widget = f,
                         .zamykanie = {}}))
    delete f;
  if (ramki.bez_ramek()) return;
  // The project's own transactions, read again at each opening.
  ramki.dodaj(panel_okna{.nazwa = panel_projektu,
                         .tytul = "Rejestr cen",
                         .zakladka = "dock_rcw",
                         .miejsce = miejsce_panelu::karta,
                         .wzgledem = panel_pelny});
  auto* p = new Trcw_frame(dir_user, rozmowa_programu(nullptr));
  p->pobierz_z_uldk = std::move(uldk);
  p->pokaz_na_mapie = [&ramki, mapa = mapa_listy([&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); })](
                          int64_t id) mutable {
    auto* f = ramki.znajdz<Trcw_frame>(nazwa_ramki_projektu);
    if (!f || !f->projekt()) return false;
    if (!mapa.pokaz_obiekt(*f->projekt(), id)) return false;
    ramki.pokaz_panel("pnl_map");
    return true;
  };
  p->init_dodi_przy_pokazaniu(osm_adresy);
  if (!ramki.dodaj(ramka{.nazwa = nazwa_ramki_projektu,
                         .panel = panel_projektu,
                         .widget = p,
                         .init = [p](kit::db::store& projekt) { p->init_projektu(&projekt); },
                         .zamykanie = [p] { p->init_projektu(nullptr); }}))
    delete p;
}

bool importuj_do_rejestru_cen(rejestr_ramek& ramki, const std::filesystem::path& gml) {
  auto* f = ramki.znajdz<Trcw_new_frame>(nazwa_ramki);
  if (!f) return false;
  ramki.pokaz_panel(ramki.bez_ramek() ? zakladka_rcn : panel_pelny);
  return f->importuj_gml(gml);
}

}  // namespace dira
