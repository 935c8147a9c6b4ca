/*
 * Turns the name of a report variable into the text printed for it. wartosc_zmiennej makes a
 * resolver over the settings, the report's tables and the additional sources, and wartosc matches
 * the name, passing whole families such as "kww_", "klu_" or "wzde_" to their own methods. Values
 * mostly come from the current rows of the tables, so the caller must have placed them first. Some
 * variables also change shared state: they refill tmp, t_kl, t_wl, t_wd or t_dz, move a row or
 * advance a counter, so the order in which variables are printed can matter.
 */
#include "reports/zmienne_raportu.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/json/iso8601.h"
#include "model/dokumenty.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/budynki.h"
#include "model/opcje_wpisy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"
#include "model/uzytki.h"
#include "reports/opcje_wpisy.h"
#include "reports/protokol_przyj.h"

namespace dira {

namespace {

constexpr const char* crlf = "\r\n";
using tabela = kit::mem::table;

bool zaczyna(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The length is tested first because the unsigned difference would wrap round for a text shorter
// than the ending.
bool konczy(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }
bool zawiera(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// A closed table is never asked for its fields, so this can be called on tables the report did not
// open.
bool ma(const tabela& t, std::string_view kol) { return t.active() && t.find_field(kol) >= 0; }
bool wiersz(const tabela& t) { return t.active() && t.record_count() > 0 && !t.eof(); }
/// The column of the current row; "" for a closed or empty table or a missing column.
std::string kol(const tabela& t, std::string_view k) { return ma(t, k) && wiersz(t) ? t.as_text(k) : std::string(); }

/// A variable that lists a table's rows puts the table back on the row it found: the band
/// printing it, and every variable after it, go on reading that row (a list of the parcels
/// left the application's KW number empty on every later page).
struct na_wierszu {
  // The reference must stay declared before the bookmark: members are initialised in this order
  // and the bookmark is read through it.
  tabela& t;
  kit::mem::bookmark b = t.get_bookmark();
  ~na_wierszu() { t.go_to(b); }
};

/// Items each followed by a line break, the last one dropped.
std::string lista(const std::vector<std::string>& el) {
  std::string w;
  for (const auto& e : el) w += e + crlf;
  // Just one break goes. An item that itself ends with a break keeps it, which the callers that
  // build such items rely on for the blank line between rows.
  if (w.size() >= 2) w.resize(w.size() - 2);
  return w;
}

// Splits at LF and drops a CR before it. One final break opens no further line, so "a\r\nb\n"
// gives "a" and "b". An empty text still gives one empty line, so a person without a name keeps a
// place in the loops that go by name lines.
std::vector<std::string> linie(std::string_view s) {
  std::vector<std::string> out;
  size_t a = 0;
  while (a <= s.size()) {
    size_t b = s.find('\n', a);
    if (b == std::string_view::npos) b = s.size();
    std::string l(s.substr(a, b - a));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    a = b + 1;
  }
  if (!out.empty() && out.back().empty() && !s.empty()) out.pop_back();
  return out;
}
/// Line breaks of a name or address (any kind) as CR LF.
std::string crlf_linie(std::string_view s) {
  std::string w;
  const auto l = linie(s);
  for (size_t i = 0; i < l.size(); ++i) w += (i ? crlf : "") + l[i];
  return w;
}
// Puts a text of several lines on one: "a\r\nb" becomes "a, b".
std::string przecinki(std::string_view s) {
  std::string w;
  const auto l = linie(s);
  for (size_t i = 0; i < l.size(); ++i) w += (i ? ", " : "") + l[i];
  return w;
}

std::string dzis() { return data_txt(kit::json::now_local(), 9); }

/// The first non-empty of idd, idb, idb_n.
std::string id_dzialki(const tabela& t) {
  for (const char* c : {"idd", "idb", "idb_n"})
    if (auto v = kol(t, c); !v.empty()) return v;
  return {};
}

std::string lewe(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }
// A start past the end gives "" instead of an exception. With od 10 and n 4 the id
// "141201_1.0001.5" gives "0001", the precinct's digits.
std::string srodek(std::string_view s, size_t od, size_t n) {  // od 1-based
  return od - 1 < s.size() ? std::string(s.substr(od - 1, n)) : std::string();
}

// Holds only references, so it must not outlive the call that made it; all lasting state is in the
// report's tables and counters.
struct resolver {
  const kontekst& k;
  stan_raportu& s;
  const zrodla_zmiennych& z;

  std::string numer(std::string_view id) const { return id_dz_czesc(id, czesc_id::numer, k.ar_map); }
  std::string prefiks(std::string_view id) const { return id_dz_czesc(id, czesc_id::prefiks, k.ar_map); }
  std::string obreb(std::string_view id) const {
    const std::string n = obr_nazwa(id, k.Database);
    // An id without a known precinct name prints as itself, so the field still shows which
    // precinct is meant.
    return n.empty() ? std::string(id) : n;
  }
  static std::string arkusz(std::string_view idd) {
    // The parcel number is cut off first so that the search sees only the part before it:
    // "141201_1.0001.AR_2.15/3" leaves "141201_1.0001.AR_2" and gives "AR_2". An id without a
    // sheet part gives "". The result is at most 8 characters long.
    const size_t p = idd.rfind('.');
    if (p == std::string_view::npos) return {};
    const std::string_view reszta = idd.substr(0, p);
    const size_t a = reszta.find(".A");
    return a == std::string_view::npos ? std::string() : std::string(reszta.substr(a + 1, 8));
  }
  // Removes a single final "P" and leaves the rest of the id or number as it is.
  static std::string bez_p(std::string s) {
    if (!s.empty() && s.back() == 'P') s.pop_back();
    return s;
  }
  static std::string bez_przecinka(std::string s) {
    if (konczy(s, ", ")) s.resize(s.size() - 2);
    return s;
  }

  std::optional<kit::db::record> obiekt(int64_t id, std::string_view kolumny) const {
    // An id of 0 is what int_kol returns for a missing column or row, so such a variable ends here
    // with no query and prints empty.
    if (!k.Database || id <= 0) return std::nullopt;
    return k.Database->retrieve("Obj", id, kolumny);
  }
  std::string dane(int64_t id, std::string_view pole) const {
    auto o = obiekt(id, "id,attr");
    if (!o) return {};
    auto a = kol_json(*o, "Attr");
    return json_txt(pole, wsk(a));
  }
  int64_t int_kol(const tabela& t, std::string_view c) const {
    return ma(t, c) && wiersz(t) ? t.as_int(c) : 0;
  }

  // --- owners and holders ---
  std::string typ_os(const tabela& t) const {
    // Reads the row the table stands on, so it belongs inside a loop over the rows. A typ outside
    // 1 to 4 adds nothing.
    const auto typ = t.as_int("typ");
    if (typ == 1 || typ == 3) return " [OF]";
    if (typ == 2) return " [OP]";
    if (typ == 4) return " [PG]";
    return {};
  }
  std::string osoby_linie(const tabela& t) const {
    const auto n = linie(t.as_text("nazwa"));
    const auto a = linie(t.as_text("adres"));
    std::string w;
    // Names and addresses are paired line by line: names "A" and "B" with the single address "X"
    // give "A; X" and then "B; ". Each line ends with a break, the last one too, so lista leaves a
    // blank line between two rows.
    for (size_t i = 0; i < n.size(); ++i) w += n[i] + "; " + (i < a.size() ? a[i] : std::string()) + crlf;
    return w;
  }
  /// Every row of the table from the first, each row giving its items.
  template <class F>
  std::string po_wierszach(tabela& t, F&& wiersz_el) {
    std::vector<std::string> el;
    if (!t.active()) return {};
    // The row is put back when the method returns and also when reading a row throws, since the
    // exception is caught only in wartosc_zmiennej.
    const na_wierszu nw{t};
    for (t.first(); !t.eof() && t.record_count() > 0; t.next()) wiersz_el(el);
    return lista(el);
  }
  // Lists the rows of t_wl in the form the name asks for; a name that matches none of the forms
  // gives "". The rows are taken as they stand, so t_wl must already hold the shares of the object
  // being printed.
  std::string wlasciciele(std::string_view n) {
    tabela& t = s.t_wl;
    const bool adr = k.opcje_usera.rap_adr_os;
    auto z_adresem = [&](std::vector<std::string>& el, std::string item) {
      el.push_back(std::move(item));
      // With the user's setting on, the address is an item of its own and so starts a new line
      // under the name.
      if (adr) el.push_back(crlf_linie(t.as_text("adres")));
    };
    if (n == "wlasciciel")
      return po_wierszach(t, [&](auto& el) { z_adresem(el, "[" + t.as_text("ud") + "] " + crlf_linie(t.as_text("nazwa"))); });
    if (n == "wlasciciel_rp" || n == "wlasciciel_rp_typ_os")
      return po_wierszach(t, [&](auto& el) {
        z_adresem(el, t.as_text("ud") + " [" + rodzaj_prawa_opis(t.as_text("rp")) + "] " + crlf_linie(t.as_text("nazwa")) +
                          (n == "wlasciciel_rp_typ_os" ? typ_os(t) : std::string()));
      });
    // A row of typ 3 carries an additional break, which leaves a blank line before the next share.
    if (n == "wlasciciel_ud")
      return po_wierszach(t, [&](auto& el) { el.push_back(t.as_text("ud") + (t.as_int("typ") == 3 ? crlf : "")); });
    if (n == "wlasciciel_adres") return po_wierszach(t, [&](auto& el) { el.push_back(crlf_linie(t.as_text("adres"))); });
    if (n == "wlasciciel_bez_ud") return po_wierszach(t, [&](auto& el) { z_adresem(el, crlf_linie(t.as_text("nazwa"))); });
    if (n == "wlasciciel_adr")
      return po_wierszach(t, [&](auto& el) { el.push_back("[" + t.as_text("ud") + "] " + osoby_linie(t)); });
    if (n == "wlasciciel_adr_rp")
      return po_wierszach(t, [&](auto& el) {
        el.push_back(t.as_text("ud") + " [" + rodzaj_prawa_opis(t.as_text("rp")) + "] " + osoby_linie(t));
      });
    return {};
  }
  std::string wladajacy(std::string_view n) {
    tabela& t = s.t_wd;
    const bool adr = k.opcje_usera.rap_adr_os;
    auto z_adresem = [&](std::vector<std::string>& el, std::string item) {
      el.push_back(std::move(item));
      if (adr) el.push_back(crlf_linie(t.as_text("adres")));
    };
    // Tells whether there is a holder at all: the forms that begin with a new line or a heading
    // must stay entirely empty when there is none.
    const bool sa = t.active() && t.record_count() > 0;
    auto rw = [&] { return rodzaj_wladania_opis(t.as_text("rp")); };
    if (n == "wladajacy")
      return po_wierszach(t, [&](auto& el) { z_adresem(el, "[" + t.as_text("ud") + "] " + crlf_linie(t.as_text("nazwa"))); });
    if (n == "wladajacy_bez_ud" || n == "wladajacy_bez_ud_nowa_linia")
      return (n == "wladajacy_bez_ud_nowa_linia" && sa ? crlf : "") +
             po_wierszach(t, [&](auto& el) { z_adresem(el, crlf_linie(t.as_text("nazwa"))); });
    if (n == "wladajacy_bez_ud_rp")
      return po_wierszach(t, [&](auto& el) { z_adresem(el, crlf_linie(t.as_text("nazwa")) + " [" + rw() + "]"); });
    if (n == "wladajacy_rp" || n == "wladajacy_rp_nowa_linia" || n == "wladajacy_rp_typ_os")
      return (n == "wladajacy_rp_nowa_linia" && sa ? crlf : "") + po_wierszach(t, [&](auto& el) {
               z_adresem(el, t.as_text("ud") + " [" + rw() + "] " + crlf_linie(t.as_text("nazwa")) +
                                 (n == "wladajacy_rp_typ_os" ? typ_os(t) : std::string()));
             });
    if (n == "wladajacy_ud")
      return po_wierszach(t, [&](auto& el) { el.push_back(t.as_text("ud") + (t.as_int("typ") == 3 ? crlf : "")); });
    if (n == "wladajacy_adres") return po_wierszach(t, [&](auto& el) { el.push_back(crlf_linie(t.as_text("adres"))); });
    // Has to come before the test for names beginning with "wladajacy_adr_", which would also take
    // this one and print it with a heading and without the kind of holding.
    if (n == "wladajacy_adr_rp")
      return po_wierszach(t, [&](auto& el) { el.push_back(t.as_text("ud") + " [" + rw() + "] " + osoby_linie(t)); });
    if (n == "wladajacy_adr" || zaczyna(n, "wladajacy_adr_")) {
      const std::string w = po_wierszach(t, [&](auto& el) { el.push_back("[" + t.as_text("ud") + "] " + osoby_linie(t)); });
      // Longer names of this family get the heading line, the plain "wladajacy_adr" does not.
      return n != "wladajacy_adr" && sa ? std::string("Władający: ") + crlf + w : w;
    }
    return {};
  }

  /// Owners (or holders) of the JRG2 unit of object id into tmp; false without a unit.
  bool jednostka_obiektu(int64_t id, bool wlasc) {
    auto o = obiekt(id, "id,attr,links");
    if (!o) return false;
    auto l = kol_json(*o, "Links");
    const std::string jr = link_pierwszy(wsk(l), kodek(k).nazwa(czlon_rej::jrg_dzialki));
    if (jr.empty()) return false;
    // tmp is working space shared with dokumenty(), so the rows put here serve only the variable
    // being computed and must be read at once.
    def_tab_wlasc(s.tmp);
    opcje_udzialow u;
    u.wlasciciele = wlasc;
    u.z_adresami = true;
    u.sufiks_linku = "G2";
    jr_wl_wd(k, jr, u, s.tmp);
    return true;
  }
  std::string akt_wl2(std::string_view n) {
    const int64_t id = int_kol(s.trap2, "id");
    // Only "akt_wd2_adr" asks for holders; the other names that arrive here list owners.
    const bool wlasc = n != "akt_wd2_adr";
    if (!jednostka_obiektu(id, wlasc)) return {};
    tabela& t = s.tmp;
    return po_wierszach(t, [&](auto& el) {
      std::string e = t.as_text("ud");
      if (n == "akt_wd2_adr") e += " [" + rodzaj_wladania_opis(t.as_text("rp")) + "]";
      e += " " + przecinki(t.as_text("nazwa"));
      // "akt_wl2" is the short form, without addresses. Names and addresses of several lines are
      // joined with commas so that each share takes one line.
      if (n != "akt_wl2") e += " " + przecinki(t.as_text("adres"));
      el.push_back(e);
    });
  }

  std::string dokumenty() {
    const int64_t id = int_kol(s.trap, "id");
    if (!k.Database || id <= 0) return {};
    // The type is part of the query, so an id belonging to another kind of object yields nothing.
    auto o = k.Database->retrieve("Obj", "(id=?) and (typ=?)", {kit::value{id}, kit::value{std::string("EGB_DzialkaEwidencyjna")}},
                                  "id,attr,links");
    if (!o) return {};
    auto a = kol_json(*o, "Attr");
    auto l = kol_json(*o, "Links");
    std::string w;
    if (auto dw = json_txt(kodek_obj::wspolna(czlon_rej::dokument_wlasnosci), wsk(a)); !dw.empty()) w = "Dok. własności: " + dw + crlf;
    ob_dokumenty(k, static_cast<int>(id), link_pierwszy(wsk(l), kodek(k).nazwa(czlon_rej::jrg_dzialki)), s.tmp);
    if (s.tmp.active())
      for (s.tmp.first(); !s.tmp.eof() && s.tmp.record_count() > 0; s.tmp.next()) {
        const std::string syg = s.tmp.as_text("syg");
        // A document without a signature would print as a bare kind with a colon, so it is left
        // out.
        if (syg.empty()) continue;
        w += dok_rodzaj_opis(static_cast<int>(s.tmp.as_int("kdk"))) + ": " + syg + crlf;
      }
    if (konczy(w, crlf)) w.resize(w.size() - 2);
    return w;
  }

  // The rest of the name is a list of columns separated by "_", and each class of the parcel
  // prints those columns in that order. "klu_ofu_ozu_ozk_pew" gives the class symbol and the area
  // for each row of t_kl.
  std::string klu(std::string_view n) {
    const bool drugi = zaczyna(n, "klu2_");
    const std::string_view lista_kol = n.substr(drugi ? 5 : 4);
    int64_t id = 0;
    // The second table may keep the parcel's object id in idob; where that column exists it is
    // used even if the row has none, and id is not tried.
    if (drugi)
      id = ma(s.trap2, "idob") ? int_kol(s.trap2, "idob") : int_kol(s.trap2, "id");
    else
      id = int_kol(s.trap, "id");
    // The classes are loaded anew for this parcel into t_kl, the same table that "klu" and
    // "pow_klu" read without loading it.
    dz_klu(k, static_cast<int>(id), s.t_kl);
    std::vector<std::string> tokeny;
    {
      std::string l(lista_kol);
      for (size_t a = 0; a <= l.size();) {
        size_t b = l.find('_', a);
        if (b == std::string::npos) b = l.size();
        tokeny.push_back(l.substr(a, b - a));
        a = b + 1;
      }
    }
    // The group ofu_ozu_ozk (any case) begins the row with the class symbol.
    bool symbol = false;
    // Written as i + 2 < size because size - 2 would wrap round when there are fewer than three
    // tokens. The three tokens are removed once found, so they are not printed again as separate
    // columns.
    for (size_t i = 0; i + 2 < tokeny.size(); ++i)
      if (kit_lower(tokeny[i]) == "ofu" && kit_lower(tokeny[i + 1]) == "ozu" && kit_lower(tokeny[i + 2]) == "ozk") {
        symbol = true;
        tokeny.erase(tokeny.begin() + static_cast<long>(i), tokeny.begin() + static_cast<long>(i) + 3);
        break;
      }
    tabela& t = s.t_kl;
    return po_wierszach(t, [&](auto& el) {
      std::vector<std::string> cz;
      if (symbol) cz.push_back(klu_symbol(t.as_text("ofu"), t.as_text("ozu"), t.as_text("ozk")));
      for (const auto& tok : tokeny) {
        // The area is formatted from its text, its precision and its unit instead of being printed
        // as stored. A token that names no column is passed over without leaving a gap.
        if (kit_lower(tok) == "pew")
          cz.push_back(pow_txt(k, t.as_text("pew_str"), t.as_text("dzp"), t.as_text("uom"), true));
        else if (!tok.empty() && t.find_field(tok) >= 0)
          cz.push_back(t.as_text(tok));
      }
      std::string e;
      for (size_t i = 0; i < cz.size(); ++i) e += (i ? " " : "") + cz[i];
      // The break here comes on top of the one lista adds, so a blank line separates the classes.
      el.push_back(e + crlf);
    });
  }
  static std::string kit_lower(std::string s) {
    // The cast to unsigned char is needed: tolower is undefined for negative values, which the
    // bytes of Polish letters can be where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string inf_u(std::string_view nazwa) const {
    tabela* t = z.tuser_info;
    if (!t || !t->active() || t->record_count() == 0) return {};
    // The table is used as a single row of pairs, the name in n1 and its value in v1, then n2 and
    // v2 and so on. The search ends at the first number without a column, so the numbering must
    // have no gaps.
    t->first();
    for (int i = 1; i <= 999; ++i) {
      const std::string nk = "n" + std::to_string(i);
      if (t->find_field(nk) < 0) break;
      if (t->as_text(nk) == nazwa) return kol(*t, "v" + std::to_string(i));
    }
    return {};
  }

  std::string kww(std::string_view n) {
    tabela& t = s.trap;
    const std::string idd = kol(t, "idd");
    if (n == "kww_nr_kw") return kol(t, "kw");
    if (n == "kww_data") return data_txt(kit::json::now_local(), 9);
    if (n == "kww_kw-wu") {
      // Two rows are taken off the count, and nothing prints until a third exists: 2 rows give "",
      // 5 rows give "3".
      const int w = (s.t_wl.active() ? s.t_wl.record_count() : 0) - 2;
      return w >= 1 ? std::to_string(w) : std::string();
    }
    // The number is how many leading characters of the parcel id identify the unit: 2 for the
    // voivodeship, 4 for the county, 6 for the commune and 8 for the registration unit.
    if (n == "kww_woj") return nazwa_jednostki(idd, 2, k.Database);
    if (n == "kww_pow") return nazwa_jednostki(idd, 4, k.Database);
    if (n == "kww_jed") return nazwa_jednostki(idd, 8, k.Database);
    if (n == "kww_gmi") return nazwa_jednostki(idd, 6, k.Database);
    if (n == "kww_jed_id") return lewe(idd, 8);
    if (n == "kww_obr_id") return srodek(idd, 10, 4);
    if (n == "kww_obr") return obreb(idd);
    if (n == "kww_dzialki") {
      if (!t.active()) return {};
      const na_wierszu nw{t};
      // The noun follows the number of rows. Each parcel adds a part ending in ", ", and the last
      // of these is cut at the end: "działki nr 12 o pow. 0,5000 ha, nr 13 o pow. 0,2000 ha".
      std::string w = t.record_count() < 2 ? "działkę " : "działki ";
      for (t.first(); !t.eof() && t.record_count() > 0; t.next())
        w += "nr " + numer(t.as_text("idd")) + " o pow. " + kol(t, "pow") + " ha, ";
      return bez_przecinka(w);
    }
    if (zaczyna(n, "kww_os_")) {
      std::string kolumna(n.substr(7));
      tabela& o = s.t_wl;
      if (!o.active()) return {};
      // The correspondence address as one line, said only when the applicant has one.
      const auto adres_kor = [&]() -> std::string {
        std::string ulica, miejsce;
        for (const char* c : {"ulck", "nrak", "nrlk"})
          if (const auto v = kol(o, c); !v.empty()) ulica += (ulica.empty() ? "" : " ") + v;
        for (const char* c : {"kodk", "pczk", "msck"})
          if (const auto v = kol(o, c); !v.empty()) miejsce += (miejsce.empty() ? "" : " ") + v;
        if (ulica.empty() && miejsce.empty()) return {};
        // The comma stands only between two filled halves, so a lone street or a lone town prints
        // without one.
        return "Adres do korespondencji: " + ulica + (ulica.empty() || miejsce.empty() ? "" : ", ") + miejsce;
      };
      if (!kolumna.empty() && kolumna.back() >= '1' && kolumna.back() <= '9') {
        const char cyfra = kolumna.back();
        kolumna.pop_back();
        // A digit at the end of the name picks the row itself, 2 being the second, whatever row
        // the table was on. With a single row the step runs past the end and the column reads as
        // "".
        o.first();
        if (cyfra == '2') o.next();
        std::string w = kolumna == "adr_kor" ? adres_kor() : kol(o, kolumna);
        if (kolumna == "nazwa" && kol(o, "msck").empty() && kol(o, "kodk").empty()) w.clear();
        // The table is left one row further on and not put back, so a later name without a digit
        // reads the following row.
        o.next();
        return w;
      }
      std::string w = kolumna == "adr_kor" ? adres_kor() : kol(o, kolumna);
      // A name is printed only for a row that has a msck or a kodk, the same rule as for the names
      // with a digit.
      if (kolumna == "nazwa" && kol(o, "msck").empty() && kol(o, "kodk").empty()) w.clear();
      return w;
    }
    return {};
  }

  std::string wzde(std::string_view n) {
    tabela& t2 = s.trap2;
    const std::string reszta(n.substr(5, 50));
    // Names the list computes are never shadowed by a column of the same name.
    static const char* const liczone[] = {"nr_dz_dot", "idd_nowe", "woj",    "pow",    "jew",    "gmi",
                                          "obreb",     "obr",      "id_obr", "id_obr_pelny", "ozn_uz", "ozn_uz2",
                                          "id_woj",    "id_pow",   "id_gmi", "id_jew", "jr2"};
    const bool liczona = std::any_of(std::begin(liczone), std::end(liczone), [&](const char* c) { return reszta == c; });
    // A name that is a column of trap2 is answered from there, with a few columns adjusted on the
    // way; the computed names come after this block.
    if (!liczona && !reszta.empty() && ma(t2, reszta)) {
      if (reszta == "idd") {
        const std::string arch = kol(t2, "idd_arch");
        // The archival id goes before the current one when the row has it, and a final "P" is
        // dropped from either.
        return bez_p(ma(t2, "idd_arch") && !arch.empty() ? arch : kol(t2, "idd"));
      }
      if (reszta == "nr_dz") {
        std::string w = bez_p(kol(t2, "nr_dz"));
        // An empty number stays empty: the prefix of idd2 alone would look like a parcel.
        if (s.wzde_idd2 && !w.empty()) w = prefiks(kol(t2, "idd2")) + w;
        return w;
      }
      // The existence of kw_all decides, not its content, so an empty kw_all prints empty even if
      // kw is filled.
      if (reszta == "kw") return ma(t2, "kw_all") ? kol(t2, "kw_all") : kol(t2, "kw");
      return kol(t2, reszta);
    }
    const std::string zm = ma(t2, "idd_all") ? kol(t2, "idd_all") : kol(t2, "idd");
    const std::string arch = kol(t2, "idd_arch");
    // Precinct variables follow the archival id where there is one, while the larger units and the
    // "wzde_nr_dz_dot" number go by zm.
    const std::string do_obrebu = ma(t2, "idd_arch") && !arch.empty() ? arch : zm;
    if (n == "wzde_nr_dz_dot") return numer(bez_p(zm));
    if (n == "wzde_idd_nowe") return prefiks(kol(t2, "idd2")) + bez_p(kol(t2, "nr_dz"));
    if (n == "wzde_woj") return nazwa_jednostki(zm, 2, k.Database);
    if (n == "wzde_pow") return nazwa_jednostki(zm, 4, k.Database);
    if (n == "wzde_jew") return nazwa_jednostki(zm, 8, k.Database);
    if (n == "wzde_gmi") return nazwa_jednostki(zm, 6, k.Database);
    if (n == "wzde_obreb" || n == "wzde_obr") return obreb(do_obrebu);
    if (n == "wzde_id_obr") return srodek(do_obrebu, 10, 4);
    // 13 characters cover the unit, the dot and the precinct, as in "141201_1.0001".
    if (n == "wzde_id_obr_pelny") return lewe(do_obrebu, 13);
    if (n == "wzde_ozn_uz") return klu_symbol(kol(t2, "ofu"), kol(t2, "ozu"), kol(t2, "ozk"));
    if (n == "wzde_ozn_uz2") return klu_symbol(kol(t2, "ofu2"), kol(t2, "ozu2"), kol(t2, "ozk2"));
    if (n == "wzde_id_woj") return lewe(zm, 2);
    if (n == "wzde_id_pow") return lewe(zm, 4);
    if (n == "wzde_id_gmi") return lewe(zm, 6);
    if (n == "wzde_id_jew") return lewe(zm, 8);
    if (n == "wzde_jr2") return numer(kol(t2, "jr"));
    // These names are tested by fragments, so "adres" and "opis" can be combined after either
    // word: the first adds addresses, the second a heading.
    if (zawiera(n, "wzde_wlasciciel") || zawiera(n, "wzde_wladajacy")) {
      const bool wlasc = zawiera(n, "wzde_wlasciciel");
      const bool adres = zawiera(n, "adres");
      tabela& t = wlasc ? s.t_wl : s.t_wd;
      opcje_udzialow u;
      u.wlasciciele = wlasc;
      u.z_adresami = adres;
      u.sufiks_linku = "G";
      // The unit comes from the first table's row, not from trap2. Its shares go into t_wl or t_wd
      // themselves, so the plain "wlasciciel" and "wladajacy" variables printed later read these
      // rows.
      jr_wl_wd(k, kol(s.trap, "jrg2"), u, t);
      std::string w = po_wierszach(t, [&](auto& el) {
        if (adres) {
          const auto nz = linie(t.as_text("nazwa"));
          const auto ad = linie(t.as_text("adres"));
          std::string e;
          // Name and address lines are paired as in osoby_linie, but with breaks only between the
          // lines, so no blank line follows a row.
          for (size_t i = 0; i < nz.size(); ++i) e += (i ? crlf : "") + nz[i] + "; " + (i < ad.size() ? ad[i] : "");
          el.push_back(e);
        } else {
          el.push_back("[" + t.as_text("ud") + "] " + przecinki(t.as_text("nazwa")));
        }
      });
      if (zawiera(n, "opis") && !w.empty()) w = (wlasc ? "Właściciel: " : "Władający: ") + w;
      return w;
    }
    if (zawiera(n, "wzde_odjecie"))
      return int_kol(t2, "corobic") == 4
                 ? "Wydzielana powierzchnia nie przekracza 33% powierzchni działki macierzystej pozostałej z podziału "
                   "działki, dlatego obliczono ją jako różnicę pola powierzchni działki macierzystej i działek "
                   "wydzielanych."
                 : std::string();
    return {};
  }

  // Polish like the engine's own formats, whatever the system's locale, so a total prints as its rows do.
  std::string liczba_lokalna(double v, int dz) const {
    QLocale l(QLocale::Polish);
    // Without this option thousands would be separated; 1234.5 with four places must print as
    // "1234,5000".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', dz).toStdString();
  }

  // The tests are not chained: apart from the few that return at once, each one runs, and a later
  // match replaces the value of an earlier one. For "wlasciciel-2" the owners' method finds no
  // such form and gives "", then the "-2" rule reads the column wlasciciel of trap2. Moving a test
  // can therefore change what a name prints.
  std::string wartosc(std::string_view n) {
    if (zaczyna(n, "kww_")) return kww(n);
    std::string v;
    if (n == "idd_sort") v = kol(s.trap, "sort");
    if (n == "dokumenty") return dokumenty();
    const bool metry = k.opcje_usera.metry;
    if (n == "nr") v = s.rap_nr;
    if (n == "opis_granic") v = kol(s.trap2, "opis_granic");
    const auto& opcje = opcje_albo_brak(k.opcje);
    if (zaczyna(n, "info_")) v = opcje.czytaj(opc::informacja_projektu, n.substr(5, 100));
    if (zaczyna(n, "inf_u_")) return inf_u(n.substr(6, 256));
    if (n == "data_poczta") {
      v = kol(s.trap, "data_poczta");
      if (v.empty()) v = kol(s.trap2, "data_poczta");
    }
    // Only the value 2 means premises; a table without the column counts as 0 and gets the parcel
    // wording.
    const bool lokal = int_kol(s.trap, "rodzaj_kw") == 2;
    if (n == "kw_rodzaj") v = kol(s.trap, "rodzaj");
    if (n == "kw_oznaczenie")
      v = lokal ? std::string("Rodzaj lokalu") + crlf + kol(s.trap, "rodzaj")
                : std::string("Oznaczenie działki") + crlf + kol(s.trap, "nr_dz");
    if (n == "kw_powierzchnia") v = lokal ? std::string() : std::string("pow. działki") + crlf + kol(s.trap, "pow_ew");
    if (n == "kw_polozenie") v = std::string("Położenie") + crlf + kol(s.trap, "polozenie");
    if (n == "kw_pow_nier")
      v = (lokal ? "Pole powierzchni użytkowej lokalu wraz z powierzchnią pomieszczeń przynależnych: "
                 : "Powierzchnia nieruchomości: ") +
          kol(s.trap, "pow_nier");
    // The section prints only with both switches on and at least one row, so its heading never
    // stands alone.
    if (n == "wyrownanie_pow" && s.trap4_wyrownanie && s.drukuj_wyrownanie) {
      const std::string l = po_wierszach(s.trap4, [&](auto& el) { el.push_back(s.trap4.as_text("opis")); });
      if (!l.empty()) v = std::string(crlf) + crlf + crlf + "WYRÓWNANIE POWIERZCHNI" + crlf + l;
    }
    if (n == "skala") v = std::to_string(std::lround(s.skala_wyr));
    if (n == "nr_pracy") v = opcje.czytaj(opc::nr_pracy);
    if (n == "id_pracy") v = opcje.czytaj(opc::id_pracy);
    if (n == "lp") v = std::to_string(s.trap.active() ? s.trap.rec_no() : 0);
    if (n == "lpp") v = std::to_string(s.lpp);
    const int ust_lp = opcje.czytaj(opc::rap_prot_ust_lp);
    // Reading this variable advances the counter. With the starting number 5 and lpp at 1 it
    // prints 5 and the next time 6, so it belongs once in each numbered entry; "lpp" shows the
    // counter without moving it.
    if (n == "lpp_ust") v = std::to_string(ust_lp + s.lpp++ - 1);
    // Goes by the row's position and so can be printed repeatedly: with the starting number 5 the
    // third row gives 7.
    if (n == "lp_ust") v = std::to_string(ust_lp + (s.trap.active() ? s.trap.rec_no() : 0) - 1);
    if (n == "jp") v = metry ? "m2" : "ha";
    if (n == "suma_pow_ew") {
      // A protocol's sum is its main parcel's (the current raport2 row's), the run's otherwise.
      const bool glownej = s.trap2.active() && s.trap2.find_field("suma_pow_ew") >= 0 && !s.trap2.eof();
      v = liczba_txt(glownej ? s.trap2.as_float("suma_pow_ew") : s.suma_pow_ew, metry ? 0 : 4);
    }

    // Territorial units of the current row.
    const std::string id = id_dzialki(s.trap);
    if (n == "woj" || n == "akt_woj") v = nazwa_jednostki(id, 2, k.Database);
    if (n == "pow" || n == "akt_pow") v = nazwa_jednostki(id, 4, k.Database);
    if (n == "jew" || n == "akt_jew") v = nazwa_jednostki(id, 8, k.Database);
    if (n == "gmi" || n == "akt_gmi") v = nazwa_jednostki(id, 6, k.Database);
    if (n == "akt_id_pow") v = lewe(id, 4);
    if (n == "akt_id_gmi") v = lewe(id, 6);
    if (n == "akt_id_jew") v = lewe(id, 8);
    if (n == "akt_id_obr") v = lewe(id, 13);
    if (n == "obreb" || n == "akt_obr") v = obreb(id);

    // The second table.
    const std::string idd2 = kol(s.trap2, "idd");
    // The id has to go on past the unit's own characters: the voivodeship takes 2, so an id of 2
    // characters or fewer prints nothing. The tests below follow the same rule for 4, 8 and 6.
    if (n == "akt_woj2") v = idd2.size() < 3 ? std::string() : nazwa_jednostki(idd2, 2, k.Database);
    if (n == "akt_pow2") v = idd2.size() < 5 ? std::string() : nazwa_jednostki(idd2, 4, k.Database);
    if (n == "akt_jew2") v = idd2.size() < 9 ? std::string() : nazwa_jednostki(idd2, 8, k.Database);
    if (n == "akt_gmi2") v = idd2.size() < 7 ? std::string() : nazwa_jednostki(idd2, 6, k.Database);
    if (n == "akt_id_jew2") v = lewe(idd2, 8);
    if (n == "akt_id_obr2") v = lewe(idd2, 13);
    if (n == "akt_obr2" || n == "obr2") v = obreb(idd2);
    if (n == "akt_am2") v = arkusz(idd2);
    if (n == "akt_dz2" || n == "akt_dz2_kw") {
      const char* kol_all = n == "akt_dz2" ? "idd_all" : "idd_all_kw";
      const std::string all = kol(s.trap2, kol_all);
      // A filled list of ids takes precedence and each id is reduced to its parcel number;
      // otherwise the single idd of the row is used, followed by its land register number for
      // "akt_dz2_kw".
      if (ma(s.trap2, kol_all) && !all.empty()) {
        std::string w;
        for (const auto& e : linie_przecinki(all)) w += (w.empty() ? "" : ", ") + numer(e);
        v = w;
      } else {
        v = numer(idd2) + (n == "akt_dz2_kw" ? " " + kol(s.trap2, "kw") : std::string());
      }
    }
    if (n == "akt_kw2") {
      // Taken from the object's own attributes, so it does not depend on the table having a kw
      // column.
      if (auto o = obiekt(int_kol(s.trap2, "id"), "id,attr")) {
        auto a = kol_json(*o, "Attr");
        v = kw_txt(wsk(a));
      }
    }
    if (n == "akt_wl2" || n == "akt_wl2_adr" || n == "akt_wd2_adr") v = akt_wl2(n);
    if (n == "obr_nr") v = srodek(kol(s.trap, "idd"), 10, 4);
    if (n == "am") v = arkusz(kol(s.trap, "idd"));

    if (zaczyna(n, "wlasciciel")) v = wlasciciele(n);
    if (zaczyna(n, "wladajacy")) v = wladajacy(n);
    // The subgroup ("pgr") comes first where the register has one (2015 shares).
    if (n == "grupa_rej")
      for (auto [t, c] : {std::pair{&s.t_wl, "pgr"}, {&s.t_wl, "grr"}, {&s.t_wd, "pgr"}, {&s.t_wd, "grr"}})
        if (v.empty()) v = kol(*t, c);
    if (n == "gruparej") v = obetnij_spacje(kol(s.trap, "grupa_rej"));
    if (n == "adr_dz") {
      std::string a = kol(s.trap, "adr_dz");
      if (a.size() >= 2) {
        // The text is a bracketed list of quoted elements, and both layers are removed by
        // position: {"a","b"} loses its braces here and each element its quotes below, leaving a
        // and b. Elements too short to hold both quotes are skipped.
        a = a.substr(1, a.size() - 2);
        std::vector<std::string> el;
        for (auto e : linie_przecinki(a))
          if (e.size() >= 2) el.push_back(adres_nier_txt(k, e.substr(1, e.size() - 2)));
        v = lista(el);
      }
    }
    if (zaczyna(n, "klu_") || zaczyna(n, "klu2_")) v = klu(n);
    if (n == "klu")
      v = po_wierszach(s.t_kl, [&](auto& el) {
        el.push_back(klu_symbol(s.t_kl.as_text("ofu"), s.t_kl.as_text("ozu"), s.t_kl.as_text("ozk")));
      });
    if (n == "suma_kl") v = liczba_lokalna(s.suma_kl, metry ? 0 : 4);
    if (n == "pow_klu")
      v = po_wierszach(s.t_kl, [&](auto& el) {
        el.push_back(pow_txt(k, s.t_kl.as_text("pew_str"), s.t_kl.as_text("dzp"), s.t_kl.as_text("uom"), true));
      });
    // The source is optional; when the caller gives none the variable is empty.
    if (n == "dz_sas" && z.dz_sas) v = z.dz_sas(int_kol(s.trap, "id"));
    if (n == "uwagi") v = int_kol(s.trap, "calosc") >= 1 ? "Działka przejmowana w całości." : "";
    if (n == "dzierzawa") {
      std::string opis;
      dz_dzierzawy(k, opis, kol(s.trap, "gml_id"), s.t_dz);
      // The description decides whether there is a lease to print; without it the rows of t_dz are
      // not read.
      if (!opis.empty()) {
        tabela& t = s.t_dz;
        v = opis + crlf + po_wierszach(t, [&](auto& el) {
              el.push_back(przecinki(t.as_text("nazwa")) + "; " + przecinki(t.as_text("adres")) + "; udział: " +
                           t.as_text("ud"));
            });
      }
    }
    if (n == "pg_data") {
      const auto d = opcje.czytaj(opc::rap_prot_data, {}, kit::json::now_local());
      // A date whose day number is 100 or less prints as nothing; "data_ust" applies the same
      // limit.
      v = d.days > 100 ? data_txt(d, 9) : std::string();
    }
    // The head data of the protocols: the project's, else the user's.
    if (n == "pg_geodeta" || n == "geodeta_nr_upraw" || n == "pg_osrodek" || n == "pg_osrodek_w") {
      const naglowek_protokolu h = czytaj_naglowek_protokolu(opcje, {});
      v = n == "pg_geodeta" ? h.geodeta : n == "geodeta_nr_upraw" ? h.nr_upraw : h.osr;
      // The office with its "w" before it, nothing without one: no "... Kartograficznej w .".
      if (n == "pg_osrodek_w") v = h.osr.empty() ? std::string() : " w " + h.osr;
    }
    if (n == "numery_dzialek") v = s.numery_dzialek;
    // Any column of the second table can be reached this way: "nr_dz-2" reads nr_dz from trap2.
    // The length test keeps a bare "-2" from asking for a column without a name.
    if (konczy(n, "-2") && n.size() > 2) v = kol(s.trap2, n.substr(0, n.size() - 2));
    // The trailing ", " goes before sorting, so it does not reach the sort as part of the list.
    if (n == "nr_szkicu") v = sortuj_liczby_txt(bez_przecinka(kol(s.trap, "nr_szkicu")));
    if (n == "operaty_pkt") v = bez_przecinka(kol(s.trap, "operat"));
    if (n == "nr_szkicu_zest_alf") v = bez_przecinka(kol(s.trap3, "nr_szkicu"));
    if (n == "data_ust") {
      // The date in the second table's row has priority, and the project's option only fills in
      // for an empty one.
      v = kol(s.trap2, "data");
      if (v.empty()) {
        const auto d = opcje.czytaj(opc::rap_prot_ust_data);
        if (d.days > 100) v = data_txt(d, 9);
      }
    }
    if (zaczyna(n, "dane_")) v = dane(int_kol(s.trap, "id"), n.substr(5, 500));
    if (zaczyna(n, "dane2_")) {
      int64_t id2 = 0;
      // The first of these columns that exists decides, even when it holds no id for the row; the
      // next ones are then not tried.
      for (const char* c : {"idob", "id_obj", "id"})
        if (ma(s.trap2, c)) {
          id2 = int_kol(s.trap2, c);
          break;
        }
      v = dane(id2, n.substr(6, 500));
    }
    if (n == "wykonawca") v = opcje.czytaj(opc::wykonawca);
    if (n == "kierownik") v = opcje.czytaj(opc::kierownik);
    if (n == "sporzadzil") v = opcje.czytaj(opc::sporzadzajacy);
    if (n == "data") v = dzis();
    if (zaczyna(n, "wzde_")) v = wzde(n);
    return v;
  }

  // Splits at commas and trims each piece: "a, b" gives "a" and "b". An empty text gives one empty
  // element, and empty pieces are kept, so callers have to allow for them.
  static std::vector<std::string> linie_przecinki(std::string_view s) {
    std::vector<std::string> out;
    size_t a = 0;
    while (a <= s.size()) {
      size_t b = s.find(',', a);
      if (b == std::string_view::npos) b = s.size();
      out.push_back(obetnij_spacje(s.substr(a, b - a)));
      a = b + 1;
    }
    return out;
  }
};

}  // namespace

std::string wartosc_zmiennej(const kontekst& k, stan_raportu& s, std::string_view nazwa, const zrodla_zmiennych& z) {
  try {
    // Made anew for each variable, so nothing is carried from one to the next except through the
    // report state s and the tables it is given.
    resolver r{k, s, z};
    return r.wartosc(nazwa);
  } catch (const std::exception&) {
    // A report never stops on one field: what cannot be read prints as nothing.
    return {};
  }
}

}  // namespace dira
