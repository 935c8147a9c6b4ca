#include "exchange/warstwy_import.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "exchange/przebieg_warstwy.h"
#include "kit/gis/topology.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rekordy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr double znacznik = 1e20;

struct tablice {
  std::vector<double> x, y, z, m;
};

// The arrays of a shape as stored objects hold them: each part opens with the marker and its
// kind, then northings in X and eastings in Y.
void dopisz_geometrie(const gis::shape& s, bool trojwymiar, tablice& t) {
  if (s.type() == gis::shape_type::multipoint) return;
  for (int p = 0; p < s.part_count(); ++p) {
    double rodzaj = 0;
    if (s.type() == gis::shape_type::line) rodzaj = 2;
    if (s.type() == gis::shape_type::polygon) rodzaj = p == 0 ? 1 : 9;
    t.x.insert(t.x.end(), {znacznik, rodzaj});
    t.y.insert(t.y.end(), {znacznik, rodzaj});
    if (trojwymiar) {
      t.z.insert(t.z.end(), {znacznik, rodzaj});
      t.m.insert(t.m.end(), {znacznik, rodzaj});
    }
    for (int i = 0; i < s.part_size(p); ++i) {
      const auto q = s.get_point4(p, i);
      t.x.push_back(q.y);
      t.y.push_back(q.x);
      if (trojwymiar) {
        t.z.push_back(q.z);
        t.m.push_back(q.m);
      }
    }
  }
}

void zapisz_tablice(kit::db::record& r, const tablice& t, bool trojwymiar) {
  ustaw_tablice_obj(r, "X", t.x);
  ustaw_tablice_obj(r, "Y", t.y);
  if (trojwymiar) {
    ustaw_tablice_obj(r, "Z", t.z);
    ustaw_tablice_obj(r, "M", t.m);
  }
}

bool pole_powierzchni(std::string_view nazwa) {
  std::string n(nazwa);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n.starts_with("pole") || n.starts_with("pow");
}

// Round half to even, as the program rounds computed sizes.
int64_t zaokraglij_parzyscie(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

}  // namespace

int styl_linii_dxf(std::string_view typ, std::string_view wzor) {
  // Our own drawings name the three dashed styles of the map.
  if (typ == "L_1X1") return 2;
  if (typ == "L_2X1") return 3;
  if (typ == "L_3X1") return 4;
  std::vector<double> d;
  std::string w(wzor);
  for (char& c : w)
    if (c == ',') c = '.';
  const char* p = w.c_str();
  while (*p) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) break;
    d.push_back(std::abs(v));
    p = end;
  }
  // Another dashed type is drawn with the map's dashes nearest to its own dash-to-gap ratio.
  if (d.size() < 2 || d[0] <= 0 || d[1] <= 0) return 1;
  const double r = d[0] / d[1];
  return r < 1.5 ? 2 : r < 2.5 ? 3 : 4;
}

int wyrownanie_dxf(int64_t kotwica) {
  // The point's place on the text (bottom row 1-3, middle 4-6, top 7-9, baseline 10-12, each
  // left, centre, right) names the same label position as the map's numbers do: a text whose
  // bottom-left corner is at the point lies up and right of it (1).
  if (kotwica >= 1 && kotwica <= 9) return static_cast<int>(kotwica);
  if (kotwica >= 10 && kotwica <= 12) return static_cast<int>(kotwica - 9);
  return just_nr("");
}

int kolor_dxf(int64_t aci) {
  static const std::map<int64_t, int> tab{{1, 0x0000FF},  {2, 0x00FFFF},  {3, 0x00FF00},  {4, 0xFFFF00},
                                          {5, 0xFF0000},  {6, 0xFF00FF},  {8, 0x808080},  {9, 0xC0C0C0},
                                          {14, 0x000080}, {44, 0x008080}, {74, 0x008000}, {135, 0x808000},
                                          {154, 0x800000}, {224, 0x800080}};
  const auto it = tab.find(aci);
  return it == tab.end() ? 0 : it->second;
}

namespace {

/// A layer of a service or a tool has not passed the file reader's check: the message of its
/// first coordinate that is no place, nothing when every one is.
std::optional<std::string> zla_wspolrzedna(const gis::vector_layer& warstwa) {
  int64_t nr = 0;
  std::optional<gis::point4> zly;
  warstwa.for_each([&](const gis::shape& s) {
    if (zly) return;
    ++nr;
    zly = gis::bad_vertex(s);
  });
  if (!zly) return std::nullopt;
  return "Niepoprawna współrzędna (" + kit::to_text(kit::value(zly->x)) + " " + kit::to_text(kit::value(zly->y)) +
         ") w obiekcie nr " + std::to_string(nr) + " warstwy " + warstwa.name.toStdString() + ".";
}

bool trojwymiarowa(const gis::vector_layer& warstwa) {
  bool t = false;
  warstwa.for_each([&](const gis::shape& s) { t = t || s.has_z() || s.has_m(); });
  return t;
}

/// The project's parcels by their identifier, for the parcel mode.
std::unordered_map<std::string, int64_t> dzialki_wg_identyfikatora(kit::db::store& db) {
  std::unordered_map<std::string, int64_t> dzialki;
  auto r = db.execute_list("select id, jsonget(attr, '" + kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki) +
                           "') from obj where typ='EGB_DzialkaEwidencyjna' order by id");
  if (r)
    for (const auto& row : r->rows) dzialki.emplace(var_txt(row[1]), var_int(row[0]));
  return dzialki;
}

/// The look a DXF drawing gives its object: the text of a labelled point, the line weight, the
/// angle, the colour when the layer's style has none.
void wyglad_dxf(kit::db::record& r, const gis::shape& s, int& kolor) {
  const std::string etykieta = var_txt(s.get_field("DXF_LABEL"));
  if (s.type() == gis::shape_type::point && !etykieta.empty()) {
    r["Etykieta"] = etykieta;
    const double wys = var_float(s.get_field("DXF_LABEL_HEIGHT"));
    r["Size"] = wys > 0 ? zaokraglij_parzyscie(wys * 20) : int64_t{20};
    const kit::value kotwica = s.get_field("DXF_LABEL_ANCHOR");
    r["Align"] = int64_t{kit::is_null(kotwica) ? just_nr("") : wyrownanie_dxf(var_int(kotwica))};
  } else {
    const kit::value waga = s.get_field("DXF_WEIGHT");
    const int64_t wg = kit::is_null(waga) ? -1 : var_int(waga);
    r["Size"] = wg < 0 ? int64_t{10} : int64_t{mm_na_twipy((static_cast<double>(wg) + 1) / 100)};
  }
  r["Angle"] = var_float(s.get_field("DXF_LABEL_ANGLE")) * -1 / 57.29577951308232;
  if (kolor == 0) kolor = kolor_dxf(var_int(s.get_field("DXF_COLOR")));
}

/// The shape's fields as the object's attributes (the register's names for the parcel
/// identifier and the area's precision, areas as texts of 4 decimals); "KOD" goes to `kod`.
std::string atrybuty_ksztaltu(const gis::shape& s, const std::vector<gis::field_info>& pola, std::string& kod) {
  auto attr = kit::json::doc::object();
  auto root = attr.root();
  for (const auto& f : pola) {
    const kit::value v = s.get_field(f.name);
    if (kit::same_name(f.name, "KOD")) {
      kod = var_txt(v);
      continue;
    }
    if (kit::is_null(v)) continue;
    std::string nazwa = f.name;
    if (kit::same_name(nazwa, "IDDZIALKI")) nazwa = kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki);
    if (nazwa == "dokladnoscReprezentacjiPo") nazwa = kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola);
    if (const auto* d = std::get_if<double>(&v)) {
      if (f.type == gis::field_type::floating && pole_powierzchni(nazwa))
        root.set_text(nazwa, liczba_txt(*d, 4));
      else
        root.set_double(nazwa, *d);
    } else if (const auto* i = std::get_if<int64_t>(&v)) {
      root.set_int(nazwa, *i);
    } else if (const auto* t = std::get_if<std::string>(&v)) {
      root.set_text(nazwa, *t);
    } else if (const auto* bo = std::get_if<bool>(&v)) {
      root.set_bool(nazwa, *bo);
    } else {
      root.set_text(nazwa, kit::to_text(v));
    }
  }
  return attr.write();
}

/// The object row of one shape of the layer (its repaired geometry `g`), of class `typ`.
kit::db::record wiersz_ksztaltu(kit::db::store& db, const gis::vector_layer& warstwa, const gis::shape& s,
                                const gis::shape& g, const std::string& typ, const zadanie_importu_warstwy& z, bool dxf,
                                bool trojwymiar) {
  auto r = db.new_record("Obj");
  r["Typ"] = typ;
  r["GML_Id"] = z.nadaj_gml_id ? nowy_guid() : std::string();
  r["Visible"] = true;
  const auto dp = warstwa.params_as_drawn(s, 500);
  int kolor = 0;
  switch (s.type()) {
    case gis::shape_type::line: kolor = gis::color_to_bgr(dp.line_color); break;
    case gis::shape_type::polygon: kolor = gis::color_to_bgr(dp.area_outline_color); break;
    default: kolor = gis::color_to_bgr(dp.marker_color); break;
  }
  const bool liniowy = s.type() == gis::shape_type::line || s.type() == gis::shape_type::polygon;
  if (liniowy)
    r["LineStyle"] = int64_t{dxf ? styl_linii_dxf(var_txt(s.get_field("DXF_LINETYPE")), var_txt(s.get_field("DXF_PATTERN")))
                                 : 1};
  if (dxf) wyglad_dxf(r, s, kolor);
  r["Kolor"] = int64_t{kolor};
  std::string kod;
  r["Attr"] = atrybuty_ksztaltu(s, warstwa.fields(), kod);
  r["Kod"] = kod;
  tablice t;
  dopisz_geometrie(g, trojwymiar, t);
  zapisz_tablice(r, t, trojwymiar);
  return r;
}

/// Parcels get the geometry of this import in place of what they held; false on a write error.
bool wstaw_geometrie_dzialek(kit::db::store& db, std::map<int64_t, tablice>& geometria_dzialek,
                             wynik_importu_warstwy& w) {
  for (auto& [id, t] : geometria_dzialek) {
    auto r = db.retrieve("Obj", id, "id,visible,x,y");
    if (!r) continue;
    (*r)["Visible"] = true;
    zapisz_tablice(*r, t, false);
    if (!db.update("Obj", *r, "visible,x,y")) return false;
    w.uzupelnione.push_back(id);
  }
  return true;
}

}  // namespace

wynik_importu_warstwy importuj_warstwe(kit::db::store& db, const gis::vector_layer& warstwa,
                                       const zadanie_importu_warstwy& z, const std::atomic<bool>& stop,
                                       const postep_importu_warstwy& postep) {
  wynik_importu_warstwy w;
  const std::string typ = z.typ.empty() ? warstwa.name.toStdString() : z.typ;
  const bool dxf = warstwa.find_field("DXF_LAYER") >= 0;
  const bool tryb_dzialek =
      z.kontr_dz && typ == "EGB_DzialkaEwidencyjna" && warstwa.find_field(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki)) >= 0;
  // A coordinate that is no place refuses the import before anything is written.
  if (auto zla = zla_wspolrzedna(warstwa)) {
    w.blad = blad_importu_warstwy::wspolrzedna;
    w.szczegoly = std::move(*zla);
    return w;
  }
  const bool trojwymiar = trojwymiarowa(warstwa);
  const auto dzialki = tryb_dzialek ? dzialki_wg_identyfikatora(db) : std::unordered_map<std::string, int64_t>{};
  auto blad_zapisu = [&] {
    w.blad = blad_importu_warstwy::zapis;
    w.szczegoly = db.db().last_error();
    return w;
  };

  std::unique_ptr<kit::db::sync_guard> sg;
  if (z.lokalnie) sg = std::make_unique<kit::db::sync_guard>(db);
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return blad_zapisu();
  auto b = db.start_batch("Obj", 1000);
  gis::topology topo;
  std::map<int64_t, tablice> geometria_dzialek;  // parcels given geometry by this import
  const bool caly = kazdy_ksztalt(warstwa, stop, postep, [&](const gis::shape& s) {
    // A repaired copy: the project keeps only valid geometry.
    std::unique_ptr<gis::shape> naprawiony = topo.fix(s);
    const gis::shape& g = naprawiony ? *naprawiony : s;
    if (tryb_dzialek) {
      const std::string idd = var_txt(s.get_field(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki)));
      if (const auto it = dzialki.find(idd); !idd.empty() && it != dzialki.end()) {
        dopisz_geometrie(g, false, geometria_dzialek[it->second]);
        return;
      }
    }
    auto r = wiersz_ksztaltu(db, warstwa, s, g, typ, z, dxf, trojwymiar);
    b.add(r);
  });
  if (!caly) {
    w.blad = blad_importu_warstwy::przerwany;
    return w;  // the transaction rolls back
  }
  auto ids = b.send();
  if (!ids || !wstaw_geometrie_dzialek(db, geometria_dzialek, w) || !tx.commit()) return blad_zapisu();
  w.dodane = std::move(*ids);
  if (!w.dodane.empty()) w.pierwszy = w.dodane.front();
  if (const auto razem = static_cast<int64_t>(warstwa.count()); postep) postep(razem, razem);
  return w;
}

kit::result<std::unique_ptr<kit::db::store>> otworz_inny_projekt(const std::filesystem::path& plik) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plik, ec)) return std::unexpected(kit::error{"Brak pliku " + plik.string()});
  return kit::db::store::open(plik, model_projektu(), {.create = false, .read_only = true});
}

std::vector<std::string> typy_projektu(kit::db::store& db) {
  std::vector<std::string> r;
  auto rows = db.execute_list("select typ from obj where visible=? group by typ order by typ", {true});
  if (rows)
    for (const auto& row : rows->rows) r.push_back(var_txt(row[0]));
  return r;
}

wynik_importu_warstwy importuj_z_projektu(kit::db::store& db, kit::db::store& inny, const std::string& typ_zrodla,
                                          const std::string& typ_celu, const std::atomic<bool>& stop,
                                          const postep_importu_warstwy& postep, bool lokalnie) {
  wynik_importu_warstwy w;
  // The columns both projects have: an older file may lack some of ours.
  std::string kolumny;
  {
    const auto* def = db.schema().find("Obj");
    auto rows = inny.execute_list("select name from pragma_table_info('Obj')");
    if (!def || !rows) {
      w.blad = blad_importu_warstwy::odczyt;
      w.szczegoly = inny.db().last_error();
      return w;
    }
    std::set<std::string> w_innym;
    for (const auto& row : rows->rows) {
      std::string n = var_txt(row[0]);
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      w_innym.insert(n);
    }
    for (const auto& c : def->columns) {
      std::string n = c.name;
      for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (n == "id" || !w_innym.count(n)) continue;
      kolumny += (kolumny.empty() ? "" : ",") + c.name;
    }
  }
  int64_t razem = 0;
  if (auto n = inny.execute_list("select count(*) from obj where typ=?", {typ_zrodla}); n && !n->rows.empty())
    razem = var_int(n->rows[0][0]);
  auto cur = inny.fill_prepare("Obj", "typ=? order by id", {typ_zrodla}, kolumny);
  if (!cur.valid()) {
    w.blad = blad_importu_warstwy::odczyt;
    w.szczegoly = inny.db().last_error();
    return w;
  }
  std::unique_ptr<kit::db::sync_guard> sg;
  if (lokalnie) sg = std::make_unique<kit::db::sync_guard>(db);
  auto tx = db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) {
    w.blad = blad_importu_warstwy::zapis;
    w.szczegoly = db.db().last_error();
    return w;
  }
  auto b = db.start_batch("Obj", 16384);
  kit::db::record zr;
  int64_t zrobione = 0;
  while (cur.fill_one(zr)) {
    if (stop) {
      w.blad = blad_importu_warstwy::przerwany;
      return w;
    }
    if (postep && ++zrobione % 100 == 0) postep(zrobione, razem);
    auto r = db.new_record("Obj");
    for (size_t i = 0; i < r.v.size() && i < zr.v.size(); ++i) r.v[i] = zr.v[i];
    r["Typ"] = typ_celu;
    b.add(r);
  }
  auto ids = b.send();
  if (!ids || !tx.commit()) {
    w.blad = blad_importu_warstwy::zapis;
    w.szczegoly = db.db().last_error();
    return w;
  }
  w.dodane = std::move(*ids);
  if (!w.dodane.empty()) w.pierwszy = w.dodane.front();
  if (postep) postep(razem, razem);
  return w;
}

}  // namespace dira
