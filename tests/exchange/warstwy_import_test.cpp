// Layers brought into a project: files that ogr2ogr made from the county file come back with
// as many objects as they hold; the rules of the stored rows; a parcel import from another
// project leaves that file byte for byte as it was.

#include "exchange/warstwy_import.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cmath>

#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "kit/gis/sources.h"
#include "kit/io/dxf.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
namespace gis = kit::gis;

// The caller owns the store alone. Each test declares its temp_dir before the store, so the store
// is destroyed, and its file released, before the directory object goes.
std::unique_ptr<kit::db::store> nowy_projekt(const fs::path& plik) {
  return std::move(*kit::db::store::open(plik, model_projektu()));
}

// The type is bound as a parameter, so file names and Polish texts need no quoting. A count query
// gives one row even when nothing matches, so reading the first cell holds for an unknown type
// too, which gives 0.
int64_t liczba(kit::db::store& db, const std::string& typ) {
  auto r = db.execute_list("select count(*) from obj where typ=?", {typ});
  return var_int(r->rows[0][0]);
}

// Counts through GDAL directly, so the expected number does not depend on the reader under test.
// Features without a geometry, or with an empty one, are left out, and the layers of the file are
// summed. A file that does not open gives -1, which the caller's check for more than zero turns
// into a failure.
int64_t obiekty_pliku(const fs::path& plik) {
  // The drivers must be registered before the first open, or GDAL recognises no format. Repeating
  // the call is harmless.
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(plik.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  if (!ds) return -1;
  int64_t n = 0;
  for (auto* l : ds->GetLayers())
    for (auto& f : *l)
      if (f->GetGeometryRef() && !f->GetGeometryRef()->IsEmpty()) ++n;
  return n;
}

// One project takes all four files in turn. Because the stored type is the file name, each count
// below sees the rows of its own case only, and the shapefile's rows are still there to be read
// after the loop.
TEST(ImportWarstw, FilesMadeByOgr2ogrFromTheCountyComeBackWhole) {
  const auto ogr2ogr = kit::io::find_program("ogr2ogr");
  // The converter is an outside program, so a machine without it skips the test instead of failing
  // it.
  if (!ogr2ogr) GTEST_SKIP() << "gdal-bin is not installed";
  const auto gml = test::shared_data("gml/county-2015/poprawiony.gml");
  test::temp_dir tmp;
  auto db = nowy_projekt(tmp / "p.kk5");
  std::atomic<bool> stop{false};
  const struct {
    const char* sterownik;
    const char* plik;
    const char* warstwa;
  } przypadki[] = {
      {"ESRI Shapefile", "dzialki.shp", "EGB_DzialkaEwidencyjna"},
      {"GeoJSON", "budynki.geojson", "EGB_Budynek"},
      {"DXF", "przewody.dxf", "GES_PrzewodElektroenergetyczny"},
      {"MapInfo File", "punkty.mif", "EGB_PunktGraniczny"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.plik);
    const auto plik = tmp / p.plik;
    // The destination comes before the source on the ogr2ogr command line, and the layer name last
    // limits the conversion to one class. WRITE_GFS=NO keeps the GML driver from leaving a .gfs
    // file beside the shared source data.
    const auto r = kit::io::run(*ogr2ogr, {"-f", p.sterownik, "-oo", "WRITE_GFS=NO", plik.string(), gml.string(), p.warstwa},
                                std::chrono::minutes(2), true);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const int64_t w_pliku = obiekty_pliku(plik);
    // Without this an empty conversion would pass the equalities below as 0 == 0.
    ASSERT_GT(w_pliku, 0);
    QString blad;
    auto l = gis::open_layer(plik, nullptr, &blad);
    ASSERT_TRUE(l && l->is_vector()) << blad.toStdString();
    // The cast relies on the is_vector() assertion just above; another kind of layer must not get
    // this far.
    const auto& v = static_cast<const gis::vector_layer&>(*l);
    EXPECT_EQ(static_cast<int64_t>(v.count()), w_pliku);
    const auto w = importuj_warstwe(*db, v, {}, stop);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    // The objects are named after the file, as the map names the file's layer.
    EXPECT_EQ(liczba(*db, p.plik), w_pliku);
    EXPECT_EQ(static_cast<int64_t>(w.dodane.size()), w_pliku);
    EXPECT_EQ(w.pierwszy, w.dodane.front());
  }
  // Parcel numbers kept with their Polish texts and areas as texts of 4 decimals.
  auto row = db->retrieve("Obj", "typ='dzialki.shp'", {}, "id,attr,x,y");
  ASSERT_TRUE(row);
  auto attr = kit::json::doc::parse(var_txt((*row)["Attr"]));
  ASSERT_TRUE(attr);
  EXPECT_FALSE(kit::json::text_of(attr->root().find("idDzialki")).empty());
  EXPECT_TRUE(obj_to_shp(*row)) << "the geometry is readable by the map";
}

// Builds only the columns; the test adds the shapes. KOD and IDDZIALKI are in capitals on purpose,
// as the import has to match them to the Kod column and the idDzialki member. The field uwagi is
// never filled, so it stands for a null value.
std::unique_ptr<gis::vector_layer> warstwa_dxf() {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = "rysunek.dxf";
  l->add_field("DXF_LAYER", gis::field_type::text, 64);
  l->add_field("DXF_COLOR", gis::field_type::number, 4);
  l->add_field("DXF_WEIGHT", gis::field_type::number, 4);
  l->add_field("DXF_LABEL", gis::field_type::text, 254);
  l->add_field("DXF_LABEL_HEIGHT", gis::field_type::floating, 12, 3);
  l->add_field("DXF_LABEL_ANGLE", gis::field_type::floating, 12, 3);
  l->add_field("KOD", gis::field_type::text, 10);
  l->add_field("POW_EW", gis::field_type::floating, 12, 5);
  l->add_field("IDDZIALKI", gis::field_type::text, 30);
  l->add_field("uwagi", gis::field_type::text, 30);
  return l;
}

TEST(ImportWarstw, RowsTakeTheRulesOfDxfShapesFieldsAndGeometry) {
  test::temp_dir tmp;
  auto db = nowy_projekt(tmp / "p.kk5");
  std::atomic<bool> stop{false};
  auto l = warstwa_dxf();
  // Each inner list becomes one part of the shape. The returned pointer refers to the shape held
  // by the layer, not to the local one, so fields set through it are what the import reads.
  auto dodaj = [&](gis::shape_type t, std::vector<std::vector<gis::point>> czesci) {
    gis::shape s(t);
    for (auto& c : czesci) {
      s.add_part();
      for (auto p : c) s.add_point(p);
    }
    return l->add_shape(s, false);
  };
  auto* linia = dodaj(gis::shape_type::line, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
  linia->set_field("DXF_WEIGHT", int64_t{25});
  linia->set_field("DXF_COLOR", int64_t{5});
  linia->set_field("KOD", std::string("SUPE02"));
  // Five decimals, to show the rounding: the stored text has four, so 0.12346 becomes 0.1235.
  linia->set_field("POW_EW", 0.12346);
  linia->set_field("IDDZIALKI", std::string("1.2.3"));
  // The second ring lies inside the first, which makes it a hole. Its coordinates are 2 and 4 and
  // the outer ring's are 0 and 10, so a 9 in the stored array can come only from a part's kind.
  auto* dziura = dodaj(gis::shape_type::polygon, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 2}}});
  dziura->set_field("DXF_COLOR", int64_t{7});
  auto* tekst = dodaj(gis::shape_type::point, {{{5, 6}}});
  tekst->set_field("DXF_LABEL", std::string("Łąka"));
  tekst->set_field("DXF_LABEL_HEIGHT", 1.25);
  tekst->set_field("DXF_LABEL_ANGLE", 90.0);

  // The ids in dodane follow the order in which the shapes were added, so 0 is the line, 1 the
  // polygon and 2 the text.
  const auto w = importuj_warstwe(*db, *l, {.nadaj_gml_id = true}, stop);
  ASSERT_TRUE(w.ok()) << w.szczegoly;
  ASSERT_EQ(w.dodane.size(), 3u);
  auto r1 = *db->retrieve("Obj", w.dodane[0]);
  EXPECT_EQ(var_int(r1["Size"]), 15) << "(25 + 1) / 100 mm";
  // DXF colour 5 is blue. The stored number keeps blue in the high byte and red in the low one,
  // hence 0xFF0000.
  EXPECT_EQ(var_int(r1["Kolor"]), 0xFF0000) << "colour 5 of a black shape";
  EXPECT_EQ(var_txt(r1["Kod"]), "SUPE02");
  EXPECT_EQ(var_txt(r1["Typ"]), "rysunek.dxf");
  // Only the length is compared: 36 characters, as a UUID has when written with hyphens.
  EXPECT_EQ(var_txt(r1["GML_Id"]).size(), 36u);
  auto a1 = kit::json::doc::parse(var_txt(r1["Attr"]));
  EXPECT_EQ(kit::json::text_of(a1->root().find("POW_EW")), "0.1235");
  // The layer's field is IDDZIALKI; the member takes the spelling of the model.
  EXPECT_TRUE(a1->root().present("idDzialki"));
  // The code already went to the Kod column, so it must not be stored a second time among the
  // attributes.
  EXPECT_FALSE(a1->root().present("KOD"));
  EXPECT_FALSE(a1->root().present("uwagi")) << "a null field adds no member";
  // Each part opens with 1e20 followed by its kind, then its coordinates. Here both parts have
  // kind 2, a line: 1e20, 2, then 0 and 1, and again 1e20, 2, then 2 and 3. The second number is
  // not a point count: the five-point ring below has 1 there.
  EXPECT_EQ(tablica_obj(r1, "X"), (std::vector<double>{1e20, 2, 0, 1, 1e20, 2, 2, 3}));

  auto r2 = *db->retrieve("Obj", w.dodane[1]);
  EXPECT_EQ(var_int(r2["Kolor"]), 0) << "colour 7 is not in the table";
  EXPECT_EQ(var_int(r2["Size"]), 10) << "no weight";
  const auto x2 = tablica_obj(r2, "X");
  // Guards the indexing that follows. The full array has 13 numbers: two for the start of each
  // part, five for the outer ring and four for the hole.
  ASSERT_GT(x2.size(), 9u);
  EXPECT_EQ(x2[0], 1e20);
  EXPECT_EQ(x2[1], 1);
  // Two separators mean two parts, so the hole is kept as a part of its own and not joined to the
  // outer ring.
  EXPECT_EQ(std::count(x2.begin(), x2.end(), 1e20), 2);
  EXPECT_NE(std::find(x2.begin(), x2.end(), 9.0), x2.end()) << "the hole's kind";

  auto r3 = *db->retrieve("Obj", w.dodane[2]);
  EXPECT_EQ(var_txt(r3["Etykieta"]), "Łąka");
  EXPECT_EQ(var_int(r3["Size"]), 25);
  // The angle changes both unit and sign: 90 degrees in the drawing is stored as minus half pi
  // radians. The tolerance allows for rounding in the conversion.
  EXPECT_NEAR(var_float(r3["Angle"]), -M_PI / 2, 1e-12);
  // The axes are swapped on import: the point was added as (5, 6), yet X holds 6 and Y holds 5.
  // The line above has equal coordinates in each point, so only this shape shows the swap. Kind 0
  // marks a point.
  EXPECT_EQ(tablica_obj(r3, "X"), (std::vector<double>{1e20, 0, 6}));
  EXPECT_EQ(tablica_obj(r3, "Y"), (std::vector<double>{1e20, 0, 5}));

  // An empty layer adds nothing.
  gis::vector_layer pusta;
  // With no shapes there is no first id, and -1 says so.
  pusta.name = "pusta";
  EXPECT_EQ(importuj_warstwe(*db, pusta, {}, stop).pierwszy, -1);
  // A stop leaves the project as it was.
  std::atomic<bool> stoj{true};
  // The same layer went in a moment ago, so without the stop flag this import would add its three
  // rows again and the count would change.
  const auto przed = liczba(*db, "rysunek.dxf");
  EXPECT_EQ(importuj_warstwe(*db, *l, {}, stoj).blad, blad_importu_warstwy::przerwany);
  EXPECT_EQ(liczba(*db, "rysunek.dxf"), przed);
}

// A drawing as CAD programs and our own export write it, read through GDAL: each line keeps
// the dashes of its line type and each text the position its alignment gives it on the map.
TEST(ImportWarstw, DxfLineTypesAndTextAlignmentsComeBack) {
  test::temp_dir tmp;
  // The entities are written as lines, then texts, then the multi-line text. The checks find rows
  // by position in dodane, so this order and the order of the tables must stay in step.
  kit::io::dxf_writer dxf;
  dxf.add_linetype("L_1X1", "", {1.0, -1.0});
  dxf.add_linetype("L_2X1", "", {2.0, -1.0});
  dxf.add_linetype("L_3X1", "", {3.0, -1.0});
  dxf.add_linetype("KRESKI", "", {0.6, -0.2});
  // In a DXF pattern a positive length is a dash, a negative one a gap and zero a dot. This one is
  // therefore dash, gap, dot, gap.
  dxf.add_linetype("KRESKA_KROPKA", "", {1.0, -0.5, 0.0, -0.5});
  // The last line of the table names no line type of its own and lies on this layer. It must come
  // back with style 3, the same as a line that names L_2X1 itself.
  dxf.add_layer("Przerywane", 7, -3, "L_2X1");
  const struct {
    const char* typ;
    const char* warstwa;
    int styl;
  } linie[] = {{"L_1X1", "0", 2}, {"L_2X1", "0", 3}, {"L_3X1", "0", 4}, {"KRESKI", "0", 4},
               {"KRESKA_KROPKA", "0", 3}, {"", "0", 1}, {"", "Przerywane", 3}};
  double y = 0;
  for (const auto& l : linie) {
    dxf.set_layer(l.warstwa);
    // Each line gets a height of its own, so that no two of them coincide.
    dxf.line({0, y}, {10, y}, {.linetype = l.typ});
    y += 1;
  }
  // The export's alignment of each label position (the anchor lies opposite the text).
  const struct {
    const char* pozycja;
    // Horizontal 0, 1, 2 is left, centre, right and vertical 1, 2, 3 is bottom, middle, top. A
    // text anchored at its left bottom corner (0, 1) spreads to the right and up, hence UPRIGHT.
    int h, v;
  } teksty[] = {{"UPRIGHT", 0, 1},   {"UPCENTER", 1, 1},     {"UPLEFT", 2, 1},
                {"MIDDLERIGHT", 0, 2}, {"MIDDLECENTER", 1, 2}, {"MIDDLELEFT", 2, 2},
                {"DOWNRIGHT", 0, 3}, {"DOWNCENTER", 1, 3},   {"DOWNLEFT", 2, 3}};
  dxf.set_layer("Opisy");
  // The text itself is the name of its position, so the label check below also proves that the
  // right row is being compared.
  for (const auto& t : teksty) dxf.text({20, y}, t.pozycja, 1.0, 0, t.h, t.v, {20, y});
  // Attachment 3 anchors an MTEXT at its top right corner, so the text lies below and to the left,
  // which is DOWNLEFT. The \P is the format's line break.
  dxf.mtext({30, y}, "dwa\\Pwiersze", 1.0, 0, 3);
  ASSERT_TRUE(dxf.save(tmp / "rysunek.dxf"));

  QString blad;
  auto l = gis::open_layer(tmp / "rysunek.dxf", nullptr, &blad);
  ASSERT_TRUE(l) << blad.toStdString();
  auto db = nowy_projekt(tmp / "p.kk5");
  std::atomic<bool> stop{false};
  const auto w = importuj_warstwe(*db, static_cast<const gis::vector_layer&>(*l), {}, stop);
  ASSERT_TRUE(w.ok()) << w.szczegoly;
  // 7 lines, 9 texts and 1 multi-line text make 17. If an entity were lost, the positions used
  // below would point at the wrong rows, so the test stops here.
  ASSERT_EQ(w.dodane.size(), std::size(linie) + std::size(teksty) + 1);
  for (size_t i = 0; i < std::size(linie); ++i) {
    SCOPED_TRACE(std::string(linie[i].typ) + " on " + linie[i].warstwa);
    EXPECT_EQ(var_int((*db->retrieve("Obj", w.dodane[i]))["LineStyle"]), linie[i].styl);
  }
  for (size_t i = 0; i < std::size(teksty); ++i) {
    SCOPED_TRACE(teksty[i].pozycja);
    auto r = *db->retrieve("Obj", w.dodane[std::size(linie) + i]);
    EXPECT_EQ(var_txt(r["Etykieta"]), teksty[i].pozycja);
    EXPECT_EQ(var_int(r["Align"]), just_nr(teksty[i].pozycja));
  }
  EXPECT_EQ(var_int((*db->retrieve("Obj", w.dodane.back()))["Align"]), just_nr("DOWNLEFT")) << "MTEXT attachment 3";
}

// NaN, infinities and 1e400 (read as an infinity) in a SHP or GeoJSON file were stored as
// they stood. The file reader refuses the file naming the feature; a layer that comes from
// elsewhere is refused by the import, and the project stays as it was.
TEST(ImportWarstw, CoordinatesThatAreNoPlaceAreRefused) {
  test::temp_dir tmp;
  // The first feature is good and the second ends in the given vertex, so a refusal has to name
  // object 2 and not merely the file.
  const auto geojson = [](const std::string& xy) {
    return R"({"type":"FeatureCollection","features":[)"
           R"({"type":"Feature","properties":{"n":1},"geometry":{"type":"Point","coordinates":[7478500.5,5792200.5]}},)"
           R"({"type":"Feature","properties":{"n":2},"geometry":{"type":"LineString","coordinates":[[7478500,5792200],)" +
           xy + "]}}]}";
  };
  // A SHP and its SHX byte by byte (GDAL's writer refuses such values): a line of the given
  // vertices after a good line, or a point of the given two after a good point.
  const auto shp = [&](const std::string& nazwa, std::vector<double> xy, bool punkty = false) {
    // The format mixes byte orders: coordinates, shape types and counts are little-endian, while
    // the file code, lengths and record headers are big-endian. This one copies the bytes as the
    // machine holds them, so the test data needs a little-endian host.
    const auto le = [](std::string& o, auto v) { o.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const auto be = [](std::string& o, int32_t v) {
      for (int k = 3; k >= 0; --k) o += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    };
    std::vector<std::string> tresci;
    // Shape type 1 is a point and 3 a polyline.
    const int32_t typ = punkty ? 1 : 3;
    for (const auto& v : {std::vector<double>{7478500, 5792200, 7478510, 5792210}, xy}) {
      std::string t;
      le(t, typ);
      if (punkty) {
        le(t, v[0]);
        le(t, v[1]);
        tresci.push_back(t);
        continue;
      }
      // A polyline record holds its type, a bounding box of four doubles, the number of parts, the
      // number of points, the start of each part and then the points. The box is left at zero. Two
      // vertices give 80 bytes.
      for (int k = 0; k < 4; ++k) le(t, 0.0);
      le(t, int32_t{1});
      le(t, static_cast<int32_t>(v.size() / 2));
      le(t, int32_t{0});
      for (const double d : v) le(t, d);
      tresci.push_back(t);
    }
    // The header is the same in both files and takes 100 bytes. Lengths in this format count
    // 16-bit words, so the header itself is 50.
    const auto naglowek = [&](int32_t slowa) {
      std::string h;
      be(h, 9994);
      for (int k = 0; k < 5; ++k) be(h, 0);
      be(h, slowa);
      le(h, int32_t{1000});
      le(h, typ);
      for (int k = 0; k < 8; ++k) le(h, 0.0);
      return h;
    };
    std::string rekordy, indeks;
    // Offsets are in words too, and the first record starts right after the header.
    int32_t przesuniecie = 50;
    for (size_t i = 0; i < tresci.size(); ++i) {
      const auto slowa = static_cast<int32_t>(tresci[i].size() / 2);
      be(rekordy, static_cast<int32_t>(i + 1));
      be(rekordy, slowa);
      rekordy += tresci[i];
      be(indeks, przesuniecie);
      be(indeks, slowa);
      // The 4 words are the record's own header, its number and length. With lines of 40 words the
      // records start at 50 and 94.
      przesuniecie += 4 + slowa;
    }
    test::write_file(tmp / (nazwa + ".shp"), naglowek(static_cast<int32_t>(50 + rekordy.size() / 2)) + rekordy);
    test::write_file(tmp / (nazwa + ".shx"), naglowek(static_cast<int32_t>(50 + indeks.size() / 2)) + indeks);
  };
  test::write_file(tmp / "nan.geojson", geojson("[NaN,5792200]"));
  test::write_file(tmp / "inf.geojson", geojson("[7478500,Infinity]"));
  test::write_file(tmp / "e400.geojson", geojson("[1e400,5792200]"));
  // A finite number can be refused as well: this one is merely too large to be a place.
  test::write_file(tmp / "duza.geojson", geojson("[7478500,-2e10]"));
  shp("nan", {7478500, 5792200, std::nan(""), 5792210});
  shp("inf", {7478500, 5792200, 7478500, -HUGE_VAL});
  // A point with a NaN coordinate, which GDAL reads as an empty point, was dropped unnamed and
  // the import said it was done with nothing.
  const auto geojson_punkt = [](const std::string& xy) {
    return R"({"type":"FeatureCollection","features":[)"
           R"({"type":"Feature","properties":{"n":1},"geometry":{"type":"Point","coordinates":[7478500.5,5792200.5]}},)"
           R"({"type":"Feature","properties":{"n":2},"geometry":{"type":"Point","coordinates":)" + xy + "}}]}";
  };
  test::write_file(tmp / "nan_punkt.geojson", geojson_punkt("[NaN,5792200]"));
  test::write_file(tmp / "nan_punkty.geojson", geojson_punkt("[NaN,NaN]"));
  test::write_file(tmp / "inf_punkt.geojson", geojson_punkt("[7478500,-Infinity]"));
  // One coordinate and both are tried apart, because a point that is NaN throughout is the usual
  // way to write an empty point.
  shp("nan_punkt", {7478500, std::nan("")}, true);
  shp("nan_punkty", {std::nan(""), std::nan("")}, true);
  for (const char* plik : {"nan.geojson", "inf.geojson", "e400.geojson", "duza.geojson", "nan.shp", "inf.shp",
                           "nan_punkt.geojson", "nan_punkty.geojson", "inf_punkt.geojson", "nan_punkt.shp",
                           "nan_punkty.shp"}) {
    SCOPED_TRACE(plik);
    QString blad;
    EXPECT_EQ(gis::open_layer(tmp / plik, nullptr, &blad), nullptr);
    EXPECT_TRUE(blad.contains("Niepoprawna współrzędna")) << blad.toStdString();
    EXPECT_TRUE(blad.contains("obiekcie nr 2")) << blad.toStdString();
  }
  QString blad;
  // The same template with an ordinary vertex opens, so the refusals above come from the
  // coordinate and not from the way the text is built.
  test::write_file(tmp / "dobra.geojson", geojson("[7478510,5792210]"));
  ASSERT_NE(gis::open_layer(tmp / "dobra.geojson", nullptr, &blad), nullptr) << blad.toStdString();

  auto db = nowy_projekt(tmp / "p.kk5");
  std::atomic<bool> stop{false};
  // These layers are made in memory and never pass the file reader, so the import's own check has
  // to catch the value. 1e11 stands for the finite but too large case.
  for (const double zla : {std::nan(""), HUGE_VAL, 1e11}) {
    gis::vector_layer l;
    l.name = "usluga";
    gis::shape a(gis::shape_type::line);
    a.add_point({7478500, 5792200});
    a.add_point({7478510, zla});
    l.add_shape(a, false);
    const auto w = importuj_warstwe(*db, l, {}, stop);
    EXPECT_EQ(w.blad, blad_importu_warstwy::wspolrzedna);
    // The message gives the object's number, counted from 1, and the layer's name.
    EXPECT_NE(w.szczegoly.find("obiekcie nr 1 warstwy usluga"), std::string::npos) << w.szczegoly;
    EXPECT_EQ(liczba(*db, "usluga"), 0);
  }
}

TEST(ImportWarstw, ParcelModeGivesGeometryOnceHoweverOftenItRuns) {
  test::temp_dir tmp;
  auto db = nowy_projekt(tmp / "p.kk5");
  std::atomic<bool> stop{false};
  // A parcel the project knows only by its attributes: it has an identifier, but no geometry, and
  // is hidden. The import has to find it by idDzialki and not add a second row.
  auto opisowa = db->new_record("Obj");
  opisowa["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  opisowa["Attr"] = std::string(R"({"idDzialki":"146501_1.0001.12"})");
  opisowa["Visible"] = false;
  const auto id = db->add("Obj", opisowa);
  gis::vector_layer l;
  l.name = "dz.shp";
  l.add_field("idDzialki", gis::field_type::text, 30);
  // The first number is already in the project and the second is not, so one run shows both the
  // filling in and the adding.
  for (const char* idd : {"146501_1.0001.12", "146501_1.0001.13"}) {
    gis::shape s(gis::shape_type::polygon);
    s.add_part();
    for (gis::point p : {gis::point{0, 0}, {10, 0}, {10, 10}, {0, 0}}) s.add_point(p);
    l.add_shape(s, false)->set_field("idDzialki", std::string(idd));
  }
  std::vector<double> x_pierwszy;
  int64_t nowa = 0;
  for (int raz = 0; raz < 2; ++raz) {
    const auto w = importuj_warstwe(*db, l, {.typ = "EGB_DzialkaEwidencyjna", .kontr_dz = true}, stop);
    ASSERT_TRUE(w.ok());
    if (raz == 0) {
      EXPECT_EQ(w.uzupelnione, std::vector<int64_t>{id});
      ASSERT_EQ(w.dodane.size(), 1u) << "the parcel the project lacks is added";
      nowa = w.dodane[0];
    } else {
      // The row added by the first run is now matched like the old one, so nothing is left to add.
      EXPECT_EQ(w.uzupelnione, (std::vector<int64_t>{id, nowa})) << "now both are the project's";
      EXPECT_TRUE(w.dodane.empty());
    }
    auto r = *db->retrieve("Obj", id);
    // A parcel that receives a geometry also becomes visible.
    EXPECT_EQ(var_int(r["Visible"]), 1);
    const auto x = tablica_obj(r, "X");
    // The first run's array is the pattern for the second. Had the geometry been appended, the
    // array would be longer and hold two separators instead of one.
    if (raz == 0) x_pierwszy = x;
    EXPECT_EQ(x, x_pierwszy) << "a second run replaces, it does not add parts";
    EXPECT_EQ(std::count(x.begin(), x.end(), 1e20), 1);
  }
}

TEST(ImportWarstw, ParcelsFromAnotherProjectLeaveItsFileByteForByte) {
  auto* powiat = test::projekt_powiatu();
  if (!powiat) GTEST_SKIP() << "the county project could not be made";
  test::temp_dir tmp;
  const auto inny_plik = tmp / "inny.kk5";
  // The test works on a copy, so the project shared with other tests is not at risk whatever the
  // import does.
  ASSERT_TRUE(powiat->db().backup_to(inny_plik));
  // The bytes must be read before the copy is opened, otherwise a change made by opening it would
  // go unnoticed.
  const auto przed = test::read_file(inny_plik);
  ASSERT_FALSE(przed.empty());
  auto db = nowy_projekt(tmp / "cel.kk5");
  std::atomic<bool> stop{false};
  {
    // The block around this closes the other project before its bytes are compared, so writes made
    // on closing would show too.
    auto inny = otworz_inny_projekt(inny_plik);
    ASSERT_TRUE(inny) << inny.error().text;
    const auto typy = typy_projektu(**inny);
    ASSERT_NE(std::find(typy.begin(), typy.end(), "EGB_DzialkaEwidencyjna"), typy.end());
    EXPECT_TRUE(std::is_sorted(typy.begin(), typy.end()));
    // The rows are found by their old type and stored under a new one, which the user may choose
    // freely, Polish letters and spaces included.
    const auto w = importuj_z_projektu(*db, **inny, "EGB_DzialkaEwidencyjna", "Działki sąsiada", stop);
    ASSERT_TRUE(w.ok()) << w.szczegoly;
    EXPECT_EQ(static_cast<int64_t>(w.dodane.size()), liczba(**inny, "EGB_DzialkaEwidencyjna"));
    // Every column but the type comes over as it was, the GML id too.
    auto a = (*inny)->retrieve("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {}, "id,gml_id,attr,x");
    // The first imported row is set against the source row with the lowest id, so the comparison
    // also depends on the rows being copied in order of id.
    auto b = db->retrieve("Obj", w.pierwszy, "id,gml_id,attr,x,typ");
    EXPECT_EQ(var_txt((*b)["GML_Id"]), var_txt((*a)["GML_Id"]));
    EXPECT_EQ(var_txt((*b)["Attr"]), var_txt((*a)["Attr"]));
    EXPECT_EQ(tablica_obj(*b, "X"), tablica_obj(*a, "X"));
    EXPECT_EQ(var_txt((*b)["Typ"]), "Działki sąsiada");
  }
  // Compared as a plain condition, so a failure does not print two whole project files.
  EXPECT_TRUE(test::read_file(inny_plik) == przed) << "the other project was changed";
  // A journal left beside the file would mean that a write had been started on it.
  EXPECT_FALSE(fs::exists(tmp / "inny.kk5-journal"));
  // A path with no file must give an error and not a new, empty project.
  EXPECT_FALSE(otworz_inny_projekt(tmp / "brak.kk5"));
}

}  // namespace
}  // namespace dira
