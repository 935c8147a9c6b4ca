/*
 * Writes the map's active vector layers into a new SQLite file of points, line segments, texts and
 * parameters, with positions in latitude and longitude. zapisz_pnar checks the coordinate system
 * and a sample transformation first, then has a pisarz create the file, fill it and close it. The
 * shapes of each layer give points, segments and the texts attached to their objects; a second
 * pass over the layers adds the free texts, and the parameters come last. One transaction covers
 * all inserts, so a failure at any step ends the run, and the file is then deleted.
 */
#include "exchange/pnar_plik.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <system_error>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/connection.h"
#include "kit/gis/layer.h"
#include "kit/gis/params.h"
#include "kit/json/doc.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;
namespace fs = std::filesystem;

// Only the listed codes are accepted; any other gives nullopt, even if by_epsg would know it, and
// zapisz_pnar then stops before touching the file.
std::optional<gis::coord_system> uklad_pnar(int epsg) {
  static constexpr std::array kody = {3120, 2172, 2173, 2174, 2175, 2180, 2176, 2177, 2178, 2179};
  if (std::find(kody.begin(), kody.end(), epsg) == kody.end()) return std::nullopt;
  return gis::coord_system::by_epsg(epsg);
}

// Builds a key under which plain text order follows the last run of digits as a number. The text
// before the run and the run itself are padded on the left to 20 bytes, the rest on the right:
// "12-345a" splits into "12-", "345" and "a", so "12-99" sorts before "12-345a". Without a digit
// the whole text becomes the suffix. A part of 20 bytes or more is kept whole and shifts what
// follows.
std::string klucz_sort(std::string_view nr) {
  auto cyfra = [](char c) { return c >= '0' && c <= '9'; };
  size_t k = nr.size();
  while (k > 0 && !cyfra(nr[k - 1])) --k;
  size_t p = k;
  while (p > 0 && cyfra(nr[p - 1])) --p;
  auto w_prawo = [](std::string_view s) {
    return s.size() >= 20 ? std::string(s) : std::string(20 - s.size(), ' ') + std::string(s);
  };
  std::string sufiks(nr.substr(k));
  if (sufiks.size() < 20) sufiks.append(20 - sufiks.size(), ' ');
  return w_prawo(nr.substr(0, p)) + w_prawo(nr.substr(p, k - p)) + sufiks;
}

// Each halving of the length below 64 raises the level by one, up to 19: 100 gives 10, 50 gives
// 11, 5 gives 14 and 0 gives 19.
int zoom_odcinka(double d) {
  // Written as a negation so that NaN also gives 0, together with lengths of 128 and more.
  if (!(d < 128)) return 0;
  int zoom = 10;
  for (double granica = 64; zoom < 19 && d < granica; granica /= 2) ++zoom;
  return zoom;
}

// The tests match substrings and the first hit wins, so their order matters: a style holding both
// "170T" and "57T" gives 3. "112T" counts only for an outline, and an unmatched style gives 0.
int kod_stylu(std::string_view styl, bool obrys) {
  auto ma = [&](std::string_view t) { return styl.find(t) != std::string_view::npos; };
  if (ma("170T")) return 3;
  if (ma("137T") || ma("120T") || ma("118T") || ma("114T") || (obrys && ma("112T"))) return 2;
  if (ma("57T")) return 1;
  return 0;
}

namespace {

struct barwa {
  int r = 0, g = 0, b = 0;
};
// Red sits in the lowest byte: 0x0000FF becomes r = 255, g = 0, b = 0.
barwa z_bgr(int64_t kolor) {
  return {static_cast<int>(kolor & 0xFF), static_cast<int>((kolor >> 8) & 0xFF), static_cast<int>((kolor >> 16) & 0xFF)};
}

/// One run of the writer: the file's connection, its three inserts and the transformer.
class pisarz {
 public:
  // The store, options and progress callbacks are held by reference and must outlive the writer.
  pisarz(kit::db::store& db, const opcje_pnar& o, const gis::coord_system& uklad, const postep_pnar& p)
      : m_db(db), m_o(o), m_do_wgs(uklad, *gis::coord_system::by_epsg(4326)), m_postep(p) {}

  bool transformuje() const { return m_do_wgs.valid(); }
  /// lat, lon of a point given as northing and easting; nothing when it has no place.
  std::optional<gis::point> do_wgs84(double x, double y) const {
    // The negated comparison rejects NaN as well as huge values; the same test guards the result
    // below.
    if (!(std::abs(x) < 1e15) || !(std::abs(y) < 1e15)) return std::nullopt;
    // The transformer takes easting as x and northing as y and returns longitude as x, so the pair
    // is swapped on the way in and again on the way out.
    const auto p = m_do_wgs.forward(gis::point{y, x});
    if (!p || !(std::abs(p->x) < 1e15) || !(std::abs(p->y) < 1e15)) return std::nullopt;
    return gis::point{p->y, p->x};
  }

  bool utworz_plik(const fs::path& plik);
  bool zapisz(usluga_mapy& mapa);
  // The writer's own message, set when the file cannot be opened, goes first; otherwise the
  // connection's last error is used, so this must be read while the connection still exists.
  std::string blad() const { return m_blad.empty() && m_plik ? m_plik->last_error() : m_blad; }
  wynik_pnar liczby() const { return {blad_pnar::brak, {}, m_punkty, m_odcinki, m_napisy}; }

 private:
  bool zapisz_war(gis::vector_layer& l);
  bool add_shp(gis::vector_layer& l, const gis::shape& s);
  bool zapisz_punkt(const std::string& nr, const std::string& kod, double x, double y, std::optional<double> h);
  bool zapisz_odcinek(gis::point a, gis::point b, barwa c, int szer, int styl);
  bool zapisz_etykiety_obiektu(const gis::shape& s);
  bool zapisz_napisy_warstwy(const QString& warstwa);
  bool zapisz_napis(const kit::db::record& o);
  bool zapisz_parametry(usluga_mapy& mapa);
  // Runs an insert whose values are already bound and resets it, also after a failure, so that the
  // shared statement can be bound for the next row.
  bool wstaw(kit::db::statement& st) {
    const bool ok = st.step() == kit::db::step_result::done;
    st.reset();
    return ok;
  }
  // Fills two neighbouring parameters, i and i + 1; a point without a place leaves both null and
  // the row is still written.
  void wsp(kit::db::statement& st, int i, const std::optional<gis::point>& p) {
    if (p) {
      st.bind_double(i, p->x);
      st.bind_double(i + 1, p->y);
    } else {
      st.bind_null(i);
      st.bind_null(i + 1);
    }
  }

  kit::db::store& m_db;
  const opcje_pnar& m_o;
  gis::transformer m_do_wgs;
  const postep_pnar& m_postep;
  // Declared before the statements and the transaction: members are destroyed in reverse order, so
  // on an early exit these go before the connection they depend on.
  std::unique_ptr<kit::db::connection> m_plik;
  kit::db::statement m_points, m_lines, m_txt;
  std::optional<kit::db::transaction> m_tr;
  std::string m_blad;
  int64_t m_punkty = 0, m_odcinki = 0, m_napisy = 0;
};

// Replaces any earlier file at this path. The tables must exist before the inserts are prepared,
// and the inserts name no columns, so the order of the columns here fixes the parameter numbers
// used by the methods below.
bool pisarz::utworz_plik(const fs::path& plik) {
  std::error_code ec;
  fs::remove(plik, ec);  // a file that cannot go makes the open below fail
  auto c = kit::db::connection::open(plik, {.create = true, .exclusive = true, .page_size = 4096});
  if (!c) {
    m_blad = c.error().text;
    return false;
  }
  m_plik = std::move(*c);
  static constexpr std::string_view schemat =
      "CREATE TABLE tiles (\"x\" INTEGER, \"y\" INTEGER, \"z\" INTEGER, \"t\" BLOB);"
      "CREATE INDEX xyz ON tiles (x, y, z);"
      "CREATE TABLE points (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"nr\" text, \"code\" text, \"x\" real, "
      "\"y\" real, \"h\" real, \"lat\" real, \"lon\" real, \"tg\" integer, \"sort\" text);"
      "CREATE INDEX inr ON points (sort);"
      "CREATE INDEX ilatlon ON points (lat,lon);"
      "CREATE TABLE lines (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"x1\" real, \"y1\" real, \"x2\" real, "
      "\"y2\" real, r integer, g integer, b integer, zoom integer, width integer, type integer, style integer);"
      "CREATE INDEX ixy ON lines (zoom, x1, y1, x2, y2);"
      "CREATE INDEX izoom ON lines (zoom);"
      "CREATE TABLE txt (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"x\" real, \"y\" real, \"h\" real, \"t\" text, "
      "r integer, g integer, b integer, angle real, align integer);"
      "CREATE INDEX itxtxy ON txt (x,y);"
      "CREATE TABLE params (\"name\" text, \"v_str\" text, \"v_float\" real, \"v_int\" INTEGER);"
      "CREATE INDEX iname ON params (name);";
  if (!m_plik->exec(schemat)) return false;
  // Opened once and committed only at the end of zapisz, so all rows are stored together.
  m_tr.emplace(m_plik->begin(kit::db::tx_kind::deferred));
  if (!m_tr->active()) return false;
  m_points = m_plik->prepare("INSERT INTO points VALUES (?, ?, ?, ?,?, ?, ?, ?, ?, ?);");
  m_lines = m_plik->prepare("INSERT INTO lines VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  m_txt = m_plik->prepare("INSERT INTO txt VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  return m_points.valid() && m_lines.valid() && m_txt.valid();
}

// Requires a successful utworz_plik and can run once, since it ends by closing the file.
bool pisarz::zapisz(usluga_mapy& mapa) {
  std::vector<gis::vector_layer*> warstwy;
  for (const auto& n : mapa.nazwy_warstw({.wektorowe = true, .aktywne = true}))
    if (auto* l = mapa.wektorowa(QStringView(n))) warstwy.push_back(l);
  for (auto* l : warstwy) {
    // The layer is left out of the shape pass only; its free texts are still written in the second
    // pass.
    if (l->name == QLatin1String("Etykieta")) continue;
    if (m_postep.etykieta) m_postep.etykieta(QStringLiteral("Eksport warstwy: ") + l->name);
    if (!zapisz_war(*l)) return false;
  }
  if (m_postep.etykieta) m_postep.etykieta(QStringLiteral("Eksport etykiet ..."));
  const int n = static_cast<int>(warstwy.size());
  if (m_postep.pasek) m_postep.pasek(0, n);
  for (int i = 0; i < n; ++i) {
    if (!zapisz_napisy_warstwy(warstwy[i]->name)) return false;
    if (m_postep.pasek) m_postep.pasek(i + 1, n);
  }
  if (!zapisz_parametry(mapa)) return false;
  if (!m_tr->commit()) return false;
  // Statements and transaction are released before the connection, so the file is closed on
  // return. The counters remain for liczby.
  m_points = {};
  m_lines = {};
  m_txt = {};
  m_tr.reset();
  m_plik.reset();
  return true;
}

bool pisarz::zapisz_war(gis::vector_layer& l) {
  // Progress moves once per 100 shapes: 250 shapes give a range of 2, with steps after 100 and
  // 200.
  const int maks = static_cast<int>(l.count() / 100);
  if (m_postep.pasek) m_postep.pasek(0, maks);
  std::vector<const gis::shape*> ksztalty;
  ksztalty.reserve(l.count());
  l.for_each([&](const gis::shape& s) { ksztalty.push_back(&s); });
  int64_t ile = 0;
  for (const auto* s : ksztalty) {
    // A point carrying its own text yields neither a point row nor attached texts here; texts are
    // read from the "Obj" rows.
    const bool z_etykieta = s->type() == gis::shape_type::point && !var_txt(s->get_field("etykieta")).empty();
    if (!z_etykieta) {
      const gis::shape* g = l.map_geometry(*s);
      if (g && !add_shp(l, *g)) return false;
      // a shape that cannot be placed in the map's system still has its texts
      if (!g && !zapisz_etykiety_obiektu(*s)) return false;
    }
    if (++ile % 100 == 0 && m_postep.pasek) m_postep.pasek(static_cast<int>(ile / 100), maks);
  }
  return true;
}

// Takes geometry from s, already in the map's system, and attributes from the layer's own shape.
// Returns false only when a write fails; a shape with nothing to draw still goes on to its texts.
bool pisarz::add_shp(gis::vector_layer& l, const gis::shape& s) {
  // the fields live on the layer's shape; a reprojected copy carries the geometry only
  const gis::shape& pola = s.layer() == &l ? s : *l.get_shape(s.uid());
  const int64_t id_obj = int_or0(pola.get_field("id_obj"));
  if (s.type() == gis::shape_type::point) {
    if (l.name == QLatin1String("Punkty") && m_o.punkty != punkty_pnar::brak &&
        (m_o.punkty == punkty_pnar::wszystkie || m_o.zaznaczone_punkty.contains(id_obj)) && s.point_count() > 0) {
      const auto p = s.get_point(0, 0);
      // Number, code and height come from the store, not the shape; without the object's row no
      // point is written.
      if (auto o = m_db.retrieve("Obj", id_obj, "id,attr,kod")) {
        const auto doc = kit::json::doc::parse(var_txt((*o)["Attr"]));
        const kit::json::doc* d = doc ? &*doc : nullptr;
        // Northing is passed first, so y comes before x.
        if (!zapisz_punkt(json_txt(czl::numer, d), var_txt((*o)["Kod"]), p.y, p.x, json_float(czl::wysokosc, d))) return false;
      }
    }
  } else if (s.type() == gis::shape_type::line || s.type() == gis::shape_type::polygon) {
    const bool obszar = s.type() == gis::shape_type::polygon;
    barwa c;
    double szer = 0;
    int styl = 0;
    // A positive style means the shape carries its own line style, width and colour; otherwise
    // they are taken from the layer as it would be drawn.
    if (int_or0(pola.get_field("style")) > 0) {
      // Stored styles 1 to 4 become codes 0 to 3; anything else falls back to 0.
      styl = static_cast<int>(int_or0(pola.get_field("linestyle"))) - 1;
      if (styl < 0 || styl > 3) styl = 0;
      szer = var_float(pola.get_field("rozmiar"));
      c = z_bgr(int_or0(pola.get_field("kolor")));
    } else {
      const auto d = l.params_as_drawn(pola, 500);
      const QRgb k = obszar ? d.area_outline_color : d.line_color;
      c = {qRed(k), qGreen(k), qBlue(k)};
      szer = obszar ? d.area_outline_width_twips : d.line_width_twips;
      const std::string& st = obszar ? d.area_outline_style : d.line_style;
      styl = kod_stylu(st, obszar);
      // A clear line gets width 0 and so no segments, unless its code contains "SUPE_0".
      if (!obszar && QString::fromStdString(st).toUpper() == QLatin1String("STOCK:CLEAR") &&
          var_txt(pola.get_field("kod")).find("SUPE_0") == std::string::npos)
        szer = 0;
    }
    const int w = static_cast<int>(std::lround(szer));
    if (w != 0) {
      // Integer division by ten with a floor of 1: 25 gives 2 and 4 gives 1, so a thin line does
      // not vanish.
      const int szerokosc = std::max(1, w / 10);
      for (int part = 0; part < s.part_count(); ++part) {
        const int n = s.part_size(part);
        for (int i = 0; i + 1 < n; ++i)
          if (!zapisz_odcinek(s.get_point(part, i), s.get_point(part, i + 1), c, szerokosc, styl)) return false;
        // A ring stored open still has its last side on the device.
        if (obszar && n > 2) {
          // Four distinct corners give three sides in the loop and the fourth here. The comparison
          // is exact, so a ring repeating its first point gets no extra side of zero length.
          const auto a = s.get_point(part, n - 1), b = s.get_point(part, 0);
          if ((a.x != b.x || a.y != b.y) && !zapisz_odcinek(a, b, c, szerokosc, styl)) return false;
        }
      }
    }
  }
  return zapisz_etykiety_obiektu(pola);
}

// Here x is the northing and y the easting. The row keeps them as given in x and y and adds lat
// and lon, which stay null if the point cannot be transformed.
bool pisarz::zapisz_punkt(const std::string& nr, const std::string& kod, double x, double y,
                          std::optional<double> h) {
  auto& st = m_points;
  // A null id lets SQLite assign the next one.
  st.bind_null(1);
  st.bind_text_ref(2, nr);
  st.bind_text_ref(3, kod);
  wsp(st, 4, gis::point{x, y});
  // A missing, NaN or huge height is stored as null.
  if (h && std::abs(*h) < 1e20) st.bind_double(6, *h);
  else st.bind_null(6);
  wsp(st, 7, do_wgs84(x, y));
  st.bind_int64(9, 0);
  const std::string sort = klucz_sort(nr);
  st.bind_text_ref(10, sort);
  ++m_punkty;
  return wstaw(st);
}

// Unlike in points, the x and y columns of lines hold latitude and longitude. The zoom level is
// still worked out from the length in the map's own units, before the transformation.
bool pisarz::zapisz_odcinek(gis::point a, gis::point b, barwa c, int szer, int styl) {
  auto& st = m_lines;
  st.bind_null(1);
  wsp(st, 2, do_wgs84(a.y, a.x));
  wsp(st, 4, do_wgs84(b.y, b.x));
  st.bind_int64(6, c.r);
  st.bind_int64(7, c.g);
  st.bind_int64(8, c.b);
  st.bind_int64(9, zoom_odcinka(std::hypot(b.x - a.x, b.y - a.y)));
  st.bind_int64(10, szer);
  st.bind_int64(11, 0);
  st.bind_int64(12, styl);
  ++m_odcinki;
  return wstaw(st);
}

// Writes the texts whose ref names this object's GML_Id. An object without an id or a GML_Id has
// none, which counts as success.
bool pisarz::zapisz_etykiety_obiektu(const gis::shape& s) {
  const int64_t id_obj = int_or0(s.get_field("id_obj"));
  if (id_obj == 0) return true;
  const auto gml = m_db.one_field_value("Obj", "GML_Id", "id=?", {id_obj});
  if (!gml || var_txt(*gml).empty()) return true;
  auto kursor = m_db.fill_prepare("Obj", "(ref=?)", {var_txt(*gml)}, "x,y,angle,etykieta,align,size,kolor");
  kit::db::record o;
  while (kursor.fill_one(o))
    if (!zapisz_napis(o)) return false;
  return true;
}

// Writes the layer's texts that refer to no object; those with a ref are left to
// zapisz_etykiety_obiektu, so no text is taken by both.
bool pisarz::zapisz_napisy_warstwy(const QString& warstwa) {
  auto kursor = m_db.fill_prepare("Obj",
                                  "(typ=?) and (etykieta<>?) and (etykieta is not null) and ((ref=?) or (ref is null))",
                                  {warstwa.toStdString(), std::string(), std::string()},
                                  "x,y,angle,etykieta,align,size,kolor");
  kit::db::record o;
  while (kursor.fill_one(o)) {
    const auto x = tablica_obj(o, "X");
    if (x.size() >= 2 && x[1] == 0 && !zapisz_napis(o)) return false;
  }
  return true;
}

// Writes a text as one row, or as two when it contains a carriage return. A text that is empty or
// has fewer than three coordinates in X or Y is skipped without an error.
bool pisarz::zapisz_napis(const kit::db::record& o) {
  const std::string tekst = var_txt(o["Etykieta"]);
  const auto xs = tablica_obj(o, "X"), ys = tablica_obj(o, "Y");
  if (tekst.empty() || xs.size() < 3 || ys.size() < 3) return true;
  const double x = xs[2], y = ys[2];
  // A size of 100 gives a height of 5.
  const double h = var_float(o["Size"]) / 10 * 0.5;
  const double kat = var_float(o["Angle"]);
  // Half the text height as a step in northing and easting, turned with the text; the offsets
  // below are multiples of it. With height 5 and angle 0, c is 2.5 and s is 0.
  const double c = 0.5 * h * std::cos(-kat), s = 0.5 * h * std::sin(-kat);
  struct ulozenie {
    int align;
    gis::point p0, p1, p2;  // (northing, easting) as x, y
  };
  // p0 places a single line, p1 and p2 the two halves of a split one. In each group p1 and p2 lie
  // 2.5 steps apart, that is 1.25 text heights.
  auto ul = [&](int align) -> ulozenie {
    return {align, {x, y}, {x + 3 * c, y + 3 * s}, {x + 0.5 * c, y + 0.5 * s}};
  };
  const int a = static_cast<int>(int_or0(o["Align"]));
  ulozenie u = ul(0);
  // Align 1 to 9 falls into three groups of three: the place within the group is stored as 0 to 2,
  // the group itself only shifts the position. Align 8 is stored as 1 and, at angle 0 and height
  // 5, a single line moves 5 down in northing. Values outside 1 to 9 are treated as 1.
  if (a >= 1 && a <= 3) u = ul(a - 1);
  else if (a >= 4 && a <= 6)
    u = {a - 4, {x - c, y + s}, {x + 0.25 * c, y + 2.25 * s}, {x - 2.25 * c, y - 0.25 * s}};
  else if (a >= 7 && a <= 9)
    u = {a - 7, {x - 2 * c, y + 2 * s}, {x - 2.5 * c, y + 1.5 * s}, {x - 5 * c, y - s}};
  barwa k = z_bgr(int_or0(o["Kolor"]));
  // Pure white is stored as black.
  if (k.r > 254 && k.g > 254 && k.b > 254) k = {};
  auto wiersz = [&](gis::point p, std::string_view t) {
    auto& st = m_txt;
    st.bind_null(1);
    wsp(st, 2, do_wgs84(p.x, p.y));
    st.bind_double(4, h);
    st.bind_text_ref(5, t);
    st.bind_int64(6, k.r);
    st.bind_int64(7, k.g);
    st.bind_int64(8, k.b);
    // The angle is in radians in the store and in degrees in the file.
    st.bind_double(9, kat * 180 / std::numbers::pi);
    st.bind_int64(10, u.align);
    ++m_napisy;
    return wstaw(st);
  };
  // Splits at the first carriage return only and drops a line feed right after it: "A\r\nB" gives
  // "A" and "B". Later breaks stay in the second row, and a lone line feed does not split.
  const auto cr = tekst.find('\r');
  if (cr == std::string::npos) return wiersz(u.p0, tekst);
  std::string_view reszta = std::string_view(tekst).substr(cr + 1);
  if (!reszta.empty() && reszta.front() == '\n') reszta.remove_prefix(1);
  return wiersz(u.p1, std::string_view(tekst).substr(0, cr)) && wiersz(u.p2, reszta);
}

bool pisarz::zapisz_parametry(usluga_mapy& mapa) {
  auto st = m_plik->prepare("INSERT INTO params VALUES (?, ?, ?, ?);");
  if (!st.valid()) return false;
  // Each parameter fills one row with a text, a real and an integer column; the real is null only
  // when no value is given.
  auto wiersz = [&](std::string_view nazwa, std::string_view tekst, std::optional<double> f, int64_t i) {
    st.bind_text_ref(1, nazwa);
    st.bind_text_ref(2, tekst);
    if (f) st.bind_double(3, *f);
    else st.bind_null(3);
    st.bind_int64(4, i);
    return wstaw(st);
  };
  const auto e = mapa.zasieg_calosci();
  // Both corners stay unset for an empty map, and the four bounds are then stored as null.
  std::optional<gis::point> ll, ur;  // (lat, lon)
  if (!e.empty()) {
    ll = do_wgs84(e.ymin, e.xmin);
    ur = do_wgs84(e.ymax, e.xmax);
  }
  auto lat = [](const std::optional<gis::point>& p) { return p ? std::optional(p->x) : std::nullopt; };
  auto lon = [](const std::optional<gis::point>& p) { return p ? std::optional(p->y) : std::nullopt; };
  // The chain stops at the first failed insert, which makes zapisz return without committing.
  return wiersz("teryt", m_o.teryt, 0, 0) && wiersz("powiat", m_o.powiat, 0, 0) && wiersz("gmina", m_o.gmina, 0, 0) &&
         wiersz("obreb", m_o.obreb, 0, 0) && wiersz("version", "", 2.0, 2) && wiersz("lon_min", "", lon(ll), 0) &&
         wiersz("lon_max", "", lon(ur), 0) && wiersz("lat_min", "", lat(ll), 0) && wiersz("lat_max", "", lat(ur), 0) &&
         wiersz("dxy", "", 0, 2) && wiersz("dh", "", 0, 3) && wiersz("epsg", "", 0, m_o.epsg);
}

}  // namespace

wynik_pnar zapisz_pnar(const fs::path& plik, kit::db::store& db, usluga_mapy& mapa, const opcje_pnar& opcje,
                       const postep_pnar& postep) {
  const auto uklad = uklad_pnar(opcje.epsg);
  if (!uklad) return {blad_pnar::uklad};
  auto p = std::make_unique<pisarz>(db, opcje, *uklad, postep);
  if (!p->transformuje()) return {blad_pnar::transformacja};
  // The lower-left corner of the view, or of the whole map if the view is empty, is transformed as
  // a trial. This comes before utworz_plik, which deletes the earlier file, so a failed trial
  // leaves that file in place. With no extent at all the trial is skipped.
  auto box = mapa.widok();
  if (box.empty()) box = mapa.zasieg_calosci();
  if (!box.empty() && !p->do_wgs84(box.ymin, box.xmin)) return {blad_pnar::transformacja};
  if (!p->utworz_plik(plik) || !p->zapisz(mapa)) {
    // The message is copied before the writer is destroyed, and the writer is destroyed before the
    // removal, so that the file is no longer open when it is deleted.
    wynik_pnar w{blad_pnar::zapis, p->blad()};
    p.reset();
    std::error_code ec;
    fs::remove(plik, ec);  // no half-written project for the device
    return w;
  }
  return p->liczby();
}

}  // namespace dira
