// The map frame as the map of the register operations that overlay a parcel with other layers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <memory>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "map/ui/narzedzia_wyboru.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map_service/usluga_mapy.h"
#include "model/geometria_dzialek_mapa.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

constexpr double M = 1e20;

class MapaWarstwy : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    // The map registered for the logic is this fixture's own frame, a member destroyed only after
    // TearDown, so it is withdrawn here before the pointer can outlive it.
    dira::ustaw_mapa(nullptr);
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  /// A rectangle of eastings e0..e1 and northings n0..n1.
  int64_t prostokat(const std::string& typ, double e0, double n0, double e1, double n1, const std::string& attr,
                    const std::string& gml) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = attr;
    r["GML_Id"] = gml;
    // X holds northings and Y eastings, the reverse of map coordinates, where x is the easting.
    // For e 10..20 and n 0..10 the points are X 0, 10, 10, 0, 0 and Y 10, 10, 20, 20, 10; swapping
    // the two would mirror the shape.
    dira::ustaw_tablice_obj(r, "X", {M, 1, n0, n1, n1, n0, n0});
    dira::ustaw_tablice_obj(r, "Y", {M, 1, e0, e0, e1, e1, e0});
    return m_db->add("Obj", r);
  }
  // A point carries 0 after M where a rectangle carries 1, followed by its single coordinate. The
  // arguments come easting first, while the northing goes to X.
  int64_t pkt(double e, double n, const std::string& gml) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_PunktGraniczny");
    r["Visible"] = true;
    r["GML_Id"] = gml;
    dira::ustaw_tablice_obj(r, "X", {M, 0, n});
    dira::ustaw_tablice_obj(r, "Y", {M, 0, e});
    return m_db->add("Obj", r);
  }
  // Call it after the test's objects are stored: the frame shows what the database held when
  // wczytaj_mape ran.
  void otworz() {
    f.resize(800, 600);
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    m_k.mapa = &f;  // the frame is the map the logic is handed
  }
  dira::Tgis_frame f;
};

TEST_F(MapaWarstwy, ShapesOfALayerMeetingTheBoxInLayerOrder) {
  const int64_t a = prostokat("EGB_KonturUzytkuGruntowego", 0, 0, 10, 10, "{}", "a");
  const int64_t b = prostokat("EGB_KonturUzytkuGruntowego", 10, 0, 20, 10, "{}", "b");
  prostokat("EGB_KonturUzytkuGruntowego", 30, 30, 40, 40, "{}", "c");
  otworz();
  auto* w = dira::warstwy_mapy();
  // The cast selects the frame's mapa_warstwy base, whose address may differ from that of the
  // frame itself.
  ASSERT_EQ(w, static_cast<dira::mapa_warstwy*>(&f));

  const struct {
    const char* nazwa;
    // The box is given as least easting, least northing, greatest easting, greatest northing. {5,
    // 5, 15, 6} spans the border at easting 10 and so meets both a and b; {20, 10, 25, 25} shares
    // just the corner (20, 10) with b.
    dira::zasieg_mapy box;
    std::vector<int64_t> ids;
  } przypadki[] = {
      {"both squares", {5, 5, 15, 6}, {a, b}},
      {"touching the edge counts", {20, 10, 25, 25}, {b}},
      {"nothing there", {50, 50, 60, 60}, {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    auto r = w->w_zasiegu("EGB_KonturUzytkuGruntowego", p.box);
    ASSERT_TRUE(r);
    std::vector<int64_t> ids;
    for (const auto& k : *r) ids.push_back(k.id_obj);
    // Comparing whole vectors checks the order as well as the members: a was stored before b and
    // has to come first.
    EXPECT_EQ(ids, p.ids);
  }
  auto r = w->w_zasiegu("EGB_KonturUzytkuGruntowego", {0, 0, 1, 1});
  ASSERT_EQ(r->size(), 1u);
  ASSERT_EQ(r->front().ksztalt.czesci.size(), 1u);
  // Four corners and the closing point make five.
  EXPECT_EQ(r->front().ksztalt.czesci[0].size(), 5u);
  // A layer the map does not have gives no result at all, unlike a layer with nothing in the box,
  // which gives an empty list.
  EXPECT_FALSE(w->w_zasiegu("EGB_Budynek", {0, 0, 100, 100}));
}

TEST_F(MapaWarstwy, ParcelClassesAndBoundaryPointsFromTheLoadedMap) {
  const int64_t dz = prostokat("EGB_DzialkaEwidencyjna", 0, 0, 100, 100, R"({"idDzialki":"A.1"})", "dz");
  prostokat("EGB_KonturUzytkuGruntowego", -10, -10, 60, 110, R"({"OFU":"R"})", "u1");
  prostokat("EGB_KonturUzytkuGruntowego", 60, -10, 110, 110, R"({"OFU":"B"})", "u2");
  pkt(0, 0, "p1");
  pkt(0, 100, "p2");
  pkt(100, 100, "p3");
  otworz();

  auto rec = wiersz("Obj", dz);
  ASSERT_TRUE(dira::dz_rozlicz_klu(m_k, rec, false, ""));
  // The classes are read from the record in hand, which the call has changed, and not from the
  // database row.
  auto d = kit::json::doc::parse(dira::var_txt(rec["Attr"]));
  ASSERT_TRUE(d);
  EXPECT_EQ(dira::json_txt("OFU_1", &*d), "R");
  EXPECT_EQ(dira::json_txt("powierzchnia_1", &*d), "0.6000");
  EXPECT_EQ(dira::json_txt("OFU_2", &*d), "B");
  EXPECT_EQ(dira::json_txt("powierzchnia_2", &*d), "0.4000");

  const std::string raport = dira::dz_przypisz_pkt_gr(m_k, rec);
  EXPECT_EQ(raport.find("Brak punktu granicznego"), 0u) << raport;
  // One line break means one reported corner, the one at easting 100 and northing 0.
  EXPECT_EQ(std::count(raport.begin(), raport.end(), '\n'), 1);
  const auto l = kit::json::doc::parse(dira::var_txt(rec["Links"]));
  ASSERT_TRUE(l);
  // The identifiers follow the order of the parcel's ring, (0, 0), (0, 100), (100, 100), and the
  // corner without a point leaves no gap in the list.
  EXPECT_EQ(dira::json_txt("punktGranicyDzialki", &*l), R"(["p1","p2","p3"])");
}

TEST_F(MapaWarstwy, AClickPicksTheShapeUnderItAloneAndNamesItsObject) {
  const int64_t a = prostokat("EGB_DzialkaEwidencyjna", 0, 0, 100, 100, R"({"idDzialki":"A.1"})", "a");
  const int64_t b = prostokat("EGB_DzialkaEwidencyjna", 200, 0, 300, 100, R"({"idDzialki":"A.2"})", "b");
  otworz();
  // The extent holds both parcels and the empty strip between eastings 100 and 200, so each point
  // used below lies on the screen.
  f.widgety().GIS->set_visible_extent({-50, -50, 350, 150});
  std::vector<qint64> wskazane;
  QObject::connect(&f, &dira::Tgis_frame::obiekt_wskazany, [&](qint64 id) { wskazane.push_back(id); });
  // Converts at the moment of the call, because the pixel of a map point depends on the extent
  // then shown.
  auto ekran = [&](double e, double n) { return f.widgety().GIS->map_to_screen({e, n}); };
  // Collects the selection from the shapes themselves, so a selection left over from an earlier
  // pick would show up here.
  auto wybrane = [&] {
    std::vector<int64_t> out;
    static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(QString("EGB_DzialkaEwidencyjna")))
        ->for_each([&](const kit::gis::shape& s) {
          if (s.selected()) out.push_back(dira::var_int(s.get_field("id_obj")));
        });
    return out;
  };

  EXPECT_EQ(f.narzedzia().znajdz<dira::narzedzia_wyboru>()->wybierz_w_punkcie(ekran(50, 50)), a);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{a}));
  ASSERT_TRUE(f.klikniety());
  EXPECT_EQ(f.klikniety()->warstwa, "EGB_DzialkaEwidencyjna");
  // The pick carries the map point clicked, to within a pixel.
  ASSERT_TRUE(f.klikniety()->punkt);
  // Going through screen coordinates can shift the point a little, so the tolerance is the width
  // of one pixel in map units.
  const double piksel = f.widgety().GIS->pixels_to_units(1);
  EXPECT_NEAR(f.klikniety()->punkt->x, 50, piksel);
  EXPECT_NEAR(f.klikniety()->punkt->y, 50, piksel);
  EXPECT_EQ(f.ostatni_obiekt(), a);
  EXPECT_EQ(f.narzedzia().znajdz<dira::narzedzia_wyboru>()->wybierz_w_punkcie(ekran(250, 50)), b);
  EXPECT_EQ(wybrane(), (std::vector<int64_t>{b})) << "the earlier pick is no longer selected";
  // Easting 150 lies in the strip between the parcels. A miss is not neutral: it clears both the
  // selection and the remembered click.
  EXPECT_FALSE(f.narzedzia().znajdz<dira::narzedzia_wyboru>()->wybierz_w_punkcie(ekran(150, 50))) << "nothing under the point";
  EXPECT_TRUE(wybrane().empty());
  EXPECT_FALSE(f.klikniety());

  // A press and release at one spot in select mode is a click; a drag is not.
  auto klik = [&](QPointF od, QPointF dokad) {
    QMouseEvent d(QEvent::MouseButtonPress, od, f.widgety().GIS->mapToGlobal(od), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent u(QEvent::MouseButtonRelease, dokad, f.widgety().GIS->mapToGlobal(dokad), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    // sendEvent delivers before it returns, so the receivers' lists can be compared straight after
    // a click.
    QApplication::sendEvent(f.widgety().GIS, &d);
    QApplication::sendEvent(f.widgety().GIS, &u);
  };
  klik(ekran(50, 50), ekran(50, 50));
  // The press is over b but the release is 30 units further north, so b is not reported although
  // both ends lie inside it.
  klik(ekran(250, 50), ekran(250, 80));
  // A single entry also shows that the direct calls of wybierz_w_punkcie above do not emit
  // obiekt_wskazany; the one from the mouse click does.
  EXPECT_EQ(wskazane, (std::vector<qint64>{a}));
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_FALSE(f.klikniety()) << "a reload forgets the shape";
}

// What the other subsystems' windows see of the frame through its service: the shape last
// clicked while its layer holds it, the click told to a receiver as long as the receiver lives,
// and a picture of an extent with its world file.
TEST_F(MapaWarstwy, TheMapServiceTellsClicksToLiveReceiversAndDrawsAnExtent) {
  const int64_t a = prostokat("EGB_DzialkaEwidencyjna", 0, 0, 100, 100, R"({"idDzialki":"A.1"})", "a");
  otworz();
  // From here the frame is used through its service interface where the other windows would do so;
  // f itself serves for the mouse events and the reload.
  dira::usluga_mapy& u = f;
  u.pokaz_zasieg({-50, -50, 350, 150});
  auto klik = [&](double e, double n) {
    const QPointF p = f.widgety().GIS->map_to_screen({e, n});
    QMouseEvent d(QEvent::MouseButtonPress, p, f.widgety().GIS->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent r(QEvent::MouseButtonRelease, p, f.widgety().GIS->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.widgety().GIS, &d);
    QApplication::sendEvent(f.widgety().GIS, &r);
  };
  std::vector<int64_t> wskazane;
  // The receiver is held by a pointer so that the test can destroy it midway and click again.
  auto odbiorca = std::make_unique<QObject>();
  u.po_wskazaniu(odbiorca.get(), [&](int64_t id) { wskazane.push_back(id); });

  EXPECT_EQ(u.ksztalt_klikniety(), nullptr);
  klik(50, 50);
  EXPECT_EQ(wskazane, std::vector<int64_t>{a});
  ASSERT_NE(u.ksztalt_klikniety(), nullptr);
  EXPECT_EQ(dira::var_int(u.ksztalt_klikniety()->get_field("id_obj")), a);
  EXPECT_EQ(u.ostatni_obiekt(), a);
  odbiorca.reset();
  // The parcel is hit as before, so the only thing that can keep the list at one entry is the
  // receiver's absence.
  klik(50, 50);
  EXPECT_EQ(wskazane.size(), 1u) << "a receiver that is gone hears nothing";
  f.wczytaj_mape(m_db.get(), 0);
  EXPECT_EQ(u.ksztalt_klikniety(), nullptr) << "the shape went with the reload";

  const auto png = std::filesystem::path(testing::TempDir()) / "mapa_uslugi.png";
  // A picture left by an earlier run would satisfy the existence check below, so it is removed
  // first.
  std::filesystem::remove(png);
  // 100 map units over 200 pixels give half a unit per pixel in both directions, so the picture
  // keeps the extent's proportions.
  ASSERT_TRUE(u.obraz(png, {0, 0, 100, 100}, 200, 200, 96));
  EXPECT_TRUE(std::filesystem::exists(png));
  // replace_extension changes the path it is called on, hence the temporary copy; png is still
  // needed for the last call.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(png).replace_extension(".pgw")));
  EXPECT_FALSE(u.obraz(png, {0, 0, 0.0001, 0.0001}, 200, 200, 96)) << "a degenerate extent draws nothing";
}

}  // namespace
