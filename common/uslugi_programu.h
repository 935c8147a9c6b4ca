#pragma once
// The services the running program lends to logic through kontekst::uslugi: the rows chosen in
// the register lists, the filing into the survey documentation, the archive's county table and
// TERYT question, the map redaction of one object. The shell's session holds one set, which
// its ui/ libraries fill as their frames are made (UI thread only, like the map); a logic test
// builds its own; a worker thread gets none (kontekst_watku). A service left empty is one the
// program does not have: its logic goes on without it, as each use says.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace kit::db {
class store;
}
namespace kit::mem {
class table;
}

namespace dira {

/// The id cells of the selected rows of the parcel list and of the survey-points list, in the
/// order the grids keep them.
struct listy_zaznaczen {
  std::function<std::vector<kit::value>()> dzialki;
  std::function<std::vector<kit::value>()> punkty;
};

/// The name and description the user confirmed in the dialog "Zapis do operatu".
struct opis_dokumentu {
  std::string nazwa;
  std::string opis;
};

/// What the survey documentation frame lends.
struct operat_uslugi {
  /// The dialog "Zapis do operatu" with both fields filled with the proposed name; nothing
  /// when cancelled.
  std::function<std::optional<opis_dokumentu>(std::string_view proposed)> dialog;
  /// The sort value of the last document of the current operat; nothing when it has none.
  std::function<std::optional<double>()> ostatni_sort;
  /// Stores the file as a new document of the current operat; its id.
  std::function<int64_t(std::string_view file, std::string_view name, std::string_view description, double sort,
                        std::string_view tag)>
      zapisz_plik;
  /// Reloads the operat's document list positioned on that document.
  std::function<void(int64_t id)> zaladuj_operat;
};

/// What the shell lends to the archive (model/archiwum.h).
struct archiwum_uslugi {
  /// The county table (columns pow, ter, bdt, ges, egb, bds, uk, uks, o); nullptr or closed
  /// when it could not be filled.
  kit::mem::table* teryt_csv = nullptr;
  /// The TERYT dialog with its caption: the code the user confirmed, nothing when cancelled.
  std::function<std::optional<std::string>(std::string_view caption)> pytaj_teryt;
};

/// The map redaction of one object (db, object id, symbol code), which the shell, owning the
/// GML side, lends. Empty: the old redaction is removed and nothing new is drawn.
using redakcja_obiektu_fn = std::function<bool(kit::db::store& db, int64_t id, const std::string& kod)>;

struct uslugi_programu {
  listy_zaznaczen zaznaczenia;
  operat_uslugi operat;
  archiwum_uslugi archiwum;
  redakcja_obiektu_fn redakcja;
};

}  // namespace dira
