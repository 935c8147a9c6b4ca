/*
 * Computes a length label for the segments of an object's first part and writes the labels as
 * point rows of a label layer. The settings are read from and saved to the options store. The
 * computing step touches no database; the inserting step runs it for each object that is a line or
 * polygon and adds the rows within one undoable operation. A failed write ends the loops, and the
 * result then reports no labels.
 */
#include "map/czolowki.h"

#include <cmath>
#include <numbers>

#include "common/etykieta_edycji.h"
#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "map/opcje_wpisy.h"
#include "model/cofnij_wiersze.h"
#include "model/etykiety_reguly.h"
#include "model/geometria_obj.h"

namespace dira {

namespace {

constexpr double znacznik = 1e20;
constexpr double pi = std::numbers::pi;

// A number typed with a decimal comma or point.
double liczba_wpisana(std::string t) {
  for (auto& c : t)
    if (c == ',') c = '.';
  return liczba_poczatku(t);
}

// "1.8" for a height that reads as no number or as 0.
std::string wysokosc_albo_domyslna(const std::string& t) {
  return liczba_wpisana(t) != 0 ? t : std::string("1.8");
}

}  // namespace

ustawienia_czolowek czytaj_ustawienia_czolowek(const magazyn_opcji& m) {
  ustawienia_czolowek u;
  u.kolor = m.czytaj(opc::ety_kolor);
  u.wysokosc = wysokosc_albo_domyslna(std::string(m.czytaj(opc::ety_txt_h)));
  u.miejsca = m.czytaj(opc::ety_dok);
  u.wysokosc_npm = liczba_wpisana(std::string(m.czytaj(opc::ety_txt_pm)));
  u.redukcja_odwz = m.czytaj(opc::ety_txt_red);
  return u;
}

wynik_opcji zapisz_ustawienia_czolowek(magazyn_opcji& m, const ustawienia_czolowek& u) {
  return m.razem(opc::ety_kolor.miejsce, [&] {
    m.ustaw(opc::ety_kolor, u.kolor);
    m.ustaw(opc::ety_txt_h, u.wysokosc);
    m.ustaw(opc::ety_dok, u.miejsca);
    m.ustaw(opc::ety_txt_pm, liczba_txt(u.wysokosc_npm, 2));
    m.ustaw(opc::ety_txt_red, u.redukcja_odwz);
  });
}

double kat_czolowki(double ax, double ay, double bx, double by) {
  double a = -std::atan2(by - ay, bx - ax);
  // A turn by π keeps the line's direction and only flips the text. From A(10, 10) to B(0, 0)
  // atan2 gives -3π/4, so a is 3π/4; that is over π/2 and becomes -π/4, the same angle as from B
  // to A.
  if (std::fabs(a) > pi / 2) a += a < 0 ? pi : -pi;
  return a;
}

std::vector<czolowka> czolowki_obiektu(const std::vector<double>& x, const std::vector<double>& y,
                                       const ustawienia_czolowek& u) {
  std::vector<czolowka> w;
  // Two leading entries and two points make the shortest usable array, hence 4 values; arrays of
  // unequal length give no heads.
  if (x.size() < 4 || y.size() != x.size()) return w;
  // The height reaches the result only through dl_korekta, so it has no effect while redukcja_odwz
  // is off.
  const double h = u.redukcja_npm ? u.wysokosc_npm : 0;
  for (size_t i = 2; i + 1 < x.size(); ++i) {
    // A part marker ends the first part; the heads are the first part's.
    if (x[i] > 1e19 || x[i + 1] > 1e19) break;
    // The arrays keep northings in x and eastings in y, while kat_czolowki takes the easting
    // first, so the two are swapped here and swapped back for c.x and c.y.
    const double ax = y[i], ay = x[i], bx = y[i + 1], by = x[i + 1];
    if (std::fabs(ax - bx) < 0.0001 && std::fabs(ay - by) < 0.0001) continue;
    czolowka c;
    c.x = (ay + by) * 0.5;
    c.y = (ax + bx) * 0.5;
    c.kat = kat_czolowki(ax, ay, bx, by);
    c.dlugosc = std::hypot(x[i] - x[i + 1], y[i] - y[i + 1]);
    if (u.redukcja_odwz) c.dlugosc = dl_korekta(u.epsg, c.x, c.y, h, c.dlugosc);
    c.tekst = "-" + liczba_txt(c.dlugosc, u.miejsca) + "-";
    w.push_back(std::move(c));
  }
  return w;
}

wynik_czolowek wstaw_czolowki(const kontekst& k, const std::vector<int64_t>& obiekty, const ustawienia_czolowek& u,
                              int dodi) {
  wynik_czolowek w;
  auto* db = k.Database;
  if (!db) return w;
  w.warstwa = dodi > 0 ? u.warstwa + "_ATLAS" : u.warstwa;
  const int64_t size = wysokosc_etykiety(u.wysokosc);
  operacja_wierszy op(*db, "Wstawienie czołówek", k.lokalnie);
  // Called before the first add, so that the rows added below belong to the undo group; the group
  // is closed after the last one.
  if (op.ok() && !op.grupa().od_teraz_nowe("Obj")) op.blad();
  for (const int64_t id : obiekty) {
    if (!op.ok()) break;
    const auto r = db->retrieve("Obj", id, "id,x,y");
    if (!r) continue;
    const auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
    const auto s = obj_to_shp(x, y);
    if (!s || (s->type() != kit::gis::shape_type::line && s->type() != kit::gis::shape_type::polygon)) continue;
    for (const auto& c : czolowki_obiektu(x, y, u)) {
      auto et = db->new_record("Obj");
      et["Typ"] = w.warstwa;
      if (dodi > 0) et["Dira"] = int64_t{dodi};
      et["Visible"] = true;
      // A single point in the array layout: the marker, kind 0, then the coordinate at index 2,
      // with the northing in X.
      ustaw_tablice_obj(et, "X", {znacznik, 0, c.x});
      ustaw_tablice_obj(et, "Y", {znacznik, 0, c.y});
      et["Etykieta"] = c.tekst;
      et["Size"] = size;
      et["Kolor"] = int64_t{u.kolor};
      et["Angle"] = c.kat;
      et["Align"] = int64_t{2};
      if (db->add("Obj", et) <= 0) {
        op.blad();
        break;
      }
      ++w.liczba;
    }
  }
  if (op.ok() && !op.grupa().zamknij()) op.blad();
  w.ok = op.zakoncz();
  if (!w.ok) w.liczba = 0;
  return w;
}

}  // namespace dira
