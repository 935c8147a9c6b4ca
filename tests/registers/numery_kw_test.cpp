// KW numbers of the project: the lists of distinct numbers (parcels, buildings, premises), the
// completion of stored numbers, the check of a full number's form, and the replacement of one
// number in the parcels with its undo, on a small project and on the county file.
#include <gtest/gtest.h>

#include <fstream>

#include "kit/gis/map.h"
#include "map/cofnij_lista.h"
#include "map/mapa_projektu.h"
#include "model/kw.h"
#include "model/project_model.h"
#include "registers/numery_kw.h"
#include "registers/projekt_gml.h"
#include "registers/projekty_kw.h"
#include "common/json_attr.h"
#include "model/rejestr.h"
#include "support/test_support.h"

namespace {

using namespace dira;
using test::projekt_kw;

// Returns a pointer into the given list, or null when no row has exactly this text. The list must
// outlive the pointer; a call on a temporary list may use the result only within the same
// expression.
const pozycja_listy_kw* wiersz(const std::vector<pozycja_listy_kw>& l, std::string_view kw) {
  for (const auto& p : l)
    if (p.kw == kw) return &p;
  return nullptr;
}

TEST(lista_kw, parcels_one_row_per_distinct_text_ordered_by_it) {
  projekt_kw p;
  const auto l = lista_kw(p.db(), obiekty_kw::dzialki);
  std::vector<std::string> kw;
  for (const auto& w : l) kw.push_back(w.kw);
  // The order is that of text, not of numeric value: "12345" stands before "555", and digits
  // before letters. "WA1M/00001111/2" and "WA1M/1111/9" stay separate rows because the texts are
  // compared as stored, without completing them.
  EXPECT_EQ(kw, (std::vector<std::string>{"12345", "555", "KR1P/00000077/9", "WA1M/00000001/7; WA1M/00000002/4",
                                          "WA1M/00001111/2", "WA1M/1111/9"}))
      << "no row for the parcel without a number; the two older numbers joined as one text";
  const auto* dwa = wiersz(l, "WA1M/00001111/2");
  ASSERT_TRUE(dwa);
  EXPECT_EQ(dwa->idd, "141201_1.0001.1, 141201_1.0001.3");
  // The ids follow the same order as the joined identifiers, so the first of them is also the
  // row's own id.
  EXPECT_EQ(dwa->ids, (std::vector<int64_t>{p.d1, p.d3}));
  EXPECT_EQ(dwa->id, p.d1) << "the first parcel found";
  EXPECT_TRUE(dwa->pobrane);
  EXPECT_FALSE(wiersz(l, "12345")->pobrane) << "a page name must equal the number exactly";

  // The third argument adds a row for parcels without a number; its empty text sorts before all
  // the others.
  const auto z_pustym = lista_kw(p.db(), obiekty_kw::dzialki, true);
  ASSERT_EQ(z_pustym.size(), l.size() + 1);
  EXPECT_EQ(z_pustym.front().kw, "");
  EXPECT_EQ(z_pustym.front().idd, "141201_1.0001.5");
}

TEST(lista_kw, buildings_and_premises_join_older_and_electronic_number) {
  projekt_kw p;
  const auto b = lista_kw(p.db(), obiekty_kw::budynki);
  ASSERT_EQ(b.size(), 2u) << "a building without a number is left out";
  EXPECT_EQ(b[0].kw, "777");
  EXPECT_EQ(b[0].idd, "141201_1.0001.1.1_BUD");
  // The two numbers are joined with a space even when they are equal. The joined text is no single
  // number, so it does not count as downloaded.
  EXPECT_EQ(b[1].kw, "WA1M/00000777/1 WA1M/00000777/1");
  EXPECT_FALSE(b[1].pobrane);
  const auto l = lista_kw(p.db(), obiekty_kw::lokale);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].kw, "WA1M/00000888/5");
  EXPECT_EQ(l[0].idd, "141201_1.0001.1.1_BUD.1_LOK");
}

TEST(wyznacz_kw, stored_forms_completed) {
  projekt_kw p;
  // The id picks the object whose registration unit supplies a missing court code, so the same
  // kind of bare number can give WA1M for one parcel and KR1P for another. An id that finds no
  // object gives an empty result.
  struct przypadek {
    const char* nazwa;
    int64_t id;
    const char* kw;
    const char* wynik;
  };
  // Check digits worked out by hand: weights 1, 3, 7 over the court code and the number.
  const przypadek przypadki[] = {
      {"bare number takes the court code of its unit", p.d2, "12345", "WA1M/00012345/1"},
      {"full number keeps its parts, digit computed", p.d1, "WA1M/00001111/9", "WA1M/00001111/2"},
      {"short number part of a full number stays unpadded", p.d6, "WA1M/1111/9", "WA1M/1111/8"},
      {"court and number without digit: padded", p.d2, "WA1M/12345", "WA1M/00012345/1"},
      {"several numbers: the first", p.d4, "12345; 777", "WA1M/00012345/1"},
      {"the other unit's own court code", p.inny, "77", "KR1P/00000077/5"},
      {"unit without a full number: empty court code", p.d7, "555", "/00000555/5"},
      {"building: unit from its own identifier", p.b1, "777", "WA1M/00000777/1"},
      {"no digits at all", p.d2, "brak", "WA1M/00000000/4"},
      {"no object", 999, "12345", ""},
      {"no id", 0, "12345", ""},
  };
  // The digit for WA1M/00012345, with W=31, A=11 and M=23: the court code gives 31*1 + 11*3 + 1*7
  // + 23*1 = 94, the number 1*3 + 2*7 + 3*1 + 4*3 + 5*7 = 67. The sum is 161, and its last digit,
  // 1, is the check digit. With the number all zeros only 94 remains, hence 4.
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    EXPECT_EQ(wyznacz_kw(p.db(), c.id, c.kw), c.wynik);
  }
  // The completed forms are themselves well formed.
  EXPECT_EQ(sprawdz_numer_kw(wyznacz_kw(p.db(), p.d2, "12345")), blad_numeru_kw::brak);
}

TEST(sprawdz_numer_kw, published_numbers_and_faults) {
  // Real numbers: every one marked valid passes, every one with a wrong digit is caught.
  std::ifstream in(test::shared_data("kw/kw_test_vectors.csv"));
  ASSERT_TRUE(in);
  std::string line;
  // The first line is read and dropped, as it holds the column names and no number.
  std::getline(in, line);
  int n = 0;
  while (std::getline(in, line)) {
    const std::string kw = line.substr(0, line.find(','));
    const bool ok = line.find(",true,") != std::string::npos;
    SCOPED_TRACE(kw);
    // A line not marked true must fail on the check digit itself, not on its form, so the court
    // code and the number of such a line have to be well formed.
    EXPECT_EQ(sprawdz_numer_kw(kw), ok ? blad_numeru_kw::brak : blad_numeru_kw::kontrolna);
    ++n;
  }
  // Without a lower bound, a file with no data lines would pass the loop unnoticed.
  EXPECT_GE(n, 15);
  // The parts are judged from left to right after their count. Two or four parts are a fault of
  // layout, but "WA4M/00123456/" has three, the last one empty, so the digit is at fault.
  // Lower-case court letters are not converted; they are refused.
  const std::pair<const char*, blad_numeru_kw> zle[] = {
      {"", blad_numeru_kw::uklad},
      {"00012345", blad_numeru_kw::uklad},
      {"WA4M/00123456", blad_numeru_kw::uklad},
      {"WA4M/00123456/4/1", blad_numeru_kw::uklad},
      {"wa4m/00123456/4", blad_numeru_kw::sad},
      {"WA4/00123456/4", blad_numeru_kw::sad},
      {"WA4M/0123456/4", blad_numeru_kw::numer},
      {"WA4M/0012345X/4", blad_numeru_kw::numer},
      {"WA4M/00123456/", blad_numeru_kw::cyfra},
      {"WA4M/00123456/44", blad_numeru_kw::cyfra},
      {"WA4M/00123456/x", blad_numeru_kw::cyfra},
  };
  for (const auto& [kw, blad] : zle) {
    SCOPED_TRACE(kw);
    EXPECT_EQ(sprawdz_numer_kw(kw), blad);
    EXPECT_FALSE(komunikat_numeru_kw(blad, kw).empty());
  }
  // The message works out the right digit: WA1G gives 31 + 33 + 7 + 17 = 88, the final 1 of the
  // number adds 7, and 95 ends in 5.
  EXPECT_EQ(komunikat_numeru_kw(blad_numeru_kw::kontrolna, "WA1G/00000001/1"),
            "Numer KW \"WA1G/00000001/1\" ma błędną cyfrę kontrolną (powinna być 5).");
}

TEST(zamien_kw, question_names_numbers_and_parcels) {
  EXPECT_EQ(pytanie_zamiany_kw("12345", "WA1M/00012345/1", "141201_1.0001.2"),
            "Zamienić numer KW \"12345\" na numer \"WA1M/00012345/1\"\r\n(zmiana obejmie działki: 141201_1.0001.2)?");
}

TEST(zamien_kw, only_members_equal_to_the_old_number_change) {
  projekt_kw p;
  // d1 holds it as its electronic number; d4 holds it as one of two older numbers only.
  ASSERT_TRUE(p.db().update_field("Obj", p.d4, "Attr",
                                  std::string(R"({"idDzialki":"141201_1.0001.4","numerKW_1":"WA1M/00001111/2",)"
                                              R"("numerKW_2":"WA1M/00000002/4","numerKW":"WA1M/00001111/2; WA1M/00000002/4"})")));
  ASSERT_TRUE(p.db().update_field("Obj", p.d3, "Attr",
                                  std::string(R"({"idDzialki":"141201_1.0001.3","numerKW":"WA1M/00001111/2",)"
                                              R"("numerElektronicznejKW":"WA1M/00001111/2"})")));
  // A typed number with quotes and SQL in it is stored as typed.
  const std::string nowy = R"(WA1M/00001111/3'); drop table obj; --")";
  const auto w = zamien_kw(p.db(), "WA1M/00001111/2", nowy, {p.d1, p.d3, p.d4, p.d5}, true);
  EXPECT_TRUE(w.zapisano);
  // Parcels are counted, not members: d3 changes in two members but counts once. d4 and d5 are
  // passed in as well and add nothing, since neither has a member equal to the old number.
  EXPECT_EQ(w.dzialki, 2);
  const auto attr = [&](int64_t id) { return std::get<std::string>((*p.db().retrieve("Obj", id, "id,attr"))["Attr"]); };
  const auto czlon = [&](int64_t id, const char* nazwa) {
    const auto doc = kit::json::doc::parse(attr(id));
    return json_txt(nazwa, wsk(doc));
  };
  EXPECT_EQ(czlon(p.d1, "numerElektronicznejKW"), nowy);
  EXPECT_EQ(czlon(p.d3, "numerElektronicznejKW"), nowy) << "both members";
  EXPECT_EQ(czlon(p.d3, "numerKW"), nowy);
  EXPECT_EQ(czlon(p.d4, "numerKW_1"), "WA1M/00001111/2") << "a joined text never equals one number";
  EXPECT_EQ(czlon(p.d4, "numerKW"), "WA1M/00001111/2; WA1M/00000002/4");
  EXPECT_TRUE(p.db().retrieve("Obj", p.d5, "id")) << "the table is still there";
}

/// Restores the newest undo group as the map's undo list does.
void cofnij(kit::db::store& db) {
  kit::gis::map scena;
  mapa_projektu mapa(scena);
  mapa.db_map = &db;
  const auto lista = lista_cofnij(db, undo_cofnij, 0);
  ASSERT_FALSE(lista.empty());
  // Only the beginning of the group's name is compared, because the name may carry further text
  // after the fixed part.
  EXPECT_EQ(lista.front().nazwa.rfind(std::string(nazwa_zamiany_kw), 0), 0u) << lista.front().nazwa;
  przywroc_grupe(mapa, lista.front().id);
}

TEST(zamien_kw, county_file_changes_exactly_the_parcels_holding_it_and_undo_restores) {
  test::projekt_gml p({test::powiat()});
  const std::string stary = "WA1G/00000001/1";
  // The list must stay alive to the end of the test, because w points into it and its ids are used
  // again after the replacement.
  const auto lista = lista_kw(p.db(), obiekty_kw::dzialki, true);
  const auto* w = wiersz(lista, stary);
  ASSERT_TRUE(w);
  ASSERT_GE(w->ids.size(), 20u);
  const std::string nowy = wyznacz_kw(p.db(), w->id, stary);
  EXPECT_EQ(nowy, "WA1G/00000001/5") << "the anonymised number's right check digit";

  // Every Obj row but the parcels' Attr and time stamp, before and after.
  const auto wiersze = [&](bool z_attr) {
    // In SQLite, quote() turns a null into the text NULL. Without it, one null column would make
    // the whole joined row null, and reading it as a string would fail. Ordering by id makes rows
    // from two readings comparable by position.
    auto r = p.db().execute_list(std::string("select quote(id)||quote(typ)||quote(gml_id)||quote(x)||quote(y)||quote(links)") +
                                 (z_attr ? "||quote(attr)" : "") + " from obj order by id");
    std::vector<std::string> out;
    for (const auto& row : r->rows) out.push_back(std::get<std::string>(row[0]));
    return out;
  };
  // All three readings have to be taken before the replacement: the full dump for the undo, the
  // other two to tell what changed.
  const auto obj_przed = p.zrzut("Obj");
  const auto bez_attr = wiersze(false);
  const auto z_attr = wiersze(true);
  const auto wynik = zamien_kw(p.db(), stary, nowy, w->ids, true);
  EXPECT_TRUE(wynik.zapisano);
  EXPECT_EQ(wynik.dzialki, static_cast<int>(w->ids.size()));
  // With Attr left out, no row may differ, so the replacement touched no coordinates, links or
  // identifiers and neither added nor removed a row. That also lets the next loop compare rows by
  // index.
  EXPECT_EQ(wiersze(false), bez_attr);
  const auto po = wiersze(true);
  int zmienione = 0;
  for (size_t i = 0; i < po.size(); ++i) zmienione += po[i] != z_attr[i];
  EXPECT_EQ(zmienione, static_cast<int>(w->ids.size())) << "exactly the parcels that held it";
  EXPECT_FALSE(wiersz(lista_kw(p.db(), obiekty_kw::dzialki), stary));
  // Equal id lists show that all the parcels moved to the new number together, and that no other
  // parcel held it before.
  EXPECT_EQ(wiersz(lista_kw(p.db(), obiekty_kw::dzialki), nowy)->ids, w->ids);
  const auto grupy = lista_cofnij(p.db(), undo_cofnij, 0);
  EXPECT_EQ(grupy.size(), 1u) << "one undo group";

  cofnij(p.db());
  EXPECT_EQ(p.zrzut("Obj"), obj_przed);
}

}  // namespace
