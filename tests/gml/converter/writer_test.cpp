#include <gtest/gtest.h>

#include "gml/konwerter_odczyt.h"
#include "gml/konwerter_zapis.h"
#include "support/test_support.h"

namespace {

using dira::lista_czlonow;

lista_czlonow lista(std::initializer_list<std::pair<const char*, const char*>> czlony) {
  lista_czlonow l;
  for (const auto& [n, v] : czlony) l.dodaj(n, v);
  return l;
}

TEST(zapis_obiektu, names_namespaces_and_2015_blocks) {
  dira::stan_zapisu stan;
  const auto attr = lista({{"s_EGB_DzialkaEwidencyjna", "gml:id=\"d1\""}, {"p_EGB_DzialkaEwidencyjna", "egb"},
                           {"s_idIIP", ""}, {"p_idIIP", "egb"}, {"s_BT_Identyfikator", ""}, {"p_BT_Identyfikator", "bt"},
                           {"s_lokalnyId", ""}, {"p_lokalnyId", "bt"}, {"v_lokalnyId", "a<b"}, {"e_lokalnyId", ""},
                           {"e_BT_Identyfikator", ""}, {"e_idIIP", ""},
                           {"s_startObiekt", ""}, {"p_startObiekt", "egb"}, {"v_startObiekt", "2007-11-15"}, {"e_startObiekt", ""},
                           {"s_cyklZyciaObiektu", ""}, {"p_cyklZyciaObiektu", "egb"}, {"s_BT_CyklZyciaInfo", ""},
                           {"v_poczatekWersjiObiektu", "2017-07-05T13:16:49"}, {"e_BT_CyklZyciaInfo", ""}, {"e_cyklZyciaObiektu", ""},
                           {"s_idMaterialu", ""}, {"s_BT_IdMaterialu", ""}, {"v_pierwszyCzlon", "P"}, {"v_drugiCzlon", "1432"},
                           {"v_trzeciCzlon", "2017"}, {"v_czwartyCzlon", "3368"}, {"e_BT_IdMaterialu", ""}, {"e_idMaterialu", ""},
                           {"s_powierzchniaEwidencyjna", "uom=\"ha\""}, {"p_powierzchniaEwidencyjna", "egb"},
                           {"v_powierzchniaEwidencyjna", "0.0150"}, {"e_powierzchniaEwidencyjna", ""},
                           {"s_geometria", ""}, {"s_Point", "gml:id=\"p1\""}, {"p_Point", "gml"}, {"s_pos", ""}, {"p_pos", "gml"},
                           {"v_pos", "1 2"}, {"e_pos", ""}, {"e_Point", ""}, {"e_geometria", ""},
                           {"s_nowy", ""}, {"v_nowy", "x'y\"z\x1f"}, {"e_nowy", ""}});
  EXPECT_EQ(dira::blok_obiektu("EGB_DzialkaEwidencyjna", "egb", attr, {}, stan),
            "<gml:featureMember>\n"
            "<egb:EGB_DzialkaEwidencyjna gml:id=\"d1\">"
            "<egb:idIIP><egb:EGB_IdentyfikatorIIP><egb:lokalnyId>a&lt;b</egb:lokalnyId>\n"
            "</egb:EGB_IdentyfikatorIIP>\n</egb:idIIP>\n"
            "<egb:startObiekt>2007-11-15T00:00:00</egb:startObiekt>\n"
            "<egb:startWersjaObiekt>2017-07-05T13:16:49</egb:startWersjaObiekt>\n"
            "<egb:poleEwidencyjne uom=\"ha\">0.0150</egb:poleEwidencyjne>\n"
            "<egb:geometria><gml:Point gml:id=\"p1\"><gml:pos>1 2</gml:pos>\n</gml:Point>\n</egb:geometria>\n"
            "<egb:nowy>x&#39;y&quot;z</egb:nowy>\n"
            "<egb:numerOperatu>P.1432.2017.3368</egb:numerOperatu>\n"
            "</egb:EGB_DzialkaEwidencyjna>\n"
            "</gml:featureMember>\n");
  EXPECT_EQ(stan.ns_poprzedni, "egb");
}

TEST(zapis_obiektu, embankment_points_are_numbered_through_the_file) {
  dira::stan_zapisu stan;
  const auto attr = lista({{"s_BDZ_Skarpa", ""}, {"p_BDZ_Skarpa", "bdz"}, {"s_poczatekGorySkarpy", "srsName=\"E\""},
                           {"v_poczatekGorySkarpy", "1 2"}, {"e_poczatekGorySkarpy", ""}, {"s_koniecGorySkarpy", ""},
                           {"v_koniecGorySkarpy", "3 4"}, {"e_koniecGorySkarpy", ""}});
  dira::blok_obiektu("OT_Skarpa", "bdz", attr, {}, stan);
  EXPECT_EQ(dira::blok_obiektu("OT_Skarpa", "bdz", attr, {}, stan),
            "<gml:featureMember>\n<ot:OT_Skarpa>"
            "<ot:poczatekGorySkarpy>\n<gml:Point gml:id=\"Skarpa3\" srsName=\"E\" srsDimension=\"2\">\n<gml:pos>1 2</gml:pos>\n"
            "</gml:Point>\n</ot:poczatekGorySkarpy>\n"
            "<ot:koniecGorySkarpy>\n<gml:Point gml:id=\"Skarpa4\"  srsDimension=\"2\">\n<gml:pos>3 4</gml:pos>\n"
            "</gml:Point>\n</ot:koniecGorySkarpy>\n"
            "</ot:OT_Skarpa>\n</gml:featureMember>\n");
}

TEST(zapis_prezentacji, labels_angles_leaders_and_references) {
  const auto attr = lista({{"s_KR_ObiektKarto", "gml:id=\"k1\""}, {"v_katObrotu", "180"}, {"s_etykieta", ""},
                           {"s_Point", "gml:id=\"e1\""}, {"v_pos", "10 20"}, {"v_justyfikacja", "5"}, {"v_katObrotu", "0"},
                           {"s_odnosnik", "gml:id=\"o1\""}, {"v_posList", "5792200.69 7478521.61 12 22"}, {"e_odnosnik", ""}, {"e_etykieta", ""},
                           {"v_lokalnyId", "abc"}, {"v_przestrzenNazw", "PL.X"}, {"v_wersjaId", "2020-01-01T10:00:00"}});
  dira::stan_zapisu stan{"ges", 0};
  EXPECT_EQ(dira::blok_prezentacji(attr, {false, 2}, stan),
            "<gml:featureMember>\n<ges:PrezentacjaGraficzna gml:id=\"k1\">\n"
            "<ges:katObrotu>1.570796</ges:katObrotu>\n"
            "<ges:etykieta>\n<ges:Etykieta>\n<ges:geometria>\n<gml:Point gml:id=\"e1\">\n<gml:pos>10 20</gml:pos>\n</gml:Point>\n"
            "</ges:geometria>\n<ges:justyfikacja>5</ges:justyfikacja>\n<ges:katObrotu>1.570796</ges:katObrotu>\n"
            "<ges:odnosnik>\n<gml:Point gml:id=\"o1\" srsDimension=\"2\">\n<gml:pos>5792200.69 7478521.61</gml:pos>\n</gml:Point>\n</ges:odnosnik>\n"
            "</ges:Etykieta>\n</ges:etykieta>\n"
            "<ges:obiektPrzedstawiany xlink:href=\"PL.X_abc_2020-01-01T10-00-00\"/>\n"
            "</ges:PrezentacjaGraficzna>\n</gml:featureMember>\n");

  const auto bez_etykiety = lista({{"s_KR_ObiektKarto", ""}, {"v_lokalnyId", "abc"}, {"v_przestrzenNazw", "PL.X"}});
  EXPECT_EQ(dira::blok_prezentacji(bez_etykiety, {false, 1}, {}),
            "<gml:featureMember>\n<ot:PrezentacjaGraficzna >\n"
            "<ot:obiektPrzedstawiany xlink:href=\"urn:pzgik:id:PL.X:abc\"/>\n"
            "</ot:PrezentacjaGraficzna>\n</gml:featureMember>\n");

  const auto etykieta_bez_kata = lista({{"s_KR_ObiektKarto", ""}, {"s_etykieta", ""}, {"e_etykieta", ""}, {"v_katObrotu", "1e20"}});
  const auto b = dira::blok_prezentacji(etykieta_bez_kata, {true, 0}, {});
  EXPECT_NE(b.find("<ot:katObrotu></ot:katObrotu>\n<ot:etykieta>"), std::string::npos);  // a marker value: empty
  EXPECT_NE(b.find("<ot:katObrotu>0</ot:katObrotu>\n</ot:Etykieta>"), std::string::npos);
  EXPECT_EQ(b.find("odnosnik"), std::string::npos);

  // A leader of five characters or less is no leader.
  const auto krotki = lista({{"s_KR_ObiektKarto", ""}, {"s_etykieta", ""}, {"s_odnosnik", ""}, {"v_posList", "1 2 3 4"},
                             {"e_odnosnik", ""}, {"e_etykieta", ""}});
  EXPECT_EQ(dira::blok_prezentacji(krotki, {}, {}).find("odnosnik"), std::string::npos);
}

// A line labelled at several places keeps every label, each with its own point,
// justification, angle and leader.
TEST(zapis_prezentacji, every_label_is_written_with_its_own_place) {
  const auto attr = lista({{"s_KR_ObiektKarto", ""}, {"s_Point", "gml:id=\"obiekt\""}, {"v_pos", "1 1"},
                           {"s_etykieta", ""}, {"s_Point", "gml:id=\"e1\""}, {"v_pos", "10 20"}, {"v_katObrotu", "90"},
                           {"v_justyfikacja", "5"}, {"e_etykieta", ""},
                           {"s_etykieta", ""}, {"s_Point", "gml:id=\"e2\""}, {"v_pos", "30 40"}, {"v_justyfikacja", "7"},
                           {"s_odnosnik", "gml:id=\"o2\""}, {"v_posList", "100.5 200.5 3 4"}, {"e_odnosnik", ""},
                           {"e_etykieta", ""}, {"v_katObrotu", "90"}});
  const auto b = dira::blok_prezentacji(attr, {}, {});
  const std::string e1 =
      "<ot:etykieta>\n<ot:Etykieta>\n<ot:geometria>\n<gml:Point gml:id=\"e1\">\n<gml:pos>10 20</gml:pos>\n</gml:Point>\n"
      "</ot:geometria>\n<ot:justyfikacja>5</ot:justyfikacja>\n<ot:katObrotu>0.000000</ot:katObrotu>\n"
      "</ot:Etykieta>\n</ot:etykieta>\n";
  const std::string e2 =
      "<ot:etykieta>\n<ot:Etykieta>\n<ot:geometria>\n<gml:Point gml:id=\"e2\">\n<gml:pos>30 40</gml:pos>\n</gml:Point>\n"
      "</ot:geometria>\n<ot:justyfikacja>7</ot:justyfikacja>\n<ot:katObrotu>0</ot:katObrotu>\n"
      "<ot:odnosnik>\n<gml:Point gml:id=\"o2\" srsDimension=\"2\">\n<gml:pos>100.5 200.5</gml:pos>\n</gml:Point>\n</ot:odnosnik>\n"
      "</ot:Etykieta>\n</ot:etykieta>\n";
  EXPECT_NE(b.find("<ot:katObrotu>0.000000</ot:katObrotu>\n" + e1 + e2 + "<ot:obiektPrzedstawiany"), std::string::npos) << b;
}

TEST(zapis_obiektu, a_2021_label_without_angle_gets_zero) {
  const auto attr = lista({{"s_PrezentacjaGraficzna", ""}, {"p_PrezentacjaGraficzna", "egb"}, {"s_etykieta", ""},
                           {"s_Etykieta", ""}, {"e_Etykieta", ""}, {"e_etykieta", ""},
                           {"s_obiektPrzedstawiany", "xlink:href=\"#PL.1_a\""}, {"e_obiektPrzedstawiany", ""}});
  dira::stan_zapisu stan;
  EXPECT_EQ(dira::blok_obiektu("PrezentacjaGraficzna", "egb2021", attr, {}, stan),
            "<gml:featureMember>\n<egb:PrezentacjaGraficzna><egb:etykieta><egb:Etykieta>"
            "<egb:katObrotu>0</egb:katObrotu>\n</egb:Etykieta>\n</egb:etykieta>\n"
            "<egb:obiektPrzedstawiany xlink:href=\"PL.1_a\"></egb:obiektPrzedstawiany>\n"
            "</egb:PrezentacjaGraficzna>\n</gml:featureMember>\n");
}

class zapis_pliku : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(m_dir / "tmp1.con", dira::model_obj1521());
    ASSERT_TRUE(s.has_value());
    m_db = std::move(*s);
  }
  void dodaj(const char* typ, const char* war, const lista_czlonow& attr, int64_t tag = 0) {
    auto r = m_db->new_record(dira::k_tabela_1521);
    r["Typ"] = std::string(typ);
    r["War"] = std::string(war);
    r["Attr"] = attr.json();
    r["Tag"] = tag;
    m_db->add(dira::k_tabela_1521, r);
  }
  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

TEST_F(zapis_pliku, empty_collection_and_excluded_classes) {
  dodaj("FeatureCollection", "", lista({{"s_FeatureCollection", "xmlns:bt=\"urn:bt\" xmlns:egb=\"urn:stary\" gml:id=\"x\""}}), 1);
  dodaj("AD_Ulica", "mua", lista({{"s_AD_Ulica", ""}}));
  dodaj("K1_Obiekt", "k1", lista({{"s_K1_Obiekt", ""}}));
  ASSERT_TRUE(dira::usun_klasy_pomijane(*m_db));
  const auto plik = m_dir / "wy.gml";
  ASSERT_TRUE(dira::zapisz_gml2021(*m_db, plik, "1=1 order by id", {}).has_value());
  const std::string t = dira::test::read_file(plik);
  ASSERT_TRUE(t.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gml:FeatureCollection \ngml:id=\"ID-1\" "));
  EXPECT_TRUE(t.ends_with(" obiektyInstrukcjiK1:1.0 http://localhost/gml/v1/K1.xsd\">\n</gml:FeatureCollection>"))
      << "no feature uses bt, so it is not declared";
  EXPECT_EQ(t.find("urn:stary"), std::string::npos);  // 2021 namespaces win
  EXPECT_EQ(t.find("featureMember"), std::string::npos);
}

// A feature left in a 2015 namespace keeps that declaration of the input; a 2015 namespace no
// feature uses (here the 2015 price register) is not carried, or the copy's head would
// announce a 2015 file.
TEST_F(zapis_pliku, only_the_input_namespaces_the_copy_uses_are_declared) {
  dodaj("FeatureCollection", "",
        lista({{"s_FeatureCollection",
                "xmlns:bt=\"urn:bt\" xmlns:bdz=\"urn:bdz\" "
                "xmlns:rcw=\"urn:gugik:specyfikacje:gmlas:rejestrCenIWartosciNieruchomosci:1.0\" gml:id=\"x\""}}),
        1);
  dodaj("BDZ_Inna", "bdz", lista({{"s_BDZ_Inna", "gml:id=\"a\""}, {"p_BDZ_Inna", "bdz"}, {"s_opis", ""}, {"p_opis", "bdz"},
                                  {"v_opis", "rcw:nie prefiks? a:b"}, {"e_opis", ""}}));
  const auto plik = m_dir / "wy.gml";
  ASSERT_TRUE(dira::zapisz_gml2021(*m_db, plik, "1=1 order by id", {}).has_value());
  const std::string t = dira::test::read_file(plik);
  const std::string glowa = t.substr(0, t.find("<gml:featureMember>"));
  EXPECT_NE(glowa.find(" xmlns:bdz=\"urn:bdz\""), std::string::npos);
  EXPECT_EQ(glowa.find("xmlns:bt="), std::string::npos);
  EXPECT_EQ(glowa.find("rejestrCenIWartosciNieruchomosci"), std::string::npos);
  EXPECT_NE(t.find("<bdz:BDZ_Inna gml:id=\"a\">"), std::string::npos);
}

TEST_F(zapis_pliku, a_stop_reports_cancel) {
  dodaj("FeatureCollection", "", {}, 1);
  dodaj("EGB_X", "egb", lista({{"s_EGB_X", ""}}));
  const auto w = dira::zapisz_gml2021(*m_db, m_dir / "wy.gml", "1=1 order by id", {}, [](int64_t, int64_t) { return false; });
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().text, "cancelled");
}

}  // namespace
