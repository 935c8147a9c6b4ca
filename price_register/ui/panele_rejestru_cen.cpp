#include "price_register/ui/panele_rejestru_cen.h"

#include "common/ui/rejestr_ramek.h"

namespace dira {

void dodaj_panele_rejestru_cen(rejestr_ramek& ramki) {
  ramki.dodaj(zakladka_okna{.nazwa = "dock_rcw", .tytul = "Rejestr cen ", .kolejnosc = 70, .tylko_pelna = true});
  ramki.dodaj(panel_okna{.nazwa = "pnl_rcw", .tytul = "RCiWN", .zakladka = "dock_rcw"});
  // The price-register configuration's own tab, shown alone there and not made elsewhere.
  if (ramki.bez_ramek())
    ramki.dodaj(zakladka_okna{
        .nazwa = "tab_rcw_new", .tytul = "Rejestr Cen Nieruchomości", .kolejnosc = 120, .zwykla = true, .sama = true});
}

}  // namespace dira
