/*
 * Fills the point table from an import, pairs its rows with the project's boundary points by
 * number and decides which rows count as changed. The order of calls is make_tab_gra,
 * dodaj_z_importu, dopasuj_punkty; kwalifikuj_punkty may follow with another threshold.
 * dopasuj_punkty loads the needed boundary points in one pass, then row by row writes the old
 * values and differences and calls ustaw_zmiana, which works from the table's columns alone. The
 * flags and the note in `uwagi` then drive kategoria_zmiany, while roznice compares the cells
 * afresh for display.
 */
#include "points/punkty_gra.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "points/punkty_import.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

using kit::mem::ftype;

bool logiczna(const kit::mem::table& tt, std::string_view pole) {
  const auto v = tt.get(pole);
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  return false;
}

// Keeps NULL apart from 0, so a missing coordinate is not taken for a real one.
std::optional<double> liczba(const kit::mem::table& tt, std::string_view pole) {
  if (tt.is_null(pole)) return std::nullopt;
  return tt.as_float(pole);
}

// Takes away one blank after a comma: "A, B, C" becomes "A,B,C". Of two blanks one stays, since
// the search goes on behind the comma.
std::string bez_odstepow_po_przecinku(std::string s) {
  for (size_t p = s.find(", "); p != std::string::npos; p = s.find(", ", p + 1)) s.erase(p + 1, 1);
  return s;
}

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The entries are views into `s`, which must outlive the result. Empty entries are kept: "" gives
// one empty entry, and "A," gives "A" and an empty one. Sorting makes the comparison independent
// of order; repeats stay, so "A,A" does not equal "A".
std::vector<std::string_view> lista(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t od = 0; od <= s.size();) {
    const size_t p = std::min(s.find(',', od), s.size());
    out.push_back(przytnij(s.substr(od, p - od)));
    od = p + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

/// Boundary points by number: the first of each number (by row id) and how many carry it.
struct punkt_rejestru {
  kit::db::record r;
  int ile = 0;
};

/// The codes of the survey points by number, for a boundary point that has none of its own.
struct kody_punktu {
  std::string spd, isd, stb, ozr;
};

// Finds project points by number during one matching run. wczytaj must come before punkt, which
// would otherwise find nothing; kody loads its own data on first use. The context is kept by
// reference and must outlive the object, and its Database must not be null.
class dopasowanie {
 public:
  explicit dopasowanie(const kontekst& k) : m_k(k), m_db(*k.Database) {}

  /// Reads the boundary points of the numbers the table lists, in one pass.
  void wczytaj(kit::mem::table& tt) {
    // The table's numbers go in first as empty slots, so the pass over the project keeps records
    // just for these. The loop moves the table's cursor, and the caller has to start again from
    // the first row.
    for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next())
      if (const std::string nr = tt.as_text("idpkt2"); !nr.empty()) m_punkty.emplace(nr, punkt_rejestru{});
    if (m_punkty.empty()) return;
    const std::string& id_pkt = kodek(m_k).nazwa(czlon_rej::id_punktu);
    auto kursor = m_db.fill_prepare("Obj", "(typ=?) order by id", {std::string(klasa_pkt_gr)}, "id,x,y,attr,links");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto a = kol_json(r, "Attr");
      const auto it = m_punkty.find(json_txt(id_pkt, wsk(a)));
      if (it == m_punkty.end()) continue;
      // Rows arrive by id, so the record kept is the one with the lowest id; later ones only raise
      // the count.
      if (it->second.ile++ == 0) it->second.r = r;
    }
  }

  const punkt_rejestru* punkt(const std::string& nr) const {
    // A slot with a count of 0 is a number the survey lists but the project lacks, so it gives
    // null too.
    const auto it = m_punkty.find(nr);
    return it == m_punkty.end() || it->second.ile == 0 ? nullptr : &it->second;
  }

  /// The survey point's codes of the number (read once for the whole table).
  const kody_punktu* kody(const std::string& nr) {
    if (!m_kody) {
      m_kody.emplace();
      auto kursor = m_db.fill_prepare("Obj", "(typ=?) order by id", {std::string(warstwa_punktow)}, "id,attr");
      kit::db::record r;
      while (kursor.fill_one(r)) {
        const auto a = kol_json(r, "Attr");
        const auto* d = wsk(a);
        m_kody->emplace(json_txt(czl::numer, d), kody_punktu{json_txt(czl::spd, d), json_txt(czl::isd, d), json_txt(czl::stb, d),
                                                          json_txt(czl::ozr, d)});
      }
    }
    const auto it = m_kody->find(nr);
    return it == m_kody->end() ? nullptr : &it->second;
  }

  const kontekst& k() const { return m_k; }

 private:
  const kontekst& m_k;
  kit::db::store& m_db;
  std::unordered_map<std::string, punkt_rejestru> m_punkty;
  std::optional<std::unordered_map<std::string, kody_punktu>> m_kody;  // first point of a number wins
};

/// The old values of a matched row (the row in edit state).
void ustaw_stare(dopasowanie& d, kit::mem::table& tt, const kit::db::record& bp) {
  const auto& k = d.k();
  const auto a = kol_json(bp, "Attr");
  const auto* attr = wsk(a);
  const auto x = tablica_obj(bp, "X"), y = tablica_obj(bp, "Y");
  tt.set("ido", bp.id);
  tt.set("idpkt1", json_txt(kodek(k).nazwa(czlon_rej::id_punktu), attr));
  // Without usable old coordinates neither the differences nor the deletion note are set here.
  if (x.size() >= 3 && y.size() >= 3 && x[1] == 0) {
    const double x1 = zaokraglij(x[2], 2), y1 = zaokraglij(y[2], 2);
    tt.set("x1", x1);
    tt.set("y1", y1);
    const auto x2 = liczba(tt, "x2"), y2 = liczba(tt, "y2");
    if (x2 && y2) {
      // Differences are old minus new: from x1 100.00, y1 200.04 to x2 100.03, y2 200.00, dx is
      // -0.03, dy 0.04 and dl 0.05.
      const double dx = x1 - *x2, dy = y1 - *y2;
      tt.set("dx", dx);
      tt.set("dy", dy);
      tt.set("dl", std::sqrt(dx * dx + dy * dy));
    } else {
      tt.set("uwagi", std::string(uwaga_do_usuniecia));
    }
  }
  const std::string nr = tt.as_text("idpkt1");
  const kody_punktu* kp = nullptr;
  bool kp_czytane = false;
  const auto kod = [&](std::string wlasny, std::string kody_punktu::*pole) {
    if (wlasny.empty()) {
      // The flag tells "not looked up yet" from "looked up, nothing found", so the lookup runs at
      // most once a row, and not at all when the boundary point has all four codes itself.
      if (!kp_czytane) kp = d.kody(nr), kp_czytane = true;
      if (kp) wlasny = kp->*pole;
    }
    return wlasny;
  };
  for (const auto& [kolumna, v] : {std::pair{"spd1", kod(pkt_spd_wl(k, attr), &kody_punktu::spd)},
                                   {"isd1", kod(pkt_isd_wl(k, attr), &kody_punktu::isd)},
                                   {"stb1", kod(pkt_stb_wl(k, attr), &kody_punktu::stb)},
                                   {"ozr1", kod(pkt_ozr_wl(k, attr), &kody_punktu::ozr)}})
    if (!v.empty()) tt.set(kolumna, v);
  const std::string operat = kodek(k).operat_punktu(bez_odstepow_po_przecinku(get_kerg(k, bp, true, false)), attr);
  if (!operat.empty()) tt.set("operat1", operat);
}

}  // namespace

void make_tab_gra(kit::mem::table& tt) {
  tt.close();
  tt.clear_definitions();
  tt.define({{"id", ftype::autoinc},      {"ido", ftype::int64},       {"idpkt1", ftype::text, 50},
             {"x1", ftype::float64},      {"y1", ftype::float64},      {"isd1", ftype::text, 1},
             {"spd1", ftype::text, 1},    {"stb1", ftype::text, 1},    {"operat1", ftype::memo},
             {"ozr1", ftype::text, 20},   {"idpkt2", ftype::text, 50}, {"x2", ftype::float64},
             {"y2", ftype::float64},      {"isd2", ftype::text, 1},    {"spd2", ftype::text, 1},
             {"stb2", ftype::text, 1},    {"operat2", ftype::memo},    {"ozr2", ftype::text, 20},
             {"dx", ftype::float64},      {"dy", ftype::float64},      {"dl", ftype::float64},
             {"uwagi", ftype::text, 100}, {"jest", ftype::boolean},    {"dod", ftype::memo},
             {"zmiana_tylko_kerg", ftype::boolean}},
            {{.name = "", .fields = "id", .unique = true, .primary = true}});
  tt.create();
}

void dodaj_z_importu(kit::mem::table& tt, kit::mem::table& imp) {
  const auto kol = [&imp](const char* n) { return imp.find_field(n) >= 0; };
  // An absent column and a NULL cell both leave the target unset, which for codes and documents
  // the qualification reads as "not given by the survey".
  const auto tekst = [&](const char* n, const char* do_) {
    if (kol(n) && !imp.is_null(n)) tt.set(do_, imp.as_text(n));
  };
  for (bool ok = imp.first(); ok && !imp.eof(); ok = imp.next()) {
    tt.append();
    tekst("numer", "idpkt2");
    if (kol("x") && kol("y") && !imp.is_null("x") && !imp.is_null("y")) {
      tt.set("x2", imp.as_float("x"));
      tt.set("y2", imp.as_float("y"));
    }
    tekst("SPD", "spd2");
    tekst("ISD", "isd2");
    tekst("STB", "stb2");
    tekst("OZR", "ozr2");
    tekst("Operat", "operat2");
    tekst("Dodatkowe_inf", "dod");
    tt.post();
  }
}

wynik_dopasowania dopasuj_punkty(const kontekst& k, kit::mem::table& tt, int prog_cm) {
  wynik_dopasowania w;
  if (!k.Database) return w;
  // Back to FULL on every way out of the pass.
  std::optional<kit::db::sync_guard> szybko;
  if (k.lokalnie) szybko.emplace(*k.Database);
  dopasowanie d(k);
  d.wczytaj(tt);
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    const std::string nr = tt.as_text("idpkt2");
    if (nr.empty()) continue;
    tt.edit();
    if (const auto* p = d.punkt(nr)) {
      // Must come before ustaw_zmiana, which reads the dl, codes and documents written here.
      ustaw_stare(d, tt, p->r);
      if (p->ile > 1) {
        if (std::find(w.niejednoznaczne.begin(), w.niejednoznaczne.end(), nr) == w.niejednoznaczne.end())
          w.niejednoznaczne.push_back(nr);
        // A deletion note set by ustaw_stare wins over the ambiguity note, since kategoria_zmiany
        // recognises a deletion by that text.
        if (tt.as_text("uwagi").empty()) tt.set("uwagi", std::string(uwaga_niejednoznaczny));
      }
      ustaw_zmiana(tt, prog_cm);
      ++w.dopasowane;
      if (tt.as_text("uwagi") == uwaga_do_usuniecia) ++w.do_usuniecia;
    } else if ((tt.is_null("x1") || tt.is_null("y1")) && !tt.is_null("x2") && !tt.is_null("y2")) {
      // New means a full new position and no old one; an unmatched row without a full new position
      // is posted as it was.
      tt.set("jest", true);
      tt.set("uwagi", std::string(uwaga_nowy));
      ++w.nowe;
    }
    if (!tt.post()) {
      tt.cancel();
      return w;
    }
  }
  tt.first();
  w.ok = true;
  return w;
}

void ustaw_zmiana(kit::mem::table& tt, int prog_cm) {
  bool jest = false;
  // Compared in whole centimetres: with a threshold of 5, a dl of 0.054 rounds to 5 and does not
  // count, 0.06 does. llround is needed because products such as 0.29 * 100 fall just below the
  // whole number.
  if (const auto dl = liczba(tt, "dl"); dl && *dl > 0 && std::llround(zaokraglij(*dl, 2) * 100) > prog_cm) jest = true;
  for (const auto& [nowa, stara] : {std::pair{"spd2", "spd1"}, {"isd2", "isd1"}, {"stb2", "stb1"}, {"ozr2", "ozr1"}})
    if (const std::string v = tt.as_text(nowa); !v.empty() && v != tt.as_text(stara)) jest = true;
  // A row without a new position must be flagged, or kategoria_zmiany would return before it looks
  // at the deletion note.
  if (tt.is_null("x2") || tt.is_null("y2")) jest = true;
  // Decided anew each time: a row requalified after an edit or a new threshold.
  bool tylko_kerg = false;
  if (const std::string o2 = tt.as_text("operat2"); !o2.empty() && operaty_rozne(tt.as_text("operat1"), o2)) {
    // Must be read before `jest` is raised: it records that nothing but the documents differs.
    tylko_kerg = !jest;
    jest = true;
  }
  tt.set("jest", jest);
  tt.set("zmiana_tylko_kerg", tylko_kerg);
}

bool kwalifikuj_punkty(kit::mem::table& tt, int prog_cm) {
  kit::mem::controls_off b(tt);
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    tt.edit();
    ustaw_zmiana(tt, prog_cm);
    if (!tt.post()) {
      tt.cancel();
      return false;
    }
  }
  tt.first();
  return true;
}

std::string_view kategoria_zmiany(const kit::mem::table& tt, bool operat_kwalifikuje) {
  // The order of the tests decides: an unflagged row is unchanged whatever its note says, and the
  // deletion and new-point notes go before the documents-only rule. A row with the ambiguity note
  // falls through to the last two returns.
  if (!logiczna(tt, "jest")) return kategorie_pkt[0];
  const std::string uwagi = tt.as_text("uwagi");
  if (uwagi == uwaga_do_usuniecia) return kategorie_pkt[3];
  if (uwagi == uwaga_nowy) return kategorie_pkt[2];
  if (logiczna(tt, "zmiana_tylko_kerg") && !operat_kwalifikuje) return kategorie_pkt[0];
  return kategorie_pkt[1];
}

bool operaty_rozne(std::string_view a, std::string_view b) { return lista(a) != lista(b); }

roznice_punktu roznice(const kit::mem::table& tt, int wiersz) {
  // Cells are read by row number, so the row asked for need not be the current one.
  const auto wartosc = [&](const char* pole) { return tt.cell(wiersz, tt.find_field(pole)); };
  const auto liczba_w = [&](const char* pole) -> std::optional<double> {
    const auto v = wartosc(pole);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    return std::nullopt;
  };
  const auto tekst = [&](const char* pole) {
    const auto v = wartosc(pole);
    const auto* t = std::get_if<std::string>(&v);
    return t ? *t : std::string();
  };
  roznice_punktu r;
  const auto wsp = [&](const char* s, const char* n) {
    const auto a = liczba_w(s), b = liczba_w(n);
    // Finer than the qualification: x2 100.004 against x1 100.00 shows as different, though a dl
    // of 0.004 rounds to 0 and does not flag the row.
    return a && b && std::abs(*a - *b) > 0.001;
  };
  r.x = wsp("x1", "x2");
  r.y = wsp("y1", "y2");
  // A code the survey does not give is no difference (as in the qualification).
  const auto txt = [&](const char* s, const char* n) { return !tekst(n).empty() && tekst(s) != tekst(n); };
  r.spd = txt("spd1", "spd2");
  r.isd = txt("isd1", "isd2");
  r.stb = txt("stb1", "stb2");
  r.ozr = txt("ozr1", "ozr2");
  const std::string o1 = tekst("operat1"), o2 = tekst("operat2");
  r.operat = o1 != o2 && !o2.empty() && operaty_rozne(o1, o2);
  return r;
}

// rec_no counts from 1, the other overload from 0.
roznice_punktu roznice(const kit::mem::table& tt) { return roznice(tt, tt.rec_no() - 1); }

}  // namespace dira
