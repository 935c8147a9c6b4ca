/*
 * Turns a text of symbol definitions into rows of "Obj" that draw a symbol at each point of an
 * object. symbole_wczytaj makes a table from the text, with a line part (wkt) and a polygon part
 * (wktp) per code. symbol_wkt_generuj finds the code there, reads the object and lets the
 * generator turn, shift and store the shapes. Coordinates travel as parallel X and Y arrays in
 * which a marker and a kind number precede the points, so readers and writers must keep to the
 * same layout.
 */
#include "map/symbole_wkt.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/aliasy_symboli.h"
#include "model/geometria_obj.h"
#include "model/srv_rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

// Stands in the coordinate arrays where no coordinate is; the number after it gives the kind. Here
// {M, 2} opens a line, {M, 1} a ring, and {M, 9} parts two lines within one row.
constexpr double M = 1e20;


void uklad_tabeli(kit::mem::table& t) {
  t.close();
  t.define({{"kod", kit::mem::ftype::text, 30}, {"wkt", kit::mem::ftype::memo}, {"wktp", kit::mem::ftype::memo}},
           {{"kod", "kod"}});
  t.create();
}

void dopisz(kit::mem::table& t, const std::string& kod, const std::string& wkt, const std::string& wktp) {
  t.append();
  t.set("kod", kod);
  t.set("wkt", wkt);
  t.set("wktp", wktp);
  t.post();
}

/// One line of the text: cut at CR, then at LF.
std::string linia(std::string& tekst) {
  // Handles CR LF, lone CR and lone LF. With "a\nb\rc" the cut at CR yields "a\nb"; "a" is
  // returned and "b\rc" remains for the next call.
  std::string l = wytnij_token(tekst, '\r');
  if (const auto lf = l.find('\n'); lf != std::string::npos) {
    // A text with bare LF line ends: the rest goes back in front.
    tekst = l.substr(lf + 1) + (tekst.empty() ? "" : "\r" + tekst);
    l.resize(lf);
  } else if (!tekst.empty() && tekst.front() == '\n') {
    tekst.erase(0, 1);
  }
  return l;
}

/// The longest leading decimal number of a text; 0 when there is none.
double liczba(std::string_view s) {
  const size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  s.remove_prefix(i);
  double v = 0;
  bool minus = false;
  if (!s.empty() && s[0] == '-') {
    minus = true;
    s.remove_prefix(1);
  }
  // from_chars ignores the locale, so the decimal sign is a point, and it stops at the first
  // character that does not fit: "12.5x" gives 12.5.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  return r.ec == std::errc() ? (minus ? -v : v) : 0;
}

// One step of a parsed line list: either an offset from the object's point or, with separator set,
// a break between two lines.
struct przes {
  double dx = 0, dy = 0;  ///< along X (northing) and Y (easting)
  bool separator = false;
};

/// The offsets of one vertex list, as the first number (easting) and second (northing) read.
void wierzcholki(std::string lista, std::vector<przes>& out) {
  // The text has easting first while przes has northing first, so the two change places: "1.5 2,3
  // 4" gives {2, 1.5} and {4, 3}.
  while (!lista.empty()) {
    const double e = liczba(wytnij_token(lista, ' '));
    const double n = liczba(wytnij_token(lista, ','));
    out.push_back({n, e, false});
  }
}

/// Drops the text before a group's vertex list; "POLYGON ((" opens with two brackets.
void przed_grupa(std::string& t) {
  // A text with no further bracket is used up here, which ends the callers' loops.
  wytnij_token(t, '(');
  while (!t.empty() && t.front() == '(') t.erase(0, 1);
}

struct obiekt_symbolu {
  int64_t id = 0;
  std::string kod;
  kit::value kolor;
  double angle = 0;
  std::vector<double> x, y;
};

// Draws one symbol for one object, adding a row for each figure and counting the rows that were
// stored. It holds the store and the object by reference, so both must outlive it.
class generator {
 public:
  generator(kit::db::store& db, const obiekt_symbolu& o, std::string typ) : m_db(db), m_o(o), m_typ(std::move(typ)) {}

  void linie(const std::string& wkt) {
    std::vector<przes> lista;
    bool sparsowana = false;
    // Points sit at indexes 2, 5, 8 and so on, with a marker and a kind number between them. The
    // shorter array sets the limit.
    for (size_t i = 2; i < m_o.x.size() && i < m_o.y.size(); i += 3) {
      std::vector<double> x{M, 2}, y{M, 2};
      if (!sparsowana) {
        // Parsed for the first point only; the further points replay the list.
        std::string t = wkt;
        while (!t.empty()) {
          przed_grupa(t);
          wierzcholki(wytnij_token(t, ')'), lista);
          // Six characters or more mean that another group follows, as in ",(0 0,1 1)". A
          // remaining ")" is too short, so no separator is left at the end.
          if (t.size() >= 6) lista.push_back({0, 0, true});
        }
        sparsowana = true;
      }
      for (const auto& p : lista) {
        if (p.separator) {
          x.insert(x.end(), {M, 9});
          y.insert(y.end(), {M, 9});
        } else {
          polozenie(i, p, x, y);
        }
      }
      // All lines of the symbol at one point share a single row, unlike polygons, where each ring
      // gets a row of its own.
      zapisz(x, y);
    }
  }

  void poligony(const std::string& wktp) {
    for (size_t i = 2; i < m_o.x.size() && i < m_o.y.size(); i += 3) {
      std::string t = wktp;
      while (!t.empty()) {
        std::vector<double> x{M, 1}, y{M, 1};
        przed_grupa(t);
        std::vector<przes> pierscien;
        wierzcholki(wytnij_token(t, ')'), pierscien);
        if (pierscien.empty()) continue;  // the closing ")" of a "((" text is no ring
        for (const auto& p : pierscien) polozenie(i, p, x, y);
        zapisz(x, y);
      }
    }
  }

  /// The first (at most four) points joined pairwise.
  void supp_polacz() {
    std::vector<std::pair<double, double>> p;
    for (size_t i = 2; i < m_o.x.size() && i < m_o.y.size() && p.size() < 4; i += 3) p.emplace_back(m_o.x[i], m_o.y[i]);
    // Indexed by the number of points: none or one gives nothing, two give 1 segment, three give 3
    // and four give all 6.
    static const std::vector<std::pair<int, int>> pary[5] = {
        {}, {}, {{0, 1}}, {{0, 1}, {0, 2}, {2, 1}}, {{0, 1}, {0, 2}, {0, 3}, {2, 1}, {3, 1}, {2, 3}}};
    for (auto [a, b] : pary[p.size()]) symbol_odcinek(p[a], p[b]);
  }

  int dodane() const { return m_dodane; }

 private:
  void polozenie(size_t i, const przes& p, std::vector<double>& x, std::vector<double>& y) const {
    double dx = p.dx, dy = p.dy;
    // Turned about the symbol's origin before the shift to the point; turning afterwards would
    // swing the symbol around the map's origin.
    if (m_o.angle != 0) obroc_wektor(dx, dy, m_o.angle);
    x.push_back(m_o.x[i] + dx);
    y.push_back(m_o.y[i] + dy);
  }
  static void obroc_wektor(double& dx, double& dy, double a) {
    // The angle is in radians and turns north towards east: with a quarter turn {1, 0} becomes {0,
    // 1}.
    const double c = std::cos(a), s = std::sin(a);
    const double nx = dx * c - dy * s, ny = dx * s + dy * c;
    dx = nx;
    dy = ny;
  }
  void symbol_odcinek(std::pair<double, double> a, std::pair<double, double> b) {
    zapisz({M, 2, a.first, b.first}, {M, 2, a.second, b.second});
  }
  void zapisz(const std::vector<double>& x, const std::vector<double>& y) {
    auto r = m_db.new_record("Obj");
    r["Typ"] = m_typ;
    r["Kod"] = m_o.kod;
    r["Kolor"] = m_o.kolor;
    // Ties the new row to the object it was drawn for.
    r["Redakcja"] = m_o.id;
    r["Visible"] = true;
    ustaw_tablice_obj(r, "X", x);
    ustaw_tablice_obj(r, "Y", y);
    // A row the store refuses is left out of the count, and the drawing goes on.
    if (m_db.add("Obj", r) > 0) ++m_dodane;
  }

  kit::db::store& m_db;
  const obiekt_symbolu& m_o;
  std::string m_typ;
  int m_dodane = 0;
};

}  // namespace

wynik_serwera<std::string> definicje_symboli_serwera(kit::db::rest_client* srv) {
  // Only a failed request is passed on as an error. A missing record, Opc or symb gives an empty
  // text.
  auto wynik = srv_rek_pobierz(srv, "dane1", 0, "(user=1) and (typ='opc')");
  if (!wynik) return std::unexpected(wynik.error());
  auto& rek = *wynik;
  if (!rek) return std::string();
  const auto opc = rek->root().find("Opc");
  if (!opc) return {};
  if (opc->type() == kit::json::kind::object) {
    const auto s = opc->find("symb");
    return s ? s->str().value_or(std::string()) : std::string();
  }
  // Opc stored as JSON text.
  auto d = kit::json::doc::parse(opc->str().value_or(std::string()));
  if (!d || d->root().type() != kit::json::kind::object) return {};
  const auto s = d->root().find("symb");
  return s ? s->str().value_or(std::string()) : std::string();
}

void symbole_wczytaj(kit::mem::table& tabela, std::string_view tekst_wej, const kodek_obj& schemat) {
  // The definitions are first gathered under their own codes, because the aliases below look them
  // up by the old code before anything goes into tabela.
  kit::mem::table surowa;
  uklad_tabeli(surowa);
  uklad_tabeli(tabela);
  std::string tekst(tekst_wej);
  while (!tekst.empty()) {
    // The three calls run in the order written, so each record takes three lines; lines missing at
    // the end come back empty.
    const std::string kod = linia(tekst), wkt = linia(tekst), wktp = linia(tekst);
    dopisz(surowa, kod, wkt, wktp);
    if (const auto p = kod.find('_'); p != std::string::npos) {
      const std::string reszta = kod.substr(p + 1);
      // A code whose part after the first "_" ends in a or b is stored a second time with a zero
      // put in: "X_1a" is also found as "X_01a".
      if (!reszta.empty() && (reszta.back() == 'a' || reszta.back() == 'b'))
        dopisz(surowa, kod.substr(0, p) + "_0" + reszta, wkt, wktp);
    }
  }
  // Indexes are off while rows are added and rebuilt once at the end; the "kod" index is then
  // chosen for the caller's locate.
  tabela.disable_indexes();
  if (schemat.cechy().aliasy_symboli) {
    // One old code may serve several new ones, each getting a copy of the shapes. In this schema a
    // code without an alias does not reach tabela.
    for (const auto& a : aliasy_symboli_2021()) {
      if (!surowa.locate("kod", {kit::value(std::string(a.kod_2015))})) continue;
      const std::string wkt = surowa.as_text("wkt"), wktp = surowa.as_text("wktp");
      for (const auto k : a.kody_2021) dopisz(tabela, std::string(k), wkt, wktp);
    }
  } else {
    for (bool ok = surowa.first(); ok; ok = surowa.next())
      dopisz(tabela, surowa.as_text("kod"), surowa.as_text("wkt"), surowa.as_text("wktp"));
  }
  tabela.update_indexes();
  tabela.enable_indexes();
  tabela.set_index_name("kod");
}

int symbol_wkt_generuj(const kontekst& k, int64_t id, const std::string& kod, std::string_view tekst) {
  auto* db = k.Database;
  if (!db) return 0;
  kit::mem::table symbole;
  symbole_wczytaj(symbole, tekst, kodek(k));
  if (!symbole.locate("kod", {kit::value(kod)})) return 0;
  const std::string wkt = symbole.as_text("wkt"), wktp = symbole.as_text("wktp");

  const auto r = db->retrieve("Obj", "id=?", {id}, "id,kod,angle,kolor,x,y");
  if (!r) return 0;
  obiekt_symbolu o{r->id, var_txt((*r)["Kod"]), (*r)["Kolor"], var_float((*r)["Angle"]), tablica_obj(*r, "X"),
                   tablica_obj(*r, "Y")};
  // Goes on only with at least one point (three elements) and the kind number 0 in the header;
  // other objects get no symbol.
  if (o.x.size() < 3 || o.x[1] != 0.0) return 0;

  // The class of the new rows follows from the code asked for, while their Kod is copied from the
  // object.
  generator g(*db, o, klasa_redakcji(kod));
  // The joining lines are added to the symbol's own shapes and do not replace them.
  if (kod == "SUPP" && o.x.size() >= 4) g.supp_polacz();
  if (!wkt.empty()) g.linie(wkt);
  if (!wktp.empty()) g.poligony(wktp);
  return g.dodane();
}

}  // namespace dira
