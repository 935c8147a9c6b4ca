#pragma once
// Survey points from a point list read by the table importer (common/import_tabeli.h, point
// list mode 1: numer, kod, x, y, h, SPD, ISD, STB, Operat, OZR, Kategoria, Dodatkowe_inf).
//
// A row without both coordinates is passed over. A row whose number a survey point already
// has asks the caller whether to overwrite that point or add a second one of the same number;
// a row without a number is always a new point. With `pkt_gr`, a new point whose codes give a
// map symbol also becomes a boundary point of the register (with a new identity and its
// redaction). Everything is one operation with one undo group: a failed write adds nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// The answers to "Punkt o numerze … jest już w bazie. Nadpisać czy dołączyć?".
enum class odpowiedz_numeru { nadpisz, dolacz, nadpisz_wszystkie, dolacz_wszystkie };

struct wynik_importu_txt {
  bool zapisano = false;  ///< false: the project is as it was
  int dodane = 0;         ///< new survey points
  int nadpisane = 0;      ///< survey points overwritten
  int graniczne = 0;      ///< boundary points added
  int pominiete = 0;      ///< rows without both coordinates
};

/// The rows of `tt` as survey points of project k.Database; `teraz` is the time stamp written
/// as "Data" (new) or "Data_mod" (overwritten).
wynik_importu_txt importuj_punkty_txt(const kontekst& k, kit::mem::table& tt, bool pkt_gr, std::string_view teraz,
                                      const std::function<odpowiedz_numeru(const std::string& numer)>& pytaj);

inline constexpr std::string_view nazwa_importu_txt = "Import punktów z pliku";

}  // namespace dira
