/*
 * Builds survey points from boundary points, from point objects of other layers and from the
 * vertices of map shapes. The two layer roads go through importuj, which runs a query, leaves out
 * objects that are not points and turns the rest into records held in memory; the vertex road
 * fills such a list itself. Both lists end in zapisz_nowe, which sends them as one batch inside
 * one operation. Only the import of boundary points compares them with the survey points already
 * stored and counts those it leaves out.
 */
#include "points/punkty_import.h"

#include <cmath>
#include <map>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/znaczniki.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

/// The survey points already stored: number → positions.
std::multimap<std::string, std::pair<std::optional<double>, std::optional<double>>> punkty_listy(kit::db::store& db) {
  // A multimap, because several stored points may carry the same number at different positions. A
  // point lacking a coordinate is kept with an empty value, which jest_na_liscie does not match.
  std::multimap<std::string, std::pair<std::optional<double>, std::optional<double>>> out;
  auto kursor = db.fill_prepare("Obj", "(typ=?)", {std::string(warstwa_punktow)}, "id,x,y,attr");
  kit::db::record r;
  while (kursor.fill_one(r)) {
    const auto a = kol_json(r, "Attr");
    out.emplace(json_txt(czl::numer, wsk(a)), std::pair{wsp_punktu(tablica_obj(r, "X")), wsp_punktu(tablica_obj(r, "Y"))});
  }
  return out;
}

// Number and position must both agree, each axis on its own and by less than 0.001. For the same
// number, a stored x of 100.0004 matches 100.0, while 100.002 counts as another point.
bool jest_na_liscie(const std::multimap<std::string, std::pair<std::optional<double>, std::optional<double>>>& lista,
                    const std::string& nr, double x, double y) {
  const auto [od, do_] = lista.equal_range(nr);
  for (auto it = od; it != do_; ++it) {
    const auto& [lx, ly] = it->second;
    if (lx && ly && std::abs(*lx - x) < 0.001 && std::abs(*ly - y) < 0.001) return true;
  }
  return false;
}

/// A point object: X holds at least three elements and its geometry kind is 0.
bool jest_punktem(const std::vector<double>& x) { return x.size() >= 3 && x[1] == 0; }

/// The number of a point object of any layer: a boundary point's idPunktu, a control point's
/// nrPkt, else the program's own "Numer".
std::string numer_punktu(const kit::json::doc* d) {
  // The order decides: the first attribute that is not empty gives the number, and the result is
  // empty when all three are.
  std::string nr = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), d);
  if (nr.empty()) nr = json_txt(kodek_obj::wspolna(czlon_rej::nr_punktu_osnowy), d);
  if (nr.empty()) nr = json_txt(czl::numer, d);
  return nr;
}

/// Writes the new points as one operation.
wynik_wczytania zapisz_nowe(kit::db::store& db, std::vector<kit::db::record>& nowe, const kontekst& k) {
  // The number of added points is set only once zakoncz has reported success, so a failed batch
  // gives zero. An empty list sends no batch.
  wynik_wczytania w;
  operacja_wierszy op(db, nazwa_importu, k.lokalnie);
  if (op.ok() && !nowe.empty()) {
    auto paczka = db.start_batch("Obj", 32768);
    for (auto& r : nowe) paczka.add(r);
    if (!paczka.send()) op.blad();
  }
  w.zapisano = op.zakoncz();
  w.dodane = w.zapisano ? static_cast<int>(nowe.size()) : 0;
  return w;
}

wynik_wczytania importuj(const kontekst& k, std::string_view where, const kit::db::params& p, bool graniczne,
                       std::string_view data_imp) {
  wynik_wczytania w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  // The stored points are read only when duplicates matter; other layers get an empty map of the
  // same type without a query.
  const auto lista = graniczne ? punkty_listy(db) : decltype(punkty_listy(db)){};
  std::vector<kit::db::record> nowe;
  {
    // The cursor lives in this inner block and is gone before zapisz_nowe starts writing. The
    // column list must cover what both record builders read from the object, "links" included.
    auto kursor = db.fill_prepare("Obj", where, p, "id,x,y,attr,kod,links");
    kit::db::record o;
    while (kursor.fill_one(o)) {
      const auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
      // The coordinates are the third elements, so the length of both arrays is checked before
      // x[2] and y[2] are read below.
      if (!jest_punktem(x) || y.size() < 3) continue;
      if (graniczne) {
        const auto a = kol_json(o, "Attr");
        if (jest_na_liscie(lista, json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), wsk(a)), x[2], y[2])) {
          ++w.pominiete;
          continue;
        }
        nowe.push_back(importuj_punkt_gra(k, o, data_imp));
      } else {
        nowe.push_back(punkt_z_warstwy(db, o, data_imp));
      }
    }
  }
  // zapisz_nowe returns a fresh result, which would wipe the count of points passed over; it is
  // kept aside and put back.
  const int pominiete = w.pominiete;
  w = zapisz_nowe(db, nowe, k);
  w.pominiete = pominiete;
  return w;
}

}  // namespace

// With the option "d1;d2" the result is d1; when the first part is empty, `teraz` is used.
// wytnij_token shortens the text it is given, hence the local copy.
std::string data_importu(std::string_view opcja_data_imp, std::string_view teraz) {
  std::string reszta(opcja_data_imp);
  std::string pierwsza = wytnij_token(reszta, ';');
  return pierwsza.empty() ? std::string(teraz) : pierwsza;
}

std::string get_kerg(const kontekst& k, const kit::db::record& o, bool dot, bool newline) {
  std::string t = operaty_txt(k, o, dot);
  if (!newline) return t;
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // "1, 2,3" becomes three lines: at the first comma the following space is skipped with it, at
    // the second there is no space to skip. The length check keeps a comma at the very end from
    // reading past the text.
    if (t[i] == ',' && i + 1 < t.size() && t[i + 1] == ' ') {
      out += "\r\n";
      ++i;
    } else if (t[i] == ',') {
      out += "\r\n";
    } else {
      out += t[i];
    }
  }
  return out;
}

kit::db::record importuj_punkt_gra(const kontekst& k, const kit::db::record& o, std::string_view data_imp) {
  kit::db::record pkt = k.Database->new_record("Obj");
  pkt["Typ"] = std::string(warstwa_punktow);
  pkt["Kod"] = kol_txt(o, "Kod");
  pkt["Kolor"] = int64_t{kolor_punktu};
  const auto a = kol_json(o, "Attr");
  const auto* d = wsk(a);
  const std::string nr = numer_punktu(d);
  const std::string operat = kodek(k).operat_punktu(get_kerg(k, o, false, false), d);
  auto doc = kit::json::doc::object();
  auto root = doc.root();
  root.set_text("Numer", nr);
  root.set_text("Data", data_imp);
  root.set_text("SPD", pkt_spd(k, d));
  root.set_text("ISD", pkt_isd(k, d));
  root.set_text("STB", pkt_stb(k, d));
  root.set_text("OZR", pkt_ozr(k, d));
  root.set_text("DOD", json_txt(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), d));
  root.set_text("Operat", operat);
  pkt["Attr"] = doc.write();
  // The id of the source object is kept as text, as in importuj_wierzcholki, so that the new point
  // can be traced back to it.
  pkt["TagStr2"] = std::to_string(o.id);
  // The coordinate arrays are taken over as stored, without going through numbers, so nothing is
  // rounded.
  pkt["X"] = o["X"];
  pkt["Y"] = o["Y"];
  pkt["Visible"] = true;
  return pkt;
}

kit::db::record punkt_z_warstwy(kit::db::store& db, const kit::db::record& o, std::string_view data_imp) {
  kit::db::record pkt = db.new_record("Obj");
  pkt["Typ"] = std::string(warstwa_punktow);
  pkt["Kod"] = kol_txt(o, "Kod");
  pkt["Kolor"] = int64_t{kolor_punktu};
  const auto a = kol_json(o, "Attr");
  const auto* d = wsk(a);
  const std::string nr = numer_punktu(d);
  auto doc = kit::json::doc::object();
  auto root = doc.root();
  root.set_text("Numer", nr);
  // The first of these attributes that is not empty becomes the height and the others are ignored.
  // The decimal point turns into a comma, so "112.50" is stored as "112,50"; with none filled, "H"
  // is left out.
  for (const char* wys : {"rzedna", "rzednadolu", "rzednagory"})
    if (std::string h = json_txt(wys, d); !h.empty()) {
      if (const auto p = h.find('.'); p != std::string::npos) h[p] = ',';
      root.set_text("H", h);
      break;
    }
  root.set_text("Data", data_imp);
  pkt["Attr"] = doc.write();
  pkt["X"] = o["X"];
  pkt["Y"] = o["Y"];
  pkt["Visible"] = true;
  return pkt;
}

wynik_wczytania importuj_punkty(const kontekst& k, std::string_view war, std::string_view idpkt,
                              std::string_view data_imp) {
  // The layer name alone switches on the duplicate check and the builder that carries over the
  // register codes.
  const bool graniczne = war == "EGB_PunktGraniczny";
  if (!idpkt.empty())
    return importuj(k, "(typ=?) and (" + kodek_obj::schemat_2021().sql(czlon_rej::id_punktu) + "=?)",
                    {std::string(war), std::string(idpkt)}, graniczne, data_imp);
  return importuj(k, "(typ=?)", {std::string(war)}, graniczne, data_imp);
}

wynik_wczytania importuj_oznaczone(const kontekst& k, std::string_view data_imp) {
  // sql_oznaczone needs the database before importuj gets the chance to test for it, so the test
  // is made here too.
  if (!k.Database) return {};
  return importuj(k, "(typ=?) and " + sql_oznaczone(*k.Database), {std::string("EGB_PunktGraniczny")}, true, data_imp);
}

wynik_wczytania importuj_wierzcholki(const kontekst& k, const std::vector<ksztalt_warstwy>& ksztalty,
                                     const schemat_numeracji& s, std::string_view data_imp) {
  if (!k.Database) return {};
  auto& db = *k.Database;
  std::vector<kit::db::record> nowe;
  // The counter lives outside both loops and so runs on: with od = 10 and prefix "P", a triangle
  // takes P10 to P12 and the next shape starts at P13.
  int64_t licznik = s.od;
  for (const auto& ksz : ksztalty) {
    std::string uwagi;
    // The remarks are read once for each shape and shared by its points. If the object is not
    // found they stay empty.
    if (!s.pole_uwag.empty())
      if (const auto o = db.retrieve("Obj", ksz.id_obj, "id,Attr")) {
        const auto a = kol_json(*o, "Attr");
        uwagi = json_txt(s.pole_uwag, wsk(a));
      }
    for (const auto& czesc : ksz.ksztalt.czesci) {
      const size_t n = czesc.size();
      // An empty part must be left out here, since n - 1 on an unsigned size would wrap to a huge
      // index.
      if (n == 0) continue;
      // A ring stored with its closing vertex gives that corner once.
      const size_t ostatni =
          n >= 2 && pkt_rowne(czesc.front().x, czesc.front().y, czesc.back().x, czesc.back().y) ? n - 2 : n - 1;
      // `ostatni` is included in the loop. Five stored vertices with the last equal to the first
      // give 3, hence four points; an open line of five gives 4, hence five points.
      for (size_t m = 0; m <= ostatni; ++m) {
        kit::db::record pkt = db.new_record("Obj");
        pkt["Typ"] = std::string(warstwa_punktow);
        pkt["Kolor"] = int64_t{kolor_punktu};
        auto doc = kit::json::doc::object();
        auto root = doc.root();
        root.set_text("Numer", s.przedrostek + std::to_string(licznik++) + s.przyrostek);
        root.set_text("Data", data_imp);
        if (s.dod) root.set_text("DOD", std::to_string(m + 1));
        pkt["Attr"] = doc.write();
        if (!s.pole_uwag.empty()) pkt["TagStr"] = uwagi;
        pkt["TagStr2"] = std::to_string(ksz.id_obj);
        // The axes are swapped on purpose: in map shapes x is the easting, while the stored "X"
        // takes the northing.
        ustaw_tablice_obj(pkt, "X", tablica_punktu(czesc[m].y));
        ustaw_tablice_obj(pkt, "Y", tablica_punktu(czesc[m].x));
        pkt["Visible"] = true;
        nowe.push_back(std::move(pkt));
      }
    }
  }
  return zapisz_nowe(db, nowe, k);
}

}  // namespace dira
