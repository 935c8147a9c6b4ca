// Layer exports read back as GIS and CAD users read them: GDAL opens the SHP (with its .cpg
// and .prj), KML and DXF files of the county project and finds the project's objects, their
// coordinates and their Polish texts.

#include "exchange/warstwy_eksport.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>

#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "reports/magazyn_testowy.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
namespace gis = kit::gis;

// One feature as a reader of the file sees it. The geometry is an owned copy, so it stays valid
// after the dataset it came from is closed.
struct obiekt_pliku {
  std::string warstwa, tekst;
  std::map<std::string, std::string> pola;
  std::unique_ptr<OGRGeometry> geometria;
};

// Reads every feature of every layer in file order. A file GDAL cannot open gives an empty vector
// and not an error, so a test has to check the size before it indexes the result.
std::vector<obiekt_pliku> czytaj(const fs::path& plik) {
  GDALAllRegister();
  std::vector<obiekt_pliku> r;
  // The dataset closes when this pointer goes out of scope at the return, so nothing stored in the
  // result may point into it.
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(plik.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!ds) return r;
  for (auto* l : ds->GetLayers())
    for (auto& f : *l) {
      obiekt_pliku o;
      for (int i = 0; i < f->GetFieldCount(); ++i)
        o.pola[f->GetFieldDefnRef(i)->GetNameRef()] = f->GetFieldAsString(i);
      // GDAL's DXF driver puts all entities into one OGR layer and gives the drawing layer and the
      // text as the fields "Layer" and "Text". Features without a "Layer" field take the name of
      // their OGR layer.
      o.warstwa = o.pola.count("Layer") ? o.pola["Layer"] : l->GetName();
      o.tekst = o.pola.count("Text") ? o.pola["Text"] : "";
      // The geometry reference belongs to the feature, which dies at the end of this iteration,
      // hence the clone. A feature without geometry leaves the pointer null, and wierzcholki
      // accepts that.
      if (auto* g = f->GetGeometryRef()) o.geometria.reset(g->clone());
      r.push_back(std::move(o));
    }
  return r;
}

// Returns 0 when the query fails or gives no row.
int epsg_projektu(kit::db::store& db) {
  auto r = db.execute_list("select jsonget(opc, 'EPSG') from opcje where nazwa='opc'");
  return r && !r->rows.empty() ? txt_int(var_txt(r->rows[0][0])) : 0;
}

/// Every vertex of a geometry, rings closed as OGR gives them.
void wierzcholki(const OGRGeometry* g, std::vector<gis::point>& out) {
  if (!g) return;
  // Flattening drops the Z and M variants of the type, so a 3D polygon takes the same branch as a
  // flat one.
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint: out.push_back({g->toPoint()->getX(), g->toPoint()->getY()}); break;
    case wkbLineString:
    case wkbLinearRing:
      for (const auto& p : *g->toLineString()) out.push_back({p.getX(), p.getY()});
      break;
    case wkbPolygon:
      // Iterating a polygon gives the outer ring first and then the holes, so the vertices come
      // out ring after ring.
      for (const auto* r : *g->toPolygon()) wierzcholki(r, out);
      break;
    default:
      // Multi-part types are subclasses of the collection type in OGR, so multipolygons and
      // multilines recurse here member by member. A type that matches no branch adds no vertices,
      // which then shows as a size mismatch in the caller.
      if (OGR_GT_IsSubClassOf(wkbFlatten(g->getGeometryType()), wkbGeometryCollection))
        for (const auto* m : *g->toGeometryCollection()) wierzcholki(m, out);
  }
}

// Part after part in stored order, the same layout wierzcholki gives for rings, so the two lists
// can be compared index by index.
std::vector<gis::point> wierzcholki_ksztaltu(const gis::shape& s) {
  std::vector<gis::point> r;
  for (int p = 0; p < s.part_count(); ++p)
    for (int i = 0; i < s.part_size(p); ++i) r.push_back(s.get_point(p, i));
  return r;
}

// Fixture for the tests on the county project. The store is only borrowed through a raw pointer
// and not released here. The skip in SetUp keeps the test bodies from running with a null db.
class EksportWarstw : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::projekt_powiatu();
    if (!db) GTEST_SKIP() << "the county project could not be made";
    epsg = epsg_projektu(*db);
  }
  kit::db::store* db = nullptr;
  int epsg = 0;
  test::temp_dir tmp;
  // Handed to every export as its stop flag and left false throughout, so these tests cover
  // exports that run to the end.
  std::atomic<bool> stop{false};
};

// EPSG 2178 is zone 7 of the Polish CS2000 system, which is why the .prj is searched for that zone
// name further down. The first assertion stops the test early if the project were in another
// system.
TEST_F(EksportWarstw, ShpOfParcelsHoldsEveryParcelWithItsAttributesCodePageAndSystem) {
  ASSERT_EQ(epsg, 2178);
  auto dz = warstwa_z_projektu(*db, "EGB_DzialkaEwidencyjna", epsg);
  ASSERT_GT(dz->count(), 0u);
  auto wiersze = atrybuty_warstwy(*db, "EGB_DzialkaEwidencyjna");
  std::vector<std::string> nazwy;
  for (auto& w : wiersze) {
    nazwy.push_back(w.nazwa);
    // Only these three attributes are marked, and wybrane(wiersze) hands just the marked ones to
    // the export.
    w.wybrany = w.nazwa == "idDzialki" || w.nazwa == "powierzchniaEwidencyjna" || w.nazwa == "numerKW";
  }
  ASSERT_NE(std::find(nazwy.begin(), nazwy.end(), "idDzialki"), nazwy.end());
  const auto pow = std::find_if(wiersze.begin(), wiersze.end(), [](auto& w) { return w.nazwa == "powierzchniaEwidencyjna"; });
  ASSERT_NE(pow, wiersze.end());
  // A DBF field name holds ten characters, so the attribute is found in the file as "powierzchn",
  // the name used to look up the area below.
  EXPECT_EQ(pow->nazwashp, "powierzchn");

  // Both encodings run over the same layer. The UTF-8 pass also has a Polish letter in the file
  // name and an upper-case extension, so paths are tested along with field contents.
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    const auto plik = tmp / (utf8 ? "Działki.SHP" : "dzialki1250.shp");
    const auto w = eksportuj_shp(*db, *dz, {.plik = plik, .atrybuty = wybrane(wiersze), .utf8 = utf8, .epsg = epsg}, stop);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    ASSERT_EQ(w.pliki.size(), 1u);
    EXPECT_EQ(w.pliki[0], tmp / (utf8 ? "Działki.shp" : "dzialki1250.shp")) << "the extension goes whatever its case";
    auto cpg = w.pliki[0];
    // replace_extension changes the path in place, so cpg and prj are copies and w.pliki[0] still
    // names the .shp that is read below.
    EXPECT_EQ(test::read_file(cpg.replace_extension(".cpg")), utf8 ? "UTF-8" : "1250");
    auto prj = w.pliki[0];
    prj.replace_extension(".prj");
    EXPECT_NE(test::read_file(prj).find("CS2000_Zone_7"), std::string::npos) << test::read_file(prj);

    const auto obiekty = czytaj(w.pliki[0]);
    ASSERT_EQ(obiekty.size(), dz->count());
    // Each parcel's id and area as the project holds them; presentation fields gone.
    std::map<std::string, const obiekt_pliku*> po_id;
    // The map points into obiekty, which must not change while po_id is in use. A repeated id
    // would overwrite its entry, so the size check on the next line proves that the ids are
    // unique.
    for (const auto& o : obiekty) po_id[o.pola.at("idDzialki")] = &o;
    EXPECT_EQ(po_id.size(), obiekty.size());
    // Fields the layer carries for its own use must stay out of the file, while "kod" is expected
    // even though it was not among the chosen attributes.
    EXPECT_FALSE(obiekty[0].pola.count("kolor") || obiekty[0].pola.count("id_obj") || obiekty[0].pola.count("grupa_rej"));
    EXPECT_TRUE(obiekty[0].pola.count("kod"));
    int sprawdzone = 0;
    // An ASSERT inside this lambda leaves only the lambda, and the loop goes on with the next
    // shape. The counter sprawdzone grows only when a shape reaches the end, and it is compared
    // with the layer's count afterwards.
    dz->for_each([&](const gis::shape& s) {
      auto row = db->retrieve("Obj", var_int(s.get_field("id_obj")), "id,attr");
      ASSERT_TRUE(row);
      auto doc = kit::json::doc::parse(var_txt((*row)["Attr"]));
      const std::string id = kit::json::text_of(doc->root().find("idDzialki"));
      ASSERT_TRUE(po_id.count(id)) << id;
      const auto& o = *po_id[id];
      EXPECT_EQ(o.pola.at("powierzchn"), kit::json::text_of(doc->root().find("powierzchniaEwidencyjna")));
      std::vector<gis::point> z_pliku;
      wierzcholki(o.geometria.get(), z_pliku);
      const auto z_mapy = wierzcholki_ksztaltu(s);
      // Vertices are compared by index, so the file must keep the order of parts, the direction of
      // rings and the closing point exactly as the layer has them. The size check also guards the
      // indexing that follows.
      ASSERT_EQ(z_pliku.size(), z_mapy.size()) << id;
      for (size_t i = 0; i < z_mapy.size(); ++i) {
        EXPECT_NEAR(z_pliku[i].x, z_mapy[i].x, 1e-6);
        EXPECT_NEAR(z_pliku[i].y, z_mapy[i].y, 1e-6);
      }
      ++sprawdzone;
    });
    EXPECT_EQ(sprawdzone, static_cast<int>(dz->count()));
  }
}

TEST_F(EksportWarstw, PolishTextsOfTheCountySurviveShpAndKml) {
  // Street names of the address points hold Polish letters.
  auto adresy = warstwa_z_projektu(*db, "EGB_Adres", epsg);
  ASSERT_GT(adresy->count(), 0u);
  auto wiersze = atrybuty_warstwy(*db, "EGB_Adres");
  // Sets, because many address points share a place name. The file has to give the same distinct
  // values, whatever their number and order.
  std::set<std::string> w_projekcie;
  adresy->for_each([&](const gis::shape& s) {
    auto o = db->retrieve("Obj", var_int(s.get_field("id_obj")), "id,attr");
    if (auto d = kit::json::doc::parse(var_txt((*o)["Attr"]))) w_projekcie.insert(kit::json::text_of(d->root().find("miejscowosc")));
  });
  // In UTF-8 every byte of a non-ASCII letter is 0x80 or above. The cast is needed because plain
  // char may be signed, and then no byte would pass the comparison. Without this guard the test
  // could succeed on pure ASCII data and prove nothing.
  const bool polskie = std::any_of(w_projekcie.begin(), w_projekcie.end(), [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  });
  ASSERT_TRUE(polskie) << "the county's place names hold Polish letters";
  for (auto& w : wiersze) w.wybrany = w.nazwa == "miejscowosc";
  for (const bool utf8 : {true, false}) {
    const auto w = eksportuj_shp(*db, *adresy,
                                 {.plik = tmp / (utf8 ? "adresy8.shp" : "adresy.shp"), .atrybuty = wybrane(wiersze),
                                  .xy = true, .utf8 = utf8, .epsg = epsg},
                                 stop);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    std::set<std::string> w_pliku;
    // GDAL recodes DBF texts to UTF-8 by the declared code page, so the 1250 file must give the
    // same strings as the UTF-8 one. A wrong .cpg or wrongly encoded bytes would make the sets
    // differ.
    for (const auto& o : czytaj(w.pliki.at(0))) {
      // "miejscowosc" has eleven letters, so its field name loses the last one.
      w_pliku.insert(o.pola.at("miejscowos"));
      // x is the northing, y the easting.
      EXPECT_NEAR(std::stod(o.pola.at("x")), o.geometria->toPoint()->getY(), 1e-6);
      EXPECT_NEAR(std::stod(o.pola.at("y")), o.geometria->toPoint()->getX(), 1e-6);
    }
    EXPECT_EQ(w_pliku, w_projekcie) << "UTF-8: " << utf8;
  }

  const auto kml = tmp / "adresy.kml";
  const auto w = eksportuj_plik_warstwy(*adresy, kml, epsg, stop);
  ASSERT_TRUE(w.ok()) << w.szczegoly;
  const auto obiekty = czytaj(kml);
  // The points are matched by index below, so the counts must agree first, and the KML has to list
  // them in the order for_each visits them.
  ASSERT_EQ(obiekty.size(), adresy->count());
  // KML is in WGS 84: the project's points come back through PROJ.
  auto cs = gis::coord_system::by_epsg(epsg);
  auto wgs = gis::coord_system::by_epsg(4326);
  gis::transformer t(*cs, *wgs);
  std::vector<gis::point> oczekiwane;
  // KML stores longitude before latitude, and getX is compared with the transformed x, so forward
  // must give the longitude in x. The tolerance of 1e-7 degree is about one centimetre on the
  // ground.
  adresy->for_each([&](const gis::shape& s) { oczekiwane.push_back(*t.forward(s.get_point(0, 0))); });
  for (size_t i = 0; i < obiekty.size(); ++i) {
    const auto* p = obiekty[i].geometria->toPoint();
    EXPECT_NEAR(p->getX(), oczekiwane[i].x, 1e-7);
    EXPECT_NEAR(p->getY(), oczekiwane[i].y, 1e-7);
  }
}

TEST_F(EksportWarstw, DxfOfTheCountyHoldsEveryShapeOnItsLayerWithItsCoordinates) {
  mapa_eksportu mapa;
  zadanie_dxf z{.plik = tmp / "powiat.dxf"};
  // One layer per object type that has visible objects, so the map is built from what the project
  // holds and not from a fixed list.
  auto typy = db->execute_list("select typ, count(*) from obj where visible=1 and ifnull(Dira,0)=0 group by typ order by typ");
  ASSERT_TRUE(typy);
  for (const auto& r : typy->rows) {
    const std::string typ = var_txt(r[0]);
    mapa.warstwy.push_back(warstwa_z_projektu(*db, typ, epsg));
    // The label layer is put on the map but not requested as a layer. Its texts are still expected
    // in the file, because they are drawn with the objects they refer to.
    if (typ != "Etykieta") z.warstwy.push_back(QString::fromStdString(typ));
  }
  const auto w = eksportuj_dxf(*db, mapa, z, stop);
  ASSERT_TRUE(w.ok()) << w.szczegoly;

  // The entities each layer should give: one polyline per part of a line or area, one symbol
  // per point, and the labels.
  std::map<std::string, int> oczekiwane, odczytane;
  // Sums of x and y per layer let point positions be compared without pairing each entity with its
  // shape, so the order of entities in the file does not matter.
  std::map<std::string, std::pair<double, double>> sumy_oczekiwane, sumy_odczytane;
  // Starts with every requested layer, and the first pass removes a layer once it meets a line or
  // area that is drawn. Only what remains has its coordinates summed from the file, so this pass
  // must finish before the file is examined.
  std::set<std::string> tylko_punkty;
  for (const auto& n : z.warstwy) tylko_punkty.insert(n.toStdString());
  for (const auto& n : z.warstwy) {
    const auto* l = mapa.znajdz(n);
    l->for_each([&](const gis::shape& s) {
      const std::string warstwa = n.toStdString();
      auto& suma = sumy_oczekiwane[warstwa];
      if (s.type() == gis::shape_type::point) {
        ++oczekiwane[warstwa];
        suma.first += s.get_point(0, 0).x;
        suma.second += s.get_point(0, 0).y;
        return;
      }
      // Overhead power lines are drawn by their redaction, not as lines of their own.
      const std::string kod = var_txt(s.get_field("kod"));
      // Codes SUPE01 to SUPE04 add nothing to the expected count. The length check comes before
      // kod[5] is read, and it also keeps longer codes with the same start among the ordinary
      // lines.
      if (warstwa == "GES_PrzewodElektroenergetyczny" && kod.starts_with("SUPE0") && kod.size() == 6 && kod[5] >= '1' &&
          kod[5] <= '4')
        return;
      // An area with one hole has two parts and so counts as two polylines.
      oczekiwane[warstwa] += s.part_count();
      tylko_punkty.erase(warstwa);
    });
  }
  const auto obiekty = czytaj(z.plik);
  for (const auto& o : obiekty) {
    // Texts are left out of the entity counts and are counted on their own at the end of the test.
    if (!o.tekst.empty()) continue;
    // Network layers carry the kind and status behind the map layer's name.
    std::string warstwa = o.warstwa;
    while (!oczekiwane.count(warstwa) && warstwa.rfind('_') != std::string::npos) warstwa.erase(warstwa.rfind('_'));
    // The suffixes were cut one at a time: "GES_PrzewodWodociagowy_w_s1" loses "_s1", then "_w",
    // and then matches. A name that never matches is still counted under what is left of it, so an
    // unexpected layer makes the maps differ instead of being passed over.
    ++odczytane[warstwa];
    if (tylko_punkty.count(warstwa)) {
      OGREnvelope e;
      o.geometria->getEnvelope(&e);
      // A point is drawn as a figure centred on it, so the middle of the figure's envelope gives
      // back the point without knowing how GDAL approximates the curve.
      sumy_odczytane[warstwa].first += (e.MinX + e.MaxX) / 2;
      sumy_odczytane[warstwa].second += (e.MinY + e.MaxY) / 2;
    }
  }
  EXPECT_EQ(odczytane, oczekiwane);
  for (const auto& [warstwa, s] : sumy_oczekiwane) {
    if (!tylko_punkty.count(warstwa)) continue;
    EXPECT_NEAR(sumy_odczytane[warstwa].first, s.first, 1e-3) << warstwa;
    EXPECT_NEAR(sumy_odczytane[warstwa].second, s.second, 1e-3) << warstwa;
  }
  // Parcel outlines to the millimetre.
  const auto* dz = mapa.znajdz("EGB_DzialkaEwidencyjna");
  std::set<std::pair<long long, long long>> z_mapy, z_pliku;
  // Coordinates are rounded to whole millimetres to give exact keys: 12.3456 becomes 12346. Being
  // sets, the two sides ignore repeated vertices, so it does not matter whether an outline repeats
  // its first point or marks itself closed.
  const auto klucz = [](gis::point p) { return std::pair(std::llround(p.x * 1000), std::llround(p.y * 1000)); };
  dz->for_each([&](const gis::shape& s) {
    for (auto p : wierzcholki_ksztaltu(s)) z_mapy.insert(klucz(p));
  });
  for (const auto& o : obiekty)
    if (o.warstwa == "EGB_DzialkaEwidencyjna" && o.tekst.empty()) {
      std::vector<gis::point> v;
      wierzcholki(o.geometria.get(), v);
      for (auto p : v) z_pliku.insert(klucz(p));
    }
  EXPECT_EQ(z_pliku, z_mapy);
  // The labels of the project, Polish letters and all.
  auto etykiety = db->execute_list(
      "select count(*) from obj e where e.typ='Etykieta' and e.etykieta<>'' and ifnull(e.ref,'')<>'' and "
      "exists (select 1 from obj o where o.gml_id=e.ref and o.typ<>'Etykieta' and o.visible=1)");
  int teksty = 0;
  bool polskie = false;
  for (const auto& o : obiekty)
    if (!o.tekst.empty()) {
      ++teksty;
      polskie = polskie || std::any_of(o.tekst.begin(), o.tekst.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }
  // A lower bound: the query counts non-empty labels whose reference leads to a visible object,
  // and extra texts in the file do not fail the test.
  EXPECT_GE(teksty, var_int(etykiety->rows[0][0]));
  EXPECT_TRUE(polskie);
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

/// A small project and a map layer over its objects, for the rules the county does not show.
struct maly_projekt {
  // Members are destroyed in reverse order, so the store closes before the folder holding its file
  // goes. Keep tmp declared ahead of db.
  test::temp_dir tmp;
  std::unique_ptr<kit::db::store> db;
  maly_projekt() { db = std::move(*kit::db::store::open(tmp / "maly.kk5", model_projektu())); }

  // Adds one visible object and returns its id, which ties a map shape to it through "id_obj". The
  // redaction, reference and label are set only when given, while the GML id is written even when
  // empty.
  int64_t obiekt(const std::string& typ, const std::string& attr, const std::string& gml_id = {},
                 std::optional<int64_t> redakcja = {}, const std::string& ref = {}, const std::string& etykieta = {}) {
    auto r = db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    r["GML_Id"] = gml_id;
    r["Visible"] = true;
    if (redakcja) r["Redakcja"] = *redakcja;
    if (!ref.empty()) r["Ref"] = ref;
    if (!etykieta.empty()) r["Etykieta"] = etykieta;
    return db->add("Obj", r);
  }
};

// The standard fields are added before any shape, because dodaj and the tests set fields such as
// "id_obj" by name.
std::unique_ptr<gis::vector_layer> warstwa(const char* nazwa) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = nazwa;
  dodaj_pola_warstwy(*l);
  return l;
}

// Adds a shape of a single part and returns the layer's own copy, so a test can set more fields on
// it. Points go in as given: a polygon must repeat its first point to be closed.
gis::shape* dodaj(gis::vector_layer& l, gis::shape_type t, std::vector<gis::point> pts, int64_t id) {
  gis::shape s(t);
  s.add_part();
  for (auto p : pts) s.add_point(p);
  auto* n = l.add_shape(s, false);
  n->set_field("id_obj", id);
  return n;
}

TEST(EksportShp, KindsSplitIntoFilesAndNoFileIsLeftEmpty) {
  maly_projekt p;
  std::atomic<bool> stop{false};
  const std::string dlugi(60, 'x');
  auto l = warstwa("EGB_DzialkaEwidencyjna");
  const auto a = p.obiekt("EGB_DzialkaEwidencyjna", R"({"nr":"1/2","opis":")" + dlugi + R"("})");
  const auto b = p.obiekt("EGB_DzialkaEwidencyjna", R"({"nr":"3"})");
  const auto c = p.obiekt("EGB_DzialkaEwidencyjna", R"({"nr":"4"})");
  dodaj(*l, gis::shape_type::polygon, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, a);
  dodaj(*l, gis::shape_type::point, {{100, 200}}, b);
  dodaj(*l, gis::shape_type::line, {{0, 0}, {5, 5}}, c);
  dodaj(*l, gis::shape_type::line, {{1, 1}, {6, 6}}, 9999);  // gone from the project
  // Each pair is the attribute followed by its field name in the file. The third asks for a field
  // called "kolor", a name the layer uses for presentation.
  const wybor_atrybutow atr{{"nr", "nr"}, {"opis", "opis"}, {"brak", "kolor"}};

  struct przypadek {
    const char* opis;
    std::set<int64_t> zaznaczone;
    bool filtr;
    std::vector<std::string> pliki;
  } const przypadki[] = {
      {"all kinds", {}, false, {"d.shp", "d_L.shp", "d_P.shp"}},
      {"only the chosen polygon: no empty line or point file", {a}, true, {"d.shp"}},
      {"the chosen point alone: it takes the first name", {b}, true, {"d.shp"}},
  };
  for (const auto& pr : przypadki) {
    SCOPED_TRACE(pr.opis);
    // A new folder for each case, so files from the previous case cannot appear in the listing.
    test::temp_dir out;
    const auto w = eksportuj_shp(*p.db, *l,
                                 {.plik = out / "d.shp", .atrybuty = atr, .tylko_zaznaczone = pr.filtr,
                                  .zaznaczone = pr.zaznaczone, .xy = true},
                                 stop);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    // The reported files are compared in the order the export returns them. The files on disk are
    // sorted first, because directory iteration has no defined order.
    std::vector<std::string> pliki;
    for (const auto& f : w.pliki) pliki.push_back(f.filename().string());
    EXPECT_EQ(pliki, pr.pliki);
    std::vector<std::string> na_dysku;
    for (const auto& e : fs::directory_iterator(out.path()))
      if (e.path().extension() == ".shp") na_dysku.push_back(e.path().filename().string());
    std::sort(na_dysku.begin(), na_dysku.end());
    EXPECT_EQ(na_dysku, pr.pliki);
  }
  // Texts are not cut to a fixed few characters; a field named like a presentation field goes.
  test::temp_dir out;
  ASSERT_TRUE(eksportuj_shp(*p.db, *l, {.plik = out / "d.shp", .atrybuty = atr}, stop).ok());
  const auto o = czytaj(out / "d.shp");
  ASSERT_EQ(o.size(), 1u);
  // The sixty letters must come back whole, so the field width has to follow the data.
  EXPECT_EQ(o[0].pola.at("opis"), dlugi);
  EXPECT_EQ(o[0].pola.at("nr"), "1/2");
  EXPECT_FALSE(o[0].pola.count("kolor"));
  const auto pkt = czytaj(out / "d_P.shp");
  ASSERT_EQ(pkt.size(), 1u);
  EXPECT_FALSE(pkt[0].pola.count("x")) << "x and y were not asked for";
}

TEST(EksportShp, TheChosenParcelsFilterOnlyTheParcelLayer) {
  maly_projekt p;
  std::atomic<bool> stop{false};
  auto l = warstwa("EGB_Budynek");
  const auto a = p.obiekt("EGB_Budynek", "{}");
  const auto b = p.obiekt("EGB_Budynek", "{}");
  dodaj(*l, gis::shape_type::polygon, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, a);
  dodaj(*l, gis::shape_type::polygon, {{20, 0}, {30, 0}, {30, 10}, {20, 0}}, b);
  test::temp_dir out;
  // The same filter that cut the parcel layer down to one file is given here with only the first
  // building chosen, yet both buildings must be written.
  const auto w = eksportuj_shp(*p.db, *l, {.plik = out / "b.shp", .tylko_zaznaczone = true, .zaznaczone = {a}}, stop);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.obiekty, 2);
  // Nothing to write: an outcome, not an empty file.
  auto pusta = warstwa("EGB_Budynek");
  const auto e = eksportuj_shp(*p.db, *pusta, {.plik = out / "pusta.shp"}, stop);
  EXPECT_EQ(e.blad, blad_warstw::pusta);
  EXPECT_FALSE(fs::exists(out / "pusta.shp"));
}

TEST(EksportShp, AttributeChoiceRules) {
  EXPECT_EQ(domyslna_nazwa_pola("powierzchniaEwidencyjna"), "powierzchn");
  // The first ten letters take 17 bytes in UTF-8. A cut at ten bytes would give a shorter name and
  // could split a letter in two.
  EXPECT_EQ(domyslna_nazwa_pola("źdźbłożółćę12"), "źdźbłożółć") << "ten letters, not ten bytes";
  EXPECT_EQ(oczysc_nazwe_pola("nr dz/1"), "nr_dz_1");
  // The first two chosen rows share a field name. The third row is not chosen, and its "nr" beside
  // the chosen "NR" must not be reported.
  std::vector<atrybut_eksportu> w{{"powierzchniaEwidencyjna", "powierzchniaEwidencyjna", "powierzchn", 0, true},
                                  {"powierzchniaGeometryczna", "powierzchniaGeometryczna", "powierzchn", 0, true},
                                  {"nr", "nr", "nr", 0, false},
                                  {"NR2", "NR2", "NR", 0, true}};
  // A name used twice is listed once.
  EXPECT_EQ(powtorzone_nazwy(w), std::vector<std::string>{"powierzchn"});
  w[1].nazwashp = "powgeom";
  EXPECT_TRUE(powtorzone_nazwy(w).empty());
  // Attribute and field name alternate, each followed by a bar, the last one too. The unchosen
  // "nr" is left out.
  EXPECT_EQ(tekst_wyboru(wybrane(w)), "powierzchniaEwidencyjna|powierzchn|powierzchniaGeometryczna|powgeom|NR2|NR|");
  // The user's stored choice comes back; an unknown one gives the default.
  test::magazyn_testowy opcje;
  // The keys start with the layer's name, here "L": "L__" and the attribute for its field name,
  // "L_chk_" and the attribute for its tick.
  opcje.ustaw_str(miejsce_opcji::serwer, "L__nr", "numer");
  opcje.ustaw_int(miejsce_opcji::serwer, "L_chk_nr", 1);
  przywroc_wybor(w, "L", opcje);
  EXPECT_EQ(w[2].nazwashp, "numer");
  EXPECT_TRUE(w[2].wybrany);
  EXPECT_EQ(w[0].nazwashp, "powierzchn");
  // Once any tick is stored for the layer, an attribute without a stored tick counts as not
  // chosen, although it was chosen before the call.
  EXPECT_FALSE(w[0].wybrany);
  // The settings file round trip.
  test::temp_dir tmp;
  w[0].roz = 12;
  ASSERT_TRUE(zapisz_ustawienia_atrybutow(tmp / "u.txt", w));
  const auto back = wczytaj_ustawienia_atrybutow(tmp / "u.txt");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), w.size());
  EXPECT_EQ((*back)[2].nazwashp, "numer");
  EXPECT_EQ((*back)[0].roz, 12);
  // A file that does not exist gives an empty result, distinct from a file that was read.
  EXPECT_FALSE(wczytaj_ustawienia_atrybutow(tmp / "brak.txt"));
}

// A layer never exported before: every attribute is chosen, and the default names cut to ten
// letters are made unique (the value's own member keeps the plain name, its "#uom" is numbered), so the dialog's OK takes the default as it stands. A name the user
// stored is kept as it is, and the numbered names step round it.
TEST(EksportShp, TheDefaultChoiceHoldsEveryAttributeUnderNamesThatDoNotRepeat) {
  // The "#uom" member stands before the value it belongs to, so the plain name cannot simply go to
  // whichever comes first.
  const auto wiersze = [] {
    std::vector<atrybut_eksportu> w;
    for (const char* n : {"idDzialki", "powierzchniaEwidencyjna#uom", "powierzchniaEwidencyjna",
                          "powierzchniaGeometryczna", "numerKW"})
      w.push_back({n, n, "", 0, false});
    return w;
  };
  // All four "powierzchnia" texts reduce to the same ten letters or need a number: "powierzc_1" is
  // eight letters and a two-character suffix, ten in all. In the last case the stored "powierzc_1"
  // is taken, so the numbering moves on to 2 and 3. A stored name without any stored tick leaves
  // every attribute chosen.
  struct przypadek {
    const char* opis;
    std::map<std::string, std::string> opcje;
    std::vector<std::string> nazwy;
    std::vector<bool> wybrane;
  } cases[] = {
      {"nothing stored",
       {},
       {"idDzialki", "powierzc_2", "powierzchn", "powierzc_1", "numerKW"},
       {true, true, true, true, true}},
      {"a stored choice",
       {{"L_chk_idDzialki", "1"}, {"L_chk_numerKW", "0"}},
       {"idDzialki", "powierzc_2", "powierzchn", "powierzc_1", "numerKW"},
       {true, false, false, false, false}},
      {"a stored name the default would take",
       {{"L__numerKW", "powierzc_1"}},
       {"idDzialki", "powierzc_3", "powierzchn", "powierzc_2", "powierzc_1"},
       {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opis);
    auto w = wiersze();
    test::magazyn_testowy opcje;
    // The table holds all options as text, but ticks are stored as integers and names as strings,
    // so the key decides which setter is used.
    for (const auto& [klucz, wartosc] : c.opcje)
      if (klucz.find("_chk_") != std::string::npos) opcje.ustaw_int(miejsce_opcji::serwer, klucz, std::stoi(wartosc));
      else opcje.ustaw_str(miejsce_opcji::serwer, klucz, wartosc);
    przywroc_wybor(w, "L", opcje);
    std::vector<std::string> nazwy;
    std::vector<bool> wybrane;
    for (const auto& a : w) {
      nazwy.push_back(a.nazwashp);
      wybrane.push_back(a.wybrany);
    }
    EXPECT_EQ(nazwy, c.nazwy);
    EXPECT_EQ(wybrane, c.wybrane);
    EXPECT_TRUE(powtorzone_nazwy(w).empty());
  }
}

TEST(EksportShp, BatchFilesStayInTheirFolder) {
  const fs::path k = "/tmp/wyniki";
  EXPECT_EQ(plik_wsadowy(k, "EGB_DzialkaEwidencyjna"), k / "EGB_DzialkaEwidencyjna.shp");
  // Only the parent folder is asserted for these names, not what the file itself is called.
  EXPECT_EQ(plik_wsadowy(k, "../../etc/x").parent_path(), k);
  EXPECT_EQ(plik_wsadowy(k, "..").parent_path(), k);
  // The kind's suffix goes before the extension, and the extension is written in lower case.
  EXPECT_EQ(plik_rodzaju("/a/Działki.SHP", gis::shape_type::point, false), fs::path("/a/Działki_P.shp"));
  EXPECT_EQ(format_pliku("x.DXF"), "dxf");
  EXPECT_EQ(format_pliku("x.dat"), "");
}

// One DXF entity in raw form. A group code can repeat within an entity, as 10 and 20 do for each
// vertex of a polyline, so every code keeps its values in file order.
struct encja_dxf {
  std::string typ, warstwa, tekst;
  std::map<int, std::vector<std::string>> grupy;
};

/// Entities of the ENTITIES section with their groups, straight from the text.
std::vector<encja_dxf> encje(const fs::path& plik) {
  const std::string t = test::read_file(plik);
  std::vector<std::pair<int, std::string>> g;
  size_t i = 0;
  // Returns the next line and moves past its break. Every line, the last included, has to end in
  // CR LF, because the position is moved two characters past the break that was found.
  auto linia = [&] {
    const size_t e = t.find("\r\n", i);
    std::string s = t.substr(i, e - i);
    i = e + 2;
    return s;
  };
  while (i < t.size()) {
    // A DXF file alternates a line with the group code and a line with its value. The code is read
    // in a statement of its own because the order in which function arguments are evaluated is not
    // fixed, and both reads advance the same position.
    const int kod = std::stoi(linia());
    g.emplace_back(kod, linia());
  }
  std::vector<encja_dxf> r;
  bool w_encjach = false;
  for (size_t k = 0; k < g.size(); ++k) {
    // The section name comes as group 2, after the 0 group that opens the section, so the first 0
    // group seen once the flag is set already starts an entity. ENDSEC ends the scan, and later
    // sections are ignored.
    if (g[k].first == 2 && g[k].second == "ENTITIES") w_encjach = true;
    if (!w_encjach || g[k].first != 0) continue;
    if (g[k].second == "ENDSEC") break;
    encja_dxf e{g[k].second, {}, {}, {}};
    // An entity owns all groups up to the next 0 group, which starts another one.
    for (size_t j = k + 1; j < g.size() && g[j].first != 0; ++j) e.grupy[g[j].first].push_back(g[j].second);
    e.warstwa = e.grupy[8].empty() ? "" : e.grupy[8][0];
    r.push_back(std::move(e));
  }
  return r;
}

TEST(EksportDxf, WeightsLabelsRedactionAndLayersAsMended) {
  maly_projekt p;
  std::atomic<bool> stop{false};
  mapa_eksportu mapa;
  auto bud = warstwa("EGB_Budynek");
  // A width on the ground: 25 cm at 1:500 is 0.5 mm on paper.
  bud->params().at(0).area.outline_width.set_text("SIZE:250 mm");
  const auto b1 = p.obiekt("EGB_Budynek", "{}", "PL.1_b1");
  // With no GML id here and no reference on the second label, a match on empty strings would tie
  // the two together. The single text expected below rules that out.
  const auto b2 = p.obiekt("EGB_Budynek", "{}");  // no GML id
  auto* s1 = dodaj(*bud, gis::shape_type::polygon, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, b1);
  auto* s2 = dodaj(*bud, gis::shape_type::polygon, {{20, 0}, {30, 0}, {30, 10}, {20, 0}}, b2);
  // A size on the shape itself takes over from the layer's outline width: 15 twips are 15/1440
  // inch, or 0.26 mm.
  s2->set_field("rozmiar", int64_t{15});
  (void)s1;
  // Labels: one of b1 in two lines, one with no reference (it must label nothing).
  auto et = warstwa("Etykieta");
  const auto e1 = p.obiekt("Etykieta", "{}", {}, {}, "PL.1_b1", "12<BR>Ulica");
  const auto e2 = p.obiekt("Etykieta", "{}", {}, {}, "", "bez odniesienia");
  auto* l1 = dodaj(*et, gis::shape_type::point, {{5, 5}}, e1);
  l1->set_field("etykieta", std::string("12<BR>Ulica"));
  l1->set_field("just", std::string("DOWNLEFT"));
  auto* l2 = dodaj(*et, gis::shape_type::point, {{25, 5}}, e2);
  l2->set_field("etykieta", std::string("bez odniesienia"));
  l2->set_field("rozmiar", int64_t{0});
  // The redaction drawn for b1.
  auto red = warstwa("RED_EGBB02");
  // The last argument links this drawing to the first building, and the export finds it through
  // that link.
  const auto r1 = p.obiekt("RED_EGBB02", "{}", {}, b1);
  dodaj(*red, gis::shape_type::line, {{1, 1}, {9, 9}}, r1);
  // 120 network statuses: 120 layers, none lost past 99.
  auto ges = warstwa("GES_PrzewodWodociagowy");
  // Every status differs, so each line must land on a layer of its own, from "_w_s0" to "_w_s119".
  for (int k = 0; k < 120; ++k) {
    const auto id = p.obiekt("GES_PrzewodWodociagowy", R"({"typPrzewodu":"w","status":"s)" + std::to_string(k) + R"("})");
    dodaj(*ges, gis::shape_type::line, {{0, double(k)}, {5, double(k)}}, id);
  }
  // The list holds addresses because elements of an initializer list are const, and a unique_ptr
  // could not be moved out of it. The four local pointers are empty after this loop.
  for (auto* l : {&bud, &et, &red, &ges}) mapa.warstwy.push_back(std::move(*l));

  for (const bool dxf_red : {false, true}) {
    SCOPED_TRACE(dxf_red);
    test::temp_dir out;
    zadanie_dxf z{.plik = out / "m.dxf",
                  .warstwy = {"EGB_Budynek", "RED_EGBB02", "GES_PrzewodWodociagowy"},
                  .dxf_red = dxf_red};
    const auto w = eksportuj_dxf(*p.db, mapa, z, stop);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    const auto e = encje(z.plik);
    std::vector<const encja_dxf*> budynki, teksty, redakcja;
    std::set<std::string> sieci;
    for (const auto& x : e) {
      // Group 90 is the vertex count. The triangles were given with four points, the last
      // repeating the first, and are written with three and the closed flag in group 70. This also
      // keeps the two-vertex redaction on the same layer out of the list.
      if (x.warstwa == "EGB_Budynek" && x.typ == "LWPOLYLINE" && x.grupy.at(90)[0] == "3") budynki.push_back(&x);
      if (x.typ == "TEXT" || x.typ == "MTEXT") teksty.push_back(&x);
      // The redaction line is known by its two vertices and its start at x = 1, as the network
      // lines start at x = 0.
      if (x.typ == "LWPOLYLINE" && x.grupy.at(90)[0] == "2" && x.grupy.at(10)[0] == "1") redakcja.push_back(&x);
      if (x.warstwa.starts_with("GES_PrzewodWodociagowy_w_s")) sieci.insert(x.warstwa);
    }
    ASSERT_EQ(budynki.size(), 2u);
    // Group 370 holds the line weight in hundredths of a millimetre, from a fixed set of values.
    // So 0.5 mm is 50, and 0.26 mm goes to the nearest one, 25.
    EXPECT_EQ(budynki[0]->grupy.at(370)[0], "50") << "0.5 mm: the width's unit and the scale count";
    EXPECT_EQ(budynki[1]->grupy.at(370)[0], "25") << "rozmiar 15 twips is 0.26 mm";
    EXPECT_EQ(budynki[0]->grupy.at(70)[0], "1");
    ASSERT_EQ(teksty.size(), 1u) << "the label without a reference labels nothing";
    EXPECT_EQ(teksty[0]->typ, "MTEXT");
    // The "<BR>" of the label becomes \P, the paragraph break of MTEXT.
    EXPECT_EQ(teksty[0]->grupy.at(1)[0], "12\\PUlica");
    // Attachment 3 is the top right corner: a DOWNLEFT label lies below and to the left of its
    // point.
    EXPECT_EQ(teksty[0]->grupy.at(71)[0], "3");
    EXPECT_EQ(teksty[0]->grupy.at(40)[0], "1.8") << "rozmiar 45 / 25";
    // The redaction goes with its building, and on its own layer too when asked.
    EXPECT_EQ(redakcja.size(), dxf_red ? 2u : 1u);
    // The copy drawn with the building comes first in the file, under the building's layer name
    // and not its own.
    EXPECT_EQ(redakcja[0]->warstwa, "EGB_Budynek");
    EXPECT_EQ(sieci.size(), 120u);
  }
}

// A point is a CIRCLE of radius 0.05 at the point, in its marker's colour, whatever the
// marker's figure (a boundary point's square among them); no block stands for it.
TEST(EksportDxf, PointsAreCirclesOfFiveCentimetres) {
  maly_projekt p;
  std::atomic<bool> stop{false};
  mapa_eksportu mapa;
  const struct {
    const char* warstwa;
    const char* styl;
  } cases[] = {{"EGB_PunktGraniczny", "STOCK:BOX"}, {"BDZ_Punkt", "STOCK:CROSS"}, {"GES_Punkt", "STOCK:CIRCLE"}};
  zadanie_dxf z;
  double x = 100;
  for (const auto& c : cases) {
    auto l = warstwa(c.warstwa);
    l->params().at(0).marker.style.set_text(c.styl);
    // Opaque red in ARGB, which is colour 1 in the DXF palette checked below.
    l->params().at(0).marker.color.set_text("ARGB:FFFF0000");
    dodaj(*l, gis::shape_type::point, {{x, 200}}, p.obiekt(c.warstwa, "{}"));
    x += 10;
    mapa.warstwy.push_back(std::move(l));
    z.warstwy.push_back(c.warstwa);
  }
  test::temp_dir out;
  z.plik = out / "p.dxf";
  ASSERT_TRUE(eksportuj_dxf(*p.db, mapa, z, stop).ok());
  const auto e = encje(z.plik);
  // Starts again from the first point, as both loops walk the cases in the same order with a step
  // of 10.
  x = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warstwa);
    const auto it = std::find_if(e.begin(), e.end(), [&](const encja_dxf& k) { return k.warstwa == c.warstwa; });
    ASSERT_NE(it, e.end());
    EXPECT_EQ(it->typ, "CIRCLE");
    EXPECT_EQ(std::stod(it->grupy.at(40)[0]), 0.05);
    EXPECT_EQ(std::stod(it->grupy.at(10)[0]), x);
    EXPECT_EQ(std::stod(it->grupy.at(20)[0]), 200);
    EXPECT_EQ(it->grupy.at(62)[0], "1") << "red";
    x += 10;
  }
  // INSERT is the DXF entity that places a block, so none may appear for a marker.
  EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const encja_dxf& k) { return k.typ == "INSERT"; }), 0);
  EXPECT_EQ(test::read_file(z.plik).find("PUNKT_"), std::string::npos) << "no block of a marker";
}

TEST(EksportDxf, LineWeightOfAWidth) {
  // The result is in tenths of a millimetre: 15 twips are 0.26458 mm. A size of zero gives the
  // fixed 1.3 and not a line of no width.
  EXPECT_NEAR(grubosc_linii(15), 2.6458, 1e-4);
  EXPECT_EQ(grubosc_linii(0), 1.3);
  // An empty status adds nothing, not even a trailing underscore.
  EXPECT_EQ(warstwa_sieci("GES_PrzewodGazowy", R"({"typPrzewodu":"g","status":""})"), "GES_PrzewodGazowy_g");
  // For this layer the kind comes from "rodzajSieci", where the pipe and cable layers use
  // "typPrzewodu".
  EXPECT_EQ(warstwa_sieci("GES_InneUrzadzeniaTowarzyszace", R"({"rodzajSieci":"e","status":"p"})"),
            "GES_InneUrzadzeniaTowarzyszace_e_p");
  // A layer outside the networks keeps its plain name even when its object has a status.
  EXPECT_EQ(warstwa_sieci("EGB_Budynek", R"({"status":"p"})"), "EGB_Budynek");
}

}  // namespace
}  // namespace dira
