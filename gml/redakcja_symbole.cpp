// The symbol table of the redaction and the placement of its symbols at point objects.

#include "gml/redakcja_symbole.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/konwersje.h"
#include "gml/redakcja_wspolne.h"
#include "kit/json/doc.h"
#include "model/aliasy_symboli.h"
#include "model/geometria_obj.h"

namespace dira {

void tabela_symboli::dodaj(symbol_red s) {
  // The size before the append is the index of the new row, so this must precede push_back, which
  // also moves the code away. For a repeated code the first row stays the one found.
  m_indeks.try_emplace(s.kod, m_wiersze.size());
  m_wiersze.push_back(std::move(s));
}

const symbol_red* tabela_symboli::znajdz(std::string_view kod) const {
  const auto it = m_indeks.find(std::string(kod));
  return it == m_indeks.end() ? nullptr : &m_wiersze[it->second];
}

namespace {

/// The line before the first line break (CR LF, or a lone LF); the text keeps what follows.
std::string wytnij_linie(std::string_view& t) {
  const auto k = t.find_first_of("\r\n");
  if (k == std::string_view::npos) {
    std::string l(t);
    t = {};
    return l;
  }
  std::string l(t.substr(0, k));
  // CR LF is removed as one break; taken singly, it would yield an extra empty line and shift the
  // three-line records.
  t.remove_prefix(k + (t.substr(k, 2) == "\r\n" ? 2 : 1));
  return l;
}


std::optional<double> liczba_txt(std::string_view& t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  double v = 0;
  const auto [k, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // On failure the number text stays in place; on success t moves past it, so a second call reads
  // the next number.
  if (ec != std::errc{}) return std::nullopt;
  t.remove_prefix(static_cast<size_t>(k - t.data()));
  return v;
}

}  // namespace

tabela_symboli wczytaj_symbole(std::string_view tekst, const kodek_obj& schemat) {
  tabela_symboli surowa;
  while (!tekst.empty()) {
    symbol_red s;
    s.kod = wytnij_linie(tekst);
    s.wkt = wytnij_linie(tekst);
    s.wktp = wytnij_linie(tekst);
    // A code whose part after the first underscore ends in "a" or "b" is also entered with a zero:
    // "X_1a" gives "X_01a" too. A code without an underscore gets no second entry.
    const auto k = s.kod.find('_');
    const std::string reszta = k == std::string::npos ? std::string() : s.kod.substr(k + 1);
    std::optional<symbol_red> druga;
    if (reszta.ends_with('a') || reszta.ends_with('b'))
      druga = symbol_red{s.kod.substr(0, k) + "_0" + reszta, s.wkt, s.wktp};
    surowa.dodaj(std::move(s));
    if (druga) surowa.dodaj(std::move(*druga));
  }
  if (!schemat.cechy().aliasy_symboli) return surowa;
  tabela_symboli t;
  // The table is rebuilt under the 2021 codes: one 2015 symbol may serve several of them, and a
  // symbol without an alias is left out.
  for (const auto& a : aliasy_symboli_2021()) {
    const auto* s = surowa.znajdz(a.kod_2015);
    if (!s) continue;
    for (auto kod : a.kody_2021) t.dodaj({std::string(kod), s->wkt, s->wktp});
  }
  return t;
}

std::string symbole_z_opc(const std::optional<kit::json::node>& opc) {
  if (!opc) return {};
  const auto m = opc->find("symb");
  if (!m) return {};
  return m->str().value_or(std::string());
}

// Splits the text into bracketed groups of "easting northing" pairs, stored swapped as x northing,
// y easting. "((1 2,3 4),(5 6,7 8))" gives the groups (2,1), (4,3) and (6,5), (8,7). A missing
// closing bracket ends the group at the end of the text, and a pair without two readable numbers
// is skipped.
std::vector<grupa_symbolu> grupy_symbolu(std::string_view t) {
  std::vector<grupa_symbolu> grupy;
  size_t poz = 0;
  for (;;) {
    size_t p = t.find('(', poz);
    if (p == std::string_view::npos) break;
    while (p < t.size() && t[p] == '(') ++p;  // a MULTI… text opens with two
    const size_t z = t.find(')', p);
    const size_t koniec = z == std::string_view::npos ? t.size() : z;
    std::string_view wnetrze = t.substr(p, koniec - p);
    grupa_symbolu g;
    while (!wnetrze.empty()) {
      const auto przecinek = wnetrze.find(',');
      std::string_view para = wnetrze.substr(0, przecinek);
      wnetrze = przecinek == std::string_view::npos ? std::string_view() : wnetrze.substr(przecinek + 1);
      const auto e = liczba_txt(para);
      const auto n = e ? liczba_txt(para) : std::nullopt;
      if (e && n) g.punkty.push_back({*n, *e});
    }
    poz = z == std::string_view::npos ? t.size() : z + 1;
    // At least 6 characters left suggest that another group follows. In the example above 11
    // remain after the first group, so it is set, and 1 after the second, so it is not.
    g.separator = t.size() - poz >= 6;
    grupy.push_back(std::move(g));
  }
  return grupy;
}

namespace red {

namespace {

/// Draws the symbols of one source object.
class symbole_obiektu {
 public:
  symbole_obiektu(kontekst& k, const kit::db::record& z, std::vector<double> x, std::vector<double> y)
      : m_k(k), m_z(z), m_x(std::move(x)), m_y(std::move(y)), m_tag(liczba(z, "Tag")) {
    const double kat = var_float(z["Angle"]);
    m_cos = std::cos(kat);
    m_sin = std::sin(kat);
    m_obrot = kat != 0;
    // Each point takes three values, two markers and the coordinate, so coordinates sit at 2, 5, 8
    // and so on.
    for (size_t i = 2; i < m_x.size(); i += 3) m_punkty.push_back({m_x[i], m_y[i]});
  }

  /// Straight lines between the first four points of a multi-point object.
  void linie_multipunktu() {
    const auto& P = m_punkty;
    // Indexed by the number of points, capped at 4: none or one draws nothing, two give 1 line,
    // three give 3, four or more give 6. Points after the fourth are not joined.
    static const std::vector<std::pair<int, int>> pary[] = {
        {}, {}, {{0, 1}}, {{0, 1}, {0, 2}, {2, 1}}, {{0, 1}, {0, 2}, {0, 3}, {2, 1}, {3, 1}, {2, 3}}};
    for (const auto& [a, b] : pary[std::min<size_t>(P.size(), 4)]) {
      auto r = nowy();
      ustaw_tablice_obj(r, "X", {1e20, 2, P[a].x, P[b].x});
      ustaw_tablice_obj(r, "Y", {1e20, 2, P[a].y, P[b].y});
      m_k.dodaj(r);
    }
  }

  /// One line object per point: every group of the outline a part.
  void obrys(const std::vector<grupa_symbolu>& grupy) {
    for (const auto& p : m_punkty) {
      auto r = nowy();
      std::vector<double> x = {1e20, 2}, y = {1e20, 2};
      bool czesc = false;  // the current part has points
      bool oddziel = false;
      for (const auto& g : grupy) {
        if (g.punkty.empty()) continue;
        // The flag belongs to the previous group with points. Without it, the next group simply
        // continues the current part.
        if (czesc && oddziel) {
          x.insert(x.end(), {1e20, 9});
          y.insert(y.end(), {1e20, 9});
        }
        for (const auto& o : g.punkty) dopisz(x, y, p, o);
        czesc = true;
        oddziel = g.separator;
      }
      // The groups are the same for every point, so if none has points there is nothing to draw
      // for the others either.
      if (!czesc) return;
      ustaw_tablice_obj(r, "X", x);
      ustaw_tablice_obj(r, "Y", y);
      kotwica(r, p);
      m_k.dodaj(r);
    }
  }

  /// One polygon object per group and point.
  void pierscienie(const std::vector<grupa_symbolu>& grupy) {
    for (const auto& p : m_punkty)
      for (const auto& g : grupy) {
        if (g.punkty.empty()) continue;
        auto r = nowy();
        std::vector<double> x = {1e20, 1}, y = {1e20, 1};
        for (const auto& o : g.punkty) dopisz(x, y, p, o);
        ustaw_tablice_obj(r, "X", x);
        ustaw_tablice_obj(r, "Y", y);
        kotwica(r, p);
        m_k.dodaj(r);
      }
  }

 private:
  kit::db::record nowy() {
    const std::string kod = tekst(m_z, "Kod");
    auto r = m_k.nowy(kod);
    r["Kod"] = kod;
    r["Kolor"] = m_z["Kolor"];
    // A point drawn for another object (its Tag) hands that object to the first symbol part;
    // the further parts belong to the point itself.
    if (m_tag >= 1) {
      // Clearing m_tag makes this happen once per source. A point with id 50 and Tag 12 gives its
      // first drawing Redakcja 12 and the others 50.
      r["Redakcja"] = m_tag;
      m_tag = 0;
    } else {
      r["Redakcja"] = m_z.id;
    }
    return r;
  }

  void dopisz(std::vector<double>& x, std::vector<double>& y, TPoint_d p, przesuniecie o) const {
    double a = o.x, b = o.y;
    if (m_obrot) {
      // Turns the offset from x towards y before it is added to the point. With angle pi/2, offset
      // (1, 0) becomes (0, 1), and at point (10, 20) it lands on (10, 21). Both results are
      // computed before a and b are overwritten, since each needs the two old values.
      const double a2 = a * m_cos - b * m_sin, b2 = a * m_sin + b * m_cos;
      a = a2;
      b = b2;
    }
    x.push_back(a + p.x);
    y.push_back(b + p.y);
  }

  static void kotwica(kit::db::record& r, TPoint_d p) {
    ustaw_tablice_obj(r, "Xp", punkt(p.x));
    ustaw_tablice_obj(r, "Yp", punkt(p.y));
  }

  kontekst& m_k;
  // A reference: the source record must stay alive and unchanged while its symbols are drawn.
  const kit::db::record& m_z;
  std::vector<double> m_x, m_y;
  std::vector<TPoint_d> m_punkty;
  int64_t m_tag;
  double m_cos = 1, m_sin = 0;
  bool m_obrot = false;
};

}  // namespace

void wstaw_symbole(kontekst& k) {
  const tabela_symboli tabela =
      wczytaj_symbole(k.u.definicje_symboli ? k.u.definicje_symboli() : std::string(), *k.u.schemat);

  // One row per code, so that each code is looked up and placed in one go. Marks are not tested
  // here, so a code may turn out to have no objects left to draw.
  std::string sql = "select min(id) as id, kod from Obj where ";
  kit::db::params p;
  if (k.u.ob_id >= 1) {
    sql += "(id=?) and ";
    p.push_back(k.u.ob_id);
  }
  sql += "(visible=1) and (typ<>?)";
  p.emplace_back(std::string("Punkty"));
  if (!k.u.kod_do_redakcji.empty()) {
    sql += " and (kod=?) ";
    p.push_back(k.u.kod_do_redakcji);
  }
  sql += " group by kod order by kod";
  const auto kody = k.db.execute_list(sql, p);
  if (!kody) {
    k.ok = false;
    return;
  }
  const int ile = static_cast<int>(kody->rows.size());
  if (k.u.postep) k.u.postep(0, ile - 1);

  // The parsed outline of the last code: the code's other objects reuse it.
  std::string kod_obrysu;
  std::vector<grupa_symbolu> obrys;

  for (int i = 0; i < ile; ++i) {
    if (k.u.postep) k.u.postep(i, ile - 1);
    const std::string kod = var_txt(kody->rows[i].at(1));
    const symbol_red* s = tabela.znajdz(kod);
    if (!s) continue;
    std::string warunek =
        "(kod=?) and (visible=1) and (redakcja is null) and (typ<>?) and (typ<>?) and (typ<>?) and (typ<>?) and "
        "(typ<>?)";
    kit::db::params pk = {kod, std::string("BDZ_ObiektZwiazanyZKomunikacja"), std::string("BDZ_BudowlaSportowa"),
                          std::string("GES_PrzewodElektroenergetyczny"), std::string("Punkty"),
                          std::string("GES_PrzewodTelekomunikacyjny")};
    if (kod == "SUSM06" || kod == "SUSM05_01") {
      warunek += " and (typ<>?)";
      pk.emplace_back(std::string("GES_SlupIMaszt"));
    }
    const auto pierscienie = grupy_symbolu(s->wktp);
    // The false switches off the single-object filter: ob_id only chose the code, and every
    // unredacted object of it is taken.
    for (const auto& z : k.czytaj(warunek, pk, "id,kod,angle,kolor,x,y,tag", false)) {
      auto x = tablica_obj(z, "X"), y = tablica_obj(z, "Y");
      // Only point objects pass: type marker 0, at least one coordinate, and X and Y of equal
      // length.
      if (x.size() < 3 || y.size() != x.size() || x[1] != 0) continue;
      // Must be taken before x is moved into the drawing object.
      const bool wiele = x.size() >= 4;
      symbole_obiektu so(k, z, std::move(x), std::move(y));
      if (kod == "SUPP" && wiele) so.linie_multipunktu();
      if (!s->wkt.empty()) {
        if (kod_obrysu != kod) {
          obrys = grupy_symbolu(s->wkt);
          kod_obrysu = kod;
        }
        so.obrys(obrys);
      }
      if (!s->wktp.empty()) so.pierscienie(pierscienie);
    }
    // The queue goes out before the statement below, which marks whatever of this code is still
    // null, including objects left out by type or shape. Codes without a symbol never get here and
    // keep their null marks.
    if (!k.wyslij()) return;
    if (!k.db.execute("update Obj set Redakcja=0 where (Kod=?) and (Visible=1) and (Redakcja is null)", {kod})) {
      k.ok = false;
      return;
    }
  }
}

}  // namespace red

}  // namespace dira
