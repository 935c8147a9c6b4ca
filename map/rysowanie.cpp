/*
 * Builds the "Obj" rows for finished drawings and for free texts. Geometry goes into two parallel
 * arrays, X for northing and Y for easting, the reverse of the map's x and y. A drawing is closed,
 * checked and given its style, then either stored in an operation of its own or, on a register
 * layer, handed back unsaved; a text is only added, inside whatever operation the caller runs. Two
 * tables translate justification numbers to label positions of the map kit.
 */
#include "map/rysowanie.h"

#include <array>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "kit/gis/topology.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// Opens a part in the X and Y arrays. The entry after it is a kind number, here 1 for a closed
// ring, 2 for a line and 0 for the single point of a text; the coordinates follow.
constexpr double znacznik = 1e20;

}  // namespace

bool warstwa_rejestrowa(const QString& warstwa) {
  for (const char* p : {"EGB_", "BDZ_", "OT_", "GES_"})
    if (warstwa.startsWith(QLatin1String(p))) return true;
  return false;
}

QString warstwa_rysunku(const styl_rysowania& s, int dodi) {
  if (!s.warstwa.trimmed().isEmpty()) return s.warstwa.trimmed();
  return dodi > 0 ? QStringLiteral("Moje notatki_ATLAS") : QStringLiteral("Moje notatki");
}

std::vector<gis::point> prostokat(gis::point a, gis::point b) { return {a, {b.x, a.y}, b, {a.x, b.y}}; }

wynik_rysunku zapisz_rysunek(const kontekst& k, Tgis_tool narzedzie, const std::vector<gis::point>& punkty,
                             const styl_rysowania& s, int dodi) {
  wynik_rysunku w;
  auto* db = k.Database;
  if (!db) return w;
  const bool linia = narzedzie == Tgis_tool::gtLine || narzedzie == Tgis_tool::gtArc;
  std::vector<gis::point> pts = punkty;
  if (!linia && !pts.empty() && !(pts.back() == pts.front())) pts.push_back(pts.front());
  // Counted after closing, so 4 points mean a triangle and its repeated first point. A polygon of
  // two distinct points has grown to 3 by now and is refused.
  if ((linia && pts.size() < 2) || (!linia && pts.size() < 4)) return w;
  if (narzedzie == Tgis_tool::gtLine || narzedzie == Tgis_tool::gtArc || narzedzie == Tgis_tool::gtPoly) {
    gis::shape sh(linia ? gis::shape_type::line : gis::shape_type::polygon);
    for (const auto& p : pts) sh.add_point(p);
    if (gis::topology{}.check(sh) != gis::check_result::ok) {
      w.bledna_topologia = true;
      return w;
    }
  }

  const QString typ = warstwa_rysunku(s, dodi);
  auto r = db->new_record("Obj");
  r["Typ"] = typ.toStdString();
  r["Visible"] = true;
  if (dodi > 0) r["Dira"] = int64_t{dodi};
  // Both arrays start with the same marker and kind, so equal indexes belong to the same point. A
  // line from (10, 20) to (30, 40) in map order gives X = 1e20, 2, 20, 40 and Y = 1e20, 2, 10, 30.
  std::vector<double> x{znacznik, linia ? 2.0 : 1.0}, y{znacznik, linia ? 2.0 : 1.0};
  for (const auto& p : pts) {
    x.push_back(p.y);  // northing
    y.push_back(p.x);  // easting
  }
  ustaw_tablice_obj(r, "X", x);
  ustaw_tablice_obj(r, "Y", y);
  r["Attr"] = std::string("{}");
  r["Style"] = int64_t{typ == QLatin1String("Przekreslenia") ? 0 : 1};
  // Line style numbers below 1 are raised to 1, and colours below 0 to 0 further down.
  r["LineStyle"] = int64_t{std::max(1, txt_int(s.typ_linii.toStdString()))};
  const std::string mm = s.grubosc.trimmed().isEmpty() ? std::string("0.18") : s.grubosc.trimmed().toStdString();
  r["Size"] = int64_t{mm_na_twipy(txt_float(mm))};
  r["Kolor"] = int64_t{std::max(0, txt_int(s.kolor.toStdString()))};
  // A register object without its required members would be a row the schema refuses.
  if (warstwa_rejestrowa(typ)) {
    // Returned before the operation is opened, so a register object leaves no undo group behind;
    // the record already has its geometry and look.
    w.do_edytora = std::move(r);
    return w;
  }
  operacja_wierszy op(*db, "Narysowanie obiektu", k.lokalnie);
  const int64_t id = db->add("Obj", r);
  // A failed add marks the operation as failed, and the id is passed on only when zakoncz
  // succeeds.
  if (id <= 0) op.blad();
  w.id = op.zakoncz() ? id : 0;
  return w;
}

namespace {

// The kit's positions in the stored order of justification numbers 1..9.
constexpr std::array<gis::label_position, 9> po_numerach_obiektu{
    gis::up_right,   gis::up_center,   gis::up_left,   gis::middle_right, gis::middle_center,
    gis::middle_left, gis::down_right, gis::down_center, gis::down_left};
// Same rows as the table above with left and right swapped: number 1 is up_left here and up_right
// there, while 2, 5 and 8 agree. A number therefore means nothing without its numeracja_pozycji.
constexpr std::array<gis::label_position, 9> po_numerach_czytelnych{
    gis::up_left,   gis::up_center,   gis::up_right,   gis::middle_left, gis::middle_center,
    gis::middle_right, gis::down_left, gis::down_center, gis::down_right};

}  // namespace

std::optional<gis::label_position> pozycja_etykiety(numeracja_pozycji n, int nr) {
  if (nr < 1 || nr > 9) return std::nullopt;
  const auto& t = n == numeracja_pozycji::obiekt ? po_numerach_obiektu : po_numerach_czytelnych;
  return t[static_cast<size_t>(nr - 1)];
}

// Searches the object numbering only, so it undoes pozycja_etykiety for numeracja_pozycji::obiekt:
// up_left gives 3, not 1.
int nr_wyrownania(gis::label_position p) {
  for (size_t i = 0; i < po_numerach_obiektu.size(); ++i)
    if (po_numerach_obiektu[i] == p) return static_cast<int>(i) + 1;
  return 5;
}

int64_t wstaw_tekst(const kontekst& k, const napis_t& napis, gis::point p, int dodi) {
  auto* db = k.Database;
  if (!db) return 0;
  auto r = db->new_record("Obj");
  r["Typ"] = std::string(dodi > 0 ? "Etykieta_ATLAS" : "Etykieta");
  r["Visible"] = true;
  if (dodi > 0) r["Dira"] = int64_t{dodi};
  ustaw_tablice_obj(r, "X", {znacznik, 0, p.y});
  ustaw_tablice_obj(r, "Y", {znacznik, 0, p.x});
  r["Etykieta"] = napis.txt;
  // A height of 0 is a height the user chose; it is kept.
  r["Size"] = int64_t{napis.h};
  r["Kolor"] = int64_t{napis.kolor};
  // A justification outside 1 to 9 is stored as 5, the centre, the same fallback as in
  // nr_wyrownania.
  r["Align"] = int64_t{napis.just >= 1 && napis.just <= 9 ? napis.just : 5};
  r["Angle"] = napis.angle;
  r["Style"] = int64_t{1};
  const int64_t id = db->add("Obj", r);
  return id > 0 ? id : 0;
}

}  // namespace dira
