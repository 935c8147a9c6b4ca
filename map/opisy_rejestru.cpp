/*
 * Writes label rows to the Obj table from register data and, after a division, strokes over old
 * parcel numbers. The two label runs turn the chosen range into marks in the database, read the
 * marked objects back by query, compose each text and send the rows as one batch; the stroke run
 * picks its parcels by overlapping shapes and needs no marks. What to describe is settled before
 * the operation opens. Inside it a replaced layer is recorded and deleted first, then the new rows
 * are added, and zakoncz turns the outcome into the result. The marks are shared state, so a run
 * clears them before setting its own.
 */
#include "map/opisy_rejestru.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "map/narzedzia_klik.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/nazwy_gml2021.h"
#include "model/operat_linki.h"
#include "model/rekordy.h"
#include "model/zaznaczenia.h"
#include "model/znaczniki.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// Fills the first slot of the X and Y arrays. The second slot is 0 for a label's single point and
// 2 for a stroke's two ends, and coordinates start at the third, which is why readers here take
// element 2.
constexpr double M = 1e20;
constexpr int wiersze_transakcji = 32768;
/// A box holding every shape a project can have.
constexpr zasieg_mapy caly_zasieg{-1e15, -1e15, 1e15, 1e15};

/// The items joined by "<BR>".
std::string linie(const std::vector<std::string>& l) {
  std::string t;
  for (size_t i = 0; i < l.size(); ++i) t += (i ? "<BR>" : "") + l[i];
  return t;
}

/// The rows of the layer go, each recorded in the operation's group first.
bool usun_warstwe_opisu(kit::db::store& db, operacja_wierszy& op, const std::string& warstwa, int64_t& usunietych) {
  // The ids are read in full before the first delete, so the loop does not walk a result that its
  // own deletes change.
  const auto t = db.execute_list("select id from obj where (typ=?) order by id", {warstwa});
  if (!t) return false;
  for (const auto& r : t->rows) {
    const int64_t id = var_int(r[0]);
    // The order matters: the group must see the row while it still exists. If recording fails, the
    // short circuit keeps the row from being deleted.
    if (!op.grupa().przed("Obj", id) || !db.remove("Obj", id)) return false;
    ++usunietych;
  }
  return true;
}

// Builds the row in memory; the caller adds it to its batch. x is the northing and y the easting,
// so a map point has to be passed with its pair swapped.
kit::db::record wiersz_opisu(kit::db::store& db, const opis_wspolny& u, const std::string& ref, double x, double y,
                             int align, int64_t size, const std::string& tekst) {
  auto r = db.new_record("Obj");
  r["Typ"] = u.warstwa;
  // The described object's GML id. przekresl_numery later finds a parcel's label through this
  // column.
  r["Ref"] = ref;
  r["Visible"] = true;
  ustaw_tablice_obj(r, "X", {M, 0, x});
  ustaw_tablice_obj(r, "Y", {M, 0, y});
  r["Kolor"] = int64_t{u.kolor};
  r["Align"] = int64_t{align};
  r["Size"] = size;
  r["Angle"] = 0.0;
  r["Dira"] = int64_t{0};
  r["Etykieta"] = tekst;
  return r;
}

bool oznacz_id(kit::db::store& db, int64_t id) { return ustaw_znacznik(db, id, 1); }

/// The parcel ids of the address list: each row's comma list, looked up one by one.
std::vector<int64_t> dzialki_listy(const kontekst& k, const std::vector<std::string>& lista) {
  std::vector<int64_t> ids;
  for (const auto& wiersz : lista) {
    // A working copy, because wytnij_token takes the leading token off the string and the loop
    // runs until nothing is left. "a,,b" gives two lookups: the blank token is skipped.
    std::string s = wiersz;
    while (!s.empty()) {
      const std::string idd(kit::trim(wytnij_token(s, ',')));
      if (idd.empty()) continue;
      // An identifier that resolves to no object (an id below 1) is dropped without stopping the
      // rest of the list.
      if (const int id = dz_id_z_idd(k, idd); id >= 1) ids.push_back(id);
    }
  }
  return ids;
}

/// The parcels of the precinct: their identifiers begin with the precinct id.
std::vector<int64_t> dzialki_obrebu(kit::db::store& db, const std::string& obreb) {
  std::vector<int64_t> ids;
  if (obreb.empty()) return ids;
  // The prefix is compared with substr rather than like, so "_" or "%" in a precinct id has no
  // wildcard meaning. ifnull turns a missing identifier into an empty text, which cannot equal the
  // non-empty prefix.
  const auto t = db.execute_list(
      "select id from obj where (typ=?) and (substr(ifnull(" + kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) +
          ",''),1,?)=?) order by id",
      {std::string(warstwa_dzialek_opisu), static_cast<int64_t>(obreb.size()), obreb});
  if (t)
    for (const auto& r : t->rows) ids.push_back(var_int(r[0]));
  return ids;
}

/// Hands the progress every 100th row: done hundreds of all hundreds.
void krok(const kit::progress& postep, int64_t n, int64_t razem) {
  // Both figures are whole hundreds: with 1234 rows, row 300 reports 3 of 12. A run of fewer than
  // 100 rows reports nothing.
  if (postep && n % 100 == 0) postep(n / 100, razem / 100);
}

// The common end of all three runs. The counters grow while rows are still pending, so after a
// failed finish they are set back to 0 to match a project that was not changed.
wynik_opisu zakoncz(operacja_wierszy& op, wynik_opisu w) {
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  if (!w.ok) {
    w.etykiet = 0;
    w.usunietych = 0;
  }
  return w;
}

}  // namespace

// Counts dots from the end and cuts after the one asked for. "12.0001.34/5" gives "0001.34/5" in
// form 2 and "34/5" in form 3; "7.34/5" in form 2 has one dot too few and comes back whole.
std::string numer_w_postaci(std::string_view id, int postac) {
  if (postac == 1) return std::string(id);
  const int kropek = postac == 2 ? 2 : 1;
  int n = 0;
  // The decrement sits in the condition because i is unsigned: the body sees size-1 down to 0, and
  // an empty id never enters it.
  for (size_t i = id.size(); i-- > 0;)
    if (id[i] == '.' && ++n == kropek) return std::string(id.substr(i + 1));
  return std::string(id);
}

int64_t rozmiar_tekstu(std::string& tekst) {
  if (const auto p = tekst.find(','); p != std::string::npos) tekst[p] = '.';
  const std::string t(kit::trim(tekst));
  double h = 0;
  const auto [koniec, ec] = std::from_chars(t.data(), t.data() + t.size(), h);
  // The whole trimmed text has to be a number, so "2 mm" falls back to 1.8. The comparison is
  // written as !(h > 0) to reject NaN too, and isfinite rejects "inf", which from_chars accepts.
  if (ec != std::errc() || koniec != t.data() + t.size() || !(h > 0) || !std::isfinite(h)) h = 1.8;
  // 1.8 gives 18, and 2.25 gives 22.5, which goes to the even 22.
  return static_cast<int64_t>(std::nearbyint(h * 10));
}

// A chosen line is written even when its value is empty, so a parcel without a KW number still
// shows "KW: ".
std::string tekst_opisu_dzialki(const opis_dzialek& u, std::string_view idd, std::string_view pew,
                                std::string_view pew_wyr, std::string_view kw) {
  std::vector<std::string> l;
  if (u.numer) l.push_back(numer_w_postaci(idd, u.postac));
  if (u.pow_ew) l.push_back("pow. ew.: " + std::string(pew));
  if (u.pow_wyr) l.push_back("pow. wyr.: " + std::string(pew_wyr));
  if (u.kw) l.push_back("KW: " + std::string(kw));
  return linie(l);
}

// ---------------------------------------------------------------- parcels

wynik_opisu opisz_dzialki(const kontekst& k, mapa_warstwy& mapa, const opis_dzialek& u, const kit::progress& postep) {
  auto* db = k.Database;
  if (!db) return {};
  // The parcels' shapes, the first of each object.
  std::map<int64_t, ksztalt_mapy> ksztalty;
  // An empty optional means the map has no such layer, which differs from a layer that holds no
  // shapes.
  const auto warstwa = mapa.w_zasiegu(u.warstwa_dzialek, caly_zasieg);
  std::unique_ptr<gis::shape> obszar;
  std::map<int64_t, std::unique_ptr<gis::shape>> czesci_wspolne;
  if (warstwa) {
    for (const auto& s : *warstwa)
      if (s.id_obj > 0) ksztalty.try_emplace(s.id_obj, s.ksztalt);

    // The range's marks.
    bool ok = wyczysc_znaczniki(*db);
    // Filled by the ranges that name parcels one by one; the whole-layer range marks with a single
    // statement and leaves it empty.
    std::vector<int64_t> ids;
    switch (u.zakres) {
      case zakres_opisu::wszystkie:
        ok = ok && oznacz_gdzie(*db, "typ=?", {u.warstwa_dzialek});
        break;
      case zakres_opisu::obreb: ids = dzialki_obrebu(*db, u.obreb); break;
      case zakres_opisu::zaznaczone: ids = u.zaznaczone; break;
      case zakres_opisu::lista_adresowa:
        if (u.lista_adresowa) ids = dzialki_listy(k, *u.lista_adresowa);
        break;
    }
    // After the first failure the remaining ids are passed over and the run ends before any
    // operation is opened.
    for (const int64_t id : ids) ok = ok && oznacz_id(*db, id);
    if (!ok) return {};

    // Inside a shape chosen on the map: the parcels overlapping it, whatever the range.
    if (u.obszar) {
      if (!wyczysc_znaczniki(*db)) return {};
      obszar = na_ksztalt(*u.obszar);
      // The range's marks are already cleared at this point, so a smaller area leaves nothing
      // marked and the run writes no labels.
      if (obszar->area() > 1) {
        // The bounding box only narrows the candidates; the intersection below decides.
        const auto b = obszar->bounds();
        gis::topology topo;
        const auto w_obszarze = mapa.w_zasiegu(u.warstwa_dzialek, {b.xmin, b.ymin, b.xmax, b.ymax});
        for (const auto& s : w_obszarze.value_or(std::vector<ksztalt_warstwy>{})) {
          // A parcel drawn with several shapes is settled by the first one that overlaps. Shapes
          // that miss the area leave no entry, so the next shape of the same parcel is still
          // tried.
          if (s.id_obj <= 0 || czesci_wspolne.count(s.id_obj)) continue;
          auto d = na_ksztalt(s.ksztalt);
          auto c = topo.combine(*obszar, *d, gis::combine_op::intersection);
          // An overlap: a shared edge or corner is none.
          if (!c || !(c->area() > 0)) continue;
          // The mark and the stored common part go together: the mark brings the parcel into the
          // query below, and the common part places its label.
          if (!oznacz_id(*db, s.id_obj)) return {};
          czesci_wspolne.emplace(s.id_obj, std::move(c));
        }
      }
    }
  }

  // The marked objects and their register data.
  struct dzialka {
    // The fields are filled by position from the query's columns, so pew_wyr stands before pew in
    // both. Change the two orders together.
    int64_t id;
    std::string gml_id, idd, ekw, nkw, pew_wyr, pew;
  };
  std::vector<dzialka> tdz;
  if (warstwa) {
    // The attribute's name depends on the project's schema, so it is bound as the parameter of the
    // last jsonget.
    const std::string pole = kodek(k).nazwa(czlon_rej::pole_ewidencyjne);
    const auto t = db->execute_list(
        "select id, gml_id, " + kodek(k).sql(czlon_rej::id_dzialki) + " idd, " +
            kodek(k).sql(czlon_rej::numer_ekw) + " ekw, " + kodek(k).sql(czlon_rej::numer_kw) +
            " nkw, jsonget(attr,'powWyrownana') pew_wyr, jsonget(attr,?) pew from obj where " + sql_oznaczone(*db) +
            " order by id",
        {pole});
    if (!t) return {};
    for (const auto& r : t->rows)
      tdz.push_back({var_int(r[0]), var_txt(r[1]), var_txt(r[2]), var_txt(r[3]), var_txt(r[4]), var_txt(r[5]),
                     var_txt(r[6])});
  }

  // A copy, since rozmiar_tekstu rewrites the comma in its argument and u is read-only here.
  std::string h = u.wysokosc;
  const int64_t size = rozmiar_tekstu(h);
  // Opened after the last early return, so the exits above have no operation to undo.
  operacja_wierszy op(*db, "Utworzenie warstwy " + u.warstwa, k.lokalnie);
  wynik_opisu w;
  if (op.ok() && u.zastap && !usun_warstwe_opisu(*db, op, u.warstwa, w.usunietych)) op.blad();
  if (op.ok()) {
    auto b = db->start_batch("Obj", wiersze_transakcji);
    int64_t n = 0;
    for (const auto& d : tdz) {
      // Counted before the skips below, so progress follows the parcels examined and not the
      // labels written.
      krok(postep, ++n, static_cast<int64_t>(tdz.size()));
      const auto it = ksztalty.find(d.id);
      if (it == ksztalty.end()) continue;
      std::optional<punkt_mapy> p = it->second.punkt_na_ksztalcie;
      // With an area chosen on the map, a point of the common part replaces the parcel's own
      // point, which may lie outside that area.
      if (const auto c = czesci_wspolne.find(d.id); c != czesci_wspolne.end()) {
        const auto q = c->second->point_on_shape();
        p = punkt_mapy{q.x, q.y};
      }
      if (!p) continue;
      // The map point is (easting, northing) and the row wants northing first, hence y before x.
      // Align 5 centres the text on the point in both directions.
      auto r = wiersz_opisu(*db, u, d.gml_id, p->y, p->x, 5, size,
                            tekst_opisu_dzialki(u, d.idd, d.pew, d.pew_wyr, dolacz_srednik(d.ekw, d.nkw)));
      b.add(r);
      ++w.etykiet;
    }
    if (!b.send()) op.blad();
  }
  return zakoncz(op, w);
}

// ---------------------------------------------------------------- boundary points

wynik_opisu opisz_punkty(const kontekst& k, mapa_warstwy& mapa, const opis_punktow& u, const kit::progress& postep) {
  auto* db = k.Database;
  if (!db) return {};
  // The empty box is enough, because the question is whether the layers exist and not what they
  // contain.
  const bool sa_warstwy = mapa.w_zasiegu(warstwa_dzialek_opisu, {0, 0, 0, 0}).has_value() &&
                          mapa.w_zasiegu(warstwa_punktow_opisu, {0, 0, 0, 0}).has_value();
  std::vector<int64_t> punkty;
  if (sa_warstwy) {
    std::vector<int64_t> dzialki;
    bool ok = wyczysc_znaczniki(*db);
    // The whole range marks the points directly. The other ranges yield parcels, whose boundary
    // points are marked one parcel at a time after the switch.
    switch (u.zakres) {
      case zakres_opisu::wszystkie:
        ok = ok && oznacz_gdzie(*db, "typ=?", {std::string(warstwa_punktow_opisu)});
        break;
      case zakres_opisu::obreb: dzialki = dzialki_obrebu(*db, u.obreb); break;
      case zakres_opisu::zaznaczone: dzialki = u.zaznaczone; break;
      case zakres_opisu::lista_adresowa:
        if (u.lista_adresowa) dzialki = dzialki_listy(k, *u.lista_adresowa);
        break;
    }
    if (!ok) return {};
    for (const int64_t id : dzialki) taguj_pkt_gran_obj(k, id);
    // Reading the marks back from obj gives a point shared by neighbouring parcels once, so it
    // gets a single label.
    const auto t = db->execute_list("select id from obj where " + sql_oznaczone(*db) + " order by id");
    if (!t) return {};
    for (const auto& r : t->rows) punkty.push_back(var_int(r[0]));
  }

  std::string h = u.wysokosc;
  const int64_t size = rozmiar_tekstu(h);
  operacja_wierszy op(*db, "Utworzenie warstwy " + u.warstwa, k.lokalnie);
  wynik_opisu w;
  if (op.ok() && u.zastap && !usun_warstwe_opisu(*db, op, u.warstwa, w.usunietych)) op.blad();
  if (op.ok()) {
    auto b = db->start_batch("Obj", wiersze_transakcji);
    int64_t n = 0;
    for (const int64_t id : punkty) {
      krok(postep, ++n, static_cast<int64_t>(punkty.size()));
      const auto o = db->retrieve("Obj", id);
      if (!o) continue;
      const auto attr = kit::json::doc::parse(var_txt((*o)["Attr"]));
      const kit::json::doc* a = attr ? &*attr : nullptr;
      std::string isd = pkt_isd(k, a), spd = pkt_spd(k, a);
      // Codes are compared as text, and a point must pass both filters when both are set.
      if (u.tylko_isd && isd != std::to_string(*u.tylko_isd)) continue;
      if (u.tylko_spd && spd != std::to_string(*u.tylko_spd)) continue;
      const auto x = tablica_obj(*o, "X"), y = tablica_obj(*o, "Y");
      // The label needs the point's own coordinate pair.
      if (x.size() < 3 || y.size() < 3 || std::abs(x[2]) > 1e19 || std::abs(y[2]) > 1e19) continue;
      std::vector<std::string> l;
      if (u.numer) l.push_back(numer_w_postaci(json_txt(kodek(k).nazwa(czlon_rej::id_punktu), a), u.postac));
      if (u.spd) l.push_back("SPD: " + spd);
      if (u.isd) l.push_back("ISD: " + isd);
      if (u.stb) l.push_back("STB: " + pkt_stb(k, a));
      if (u.ozr) l.push_back("OZR: " + pkt_ozr(k, a));
      if (u.operat) l.push_back(operaty_txt(k, *o, false));
      // Unlike the coded lines above, which appear even with an empty value, this one is left out
      // when there is nothing to show.
      if (u.dodatkowe)
        if (const std::string d = json_txt(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), a); !d.empty()) l.push_back(d);
      // The object's arrays already hold northing in X and easting in Y, so no swap is needed
      // here.
      auto r = wiersz_opisu(*db, u, var_txt((*o)["GML_Id"]), x[2], y[2], u.align, size, linie(l));
      b.add(r);
      ++w.etykiet;
    }
    if (!b.send()) op.blad();
  }
  return zakoncz(op, w);
}

// ---------------------------------------------------------------- strokes

std::optional<kreska> kreska_etykiety(std::string_view tekst, int64_t size, int align, double X, double Y, double w) {
  if (align < 1 || align > 9) return std::nullopt;
  // The first line ends at a carriage return or a "<BR>", whichever comes first.
  size_t koniec = tekst.find('\r');
  // Only ASCII letters change, so the length stays the same and positions found in this copy fit
  // the original text.
  const std::string male = kit::ascii_lower(std::string(tekst));
  // npos is the largest size_t, so the comparison also holds when either break is missing; with
  // neither, the whole text is the first line.
  if (const size_t br = male.find("<br>"); br < koniec) koniec = br;
  const std::string_view pierwsza = tekst.substr(0, std::min(koniec, tekst.size()));
  const bool druga = koniec < tekst.size();
  // Characters, not bytes: "ł" is one.
  double n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted.
  for (const char c : pierwsza)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  // Size is in tenths of a millimetre, so this is the height in metres on paper: 18 gives 0.0018.
  // The factor 500 below takes it to the ground at 1:500.
  const double s = static_cast<double>(size) / 10000;
  const double k = 2 * (w - 1) + 1;
  // A character counts as 0.6 of the text height: 4 characters of Size 18 at w = 1 give 4 * 0.6 *
  // 0.0018 * 500 = 2.16.
  const double W = n * 0.6 * s * 500 * w;
  // At Size 18 and w = 1 the height is 0.9 + 0.9 = 1.8 for one line and 1.8 + 0.9 = 2.7 when more
  // text follows.
  const double H = (druga ? s * 1000 : s * 500) + s * 500 * k;
  double x1 = X, y1 = Y, y2 = 0;
  // Align reads as a 3 by 3 grid. Across, 1, 4 and 7 run from Y towards higher eastings, 2, 5 and
  // 8 are centred on Y, and 3, 6 and 9 run towards lower ones. Down, 1 to 3 keep X, 4 to 6 go half
  // the height lower and 7 to 9 the full height.
  switch (align) {
    case 1: y2 = y1 + W; break;
    case 2: y1 = Y + W / 2; y2 = y1 - W; break;
    case 3: y2 = y1 - W; break;
    case 4: x1 = X - H / 2; y2 = y1 + W; break;
    case 5: x1 = X - H / 2; y1 = Y - W / 2; y2 = y1 + W; break;
    case 6: x1 = X - H / 2; y2 = y1 - W; break;
    case 7: x1 = X - H; y2 = y1 + W; break;
    case 8: x1 = X - H; y1 = Y + W / 2; y2 = y1 - W; break;
    default: x1 = X - H; y2 = y1 - W; break;
  }
  // The stroke slants from a quarter to half of the height. For Align 5 with the 4 characters
  // above it goes from (X - 0.45, Y - 1.08) to (X, Y + 1.08).
  return kreska{x1 + H / 4, y1, x1 + H / 2, y2};
}

wynik_opisu przekresl_numery(const kontekst& k, mapa_warstwy& mapa, std::string_view nowe, std::string_view warstwa,
                             bool zastap) {
  auto* db = k.Database;
  if (!db) return {};
  const auto a = mapa.w_zasiegu(warstwa_dzialek_opisu, caly_zasieg);
  const auto b = mapa.w_zasiegu(nowe, caly_zasieg);
  // The old parcels the new shapes lie in, once per new shape.
  std::vector<std::string> tt;
  if (a && b) {
    // The new shapes are converted once, ahead of the loop, since each is compared with every old
    // parcel.
    std::vector<std::unique_ptr<gis::shape>> sb;
    for (const auto& s : *b) sb.push_back(na_ksztalt(s.ksztalt));
    gis::topology topo;
    for (const auto& sa : *a) {
      const auto ka = na_ksztalt(sa.ksztalt);
      const auto ea = ka->bounds();
      for (const auto& kb : sb) {
        // Boxes apart: no overlap to compute.
        if (!ea.meets(kb->bounds())) continue;
        const auto c = topo.combine(*ka, *kb, gis::combine_op::intersection);
        if (!c) continue;
        const double pc = c->area();
        // A new shape of 100 with 60 inside the old parcel counts (60 > 40); with 50 inside it
        // does not.
        if (pc > 0.49 && pc > kb->area() - pc)
          if (const auto g = db->one_field_value("Obj", "GML_Id", "id=?", {sa.id_obj}))
            if (const std::string t = var_txt(*g); !t.empty()) tt.push_back(t);
      }
    }
  }

  operacja_wierszy op(*db, "Utworzenie warstwy " + std::string(warstwa), k.lokalnie);
  wynik_opisu w;
  if (op.ok() && zastap && !usun_warstwe_opisu(*db, op, std::string(warstwa), w.usunietych)) op.blad();
  if (op.ok()) {
    const double wsp = k.opcje_usera.wsp_etykiet;
    auto batch = db->start_batch("Obj", wiersze_transakcji);
    // A parcel can be listed several times, once per new shape, and then gets the same stroke each
    // time.
    for (const auto& gml_id : tt) {
      // The parcel's label: the first row that refers to it and has a text (a stroke made
      // before refers to it too, without one).
      const auto e = db->retrieve("Obj", "(ref=?) and (ifnull(etykieta,'')<>'') order by id", {gml_id},
                                  "id,x,y,etykieta,size,align");
      if (!e) continue;
      const auto x = tablica_obj(*e, "X"), y = tablica_obj(*e, "Y");
      if (x.size() < 3 || y.size() < 3) continue;
      const auto kr = kreska_etykiety(var_txt((*e)["Etykieta"]), var_int((*e)["Size"]), var_int((*e)["Align"]), x[2],
                                      y[2], wsp);
      if (!kr) continue;
      // Etykieta is left unset on purpose of the search above: a row without text is never taken
      // for the parcel's label.
      auto r = db->new_record("Obj");
      r["Typ"] = std::string(warstwa);
      r["Ref"] = gml_id;
      r["Visible"] = true;
      r["Dira"] = int64_t{0};
      ustaw_tablice_obj(r, "X", {M, 2, kr->x1, kr->x2});
      ustaw_tablice_obj(r, "Y", {M, 2, kr->y1, kr->y2});
      batch.add(r);
      ++w.etykiet;
    }
    if (!batch.send()) op.blad();
  }
  return zakoncz(op, w);
}

}  // namespace dira
