#include "map/style_zestawy.h"

#include <gtest/gtest.h>

#include "kit/io/ini.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

namespace gis = kit::gis;

class StyleZestawy : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    m_miejsca = {m_dir / "styl", m_dir / "zestawy", m_dir / "docs", m_dir.path()};
    dira::test::write_file(m_dir / "zestawy" / "Dira 2021" / "EGB_Budynek.style.json", doc("ARGB:FF112233"));
    dira::test::write_file(m_dir / "zestawy" / "Dira 2021" / "EGB_ObrebEwidencyjny.style.json", doc("ARGB:FF000000"));
    dira::test::write_file(m_dir / "zestawy" / "Dira 2015" / "EGB_Budynek.style.json", doc("ARGB:FF445566"));
    dira::test::write_file(m_dir / "docs" / "dxf_def.style.json", doc("ARGB:FF0000AA"));
    for (const char* n : {"EGB_Budynek", "EGB_Budynek_ATLAS", "EGB_Budynek_Z_ATLAS", "EGB_ObrebEwidencyjny", "a.DXF"}) {
      auto l = std::make_unique<gis::vector_layer>();
      l->name = n;
      m_map.add(std::move(l));
    }
    m_mapa.db_map = m_db.get();
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  static std::string doc(const char* colour) {
    return std::string(R"({"format":"layer-style","version":1,"sections":[{"line":{"color":")") + colour +
           R"("},"area":{"outline_color":")" + colour + R"("}}]})";
  }
  std::string kolor(const char* layer) { return m_map.get(QString::fromLatin1(layer))->params().at(0).line.color.text(); }

  gis::map m_map;
  dira::mapa_projektu m_mapa{m_map};
  dira::miejsca_stylow m_miejsca;
};

TEST_F(StyleZestawy, SetFilesProjectRowsAndFixedRules) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  ASSERT_FALSE(dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 250, false, "EGB_Budynek_ATLAS", m_miejsca));
  EXPECT_EQ(dira::zestaw_w_folderze(m_dir / "styl"), "Dira 2021");
  for (const char* n : {"EGB_Budynek", "EGB_Budynek_ATLAS", "EGB_Budynek_Z_ATLAS"}) EXPECT_EQ(kolor(n), "ARGB:FF112233") << n;
  EXPECT_EQ(m_map.get(u"EGB_Budynek_Z_ATLAS")->params().at(0).line.style.text(), "STOCK:CLEAR");
  EXPECT_EQ(m_map.get(u"EGB_ObrebEwidencyjny")->params().at(0).line.style.text(), "STOCK:SOLID");  // not styled

  // A project row wins over the set file, unless the set is switched (read_from_serwer).
  auto row = m_db->new_record("Opcje");
  row["Nazwa"] = std::string("styl_ttk_EGB_Budynek");
  row["OpcStr"] = doc("ARGB:FF999999");
  m_db->add("Opcje", row);
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF999999");
  EXPECT_EQ(kolor("a.DXF"), "ARGB:FF0000AA");
  EXPECT_EQ(m_map.get(u"EGB_ObrebEwidencyjny")->params().at(0).line.style.text(),
            "CODE:&FOR(100%)LINE(170T)MOVE(114T,0)END()");
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, true, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF112233");

  // A 2015 project takes the other set.
  m_k.schemat = &dira::kodek_obj::schemat_2015();
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, "EGB_Budynek_Z_ATLAS", m_miejsca);
  EXPECT_EQ(dira::zestaw_w_folderze(m_dir / "styl"), "Dira 2015");
}

TEST_F(StyleZestawy, ANewVersionOfAShippedSetReplacesItsCopyInTheStyleFolder) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  const auto wersja = [&](const char* created, const char* colour) {
    dira::test::write_file(m_dir / "zestawy" / "Dira 2021" / "set.json",
                           std::string(R"({"format":"layer-style-set","version":1,"name":"Dira 2021","created":")") +
                               created + "\"}");
    dira::test::write_file(m_dir / "zestawy" / "Dira 2021" / "EGB_Budynek.style.json", doc(colour));
  };
  wersja("2026-01-05T10:00:00", "ARGB:FF112233");
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF112233");
  // The same version is not copied again; a new one is.
  wersja("2026-01-05T10:00:00", "ARGB:FFABCDEF");
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF112233");
  wersja("2026-06-01T10:00:00", "ARGB:FF445566");
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF445566");
  // A set the server gave stays until the server gives another.
  auto opc = kit::io::ini_file::load(m_dir / "styl" / "opc.dat");
  opc.write("opc", "zrodlo", "serwer");
  opc.save(m_dir / "styl" / "opc.dat");
  wersja("2026-07-01T10:00:00", "ARGB:FF000001");
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF445566");
}

TEST_F(StyleZestawy, LabelObjectsHaveTheHeightTheirSizeGives) {
  // Size is ten times the height in paper millimetres at 1:500, times the user's factor.
  auto* l = static_cast<gis::vector_layer*>(m_map.add(std::make_unique<gis::vector_layer>()));
  l->name = "Etykieta";
  l->add_field("rozmiar", gis::field_type::number, 10);
  auto* s = l->add_shape(*gis::shape::from_wkt("POINT (10 10)"));
  s->set_field("rozmiar", int64_t{25});
  const struct {
    double wsp, ziemia;  // factor, height on the ground in metres
  } cases[] = {{1.0, 1.25}, {1.15, 1.4375}, {0.5, 0.625}};
  for (const auto& c : cases) {
    m_k.opcje_usera.wsp_etykiet = c.wsp;
    dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, "Etykieta", m_miejsca);
    EXPECT_NEAR(l->params_as_drawn(*s, 500).label_height, c.ziemia, 1e-9) << c.wsp;
    // A height on the ground: the same when the map is drawn at 1:1000.
    EXPECT_NEAR(l->params_as_drawn(*s, 1000).label_height, c.ziemia, 1e-9) << c.wsp;
  }
}

TEST_F(StyleZestawy, OnlyStylesTheUserChoseAreStoredInTheProject) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  const auto wiersze = [&] {
    auto r = m_db->execute_list("select nazwa from opcje where nazwa like 'styl_ttk_%' order by nazwa");
    std::vector<std::string> n;
    for (const auto& w : r->rows) n.push_back(std::get<std::string>(w[0]));
    return n;
  };
  // A project saved while the program could not find its sets keeps the plain look of a new
  // layer: that row is no choice, and the set's style applies.
  {
    gis::map pusta;
    dira::mapa_projektu nowa(pusta);
    auto row = m_db->new_record("Opcje");
    row["Nazwa"] = std::string("styl_ttk_EGB_Budynek");
    row["OpcStr"] = nowa.make_layer("EGB_Budynek", 0)->params().save();
    m_db->add("Opcje", row);
  }
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_Budynek"), "ARGB:FF112233");
  EXPECT_FALSE(m_mapa.czy_styl_wybrany("EGB_Budynek"));
  m_db->execute("delete from opcje where nazwa like 'styl_ttk_%'");

  // Styles of the set are not written into the project at close.
  m_mapa.save_opc(true, true, true);
  EXPECT_TRUE(wiersze().empty());

  // The user changes one layer: that one is stored, and comes back as the user's next time.
  m_map.get(u"EGB_ObrebEwidencyjny")->params().at(0).line.color.set_text("ARGB:FF00FF00");
  m_mapa.styl_wybrany("EGB_ObrebEwidencyjny");
  m_mapa.save_opc(true, true, true);
  EXPECT_EQ(wiersze(), std::vector<std::string>{"styl_ttk_EGB_ObrebEwidencyjny"});
  dira::wczytaj_stylizacje(m_k, m_mapa, "Dira", 0, false, {}, m_miejsca);
  EXPECT_EQ(kolor("EGB_ObrebEwidencyjny"), "ARGB:FF00FF00");
  EXPECT_TRUE(m_mapa.czy_styl_wybrany("EGB_ObrebEwidencyjny"));
  EXPECT_FALSE(m_mapa.czy_styl_wybrany("EGB_Budynek"));

  // A whole set chosen from the style menu is the user's for every layer.
  m_mapa.wszystkie_style_wybrane();
  m_mapa.save_opc(true, true, true);
  EXPECT_EQ(wiersze().size(), 5u);
}

}  // namespace

namespace {

// The shipped sets draw labels and ground-sized symbols only from 1:1000 on: further out they
// would be smaller than a millimetre and smear the map. Register objects are labelled by the
// label objects of their cartographic presentation (layer Etykieta), so their own layers draw
// no second label.
TEST_F(StyleZestawy, TheStyleMenuListsTheSetsFolderWithoutHiddenEntries) {
  dira::test::write_file(m_dir / "zestawy" / ".ukryty" / "a.style.json", doc("ARGB:FF000000"));
  dira::test::write_file(m_dir / "zestawy" / ".opis", "x");
  dira::test::write_file(m_dir / "zestawy" / "Moj.zip", "x");
  EXPECT_EQ(dira::wpisy_folderu_stylow(m_dir / "zestawy"), (std::vector<std::string>{"Dira 2015", "Dira 2021", "Moj.zip"}));
  EXPECT_TRUE(dira::wpisy_folderu_stylow(m_dir / "brak").empty());
}

TEST(DomyslneStyle, LabelsAndSmallSymbolsOnlyAtReadableScales) {
  namespace fs = std::filesystem;
  const auto ground_marker = [](const gis::section& s) { return s.marker.size.size_code() <= -1000000000; };
  int z_opisami = 0;
  for (const char* zestaw : {"Dira 2015", "Dira 2021"}) {
    for (const auto& f : fs::directory_iterator(fs::path(DIRA_SOURCE_DIR) / "data" / "style" / zestaw)) {
      if (!f.path().string().ends_with(".style.json")) continue;
      gis::vector_layer l;
      ASSERT_TRUE(l.params().load(dira::test::read_file(f.path()))) << f.path();
      const std::string nazwa = l.params().layer_name;
      if (nazwa == "Moje notatki") continue;  // the user's own few notes stay readable everywhere
      const bool rejestr = nazwa.starts_with("EGB_") || nazwa.starts_with("GES_") || nazwa.starts_with("OT_") ||
                           nazwa.starts_with("BDZ_");
      bool opisy_1_500 = false;
      for (size_t i = 0; i < l.params().count(); ++i) {
        const auto& s = l.params().at(i);
        if (!s.visible) continue;
        if (rejestr && nazwa != "EGB_AdresNieruchomosci")
          EXPECT_FALSE(s.labels.visible) << zestaw << "/" << nazwa << " labels its objects twice";
        const bool daleko = l.fits_scale(5000) && s.fits_scale(5000);
        EXPECT_FALSE(daleko && s.labels.visible) << zestaw << "/" << nazwa << " section " << i;
        EXPECT_FALSE(daleko && ground_marker(s)) << zestaw << "/" << nazwa << " section " << i;
        opisy_1_500 |= l.fits_scale(500) && s.fits_scale(500) && s.labels.visible;
        // 1:1000 itself is readable.
        if (s.labels.visible) EXPECT_TRUE(l.fits_scale(1000) && s.fits_scale(1000)) << zestaw << "/" << nazwa;
      }
      z_opisami += opisy_1_500;
    }
  }
  // Label objects, survey points and address points, and the address register's numbers,
  // street and square names, in both sets.
  EXPECT_EQ(z_opisami, 2 * 6);
}

}  // namespace
