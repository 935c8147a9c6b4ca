// Labels of whole layers: stored labels and redaction layers following a register layer's
// visibility on its own map only, the texts of the dynamic parcel labels, and the label
// parameters given to labelled layers.

#include "map_service/etykiety_warstw.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "model/helpers/maly_projekt.h"

namespace {

namespace gis = kit::gis;

// The map takes ownership of the layer, so the returned pointer is borrowed and lasts only as long
// as the map keeps the layer. Without wkt the layer holds no shapes, a case the label parameters
// test needs; a wkt given must parse, since the result is dereferenced unchecked.
gis::vector_layer* warstwa(gis::map& m, const char* nazwa, const char* wkt = nullptr) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromUtf8(nazwa);
  auto* p = static_cast<gis::vector_layer*>(m.add(std::move(l)));
  if (wkt) p->add_shape(*gis::shape::from_wkt(wkt));
  return p;
}

class EtykietyWarstw : public dira::test::maly_projekt {
 protected:
  // Stores the object first, then rewrites its row. An empty ref or kod leaves that field as
  // obiekt stored it. Visible starts true, so a false read later comes from the call under test.
  int64_t z(const std::string& typ, const std::string& gml, const std::string& ref, const std::string& kod, int dira) {
    const int64_t id = obiekt(typ, "", "", gml);
    auto r = wiersz("Obj", id);
    if (!ref.empty()) r["Ref"] = ref;
    if (!kod.empty()) r["Kod"] = kod;
    r["Dira"] = int64_t{dira};
    r["Visible"] = true;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(m_db->update("Obj", r));
    return id;
  }
  // Reads the row again on each call, so it sees what the tested function stored; std::get throws
  // if the column holds no bool.
  bool widoczny(int64_t id) { return std::get<bool>(wiersz("Obj", id)["Visible"]); }
};

TEST_F(EtykietyWarstw, LabelsAndRedactionFollowARegisterLayerOnItsOwnMap) {
  // Labels point at a parcel by its gml, redaction layers by its code: PL.1 with EGBD01 on map 0
  // goes with RED_EGBD01, PL.A with EGBD02 on map 3 with RED_EGBD02_ATLAS.
  z("EGB_DzialkaEwidencyjna", "PL.1", "", "EGBD01", 0);
  z("EGB_DzialkaEwidencyjna", "PL.A", "", "EGBD02", 3);
  const int64_t et = z("Etykieta", "", "PL.1", "", 0);
  const int64_t od = z("Odnosnik", "", "PL.1", "", 0);
  // Its Ref matches no parcel, so it has no layer to follow and must stay visible.
  const int64_t sierota = z("Etykieta", "", "PL.nie-ma", "", 0);
  const int64_t atlas = z("Etykieta", "", "PL.A", "", 3);
  gis::map m;
  auto* dz = warstwa(m, "EGB_DzialkaEwidencyjna");
  auto* red = warstwa(m, "RED_EGBD01");
  auto* red_atlas = warstwa(m, "RED_EGBD02_ATLAS");
  auto* notatki = warstwa(m, "Moje notatki");
  // Switched off before the calls that must do nothing: had either acted, the label and the
  // redaction layer would be hidden.
  dz->active = false;

  // A group of layers none of which is a register layer: nothing at all, nor a name differing
  // only in letter case.
  EXPECT_TRUE(dira::ustaw_etykiety_redakcje(m_k, m, "Moje notatki|Grafika|", 0).empty());
  EXPECT_TRUE(dira::ustaw_etykiety_redakcje(m_k, m, "egb_DzialkaEwidencyjna", 0).empty());
  EXPECT_TRUE(widoczny(et));
  EXPECT_TRUE(red->active);

  EXPECT_EQ(dira::ustaw_etykiety_redakcje(m_k, m, "EGB_DzialkaEwidencyjna", 0),
            (std::vector<QString>{"Etykieta", "Odnosnik"}));
  EXPECT_FALSE(widoczny(et));
  EXPECT_FALSE(widoczny(od));
  EXPECT_TRUE(widoczny(sierota));
  EXPECT_TRUE(widoczny(atlas));  // another map's label
  EXPECT_FALSE(red->active);
  EXPECT_TRUE(notatki->active);

  // On atlas sheet 3 only its objects and its "_ATLAS" layers; "" handles every layer.
  red_atlas->active = true;
  // The parcel layer is still off, so the label of sheet 3 hides now. Odnosnik_ATLAS is returned
  // although this test stores no Odnosnik on map 3, so the list is not one of changed rows.
  EXPECT_EQ(dira::ustaw_etykiety_redakcje(m_k, m, "", 3), (std::vector<QString>{"Etykieta_ATLAS", "Odnosnik_ATLAS"}));
  EXPECT_FALSE(widoczny(atlas));
  EXPECT_FALSE(red_atlas->active);
  // The opposite direction: what the layer hid on map 0 has to come back.
  dz->active = true;
  dira::ustaw_etykiety_redakcje(m_k, m, "", 0);
  EXPECT_TRUE(widoczny(et));
  EXPECT_TRUE(red->active);
}

// The identifier is split at its first two dots, so in 146501_8.0012.AR_3.77 the number keeps its
// own dot. A number of 24 characters is cut to 20, and text without dots gives an empty label.
TEST(EtykietyDzialek, TextsOfTheParcelLabel) {
  using dira::etykieta_dzialki;
  struct {
    const char* id;
    etykieta_dzialki r;
    const char* tekst;
  } przypadki[] = {
      {"141201_1.0001.123/4", etykieta_dzialki::numer, "123/4"},
      {"141201_1.0001.123/4", etykieta_dzialki::obreb_numer, "0001.123/4"},
      {"141201_1.0001.123/4", etykieta_dzialki::pelny, "141201_1.0001.123/4"},
      // A map sheet stays with the number; a short precinct number is not cut into.
      {"146501_8.0012.AR_3.77", etykieta_dzialki::numer, "AR_3.77"},
      {"0201011_2.12.5", etykieta_dzialki::numer, "5"},
      {"141201_1.0001.123456789012345678901234", etykieta_dzialki::numer, "12345678901234567890"},
      {"", etykieta_dzialki::numer, ""},
      {"bez kropek", etykieta_dzialki::obreb_numer, ""},
  };
  for (const auto& p : przypadki) EXPECT_EQ(dira::tekst_etykiety_dzialki(p.id, p.r), p.tekst) << p.id;
}

TEST_F(EtykietyWarstw, ParcelLabelsAreWrittenOnTheMapAsked) {
  const int64_t a = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"141201_1.0001.12"})");
  const int64_t b = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"141201_1.0001.13"})");
  auto r = wiersz("Obj", b);
  r["Dira"] = int64_t{2};
  // An old label on map 2, which a run for map 0 must leave alone.
  r["Etykieta"] = std::string("stara");
  ASSERT_TRUE(m_db->update("Obj", r));
  const int64_t c = obiekt("EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(dira::etykiety_dzialek(m_k, "EGB_DzialkaEwidencyjna", dira::etykieta_dzialki::obreb_numer, 0));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["Etykieta"]), "0001.12");
  EXPECT_EQ(dira::var_txt(wiersz("Obj", b)["Etykieta"]), "stara");
  EXPECT_EQ(dira::var_txt(wiersz("Obj", c)["Etykieta"]), "");  // no idDzialki: an empty label
  // Pasted into a quoted SQL condition, this type name would match other types too, and the
  // parcel's label would become "12". It has to be taken as a plain value that matches nothing,
  // which still counts as success.
  EXPECT_TRUE(dira::etykiety_dzialek(m_k, "x' or typ<>'", dira::etykieta_dzialki::numer, 0));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["Etykieta"]), "0001.12");
}

TEST(EtykietyDynamiczne, ParametersByTheKindOfTheLayer) {
  gis::map m;
  struct {
    const char* nazwa;
    const char* wkt;
    int pozycja;
    const char* wyrownanie;
  } przypadki[] = {
      {"EGB_DzialkaEwidencyjna", "POLYGON ((0 0, 1 0, 1 1, 0 0))", gis::middle_center | gis::flow, "single"},
      {"EGB_Budynek", "POLYGON ((0 0, 1 0, 1 1, 0 0))", gis::middle_center, "single"},
      {"GES_PrzewodWodociagowy", "LINESTRING (0 0, 1 1)", gis::middle_center, "follow"},
      {"GES_Rzedna", "POINT (0 0)", gis::up_left, "single"},
      {"OT_Drzewa", "POINT (0 0)", gis::up_right, "single"},
      {"EGB_Pusta", nullptr, gis::middle_center, "single"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    auto* l = warstwa(m, p.nazwa, p.wkt);
    // The colour has red in its low byte: 0x0000FF comes out as ARGB FFFF0000. Size 18 becomes 90
    // cm.
    dira::ustaw_parametry_etykiet_warstwy(*l, {l->name, 18, 0x0000FF});
    const auto& e = l->params().at(0).labels;
    EXPECT_TRUE(e.visible);
    EXPECT_EQ(e.value, "{etykieta}");
    EXPECT_EQ(gis::label_positions_from_text(e.position.text()), p.pozycja);
    EXPECT_EQ(e.alignment, p.wyrownanie);
    EXPECT_EQ(e.font_size.text(), "SIZE:90 cm");
    EXPECT_EQ(e.font_color.text(), std::string(p.nazwa) == "GES_Rzedna" ? "FIELD:kolor" : "ARGB:FFFF0000");
  }
  // The parcel dialog's values go to every section and come back.
  auto* dz = static_cast<gis::vector_layer*>(m.get(u"EGB_DzialkaEwidencyjna"));
  // A second section, so that the loop below shows the values reaching more than the first.
  dz->params().add();
  // Unlike above, these colours are already ARGB and the size is in points.
  dira::ustaw_parametry_etykiet(*dz, {0xFFFFFF00, 0xFF0000FF, 12, gis::up_right | gis::flow, false});
  for (size_t i = 0; i < dz->params().count(); ++i) EXPECT_EQ(dz->params().at(i).labels.font_size.text(), "SIZE:12 pt");
  const auto p = dira::parametry_etykiet_warstwy(*dz);
  EXPECT_EQ(p.kolor, 0xFFFFFF00u);
  EXPECT_EQ(p.kolor_czcionki, 0xFF0000FFu);
  EXPECT_EQ(p.pozycje, gis::up_right | gis::flow);
  EXPECT_FALSE(p.nakladanie);
  auto lista = dira::warstwy_etykiet_dynamicznych(m);
  // Sorted because the order of the layers is not part of what is checked; the layer without
  // shapes is listed too.
  lista.sort();
  EXPECT_EQ(lista,
            (QStringList{"EGB_Budynek", "EGB_DzialkaEwidencyjna", "EGB_Pusta", "GES_PrzewodWodociagowy", "GES_Rzedna",
                         "OT_Drzewa"}));
}

}  // namespace
