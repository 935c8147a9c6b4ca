/*
 * Describes the price register's tables and runs the working file from opening to copying. The
 * models are column lists put together by small helpers, and one transactions table serves both
 * the working file and the server. A free file is found by number and opened under its lock, the
 * lock first and the store second. A copy to load is made beside that open store, checked, and
 * attached to it for one transaction; saving uses the database's own backup.
 */
#include "price_register/plik_rcn.h"

#include <charconv>
#include <chrono>
#include <system_error>
#include <string>
#include <utility>

#include "common/katalogi.h"
#include "model/project_model.h"

namespace dira {

using kit::db::col_type;
using kit::db::column_def;
using kit::db::table_def;

namespace {

constexpr col_type T = col_type::text, I = col_type::int32, I64 = col_type::int64, B = col_type::boolean,
                   F = col_type::floating, D = col_type::date_time, C = col_type::create_stamp,
                   M = col_type::mod_stamp, J = col_type::json, BL = col_type::blob, DA = col_type::double_array;

// Texts compare without regard to case, dates chronologically, the attribute JSON byte for byte.
column_def kol(const char* name, col_type type) {
  switch (type) {
    case col_type::text: return {name, type, "SYSTEMNOCASE"};
    case col_type::date_time: return {name, type, "ISO8601"};
    case col_type::json: return {name, type, "BINARY"};
    default: return {name, type, ""};
  }
}

table_def tabela(const char* name, std::initializer_list<std::pair<const char*, col_type>> columns,
                 std::vector<std::string> indexed) {
  table_def t{name, {}, std::move(indexed)};
  for (const auto& [n, typ] : columns) t.columns.push_back(kol(n, typ));
  return t;
}

table_def tabela_transakcji() {
  return tabela("ObjRCN",
                {{"TId", T}, {"Teryt", T}, {"Data", D}, {"Attr", J}, {"X", F}, {"Y", F}, {"Tag", I},
                 {"DataImp", D}, {"GML_id", T}, {"Woj", I}, {"Pow", I}, {"Gmi", I}},
                {"TId", "Teryt", "GML_id", "Woj", "Pow", "Gmi", "Data", "X", "Y", "Tag"});
}

// The server's accounts are the account server's own tables.
std::vector<table_def> konta() {
  std::vector<table_def> out;
  for (const auto& t : model_serwera().tables)
    if (t.name == "AuthGroup" || t.name == "AuthUser") out.push_back(t);
  return out;
}

// 0 for a text that is not a whole number, as the list's filters read a missing unit.
int64_t liczba(std::string_view tekst) {
  int64_t n = 0;
  const auto [koniec, blad] = std::from_chars(tekst.data(), tekst.data() + tekst.size(), n);
  // The whole text has to be used up: "0201" gives 201, while "02a1", an empty text and a number
  // too large for 64 bits give 0.
  return blad == std::errc{} && koniec == tekst.data() + tekst.size() ? n : 0;
}

}  // namespace

kit::db::model model_rcn_pliku(std::string_view root) {
  kit::db::model m;
  m.root = root.empty() ? "root" : std::string(root);
  // Has to stay the first table: the copy and the download take the transaction columns from
  // tables.front().
  m.tables.push_back(tabela_transakcji());
  return m;
}

kit::db::model model_rcn_serwera(std::string_view) {
  kit::db::model m;
  m.root = "rcn";
  m.tables = konta();
  m.tables.push_back(tabela("PowiatRCN",
                            {{"Teryt", T}, {"Woj", T}, {"Nazwa", T}, {"Adres", T}, {"LTrans", I}, {"Data", D},
                             {"DataSpr", D}, {"Size", I64}, {"Uwagi", T}, {"Opc", J}, {"Error", T}, {"Typ", I},
                             {"DataLastTrans", D}, {"Hash", T}},
                            {}));
  m.tables.push_back(tabela_transakcji());
  m.tables.push_back(tabela("DaneRCN",
                            {{"Created", C}, {"Time", M}, {"Typ", T}, {"User", I}, {"Dok", BL}, {"Dok2", BL},
                             {"Info", J}, {"Uwagi", T}, {"Opc", J}},
                            {"Typ", "User"}));
  m.tables.push_back(tabela("DokumentRCN",
                            {{"User", I}, {"Time", M}, {"Nazwa", T}, {"Typ", T}, {"Data", D}, {"Data_mod", D},
                             {"Dane", J}, {"Dok", BL}, {"Grupa", T}, {"Data_dok", D}, {"Link", T}, {"minVer", I},
                             {"Visible", B}, {"NazwaPliku", T}, {"Active", B}},
                            {"User", "Typ", "minVer"}));
  return m;
}

kit::db::model model_dzrcn(std::string_view) {
  kit::db::model m;
  m.root = "dzrcn";
  m.tables = konta();
  m.tables.push_back(tabela("DzRCN", {{"Idd", T}, {"X", DA}, {"Y", DA}}, {"Idd"}));
  return m;
}

void ustaw_jednostki_rcn(kit::db::record& transakcja) {
  const auto* teryt = std::get_if<std::string>(&transakcja["Teryt"]);
  for (const auto& [kolumna, dlugosc] : {std::pair{"Woj", 2u}, {"Pow", 4u}, {"Gmi", 6u}}) {
    // The length is tested before the cut, so a short code fills just the units it reaches: "0201"
    // gives Woj 2, Pow 201 and Gmi 0. A Teryt that holds no text gives 0 in all three.
    const auto n = teryt && teryt->size() >= dlugosc ? liczba(std::string_view(*teryt).substr(0, dlugosc)) : 0;
    transakcja[kolumna] = kit::value{n};
  }
}

kit::result<plik_rcn> plik_rcn::zajmij(const std::filesystem::path& folder) {
  for (int n = 1;; ++n) {
    const auto plik = folder / ("db" + std::to_string(n) + ".rcn");
    // Another program's file, or one a crashed program left locked by SQLite: the next number.
    if (kit::io::file_in_use(plik)) continue;
    // Another program may take the file between the test above and the lock. After a failed
    // opening a file in use means the next number; any other failure is returned, as trying
    // further numbers in a folder that cannot be written would never end.
    auto wynik = otworz(plik);
    if (wynik || !kit::io::file_in_use(plik)) return wynik;
  }
}

kit::result<plik_rcn> plik_rcn::otworz(const std::filesystem::path& file) {
  // Taken before SQLite touches the file. When the opening below fails, this local lock goes with
  // the return, so `zajmij` does not mistake its own attempt for another holder.
  auto blokada = kit::io::file_lock::acquire(file);
  if (!blokada) return std::unexpected(kit::error{msg_brak_dostepu_do_pliku(file), 1});
  auto baza = kit::db::store::open(file, model_rcn_pliku(), {.exclusive = true, .cache_pages = 10000});
  if (!baza) {
    // The connection's own errors do not name the file; the schema's do.
    auto blad = baza.error();
    if (!blad.text.starts_with(file.string())) blad.text = file.string() + ": " + blad.text;
    return std::unexpected(blad);
  }
  // Imports and downloads write many rows; a lost file is fetched again, so no flush per write.
  (*baza)->db().set_synchronous(kit::db::sync_mode::off);
  return plik_rcn(std::move(*blokada), std::move(*baza), file);
}

plik_rcn::~plik_rcn() = default;

namespace {

kit::error blad(const std::string& tekst) { return kit::error{tekst, 1}; }

std::unique_ptr<kit::db::store> otworz_baze(const std::filesystem::path& file, std::string& blad_otwarcia) {
  auto baza = kit::db::store::open(file, model_rcn_pliku(), {.exclusive = true, .cache_pages = 10000});
  if (!baza) {
    blad_otwarcia = baza.error().text;
    return nullptr;
  }
  (*baza)->db().set_synchronous(kit::db::sync_mode::off);
  return std::move(*baza);
}

bool spojny(kit::db::store& baza) {
  // SQLite answers a sound database with the single row "ok" and a damaged one with a list of
  // problems, so both the row count and the text are checked.
  const auto t = baza.execute_list("pragma integrity_check");
  return t && t->rows.size() == 1 && std::get_if<std::string>(&t->rows[0][0]) &&
         std::get<std::string>(t->rows[0][0]) == "ok";
}

// Compares the files themselves, so two spellings of one path are equal. With the error code a
// missing file gives false instead of an exception, as a new target of `zapisz_kopie` needs.
bool ten_sam(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

kit::result<void> plik_rcn::wyczysc() {
  // The delete only frees pages inside the file; vacuum gives them back to the disk. SQLite
  // refuses vacuum inside a transaction, so none may be open on this store here.
  if (!m_baza->execute("delete from ObjRCN") || !m_baza->execute("vacuum"))
    return std::unexpected(blad(m_sciezka.string() + ": " + m_baza->db().last_error()));
  return {};
}

kit::result<void> plik_rcn::wczytaj_kopie(const std::filesystem::path& wybrany) {
  // Has to come before the in-use test, which would refuse the working file because this object
  // holds it.
  if (ten_sam(wybrany, m_sciezka)) return {};
  if (kit::io::file_in_use(wybrany)) return std::unexpected(blad(msg_brak_dostepu_do_pliku(wybrany)));
  // The copy is made and checked beside the working file before anything of it is touched.
  auto nowy = m_sciezka;
  // Gives for example "db1.rcn.nowy". The name follows the file this program holds locked, so two
  // programs do not share a copy.
  nowy += ".nowy";
  std::error_code ec;
  std::filesystem::remove(nowy, ec);
  if (!std::filesystem::copy_file(wybrany, nowy, ec))
    return std::unexpected(blad("Nie można odczytać pliku \"" + wybrany.string() + "\": " + ec.message()));
  {
    // The inner block closes the copy before it is attached below: it is opened exclusively, and a
    // second connection would find it locked.
    std::string blad_otwarcia;
    auto kopia = otworz_baze(nowy, blad_otwarcia);
    if (!kopia || !spojny(*kopia)) {
      kopia.reset();
      std::filesystem::remove(nowy, ec);
      return std::unexpected(blad("Plik \"" + wybrany.string() + "\" nie jest plikiem z bazą danych RCN." +
                                  (blad_otwarcia.empty() ? std::string() : " " + blad_otwarcia)));
    }
  }
  // The rows come over in one transaction: a failure leaves the working file as it was.
  std::string kolumny;
  const auto model = model_rcn_pliku();
  // Naming the columns on both sides makes their order in the chosen file irrelevant; ID is
  // carried over too, so the rows keep their numbers.
  for (const auto& c : model.tables.front().columns) kolumny += ", \"" + c.name + "\"";
  const std::string sql = "insert into ObjRCN (ID" + kolumny + ") select ID" + kolumny + " from kopia.ObjRCN";
  auto& db = m_baza->db();
  bool ok = m_baza->execute("attach database ? as kopia", {nowy.string()});
  std::string powod;
  if (ok) {
    {
      auto t = db.begin();
      // The unqualified ObjRCN is the working file's table, as SQLite looks in the main database
      // before attached ones. The first step that fails skips the rest, and `t` rolls back when it
      // goes out of scope uncommitted.
      ok = t.active() && m_baza->execute("delete from ObjRCN") && m_baza->execute(sql) && t.commit();
      // Read at once, before the rollback and the detach can replace the connection's last error.
      if (!ok) powod = db.last_error();
    }
    // Waits for the block above to end, because SQLite does not detach a database that a
    // transaction still uses.
    m_baza->execute("detach database kopia");
  } else {
    powod = db.last_error();
  }
  std::filesystem::remove(nowy, ec);
  if (!ok) return std::unexpected(blad(m_sciezka.string() + ": " + powod));
  return {};
}

kit::result<void> plik_rcn::zapisz_kopie(const std::filesystem::path& cel) {
  // Both tests come before the removal below, which would otherwise take away the open working
  // file or one another program uses.
  if (ten_sam(cel, m_sciezka) || kit::io::file_in_use(cel)) return std::unexpected(blad(msg_brak_dostepu_do_pliku(cel)));
  std::error_code ec;
  std::filesystem::remove(cel, ec);
  if (!m_baza->db().backup_to(cel, 1024, std::chrono::milliseconds(10)))
    return std::unexpected(blad("Nie udało się zapisać pliku \"" + cel.string() + "\": " + m_baza->db().last_error()));
  return {};
}

}  // namespace dira
