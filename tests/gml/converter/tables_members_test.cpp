#include <gtest/gtest.h>

#include "gml/konwerter_czlony.h"
#include "gml/konwerter_tabele.h"
#include "support/test_support.h"

namespace {

using dira::lista_czlonow;

std::string nazwy(const lista_czlonow& l) {
  std::string out;
  for (const auto& c : l.czlony()) out += c.nazwa + "=" + c.wartosc + ";";
  return out;
}

TEST(tabele_konwersji, fields_are_cut_as_the_files_are_written) {
  std::string linia = "a ;  b  ;;c";
  EXPECT_EQ(dira::wytnij_pole(linia), "a ");
  EXPECT_EQ(dira::wytnij_pole(linia), "b  ");  // trailing blanks stay, leading ones go
  EXPECT_EQ(dira::wytnij_pole(linia), "");
  EXPECT_EQ(dira::wytnij_pole(linia), "c");
  EXPECT_EQ(dira::wytnij_pole(linia), "");
}

TEST(tabele_konwersji, rows_keep_or_drop_lines_by_their_rules) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "tk.csv",
                         "kod;klasa;warunki;geometria\n"
                         "EGBD03;EGB_DzialkaEwidencyjna;;A\n"
                         "KRK1;KR_ObiektKarto;;P\n"
                         "SUP;GES_X;;L\n"
                         "SUPE04;GES_Przewod_P;typ=n|rodzaj=k;L\n"
                         "RTPW01;BDZ_Punkt;kod=RTPW01;P\n");
  auto tk = dira::tabele_konwersji::zaladuj_tk(dir / "tk.csv");
  ASSERT_TRUE(tk.has_value());
  ASSERT_EQ(tk->size(), 2u);
  EXPECT_EQ((*tk)[0].kod, "SUPE04");
  EXPECT_EQ((*tk)[0].war, "GES_Przewod");
  EXPECT_EQ((*tk)[0].atr, "typ=n|rodzaj=k");
  EXPECT_EQ((*tk)[1].atr, "");  // "kod=" conditions mean none

  dira::test::write_file(dir / "tt.csv",
                         "lp;kod2015;klasa2015;klasa2021;opis;kod2021;u;z;reguly\n"
                         "1;SUPE04|x;GES_Przewod_P-L;GES_Nowy-L;opis;K21;;; a=1 ;up=2021;;b=!c\n"
                         "2;SUPE05;GES_Y;;opis;K21;;;a=1\n");
  auto tt = dira::tabele_konwersji::zaladuj_tt(dir / "tt.csv");
  ASSERT_TRUE(tt.has_value());
  ASSERT_EQ(tt->size(), 2u);  // the header becomes a row no feature matches
  EXPECT_EQ((*tt)[1].kod15, "SUPE04");
  EXPECT_EQ((*tt)[1].war15, "GES_Przewod");
  EXPECT_EQ((*tt)[1].war21, "GES_Nowy");
  EXPECT_EQ((*tt)[1].kod21, "K21");
  EXPECT_EQ((*tt)[1].atr, "a=1|b=!c|");

  EXPECT_FALSE(dira::tabele_konwersji::zaladuj_ts(dir / "brak.csv").has_value());
  EXPECT_FALSE(dira::tabele_konwersji::zaladuj(dir.path()).has_value());
}

TEST(tabele_konwersji, dictionary_ignores_letter_case_polish_letters_included) {
  dira::tabele_konwersji t;
  t.ustaw({}, {{"status", "Istniejący", "i"}, {"status", "x", ""}}, {});
  ASSERT_NE(t.ts_znajdz("STATUS", "ISTNIEJĄCY"), nullptr);
  EXPECT_EQ(t.ts_znajdz("status", "istniejący")->v21, "i");
  EXPECT_EQ(t.ts_znajdz("status", "istniejacy"), nullptr);
}

TEST(tabele_konwersji, shipped_tables_load_and_every_code_has_a_class_row) {
  const auto t = dira::tabele_konwersji::zaladuj(std::filesystem::path(DIRA_SOURCE_DIR) / "data");
  ASSERT_TRUE(t.has_value()) << t.error().text;
  EXPECT_FALSE(t->tk().empty());
  for (const auto& k : t->tk()) {
    SCOPED_TRACE(k.kod);
    EXPECT_NE(t->tt_kod15(k.kod), nullptr);
    EXPECT_NE(std::string("APEL").find(k.geo), std::string::npos);
  }
}

TEST(lista_czlonow, element_and_value_setting) {
  struct przypadek {
    const char* nazwa;
    const char* poczatek;  // JSON
    void (*zmiana)(lista_czlonow&);
    const char* wynik;
  };
  const przypadek przypadki[] = {
      {"replace an existing text", R"({"s_a":"","p_a":"x","v_a":"1","e_a":""})",
       [](lista_czlonow& l) { l.ustaw_element("a", "2", "", true); }, "s_a=;p_a=x;v_a=2;e_a=;"},
      {"append when asked not to replace", R"({"s_a":"","v_a":"1","e_a":""})",
       [](lista_czlonow& l) { l.ustaw_element("a", "2", "t=\"1\"", false); },
       "s_a=;v_a=1;e_a=;s_a=t=\"1\";p_a=;v_a=2;e_a=;"},
      {"an empty constant adds an empty element", "{}", [](lista_czlonow& l) { l.ustaw_element("b", "", "", true); },
       "s_b=;p_b=;e_b=;"},
      {"value member added with its companions", "{}", [](lista_czlonow& l) { l.ustaw_wartosc("v_rzedna", "5"); },
       "s_rzedna=;v_rzedna=5;e_rzedna=;"},
      {"value member set in place, case ignored", R"({"v_Rzedna":"1","v_rzedna":"2"})",
       [](lista_czlonow& l) { l.ustaw_wartosc("v_rzedna", ""); }, "v_Rzedna=;v_rzedna=2;"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    auto l = lista_czlonow::z_json(p.poczatek);
    ASSERT_TRUE(l.has_value());
    p.zmiana(*l);
    EXPECT_EQ(nazwy(*l), p.wynik);
  }
}

TEST(lista_czlonow, json_keeps_order_repeats_and_special_characters) {
  lista_czlonow l;
  l.dodaj("v_pos", "1 2");
  l.dodaj("v_pos", "3 4");
  l.dodaj("v_tekst", "a\"b\\c\nd\x01 Łódź");
  const auto back = lista_czlonow::z_json(l.json());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(nazwy(*back), nazwy(l));
  EXPECT_FALSE(lista_czlonow::z_json("[1]").has_value());
  EXPECT_FALSE(lista_czlonow::z_json("nie json").has_value());
}

}  // namespace
