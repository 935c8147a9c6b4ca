#include "model/drugi_projekt.h"

#include "kit/db/store.h"
#include "model/project_model.h"

namespace dira {

std::expected<std::unique_ptr<kit::db::store>, std::string> otworz_drugi_projekt(const std::filesystem::path& plik) {
  auto o = kit::db::store::open_read_only(plik, model_projektu());
  if (o) return std::move(*o);
  const std::string nazwa = "\"" + plik.string() + "\"";
  switch (kit::db::read_only_refusal_of(o.error())) {
    case kit::db::read_only_refusal::missing: return std::unexpected("Nie znaleziono pliku " + nazwa + ".");
    case kit::db::read_only_refusal::not_database:
      return std::unexpected("Plik " + nazwa + " nie jest projektem programu DIRA.k5 (nie jest bazą danych SQLite).");
    case kit::db::read_only_refusal::busy:
      return std::unexpected("Brak dostępu do pliku projektu " + nazwa +
                             "\r\nSprawdź czy nie jest on otwarty w innym oknie programu Dira k5.");
    case kit::db::read_only_refusal::not_model:
      // An older project lacks columns its opening in the program would add; it is not
      // changed here, so the surveyor is told to open it once first.
      return std::unexpected("Plik " + nazwa +
                             " nie jest projektem programu DIRA.k5 lub pochodzi z jego starszej wersji.\r\n"
                             "Otwórz go najpierw w programie DIRA.k5, aby uzupełnić jego format.");
    case kit::db::read_only_refusal::other: break;
  }
  return std::unexpected("Nie można otworzyć pliku projektu " + nazwa + ".");
}

}  // namespace dira
