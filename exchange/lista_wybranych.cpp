/*
 * Fills, stores and exports a table of the parties to chosen parcels. dodaj_osoby reads a parcel's
 * parties unit by unit and either adds a row or extends the one the person already has;
 * wczytaj_liste and zapisz_liste keep the table as JSON in the project's Opcje table;
 * eksportuj_liste writes it as CSV, text, workbook or DBF. The writers share kolumny_listy for
 * order and titles and walk the table's own cursor, which eksportuj_liste puts back. The table
 * must have its fields, from uloz_liste or wczytaj_liste, before rows are added.
 */
#include "exchange/lista_wybranych.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include <unistd.h>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mem_json.h"
#include "common/sql_mem.h"
#include "exchange/eksport_rejestru.h"
#include "kit/db/store.h"
#include "kit/io/csv.h"
#include "kit/io/dbf.h"
#include "kit/io/process.h"
#include "kit/io/workbook.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/dokumenty.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"

namespace dira {

namespace fs = std::filesystem;

// The order here is the column order of each export format: wiersz_listy, tytuly and the DBF field
// list walk this array in step, so an index into one fits the others. The area is recognised by
// its field name "pow" and is the one column written as a number in workbooks and DBF.
const std::array<kolumna_listy, 20> kolumny_listy = {{{"id_dz", "Ident_dz"},
                                                       {"nr_dz", "Nr_dz"},
                                                       {"obreb", "Obreb"},
                                                       {"pow", "Pow_ew"},
                                                       {"jr", "Jedn_rej"},
                                                       {"kw", "KW"},
                                                       {"nazwa", "Nazwa"},
                                                       {"rodzice", "Rodzice"},
                                                       {"ulica", "Ulica"},
                                                       {"miasto", "Miasto"},
                                                       {"udzial", "udzial"},
                                                       {"typ_os", "Typ_osoby"},
                                                       {"pesel", "PESEL"},
                                                       {"nip", "NIP"},
                                                       {"regon", "REGON"},
                                                       {"nzw", "Nazwisko"},
                                                       {"pim", "Pierwsze imie"},
                                                       {"dim", "Drugie imie"},
                                                       {"typ_os_dod", "Rodzaj_prawa"},
                                                       {"typ_s", "Rodzaj_osoby"}}};

void uloz_liste(kit::mem::table& tt) { json_do_mem(tt, std::nullopt, pola_listy); }

// A missing row and a text that does not parse both lead to uloz_liste, so the caller gets a
// laid-out table either way.
void wczytaj_liste(kit::db::store& db, kit::mem::table& tt) {
  const auto r = db.retrieve("Opcje", "nazwa=?", {std::string("rap_adr")}, "id,nazwa,opc");
  auto doc = r ? kit::json::doc::parse(var_txt((*r)["Opc"])) : std::nullopt;
  if (!doc) return uloz_liste(tt);
  json_do_mem(tt, doc->root(), pola_listy);
}

bool zapisz_liste(kit::db::store& db, kit::mem::table& tt) {
  const std::string json = mem_do_json(tt).write();
  if (auto r = db.retrieve("Opcje", "nazwa=?", {std::string("rap_adr")}, "id,nazwa,opc")) {
    (*r)["Opc"] = json;
    return db.update("Opcje", *r, "opc");
  }
  auto n = db.new_record("Opcje");
  n["Nazwa"] = std::string("rap_adr");
  n["Opc"] = json;
  return db.add("Opcje", n) > 0;
}

// ---------------------------------------------------------------- files

namespace {

std::string linie_na_przecinek(std::string s) {
  for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, ", ");
  return s;
}

// The area with a decimal comma, as the list's readers expect whatever the system's settings.
std::string pow_txt_listy(kit::mem::table& tt) {
  if (tt.is_null("pow")) return {};
  char buf[64];
  // to_chars ignores the locale and gives the shortest exact form, so 1234.5 becomes "1234,5" with
  // no trailing zeros.
  const auto r = std::to_chars(buf, buf + sizeof buf, tt.as_float("pow"));
  std::string s(buf, r.ptr);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// Texts of the current row in the order of kolumny_listy, nulls as empty. CRLF breaks stay in a
// value when jedna_linia is false, as the workbook asks; text files and DBF get the lines joined
// by commas.
std::vector<std::string> wiersz_listy(kit::mem::table& tt, bool jedna_linia) {
  std::vector<std::string> w;
  for (const auto& k : kolumny_listy) {
    std::string v = std::string(k.pole) == "pow" ? pow_txt_listy(tt) : (tt.is_null(k.pole) ? "" : tt.as_text(k.pole));
    w.push_back(jedna_linia ? linie_na_przecinek(v) : v);
  }
  return w;
}

std::vector<std::string> tytuly() {
  std::vector<std::string> t;
  for (const auto& k : kolumny_listy) t.emplace_back(k.tytul);
  return t;
}

// A DBF field name from a title: letters, digits and "_" (blanks become "_"), 10 at most.
std::string nazwa_pola_dbf(std::string_view tytul) {
  // "Pierwsze imie" becomes "Pierwsze_i", "Rodzaj_prawa" "Rodzaj_pra" and "Rodzaj_osoby"
  // "Rodzaj_oso". A new title has to differ from the others within its first ten bytes, or two
  // fields get one name.
  std::string n;
  for (char c : tytul) {
    if (n.size() == 10) break;
    n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return n;
}

// CSV puts quotes round each value and ";" between them; plain text has tabs and no quotes, so a
// line break left in a value would split its record. Write errors are looked for once, at close.
wynik_listy zapisz_tekst(kit::mem::table& tt, const fs::path& plik, bool csv) {
  wynik_listy w;
  w.plik = plik;
  kit::io::csv_writer out(plik, csv ? ';' : '\t', csv ? kit::io::quote_mode::always : kit::io::quote_mode::never, true,
                          kit::io::codepage::utf8_bom);
  out.row(tytuly());
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    out.row(wiersz_listy(tt, true));
    ++w.wiersze;
  }
  if (!out.close()) {
    w.ok = false;
    w.blad = "zapis";
  }
  return w;
}

// A path ending in .xls takes two steps: the workbook is saved as XLSX and LibreOffice converts
// it. When the program is missing or the conversion fails, the XLSX is kept and flagged by
// xlsx_zamiast_xls, with ok untouched. Callers should take the path from the result, since it may
// differ from plik.
wynik_listy zapisz_xls(kit::mem::table& tt, const fs::path& plik) {
  wynik_listy w;
  kit::io::workbook wb;
  auto& ark = wb.add_sheet("Lista");
  const auto t = tytuly();
  for (size_t c = 0; c < t.size(); ++c) ark.set_text(1, static_cast<int>(c) + 1, t[c]);
  int r = 1;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    ++r;
    const auto v = wiersz_listy(tt, false);
    for (size_t c = 0; c < v.size(); ++c) {
      // A null area falls through to the text branch and gives an empty text, not a zero.
      if (std::string(kolumny_listy[c].pole) == "pow" && !tt.is_null("pow"))
        ark.set_number(r, static_cast<int>(c) + 1, tt.as_float("pow"));
      else
        ark.set_text(r, static_cast<int>(c) + 1, v[c]);
    }
  }
  w.wiersze = r - 1;
  const bool xls = kit::ascii_lower(plik.extension().string()) == ".xls";
  fs::path xlsx = plik;
  if (xls) xlsx.replace_extension(".xlsx");
  // An XLS is made by LibreOffice from the workbook written beside it.
  const auto soffice = xls ? kit::io::find_program("soffice") : std::nullopt;
  fs::path cel = xlsx;
  // A name of its own keeps an existing "lista.xlsx" beside "lista.xls" from being overwritten:
  // the workbook goes to "lista.tmp_lista.xlsx" and the converter makes "lista.tmp_lista.xls".
  if (soffice) cel = plik.parent_path() / (plik.stem().string() + ".tmp_lista.xlsx");
  if (auto s = wb.save(cel); !s) {
    w.ok = false;
    w.blad = s.error().text;
    w.plik = cel;
    return w;
  }
  w.plik = cel;
  if (!xls) return w;
  if (!soffice) {
    w.xlsx_zamiast_xls = true;
    return w;
  }
  const auto katalog = plik.parent_path().empty() ? fs::path(".") : plik.parent_path();
  // LibreOffice allows one running instance per profile, so a profile named by process id keeps
  // the conversion apart from an office the user has open.
  const auto profil = fs::temp_directory_path() / ("dira_lo_" + std::to_string(::getpid()));
  const auto r_lo = kit::io::run(*soffice,
                                 {"-env:UserInstallation=file://" + profil.string(), "--headless", "--convert-to", "xls",
                                  "--outdir", katalog.string(), cel.string()},
                                 std::chrono::minutes(3), true);
  std::error_code ec;
  const fs::path zrobiony = katalog / (cel.stem().string() + ".xls");
  if (r_lo.exit_code != 0 || !fs::exists(zrobiony, ec)) {
    fs::rename(cel, xlsx, ec);
    w.plik = xlsx;
    w.xlsx_zamiast_xls = true;
    return w;
  }
  fs::remove(cel, ec);
  fs::rename(zrobiony, plik, ec);
  if (ec) {
    w.ok = false;
    w.blad = ec.message();
    return w;
  }
  fs::remove_all(profil, ec);
  w.plik = plik;
  return w;
}

// The field widths go into the DBF header ahead of the records, so the table is first read into
// memory while the widths grow, and written after that.
wynik_listy zapisz_dbf(kit::mem::table& tt, const fs::path& plik) {
  wynik_listy w;
  w.plik = plik;
  // Widths from the longest value in bytes: the table holds UTF-8.
  std::vector<kit::io::dbf_field> pola;
  for (const auto& k : kolumny_listy) {
    if (std::string(k.pole) == "pow")
      pola.push_back({nazwa_pola_dbf(k.tytul), 'N', 15, 4});
    else
      pola.push_back({nazwa_pola_dbf(k.tytul), 'C', 1, 0});
  }
  std::vector<std::vector<kit::value>> wiersze;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    const auto v = wiersz_listy(tt, true);
    std::vector<kit::value> r;
    for (size_t c = 0; c < v.size(); ++c) {
      if (pola[c].type == 'N') {
        r.push_back(tt.is_null("pow") ? kit::value{} : kit::value{tt.as_float("pow")});
        continue;
      }
      // Widths start at 1 and only grow: values of 10 and then 6 bytes leave 10. The ceiling is
      // 254, so the lower bound never passes the upper one, which clamp requires.
      pola[c].width = std::clamp(static_cast<int>(v[c].size()), pola[c].width, 254);
      r.push_back(v[c]);
    }
    wiersze.push_back(std::move(r));
  }
  kit::io::dbf_writer d;
  if (!d.create(plik, pola, 0, kit::io::codepage::utf8)) {
    w.ok = false;
    w.blad = d.error();
    return w;
  }
  for (const auto& r : wiersze)
    if (!d.append(r)) {
      w.ok = false;
      w.blad = d.error();
      return w;
    }
  if (!d.close()) {
    w.ok = false;
    w.blad = d.error();
  }
  w.wiersze = static_cast<int>(wiersze.size());
  return w;
}

}  // namespace

wynik_listy eksportuj_liste(kit::mem::table& tt, const fs::path& plik, format_listy f) {
  // The writers move the table's cursor through the rows; the bookmark brings it back to the row
  // that was current.
  const auto zakladka = tt.get_bookmark();
  wynik_listy w;
  switch (f) {
    case format_listy::csv: w = zapisz_tekst(tt, plik, true); break;
    case format_listy::txt: w = zapisz_tekst(tt, plik, false); break;
    case format_listy::xls: w = zapisz_xls(tt, plik); break;
    case format_listy::dbf: w = zapisz_dbf(tt, plik); break;
  }
  tt.go_to(zakladka);
  return w;
}

// ---------------------------------------------------------------- adding parties

namespace {

// Parents' names of a subject: father's, ", ", mother's; nothing when both are missing.
std::string rodzice(const kit::json::doc* a) {
  std::string r = obetnij_spacje(json_txt(kodek_obj::wspolna(czlon_rej::imie_ojca), a) + ", " + json_txt(kodek_obj::wspolna(czlon_rej::imie_matki), a));
  return r == "," ? std::string() : r;
}

std::vector<std::string> lista_przecinkow(const std::string& s) {
  std::vector<std::string> r;
  std::string t = s;
  while (!t.empty()) r.push_back(obetnij_spacje(wytnij_token(t, ',')));
  return r;
}

// Compares whole items, so "12" is still added to "112, 5". "A, B" with "B" stays as it is; with
// "C" it becomes "A, B, C".
std::string dopisz_rozne(const std::string& jest, const std::string& nowy) {
  if (nowy.empty()) return jest;
  const auto l = lista_przecinkow(jest);
  if (std::find(l.begin(), l.end(), nowy) != l.end()) return jest;
  return jest.empty() ? nowy : jest + ", " + nowy;
}

}  // namespace

std::vector<dzialka_wybrana> znajdz_dzialki(kit::db::store& db, std::string_view numer, std::string_view obreb) {
  return dzialki_o_numerze(db, numer, obreb);
}

std::optional<dzialka_wybrana> dzialka_o_id(kit::db::store& db, int64_t id) { return dzialka_numeru_o_id(db, id); }

namespace {

/// What a row of the list says of the parcel it was added for (one unit's parties at a time).
struct dzialka_wiersza {
  const dzialka_wybrana& d;
  std::string nr, obreb;
  double pow = 0;
  std::string kw, jr_nr;
};

/// The parcel's KW numbers; without them, with `z_dokumentu`, the first land-register document
/// of the unit `jr`.
std::string kw_dzialki(const kontekst& k, const dzialka_wybrana& d, const kit::json::doc* attr, const std::string& jr,
                       bool z_dokumentu) {
  std::string kw = kw_txt_dok(attr, true);
  if (!kw.empty() || !z_dokumentu) return kw;
  kit::mem::table dok;
  def_tab_dok(dok);
  ob_dokumenty(k, static_cast<int>(d.id), jr, dok);
  for (bool ok = dok.first(); ok && !dok.eof(); ok = dok.next())
    if (!dok.is_null("KDK") && dok.as_int("KDK") < 5 && !dok.as_text("SYG").empty()) return dok.as_text("SYG");
  return kw;
}

/// The person's row of this kind takes the parcel (its numbers, areas, land registers and
/// units) unless it names it already; false when the list has no such row. `dodane` counts a
/// row that changed.
bool dopisz_do_osoby(kit::mem::table& tl, int64_t id_os, const std::string& typ_os, const dzialka_wiersza& p,
                     int& dodane) {
  for (bool r = tl.first(); r && !tl.eof(); r = tl.next()) {
    // Person and kind together pick the row, so an owner's row is not extended when the same
    // person comes as a lessee.
    if (tl.is_null("id_os") || tl.as_int("id_os") != id_os || tl.as_text("typ_os") != typ_os) continue;
    const auto numery = lista_przecinkow(tl.as_text("nr_dz"));
    // id_dz names just the parcel the row was started with; parcels added later are known by their
    // number in nr_dz together with p.obreb occurring in the row's obreb.
    const bool ta_sama = tl.as_text("id_dz") == p.d.idd ||
                         (std::find(numery.begin(), numery.end(), p.nr) != numery.end() &&
                          tl.as_text("obreb").find(p.obreb) != std::string::npos);
    if (!ta_sama) {
      tl.edit();
      tl.set("nr_dz", tl.as_text("nr_dz") + ", " + p.nr);
      // Areas add up, null counting as zero: 0.5 and 0.25 give 0.75. id_dz and udzial are not
      // touched and keep the first parcel's values.
      tl.set("pow", (tl.is_null("pow") ? 0.0 : tl.as_float("pow")) + p.pow);
      tl.set("kw", dopisz_rozne(tl.as_text("kw"), p.kw));
      tl.set("jr", dopisz_rozne(tl.as_text("jr"), p.jr_nr));
      tl.set("obreb", dopisz_rozne(tl.as_text("obreb"), p.obreb));
      tl.post();
      ++dodane;
    }
    // True also when nothing was added: the row names the parcel already, so a person met again
    // under its second unit neither gets another row nor has the area counted twice.
    return true;
  }
  return false;
}

/// A new row of the list for the party in the current row of `t`.
void nowa_osoba(kit::db::store& db, const kit::mem::table& t, const opcje_dodawania& o, const dzialka_wiersza& p,
                int64_t id_os, int64_t wl, const std::string& typ_os, kit::mem::table& tl) {
  const auto os = db.retrieve("Obj", id_os, "id,attr");
  const auto a = os ? kol_json(*os, "Attr") : std::nullopt;
  std::string rodz = rodzice(wsk(a));
  // An id2 above zero names a second person in the same entry, whose parents follow after "; ", as
  // in "A, B; C, D".
  if (const int64_t id2 = t.is_null("id2") ? 0 : t.as_int("id2"); id2 > 0)
    if (auto drugi = db.retrieve("Obj", id2, "id,attr")) {
      auto a2 = kol_json(*drugi, "Attr");
      rodz += "; " + rodzice(wsk(a2));
    }
  std::string ulica = t.as_text("ulc");
  // A street text containing "brak ulicy" counts as empty. With o.brak_ulicy the town stands in:
  // msc "Wola", nra "5" and nrl "2" give "Wola 5/2".
  if (kit::ascii_lower(ulica).find("brak ulicy") != std::string::npos) ulica.clear();
  if (ulica.empty() && o.brak_ulicy) ulica = t.as_text("msc");
  std::string nra = t.as_text("nra");
  if (!t.as_text("nrl").empty()) nra += "/" + t.as_text("nrl");
  const kodek_obj& kod = kodek_obj::schemat_2021();  // the person's names are the same in both schemas
  std::string nzw = kod.txt(wsk(a), czlon_rej::nazwisko_1);
  if (const std::string drugi = kod.txt(wsk(a), czlon_rej::nazwisko_2); !drugi.empty()) nzw += "-" + drugi;
  const int64_t typ = t.is_null("typ") ? 0 : t.as_int("typ");
  tl.append();
  tl.set("kw", p.kw);
  tl.set("pow", p.pow);
  tl.set("nzw", nzw);
  tl.set("pim", kod.txt(wsk(a), czlon_rej::pierwsze_imie));
  tl.set("dim", kod.txt(wsk(a), czlon_rej::drugie_imie));
  tl.set("pesel", json_txt(kodek_obj::wspolna(czlon_rej::pesel), wsk(a)));
  tl.set("nip", json_txt(kodek_obj::wspolna(czlon_rej::nip), wsk(a)));
  tl.set("regon", json_txt(kodek_obj::wspolna(czlon_rej::regon), wsk(a)));
  tl.set("rodzice", rodz);
  tl.set("jr", p.jr_nr);
  tl.set("nr_dz", p.nr);
  tl.set("id_dz", p.d.idd);
  tl.set("udzial", t.as_text("ud"));
  tl.set("nazwa", t.as_text("nazwa"));
  tl.set("ulica", obetnij_spacje(ulica + " " + nra));
  tl.set("miasto", obetnij_spacje(t.as_text("kod") + " " + t.as_text("msc")));
  tl.set("obreb", p.obreb);
  // Together with typ_os this is what dopisz_do_osoby searches by when a later parcel brings the
  // same person.
  tl.set("id_os", id_os);
  tl.set("typ", typ);
  if (const auto s = kod_rodzaju_osoby(typ); !s.empty()) tl.set("typ_s", s);
  tl.set("typ_os", typ_os);
  // The rp code is looked up by a different function for owners (1) and holders (2); other rows
  // leave typ_os_dod unset.
  if (wl == 1) tl.set("typ_os_dod", rodzaj_prawa_opis(t.as_text("rp")));
  if (wl == 2) tl.set("typ_os_dod", rodzaj_wladania_opis(t.as_text("rp")));
  tl.post();
}

}  // namespace

// Gathers the parcel's own data once, then for each unit asks jr_strony for the parties and puts
// them into the list. The result counts rows added and rows extended, not persons whose row named
// the parcel already; it is 0 without a database or when the parcel's row is not found.
int dodaj_osoby(const kontekst& k, const dzialka_wybrana& d, const opcje_dodawania& o, kit::mem::table& tl) {
  auto* db = k.Database;
  if (!db) return 0;
  const auto dz = db->retrieve("Obj", d.id, "id,attr");
  if (!dz) return 0;
  const auto dz_attr = kol_json(*dz, "Attr");
  const std::string nr = id_dz_czesc(d.idd, czesc_id::numer, k.ar_map);
  const std::string obreb = obr_nazwa(d.idd, db);
  const double pow = txt_float_wiodacy(dz_pow_txt(k, *dz));
  int dodane = 0;
  // Lessees belong to the parcel, so a parcel without a unit still lists them.
  std::vector<std::string> jednostki = d.jrg;
  // An empty unit keeps the loop running once: owners and holders are switched off by !jr.empty(),
  // and jr_nr stays empty.
  if (jednostki.empty()) jednostki.emplace_back();
  for (const auto& jr : jednostki) {
    kit::mem::table t;
    def_tab_wlasc(t);
    jr_strony(k, d.gml_id, jr,
              {.wlasciciele = o.wlasciciele && !jr.empty(), .wladajacy = o.wladajacy && !jr.empty(),
               .dzierzawcy = o.dzierzawcy, .lacz_malzenstwa = o.lacz, .koresp = o.adr_kor},
              t);
    const dzialka_wiersza p{.d = d,
                            .nr = nr,
                            .obreb = obreb,
                            .pow = pow,
                            .kw = kw_dzialki(k, d, wsk(dz_attr), jr, o.kw_dokument),
                            .jr_nr = jr.empty() ? std::string() : jrg_nr(k, jr)};
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
      const int64_t id_os = t.is_null("id") ? 0 : t.as_int("id");
      const int64_t wl = t.is_null("wlasnosc") ? 0 : t.as_int("wlasnosc");
      // These texts are stored in typ_os and compared by dopisz_do_osoby, so changing one stops it
      // matching rows of lists saved earlier.
      const std::string typ_os = wl == 1 ? "właściciel" : wl == 2 ? "władający" : wl == 3 ? "dzierżawca" : "";
      // Entries without a person id get a row each, since id 0 could not tell them apart.
      if (o.dopisz_dz && id_os > 0 && dopisz_do_osoby(tl, id_os, typ_os, p, dodane)) continue;
      nowa_osoba(*db, t, o, p, id_os, wl, typ_os, tl);
      ++dodane;
    }
  }
  return dodane;
}

}  // namespace dira
