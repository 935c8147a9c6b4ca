#pragma once
// The price register's places in the main window: the tab "Rejestr cen " of the full program
// and, in the price-register configuration, its own tab shown alone.

namespace dira {

class rejestr_ramek;

void dodaj_panele_rejestru_cen(rejestr_ramek& ramki);

}  // namespace dira
