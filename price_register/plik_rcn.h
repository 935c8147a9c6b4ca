#pragma once
// The price register's record tables and its working file: an SQLite file of its own in the
// user's data folder ("db1.rcn", "db2.rcn" ...), one per running program, holding the
// transactions between runs.

#include <filesystem>
#include <memory>
#include <string_view>

#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/value.h"

namespace dira {

/// The working file's model: the transactions table ObjRCN with its ten indexes. An empty root
/// gives "root".
kit::db::model model_rcn_pliku(std::string_view root = {});
/// The price-register server's model, root "rcn" whatever is asked: accounts, the counties'
/// state (PowiatRCN), the transactions, and the server's own data and documents.
kit::db::model model_rcn_serwera(std::string_view root = {});
/// The outlines served beside it, root "dzrcn" whatever is asked: accounts and DzRCN.
kit::db::model model_dzrcn(std::string_view root = {});

/// Woj, Pow and Gmi of a transaction row read from the first 2, 4 and 6 characters of its
/// Teryt ("020101_1.0001" gives 2, 201, 20101); a part that is not a whole number gives 0.
void ustaw_jednostki_rcn(kit::db::record& transakcja);

/// One program's working file, held until the object goes: its lock file keeps other programs
/// (and other holders in this one) off it, and SQLite's exclusive locking keeps other
/// connections out.
class plik_rcn {
 public:
  /// The first "dbN.rcn" (N = 1, 2 ...) of the folder no one else holds, opened, its table
  /// created when missing. A file already there keeps its rows.
  static kit::result<plik_rcn> zajmij(const std::filesystem::path& folder);
  /// The given file, when no one else holds it; created when missing.
  static kit::result<plik_rcn> otworz(const std::filesystem::path& file);

  plik_rcn(plik_rcn&&) noexcept = default;
  plik_rcn& operator=(plik_rcn&&) noexcept = default;
  ~plik_rcn();

  const std::filesystem::path& sciezka() const { return m_sciezka; }
  kit::db::store& baza() { return *m_baza; }

  /// "Nowe dane": every transaction removed; the file, its table and its indexes stay.
  kit::result<void> wyczysc();
  /// "Otwórz plik z bazą danych RCN (.rcn)": the transactions become those of a copy of the
  /// chosen file, which is itself neither opened for writing nor changed. The copy is made and
  /// checked first; a file that is in use, cannot be read or is no working file leaves the
  /// transactions as they were and is told. Choosing the working file itself changes nothing.
  kit::result<void> wczytaj_kopie(const std::filesystem::path& wybrany);
  /// "Zapisz dane do pliku .rcn": the file copied page by page while it stays open into `cel`,
  /// replaced when it exists (the caller asks first). A target another program holds (or the
  /// working file itself) is refused with msg_brak_dostepu_do_pliku and left as it is.
  kit::result<void> zapisz_kopie(const std::filesystem::path& cel);

 private:
  plik_rcn(kit::io::file_lock blokada, std::unique_ptr<kit::db::store> baza, std::filesystem::path sciezka)
      : m_blokada(std::move(blokada)), m_baza(std::move(baza)), m_sciezka(std::move(sciezka)) {}

  // The store closes before the lock goes, so no one opens the file while it is still open.
  kit::io::file_lock m_blokada;
  std::unique_ptr<kit::db::store> m_baza;
  std::filesystem::path m_sciezka;
};

}  // namespace dira
