#pragma once
// "Zastosuj nowe współrzędne i przebiegi granic": the analysed update written into the project.
// The objects about to change are archived as new versions, the accepted effects of the analysis
// are applied (points/punkty_analiza.h, mode 3), the boundary points take the new codes and the
// survey points of the layer "Punkty" are brought in line with the surveyed list.
//
// All of it is one transaction with one undo group kept row for row: every row written, added
// or deleted on the way - parcels, contours, boundary points and their symbols, survey points,
// archive copies - comes back with one undo, and a failed write keeps nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/cofnij_wiersze.h"
#include "points/punkty_analiza.h"

namespace kit::gis {
class map;
}

namespace dira {

inline constexpr std::string_view nazwa_aktualizacji = "Automatyczna aktualizacja punktów granicznych";

/// The update's transaction: each row is recorded in the undo group before it is first written
/// or deleted, rows added are the operation's own.
class zapis_aktualizacji {
 public:
  zapis_aktualizacji(const kontekst& k, std::string_view nazwa);
  bool ok() const { return m_op.ok(); }
  void blad() { m_op.blad(); }
  /// Writes the row (every column, or those of `pola`).
  bool zapisz(const kit::db::record& r, std::string_view pola = {});
  /// Adds the row; its id, 0 on failure.
  int64_t dodaj(kit::db::record& r);
  /// Archives and deletes the object with its redaction and label rows; their classes go into
  /// `warstwy` ("class|" each once).
  bool usun(int64_t id, std::string& warstwy);
  /// Records the row as it is now.
  bool zachowaj(int64_t id);
  /// Commits when every step went through; false, and nothing kept, otherwise.
  bool zakoncz();

 private:
  const kontekst& m_k;
  operacja_wierszy m_op;
};

struct wynik_aktualizacji {
  bool ok = false;  ///< false: nothing was written
  wynik_analizy analiza;
  int punkty_nowe = 0, punkty_zmienione = 0;  ///< survey points added and rewritten
  int atrybuty = 0;                           ///< boundary points whose codes were written
};

/// The update: nothing without rows in `tt` or without a project. `operat_kwalifikuje` is the
/// window's Operat setting (the category a documents-only change gets). `scena` receives the
/// project's shapes the analysis worked on.
wynik_aktualizacji zastosuj_aktualizacje(const kontekst& k, kit::mem::table& tt, stan_analizy& s,
                                         bool operat_kwalifikuje, kit::gis::map& scena);

}  // namespace dira
