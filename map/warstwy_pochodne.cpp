/*
 * Derives new objects from the parcel, land-use and classification layers by overlaying their
 * shapes, and writes them as Obj rows. Shared boundaries and missing land-use contours are
 * computed and stored in one call. The land-use class layer takes a sequence: the data is gathered
 * from the map and the register, the parcels are cut, possibly on several threads and without the
 * project, and the pieces are then saved. Writes run inside an operacja_wierszy with its own undo
 * group; a failure is marked on it, and its closing call decides whether the result counts.
 */
#include "map/warstwy_pochodne.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "common/json_attr.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/etykiety.h"
#include "model/geometria_obj.h"
#include "model/ksztalt_gis.h"
#include "model/rekordy.h"
#include "model/uzytki.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// A box meant to be larger than any map, so that asking for a layer within it yields the whole
// layer.
constexpr zasieg_mapy caly_zasieg{-1e15, -1e15, 1e15, 1e15};
constexpr std::string_view warstwa_dzialek = "EGB_DzialkaEwidencyjna";
constexpr std::string_view warstwa_uzytkow = "EGB_KonturUzytkuGruntowego";
constexpr std::string_view warstwa_klasyfikacji = "EGB_KonturKlasyfikacyjny";
constexpr int wiersze_transakcji = 32768;

/// The rings of a polygon as the parts of one line.
std::unique_ptr<gis::shape> obrys(const gis::shape& s) {
  // As lines, two neighbouring outlines intersect in the stretch they share; as areas they would
  // merely touch. A ring stored as A, B, C comes out as A, B, C, A, without which a boundary along
  // C-A would be missed.
  auto l = std::make_unique<gis::shape>(gis::shape_type::line);
  for (int p = 0; p < s.part_count(); ++p) {
    if (s.part_size(p) < 2) continue;
    l->add_part();
    for (int i = 0; i < s.part_size(p); ++i) l->add_point(s.get_point(p, i));
    // A ring stored open still has its closing side.
    if (s.type() == gis::shape_type::polygon && !(s.get_point(p, 0) == s.get_point(p, s.part_size(p) - 1)))
      l->add_point(s.get_point(p, 0));
  }
  return l;
}

/// The first shape of each object of the layer, by object id.
std::unordered_map<int64_t, const ksztalt_mapy*> pierwsze(const std::vector<ksztalt_warstwy>& v) {
  // The map points into `v`, so the vector must outlive it and stay unchanged. A repeated id keeps
  // its first shape, and shapes without an object id are left out.
  std::unordered_map<int64_t, const ksztalt_mapy*> m;
  for (const auto& s : v)
    if (s.id_obj > 0) m.try_emplace(s.id_obj, &s.ksztalt);
  return m;
}

/// A polygon result that has an area, else nullptr (a shared edge or corner gives no piece).
std::unique_ptr<gis::shape> pole(std::unique_ptr<gis::shape> s) { return powierzchnia_nakladki(std::move(s)); }

/// The contours of a layer with the attributes named, read once per object.
std::vector<kontur_klu> kontury(const kontekst& k, const std::vector<ksztalt_warstwy>& v, bool atrybuty) {
  // Without attributes the database is never asked, and the codes stay blank.
  auto* db = atrybuty ? k.Database : nullptr;
  const auto& kod = kodek(k);
  std::vector<kontur_klu> out;
  std::unordered_set<int64_t> widziane;
  for (const auto& s : v) {
    // The id is marked before the geometry is looked at, so an object whose first shape is no
    // polygon is dropped altogether. Shapes without an id cannot be told apart and are each kept.
    if (s.id_obj > 0 && !widziane.insert(s.id_obj).second) continue;
    auto g = ksztalt_gis(s.ksztalt);
    if (!g || g->type() != gis::shape_type::polygon) continue;
    kontur_klu c;
    // Taken before the shape is moved away; the overlays use this box to rule out contours
    // cheaply.
    c.zasieg = g->bounds();
    c.ksztalt = std::move(g);
    std::optional<kit::json::doc> a;
    if (db && s.id_obj > 0)
      if (const auto v2 = db->one_field_value("Obj", "Attr", "id=?", {s.id_obj})) a = kit::json::doc::parse(var_txt(*v2));
    // Points into `a`, so it is valid for this pass of the loop. A contour whose attributes are
    // absent or do not parse is still returned, with blank codes.
    const kit::json::doc* d = a ? &*a : nullptr;
    if (d) {
      c.ofu = kod.txt(d, czlon_rej::ofu);
      c.ozu = kod.txt(d, czlon_rej::ozu);
      c.ozk = kod.txt(d, czlon_rej::ozk);
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- common boundaries

wynik_wspolnych_granic wspolne_granice(const kontekst& k, mapa_warstwy& mapa, const std::vector<int64_t>& zaznaczone,
                                       const std::string& warstwa) {
  wynik_wspolnych_granic w;
  auto* db = k.Database;
  if (!db || warstwa.empty()) return w;
  const auto dzialki = mapa.w_zasiegu(warstwa_dzialek, caly_zasieg);
  if (!dzialki) return w;
  w.warstwa_dzialek = true;
  const auto po_id = pierwsze(*dzialki);
  std::vector<std::unique_ptr<gis::shape>> obrysy;
  std::unordered_set<int64_t> wziete;
  for (const int64_t id : zaznaczone) {
    const auto it = po_id.find(id);
    // An id that is not on the parcel layer or was already taken is passed over; a parcel taken
    // twice would share its entire outline with itself.
    if (it == po_id.end() || !wziete.insert(id).second) continue;
    if (auto g = ksztalt_gis(*it->second)) obrysy.push_back(obrys(*g));
  }

  gis::topology topo;
  std::vector<std::unique_ptr<gis::shape>> odcinki;
  // Each pair once: the boundary from the other parcel is the same boundary.
  for (size_t i = 0; i < obrysy.size(); ++i)
    for (size_t j = i + 1; j < obrysy.size(); ++j) {
      // The number of pairs grows with the square of the selection, so the box test spares the
      // costly overlay for parcels far apart.
      if (!obrysy[i]->bounds().meets(obrysy[j]->bounds())) continue;
      auto c = topo.combine(*obrysy[i], *obrysy[j], gis::combine_op::intersection);
      if (!c) continue;
      // Parcels meeting at a corner share a point, not a boundary.
      if (c->type() != gis::shape_type::line) {
        ++w.styku_w_punkcie;
        continue;
      }
      // An intersection may come back cut at the vertices. Merging joins the touching parts first,
      // so the split gives one object per continuous stretch: parcels that meet along two separate
      // stretches give two.
      auto lancuchy = c->part_count() > 1 ? topo.line_merge(*c) : std::move(c);
      if (!lancuchy) continue;
      for (auto& p : lancuchy->split_parts()) odcinki.push_back(std::move(p));
    }

  operacja_wierszy op(*db, "Wspólne odcinki granic: " + warstwa, k.lokalnie);
  {
    // The batch has a scope of its own, so it is sent and gone before the operation is closed.
    auto b = db->start_batch("Obj", wiersze_transakcji);
    for (const auto& s : odcinki) {
      auto r = db->new_record("Obj");
      r["Typ"] = warstwa;
      r["Visible"] = true;
      r["Attr"] = std::string("{}");
      if (!shp_to_obj(*s, r)) continue;
      b.add(r);
      ++w.odcinkow;
    }
    if (!b.send()) op.blad();
  }
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  // The segments were counted as they entered the batch, before it was known whether the write
  // would hold.
  if (!w.ok) w.odcinkow = 0;
  return w;
}

// ---------------------------------------------------------------- land-use classes

std::string numer_uzytku(const std::string& ofu, const std::string& ozu, const std::string& ozk) {
  // The second code is written only when it adds something: R, R, IVa gives "RIVa", while S, R,
  // IIIb gives "S-RIIIb".
  if (ozu.empty() || ozu == ofu) return ofu + ozk;
  return ofu + "-" + ozu + ozk;
}

double pole_klasy(const std::vector<klasa_rejestru>& klasy, const std::string& ofu, const std::string& ozu,
                  const std::string& ozk) {
  // All three codes must match exactly; the first match wins and 0 means the register has no such
  // entry. Pieces of one class in one parcel each receive the full register area, so summing them
  // would count it repeatedly.
  for (const auto& c : klasy)
    if (c.ofu == ofu && c.ozu == ozu && c.ozk == ozk) return c.pole_m2;
  return 0;
}

namespace {

/// The pieces of the parcels [od, do) in their order, on this thread's own overlay engine.
std::vector<kawalek_klu> kawalki_dzialek(const std::vector<dzialka_klu>& dzialki, size_t od, size_t do_,
                                         const std::vector<kontur_klu>& uzytki,
                                         const std::vector<kontur_klu>& klasyfikacja, const std::atomic<bool>* przerwij) {
  std::vector<kawalek_klu> out;
  gis::topology topo;
  const auto dodaj = [&](std::unique_ptr<gis::shape> s, const dzialka_klu& d, const std::string& ofu,
                         const std::string& ozu, const std::string& ozk, bool klasyfikowany) {
    kawalek_klu k;
    // A part without classification is named by its land use alone, and its register area is
    // looked up under blank OZU and OZK.
    k.numer_uzytku = klasyfikowany ? numer_uzytku(ofu, ozu, ozk) : ofu;
    k.ofu = ofu;
    k.ozu = ozu;
    k.ozk = ozk;
    k.idd = d.idd;
    // Must come before the shape is moved into the piece, which leaves `s` null.
    k.pow_mat = std::round(s->area());
    k.pow_ew = pole_klasy(d.klasy, ofu, ozu, ozk);
    k.ksztalt = std::move(s);
    out.push_back(std::move(k));
  };
  for (size_t i = od; i < do_; ++i) {
    const auto& d = dzialki[i];
    // Looked at once per parcel. Stopping returns the pieces cut so far, so the caller must check
    // its own flag to know that the list is incomplete.
    if (przerwij && przerwij->load()) break;
    if (!d.ksztalt) continue;
    const auto zd = d.ksztalt->bounds();
    for (const auto& u : uzytki) {
      if (!u.zasieg.meets(zd)) continue;
      auto p = pole(topo.combine(*d.ksztalt, *u.ksztalt, gis::combine_op::intersection));
      if (!p) continue;
      // A contour away from the piece's own box cannot cut it: no overlay is asked for.
      auto zp = p->bounds();
      // `p` is what remains of the parcel within this land use. A piece of 100 with a contour
      // covering 60 yields 60 and leaves 40; if the next covers 39.7, the 0.3 left over is dropped
      // at the end. Where classification contours overlap, the earlier one takes the ground.
      for (const auto& c : klasyfikacja) {
        if (!p) break;
        if (!c.zasieg.meets(zd) || !c.zasieg.meets(zp)) continue;
        auto q = pole(topo.combine(*p, *c.ksztalt, gis::combine_op::intersection));
        // An overlap this small is not cut out but stays in `p`, where it still counts towards the
        // unclassified rest. The negated form also rejects an area that is not a number.
        if (!q || !(q->area() > 0.49)) continue;
        p = pole(topo.combine(*p, *c.ksztalt, gis::combine_op::difference));
        // The remainder may have a smaller box, which lets more of the following contours be
        // skipped.
        if (p) zp = p->bounds();
        dodaj(std::move(q), d, u.ofu, c.ozu, c.ozk, true);
      }
      // Above 0.5 the rounded area is at least 1, so no unclassified piece is stored with a
      // measured area of 0.
      if (p && p->area() > 0.5) dodaj(std::move(p), d, u.ofu, "", "", false);
    }
  }
  return out;
}

}  // namespace

std::vector<kawalek_klu> klasouzytki_licz(const std::vector<dzialka_klu>& dzialki, const std::vector<kontur_klu>& uzytki,
                                          const std::vector<kontur_klu>& klasyfikacja,
                                          const std::atomic<bool>* przerwij) {
  // Parcels are cut independently: contiguous runs of them go to threads of their own, each
  // with its own overlay engine, and their pieces are joined in the parcels' order. The shared
  // contours are only read; their bounds are known before the threads start.
  for (const auto* v : {&uzytki, &klasyfikacja})
    for (const auto& c : *v)
      if (c.ksztalt) c.ksztalt->bounds();
  // At most 8 threads, and one for every 64 parcels: 300 parcels allow 4, and fewer than 128 stay
  // on the calling thread. hardware_concurrency may report 0, which the lower bound turns into 1.
  const size_t watki = std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), 8), 1,
                                          std::max<size_t>(1, dzialki.size() / 64));
  if (watki == 1) return kawalki_dzialek(dzialki, 0, dzialki.size(), uzytki, klasyfikacja, przerwij);
  std::vector<std::future<std::vector<kawalek_klu>>> czesci;
  // Rounded up so that no parcel is left over: 515 parcels on 8 threads make seven runs of 65 and
  // a last one of 60.
  const size_t na_watek = (dzialki.size() + watki - 1) / watki;
  // std::async copies its arguments, hence the cref wrappers. The references stay valid because
  // futures made by std::async wait for their thread, at the latest when this function is left.
  for (size_t od = 0; od < dzialki.size(); od += na_watek)
    czesci.push_back(std::async(std::launch::async, kawalki_dzialek, std::cref(dzialki), od,
                                std::min(dzialki.size(), od + na_watek), std::cref(uzytki), std::cref(klasyfikacja),
                                przerwij));
  std::vector<kawalek_klu> out;
  // Results are collected in launch order, not in order of completion, so the outcome does not
  // depend on the number of threads. An exception from a thread is rethrown by get().
  for (auto& c : czesci)
    for (auto& k : c.get()) out.push_back(std::move(k));
  return out;
}

dane_klasouzytkow dane_klasouzytkow_z_mapy(const kontekst& k, mapa_warstwy& mapa) {
  dane_klasouzytkow d;
  auto* db = k.Database;
  if (db && db->one_field_value("Obj", "ID", "typ=?", {std::string(warstwa_klasouzytkow)})) {
    d.stan = stan_klasouzytkow::jest_warstwa;
    return d;
  }
  // Every layer is looked for before anything is made, so a missing one leaves nothing behind.
  const auto uz = mapa.w_zasiegu(warstwa_uzytkow, caly_zasieg);
  if (!uz) {
    d.stan = stan_klasouzytkow::brak_uzytkow;
    return d;
  }
  const auto dz = mapa.w_zasiegu(warstwa_dzialek, caly_zasieg);
  if (!dz) {
    d.stan = stan_klasouzytkow::brak_dzialek;
    return d;
  }
  // This layer may be missing: the land uses then come out whole, as unclassified pieces.
  const auto kl = mapa.w_zasiegu(warstwa_klasyfikacji, caly_zasieg);
  d.uzytki = kontury(k, *uz, true);
  if (kl) d.klasyfikacja = kontury(k, *kl, true);
  // The register's areas in square metres whatever unit the user reads areas in.
  kontekst ha = k;
  // The changed copy of the context goes to the area conversion alone; the other calls keep the
  // user's settings.
  ha.opcje_usera.metry = false;
  std::unordered_set<int64_t> widziane;
  for (const auto& s : *dz) {
    if (s.id_obj > 0 && !widziane.insert(s.id_obj).second) continue;
    dzialka_klu p;
    p.id = s.id_obj;
    p.ksztalt = ksztalt_gis(s.ksztalt);
    if (!p.ksztalt) continue;
    // A parcel without an object id is still cut, but its pieces carry a blank IDD and a register
    // area of 0.
    if (db && s.id_obj > 0) {
      p.idd = dz_idd_z_id(k, static_cast<int>(s.id_obj));
      kit::mem::table t;
      dz_klu(k, static_cast<int>(s.id_obj), t);
      for (bool jest = t.first(); jest; jest = t.next()) {
        // The register text may use a decimal comma, which is turned into a point before the
        // conversion to a number.
        std::string pew = t.as_text("PEW_STR");
        std::replace(pew.begin(), pew.end(), ',', '.');
        // Hectares times 10000 give square metres, kept to two decimals: 0.12345678 ha becomes
        // 1234.57.
        p.klasy.push_back({t.as_text("OFU"), t.as_text("OZU"), t.as_text("OZK"),
                           std::round(pow_liczba(ha, pew, t.as_text("DZP"), t.as_text("UOM")) * 10000 * 100) / 100});
      }
    }
    d.dzialki.push_back(std::move(p));
  }
  return d;
}

wynik_klasouzytkow zapisz_klasouzytki(const kontekst& k, const std::vector<kawalek_klu>& kawalki, bool etykiety) {
  wynik_klasouzytkow w;
  auto* db = k.Database;
  if (!db) {
    w.stan = stan_klasouzytkow::blad;
    return w;
  }
  operacja_wierszy op(*db, "Utworzenie warstwy Klasouzytki", k.lokalnie);
  {
    auto b = db->start_batch("Obj", wiersze_transakcji);
    for (const auto& c : kawalki) {
      auto r = db->new_record("Obj");
      r["Typ"] = std::string(warstwa_klasouzytkow);
      r["Visible"] = true;
      r["GML_Id"] = nowy_guid();
      auto a = kit::json::doc::object();
      a.root().set_text("Numer_uzytku", c.numer_uzytku);
      a.root().set_text("OZU", c.ozu);
      a.root().set_text("OZK", c.ozk);
      a.root().set_text("OFU", c.ofu);
      a.root().set_double("POW_MAT", c.pow_mat);
      a.root().set_double("POW_EW", c.pow_ew);
      a.root().set_text("IDD", c.idd);
      r["Attr"] = a.write();
      // A piece whose shape cannot be stored is skipped and not counted, without failing the
      // operation.
      if (!shp_to_obj(*c.ksztalt, r)) continue;
      b.add(r);
      ++w.kawalkow;
    }
    if (!b.send()) op.blad();
  }
  // Labels come after the batch is sent, so that the new pieces are there to be labelled, and
  // before the operation is closed, so that a failure here fails the pieces as well.
  if (op.ok() && etykiety) {
    const auto przed = var_int(db->execute_list("select count(*) from obj where typ='Etykieta'")->rows[0][0]);
    // Green, 2 mm, centred.
    if (!etykiety_dla_warstwy(k, warstwa_klasouzytkow, "Numer_uzytku", "", "", "2", 0x008000, 5)) op.blad();
    // Other labels may already exist, so the new ones are the difference: 40 before and 65 after
    // gives 25.
    w.etykiet = var_int(db->execute_list("select count(*) from obj where typ='Etykieta'")->rows[0][0]) - przed;
  }
  w.grupa = op.grupa().klucz();
  if (!op.zakoncz()) {
    // Clears the counts and the undo group together, as nothing was kept that they could refer to.
    w = {};
    w.stan = stan_klasouzytkow::blad;
  }
  return w;
}

// ---------------------------------------------------------------- completion of land-use contours

wynik_uzupelnienia uzupelnij_uzytki(const kontekst& k, mapa_warstwy& mapa) {
  wynik_uzupelnienia w;
  auto* db = k.Database;
  if (!db) return w;
  const auto dz = mapa.w_zasiegu(warstwa_dzialek, caly_zasieg);
  const auto uz = mapa.w_zasiegu(warstwa_uzytkow, caly_zasieg);
  const auto kl = mapa.w_zasiegu(warstwa_klasyfikacji, caly_zasieg);
  // All three layers are required here, since the classification supplies both the shape and the
  // code of what is added.
  if (!dz || !uz || !kl) return w;
  w.warstwy = true;
  // Existing land uses serve only as covered ground, so their attributes are not read.
  const auto uzytki = kontury(k, *uz, false);
  const auto klasy = kontury(k, *kl, true);
  // Below this a piece is the overlay's noise, no contour a surveyor would draw.
  constexpr double najmniejszy = 0.01;

  gis::topology topo;
  struct nowy {
    std::unique_ptr<gis::shape> s;
    std::string ozu;
  };
  std::vector<nowy> nowe;
  std::unordered_set<int64_t> widziane;
  for (const auto& sd : *dz) {
    if (sd.id_obj > 0 && !widziane.insert(sd.id_obj).second) continue;
    const auto d = ksztalt_gis(sd.ksztalt);
    if (!d || d->type() != gis::shape_type::polygon) continue;
    const auto zd = d->bounds();
    std::vector<std::unique_ptr<gis::shape>> czesci;
    for (const auto& u : uzytki)
      if (u.zasieg.meets(zd))
        if (auto p = pole(topo.combine(*d, *u.ksztalt, gis::combine_op::intersection))) czesci.push_back(std::move(p));
    std::unique_ptr<gis::shape> luka;
    if (czesci.empty()) {
      // No land use reaches this parcel, so the gap is the parcel itself.
      luka = d->copy(false);
    } else {
      std::vector<const gis::shape*> wsk;
      for (const auto& c : czesci) wsk.push_back(c.get());
      // The pieces are united before measuring, since overlapping contours would otherwise be
      // counted twice and hide a gap.
      const auto u = topo.union_all(wsk);
      // The pieces lie within the parcel, so equal areas mean full cover. For a parcel of 1000, a
      // union of 999.7 is accepted as complete, while 990 leaves a gap of 10 to fill. A union that
      // failed skips the parcel.
      if (!u || std::abs(u->area() - d->area()) <= 0.4) continue;
      luka = pole(topo.combine(*d, *u, gis::combine_op::difference));
    }
    if (!luka) continue;
    const auto zl = luka->bounds();
    for (const auto& c : klasy) {
      if (!c.zasieg.meets(zl)) continue;
      auto q = pole(topo.combine(*luka, *c.ksztalt, gis::combine_op::intersection));
      // Ground in the gap that no classification contour covers stays empty. The contour's OZU
      // travels with the piece and later becomes its label and its OFU.
      if (q && q->area() >= najmniejszy) nowe.push_back({std::move(q), c.ozu});
    }
  }

  // The map draws a contour by its symbol code: a new one takes the code the class's contours
  // mostly carry, so that it looks like its neighbours.
  std::string kod;
  // Equal counts are settled by the code itself, so the choice is repeatable. If no contour
  // carries a code, Kod is left unset.
  if (const auto r = db->execute_list(
          "select kod from obj where typ=? and kod is not null and kod<>'' group by kod order by count(*) desc, kod",
          {std::string(warstwa_uzytkow)});
      r && !r->rows.empty())
    kod = var_txt(r->rows[0][0]);

  operacja_wierszy op(*db, "Uzupełnienie konturów użytków", k.lokalnie);
  for (const auto& n : nowe) {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string(warstwa_uzytkow);
    r["Visible"] = true;
    r["Etykieta"] = n.ozu;
    if (!kod.empty()) r["Kod"] = kod;
    auto a = kit::json::doc::object();
    kodek(k).ustaw(a, czlon_rej::ofu, n.ozu);
    r["Attr"] = a.write();
    if (!shp_to_obj(*n.s, r)) continue;
    // A register contour carries its identity like every new object of its class.
    nowy_gml_id(k, r);
    // Rows are added one at a time here; the first failure ends the loop, and the count is set
    // back to 0 once the operation reports that it did not succeed.
    if (db->add("Obj", r) <= 0) {
      op.blad();
      break;
    }
    ++w.dodanych;
  }
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  if (!w.ok) w.dodanych = 0;
  return w;
}

}  // namespace dira
