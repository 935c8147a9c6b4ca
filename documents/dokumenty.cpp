/*
 * Keeps attached files as rows of the Dok table, content included, and decides from a name's
 * extension how a file may be shown or opened. A file enters through zapisz_plik and leaves
 * through zapisz_do_pliku, for example to the path plik_roboczy builds, from which podglad_biurowy
 * can make a PDF. The extension tests rest on rozszerzenie, whose lower-cased result is compared
 * with the lists. No state is held between calls.
 */
#include "documents/dokumenty.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/sql_mem.h"
#include "kit/io/files.h"
#include "kit/json/iso8601.h"
#include "kit/report/export.h"

namespace dira {

namespace fs = std::filesystem;

bool lista_dokumentow(kit::db::store& db, int64_t id_o, kit::mem::table& t) {
  std::string sql = "select id, idd, nazwa, rozmiar, data, data_dok, opis, sort, dir from dok where (typ=" +
                    std::to_string(typ_dokumentu_obiektu) + ")";
  kit::db::params p;
  // The object's id is bound as a parameter, so the added condition and the pushed value must stay
  // together; with -1 neither is there.
  if (id_o != -1) {
    sql += " and (idd=?)";
    p.push_back(id_o);
  }
  sql += " order by id";
  return sql_do_mem_rest(&db, t, sql, "#id", {}, p, "nazwa,opis").ok;
}

std::expected<int64_t, blad_zapisu_dokumentu> zapisz_plik(kit::db::store& db, const fs::path& plik, std::string_view nazwa,
                                                   std::string_view opis, int64_t idd) {
  const auto bajty = kit::io::read_file_bytes(plik);
  if (!bajty) return std::unexpected(blad_zapisu_dokumentu::plik);
  auto r = db.new_record("Dok");
  r["Typ"] = int64_t{typ_dokumentu_obiektu};
  r["Data"] = kit::json::now_local();
  // The size is that of the bytes just read, so it agrees with the content stored below even if
  // the file changes meanwhile.
  r["Rozmiar"] = static_cast<int64_t>(bajty->size());
  r["Nazwa"] = std::string(nazwa);
  r["Opis"] = std::string(opis);
  r["Idd"] = idd;
  // A served project keeps the content in its database, as the row tells the other programs.
  r["Dir"] = int64_t{db.db().is_server() ? 1 : 0};
  const auto* b = reinterpret_cast<const std::byte*>(bajty->data());
  r["Dok"] = kit::blob(b, b + bajty->size());
  const int64_t id = db.add("Dok", r);
  if (id <= 0) return std::unexpected(blad_zapisu_dokumentu::baza);
  return id;
}

std::string opis_z_nazwy(std::string_view nazwa) {
  // Counted in bytes: "plan.pdf" has 8 and gives "plan". A name of 4 bytes or fewer gives an empty
  // description, which also keeps the unsigned subtraction from wrapping.
  return std::string(nazwa.substr(0, nazwa.size() > 4 ? nazwa.size() - 4 : 0));
}

bool zapisz_do_pliku(kit::db::store& db, int64_t id, const fs::path& cel) {
  const auto b = db.retrieve_blob("Dok", id, "Dok");
  if (!b) return false;
  return kit::io::write_file_atomic(cel, std::span<const std::byte>(*b));
}

std::string rozszerzenie(std::string_view nazwa) {
  const size_t slash = nazwa.find_last_of("/\\");
  // The folder goes first, so a dot in it is not taken for the extension: "v1.2/plan" gives none,
  // "plan.tar.GZ" gives ".gz".
  if (slash != std::string_view::npos) nazwa.remove_prefix(slash + 1);
  const size_t kropka = nazwa.rfind('.');
  if (kropka == std::string_view::npos) return {};
  std::string e(nazwa.substr(kropka));
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

fs::path plik_roboczy(const fs::path& tmp, int64_t id, std::string_view nazwa) {
  const std::string e = rozszerzenie(nazwa);
  // The length test comes first because begin() + 1 needs a non-empty string. Document 7 named
  // "a.PDF" becomes "dok_7.pdf", one named "a.x-1" just "dok_7".
  const bool zwykle = e.size() >= 2 && e.size() <= 11 &&
                      std::all_of(e.begin() + 1, e.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  return tmp / ("dok_" + std::to_string(id) + (zwykle ? e : std::string()));
}

podglad rodzaj_podgladu(std::string_view nazwa) {
  const std::string e = rozszerzenie(nazwa);
  if (e == ".pdf") return podglad::pdf;
  for (const char* x : {".xls", ".xlsx", ".doc", ".docx", ".odt", ".odp", ".ods"})
    if (e == x) return podglad::biurowy;
  for (const char* x : {".jpg", ".jpeg", ".png", ".gif"})
    if (e == x) return podglad::obraz;
  for (const char* x : {".dxf", ".dwg", ".tif", ".tiff"})
    if (e == x) return podglad::rysunek;
  return podglad::brak;
}

bool dokument_do_otwarcia(std::string_view nazwa) {
  if (rodzaj_podgladu(nazwa) != podglad::brak) return true;
  static constexpr std::array inne = {".txt", ".rtf", ".csv", ".bmp", ".webp", ".svg", ".odg", ".ppt", ".pptx",
                                      ".gml", ".xml", ".zip", ".7z", ".shp", ".dbf", ".kml", ".geojson", ".jp2",
                                      ".ecw", ".mp4", ".mov", ".wav", ".mp3", ".pcx", ".jpe", ".wpt", ".pdf"};
  // A name with no extension gives an empty text here, which matches no entry, so it is asked
  // about.
  const std::string e = rozszerzenie(nazwa);
  return std::find(inne.begin(), inne.end(), e) != inne.end();
}

std::string pytanie_o_otwarcie(std::string_view nazwa) {
  return "Plik \"" + std::string(nazwa) +
         "\" nie jest dokumentem, obrazem ani rysunkiem (może to być program lub skrypt). Czy na pewno otworzyć go "
         "programem przypisanym w systemie?";
}

bool podglad_biurowy(const fs::path& soffice, const fs::path& plik, const fs::path& pdf, std::chrono::seconds limit) {
  std::error_code ec;
  // An earlier PDF goes before anything can fail, so a leftover is not shown as this document's
  // preview. The error code is ignored because the file may not exist.
  fs::remove(pdf, ec);
  if (soffice.empty()) return false;
  return kit::report::convert_office(plik, pdf, kit::report::office_format::pdf, limit, soffice);
}

bool zmien_dane_dokumentu(kit::db::store& db, int64_t id, std::string_view opis, std::optional<kit::date_time> data) {
  auto r = db.retrieve("Dok", id, "id,opis,data_dok");
  if (!r) return false;
  (*r)["Opis"] = std::string(opis);
  // pola must name each column changed in the record; the date joins it only when a new one is
  // set.
  std::string pola = "Opis";
  // A date of the day count 100 or less is no date: the stored one stays.
  if (data && data->days > 100) {
    (*r)["Data_dok"] = *data;
    pola += ",Data_dok";
  }
  return db.update("Dok", *r, pola);
}

bool usun_dokument(kit::db::store& db, int64_t id) { return db.remove("Dok", id); }

std::string pytanie_o_usuniecie(std::string_view nazwa) {
  return "Na pewno usunąć dokument \"" + std::string(nazwa) + "\"?";
}

}  // namespace dira
