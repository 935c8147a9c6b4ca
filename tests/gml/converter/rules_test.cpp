#include <gtest/gtest.h>

#include "gml/konwerter_odczyt.h"
#include "gml/konwerter_zmiany.h"
#include "support/test_support.h"

namespace {

using dira::lista_czlonow;

lista_czlonow lista(std::initializer_list<std::pair<const char*, const char*>> czlony) {
  lista_czlonow l;
  for (const auto& [n, v] : czlony) l.dodaj(n, v);
  return l;
}

std::string tekst(const lista_czlonow& l) {
  std::string out;
  for (const auto& c : l.czlony()) out += c.nazwa + "=" + c.wartosc + ";";
  return out;
}

class zmiany : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(m_dir / "tmp1.con", dira::model_obj1521());
    ASSERT_TRUE(s.has_value());
    m_db = std::move(*s);
    m_tabele.ustaw(
        {{"SUPE04", "", "GES_Przewod", "GES_PrzewodE", "status=?istnienie|przebieg=?przebieg|typ=n|rzedna=!rzednaGory|"},
         {"SUUS07", "", "GES_Urzadzenie", "GES_UrzadzenieK", "rodzaj=w|"},
         {"SUUS18", "", "GES_Urzadzenie", "GES_UrzadzenieE", "rodzaj=s|"},
         {"KTOK02", "", "BDZ_Ob", "OT_Ogrodzenia", ""},
         {"RZ", "", "GES_Punkt", "GES_Rzedna", ""}},
        {{"status", "istniejacy", "i"}, {"przebieg", "PODZIEMNY", "p"}, {"przebieg", "nadziemny", ""}},
        {{"SUPE04", "GES_Przewod", "", "L"},
         {"SUUS07", "GES_Urzadzenie", "rodzajSieci=kanalizacyjny", "P"},
         {"SUUS18", "GES_Urzadzenie", "rodzajSieci=elektroenergetyczny", "P"},
         {"KTOK02", "BDZ_Ob", "", "L"},
         {"RZ", "GES_Punkt", "", "P"}});
  }

  int64_t dodaj(const char* typ, const char* war, const lista_czlonow& attr) {
    auto r = m_db->new_record(dira::k_tabela_1521);
    r["Typ"] = std::string(typ);
    r["War"] = std::string(war);
    r["Attr"] = attr.json();
    r["Tag"] = int64_t{0};
    return m_db->add(dira::k_tabela_1521, r);
  }

  std::pair<std::string, lista_czlonow> wiersz(int64_t id) {
    const auto r = m_db->retrieve(dira::k_tabela_1521, id);
    return {kit::to_text((*r)["Typ"]), *lista_czlonow::z_json(kit::to_text((*r)["Attr"]))};
  }

  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
  dira::tabele_konwersji m_tabele;
};

TEST_F(zmiany, rules_translate_copy_and_set_constants) {
  const auto id = dodaj("GES_Przewod", "ges",
                        lista({{"s_GES_Przewod", ""}, {"p_GES_Przewod", "ges"}, {"s_istnienie", ""}, {"v_istnienie", "Istniejacy"},
                               {"e_istnienie", ""}, {"s_przebieg", ""}, {"v_przebieg", "podziemny"}, {"e_przebieg", ""},
                               {"s_rzednaGory", "uom=\"m\""}, {"p_rzednaGory", "ges"}, {"v_rzednaGory", "9.5"}, {"e_rzednaGory", ""}}));
  ASSERT_TRUE(dira::zmiany2(*m_db, m_tabele, false).has_value());
  const auto [typ, attr] = wiersz(id);
  EXPECT_EQ(typ, "GES_PrzewodE");
  EXPECT_EQ(tekst(attr),
            "s_GES_Przewod=;p_GES_Przewod=ges;s_istnienie=;v_istnienie=Istniejacy;e_istnienie=;"
            "s_przebieg=;v_przebieg=p;e_przebieg=;"  // same name: translated in place
            "s_rzednaGory=uom=\"m\";p_rzednaGory=ges;v_rzednaGory=9.5;e_rzednaGory=;"
            "s_status=;p_status=;v_status=i;e_status=;"  // other name: appended
            "s_typ=;p_typ=;v_typ=n;e_typ=;"
            "s_rzedna=uom=\"m\";p_rzedna=;v_rzedna=9.5;e_rzedna=;");
}

TEST_F(zmiany, conditions_choose_the_code_and_2021_rows_stay) {
  const auto kanal = dodaj("GES_Urzadzenie", "ges", lista({{"v_rodzajSieci", "kanalizacyjny"}, {"s_Point", ""}}));
  const auto elektr = dodaj("GES_Urzadzenie", "ges", lista({{"v_rodzajSieci", "elektroenergetyczny"}, {"s_Point", ""}}));
  // No condition met: pass 3 takes the class's last code, as the codes are visited from the last up.
  const auto inne = dodaj("GES_Urzadzenie", "ges", lista({{"v_rodzajSieci", "gazowy"}, {"s_Point", ""}}));
  const auto nowy = dodaj("GES_Urzadzenie", "ges2021", lista({{"v_rodzajSieci", "kanalizacyjny"}}));
  ASSERT_TRUE(dira::zmiany2(*m_db, m_tabele, false).has_value());
  EXPECT_EQ(wiersz(kanal).first, "GES_UrzadzenieK");
  EXPECT_EQ(wiersz(elektr).first, "GES_UrzadzenieE");
  EXPECT_EQ(wiersz(inne).first, "GES_UrzadzenieE");
  EXPECT_EQ(wiersz(nowy).first, "GES_Urzadzenie");
  EXPECT_EQ(wiersz(nowy).second.size(), 1u);
}

TEST_F(zmiany, special_cases_of_lines_heights_and_manual_mode) {
  const auto brama = dodaj("BDZ_Ob", "bdz", lista({{"v_posList", "1 2 3 4 5 6"}, {"v_lokalnyId", "x1"}}));
  const auto rzedna = dodaj("GES_Punkt", "ges", lista({{"s_Point", ""}, {"v_rzednaDolu", "1"}, {"v_rzednaGory", "2"}, {"v_rzedna", "3"}}));
  ASSERT_TRUE(dira::zmiany2(*m_db, m_tabele, true).has_value());
  EXPECT_EQ(tekst(wiersz(brama).second), "v_posList=3 4 1 2;v_lokalnyId=*x1;");
  EXPECT_EQ(wiersz(rzedna).second.wartosc("v_rzedna"), "");
  EXPECT_EQ(wiersz(rzedna).second.wartosc("v_lokalnyId"), "*");
}

TEST_F(zmiany, owner_record_becomes_one_text_element) {
  const auto id = dodaj("GES_X", "ges",
                        lista({{"s_GES_X", ""}, {"s_wladajacy", ""}, {"p_wladajacy", "ges"}, {"s_GES_DaneOsoby", ""},
                               {"p_GES_DaneOsoby", "ges"}, {"s_nazwaPelna", ""}, {"p_nazwaPelna", "ges"},
                               {"v_nazwaPelna", "Zakład & S-ka"}, {"e_nazwaPelna", ""}, {"s_adres", ""}, {"p_adres", "ges"},
                               {"v_adres", "Ożarów 1"}, {"e_adres", ""}, {"e_GES_DaneOsoby", ""}, {"e_wladajacy", ""},
                               {"s_uwagi", ""}, {"v_adres", "poza blokiem"}}));
  const auto sam_adres = dodaj("GES_X", "ges2021", lista({{"s_wladajacy", ""}, {"v_adres", "Ożarów 2"}, {"e_wladajacy", ""}}));
  ASSERT_TRUE(dira::zmiany2(*m_db, m_tabele, false).has_value());
  EXPECT_EQ(tekst(wiersz(id).second),
            "s_GES_X=;s_uwagi=;v_adres=poza blokiem;"
            "s_wladajacy=;p_wladajacy=ges;v_wladajacy=Zakład & S-ka; Ożarów 1;e_wladajacy=;");
  EXPECT_EQ(wiersz(sam_adres).second.wartosc("v_wladajacy"), "; Ożarów 2");
}

TEST(rodzaj_geometrii, from_member_names) {
  struct przypadek {
    const char* nazwa;
    lista_czlonow attr;
    const char* rodzaj;
  };
  const przypadek przypadki[] = {
      {"area before point", lista({{"s_Point", ""}, {"s_exterior", ""}}), "A"},
      {"ring", lista({{"s_Ring", ""}}), "A"},
      {"point", lista({{"s_Point", ""}}), "P"},
      {"arc", lista({{"s_ArcString", ""}}), "E"},
      {"anything else", lista({{"s_LineString", ""}}), "L"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    EXPECT_EQ(dira::rodzaj_geometrii(p.attr), p.rodzaj);
  }
}

}  // namespace
