/*
 * Turns several adjacent parcels into one: it reads them, checks that they hang together, sums
 * their registered areas and classes, and writes a single new row in their place. The preview step
 * only reads the project and collects reasons for refusal; the storing step takes that preview and
 * does all writes through one operacja_wierszy. Inside it the new parcel is written first, because
 * its shared members and links are still read from the old rows, and only then are the old parcels
 * and the enclosed boundary points removed. A failed step marks the operation, which stops the
 * steps after it and empties the result. Map vertices hold x as easting and y as northing, while
 * stored points hold them the other way round, so every comparison between the two swaps the axes.
 */
#include "topology/laczenie.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/boundary.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "kit/memtable/table.h"
#include "model/etykiety.h"
#include "model/klasouzytki.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/geometria_dzialek.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/uzytki.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";
constexpr const char* klasa_punktu = "EGB_PunktGraniczny";

/// Areas as the sums count them: in hectares, whatever the user's report setting.
kontekst w_hektarach(const kontekst& k) {
  kontekst h = k;
  h.opcje_usera.metry = false;
  return h;
}

// Reads the number at the start of a text that may use a decimal comma: "0,1250" is parsed as
// "0.1250". Trailing text is ignored; a text with no leading number, or one that gives infinity or
// NaN, counts as 0, so one bad area cannot spoil a whole sum.
double liczba(std::string t) {
  std::replace(t.begin(), t.end(), ',', '.');
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return end == t.c_str() || !std::isfinite(v) ? 0 : v;
}

std::string polacz(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

// Key of the 1 m cell holding a point: the floor of x in the upper 32 bits, the floor of y in the
// lower 32. The mask keeps a negative y from spilling its sign bits into the x half. Floor, unlike
// truncation, puts -0.3 in cell -1 and 0.3 in cell 0, so the cells around zero are as wide as the
// others.
int64_t komorka(double x, double y) {
  return (static_cast<int64_t>(std::floor(x)) << 32) ^ (static_cast<int64_t>(std::floor(y)) & 0xffffffff);
}

/// The points at the outline's vertices, in vertex order; a ring's closing vertex repeats its
/// first and names no point a second time.
std::vector<std::string> linki_punktow(const punkty_granicy& punkty, const gis::shape& s) {
  // A vertex with no stored point near it is passed over, so the list can be shorter than the
  // outline. Holes are parts too and add their points after those of the parts before them.
  std::vector<std::string> out;
  for (int c = 0; c < s.part_count(); ++c) {
    int n = s.part_size(c);
    if (n > 1 && s.get_point(c, 0) == s.get_point(c, n - 1)) --n;
    for (int i = 0; i < n; ++i)
      if (const auto* p = punkty.przy(s.get_point(c, i))) out.push_back(p->gml_id);
  }
  return out;
}

int czesci_zewnetrzne(const gis::shape& s) {
  // Holes are parts as well, so part_count alone could not tell a parcel with a hole from a parcel
  // in two pieces; only parts of status 1 are counted.
  int n = 0;
  for (int c = 0; c < s.part_count(); ++c) n += s.part_status(c) == 1;
  return n;
}

/// The 2015 parcel's land-use classes as objects of their own, linked from the parcel.
bool klasouzytki_obj(const kontekst& k, operacja_wierszy& op, const suma_laczenia& suma,
                     const nowa_dzialka_laczenia& n, std::vector<std::string>& linki) {
  auto* db = k.Database;
  const kodek_obj& kod = kodek(k);
  // The namespace is what stands before the first underscore: "AB.1_x_y" gives "AB.1". Without an
  // underscore find returns npos and the whole text is taken.
  const std::string przestrzen = n.gml_id_wzoru.substr(0, n.gml_id_wzoru.find('_'));
  const zapis_klasouzytkow z{.pole = zapis_pola_klasy::wg_dokladnosci, .dokladnosc_2 = suma.info_o_dok == "2"};
  for (const auto& kl : suma.klasy) {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string("EGB_Klasouzytek");
    r["Visible"] = false;
    r["GML_Id"] = przestrzen + "_" + nowy_guid();
    // When the time does not parse, the two date columns stay unset, but the attributes below
    // still carry the text as given.
    if (const auto d = kit::json::parse_iso8601(n.czas)) {
      r["startObiekt"] = *d;
      r["startWerObiekt"] = *d;
    }
    auto a = kit::json::doc::object();
    a.root().set_text("startObiekt", n.czas);
    a.root().set_text("startWersjaObiekt", n.czas);
    kod.ustaw(a, czlon_rej::ofu, kl.ofu);
    kod.ustaw(a, czlon_rej::ozu, kl.ozu);
    kod.ustaw(a, czlon_rej::ozk, kl.ozk);
    a.root().set_text(kod.nazwa(czlon_rej::pole_klasy_2015) + "#uom", "ha");
    kod.ustaw(a, czlon_rej::pole_klasy_2015, pole_klasy_txt(kl, z));
    r["Attr"] = a.write();
    // A refused row fails the whole operation, so the class rows added in earlier turns are not
    // kept either. The caller must stop on false, as the link list is then incomplete.
    if (db->add("Obj", r) <= 0) {
      op.blad();
      return false;
    }
    linki.push_back(var_txt(r["GML_Id"]));
  }
  return true;
}

/// The first element of a link member of the pattern parcel.
std::string pierwszy_link(const kit::json::doc* linki, std::string_view nazwa) {
  const auto c = link_cele(linki, std::string(nazwa));
  return c.empty() ? std::string() : c.front();
}

}  // namespace

punkty_granicy::punkty_granicy(kit::db::store& db) {
  auto kursor = db.fill_prepare("Obj", "typ=?", {std::string(klasa_punktu)}, "id,gml_id,x,y");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    // A usable row has at least three values in both X and Y and a 0 as the second X value; the
    // coordinates are then the third values. Other rows never enter the list or the grid.
    const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
    if (x.size() < 3 || y.size() < 3 || x[1] != 0) continue;
    // The grid keeps positions in m_punkty, not pointers, which would dangle when the vector
    // grows. The size is taken before the push_back below, so it is the position the new point is
    // about to get; the two lines must keep this order.
    m_siatka[komorka(x[2], y[2])].push_back(m_punkty.size());
    m_punkty.push_back({r.id, x[2], y[2], var_txt(r["GML_Id"])});
  }
}

const punkty_granicy::punkt* punkty_granicy::przy(gis::point v) const {
  const punkt* best = nullptr;
  size_t best_i = 0;
  // Two places less than 1 cm apart may lie in different cells: 9.996 is in cell 9 and 10.003 in
  // cell 10. Hence the vertex's own cell and its eight neighbours are all searched.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const auto it = m_siatka.find(komorka(v.y + dx, v.x + dy));
      if (it == m_siatka.end()) continue;
      for (size_t i : it->second) {
        const punkt& p = m_punkty[i];
        // Cells are visited in grid order, not project order, so the lowest position seen so far
        // decides between several matches. The result points into m_punkty and lives only as long
        // as this object.
        if (std::abs(p.x - v.y) < 0.01 && std::abs(p.y - v.x) < 0.01 && (!best || i < best_i)) {
          best = &p;
          best_i = i;
        }
      }
    }
  return best;
}

std::vector<dzialka_laczona> czytaj_laczone(const kontekst& k, const std::vector<int64_t>& ids) {
  std::vector<dzialka_laczona> out;
  auto* db = k.Database;
  if (!db) return out;
  const kodek_obj& kod = kodek(k);
  gis::topology topo;
  for (int64_t id : ids) {
    const auto r = db->retrieve("Obj", id, "id,typ,gml_id,attr,x,y");
    if (!r) continue;
    dzialka_laczona d;
    d.id = id;
    d.gml_id = var_txt((*r)["GML_Id"]);
    const auto a = kol_json(*r, "Attr");
    d.idd = kod.txt(a ? &*a : nullptr, czlon_rej::id_dzialki);
    d.kw = kod.txt(a ? &*a : nullptr, czlon_rej::numer_kw);
    d.ksztalt = obj_to_shp(*r);
    // Only polygons can be merged; an object with another geometry is treated like one with none.
    // It stays in the list, so its areas and attributes still count.
    if (d.ksztalt && d.ksztalt->type() != gis::shape_type::polygon) d.ksztalt.reset();
    // An outline that fails the check is replaced by its repaired form; when the repair gives
    // nothing, the outline is kept as read.
    if (d.ksztalt && topo.check(*d.ksztalt) != gis::check_result::ok)
      if (auto f = topo.fix(*d.ksztalt)) d.ksztalt = std::move(f);
    out.push_back(std::move(d));
  }
  return out;
}

suma_laczenia sumuj_laczone(const kontekst& k, const std::vector<dzialka_laczona>& dzialki) {
  suma_laczenia s;
  auto* db = k.Database;
  if (!db) return s;
  const kontekst h = w_hektarach(k);
  const kodek_obj& kod = kodek(k);
  // Starts true and is cleared by the first parcel whose code is not "2", a missing code included.
  // One less accurate parcel thus lowers the code of the whole sum and changes its decimals.
  bool dokl_2 = true;
  double pole = 0;
  // Maps a class key to its position in s.klasy. The map sorts its keys, so the vector alone keeps
  // the order first met. Two parcels with the same OFU, OZU and OZK and areas of 0.12 and 0.30 end
  // as one entry of 0.42.
  std::map<std::tuple<std::string, std::string, std::string>, size_t> klasy;
  kit::mem::table klu1;
  for (const auto& d : dzialki) {
    const auto r = db->retrieve("Obj", d.id, "id,attr");
    if (!r) continue;
    const auto a = kol_json(*r, "Attr");
    if (kod.txt(a ? &*a : nullptr, czlon_rej::dokladnosc_pola) != "2") dokl_2 = false;
    pole += liczba(dz_pow_txt(h, *r));
    dz_klu(h, static_cast<int>(d.id), klu1);
    if (!klu1.active()) continue;
    for (klu1.first(); !klu1.eof(); klu1.next()) {
      const auto klucz = std::make_tuple(klu1.as_text("OFU"), klu1.as_text("OZU"), klu1.as_text("OZK"));
      auto [it, nowa] = klasy.try_emplace(klucz, s.klasy.size());
      if (nowa) s.klasy.push_back({std::get<0>(klucz), std::get<1>(klucz), std::get<2>(klucz), 0, {}, "ha"});
      s.klasy[it->second].pole += pow_liczba(h, klu1.as_text("PEW_STR"), klu1.as_text("DZP"), klu1.as_text("UOM"));
    }
  }
  s.info_o_dok = dokl_2 ? "2" : "1";
  s.pow_suma = liczba_txt(pole, dokl_2 ? 2 : 4);
  return s;
}

std::string podglad_laczenia::ostrzezenie_kw() const {
  if (numery_kw.size() < 2) return {};
  return "Wśród działek do połączenia występuje więcej niż jeden numer KW (" + polacz(numery_kw, ",") + ")!";
}

std::string podglad_laczenia::ostrzezenie_roznic() const {
  if (rozne.empty()) return {};
  return "Łączone działki różnią się danymi: " + polacz(rozne, ", ") +
         ". Nowa działka ich nie przejmuje - uzupełnij je w danych nowej działki.";
}

// Neighbourless parcels are reported before separate groups; the preview stops at the first kind
// it finds. An empty text does not promise a merged outline: with no geometry at all there is no
// refusal text and wynik is still null, so callers must test both.
std::string podglad_laczenia::blad() const {
  if (!nieprzylegla.empty()) return "Działka " + nieprzylegla + " nie przylega do żadnej działki!";
  if (!oddzielne.empty())
    return "Działki " + polacz(oddzielne, ", ") +
           " nie przylegają do pozostałych łączonych działek - połączona działka składałaby się z kilku części!";
  return {};
}

podglad_laczenia przygotuj_laczenie(const kontekst& k, const std::vector<int64_t>& ids) {
  podglad_laczenia p;
  p.dzialki = czytaj_laczone(k, ids);
  for (const auto& d : p.dzialki) {
    if (!d.kw.empty() && std::find(p.numery_kw.begin(), p.numery_kw.end(), d.kw) == p.numery_kw.end())
      p.numery_kw.push_back(d.kw);
    // Overwritten on each turn, so the last parcel read gives the value.
    p.gml_id = d.gml_id;
  }
  if (!p.numery_kw.empty()) p.kw = p.numery_kw.front();
  p.suma = sumuj_laczone(k, p.dzialki);
  {
    std::vector<int64_t> czytane;
    for (const auto& d : p.dzialki) czytane.push_back(d.id);
    p.rozne = czlony_wspolne(k, czytane).rozne;
  }

  // Neighbours share a stretch of boundary; the parcels must make one connected area.
  std::vector<const dzialka_laczona*> z_ksztaltem;
  // Parcels without geometry are left out of the neighbour checks and the union, but stay in
  // p.dzialki and so in the sums and among the parcels to be ended.
  for (const auto& d : p.dzialki)
    if (d.ksztalt) z_ksztaltem.push_back(&d);
  const size_t n = z_ksztaltem.size();
  std::vector<std::vector<size_t>> sasiedzi(n);
  // Each pair is tested once and noted on both sides, because the walk below may enter it from
  // either parcel.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (gis::share_boundary(*z_ksztaltem[i]->ksztalt, *z_ksztaltem[j]->ksztalt)) {
        sasiedzi[i].push_back(j);
        sasiedzi[j].push_back(i);
      }
  // A single parcel with geometry has no neighbour either, so it is refused here too.
  for (size_t i = 0; i < n; ++i)
    if (sasiedzi[i].empty()) {
      p.nieprzylegla = z_ksztaltem[i]->idd;
      return p;
    }
  if (n == 0) return p;
  // Walks the neighbour graph from the first parcel. With A touching B and C touching D, every
  // parcel passes the test above, but the walk from A reaches only B, so C and D are reported as
  // separate. Parcels are marked when pushed, so none is put on the stack twice.
  std::vector<bool> osiagniete(n, false);
  std::vector<size_t> stos{0};
  osiagniete[0] = true;
  while (!stos.empty()) {
    const size_t i = stos.back();
    stos.pop_back();
    for (size_t j : sasiedzi[i])
      if (!osiagniete[j]) {
        osiagniete[j] = true;
        stos.push_back(j);
      }
  }
  for (size_t i = 0; i < n; ++i)
    if (!osiagniete[i]) p.oddzielne.push_back(z_ksztaltem[i]->idd);
  if (!p.oddzielne.empty()) return p;

  // Borrowed pointers: the shapes remain owned by p.dzialki, which must not change before the
  // union is done.
  std::vector<const gis::shape*> ksztalty;
  for (const auto* d : z_ksztaltem) ksztalty.push_back(d->ksztalt.get());
  gis::topology topo;
  p.wynik = topo.union_all(ksztalty);
  if (p.wynik && czesci_zewnetrzne(*p.wynik) != 1) {
    // Neighbours by their edges yet apart after the union: refused like separate pairs.
    for (size_t i = 1; i < n; ++i) p.oddzielne.push_back(z_ksztaltem[i]->idd);
    // Dropping the outline matters as much as the message: the storing step refuses a preview
    // whose wynik is null.
    p.wynik.reset();
  }
  return p;
}

czlony_laczonych czlony_wspolne(const kontekst& k, const std::vector<int64_t>& ids) {
  czlony_laczonych w;
  auto* db = k.Database;
  if (!db) return w;
  const kodek_obj& kod = kodek(k);
  // What the merge sets itself; the identity is renewed by nowy_gml_id, the identifier and
  // the element's id only when the parcels carry them.
  std::set<std::string> wlasne{"lokalnyId", "przestrzenNazw", "wersjaId", "startObiekt", "startWersjaObiekt",
                               "koniecObiekt", "koniecWersjaObiekt", "idDzialekLaczonych"};
  for (czlon_rej c : {czlon_rej::id_dzialki, czlon_rej::numer_kw, czlon_rej::pole_ewidencyjne_uom,
                      czlon_rej::dokladnosc_pola, czlon_rej::pole_ewidencyjne})
    wlasne.insert(kod.nazwa(c));
  // These members identify one parcel and so differ by nature. They are kept if every parcel has
  // them, whatever their values, and are renewed later; if some parcel lacks one, it is left out
  // without being reported as a difference.
  const std::set<std::string> odnawiane{"identifier", std::string(klasa_dzialki) + "#gml:id"};
  std::set<std::string> wlasne_linki;
  for (czlon_rej c : {czlon_rej::punkty_granicy, czlon_rej::klasouzytki_2015, czlon_rej::jrg_dzialki})
    wlasne_linki.insert(kod.nazwa(c));

  std::vector<kit::json::doc> attr, linki;
  for (int64_t id : ids)
    if (const auto r = db->retrieve("Obj", id, "id,attr,links")) {
      auto a = kol_json(*r, "Attr");
      auto l = kol_json(*r, "Links");
      // A missing or non-object column becomes an empty object, not a skipped parcel. That parcel
      // then lacks every member, so whatever the others hold is reported as different.
      attr.push_back(a && a->root().type() == kit::json::kind::object ? std::move(*a) : kit::json::doc::object());
      linki.push_back(l && l->root().type() == kit::json::kind::object ? std::move(*l) : kit::json::doc::object());
    }
  // The comparison below takes docs.front(), which needs at least one parcel.
  if (attr.empty()) return w;
  // Every member of any parcel, in the order first met, compared by its written value.
  const auto porownaj = [&w](std::vector<kit::json::doc>& docs, kit::json::doc& cel, const auto& pomin,
                             const std::set<std::string>& tylko_obecne) {
    // Names are gathered from all parcels, not just the first, so that a member only a later one
    // holds is still reported. For parcels {a:1, b:2} and {a:1, c:3}, a is copied to the result,
    // while b and c go to w.rozne.
    std::vector<std::string> nazwy;
    for (auto& d : docs)
      for (size_t i = 0; i < d.root().size(); ++i)
        if (const std::string n(d.root().name(i)); std::find(nazwy.begin(), nazwy.end(), n) == nazwy.end())
          nazwy.push_back(n);
    for (const auto& n : nazwy) {
      if (pomin(n)) continue;
      const auto pierwszy = docs.front().root().find(n);
      bool zgodne = pierwszy.has_value();
      for (size_t i = 1; zgodne && i < docs.size(); ++i) {
        const auto v = docs[i].root().find(n);
        zgodne = v && (tylko_obecne.contains(n) || v->write() == pierwszy->write());
      }
      if (zgodne)
        cel.root().set(n, *pierwszy);
      else if (!tylko_obecne.contains(n))
        w.rozne.push_back(n);
    }
  };
  porownaj(attr, w.attr, [&](const std::string& n) { return wlasne.contains(n) || czlon_klasouzytku(n); }, odnawiane);
  porownaj(linki, w.linki, [&](const std::string& n) { return wlasne_linki.contains(n); }, std::set<std::string>{});
  return w;
}

int64_t zapisz_nowa_dzialke(const kontekst& k, operacja_wierszy& op, const gis::shape& ksztalt,
                            const suma_laczenia& suma, const nowa_dzialka_laczenia& n) {
  auto* db = k.Database;
  if (!db || !op.ok()) return 0;
  const kodek_obj& kod = kodek(k);
  auto r = db->new_record("Obj");
  r["Typ"] = std::string(klasa_dzialki);
  r["Visible"] = true;
  r["Kolor"] = int64_t{0x1FFFFFFF};
  r["Size"] = int64_t{0};
  r["GML_Id"] = n.gml_id_wzoru;
  const czlony_laczonych wspolne = czlony_wspolne(k, n.zrodla);
  // The shared attributes and the pattern GML_Id have to be in the row before nowy_gml_id, which
  // renews the identity held in them. For the same reason Attr is read back from the row further
  // down instead of being taken from wspolne again.
  r["Attr"] = wspolne.attr.write();
  nowy_gml_id(k, r);
  r["Kod"] = std::string(kod.cechy().kod_dzialki);
  r["Etykieta"] = n.etykieta;
  // The geometry goes into the row early because the class and area computations below work from
  // the row, not from the shape.
  if (!shp_to_obj(ksztalt, r)) {
    op.blad();
    return 0;
  }
  auto attr = kol_json(r, "Attr");
  if (!attr) attr = kit::json::doc::object();
  kod.ustaw(*attr, czlon_rej::id_dzialki, n.idd);
  kod.ustaw(*attr, czlon_rej::numer_kw, n.kw);
  kod.ustaw(*attr, czlon_rej::pole_ewidencyjne_uom, "ha");
  kod.ustaw(*attr, czlon_rej::dokladnosc_pola, suma.info_o_dok);
  kod.ustaw(*attr, czlon_rej::pole_ewidencyjne, suma.pow_suma);
  // A copy, since wspolne is const and the links are extended below.
  auto linki = wspolne.linki.clone();
  if (kod.cechy().klasy_w_dzialce) {
    // With areas from the boundary nothing is written here; dz_rozlicz_klu does it near the end,
    // once the row carries its attributes.
    if (n.pole == pole_laczenia::suma)
      zapisz_klasouzytki(*attr, suma.klasy,
                         {.pole = zapis_pola_klasy::wg_dokladnosci, .dokladnosc_2 = suma.info_o_dok == "2"});
  } else {
    // A 2015 parcel's classes are objects of their own: those from the new boundary are made
    // here, the flat members the recompute below writes are no 2015 parcel's.
    suma_laczenia wg_granicy;
    // Falls back to the summed classes when the contours give no result, so s is valid in either
    // case.
    const suma_laczenia* s = &suma;
    if (n.pole == pole_laczenia::rozlicz)
      if (auto z = dz_klasy_z_konturow(k, r, true, n.epsg)) {
        wg_granicy.info_o_dok = "1";
        wg_granicy.klasy = std::move(*z);
        s = &wg_granicy;
      }
    std::vector<std::string> klasy;
    // The operation has already been marked as failed by the callee, so returning 0 is enough.
    if (!klasouzytki_obj(k, op, *s, n, klasy)) return 0;
    if (!klasy.empty()) kod.ustaw_cele(linki, czlon_rej::klasouzytki_2015, klasy);
  }
  // The registration unit comes from this one parcel and only its first target is taken;
  // czlony_wspolne leaves that link out on purpose, so differing units are not listed among the
  // differences.
  if (const auto wzor = db->retrieve("Obj", n.wzor_linkow, "id,links")) {
    const auto l = kol_json(*wzor, "Links");
    const kit::json::doc* lw = l ? &*l : nullptr;
    if (const auto c = kod.cele(lw, czlon_rej::jrg_dzialki); !c.empty())
      kod.ustaw_cele(linki, czlon_rej::jrg_dzialki, {c.front()});
    if (n.lokalizacja)
      if (const auto c = pierwszy_link(lw, "lokalizacjaDzialki"); !c.empty()) {
        auto tablica = kit::json::doc::array();
        tablica.root().push_back_text(c);
        linki.root().set("lokalizacjaDzialki", tablica.root());
      }
  }
  attr->root().set_text("idDzialekLaczonych", n.id_laczonych);
  // Holds the points when the caller passed none. It is declared outside the expression so that
  // the reference below stays valid; a caller merging many parcels should pass its own set to
  // avoid reading all points each time.
  std::optional<punkty_granicy> wlasne;
  const punkty_granicy& punkty = n.punkty ? *n.punkty : wlasne.emplace(*db);
  if (const auto pkt = linki_punktow(punkty, ksztalt); !pkt.empty())
    kod.ustaw_cele(linki, czlon_rej::punkty_granicy, pkt);
  // Attributes and links must be in the row before the computations below, which take the row and
  // adjust it. Changing attr after this line would have no effect.
  r["Attr"] = attr->write();
  if (linki.root().size() > 0) r["Links"] = linki.write();
  if (n.pole == pole_laczenia::rozlicz) {
    dz_pow_z_geometrii(kod, r, "", n.epsg);
    if (kod.cechy().klasy_w_dzialce) dz_rozlicz_klu(k, r, true, n.epsg);
  }
  const int64_t id = db->add("Obj", r);
  if (id <= 0) {
    op.blad();
    return 0;
  }
  return id;
}

bool usun_w_operacji(const kontekst& k, operacja_wierszy& op, int64_t id, std::string& warstwy) {
  auto* db = k.Database;
  const auto r = db->retrieve("Obj", id, "id,gml_id");
  // An object that is already gone counts as ended, not as a failure.
  if (!r) return true;
  const std::string gml_id = var_txt((*r)["GML_Id"]);
  std::vector<int64_t> zalezne;
  {
    // Without a GML_Id the second condition is dropped, as otherwise rows with an empty ref would
    // be taken for dependants of this object.
    auto kursor = db->fill_prepare("Obj", gml_id.empty() ? "redakcja=?" : "(redakcja=?) or (ref=?)",
                                   gml_id.empty() ? kit::db::params{id} : kit::db::params{id, gml_id}, "id");
    kit::db::record q;
    while (kursor.fill_one(q)) zalezne.push_back(q.id);
  }
  // The dependent rows and then the object itself are recorded for undo before anything is
  // deleted; once usun_obj_red has run, their contents could no longer be recorded.
  for (int64_t z : zalezne)
    if (!op.grupa().przed("Obj", z)) return false;
  if (!op.grupa().przed("Obj", id)) return false;
  const auto u = usun_obj_red(k, id, warstwy);
  // A failed archive entry counts as failure even if the deletion went through, so that a parcel
  // is not removed without its history.
  return u && !u.archiwum_nieudane;
}

std::vector<int64_t> punkty_wewnatrz(const kontekst& k, const gis::shape& ksztalt) {
  std::vector<int64_t> out;
  if (!k.Database) return out;
  const gis::extent e = ksztalt.bounds();
  std::vector<gis::point> wierzcholki;
  for (int c = 0; c < ksztalt.part_count(); ++c)
    for (int i = 0; i < ksztalt.part_size(c); ++i) wierzcholki.push_back(ksztalt.get_point(c, i));
  const punkty_granicy punkty(*k.Database);
  for (const auto& p : punkty.wszystkie()) {
    const gis::point v{p.y, p.x};
    // A cheap test against the bounding box, which spares most distant points the full containment
    // test.
    if (!e.contains(v)) continue;
    gis::shape s(gis::shape_type::point);
    s.add_point(v);
    if (!ksztalt.contains(s)) continue;
    // Points at vertices of the merged outline, holes included, still mark the boundary and may be
    // linked from the new parcel, so they are kept.
    if (std::any_of(wierzcholki.begin(), wierzcholki.end(), [&](gis::point w) { return pkt_rowne(w.y, w.x, p.x, p.y); }))
      continue;
    out.push_back(p.id);
  }
  return out;
}

wynik_polaczenia polacz_dzialki(const kontekst& k, const podglad_laczenia& p, const opcje_laczenia& o) {
  wynik_polaczenia w;
  auto* db = k.Database;
  if (!db || !p.wynik || !p.blad().empty() || o.numer.empty()) return w;
  operacja_wierszy op(*db, nazwa_grupy_laczenia, k.lokalnie);
  nowa_dzialka_laczenia n;
  n.gml_id_wzoru = p.gml_id;
  n.idd = o.prefiks + o.numer;
  n.etykieta = o.numer;
  n.kw = p.kw;
  n.id_laczonych = o.id_laczonych;
  n.wzor_linkow = p.dzialki.empty() ? 0 : p.dzialki.front().id;
  for (const auto& d : p.dzialki) n.zrodla.push_back(d.id);
  n.pole = o.pole;
  n.epsg = o.epsg;
  n.czas = znacznik_czasu();
  // Has to come before the loop below: it reads the merged parcels' attributes and links through
  // n.zrodla and n.wzor_linkow. On failure the operation is no longer ok, and both loops and the
  // label are skipped.
  w.nowa = zapisz_nowa_dzialke(k, op, *p.wynik, p.suma, n);
  for (const auto& d : p.dzialki)
    if (op.ok() && !usun_w_operacji(k, op, d.id, w.warstwy)) op.blad();
  if (op.ok()) {
    w.warstwy += std::string(klasa_dzialki) + "|";
    etykieta_nowego_obj(k, op, w.nowa, w.warstwy);
    w.usuniete_punkty = punkty_wewnatrz(k, *p.wynik);
    for (int64_t id : w.usuniete_punkty)
      if (op.ok() && !usun_w_operacji(k, op, id, w.warstwy)) op.blad();
    if (!w.usuniete_punkty.empty()) w.warstwy += std::string(klasa_punktu) + "|";
  }
  w.grupa_cofania = op.grupa().klucz();
  w.zapisano = op.zakoncz();
  // Clears the new id, the point list and the undo key too, so the caller cannot act on rows that
  // were not kept.
  if (!w.zapisano) w = {};
  return w;
}

std::set<std::string> idd_dzialek(const kontekst& k) {
  std::set<std::string> out;
  if (!k.Database) return out;
  const kodek_obj& kod = kodek(k);
  auto kursor = k.Database->fill_prepare("Obj", "typ=?", {std::string(klasa_dzialki)}, "id,attr");
  kit::db::record r;
  while (kursor.fill_one(r))
    if (const auto a = kol_json(r, "Attr")) out.insert(kod.txt(&*a, czlon_rej::id_dzialki));
  return out;
}

bool idd_zajety(const kontekst& k, const std::string& idd) {
  // An empty identifier is never taken, so callers must check for a missing number themselves.
  if (!k.Database || idd.empty()) return false;
  const auto v = k.Database->one_field_value(
      "Obj", "ID", "(typ=?) and (attr is not null) and (" + kodek(k).sql(czlon_rej::id_dzialki) + "=?)",
      {std::string(klasa_dzialki), idd});
  return v.has_value();
}

}  // namespace dira
