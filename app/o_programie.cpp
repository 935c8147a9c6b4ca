#include "app/o_programie.h"

#include <charconv>

#include "common/konwersje.h"

namespace dira {

tekst_o_programie o_programie(int wersja, bool mini, std::string_view data_kompilacji, std::string_view strona,
                              int wersja_dostepna) {
  tekst_o_programie t;
  t.lb_1 = std::string("Wersja") + (mini ? " [mini]" : "") + ": " + std::to_string(wersja) +
           "\nKompilacja z dnia: " + std::string(data_kompilacji) + "\nInformacje o programie: " + std::string(strona);
  if (wersja < wersja_dostepna) {
    t.lb_1 += "\nDostępna jest aktualizacja do wersji: " + std::to_string(wersja_dostepna) + "\n" +
              msg_aktualizacja_z_pakietow;
    t.aktualizacja = true;
  }
  return t;
}

int wersja_z_tekstu(std::string_view tekst) {
  const std::string s = obetnij_spacje(tekst);
  int v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v > 0 ? v : 0;
}

}  // namespace dira
