/*
 * Fills the tables of a boundary acceptance protocol: trap2 holds the main parcels, trap the
 * parcels listed for them, tied by trap.glowna. protokol_przyj_granic picks main parcels by scope,
 * appends rows with glowna 0 and has bieg::rozlicz complete them and stamp their main parcel, so
 * one parcel's rows must be settled before the next one's are added. In the boundary point scope
 * the rows come from shared points, which are then put in outline order, turned into sentences
 * and, on request, gathered under the first main parcel. The remaining functions read and store
 * the options and handle the point lists, where "," separates points and "|" separates runs.
 */
#include "reports/protokol_przyj.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mem_json.h"
#include "common/sql_mem.h"
#include "kit/gis/layer.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/czlony_wlasne.h"
#include "model/dokumenty.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/kw.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"
#include "reports/dzialki_protokolu.h"
#include "reports/opcje_wpisy.h"
#include "reports/protokol_ust.h"

namespace dira {

namespace {

using kit::mem::ftype;

// ---------------------------------------------------------------- the parcel rows

void dodaj_kolumny(kit::mem::table& t) {
  // Columns are added only where missing, so this can run on a table that the parcel query has
  // already shaped.
  const std::pair<const char*, ftype> kolumny[] = {
      {"glowna", ftype::int64}, {"kw", ftype::memo},     {"operat", ftype::memo}, {"jr", ftype::text},
      {"jrg2", ftype::text},    {"obreb", ftype::text},  {"pow_ew", ftype::text}, {"nr_dz", ftype::text},
      {"pkt", ftype::memo},     {"jest", ftype::int32},  {"idd_all", ftype::memo}, {"suma_pow_ew", ftype::float64},
      {"opis_granic", ftype::memo}, {"dz_do_opisu", ftype::memo}, {"pkt_druk", ftype::memo}};
  for (auto [n, typ] : kolumny)
    if (t.find_field(n) < 0) t.add_field({n, typ, 0});
  for (t.first(); !t.eof(); t.next()) {
    t.edit();
    // Zero marks a row as not yet settled; rozlicz takes up just those rows.
    t.set("glowna", int64_t{0});
    t.post();
  }
}

// The layout is obtained by running the real parcel query for one row and then emptying the table,
// so it follows the query when that changes. False means the query failed.
bool pusta_tabela(const kontekst& k, kit::mem::table& t) {
  if (!wybierz_dzialki_protokolu(k, t, "where (typ='EGB_DzialkaEwidencyjna') limit 1")) return false;
  t.empty();
  dodaj_kolumny(t);
  return true;
}

bool jest_w(const std::vector<int64_t>& v, int64_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// The field may arrive as an integer or as a double. Any other type gives 0, which the parcel
// index passes over as no object.
int64_t id_ksztaltu(const kit::gis::shape& sh) {
  const kit::value v = sh.get_field("id_obj");
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

/// A place on the map as boundary points are compared (to the centimetre).
using klucz_pkt = std::pair<long long, long long>;
// Whole centimetres as integers, so that places can be map keys and compare exactly: 5.124 becomes
// 512 and 5.126 becomes 513, two different places although 2 mm apart. The easting comes first.
klucz_pkt klucz(double e, double n) {
  return {std::llround(zaokraglij(e, 2) * 100), std::llround(zaokraglij(n, 2) * 100)};
}

/// The layers looked up once for a run: each parcel's shape by its object, the parcels with a
/// vertex at each place and the boundary point standing at each place.
struct indeks_mapy {
  // Points into the parcel layer, so the index may be used only while that layer stays loaded and
  // unchanged.
  std::map<int64_t, const kit::gis::shape*> dzialka;
  std::map<klucz_pkt, std::vector<int64_t>> przy_wierzcholku;
  std::map<klucz_pkt, int64_t> punkt;

  // The point layer may be null; punkt then stays empty and the parcel lookups still work.
  indeks_mapy(const kit::gis::vector_layer& dz, const kit::gis::vector_layer* pk) {
    dz.for_each([&](const kit::gis::shape& sh) {
      const int64_t id = id_ksztaltu(sh);
      // Shapes without an object id are skipped, and a second shape of the same object is ignored
      // together with its vertices.
      if (id <= 0 || !dzialka.emplace(id, &sh).second) return;
      for (int c = 0; c < sh.part_count(); ++c)
        for (int i = 0; i < sh.part_size(c); ++i) {
          const auto q = sh.get_point(c, i);
          auto& v = przy_wierzcholku[klucz(q.x, q.y)];
          // The vertices of one parcel are visited in one go, so comparing with the last entry is
          // enough to hold each id once, even where the closing vertex repeats the first.
          if (v.empty() || v.back() != id) v.push_back(id);
        }
    });
    if (pk)
      pk->for_each([&](const kit::gis::shape& p) {
        if (p.part_count() == 0 || p.part_size(0) == 0) return;
        const auto q = p.get_point(0, 0);
        // emplace keeps the first point met at a place; another one within the same centimetre is
        // ignored.
        punkt.emplace(klucz(q.x, q.y), id_ksztaltu(p));
      });
  }
  // Null when the parcel has no shape on the map. Callers then skip the parcel.
  const kit::gis::shape* ksztalt(int64_t id) const {
    const auto e = dzialka.find(id);
    return e == dzialka.end() ? nullptr : e->second;
  }
};

// ---------------------------------------------------------------- boundary points

struct punkt_listy {
  std::string idd;
  double x = 0, y = 0;  ///< the point's place (the stored X and Y); 0: not in the project as a point
};

// Resolves the stored point list to places, keeping its order. A point the project lacks stays in
// the result at 0, 0: punkty_glownej passes over it, while rozlicz still uses its identifier.
std::vector<punkt_listy> punkty_listy(const kontekst& k) {
  std::vector<punkt_listy> out;
  const auto lista = punkty_listy_protokolu(*k.Database, nazwa_listy_punktow_prot_przyj);
  if (lista.empty()) return out;
  // The project's boundary points read once, the first of each identifier.
  std::map<std::string, std::pair<double, double>> miejsca;
  const std::string nazwa = kodek(k).nazwa(czlon_rej::id_punktu);
  // Ordering by id settles which of several points with one identifier counts as the first.
  auto c = k.Database->fill_prepare("Obj", "typ='EGB_PunktGraniczny' order by id", {});
  for (auto r = k.Database->new_record("Obj"); c.fill_one(r);) {
    const auto a = kit::json::doc::parse(var_txt(r["Attr"]));
    const std::string idp = json_txt(nazwa, a ? &*a : nullptr);
    if (idp.empty() || miejsca.contains(idp)) continue;
    const auto xs = tablica_obj(r, "X"), ys = tablica_obj(r, "Y");
    // The place is read from index 2, and only when both arrays are long enough and X[1] is 0.
    // Otherwise 0, 0 is stored, and the identifier still counts as found, so a later duplicate
    // does not replace it.
    miejsca.emplace(idp, xs.size() >= 3 && ys.size() >= 3 && xs[1] == 0 ? std::pair{xs[2], ys[2]}
                                                                          : std::pair{0.0, 0.0});
  }
  for (const auto& p : lista) {
    punkt_listy pl{p.idd};
    if (const auto m = miejsca.find(p.idd); m != miejsca.end()) {
      pl.x = m->second.first;
      pl.y = m->second.second;
    }
    out.push_back(std::move(pl));
  }
  return out;
}

/// The items of a ", " list.
bool ma_pozycje(std::string_view lista, std::string_view p) {
  // Whole items are compared, so "12" is not found in "112, 5". A trailing ", " adds no empty
  // item, because a then equals the length and the loop ends.
  size_t a = 0;
  while (a < lista.size()) {
    size_t b = lista.find(", ", a);
    if (b == std::string_view::npos) b = lista.size();
    if (lista.substr(a, b - a) == p) return true;
    a = b + 2;
  }
  return false;
}

// Adds to trap one row for each parcel with a vertex at a listed point of the main parcel's
// outline. The main parcel can be among them; rozlicz drops it again unless add_gl is set.
void punkty_glownej(const kontekst& k, stan_raportu& s, const indeks_mapy& ix,
                    const std::vector<punkt_listy>& punkty, int64_t glowna) {
  const kit::gis::shape* m = ix.ksztalt(glowna);
  if (!m) return;
  // Rows added for this main parcel only. A neighbour of two main parcels therefore gets a
  // separate row under each.
  std::map<int64_t, kit::mem::bookmark> nowe;
  for (const auto& p : punkty) {
    // A point without a place has y 0 and is passed over here.
    if (p.y <= 0 || !shp_ma_pkt(*m, TPoint_d{p.x, p.y})) continue;
    // The stored X is the northing and Y the easting, while the index is keyed by easting first,
    // hence the swapped order.
    const auto at = ix.przy_wierzcholku.find(klucz(p.y, p.x));
    if (at == ix.przy_wierzcholku.end()) continue;
    std::set<int64_t> byly;
    for (const int64_t id : at->second) {
      if (!byly.insert(id).second) continue;
      if (const auto e = nowe.find(id); e != nowe.end()) {
        s.trap.go_to(e->second);
        s.trap.edit();
        // The parcel's identifier is added once per further shared point, so after two points
        // idd_all reads "A,A,". The point itself enters pkt only if it is not there yet.
        s.trap.set("idd_all", s.trap.as_text("idd_all") + s.trap.as_text("idd") + ",");
        if (!ma_pozycje(s.trap.as_text("pkt"), p.idd)) s.trap.set("pkt", s.trap.as_text("pkt") + p.idd + ", ");
        s.trap.post();
        continue;
      }
      // When no row was added, going on would make last() land on another parcel's row and
      // overwrite its points.
      if (!dopisz_dzialke_protokolu(k, s, s.trap, id, 0)) continue;
      s.trap.last();
      s.trap.edit();
      s.trap.set("idd_all", s.trap.as_text("idd") + ",");
      s.trap.set("pkt", p.idd + ", ");
      s.trap.post();
      nowe.emplace(id, s.trap.get_bookmark());
    }
  }
}

// ---------------------------------------------------------------- operat numbers

/// The operat numbers of a parcel's boundary points, each once; `dopuszczony`, when set, must
/// accept the point's identifier.
std::string operaty_dzialki(const kontekst& k, std::string_view links,
                            const std::function<bool(const std::string&)>& dopuszczony) {
  // Walks the boundary points linked to the parcel and gathers their operat numbers in the order
  // met. Points giving "P.1, P.2" and "P.2" yield "P.1, P.2". Links that do not parse give an
  // empty text.
  const auto l = kit::json::doc::parse(links);
  if (!l) return {};
  std::vector<std::string> zebrane;
  for (const auto& gml : link_cele(&*l, kodek(k).nazwa(czlon_rej::punkty_granicy))) {
    const auto r = k.Database->retrieve("Obj", "gml_id=?", {gml});
    if (!r) continue;
    const auto a = kit::json::doc::parse(var_txt((*r)["Attr"]));
    const std::string idp = json_txt(kodek(k).nazwa(czlon_rej::id_punktu), a ? &*a : nullptr);
    if (idp.empty() || (dopuszczony && !dopuszczony(idp))) continue;
    std::string op;
    // A 'Punkty' object with the same number takes precedence; the register point's own operats
    // are used when it is absent or names none.
    if (const auto sp = k.Database->retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')=?)", {idp})) {
      const auto sa = kit::json::doc::parse(var_txt((*sp)["Attr"]));
      op = json_txt(czl::operat, sa ? &*sa : nullptr);
    }
    if (op.empty()) op = operaty_txt(k, *r, false);
    std::istringstream in(op);
    for (std::string n; std::getline(in, n, ',');) {
      n = obetnij_spacje(n);
      if (!n.empty() && std::find(zebrane.begin(), zebrane.end(), n) == zebrane.end()) zebrane.push_back(n);
    }
  }
  std::string out;
  for (const auto& n : zebrane) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The identifiers of the boundary points linked to a parcel. A point without one enters as "",
// which has no effect, since operaty_dzialki drops empty identifiers before asking the filter.
std::set<std::string> punkty_dzialki(const kontekst& k, std::string_view links) {
  std::set<std::string> out;
  const auto l = kit::json::doc::parse(links);
  if (!l) return out;
  for (const auto& gml : link_cele(&*l, kodek(k).nazwa(czlon_rej::punkty_granicy)))
    if (const auto r = k.Database->retrieve("Obj", "gml_id=?", {gml})) {
      const auto a = kit::json::doc::parse(var_txt((*r)["Attr"]));
      out.insert(json_txt(kodek(k).nazwa(czlon_rej::id_punktu), a ? &*a : nullptr));
    }
  return out;
}

// ---------------------------------------------------------------- settling

struct bieg {
  // The struct holds references and a pointer, no copies, so everything it is built from must
  // outlive it.
  const kontekst& k;
  stan_raportu& s;
  const opcje_prot_przyj& o;
  const dane_prot_przyj& d;
  // Set only in the boundary point scope. When set, operats are limited to listed points that also
  // belong to the main parcel, and the main parcel's own row may be dropped.
  const std::vector<punkt_listy>* punkty = nullptr;

  /// The register data of every row still new (glowna 0), which then belongs to `glowna`.
  void rozlicz(int64_t glowna) { rozlicz(s.trap, glowna); }
  // Completes the rows of t whose glowna is 0 and stamps them with the given id. Rows stamped by
  // earlier calls are skipped, which lets several main parcels share one table.
  void rozlicz(kit::mem::table& t, int64_t glowna) {
    std::set<std::string> punkty_m;
    std::set<std::string> na_liscie;
    // This search moves the cursor of trap2. It cannot disturb the pass in which t is trap2
    // itself, because there punkty is null.
    if (d.operat && punkty) {
      for (const auto& p : *punkty) na_liscie.insert(p.idd);
      for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
        if (s.trap2.as_int("id") == glowna) {
          punkty_m = punkty_dzialki(k, s.trap2.as_text("links"));
          break;
        }
    }
    // The loop has no step of its own: each path either calls next() or removes the row, which
    // brings up the following one.
    for (t.first(); !t.eof();) {
      if (t.as_int("glowna") != 0) {
        t.next();
        continue;
      }
      t.edit();
      t.set("pow_ew", pow_txt(k, t.as_text("pew"), t.as_text("drp"), t.as_text("uom"), true));
      const std::string jr = opisz_dzialke_protokolu(k, s, t);
      const int id = static_cast<int>(t.as_int("id"));
      // Without the documents option the two number columns are joined and trimmed, so an empty
      // one leaves no stray space and two empty ones give "", which the test below relies on.
      std::string kw = o.druk_dok_wla ? kw_txt_id(k, id, opcje_kw{.z_dokumentami = true})
                                      : obetnij_spacje(t.as_text("ekw") + " " + t.as_text("nkw"));
      // A parcel without a KW number shows the signatures of its documents instead, one per line;
      // a list inside a signature is split too, "A 1, A 2" becoming two lines.
      if (o.all_dok && kw.empty()) {
        ob_dokumenty(k, id, jr, s.tmp2);
        std::string syg;
        for (s.tmp2.first(); !s.tmp2.eof(); s.tmp2.next()) {
          std::string y = s.tmp2.as_text("syg");
          if (y.empty()) continue;
          for (size_t p; (p = y.find(", ")) != std::string::npos;) y.replace(p, 2, "\r\n");
          syg += (syg.empty() ? "" : "\r\n") + y;
        }
        kw += syg;
      }
      t.set("kw", kw);
      if (d.operat) {
        std::function<bool(const std::string&)> dop;
        // The filter captures the local sets by reference, so it must not be kept beyond this
        // pass.
        if (punkty)
          dop = [&](const std::string& p) { return na_liscie.contains(p) && punkty_m.contains(p); };
        t.set("operat", operaty_dzialki(k, t.as_text("links"), dop));
      }
      // punkty_glownej gathers points as "a, b, "; the last separator is cut here, leaving "a, b".
      std::string pkt = t.as_text("pkt");
      if (pkt.ends_with(", ")) pkt.resize(pkt.size() - 2);
      t.set("pkt", pkt);
      t.set("glowna", glowna);
      t.post();
      // The main parcel its own points brought in stays only when asked for.
      if (punkty && !o.add_gl && t.as_int("id") == glowna) t.remove();
      else t.next();
    }
  }

  /// The main parcel as a row of its own list.
  void dodaj_glowna() {
    // Copies the current trap2 row into trap, column by column where trap has the same name, so
    // trap2 must stand on the main parcel when this is called.
    if (!o.add_gl) return;
    kit::mem::table& t = s.trap;
    t.append();
    for (const auto& f : s.trap2.fields())
      if (t.find_field(f.name) >= 0) t.set(f.name, s.trap2.get(f.name));
    // The copied value is overwritten so that the rozlicz call below sees the row as new.
    t.set("glowna", int64_t{0});
    t.set("pkt", std::string());
    t.post();
    rozlicz(s.trap2.as_int("id"));
  }

  void z_mapy(const std::function<bool(int64_t)>& dopuszczona) {
    std::vector<int64_t> glowne;
    // The ids are taken out first, so the loop does not depend on the trap2 cursor, which locate
    // moves.
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) glowne.push_back(s.trap2.as_int("id"));
    for (const int64_t g : glowne) {
      s.trap2.locate("id", {kit::value{g}});
      dodaj_glowna();
      // Each main parcel gets all its neighbours, another main parcel among them.
      for (const auto& p : pary_z_mapy(*d.dzialki, {g}, true, dopuszczona)) dopisz_dzialke_protokolu(k, s, s.trap, p.sasiad, 0);
      // Must come before the next main parcel's neighbours are added; otherwise the rows of both
      // would be stamped with the later id.
      rozlicz(g);
    }
  }
};

// Loads the parcels sorted by identifier and drops those not selected, so the main parcels stay in
// identifier order whatever the order of selection.
void glowne_zaznaczone(const kontekst& k, stan_raportu& s, const dane_prot_przyj& d) {
  wybierz_dzialki_protokolu(k, s.trap2, "where (typ='EGB_DzialkaEwidencyjna') order by idd");
  dodaj_kolumny(s.trap2);
  for (s.trap2.first(); !s.trap2.eof();) {
    if (jest_w(d.zaznaczone, s.trap2.as_int("id"))) s.trap2.next();
    else s.trap2.remove();
  }
}

// With no current parcel trap2 stays empty and the report name is left unchanged.
void glowna_biezaca(const kontekst& k, stan_raportu& s, const dane_prot_przyj& d) {
  if (d.biezaca > 0) dopisz_dzialke_protokolu(k, s, s.trap2, d.biezaca, 0);
  s.trap2.first();
  if (!s.trap2.eof())
    s.nazwa_raportu = "Protokol_Dz_" + id_dz_czesc(s.trap2.as_text("idd"), czesc_id::numer, k.ar_map);
}


// ---------------------------------------------------------------- descriptions in scope 5

/// The identifiers of the boundary points at the vertices of the shape, in outline order.
std::vector<std::string> punkty_wierzcholkow(const kontekst& k, const kit::gis::shape& sh, const indeks_mapy& ix,
                                             std::map<int64_t, std::string>& idp_obj) {
  std::vector<std::string> out;
  for (int c = 0; c < sh.part_count(); ++c) {
    int n = sh.part_size(c);
    if (n > 1) {
      const auto a = sh.get_point(c, 0), b = sh.get_point(c, n - 1);
      // A closed outline repeats its first vertex at the end; the repeat is left out so the point
      // is not met twice.
      if (pkt_rowne(a.x, a.y, b.x, b.y)) --n;
    }
    for (int i = 0; i < n; ++i) {
      const auto v = sh.get_point(c, i);
      const auto p = ix.punkt.find(klucz(v.x, v.y));
      // A vertex with no boundary point is left out altogether, so it does not break a run of
      // shared points in kolejnosc_punktow.
      if (p == ix.punkt.end()) continue;
      auto e = idp_obj.find(p->second);
      if (e == idp_obj.end()) {
        std::string idp;
        if (const auto r = k.Database->retrieve("Obj", p->second)) {
          const auto at = kit::json::doc::parse(var_txt((*r)["Attr"]));
          idp = json_txt(kodek(k).nazwa(czlon_rej::id_punktu), at ? &*at : nullptr);
        }
        // An empty identifier is cached as well. Neighbours share points, and this way each point
        // object is read once for the whole table.
        e = idp_obj.emplace(p->second, idp).first;
      }
      if (!e->second.empty()) out.push_back(e->second);
    }
  }
  return out;
}

// Flattens the runs into one list, so it accepts points separated by "," as well as those already
// divided by "|".
std::vector<std::string> pozycje_pkt(std::string_view pkt) {
  std::vector<std::string> out;
  for (const auto& r : odcinki_pkt(pkt))
    for (const auto& p : r) out.push_back(p);
  return out;
}

// Rewrites pkt of each row in the order of that row's own outline, turning "a, b, c" into a form
// such as "c,a,|b,". Rows whose parcel has no shape keep their list.
void uporzadkuj_punkty(const kontekst& k, stan_raportu& s, const indeks_mapy& ix) {
  std::map<int64_t, std::string> idp_obj;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    const kit::gis::shape* sh = ix.ksztalt(s.trap.as_int("id"));
    if (!sh) continue;
    const std::string pkt = kolejnosc_punktow(punkty_wierzcholkow(k, *sh, ix, idp_obj), pozycje_pkt(s.trap.as_text("pkt")));
    s.trap.edit();
    s.trap.set("pkt", pkt);
    s.trap.post();
  }
}

void opisz_granice(const kontekst& k, stan_raportu& s, const opcje_prot_przyj& o) {
  // Labels are cached by identifier, since a point usually recurs in several rows and making its
  // label can take database reads.
  std::map<std::string, std::string> etykiety;
  auto etykieta = [&](const std::string& idp) {
    auto e = etykiety.find(idp);
    if (e == etykiety.end()) e = etykiety.emplace(idp, etykieta_punktu(k, idp, o.opis_granic_nr)).first;
    return e->second;
  };
  // Collected before the main loop because the choice below asks whether the neighbour is itself a
  // main parcel, including one that comes later in trap2.
  std::set<int64_t> glowne;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) glowne.insert(s.trap2.as_int("id"));
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    const int64_t m = s.trap2.as_int("id");
    const std::string idd_m = s.trap2.as_text("idd");
    const std::string nr_m = id_dz_czesc(idd_m, czesc_id::numer, k.ar_map);
    std::string opis, pary;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
      if (s.trap.as_int("glowna") != m) continue;
      const std::string pkt = s.trap.as_text("pkt"), idd_n = s.trap.as_text("idd");
      auto runs = odcinki_pkt(pkt);
      for (auto& r : runs)
        for (auto& p : r) p = etykieta(p);
      // The row's points as printed: the labels of the descriptions, "; " between the runs.
      std::string druk;
      for (const auto& r : runs) {
        std::string odcinek;
        for (const auto& p : r) odcinek += (odcinek.empty() ? "" : ", ") + p;
        druk += (druk.empty() ? "" : "; ") + odcinek;
      }
      s.trap.edit();
      s.trap.set("pkt_druk", druk);
      s.trap.post();
      // Nothing is described for a row without points or for the main parcel's own row; pkt_druk
      // has been set for them by then.
      if (runs.empty() || idd_n == idd_m) continue;
      const bool glowna = glowne.contains(s.trap.as_int("id"));
      // Value 1 keeps boundaries between two main parcels, value 2 those with parcels that are not
      // main, and other values keep both.
      if ((o.opis_granic == 1 && !glowna) || (o.opis_granic == 2 && glowna)) continue;
      if (!opis.empty()) opis += "\r\n";
      opis += zdanie_granicy(runs, o.opis_granic_styl, nr_m, id_dz_czesc(idd_n, czesc_id::numer, k.ar_map));
      // opis and pary grow together: the nth line of the description belongs to the nth "A|B;"
      // item. protokol_zbiorczy depends on this, so neither may gain an entry alone.
      pary += idd_m + "|" + idd_n + ";";
    }
    s.trap2.edit();
    s.trap2.set("opis_granic", opis);
    s.trap2.set("dz_do_opisu", pary);
    s.trap2.post();
  }
}

/// Every main parcel in one protocol under the first: a boundary described from both sides
/// once, every listed parcel once.
void protokol_zbiorczy(stan_raportu& s) {
  s.trap2.first();
  if (s.trap2.eof()) return;
  std::string idd_all, idd_all_kw, idds, opis;
  std::set<std::pair<std::string, std::string>> byly;
  for (; !s.trap2.eof(); s.trap2.next()) {
    idd_all += s.trap2.as_text("idd") + ",";
    idd_all_kw += obetnij_spacje(s.trap2.as_text("idd") + " " + s.trap2.as_text("nkw")) + ",";
    idds += std::to_string(s.trap2.as_int("id")) + ",";
    const std::string o = s.trap2.as_text("opis_granic"), p = s.trap2.as_text("dz_do_opisu");
    size_t a = 0, b = 0;
    // Lines and pairs are read in step, one sentence for one pair.
    while (a < o.size() && b < p.size()) {
      size_t ea = o.find("\r\n", a);
      if (ea == std::string::npos) ea = o.size();
      size_t eb = p.find(';', b);
      if (eb == std::string::npos) eb = p.size();
      const std::string linia = o.substr(a, ea - a), para = p.substr(b, eb - b);
      const size_t kreska = para.find('|');
      const std::string x = para.substr(0, kreska), y = kreska == std::string::npos ? "" : para.substr(kreska + 1);
      // A pair counts as seen in either direction: once "1|2" has been described from parcel 1,
      // "2|1" from parcel 2 is left out.
      if (!byly.contains({x, y}) && !byly.contains({y, x})) {
        byly.insert({x, y});
        opis += linia + "\r\n";
      }
      a = ea + 2;
      b = eb + 1;
    }
  }
  if (opis.ends_with("\r\n")) opis.resize(opis.size() - 2);
  s.trap2.first();
  const int64_t pierwsza = s.trap2.as_int("id");
  s.trap2.edit();
  s.trap2.set("opis_granic", opis);
  s.trap2.set("idd_all", idd_all);
  s.trap2.set("idd_all_kw", idd_all_kw);
  s.trap2.set("idds", idds);
  s.trap2.post();
  // The other main parcels can go now, since their identifiers, ids and sentences have been
  // gathered into the first row.
  for (s.trap2.first(); !s.trap2.eof();) {
    if (s.trap2.as_int("id") == pierwsza) s.trap2.next();
    else s.trap2.remove();
  }
  // wlasne holds the parcels already listed under the first main parcel, inne those taken over
  // from the others. wlasne must be complete before the loop below, as the rows of different main
  // parcels may be interleaved.
  std::set<int64_t> wlasne, inne;
  for (s.trap.first(); !s.trap.eof(); s.trap.next())
    if (s.trap.as_int("glowna") == pierwsza) wlasne.insert(s.trap.as_int("id"));
  for (s.trap.first(); !s.trap.eof();) {
    if (s.trap.as_int("glowna") == pierwsza) {
      s.trap.next();
      continue;
    }
    const int64_t id = s.trap.as_int("id");
    // If parcel 7 is listed under the second and third main parcels but not the first, the row met
    // first is moved to the first main parcel and the other is removed.
    if (wlasne.contains(id) || !inne.insert(id).second) {
      s.trap.remove();
      continue;
    }
    s.trap.edit();
    s.trap.set("glowna", pierwsza);
    s.trap.post();
    s.trap.next();
  }
}
}  // namespace

// ---------------------------------------------------------------- options

naglowek_protokolu czytaj_naglowek_protokolu(const magazyn_opcji& m, kit::date_time dzis) {
  naglowek_protokolu n;
  n.data = m.czytaj(opc::rap_prot_data, {}, dzis);
  // A day count under 100 is treated as no date and replaced by today's; ustaw_naglowek_protokolu
  // does not store such a date for the project either.
  if (n.data.days < 100) n.data = dzis;
  // The project's own value comes first, and the general one fills in when it is empty.
  n.geodeta = m.czytaj(opc::rap_prot_geodeta_projektu);
  if (n.geodeta.empty()) n.geodeta = m.czytaj(opc::rap_prot_geodeta);
  n.nr_upraw = m.czytaj(opc::geodeta_nr_upraw_projektu);
  if (n.nr_upraw.empty()) n.nr_upraw = m.czytaj(opc::geodeta_nr_upraw);
  n.osr = m.czytaj(opc::rap_prot_osr, {}, m.czytaj(opc::rap_prot_osr_usera));
  return n;
}

// Writes one half of the header, either the project's keys or the general ones.
// zapisz_opcje_prot_przyj calls it for both, so the last header used also becomes the default of
// projects that have none.
void ustaw_naglowek_protokolu(magazyn_opcji& m, miejsce_opcji gdzie, const naglowek_protokolu& n) {
  if (gdzie == miejsce_opcji::projekt) {
    if (n.data.days >= 100) m.ustaw(opc::rap_prot_data, n.data);
    m.ustaw(opc::rap_prot_geodeta_projektu, n.geodeta);
    m.ustaw(opc::geodeta_nr_upraw_projektu, n.nr_upraw);
    m.ustaw(opc::rap_prot_osr, n.osr);
  } else {
    m.ustaw(opc::rap_prot_geodeta, n.geodeta);
    m.ustaw(opc::geodeta_nr_upraw, n.nr_upraw);
    m.ustaw(opc::rap_prot_osr_usera, n.osr);
  }
}

opcje_prot_przyj czytaj_opcje_prot_przyj(const magazyn_opcji& m, int user_id, kit::date_time dzis) {
  opcje_prot_przyj o;
  // The two-way switch gives scope 1 or 2, and a positive value of the second option overrides it:
  // 3 gives scope 3, while anything above 5 gives 0.
  o.zakres = m.czytaj(opc::rap_prot_pg) ? 1 : 2;
  if (const int z = m.czytaj(opc::rap_prot_pg2); z > 0) o.zakres = z <= 5 ? z : 0;
  o.plik = m.czytaj(opc::rap_prot_plik_id);
  std::error_code ec;
  // A remembered file that no longer exists is dropped. The error_code overload keeps a file
  // system error from throwing.
  if (!o.plik.empty() && !std::filesystem::exists(o.plik, ec)) o.plik.clear();
  o.add_gl = m.czytaj(opc::rap_prot_add_gl);
  o.pkt_glowne_zaz = m.czytaj(opc::rap_prot_pkt_glowne_zaz);
  o.zbiorczy = m.czytaj(opc::rap_prot_pkt_zbiorczy);
  o.adr = m.czytaj(opc::rap_adr_os, std::to_string(user_id));
  o.opis_granic = m.czytaj(opc::rap_prot_opis_granic);
  o.opis_granic_nr = m.czytaj(opc::rap_prot_opis_granic_nr);
  o.opis_granic_styl = m.czytaj(opc::rap_prot_opis_granic_styl);
  o.druk_dok_wla = m.czytaj(opc::rap_prot_druk_dok_wla);
  o.all_dok = m.czytaj(opc::rap_prot_druk_dok_all);
  o.naglowek = czytaj_naglowek_protokolu(m, dzis);
  return o;
}

std::string zapisz_opcje_prot_przyj(magazyn_opcji& m, int user_id, const opcje_prot_przyj& o) {
  // The options are stored in two separate groups, the project's first. If that fails, the second
  // is not attempted; if the second fails, the project's values are already stored. An empty
  // result means both succeeded.
  const auto p = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_prot_plik_id, o.plik);
    ustaw_naglowek_protokolu(m, miejsce_opcji::projekt, o.naglowek);
  });
  if (!p) return blad_zapisu_opcji(p);
  const auto u = m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::rap_prot_pg, o.zakres == 1);
    m.ustaw(opc::rap_prot_add_gl, o.add_gl);
    m.ustaw(opc::rap_prot_pkt_glowne_zaz, o.pkt_glowne_zaz);
    m.ustaw(opc::rap_prot_pkt_zbiorczy, o.zbiorczy);
    ustaw_naglowek_protokolu(m, miejsce_opcji::serwer, o.naglowek);
    m.ustaw(opc::rap_prot_opis_granic, o.opis_granic);
    m.ustaw(opc::rap_prot_opis_granic_nr, o.opis_granic_nr);
    m.ustaw(opc::rap_prot_opis_granic_styl, o.opis_granic_styl);
    // A scope outside 1 to 5 is stored as 0, which makes reading fall back on the two-way switch
    // written above.
    m.ustaw(opc::rap_prot_pg2, o.zakres >= 1 && o.zakres <= 5 ? o.zakres : 0);
    m.ustaw(opc::rap_adr_os, o.adr, std::to_string(user_id));
    m.ustaw(opc::rap_prot_druk_dok_wla, o.druk_dok_wla);
    m.ustaw(opc::rap_prot_druk_dok_all, o.all_dok);
  });
  if (!u) return blad_zapisu_opcji(u);
  return {};
}

std::vector<std::string> linie_pliku_identyfikatorow(std::string_view tekst) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < tekst.size()) {
    size_t q = tekst.find('\n', p);
    // The last line counts even without a line break after it. "A\r\n\r\n\tB" gives "A" and "B",
    // the blank line yielding nothing.
    if (q == std::string_view::npos) q = tekst.size();
    std::string l = obetnij_spacje(tekst.substr(p, q - p));
    p = q + 1;
    // Tabs and a carriage return at the ends are no part of an identifier either.
    while (!l.empty() && (l.back() == '\r' || l.back() == '\t' || l.back() == ' ')) l.pop_back();
    while (!l.empty() && (l.front() == '\t' || l.front() == ' ')) l.erase(0, 1);
    if (!l.empty()) out.push_back(std::move(l));
  }
  return out;
}

// ---------------------------------------------------------------- the run

wynik_prot_przyj protokol_przyj_granic(const kontekst& k, stan_raportu& s, const opcje_prot_przyj& o,
                                       const dane_prot_przyj& d) {
  const auto zakres = static_cast<zakres_prot_przyj>(o.zakres);
  // Filled only in the file scope. The file is checked before the tables are touched, so a missing
  // one leaves trap and trap2 as they were.
  std::set<std::string> z_pliku;
  if (zakres == zakres_prot_przyj::zaznaczone_z_mapy_plik) {
    std::error_code ec;
    if (o.plik.empty() || !std::filesystem::is_regular_file(o.plik, ec)) return {.stan = stan_prot_przyj::brak_pliku};
    std::ifstream in(o.plik, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    for (auto& l : linie_pliku_identyfikatorow(b.str())) z_pliku.insert(std::move(l));
  }
  s.nazwa_raportu = nazwa_prot_przyj;
  // The scope that takes the selected parcels as neighbours needs no map; the others look
  // neighbours up in the parcel layer.
  if (zakres != zakres_prot_przyj::zaznaczone_jako_sasiednie && !d.dzialki)
    return {.stan = stan_prot_przyj::brak_warstwy};
  // Filters left on would hide rows from the passes below, which would then neither settle nor
  // remove them.
  s.trap.set_filtered(false);
  s.trap2.set_filtered(false);
  if (!pusta_tabela(k, s.trap) || !pusta_tabela(k, s.trap2)) return {.stan = stan_prot_przyj::blad_bazy};

  bieg b{k, s, o, d};
  bool opis_granic = false;
  // Declared outside the switch because the ordering of points after it uses the same index.
  std::optional<indeks_mapy> ix;
  switch (zakres) {
    case zakres_prot_przyj::zaznaczone_jako_sasiednie: {
      glowna_biezaca(k, s, d);
      if (s.trap2.record_count() == 0) break;
      wybierz_dzialki_protokolu(k, s.trap, "where (typ='EGB_DzialkaEwidencyjna') order by idd");
      dodaj_kolumny(s.trap);
      for (s.trap.first(); !s.trap.eof();) {
        if (!jest_w(d.zaznaczone, s.trap.as_int("id"))) {
          s.trap.remove();
          continue;
        }
        s.trap.edit();
        s.trap.set("jest", 1);
        s.trap.post();
        s.trap.next();
      }
      s.trap2.first();
      // The neighbours are settled first; dodaj_glowna then appends the main parcel as the one new
      // row and settles it itself.
      b.rozlicz(s.trap2.as_int("id"));
      b.dodaj_glowna();
      break;
    }
    case zakres_prot_przyj::zaznaczone_z_mapy: glowne_zaznaczone(k, s, d); b.z_mapy({}); break;
    case zakres_prot_przyj::biezaca_z_mapy_zaznaczone:
      glowna_biezaca(k, s, d);
      b.z_mapy([&](int64_t id) { return jest_w(d.zaznaczone, id); });
      break;
    case zakres_prot_przyj::zaznaczone_z_mapy_plik:
      glowne_zaznaczone(k, s, d);
      // The map gives object ids and the file identifiers, so each neighbour is translated before
      // the lookup.
      b.z_mapy([&](int64_t id) { return z_pliku.contains(dz_idd_z_id(k, static_cast<int>(id))); });
      break;
    case zakres_prot_przyj::punkty_graniczne: {
      if (o.pkt_glowne_zaz) glowne_zaznaczone(k, s, d);
      else glowna_biezaca(k, s, d);
      // Puts back the general name, which glowna_biezaca may have replaced with one made from the
      // parcel number.
      s.nazwa_raportu = nazwa_prot_przyj;
      const auto punkty = punkty_listy(k);
      // Points at a local of this block, so b must not be used after the switch.
      b.punkty = &punkty;
      std::vector<int64_t> glowne;
      for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) glowne.push_back(s.trap2.as_int("id"));
      ix.emplace(*d.dzialki, d.punkty);
      for (const int64_t g : glowne) {
        punkty_glownej(k, s, *ix, punkty, g);
        b.rozlicz(g);
      }
      opis_granic = true;
      break;
    }
  }
  // The main parcels' own register data, and the area of each one's neighbours: the main
  // parcel listed in its own table is no neighbour, and its area is not added to theirs.
  std::map<int64_t, double> sumy;
  for (s.trap.first(); !s.trap.eof(); s.trap.next())
    if (s.trap.as_int("id") != s.trap.as_int("glowna"))
      sumy[s.trap.as_int("glowna")] += pow_liczba(k, s.trap.as_text("pew"), s.trap.as_text("drp"), s.trap.as_text("uom"));
  const dane_prot_przyj bez_operatow{};
  // trap2 goes through the same settling by way of a separate bieg with no points set. The -1 is a
  // passing mark and is put back to 0 just below.
  bieg{k, s, o, bez_operatow}.rozlicz(s.trap2, -1);
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    s.trap2.edit();
    s.trap2.set("glowna", int64_t{0});
    // A main parcel without neighbours has no entry, and the lookup creates one with 0.
    s.trap2.set("suma_pow_ew", sumy[s.trap2.as_int("id")]);
    s.trap2.post();
  }
  s.suma_pow_ew = 0;
  // A parcel listed under two main parcels is counted in both sums and so twice in this total.
  for (const auto& [g, v] : sumy) s.suma_pow_ew += v;
  // Sorting precedes the descriptions because opisz_granice walks trap in row order, and the
  // sentences follow that order.
  mem_sort_nr_dz(s.trap);
  if (opis_granic) {
    // Without the point layer pkt keeps its plain ", " form, which odcinki_pkt reads as a single
    // run.
    if (d.punkty) uporzadkuj_punkty(k, s, *ix);
    opisz_granice(k, s, o);
    if (o.zbiorczy) protokol_zbiorczy(s);
  }
  s.trap.first();
  s.trap2.first();
  return {.pusty = s.trap.record_count() == 0};
}

// ---------------------------------------------------------------- boundary descriptions

std::string kolejnosc_punktow(const std::vector<std::string>& wierzcholki, const std::vector<std::string>& wspolne) {
  // The outline is a ring, so a shared run may pass through its starting vertex. The walk begins
  // at the first vertex that is not shared and takes the skipped ones at the end: for A B C D E
  // with A, B and E shared it starts at C and gives "E,A,B,", not two runs. With A and C of A B C
  // D shared it gives "C,|A,".
  auto wspolny = [&](size_t i) {
    return std::find(wspolne.begin(), wspolne.end(), wierzcholki[i]) != wspolne.end();
  };
  const size_t n = wierzcholki.size();
  size_t start = 0;
  while (start < n && wspolny(start)) ++start;
  const bool caly = start == n;
  const bool zawin = !caly && start > 0;
  // When all vertices are shared there is no gap to start from, so the walk begins at the first
  // one and nothing is left to wrap.
  if (caly) start = 0;
  std::vector<std::string> byly;
  std::string out;
  auto dodaj = [&](size_t i) {
    // A point met again, for example in another part of the shape, is listed once, at its first
    // place.
    if (std::find(byly.begin(), byly.end(), wierzcholki[i]) != byly.end()) return;
    byly.push_back(wierzcholki[i]);
    out += wierzcholki[i] + ",";
  };
  for (size_t i = start; i < n; ++i) {
    if (wspolny(i)) dodaj(i);
    else if (!out.ends_with("|")) out += "|";
  }
  if (zawin)
    for (size_t i = 0; i < n && wspolny(i); ++i) dodaj(i);
  if (out.starts_with("|")) out.erase(0, 1);
  return out;
}

std::string etykieta_punktu(const kontekst& k, const std::string& idp, int rodzaj) {
  // Kind 0 needs no database read. Kind 1 gives the point's marking, or its number when there is
  // none; kind 3 adds the operat numbers in brackets after the identifier; in other cases the bare
  // identifier is returned.
  const std::string nr = id_dz_czesc(idp, czesc_id::numer, false);
  if (rodzaj == 0) return nr;
  std::optional<kit::db::record> r;
  if (rodzaj == 1 || rodzaj == 3)
    if (auto x = k.Database->retrieve("Obj",
                                      "(typ='EGB_PunktGraniczny') and (attr is not null) and (" +
                                          kodek(k).sql(czlon_rej::id_punktu) + "=?)",
                                      {idp}))
      r = std::move(*x);
  if (rodzaj == 1) {
    if (!r) return nr;
    const auto a = kit::json::doc::parse(var_txt((*r)["Attr"]));
    const std::string ozr = pkt_ozr(k, a ? &*a : nullptr);
    return ozr.empty() ? nr : ozr;
  }
  if (rodzaj == 3 && r)
    if (const std::string op = operaty_txt(k, *r, false); !op.empty()) return idp + " (" + op + ")";
  return idp;
}

std::vector<std::vector<std::string>> odcinki_pkt(std::string_view pkt) {
  std::vector<std::vector<std::string>> out;
  size_t a = 0;
  // "E,A,|C," gives the runs E A and C. Empty items and empty runs are dropped, so trailing
  // separators do no harm and no returned run is empty.
  while (a <= pkt.size()) {
    size_t b = pkt.find('|', a);
    if (b == std::string_view::npos) b = pkt.size();
    std::vector<std::string> run;
    std::istringstream in{std::string(pkt.substr(a, b - a))};
    for (std::string x; std::getline(in, x, ',');)
      if (auto t = obetnij_spacje(x); !t.empty()) run.push_back(std::move(t));
    if (!run.empty()) out.push_back(std::move(run));
    a = b + 1;
  }
  return out;
}

// Joins the runs into one sentence. Each run must have at least one point, since its front is read
// without a test; odcinki_pkt ensures that. No runs give an empty text.
std::string zdanie_granicy(const std::vector<std::vector<std::string>>& runs, int styl, std::string_view m,
                           std::string_view n) {
  std::string d;
  for (size_t r = 0; r < runs.size(); ++r) {
    const auto& run = runs[r];
    if (r == 0) {
      // A boundary that is just one point takes the other grammatical case: "Granicę pomiędzy
      // działką 1 a działką 2 stanowi punkt A".
      const std::string w = run.size() == 1 && runs.size() == 1 ? "Granicę" : "Granica";
      if (styl == 0) d += "Granicę działki " + std::string(n);
      else if (styl == 3) d += w + " działki " + std::string(m) + " z działką " + std::string(n) + " biegnie";
      else {
        d += w + " pomiędzy działką " + std::string(m) + " a działką " + std::string(n);
        if (styl == 2) d += " ma w terenie następujący przebieg:";
      }
    }
    const std::string& a = run.front();
    if (run.size() >= 2) {
      const std::string& z = run.back();
      std::string srodek;
      // The points between the ends: A B C D gives "B, C" and the plural "punkty", A B C gives "B"
      // and "punkt", and A B gives no such phrase.
      for (size_t i = 1; i + 1 < run.size(); ++i) srodek += (i > 1 ? ", " : "") + run[i];
      const std::string przez =
          srodek.empty() ? std::string() : std::string(" przez ") + (run.size() > 3 ? "punkty " : "punkt ") + srodek;
      if (styl == 0) d += " przyjęto od punktu " + a + przez + " do punktu " + z;
      else if (styl == 1) d += " łączy punkty " + a + " i " + z + przez;
      else d += " od punktu " + a + " do punktu " + z + przez;
    } else {
      // The opening announces a course, which does not fit a lone point, so that ending is cut
      // before "stanowi punkt" follows. It can match only on the first run, as later ones find "
      // oraz" at the end.
      for (std::string_view koniec : {" ma w terenie następujący przebieg:", " biegnie"})
        if ((styl == 2 || styl == 3) && d.ends_with(koniec)) d.resize(d.size() - koniec.size());
      d += " stanowi punkt " + a;
    }
    if (!d.ends_with(" oraz")) d += " oraz";
  }
  // Each run leaves " oraz" behind it to join the next; after the last run its five characters are
  // cut off.
  if (d.ends_with(" oraz")) d.resize(d.size() - 5);
  return d;
}

}  // namespace dira
