/*
 * Converts between a row's flat coordinate arrays and an editable list of elements with vertices,
 * and builds the editor's geometry operations on that list. czytaj_geometrie splits the arrays at
 * their markers and zbuduj_tablice joins them again; the change check, saving, WKT and
 * measurements go through zbuduj_tablice, so they agree on which vertices count. A second group of
 * functions follows a moved boundary point: the move is worked out from the stored row and the new
 * arrays, then used to find layers and objects with a vertex at the old place and to shift those
 * vertices. The move must therefore be taken before the row receives the new arrays.
 */
#include "editor/geometria_edycji.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/brak_wartosci.h"
#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "kit/json/doc.h"
#include "kit/gis/topology.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

// Degrees in one radian, used to compare the row's Angle with the panel's degrees.
constexpr double stopnie_na_radiany = 57.29577951308232;

// Markers are recognised by a threshold below their value of 1e20, so no exact comparison of
// doubles is needed.
bool znacznik(double v) { return v > 1e19; }

/// A coordinate the arrays may hold: finite and below the marker range.
std::optional<double> wspolrzedna(std::optional<double> v) {
  // NaN, infinities and values of marker size, negative ones included, become empty. Written to
  // the arrays, a large positive value would start a new element on the next reading.
  if (!v || !std::isfinite(*v) || std::fabs(*v) >= 1e19) return std::nullopt;
  return v;
}

std::string male(std::string_view s) {
  std::string out(s);
  // Changes the letters A to Z only; other bytes, such as those of Polish letters in UTF-8, pass
  // unchanged.
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// The area reduced to the ellipsoid by the areal scale PROJ gives for the system at the point
/// (the map's order); the closed-formula correction where PROJ has no answer, none for an
/// unknown system (its distortion counts as none).
double pole_zredukowane(std::string_view epsg, double pole, kit::gis::point c) {
  int kod = 0;
  for (char ch : epsg) kod = ch >= '0' && ch <= '9' ? kod * 10 + (ch - '0') : -1000000;
  // Geographic systems are left out, as their coordinates are angles. The plane area is divided by
  // the areal scale: 1000 m2 at a scale of 0.9986 becomes 1001.40 m2.
  if (kod > 0)
    if (const auto cs = kit::gis::coord_system::by_epsg(kod); cs && !cs->geographic())
      if (const auto f = kit::gis::factors_at(*cs, c); f && f->areal > 0) return pole / f->areal;
  // This correction takes the northing first, while the point has the easting in x, hence the
  // swapped arguments.
  return pole_korekta(epsg, pole, c.y, c.x);
}

}  // namespace

std::string opis_elementu(int typ) {
  switch (typ) {
    case element_punkt: return "Punkt";
    case element_poligon: return "Ob. zamknięty (poligon)";
    case element_linia: return "Ob. otwarty (polilinia)";
    case element_luk: return "Łuk";
    case element_enklawa: return "Enklawa";
    case element_okrag: return "Okrąg";
    default: return std::to_string(typ);
  }
}

geometria_edycji czytaj_geometrie(const kit::db::record& o) {
  geometria_edycji g;
  const auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
  const auto z = tablica_obj(o, "Z"), m = tablica_obj(o, "M");
  // X and Y are read in parallel, so arrays of different lengths give an empty geometry as well.
  if (x.size() < 3 || y.size() != x.size()) return g;
  // Heights and measures count only when they run beside every entry of X.
  g.z = z.size() == x.size();
  g.m = m.size() == x.size();
  // Ids follow the array order from 1. Kinds are stored as doubles among the coordinates, so they
  // are rounded to an integer.
  const auto dodaj_element = [&](double kod) {
    g.elementy.push_back({static_cast<int>(g.elementy.size()) + 1, static_cast<int>(std::lround(kod)), {}});
  };
  // Entry 0 is taken to be the first marker and entry 1 its kind. With X = 1e20, 1, a, b, c, a,
  // 1e20, 9, d the first element is a polygon with vertices at 2 to 5, and the enclave's vertices
  // start at 8.
  dodaj_element(x[1]);
  for (size_t i = 2; i < x.size(); ++i) {
    if (znacznik(x[i])) {
      if (i + 1 >= x.size()) break;
      // The index steps onto the kind here and the loop then steps past it, so the kind is not
      // read as a vertex.
      dodaj_element(x[++i]);
      continue;
    }
    wierzcholek w{x[i], y[i], {}, {}, static_cast<int>(i)};
    if (g.z) w.z = z[i];
    if (g.m) w.m = m[i];
    g.elementy.back().wierzcholki.push_back(w);
  }
  return g;
}

tablice_geometrii zbuduj_tablice(const geometria_edycji& g) {
  tablice_geometrii t;
  const auto dodaj = [&](double x, double y, double z, double m) {
    t.x.push_back(x);
    t.y.push_back(y);
    if (g.z) t.z.push_back(z);
    if (g.m) t.m.push_back(m);
  };
  for (const auto& e : g.elementy) {
    // Marker and kind go into every array in use, which keeps one index valid for the same vertex
    // in all of them.
    dodaj(brak_wartosci, brak_wartosci, brak_wartosci, brak_wartosci);
    const double kod = e.typ;
    dodaj(kod, kod, kod, kod);
    for (const auto& w : e.wierzcholki) {
      const auto x = wspolrzedna(w.x), y = wspolrzedna(w.y);
      // An incomplete vertex is left out of all the arrays at once; skipping it in one alone would
      // shift the entries after it.
      if (!x || !y) continue;
      dodaj(*x, *y, w.z.value_or(brak_wartosci), w.m.value_or(brak_wartosci));
    }
  }
  return t;
}

bool czy_zmiany(const geometria_edycji& g, const kit::db::record& o, std::optional<double> kat_stopnie) {
  const auto t = zbuduj_tablice(g);
  // Exact comparison works because coordinates nobody edited pass through the lists unaltered.
  if (t.x != tablica_obj(o, "X") || t.y != tablica_obj(o, "Y")) return true;
  if (kat_stopnie) {
    const double kat = o.index_of("Angle") >= 0 ? var_float(o["Angle"]) : 0;
    // The panel's angle is rounded to three decimals, which moves it by up to 0.0005. A stored 0.5
    // radians is 28.64789 degrees against 28.648 shown, and that is no change.
    if (std::fabs(kat * stopnie_na_radiany - *kat_stopnie) > 0.0005) return true;
  }
  return false;
}

bool zapisz_geometrie(const geometria_edycji& g, kit::db::record& o) {
  // The angle is left out on purpose of this check, so turning a point does not rewrite its
  // arrays.
  if (!czy_zmiany(g, o, std::nullopt)) return false;
  // The copy has to be made before X and Y are replaced. Once Xp is filled, later saves leave it
  // alone.
  if (tablica_obj(o, "Xp").empty()) {
    o["Xp"] = o["X"];
    o["Yp"] = o["Y"];
  }
  const auto t = zbuduj_tablice(g);
  ustaw_tablice_obj(o, "X", t.x);
  ustaw_tablice_obj(o, "Y", t.y);
  // Without usable heights the row's Z is not touched, and the same holds for M.
  if (g.z) ustaw_tablice_obj(o, "Z", t.z);
  if (g.m) ustaw_tablice_obj(o, "M", t.m);
  return true;
}

void zaokraglij_do_cm(geometria_edycji& g) {
  for (auto& e : g.elementy)
    for (auto& w : e.wierzcholki)
      if (w.x && w.y) {
        w.x = zaokraglij(*w.x, 2);
        w.y = zaokraglij(*w.y, 2);
      }
}

bool zmien_rodzaj(geometria_edycji& g) {
  if (g.elementy.empty()) return false;
  auto& t = g.elementy.front().typ;
  if (t != element_poligon && t != element_linia) return false;
  // The reference changes the element in place. The vertices stay as they are, so no closing
  // vertex is added or removed.
  t = t == element_poligon ? element_linia : element_poligon;
  return true;
}

geometria_edycji nowa_geometria(int typ) {
  geometria_edycji g;
  g.elementy.push_back({0, typ, {}});
  return g;
}

bool dodaj_wierzcholki(geometria_edycji& g, size_t element,
                       const std::vector<std::pair<std::optional<double>, std::optional<double>>>& wiersze) {
  if (element >= g.elementy.size()) return false;
  auto& e = g.elementy[element];
  int n = 2;
  // A rejected coordinate leaves a vertex with an empty field in the list; zbuduj_tablice skips it
  // until both are filled.
  for (const auto& [x, y] : wiersze) e.wierzcholki.push_back({wspolrzedna(x), wspolrzedna(y), {}, {}, n++});
  return true;
}

std::string eksport_txt(const geometria_edycji& g, size_t element) {
  std::string out;
  if (element >= g.elementy.size()) return out;
  int nr = 1;
  for (const auto& w : g.elementy[element].wierzcholki) {
    const auto x = wspolrzedna(w.x), y = wspolrzedna(w.y);
    if (!x || !y) continue;
    // The number advances only for written vertices, so skipped ones leave no gaps.
    out += std::to_string(nr++) + " " + liczba_txt(*x, 2) + " " + liczba_txt(*y, 2) + "\r\n";
  }
  return out;
}

std::optional<std::string> eksport_wkt(const geometria_edycji& g) {
  const auto t = zbuduj_tablice(g);
  const auto s = obj_to_shp(t.x, t.y);
  if (!s) return std::nullopt;
  return s->to_wkt();
}

int zapisz_do_punktow(kit::db::store& db, const geometria_edycji& g, size_t element, std::string_view stamp) {
  if (element >= g.elementy.size()) return 0;
  auto b = db.start_batch("Obj", 32768);
  int n = 0;
  std::optional<std::pair<double, double>> pierwszy;
  for (const auto& w : g.elementy[element].wierzcholki) {
    const double x = wspolrzedna(w.x).value_or(0), y = wspolrzedna(w.y).value_or(0);
    // The comparison is with the first vertex, not the previous one, so any later vertex that
    // returns to the start is left out.
    if (pierwszy && std::fabs(x - pierwszy->first) < 0.0001 && std::fabs(y - pierwszy->second) < 0.0001) continue;
    if (!pierwszy) pierwszy = std::pair{x, y};
    auto r = db.new_record("Obj");
    r["Typ"] = std::string("Punkty");
    r["Kolor"] = int64_t{12632256};
    r["TagStr"] = std::string("Geometria");
    auto attr = kit::json::doc::object();
    attr.root().set_text("Data", stamp);
    r["Attr"] = attr.write();
    // The shortest arrays that make a point: marker, kind 0 and one vertex.
    ustaw_tablice_obj(r, "X", {brak_wartosci, 0, x});
    ustaw_tablice_obj(r, "Y", {brak_wartosci, 0, y});
    r["Visible"] = true;
    b.add(r);
    ++n;
  }
  return b.send() ? n : -1;
}

pomiary_geometrii zmierz(const geometria_edycji& g, std::string_view epsg) {
  pomiary_geometrii p;
  const auto t = zbuduj_tablice(g);
  const auto s = obj_to_shp(t.x, t.y);
  // Lists that make no shape give the default result, with kind brak and zeros.
  if (!s) return p;
  int punkty = 0;
  for (int i = 0; i < s->part_count(); ++i) punkty += s->part_size(i);
  switch (s->type()) {
    case kit::gis::shape_type::polygon: {
      p.ksztalt = pomiary_geometrii::rodzaj::poligon;
      p.pow_mat = s->area();
      p.pow_zred = pole_zredukowane(epsg, p.pow_mat, s->centroid());
      p.obwod = s->length();
      // Every ring repeats its first vertex at the end, so one is taken off per part: a square
      // with a triangular hole has 5 + 4 vertices and 2 parts, which gives 7.
      p.punkty = punkty - s->part_count();
      break;
    }
    case kit::gis::shape_type::line:
      p.ksztalt = pomiary_geometrii::rodzaj::linia;
      p.dlugosc = s->length();
      p.punkty = punkty;
      break;
    default:
      p.ksztalt = pomiary_geometrii::rodzaj::punkt;
      break;
  }
  return p;
}

// A point and a missing shape both give an empty list.
std::vector<std::string> opis_pomiarow(const pomiary_geometrii& p) {
  using r = pomiary_geometrii::rodzaj;
  if (p.ksztalt == r::poligon)
    return {"Pow. mat.: " + liczba_txt(p.pow_mat, 2), "Pow. zred.: " + liczba_txt(p.pow_zred, 2),
            "Obwód: " + liczba_txt(p.obwod, 2), "Pkt. załamań: " + std::to_string(p.punkty)};
  if (p.ksztalt == r::linia)
    return {"Długość: " + liczba_txt(p.dlugosc, 2), "Pkt. załamań: " + std::to_string(p.punkty)};
  return {};
}

std::optional<przesuniecie_punktu> przesuniecie_punktu_granicznego(const kit::db::record& o,
                                                                   const tablice_geometrii& nowe) {
  if (var_txt(o["Typ"]) != "EGB_PunktGraniczny") return std::nullopt;
  const auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
  // Index 2 holds the point's only vertex, so both the stored and the new arrays must reach it.
  if (x.size() < 3 || y.size() < 3 || nowe.x.size() < 3 || nowe.y.size() < 3) return std::nullopt;
  // Compared exactly, so even a shift of less than a centimetre counts as a move.
  if (x[2] == nowe.x[2] && y[2] == nowe.y[2]) return std::nullopt;
  return przesuniecie_punktu{x[2], y[2], nowe.x[2], nowe.y[2]};
}

namespace {

// The frame reaches one unit to each side of the old position and serves as a first sieve;
// ma_punkt then compares the single vertices.
zasieg_mapy ramka(const przesuniecie_punktu& p) {
  // The map's order: x the easting.
  return {p.y_old - 1, p.x_old - 1, p.y_old + 1, p.x_old + 1};
}

/// A part's vertices with a closing vertex that repeats the first left out.
bool ma_punkt(const ksztalt_mapy& k, const przesuniecie_punktu& p) {
  for (const auto& c : k.czesci) {
    size_t n = c.size();
    // The check for more than one vertex keeps a part with a single vertex, whose first and last
    // are the same, from being emptied.
    if (n > 1 && c.front().x == c.back().x && c.front().y == c.back().y) --n;
    for (size_t i = 0; i < n; ++i)
      if (pkt_rowne(c[i].y, c[i].x, p.x_old, p.y_old)) return true;
  }
  return false;
}

bool warstwa_do_przesuniecia(const std::string& w) {
  const std::string m = male(w);
  if (w == "EGB_PunktGraniczny" || wiersz_redakcji(w) || m == "punkty") return false;
  // Ordinary layers pass, and among the system layers only the notes do, whatever the case of
  // their name.
  return !war_systemowa(w) || m == "moje notatki";
}

}  // namespace

std::vector<std::string> warstwy_wspolnego_punktu(mapa_warstwy& mapa, const std::vector<std::string>& warstwy,
                                                  const przesuniecie_punktu& p) {
  std::vector<std::string> out;
  for (const auto& w : warstwy) {
    if (!warstwa_do_przesuniecia(w) || std::find(out.begin(), out.end(), w) != out.end()) continue;
    const auto ksztalty = mapa.w_zasiegu(w, ramka(p));
    // A layer that gives no answer is passed over and the search goes on with the others.
    if (!ksztalty) continue;
    if (std::any_of(ksztalty->begin(), ksztalty->end(), [&](const ksztalt_warstwy& k) { return ma_punkt(k.ksztalt, p); }))
      out.push_back(w);
  }
  return out;
}

std::vector<int64_t> obiekty_wspolnego_punktu(mapa_warstwy& mapa, const std::vector<std::string>& warstwy,
                                              const przesuniecie_punktu& p) {
  std::vector<int64_t> out;
  for (const auto& w : warstwy) {
    // The exclusions are applied again here, so a barred layer in the caller's list still gives no
    // objects.
    if (!warstwa_do_przesuniecia(w)) continue;
    const auto ksztalty = mapa.w_zasiegu(w, ramka(p));
    if (!ksztalty) continue;
    for (const auto& k : *ksztalty)
      if (ma_punkt(k.ksztalt, p) && std::find(out.begin(), out.end(), k.id_obj) == out.end()) out.push_back(k.id_obj);
  }
  return out;
}

int przesun_wierzcholki(kit::db::record& o, const przesuniecie_punktu& p) {
  auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
  int n = 0;
  // Starts behind the first marker and kind; the limit on both arrays guards against Y being
  // shorter than X.
  for (size_t i = 2; i < x.size() && i < y.size(); ++i) {
    if (znacznik(x[i])) {
      ++i;  // the element's kind follows its marker
      continue;
    }
    // There is no stop at the first match: a ring's first and closing vertices move together, so
    // the ring stays closed.
    if (pkt_rowne(x[i], y[i], p.x_old, p.y_old)) {
      x[i] = p.x_new;
      y[i] = p.y_new;
      ++n;
    }
  }
  // Without a match the arrays are not written back and the record stays as it was.
  if (n > 0) {
    ustaw_tablice_obj(o, "X", x);
    ustaw_tablice_obj(o, "Y", y);
  }
  return n;
}

}  // namespace dira
