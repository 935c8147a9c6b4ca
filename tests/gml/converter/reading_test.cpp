#include <gtest/gtest.h>

#include "gml/konwerter_czlony.h"
#include "gml/konwerter_odczyt.h"
#include "support/test_support.h"

namespace {

struct wiersz {
  std::string typ, war;
  int64_t tag;
  dira::lista_czlonow attr;
};

class odczyt : public ::testing::Test {
 protected:
  std::vector<wiersz> czytaj(const std::string& gml, int link_urn = 0) {
    dira::test::write_file(m_dir / "a.gml", gml);
    auto s = kit::db::store::open(m_dir / "tmp1.con", dira::model_obj1521());
    EXPECT_TRUE(s.has_value());
    m_link_urn = link_urn;
    m_wynik = dira::konwersja(m_dir / "a.gml", **s, m_link_urn);
    std::vector<wiersz> out;
    auto c = (*s)->fill_prepare(dira::k_tabela_1521, "1=1 order by id", {});
    for (kit::db::record r; c.fill_one(r);) {
      out.push_back({kit::to_text(r["Typ"]), kit::to_text(r["War"]), std::get<int64_t>(r["Tag"]),
                     dira::lista_czlonow::z_json(kit::to_text(r["Attr"])).value()});
    }
    return out;
  }

  static std::string czlony(const dira::lista_czlonow& l) {
    std::string out;
    for (const auto& c : l.czlony()) out += c.nazwa + "=" + c.wartosc + ";";
    return out;
  }

  dira::test::temp_dir m_dir;
  int m_link_urn = 0;
  kit::result<int64_t> m_wynik = 0;
};

TEST_F(odczyt, features_become_rows_of_members_in_document_order) {
  const auto w = czytaj(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e\" xmlns:bt=\"b\" xmlns:xsi=\"x\" xmlns:xlink=\"l\" gml:id=\"k\">\n"
      "<gml:boundedBy><gml:Envelope><gml:lowerCorner>1 2</gml:lowerCorner></gml:Envelope></gml:boundedBy>\n"
      "<gml:featureMember>\n"
      "<egb:EGB_Dzialka gml:id=\"d1\">\n"
      "  <egb:idIIP><bt:BT_Identyfikator><bt:lokalnyId>  abc\t</bt:lokalnyId></bt:BT_Identyfikator></egb:idIIP>\n"
      "  <egb:pole uom=\"a&amp;b&lt;&quot;\">1.5</egb:pole>\n"
      "  <egb:waznoscOd nilReason=\"unknown\" xsi:nil=\"true\"/>\n"
      "  <egb:punkt xlink:href=\"PL.1\"/><egb:punkt xlink:href=\"PL.2\"/>\n"
      "  <egb:uwagi>  </egb:uwagi>\n"
      "</egb:EGB_Dzialka>\n"
      "</gml:featureMember>\n"
      "</gml:FeatureCollection>\n");
  ASSERT_TRUE(m_wynik.has_value()) << m_wynik.error().text;
  EXPECT_EQ(*m_wynik, 2);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].typ, "FeatureCollection");
  EXPECT_EQ(w[0].tag, 1);
  EXPECT_EQ(czlony(w[0].attr), "s_FeatureCollection=xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e\" xmlns:bt=\"b\" xmlns:xsi=\"x\" "
                               "xmlns:xlink=\"l\" gml:id=\"k\";p_FeatureCollection=gml;");
  EXPECT_EQ(w[1].typ, "EGB_Dzialka");
  EXPECT_EQ(w[1].war, "egb");
  EXPECT_EQ(w[1].tag, 0);
  EXPECT_EQ(czlony(w[1].attr),
            "s_EGB_Dzialka=gml:id=\"d1\";p_EGB_Dzialka=egb;"
            "s_idIIP=;p_idIIP=egb;s_BT_Identyfikator=;p_BT_Identyfikator=bt;s_lokalnyId=;p_lokalnyId=bt;v_lokalnyId=abc;"
            "e_lokalnyId=;e_BT_Identyfikator=;e_idIIP=;"
            "s_pole=uom=\"a&amp;b&lt;&quot;\";p_pole=egb;v_pole=1.5;e_pole=;"
            "s_waznoscOd=;p_waznoscOd=egb;e_waznoscOd=;"
            "s_punkt=xlink:href=\"PL.1\";p_punkt=egb;e_punkt=;s_punkt=xlink:href=\"PL.2\";p_punkt=egb;e_punkt=;"
            "s_uwagi=;p_uwagi=egb;e_uwagi=;");
  EXPECT_EQ(m_link_urn, 2);
}

TEST_F(odczyt, reference_form_is_taken_once_and_only_from_egb_elements) {
  const std::string naglowek = "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e\" xmlns:ges=\"s\" xmlns:xlink=\"l\">";
  struct przypadek {
    const char* nazwa;
    std::string tresc;
    int poczatkowy, oczekiwany;
  };
  const przypadek przypadki[] = {
      {"urn", "<egb:a xlink:href=\"urn:pzgik:id:x\"/><egb:b xlink:href=\"PL.1\"/>", 0, 1},
      {"other namespaces do not count", "<ges:a xlink:href=\"urn:x\"/>", 0, 0},
      {"the caller's value stays", "<egb:a xlink:href=\"urn:x\"/>", 2, 2},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    czytaj(naglowek + "<gml:featureMember><egb:X>" + p.tresc + "</egb:X></gml:featureMember></gml:FeatureCollection>",
           p.poczatkowy);
    EXPECT_EQ(m_link_urn, p.oczekiwany);
  }
}

TEST_F(odczyt, only_feature_members_become_rows) {
  const auto w = czytaj(
      "<wfs:FeatureCollection xmlns:wfs=\"w\" xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e\">"
      "<gml:FeatureCollection><wfs:member><egb:X><egb:a>1</egb:a></egb:X></wfs:member>"
      "<gml:featureMembers><egb:Y/></gml:featureMembers></gml:FeatureCollection></wfs:FeatureCollection>");
  ASSERT_TRUE(m_wynik.has_value());
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].typ, "FeatureCollection");
}

// A feature member is the element of GML's namespace, whatever prefix the file binds to it; an
// element only spelt "gml:featureMember" in another namespace is none.
TEST_F(odczyt, feature_members_are_found_by_namespace_not_by_prefix) {
  const auto w = czytaj(
      "<g:FeatureCollection xmlns:g=\"http://www.opengis.net/gml/3.2\" xmlns:gml=\"urn:inny\" xmlns:egb=\"e\" "
      "g:id=\"k\">"
      "<g:featureMember><egb:X g:id=\"x1\"><egb:geometria><g:Point g:id=\"p1\"><g:pos>1 2</g:pos></g:Point>"
      "</egb:geometria></egb:X></g:featureMember>"
      "<gml:featureMember><egb:Y/></gml:featureMember>"
      "</g:FeatureCollection>");
  ASSERT_TRUE(m_wynik.has_value()) << m_wynik.error().text;
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].typ, "FeatureCollection");
  EXPECT_EQ(w[1].typ, "X");
  // GML's own elements and attributes come under the prefix the copy declares.
  EXPECT_EQ(czlony(w[1].attr),
            "s_X=gml:id=\"x1\";p_X=egb;s_geometria=;p_geometria=egb;s_Point=gml:id=\"p1\";p_Point=gml;s_pos=;"
            "p_pos=gml;v_pos=1 2;e_pos=;e_Point=;e_geometria=;");
}

TEST_F(odczyt, a_broken_file_keeps_the_complete_features_and_reports_the_error) {
  const auto w = czytaj(
      "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"e\">"
      "<gml:featureMember><egb:X/></gml:featureMember>"
      "<gml:featureMember><egb:Y><egb:a>1</egb:b></egb:Y></gml:featureMember>");
  EXPECT_FALSE(m_wynik.has_value());
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].typ, "X");
}

}  // namespace
