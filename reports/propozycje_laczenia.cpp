/*
 * Proposes merging neighbouring parcels that share one KW number, and can store the merged
 * polygons as map objects. Parcel rows are read into trap and get their KW text, which is then
 * joined by object id to the shapes of the map layer. Linked shapes form groups, and each group
 * yields one polygon in wieloboki and one trap2 row per parcel. The second public function takes
 * those polygons and writes them in a single operation. The cursor and contents of trap are shared
 * by the phases, so their order matters.
 */
#include "reports/propozycje_laczenia.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/sql_mem.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "model/budynki.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/ksztalt_gis.h"
#include "model/rekordy.h"
#include "model/sasiedzi_kw.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

namespace gis = kit::gis;
using kit::mem::ftype;

constexpr const char* warstwa_dzialek = "EGB_DzialkaEwidencyjna";
constexpr const char* warstwa_punktow = "EGB_PunktGraniczny";
// Limits far beyond map coordinates, so a query with this range takes in the whole layer.
constexpr zasieg_mapy caly_zasieg{-1e12, -1e12, 1e12, 1e12};

/// The vertices of a shape part by part, a ring's closing vertex left out.
std::vector<gis::point> wierzcholki(const gis::shape& s) {
  std::vector<gis::point> out;
  for (int c = 0; c < s.part_count(); ++c) {
    int n = s.part_size(c);
    if (n > 1) {
      // A ring repeats its first vertex at the end. Without dropping it, that vertex would be
      // looked up twice.
      const gis::point a = s.get_point(c, 0), b = s.get_point(c, n - 1);
      if (pkt_rowne(a.x, a.y, b.x, b.y)) --n;
    }
    for (int i = 0; i < n; ++i) out.push_back(s.get_point(c, i));
  }
  return out;
}

/// A parcel of the map as the merging sees it.
struct dzialka_mapy {
  int64_t id = 0;
  std::string kw;  ///< "" outside the scope: such a parcel never merges
  std::unique_ptr<gis::shape> ksztalt;
};

/// The identifier of a building less its first two dot-separated parts (unit and precinct).
std::string nr_budynku(std::string id) {
  // An identifier "A.B.12.1" becomes "12.1". With fewer than two dots, what follows the last dot
  // is left, so "B.12" gives "12" and "12" stays as it is.
  for (int i = 0; i < 2; ++i) {
    const size_t p = id.find('.');
    if (p == std::string::npos) break;
    id.erase(0, p + 1);
  }
  return id;
}

/// The accuracy and source codes of the boundary points at the vertices of a shape: the first
/// point of the point layer within 0.01 of each vertex.
class kody_wierzcholkow {
 public:
  kody_wierzcholkow(const kontekst& k, mapa_warstwy& mapa) : m_k(k), m_mapa(mapa) {}

  std::pair<std::string, std::string> kody(const gis::shape& s) {
    // Grown by the matching tolerance, so that points lying just outside the extreme vertices are
    // fetched too.
    const auto b = s.bounds().grown(0.01);
    const auto punkty = m_mapa.w_zasiegu(warstwa_punktow, zasieg_gis(b));
    std::vector<std::string> isd, spd;
    if (!punkty) return {};
    for (const gis::point v : wierzcholki(s)) {
      for (const auto& p : *punkty) {
        if (p.ksztalt.czesci.empty() || p.ksztalt.czesci.front().empty()) continue;
        const auto& q = p.ksztalt.czesci.front().front();
        // The tolerance applies to each axis separately, so a point off by 0.009 in both x and y
        // still matches although its distance is about 0.0127.
        if (std::abs(q.x - v.x) > 0.01 || std::abs(q.y - v.y) > 0.01) continue;
        const auto& [i, sp] = kody_punktu(p.id_obj);
        isd.push_back(i);
        spd.push_back(sp);
        // A vertex takes the codes of one point only; further points at the same place are
        // ignored.
        break;
      }
    }
    return {lista_kodow(std::move(isd)), lista_kodow(std::move(spd))};
  }

 private:
  // Reads a point's attributes once and serves later calls from the cache, since neighbouring
  // parcels share vertices. A point without a row in Obj is cached with two empty codes, so it is
  // not queried again. The returned reference stays valid as the map grows, because unordered_map
  // does not move its elements.
  const std::pair<std::string, std::string>& kody_punktu(int64_t id) {
    auto it = m_pamiec.find(id);
    if (it != m_pamiec.end()) return it->second;
    std::pair<std::string, std::string> k;
    if (const auto a = m_k.Database->one_field_value("Obj", "attr", "id=?", {id})) {
      const auto attr = kit::json::doc::parse(var_txt(*a));
      k = {pkt_isd(m_k, attr ? &*attr : nullptr), pkt_spd(m_k, attr ? &*attr : nullptr)};
    }
    return m_pamiec.emplace(id, std::move(k)).first->second;
  }

  // Both are held by reference and must outlive this object.
  const kontekst& m_k;
  mapa_warstwy& m_mapa;
  std::unordered_map<int64_t, std::pair<std::string, std::string>> m_pamiec;
};

// Recreates the result table, one row per parcel of a group. The columns ending in 2, with lp, kw,
// obreb, uid and pow_geo, describe the whole group and are filled on its first row only.
void def_trap2(kit::mem::table& t) {
  t.close();
  t.set_index_fields("");
  t.define({{"id", ftype::autoinc},
            {"grupa", ftype::int32},
            {"id_dz", ftype::int64},
            {"uid", ftype::int64},
            {"lp", ftype::text, 10},
            {"idd", ftype::text, 40},
            {"kw", ftype::text, 40},
            {"obreb", ftype::text, 40},
            {"nr_dz", ftype::text, 20},
            {"pow_ew", ftype::text, 20},
            {"nr_bud", ftype::memo},
            {"kst", ftype::memo},
            {"isd", ftype::text, 10},
            {"spd", ftype::text, 10},
            {"nr_dz2", ftype::text, 20},
            {"pow_ew2", ftype::text, 20},
            {"pow_geo", ftype::text, 20},
            {"isd2", ftype::text, 10},
            {"spd2", ftype::text, 10},
            {"id_para", ftype::text, 20}});
  t.create();
}

// Recreated here so that rows of an earlier run are gone; the merging adds none to it.
void def_trap3(kit::mem::table& t) {
  t.close();
  t.set_index_fields("");
  t.define({{"id", ftype::autoinc},
            {"id_dz", ftype::int64},
            {"kw", ftype::text, 40},
            {"idd", ftype::text, 40},
            {"obreb", ftype::text, 40},
            {"nr_dz", ftype::text, 20},
            {"pow_ew", ftype::text, 20}});
  t.create();
}

std::string lista_id(const std::vector<int64_t>& ids) {
  std::string s;
  for (const int64_t id : ids) s += (s.empty() ? "" : ",") + std::to_string(id);
  return s;
}

}  // namespace

// Drops blanks and duplicates and joins the codes in a fixed order: "10", "9", "", "A", "9" gives
// "9, 10, A".
std::string lista_kodow(std::vector<std::string> kody) {
  for (auto& k : kody) k = obetnij_spacje(k);
  std::erase(kody, std::string());
  // Numbers by value ("10" after "9"), other codes after them by their text.
  std::sort(kody.begin(), kody.end(), [](const std::string& a, const std::string& b) {
    const bool na = txt_jest_int(a), nb = txt_jest_int(b);
    if (na != nb) return na;
    // Different spellings of one number, such as "01" and "1", fall through to the text
    // comparison, so the order stays definite and both are kept.
    if (na && txt_int(a) != txt_int(b)) return txt_int(a) < txt_int(b);
    return a < b;
  });
  kody.erase(std::unique(kody.begin(), kody.end()), kody.end());
  std::string out;
  for (const auto& k : kody) out += (out.empty() ? "" : ", ") + k;
  return out;
}

// Runs in phases: read and filter the parcel rows, match them with map shapes, group the shapes,
// then unite each group and write its rows. An early return leaves wieloboki empty, while trap may
// already hold the new rows.
wynik_laczenia propozycje_laczenia(const kontekst& k, stan_raportu& s, const zakres_laczenia& z,
                                   std::vector<wielobok_laczenia>& wieloboki, const kit::progress& postep) {
  wieloboki.clear();
  const auto n = [&](czlon_rej c) { return kodek(k).sql(c); };
  std::string sql = "select id, links, gml_id, " + n(czlon_rej::id_dzialki) + " idd, " + n(czlon_rej::numer_ekw) +
                    " ekw, " + n(czlon_rej::numer_kw) + " nkw, " + n(czlon_rej::dokument_wlasnosci) + " dok_wl, " +
                    n(czlon_rej::pole_ewidencyjne) + " pew, " + n(czlon_rej::dokladnosc_pola) + " drp, " +
                    n(czlon_rej::pole_ewidencyjne_uom) + " uom, jsonget(links,'" +
                    kodek(k).nazwa(czlon_rej::adres_dzialki) + "') adr_dz from obj where (typ='" +
                    warstwa_dzialek + "')";
  // An empty selection lists nothing: "id in ()" would not parse.
  if (z.zaznaczone) sql += " and (id in (" + (z.zaznaczone->empty() ? std::string("0") : lista_id(*z.zaznaczone)) + "))";
  sql += " order by idd";
  if (!sql_do_mem_idx(k.Database, s.trap, sql, "#id").ok) return wynik_laczenia::blad_odczytu;
  for (auto [kol, dl] : {std::pair{"lp", 10}, {"kw", 70}, {"obreb", 40}, {"nr_dz", 20}, {"pow_ew", 20}, {"nr_bud", 40},
                         {"kst", 10}, {"isd", 10}, {"spd", 10}, {"nr_dz2", 20}, {"pow_ew2", 20}, {"isd2", 10},
                         {"spd2", 10}})
    s.trap.add_field({kol, ftype::text, dl});
  s.trap.add_field({"jest", ftype::int32});
  s.trap.add_field({"idds", ftype::blob});
  mem_sort_nr_dz(s.trap);
  def_trap2(s.trap2);
  def_trap3(s.trap3);

  std::string idobr;
  const bool filtr = !z.obreb.empty();
  // A precinct name that is not found leaves idobr empty, and the loop below then removes every
  // row instead of listing all precincts.
  if (filtr && s.tobr.active() && s.tobr.locate("nazwa", {kit::value{z.obreb}})) idobr = s.tobr.as_text("idobr");
  s.suma_pow_ew = 0;
  // The parcels' KW numbers by id: the merging reads them, the shapes of parcels out of scope
  // stay without one.
  std::unordered_map<int64_t, std::string> kw_dzialki;
  // The loop edits and removes rows, so the indexes are off until it ends. After a removal it does
  // not call next, as the cursor already stands on the following row.
  s.trap.disable_indexes();
  for (s.trap.first(); !s.trap.eof();) {
    const std::string idd = s.trap.as_text("idd");
    if (filtr && (idobr.empty() || idd.rfind(idobr, 0) != 0)) {
      s.trap.remove();
      continue;
    }
    s.trap.edit();
    if (filtr) s.trap.set("jest", int64_t{1});
    const std::string pow = pow_txt(k, s.trap.as_text("pew"), s.trap.as_text("drp"), s.trap.as_text("uom"), true);
    s.trap.set("pow_ew", pow);
    s.suma_pow_ew += txt_float(pow);
    // The precinct part of a parcel identifier has 13 characters, as in "146501_1.0001". It also
    // serves as the name when the precinct table has no entry.
    const std::string obr = idd.substr(0, 13);
    std::string nazwa_obr = obr;
    if (s.tobr.active() && s.tobr.locate("idobr", {kit::value{obr}})) nazwa_obr = s.tobr.as_text("nazwa");
    s.trap.set("obreb", nazwa_obr);
    s.trap.set("nr_dz", id_dz_czesc(idd, czesc_id::numer, k.ar_map));
    // Either number may be blank; trimming then removes the joining space, and with both blank the
    // text is empty and the parcel takes no part in merging.
    const std::string kw = obetnij_spacje(s.trap.as_text("ekw") + " " + s.trap.as_text("nkw"));
    s.trap.set("kw", kw);
    s.trap.post();
    if (!kw.empty()) kw_dzialki[s.trap.as_int("id")] = kw;
    s.trap.next();
  }
  s.trap.enable_indexes();

  auto* mapa = warstwy_mapy(k.mapa);
  const auto ksztalty = mapa ? mapa->w_zasiegu(warstwa_dzialek, caly_zasieg) : std::nullopt;
  if (!ksztalty) return wynik_laczenia::brak_warstwy;

  // The working copy of the parcel layer; the first shape of an object stands for it.
  std::vector<dzialka_mapy> dz;
  std::unordered_map<int64_t, size_t> po_id;
  for (const auto& w : *ksztalty) {
    // Line shapes and further shapes of a known object are passed over. A skipped shape is not
    // entered in po_id, so a later usable one of the same object can still stand for it.
    if (w.ksztalt.linia || po_id.contains(w.id_obj)) continue;
    auto shp = ksztalt_gis(w.ksztalt);
    if (!shp || shp->part_count() == 0) continue;
    const auto it = kw_dzialki.find(w.id_obj);
    po_id.emplace(w.id_obj, dz.size());
    dz.push_back({w.id_obj, it == kw_dzialki.end() ? std::string() : it->second, std::move(shp)});
  }

  // Parcels of one KW linked by a shared boundary make one group: merging them pair by pair
  // until no pair is left gives the same polygons.
  std::vector<const gis::shape*> ksztalty_dz;
  std::vector<std::string> kw_dz;
  // The pointers refer to shapes owned by dz, which has to stay alive through the grouping and the
  // unions. Both lists keep the indexes of dz.
  for (const auto& d : dz) ksztalty_dz.push_back(d.ksztalt.get()), kw_dz.push_back(d.kw);
  const int64_t razem = s.trap.record_count() / 100;
  int64_t krok = 0;
  // Returning false stops the grouping. Progress is reported on each hundredth call: with 250 rows
  // the total is 2, and calls 100 and 200 report 1 and 2. Without a progress function it never
  // stops early.
  const auto grupy = grupy_jednego_kw(ksztalty_dz, kw_dz, [&] { return !postep || ++krok % 100 != 0 || postep(krok / 100, razem); });
  if (!grupy) return wynik_laczenia::przerwano;

  // The groups of two or more parcels, in the order of their first parcel by number.
  std::map<size_t, std::vector<size_t>> czlonkowie;
  for (size_t i = 0; i < dz.size(); ++i)
    if (!dz[i].kw.empty()) czlonkowie[(*grupy)[i]].push_back(i);
  std::vector<std::vector<int64_t>> propozycje;  // object ids of each group in trap order
  std::unordered_map<int64_t, size_t> grupa_dzialki;
  // The key is the group's root as an index into dz. Groups of one parcel are left out, having
  // nothing to merge with.
  for (const auto& [korzen, v] : czlonkowie)
    if (v.size() > 1)
      for (size_t i : v) grupa_dzialki[dz[i].id] = korzen;
  std::map<size_t, size_t> nr_grupy;  // root -> index in propozycje
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    const auto it = grupa_dzialki.find(s.trap.as_int("id"));
    if (it == grupa_dzialki.end()) continue;
    // Groups are numbered as trap first meets them, not by root: if root 7 comes up before root 3,
    // it gets index 0 and root 3 gets index 1.
    auto [g, nowa] = nr_grupy.emplace(it->second, propozycje.size());
    if (nowa) propozycje.emplace_back();
    propozycje[g->second].push_back(it->first);
  }

  gis::topology topo;
  int grupa = 0;
  kit::mem::table bud;
  std::optional<kody_wierzcholkow> kody;
  // The empty range only asks whether the point layer can be read. If not, the code columns stay
  // blank and the proposals are still made.
  if (mapa->w_zasiegu(warstwa_punktow, {0, 0, 0, 0})) kody.emplace(k, *mapa);
  for (const auto& ids : propozycje) {
    std::vector<const gis::shape*> v;
    // The lookup cannot fail, because the ids in propozycje were collected from dz.
    for (int64_t id : ids) v.push_back(dz[po_id.at(id)].ksztalt.get());
    auto wielobok = topo.union_all(v);
    // A union that comes out empty proposes nothing.
    if (!wielobok || wielobok->area() <= 0) continue;
    // Counted only after the union has succeeded, so the numbers X1, X2 and so on have no gaps.
    ++grupa;
    const std::string nr = "X" + std::to_string(grupa);
    double suma = 0;
    bool pierwszy = true;
    for (int64_t id : ids) {
      if (!s.trap.locate("id", {kit::value{id}})) continue;
      s.trap2.append();
      s.trap2.set("grupa", int64_t{grupa});
      s.trap2.set("id_dz", id);
      s.trap2.set("nr_dz", s.trap.as_text("nr_dz"));
      const std::string pow = s.trap.as_text("pow_ew");
      s.trap2.set("pow_ew", pow);
      suma += txt_float(pow);
      dz_budynki(k, s.trap.as_text("gml_id"), bud, s.trap.as_text("nr_dz"));
      std::string nr_bud, kst;
      for (bud.first(); !bud.eof(); bud.next()) {
        nr_bud += (nr_bud.empty() ? "" : "\r\n") + nr_budynku(bud.as_text("idb"));
        kst += (kst.empty() ? "" : "\r\n") + bud.as_text("fuz");
      }
      s.trap2.set("nr_bud", nr_bud);
      s.trap2.set("kst", kst);
      if (kody) {
        const auto [isd, spd] = kody->kody(*dz[po_id.at(id)].ksztalt);
        s.trap2.set("isd", isd);
        s.trap2.set("spd", spd);
      }
      if (pierwszy) {
        s.trap2.set("lp", std::to_string(grupa));
        s.trap2.set("nr_dz2", nr);
        s.trap2.set("kw", s.trap.as_text("kw"));
        s.trap2.set("obreb", s.trap.as_text("obreb"));
        s.trap2.set("uid", int64_t{grupa});
        const auto c = wielobok->centroid();
        // The corrected area depends on the coordinate system and on the centroid, which is passed
        // with y before x.
        const double a = pole_korekta(z.epsg, wielobok->area(), c.y, c.x);
        // Square metres to hectares with four decimals: 12345.6 becomes 1.2346.
        s.trap2.set("pow_geo", liczba_txt(zaokraglij(a / 10000, 4), 4));
        if (kody) {
          // Only vertices left in the united polygon count here, so points on boundaries that
          // vanished in the merge add no codes.
          const auto [isd, spd] = kody->kody(*wielobok);
          s.trap2.set("isd2", isd);
          s.trap2.set("spd2", spd);
        }
      }
      s.trap2.post();
      pierwszy = false;
    }
    // The sum of the group stands on its first row.
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
      if (s.trap2.as_text("nr_dz2") == nr) {
        // The total is known only once all parcels of the group are written, hence this second
        // pass. It finds the row by nr_dz2, which the group's other rows leave blank.
        s.trap2.edit();
        s.trap2.set("pow_ew2", liczba_txt(suma, 4));
        s.trap2.post();
        break;
      }
    // The polygon is moved out here, so its area, centroid and codes must be taken before this
    // step.
    wieloboki.push_back({nr, s.trap.locate("id", {kit::value{ids.front()}}) ? s.trap.as_text("kw") : std::string(),
                         std::move(wielobok)});
  }
  s.trap2.first();
  return wynik_laczenia::ok;
}

// Writes the polygons as objects of class typ in one operation, first deleting the existing
// objects of that class when zastap is set. Each step runs only while the operation is still good,
// and the counts are reported only when it ends well.
wynik_stanu_projektowanego zapisz_stan_projektowany(const kontekst& k, const std::string& typ, bool zastap,
                                                    const std::vector<wielobok_laczenia>& wieloboki) {
  wynik_stanu_projektowanego w;
  auto* db = k.Database;
  if (!db || typ.empty()) return w;
  operacja_wierszy op(*db, "Stan projektowany: " + typ, k.lokalnie);
  if (zastap) w.usuniete = usun_obiekty_klasy(*db, op, typ);
  // Has to come after the deletion and before the inserts, as it marks the point from which rows
  // of Obj count as new.
  if (op.ok() && !op.grupa().od_teraz_nowe("Obj")) op.blad();
  const kodek_obj& kodek = dira::kodek(k);
  if (op.ok()) {
    auto b = db->start_batch("Obj", 32768);
    for (const auto& p : wieloboki) {
      auto r = db->new_record("Obj");
      r["Typ"] = typ;
      r["Visible"] = true;
      // One shape that cannot be converted fails the whole operation; the batch is then not sent,
      // so no partial set is stored.
      if (!shp_to_obj(*p.ksztalt, r)) {
        op.blad();
        break;
      }
      auto attr = kit::json::doc::object();
      // The proposal number, such as "X1", is stored as the parcel identifier of the new object.
      kodek.ustaw(attr, czlon_rej::id_dzialki, p.nr);
      r["Attr"] = attr.write();
      b.add(r);
    }
    if (op.ok() && !b.send()) op.blad();
  }
  if (op.ok() && !op.grupa().zamknij()) op.blad();
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  if (!w.ok) {
    // The deletions do not stand when the operation fails, so their count is cleared; the group
    // key stays in the result.
    w.usuniete = 0;
    return w;
  }
  w.dodane = static_cast<int64_t>(wieloboki.size());
  return w;
}

}  // namespace dira
