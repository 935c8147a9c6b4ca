/*
 * Carries the address list in and out of files. The import takes one parcel per line and writes
 * its date, hour, place and texts into the rows whose id_dz names that parcel, posting row by row;
 * remarks accumulate in a row, so clearing them has to come before the first line. CSV is written
 * from ready texts, while the DBF export first settles a field kind for each column and then
 * converts the values by it. Dates are handled as day counts, with the hour as a fraction of a
 * day.
 */
#include "correspondence/wymiana_adr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/dbf.h"
#include "kit/io/text.h"
#include "kit/io/workbook.h"
#include "kit/json/iso8601.h"
#include "kit/report/export.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/teryt.h"

namespace dira {

namespace fs = std::filesystem;

bool wiersz_ma_dzialke(std::string_view id_dz, std::string_view idd) {
  if (idd.empty()) return false;
  // Whole items only: 2.12 is not a part of 12.12, nor 1.11 of 1.112.
  std::string l(id_dz);
  while (!l.empty()) {
    const std::string e = obetnij_spacje(wytnij_token(l, ','));
    if (e == idd) return true;
  }
  return false;
}

namespace {

void zamien(std::string& s, std::string_view co, std::string_view na) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // does not loop: doubling the quote in a"b gives a""b and stops.
  for (size_t p = 0; (p = s.find(co, p)) != std::string::npos; p += na.size()) s.replace(p, co.size(), na);
}

std::optional<int> liczba(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (const char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoi(std::string(s));
}

std::optional<kit::date_time> data_pola(std::string_view f) {
  // Reads by fixed positions: 05.03.2024 gives day 5, month 3, year 2024 and the ISO text
  // 2024-03-05. The separators are not checked, text after the tenth character is ignored, and a
  // one-digit day makes the field count as no date.
  if (f.size() < 10) return std::nullopt;
  const auto d = liczba(f.substr(0, 2)), m = liczba(f.substr(3, 2)), r = liczba(f.substr(6, 4));
  if (!d || !m || !r) return std::nullopt;
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", *r, *m, *d);
  const auto t = txt_data_iso(iso);
  if (t.days <= 0) return std::nullopt;
  return t;
}

std::optional<double> godzina_pola(std::string_view f) {
  if (f.size() < 5) return std::nullopt;
  const auto h = liczba(f.substr(0, 2)), m = liczba(f.substr(3, 2));
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  return (*h * 60 + *m) / (24.0 * 60);
}

std::string hh_nn(double ulamek) {
  // Drops the whole days and rounds to the nearest minute, as 0.5208 of a day falls just short of
  // the 750 minutes of 12:30. The remainder turns a value that rounds up to 24:00 into 00:00.
  const int minuty = static_cast<int>(std::lround((ulamek - std::floor(ulamek)) * 24 * 60)) % (24 * 60);
  char b[8];
  std::snprintf(b, sizeof b, "%02d:%02d", minuty / 60, minuty % 60);
  return b;
}

std::string dopisz(std::string s, std::string_view linia) {
  if (!s.empty()) s += "\r\n";
  return s + std::string(linia);
}

}  // namespace

wynik_importu_terminow importuj_terminy(const kontekst& k, kit::mem::table& tadr, const fs::path& plik,
                                        const opcje_importu_terminow& o) {
  wynik_importu_terminow w;
  std::ifstream f(plik, std::ios::binary);
  if (!f) return w;
  const std::string bajty((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  w.odczytany = true;
  const bool bom = bajty.starts_with("\xEF\xBB\xBF");
  // A byte-order mark wins over the caller's utf8 setting and is cut off, or it would become part
  // of the first parcel identifier. Otherwise the caller's choice holds, and detection decides
  // only when that is unset.
  const std::string tekst =
      bom ? bajty.substr(3)
          : kit::io::to_utf8(bajty, o.utf8.value_or(kit::io::detect_codepage(std::as_bytes(std::span(bajty.data(), bajty.size()))) !=
                                                      kit::io::codepage::cp1250)
                                        ? kit::io::codepage::utf8
                                        : kit::io::codepage::cp1250);
  std::string szablon = o.szablon;
  if (szablon.ends_with("\r\n")) szablon.resize(szablon.size() - 2);
  kit::mem::controls_off wyl(tadr);
  if (o.cls)
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
      tadr.edit();
      tadr.set("uwagi", std::string());
      tadr.post();
    }
  for (const auto linia_v : kit::io::split_lines(tekst)) {
    std::string linia(linia_v);
    const char sep = linia.find('\t') != std::string::npos ? '\t' : ';';
    const std::string idd = wytnij_token(linia, sep);
    if (idd.empty()) continue;
    std::vector<std::string> pola;
    // Fills exactly five entries, so pola[0] to pola[4] exist however short the line is; further
    // fields are ignored.
    for (std::string reszta = linia; pola.size() < 5;) pola.push_back(wytnij_token(reszta, sep));
    bool byl = false;
    // The scan goes on after a match, as several parties may share a parcel. A row listing two
    // parcels is changed by the line of each: the later place replaces the earlier one, remarks
    // and descriptions add up, and each successful post counts in wiersze.
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
      if (!wiersz_ma_dzialke(tadr.as_text("id_dz"), idd)) continue;
      byl = true;
      std::string uwaga = szablon;
      zamien(uwaga, "[nr_dz]", id_dz_czesc(idd, czesc_id::numer, false));
      zamien(uwaga, "[obreb]", obr_nazwa(idd, k.Database));
      tadr.edit();
      if (const auto d = data_pola(pola[0])) {
        tadr.set("data", *d);
        zamien(uwaga, "[data]", data_txt(*d, 9));
      }
      if (const auto g = godzina_pola(pola[1])) {
        tadr.set("godz", kit::date_time{*g});
        zamien(uwaga, "[godz]", hh_nn(*g));
      }
      // Set even when the field is empty, unlike the date and hour, which keep the row's values
      // when the field is unreadable.
      tadr.set("miejsce", pola[2]);
      zamien(uwaga, "[miejsce]", pola[2]);
      const int id = k.Database ? dz_id_z_idd(k, idd) : 0;
      const std::string kw = id ? kw_txt_id(k, id, opcje_kw{}) : std::string();
      zamien(uwaga, "[kw]", kw.empty() ? "brak KW" : kw);
      if (o.uwagi) tadr.set("uwagi", dopisz(tadr.as_text("uwagi"), uwaga));
      if (!pola[3].empty()) tadr.set("uwagi", dopisz(tadr.as_text("uwagi"), pola[3]));
      if (!pola[4].empty()) tadr.set("opis", dopisz(tadr.as_text("opis"), pola[4]));
      if (tadr.post()) ++w.wiersze;
    }
    if (!byl) w.nieznane.push_back(idd);
  }
  return w;
}

bool eksport_csv_adr(const fs::path& plik, const std::vector<std::string>& naglowki,
                     const std::vector<std::vector<std::string>>& wiersze) {
  kit::io::text_writer t(plik, kit::io::codepage::cp1250, "\r\n");
  auto linia = [&](const std::vector<std::string>& v) {
    std::string s;
    // Taken by value because the quotes are doubled in it: a"b is written as "a""b"; with the
    // semicolon after the last value too.
    for (std::string x : v) {
      zamien(x, "\"", "\"\"");
      s += "\"" + x + "\";";
    }
    t.line(s);
  };
  linia(naglowki);
  for (const auto& w : wiersze) linia(w);
  return t.close();
}

namespace {

// f describes the field in the file's header; rodzaj tells eksport_dbf_adr how to turn the row's
// value into what that field holds.
struct pole_dbf {
  std::string nazwa;
  kit::io::dbf_field f;
  enum { tekst, liczba, data, godzina } rodzaj = tekst;
};

std::optional<pole_dbf> pole_listy(const kit::mem::table& t, const std::string& n) {
  static const char* krotkie[] = {"obreb", "ulica", "nra", "nrl", "kod", "miasto", "kraj", "udzial", "typ_os",
                                  "nr_nadania", "opis", "miejsce", "iddg", "rez1"};
  static const char* dlugie[] = {"nr_dz", "nazwa", "status", "uwagi", "id_dz"};
  static const char* calkowite[] = {"id", "typ_adr", "typ_osoby", "lp", "id_os", "id_os2"};
  const int i = t.find_field(n);
  if (i < 0 || n == "koresp") return std::nullopt;
  auto jest = [&](const auto& lista) {
    for (const char* x : lista)
      if (n == x) return true;
    return false;
  };
  // Starts as text 250 wide. A known name overrides that, and only a name in none of the lists is
  // judged by its type in the table, where booleans and blobs are left out.
  pole_dbf p{.nazwa = n, .f = {.name = n, .type = 'C', .width = 250, .decimals = 0}};
  if (jest(krotkie)) p.f.width = 251;
  else if (jest(dlugie)) p.f.width = 250;
  else if (jest(calkowite)) {
    p.f = {.name = n, .type = 'N', .width = 11, .decimals = 0};
    p.rodzaj = pole_dbf::liczba;
  } else if (n == "data" || n == "data_odbioru") {
    p.f.width = 15;
    p.rodzaj = pole_dbf::data;
  } else if (n == "godz") {
    p.f.width = 5;
    p.rodzaj = pole_dbf::godzina;
  } else {
    using kit::mem::ftype;
    switch (t.field(i).type) {
      case ftype::boolean:
      case ftype::blob:
        return std::nullopt;
      case ftype::int32:
      case ftype::int64:
      case ftype::autoinc:
        p.f = {.name = n, .type = 'N', .width = 11, .decimals = 0};
        p.rodzaj = pole_dbf::liczba;
        break;
      default:
        break;
    }
  }
  return p;
}

// Accepts a date value or a plain number of days; for other kinds the caller falls back to the
// column's text.
std::optional<double> dni(const kit::value& v) {
  if (const auto* d = std::get_if<kit::date_time>(&v)) return d->days;
  if (const auto* f = std::get_if<double>(&v)) return *f;
  return std::nullopt;
}

}  // namespace

bool eksport_dbf_adr(const fs::path& plik, kit::mem::table& tadr, const std::vector<std::string>& kolumny,
                     const std::vector<int64_t>& ids) {
  std::vector<pole_dbf> pola;
  for (const auto& n : kolumny)
    if (auto p = pole_listy(tadr, n)) pola.push_back(std::move(*p));
  std::vector<kit::io::dbf_field> def;
  for (const auto& p : pola) def.push_back(p.f);
  kit::io::dbf_writer w;
  if (!w.create(plik, def, 0xC8, kit::io::codepage::cp1250)) return false;
  for (const int64_t id : ids) {
    // Rows come out in the order of ids, and an id the list does not hold is skipped.
    if (!tadr.locate("id", {id})) continue;
    std::vector<kit::value> r;
    for (const auto& p : pola) {
      const kit::value v = tadr.get(p.nazwa);
      if (kit::is_null(v) || tadr.as_text(p.nazwa).empty()) {
        // An empty value still takes its place, as r must run parallel to the fields in def.
        r.emplace_back();
        continue;
      }
      switch (p.rodzaj) {
        case pole_dbf::liczba:
          r.emplace_back(tadr.as_int(p.nazwa));
          break;
        case pole_dbf::data:
          r.emplace_back(dni(v) ? data_txt(kit::date_time{*dni(v)}, 9) : tadr.as_text(p.nazwa));
          break;
        case pole_dbf::godzina:
          r.emplace_back(dni(v) ? hh_nn(*dni(v)) : tadr.as_text(p.nazwa));
          break;
        default:
          r.emplace_back(tadr.as_text(p.nazwa));
      }
    }
    if (!w.append(r)) return false;
  }
  return w.close();
}

bool eksport_xls_adr(const fs::path& plik, kit::mem::table& tadr) {
  kit::io::workbook wb;
  auto& s = wb.add_sheet("Lista adresowa");
  for (size_t c = 0; c < kolumny_xls_adr.size(); ++c) s.set_text(1, static_cast<int>(c + 1), kolumny_xls_adr[c]);
  int r = 2;
  const auto bm = tadr.get_bookmark();
  // The sheet row advances with the table, starting at 2 because row 1 holds the titles. A column
  // the table lacks keeps its title above empty cells.
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next(), ++r)
    for (size_t c = 0; c < kolumny_xls_adr.size(); ++c)
      if (tadr.find_field(kolumny_xls_adr[c]) >= 0)
        s.set_text(r, static_cast<int>(c + 1), tadr.as_text(kolumny_xls_adr[c]));
  tadr.go_to(bm);
  std::string ext = plik.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".xls") return wb.save(plik).has_value();
  // The binary workbook is LibreOffice's conversion of the XLSX.
  const fs::path xlsx = plik.parent_path() / ("." + plik.stem().string() + ".xlsx");
  const bool ok = wb.save(xlsx).has_value() && kit::report::convert_office(xlsx, plik, kit::report::office_format::xls);
  std::error_code ec;
  // Removed whether or not the conversion worked; a failed removal does not change the result.
  fs::remove(xlsx, ec);
  return ok;
}

}  // namespace dira
