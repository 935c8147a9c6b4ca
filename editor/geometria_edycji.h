#pragma once
// The geometry of one object as the coordinate editor holds it: a list of elements (the parts
// of the stored arrays: marker, kind, vertices) with their vertices, read from and written back
// to the object's X, Y, Z and M arrays; the change check, rounding, the closed/open switch,
// import and export of vertices, the measurements of the preview and the move of shared
// boundary points on other layers.
//
// x is the northing and y the easting (the arrays' order). Heights and measures travel with
// their vertex: an inserted vertex has none (1e20 in Z and M), a deleted one takes its own along.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"

namespace dira {

class mapa_warstwy;

/// Element kinds and their captions in the element list.
inline constexpr int element_punkt = 0, element_poligon = 1, element_linia = 2, element_luk = 3,
                     element_okrag = 5, element_enklawa = 9;
/// "Punkt", "Ob. zamknięty (poligon)", ... ; the code as text for an unknown kind.
std::string opis_elementu(int typ);

struct wierzcholek {
  std::optional<double> x, y;  ///< empty: the vertex is left out of the arrays
  std::optional<double> z, m;
  int n = 0;  ///< index in the arrays it was read from; 2, 3, ... for imported ones; 0 when typed
  friend bool operator==(const wierzcholek&, const wierzcholek&) = default;
};

struct element_geometrii {
  int id = 0;  ///< 1, 2, ... in array order; 0 for the element of a new geometry
  int typ = element_poligon;
  std::vector<wierzcholek> wierzcholki;
};

struct geometria_edycji {
  std::vector<element_geometrii> elementy;
  bool z = false, m = false;  ///< the object carries heights / measures
};

/// The arrays of an object row.
struct tablice_geometrii {
  std::vector<double> x, y, z, m;
};

/// The elements of the row's arrays; empty when X has fewer than 3 entries. A marker in the
/// last place, with no kind after it, ends the reading.
geometria_edycji czytaj_geometrie(const kit::db::record& o);

/// The arrays the elements make: each element's marker and kind, then its vertices that have
/// both x and y. Z and M, when the object carries them, get one entry per entry of X.
tablice_geometrii zbuduj_tablice(const geometria_edycji& g);

/// The lists differ from the row (arrays, or the angle in degrees when the point panel shows one;
/// an angle change up to 0.0005 degrees is none).
bool czy_zmiany(const geometria_edycji& g, const kit::db::record& o, std::optional<double> kat_stopnie);

/// Writes the lists into the row when they differ from it: Xp and Yp keep the first geometry
/// ever saved, X, Y (and Z, M) are replaced. False (the row untouched) when nothing changed.
bool zapisz_geometrie(const geometria_edycji& g, kit::db::record& o);

/// Rounds every filled vertex of every element to 1 cm.
void zaokraglij_do_cm(geometria_edycji& g);

/// The first element switches between closed (1) and open (2); false for any other kind.
bool zmien_rodzaj(geometria_edycji& g);

/// A new geometry of one element of kind 1 or 2 without vertices.
geometria_edycji nowa_geometria(int typ);

/// Appends imported rows to element `element` (index into elementy) as vertices numbered 2, 3, ...;
/// a coordinate that is missing, not finite or 1e19 and above (an importer's "no number") stays
/// empty, so that it never becomes a marker in the arrays. False when there is no such element.
bool dodaj_wierzcholki(geometria_edycji& g, size_t element,
                       const std::vector<std::pair<std::optional<double>, std::optional<double>>>& wiersze);

/// The text file of the vertices of one element: "<number> <x> <y>" with 2 decimals, CR LF after
/// each line, numbered from 1; vertices without both coordinates are left out.
std::string eksport_txt(const geometria_edycji& g, size_t element);
/// The WKT of the whole geometry in the map's order (easting first); nothing when no shape.
std::optional<std::string> eksport_wkt(const geometria_edycji& g);

/// The vertices of one element as survey points (class "Punkty", grey, "Geometria", dated by
/// `stamp`), a ring's closing vertex (the first again, within 0.1 mm) left out; written in one
/// batch. The number of points written, -1 when the write failed.
int zapisz_do_punktow(kit::db::store& db, const geometria_edycji& g, size_t element, std::string_view stamp);

/// What the preview writes under the shape.
struct pomiary_geometrii {
  enum class rodzaj { brak, punkt, poligon, linia } ksztalt = rodzaj::brak;
  double pow_mat = 0;   ///< plane area of a polygon, m2
  double pow_zred = 0;  ///< the area reduced by the projection's distortion at the centroid
  double obwod = 0;     ///< perimeter of a polygon
  double dlugosc = 0;   ///< length of a line
  int punkty = 0;       ///< break points: a polygon's vertices less its parts, a line's vertices
};
/// The measurements of the shape the lists make in the project's system `epsg`.
pomiary_geometrii zmierz(const geometria_edycji& g, std::string_view epsg);
/// The lines of the information memo ("Pow. mat.: 123.45" ...).
std::vector<std::string> opis_pomiarow(const pomiary_geometrii& p);

// --- shared boundary points ---

/// A boundary point moved by the save: its position before the save and after it.
struct przesuniecie_punktu {
  double x_old = 0, y_old = 0, x_new = 0, y_new = 0;
};
/// The move a save of `o` (the row as stored now) with the arrays `nowe` makes: only for a
/// boundary point ("EGB_PunktGraniczny") whose point changes. The old position is where the
/// point stands now, however often it was moved before.
std::optional<przesuniecie_punktu> przesuniecie_punktu_granicznego(const kit::db::record& o,
                                                                   const tablice_geometrii& nowe);

/// The layers whose objects have a vertex at the point's old position (to the centimetre),
/// among `warstwy` (the map's object layers); working layers but "Moje notatki", layers named
/// "red_..." or "punkty" in any case, and "EGB_PunktGraniczny" are never offered.
std::vector<std::string> warstwy_wspolnego_punktu(mapa_warstwy& mapa, const std::vector<std::string>& warstwy,
                                                  const przesuniecie_punktu& p);

/// The objects of the chosen layers with a vertex at the old position, each once.
std::vector<int64_t> obiekty_wspolnego_punktu(mapa_warstwy& mapa, const std::vector<std::string>& warstwy,
                                              const przesuniecie_punktu& p);

/// Moves every vertex of the row (from index 2 on) that stands at the old position to the new
/// one; the number of vertices moved.
int przesun_wierzcholki(kit::db::record& o, const przesuniecie_punktu& p);

}  // namespace dira
