#pragma once
// What "O programie" says: the version (with " [mini]" in the reduced configuration), the
// build date, the maker's site and, when the account server offers a newer version, that one
// and that it comes from the system's package manager (the program downloads no installer).

#include <string>
#include <string_view>

namespace dira {

inline constexpr const char* msg_aktualizacja_z_pakietow =
    "Aktualizację zainstaluj menedżerem pakietów systemu (np. sudo apt update && sudo apt upgrade).";

struct tekst_o_programie {
  std::string lb_1;          ///< the lines, separated by "\n"
  bool aktualizacja = false;  ///< a newer version is offered
};

tekst_o_programie o_programie(int wersja, bool mini, std::string_view data_kompilacji, std::string_view strona,
                              int wersja_dostepna);

/// The offered version as the account server sends it ("wersja_dostepna", a text); 0 when it
/// is no whole number.
int wersja_z_tekstu(std::string_view tekst);

}  // namespace dira
