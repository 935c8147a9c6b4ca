#include "app/zapisz_jako.h"

#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "kit/json/iso8601.h"

namespace dira {

namespace {

/// "ok" from the copy's own integrity check, which also proves it opens as a database.
bool kopia_cala(const std::filesystem::path& plik) {
  kit::db::open_options o;
  o.create = false;
  o.read_only = true;
  auto db = kit::db::connection::open(plik, o);
  if (!db) return false;
  auto st = (*db)->prepare("PRAGMA integrity_check");
  if (!st.valid() || st.step() != kit::db::step_result::row) return false;
  const kit::value wynik = st.column(0);
  const auto* tekst = std::get_if<std::string>(&wynik);
  return tekst && *tekst == "ok" && st.step() == kit::db::step_result::done;
}

}  // namespace

wynik_kopii zapisz_kopie_projektu(kit::db::store& db, const std::filesystem::path& cel) {
  std::error_code ec;
  if (std::filesystem::equivalent(db.db().file(), cel, ec)) return wynik_kopii::ten_sam_plik;
  // The temporary file lies beside the target, so that the rename stays within one file system.
  std::filesystem::path tymczasowy = cel;
  tymczasowy += ".kopia-" + kit::json::new_guid();
  auto usun = [&] {
    std::filesystem::remove(tymczasowy, ec);
    for (const char* dodatek : {"-journal", "-wal", "-shm"}) {
      auto p = tymczasowy;
      p += dodatek;
      std::filesystem::remove(p, ec);
    }
  };
  if (!db.db().backup_to(tymczasowy)) {
    usun();
    return wynik_kopii::blad_kopii;
  }
  if (!kopia_cala(tymczasowy)) {
    usun();
    return wynik_kopii::uszkodzona;
  }
  std::filesystem::rename(tymczasowy, cel, ec);
  if (ec) {
    usun();
    return wynik_kopii::blad_zamiany;
  }
  return wynik_kopii::zrobiona;
}

std::string komunikat_kopii(wynik_kopii w, const std::filesystem::path& cel) {
  const std::string nazwa = "\"" + cel.filename().string() + "\"";
  switch (w) {
    case wynik_kopii::zrobiona: return {};
    case wynik_kopii::ten_sam_plik: return "Plik " + nazwa + " jest otwartym projektem.";
    case wynik_kopii::blad_kopii: return "Nie udało się zapisać kopii projektu w pliku " + nazwa + ".";
    case wynik_kopii::uszkodzona:
      return "Kopia projektu w pliku " + nazwa + " nie przeszła sprawdzenia spójności i nie została zapisana.";
    case wynik_kopii::blad_zamiany: return "Nie udało się zastąpić pliku " + nazwa + " kopią projektu.";
  }
  return {};
}

}  // namespace dira
