/*
 * Builds the data of three building reports in one shared table, r.trap2, and hands it to the
 * report engine. One of the zestawienie or podsumowanie functions must run first, because each
 * lays the table out anew with its own fields; the template picked by szablon_raportu_budynkow has
 * to be of the same kind. They walk the caller's list, take further details from the card data of
 * each object where needed, and put the list back on its row. przygotuj_raport_budynkow then feeds
 * the rows to the engine, while wartosc_raportu answers for totals and values outside the plain
 * fields.
 */
#include "registers/budynki_raporty.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <memory>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/report/dataset.h"
#include "model/budynki.h"
#include "model/rejestr.h"
#include "model/teryt.h"
#include "registers/budynki_karty.h"

namespace dira {

namespace {

using kit::mem::ftype;

// The same table serves reports with different layouts, so the old definitions are cleared before
// new ones are given. Every layout gets its own autoincrement "id" in front; the source object's
// row id therefore goes into "idd".
void tabela(kit::mem::table& t, std::vector<kit::mem::field_def> pola) {
  t.close();
  t.clear_definitions();
  pola.insert(pola.begin(), {"id", ftype::autoinc, 0});
  t.define(std::move(pola));
  t.create();
}

kit::mem::field_def txt(const char* n, int size) { return {n, ftype::text, size}; }
kit::mem::field_def memo(const char* n) { return {n, ftype::memo, 0}; }
kit::mem::field_def num(const char* n) { return {n, ftype::int32, 0}; }

/// The parcels of a building as the lists print them: the identifiers of its parcel link,
/// whole or (krotko) their numbers, joined by ", ".
std::string dzialki_txt(const kontekst& k, const std::string& identyfikatory, bool krotko) {
  if (!krotko) return identyfikatory;
  std::string out;
  size_t p = 0;
  // For "a, b" the first pass takes 0 to 1 and moves p to 3; the second finds no separator, min
  // turns npos into the size 4, and p becomes 6, which ends the loop. The test for empty text
  // prevents a lookup of an empty identifier.
  while (p <= identyfikatory.size() && !identyfikatory.empty()) {
    const size_t q = std::min(identyfikatory.find(", ", p), identyfikatory.size());
    const std::string id = identyfikatory.substr(p, q - p);
    out += (out.empty() ? "" : ", ") + id_dz_czesc(id, czesc_id::numer, k.ar_map);
    p = q + 2;
  }
  return out;
}

/// A decimal number with a point as its whole text.
std::optional<double> liczba_z_kropka(const std::string& s) {
  double v = 0;
  const auto [koniec, blad] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (s.empty() || blad != std::errc() || koniec != s.data() + s.size()) return std::nullopt;
  return v;
}

/// The walk over a list: its controls off, and its row in focus back afterwards.
struct przejscie {
  kit::mem::table& t;
  int64_t id;
  explicit przejscie(kit::mem::table& x) : t(x), id(x.eof() ? 0 : x.as_int("id")) { t.disable_controls(); }
  ~przejscie() {
    // The row is restored before the controls come back on, so they do not show the walk's last
    // position. An id of 0 means the list had no current row, and nothing is located.
    if (id > 0) t.locate("id", {kit::value(id)});
    t.enable_controls();
  }
  przejscie(const przejscie&) = delete;
  przejscie& operator=(const przejscie&) = delete;
};

}  // namespace

// Moves the table's cursor and leaves it past the last row. Each person takes one line, "[share]
// name", or two with the address.
std::string osoby_txt(kit::mem::table& t, bool adresy) {
  std::string out;
  if (!t.active()) return out;
  for (t.first(); !t.eof(); t.next()) {
    out += "[" + t.as_text("ud") + "] " + t.as_text("nazwa") + "\r\n";
    if (adresy) out += t.as_text("adres") + "\r\n";
  }
  // Drops the line break after the last entry, so the report cell does not end in a blank line.
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

void zestawienie_budynkow(const kontekst& k, kit::mem::table& tbud, raport_budynkow& r) {
  tabela(r.trap2, {num("idd"), txt("idb", 40), txt("jrb", 100), txt("obreb", 40), txt("nr_dz", 100), txt("kw", 80),
                   txt("dok", 200), txt("jr", 40), txt("pow_z", 40), txt("puw", 40), txt("pun", 40), txt("ppb", 40),
                   txt("adr_bud", 200), txt("kst", 40), txt("lkn", 10), txt("lkp", 10), memo("wlasciciel"),
                   memo("wladajacy"), memo("dob")});
  // The total is reset before the active() test, so an inactive list yields zero and an empty
  // table instead of the figures of an earlier report.
  r.suma_pow_zab = 0;
  if (!tbud.active()) return;
  przejscie p(tbud);
  dane_karty d;
  for (tbud.first(); !tbud.eof(); tbud.next()) {
    const int64_t id = tbud.as_int("id");
    // d is reused and refilled for each building, so everything taken from d.trap, d.t_wl and
    // d.t_wd must be copied into the row before the next pass.
    dane_karty_budynku(k, id, tbud.as_text("jrb"), d);
    auto& b = d.trap;
    auto& t = r.trap2;
    t.append();
    t.set("idd", id);
    for (const char* f : {"idb", "jrb", "pow_z", "kst"}) t.set(f, tbud.as_text(f));
    t.set("jr", tbud.as_text("ijr"));
    t.set("adr_bud", tbud.as_text("adrt"));
    // The building's own number only.
    t.set("kw", b.as_text("nkw"));
    t.set("dok", b.as_text("dok_wl"));
    t.set("lkn", var_txt(b.get("lkn")));
    t.set("lkp", var_txt(b.get("lkp")));
    for (const char* f : {"puw", "pun", "ppb"}) t.set(f, liczba_pola(b, f));
    t.set("dob", b.as_text("dob"));
    // Cells that are not a plain number with a point are left out of the total without notice:
    // "120.5", "" and "80,0" add up to 120.5. The cell itself is still printed as it stands.
    if (const auto v = liczba_z_kropka(tbud.as_text("pow_z"))) r.suma_pow_zab += *v;
    t.set("obreb", obr_nazwa(tbud.as_text("idb"), k.Database));
    // The report has room for parcel numbers only; zestawienie_lokali prints the full identifiers
    // in its memo field instead.
    t.set("nr_dz", dzialki_txt(k, b.as_text("nr_dz_zlink"), true));
    t.set("wlasciciel", osoby_txt(d.t_wl, k.opcje_usera.rap_adr_os));
    t.set("wladajacy", osoby_txt(d.t_wd, k.opcje_usera.rap_adr_os));
    t.post();
  }
  r.trap2.first();
}

void zestawienie_lokali(const kontekst& k, kit::mem::table& tlok, const std::optional<std::string>& budynek,
                        raport_budynkow& r) {
  tabela(r.trap2, {num("idd"), txt("idb", 40), txt("idl", 50), memo("id_dz"), txt("obreb", 40), txt("rodzaj", 20),
                   txt("nr_kond", 5), txt("l_pom", 15), txt("pow_pom", 15), memo("pp"), txt("kw", 80), txt("jr", 40),
                   txt("pow", 40), txt("adr_lok", 200), memo("wlasciciel"), memo("wladajacy"), memo("dod_inf")});
  if (!tlok.active()) return;
  przejscie p(tlok);
  dane_karty d;
  kit::mem::table bud;
  for (tlok.first(); !tlok.eof(); tlok.next()) {
    const std::string gml_bud = tlok.as_text("bud");
    // Skipped before append, so premises of other buildings leave no blank row. Without a chosen
    // building the whole list is taken.
    if (budynek && gml_bud != *budynek) continue;
    const int64_t id = tlok.as_int("id");
    auto& t = r.trap2;
    t.append();
    t.set("idd", id);
    t.set("idl", tlok.as_text("idl"));
    // A premises whose building the project lacks has neither.
    def_tab_bud(bud);
    if (auto o = obj_po_gml_id(k.Database, gml_bud)) {
      bud_wiersz(k, *o, bud, "");
      bud.first();
      t.set("idb", bud.as_text("idb"));
      t.set("id_dz", dzialki_txt(k, bud.as_text("nr_dz_zlink"), false));
    }
    const std::string rodzaj = tlok.as_text("rodzaj");
    // Codes other than "1" and "2" print as an empty cell.
    t.set("rodzaj", std::string(rodzaj == "1" ? "mieszkalny" : rodzaj == "2" ? "niemieszkalny" : ""));
    for (const char* f : {"l_pom", "pow_pom", "nr_kond", "dod_inf", "kw"}) t.set(f, tlok.as_text(f));
    t.set("jr", tlok.as_text("ijr"));
    t.set("adr_lok", tlok.as_text("adrt"));
    t.set("pow", tlok.as_text("pow_uz"));
    t.set("obreb", obr_nazwa(tlok.as_text("idl"), k.Database));
    dane_karty_lokalu(k, id, tlok.as_text("jrl"), d);
    t.set("wlasciciel", osoby_txt(d.t_wl, k.opcje_usera.rap_adr_os));
    t.set("wladajacy", osoby_txt(d.t_wd, k.opcje_usera.rap_adr_os));
    std::string pp;
    // One line per associated room, "description (area)", with the last line break cut off as in
    // osoby_txt.
    for (d.t_pp.first(); !d.t_pp.eof(); d.t_pp.next())
      pp += d.t_pp.as_text("rodzaj_opis") + " (" + d.t_pp.as_text("pew_str") + ")\r\n";
    if (pp.size() >= 2) pp.resize(pp.size() - 2);
    t.set("pp", pp);
    t.post();
  }
  r.trap2.first();
}

void podsumowanie_kst(const kontekst& k, kit::mem::table& tbud, raport_budynkow& r) {
  std::vector<kit::mem::field_def> pola = {txt("obreb", 40)};
  // Each letter becomes a column named by that letter, which lets the counting below use the
  // building's own code as the field name.
  for (char c : litery_kst) pola.push_back({std::string(1, c), ftype::int32, 0});
  pola.push_back(num("razem"));
  tabela(r.trap2, std::move(pola));
  r.rap_razem = 0;
  r.rap_uwagi.clear();
  if (!tbud.active()) return;
  int bez_rodzaju = 0;
  przejscie p(tbud);
  auto& t = r.trap2;
  for (tbud.first(); !tbud.eof(); tbud.next()) {
    const std::string obreb = obr_nazwa(tbud.as_text("idb"), k.Database);
    // Rows are grouped by precinct name, so the list need not be sorted by precinct. The row is
    // made before the kind is checked: a precinct whose buildings all lack a valid kind still
    // appears, with zeros.
    if (t.locate("obreb", {kit::value(obreb)})) {
      t.edit();
    } else {
      t.append();
      t.set("obreb", obreb);
      // The counters start at zero explicitly because they are later read and increased by one.
      for (char c : litery_kst) t.set(std::string(1, c), int64_t{0});
      t.set("razem", int64_t{0});
    }
    std::string kst = tbud.as_text("kst");
    // The columns bear the letters of litery_kst, so "X" and "x" must reach the same one. The cast
    // to unsigned char is required: tolower is undefined for negative values, which non-ASCII
    // bytes may have.
    std::ranges::transform(kst, kst.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // This test also guards the field name used in set. If x is among the letters, buildings with
    // "x", "X" and "" in one precinct give x = 2, razem = 2 and one uncounted building. Codes
    // longer than one character are uncounted too.
    if (kst.size() == 1 && litery_kst.find(kst[0]) != std::string_view::npos) {
      t.set(kst, t.as_int(kst) + 1);
      t.set("razem", t.as_int("razem") + 1);
      ++r.rap_razem;
    } else {
      ++bez_rodzaju;
    }
    t.post();
  }
  if (bez_rodzaju > 0)
    r.rap_uwagi = "UWAGA: w bazie są budynki bez wprowadzonego KŚT (" + std::to_string(bez_rodzaju) +
                  " szt.) - nie zostały one ujęte w tym raporcie.";
  t.first();
}

// Answers for the row trap2 currently stands on, so the result changes as the engine advances. An
// unknown name gives an empty text, not an error.
std::string wartosc_raportu(const raport_budynkow& r, std::string_view n) {
  const auto& t = r.trap2;
  const bool wiersz = t.active() && !t.eof();
  if (n == "lp") return std::to_string(t.rec_no());
  if (n == "wlasciciel" || n == "wladajacy") return wiersz ? t.as_text(n) : std::string();
  if (n == "suma_pow_zab") return liczba_txt(r.suma_pow_zab, 2);
  if (n == "rap_razem") return std::to_string(r.rap_razem);
  if (n == "rap_uwagi") return r.rap_uwagi;
  return {};
}

// Any kind other than the first two gets the summary template, so a new kind needs its own branch
// here.
std::filesystem::path szablon_raportu_budynkow(const std::filesystem::path& dir_dane, rodzaj_raportu_budynkow r) {
  const char* plik = r == rodzaj_raportu_budynkow::budynki  ? "zestawienie_budynkow.rpt.xml"
                     : r == rodzaj_raportu_budynkow::lokale ? "zestawienie_lokali.rpt.xml"
                                                            : "podsumowanie_kst.rpt.xml";
  return dir_dane / "raporty" / plik;
}

bool przygotuj_raport_budynkow(raport_budynkow& r, const kit::report::report_template& t,
                               kit::report::prepared_document& doc) {
  using namespace kit::report;
  engine e;
  auto zrodlo = table_dataset(r.trap2);
  // The engine receives a bare pointer and a callback holding r by reference; zrodlo and r must
  // both outlive prepare, which they do within this function.
  e.set_dataset("bud_zest", zrodlo.get());
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_raportu(r, v.toString().toStdString()));
  });
  // Rewinds to the first row, so the report is complete wherever the table stood before.
  zrodlo->first();
  return e.prepare(t, doc, false);
}

}  // namespace dira
