// The land-register examination on the county project with a section I-O page stored for its
// KW WA1G/00000001/1 (three of its parcels and one the register does not have): one trap row
// per KW, one trap2 row per parcel of the page matched to the register's parcel, with "egib"
// the register's data and the parcels carrying the number the page does not list; a parcel
// carrying the number as its older one, or beside another, matches; the two scopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../registers/projekt_gml.h"
#include "common/json_attr.h"
#include "kit/json/doc.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "reports/dane_raportu.h"
#include "reports/protokol_kw.h"

namespace dira {
namespace {

const std::string kw = "WA1G/00000001/1";

std::string strona_1o(const std::vector<std::pair<std::string, std::string>>& dzialki) {
  std::string h = "<body><h2>Księga wieczysta nr <b>" + kw + "</b></h2><div class=\"csTTytul\">DZIAŁ I-O - OZNACZENIE "
                  "NIERUCHOMOŚCI</div><table><tr><td><h3 class=\"n\">NIERUCHOMOŚĆ GRUNTOWA</h3></td></tr></table>"
                  "<table class=\"tbOdpis\"><tr><td>Rubryka 1.4 - Działki ewidencyjne</td></tr>\n";
  for (const auto& [nr, pole] : dzialki)
    h += "<tr><td>Numer działki</td><td>" + nr + "</td></tr><tr><td>Identyfikator działki</td><td>143204_2.0033." + nr +
         "</td></tr><tr><td>Położenie</td><td>Lp. 1.</td><td>Miejscowość</td><td>ZABORÓW</td></tr><tr><td>Sposób "
         "korzystania</td><td>R - GRUNTY ORNE</td></tr><tr><td>Przyłączenie <i>(obszar)</i></td><td>" + pole +
         "</td></tr>\n";
  return h + "</table><table><tr><td>Obszar całej nieruchomości</td><td>0,2100 HA</td></tr></table></body>";
}

class ProtokolKw : public ::testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<test::projekt_gml>(std::vector{test::powiat()});
    auto& db = p->db();
    ASSERT_TRUE(db.execute("insert into dok (typ,nazwa,opis,tag,sort) values (3,?,?,?,1)",
                           {kw, std::string("DZIAŁ I-O - OZNACZENIE NIERUCHOMOŚCI"),
                            strona_1o({{"212/2", "0,0967 HA"}, {"212/3", "1000 M2"}, {"213/1", "39 M2"}, {"999", "0,0100 HA"}})}));
    for (const auto& r : obj_lista(&db, "typ=?", {std::string("EGB_DzialkaEwidencyjna")}, "id,attr")) {
      auto attr = kol_json(r, "Attr");
      const std::string idd = json_txt(nazwa_rej(czlon_rej::id_dzialki, false), wsk(attr));
      id[idd.substr(idd.rfind('.') + 1)] = r.id;
      if (std::ranges::count(kw_numery(wsk(attr)).wszystkie(), kw)) niosace.insert(r.id);
      // 213/1 carries a second, older number beside the electronic one.
      if (idd.ends_with(".213/1")) {
        attr->root().set_text(nazwa_rej(czlon_rej::numer_kw, false), "WA1G/00000002/8");
        ASSERT_TRUE(db.update_field("Obj", r.id, "Attr", attr->write()));
      }
    }
    ASSERT_EQ(niosace.size(), 24u) << "the county's parcels carrying the number, electronic or older";
    ASSERT_TRUE(zaladuj_obreby(p->k(), s));
  }
  /// trap2 as (nr_dz, idob, nr_dz_egib) rows, in order.
  std::vector<std::tuple<std::string, int64_t, std::string>> wiersze2() {
    std::vector<std::tuple<std::string, int64_t, std::string>> w;
    for (bool b = s.trap2.first(); b; b = s.trap2.next())
      w.emplace_back(s.trap2.as_text("nr_dz"), s.trap2.as_int("idob"), s.trap2.as_text("nr_dz_egib"));
    return w;
  }
  std::unique_ptr<test::projekt_gml> p;
  stan_raportu s;
  std::map<std::string, int64_t> id;
  std::set<int64_t> niosace;
};

TEST_F(ProtokolKw, OneRowPerKwAndOnePerParcelMatchedToTheRegister) {
  badanie_kw(p->k(), s, {});
  ASSERT_EQ(s.trap.record_count(), 1);
  s.trap.first();
  EXPECT_EQ(s.trap.as_text("kw"), kw);
  EXPECT_EQ(s.trap.as_text("nr_dz"), "212/2\r\n212/3\r\n213/1\r\n999");
  EXPECT_EQ(s.trap2.record_count(), 0) << "no parcel protocol without \"dz\"";
  EXPECT_EQ(s.nazwa_raportu, "Protokół badania KW");

  badanie_kw(p->k(), s, {.dz = true});
  using w = std::tuple<std::string, int64_t, std::string>;
  EXPECT_EQ(wiersze2(), (std::vector<w>{{"212/2", id["212/2"], ""}, {"212/3", id["212/3"], ""}, {"213/1", id["213/1"], ""},
                                        {"999", 0, ""}}))
      << "212/3 carries the number as its older one, 213/1 beside another";
  s.trap2.first();
  EXPECT_EQ(s.trap2.as_text("pow_ew"), "0.0967");
  EXPECT_EQ(s.trap2.as_text("polozenie"), "ZABORÓW\r\nR - GRUNTY ORNE");
  EXPECT_EQ(s.trap2.as_int("idr"), 1);
}

TEST_F(ProtokolKw, EgibAddsTheRegisterDataAndTheRegisterOnlyParcels) {
  badanie_kw(p->k(), s, {.dz = true, .egib = true});
  std::set<int64_t> idob;
  int tylko_rejestr = 0;
  for (bool b = s.trap2.first(); b; b = s.trap2.next()) {
    if (s.trap2.as_int("idob") > 0) idob.insert(s.trap2.as_int("idob"));
    if (s.trap2.as_text("nr_dz").empty()) {
      ++tylko_rejestr;
      EXPECT_FALSE(s.trap2.as_text("nr_dz_egib").empty());
    }
  }
  EXPECT_EQ(idob, niosace) << "every parcel carrying the number, once";
  EXPECT_EQ(tylko_rejestr, 21);
  EXPECT_EQ(s.trap2.record_count(), 25);
  ASSERT_TRUE(s.trap2.locate("nr_dz", {std::string("212/2")}));
  EXPECT_EQ(s.trap2.as_text("nr_dz_egib"), "212/2");
  EXPECT_EQ(s.trap2.as_text("pow_ew_egib"), "0.0967");
  EXPECT_FALSE(s.trap2.as_text("jr").empty());
  EXPECT_FALSE(s.trap2.as_text("wlasc_egib").empty()) << "the unit's owners";
}

TEST_F(ProtokolKw, TheScopesKeepTheChosenParcelsAndOnePrecinct) {
  // 212/2 of the KW and 215, which carries no number: it gets a row of its own, and is named.
  const auto wynik = badanie_kw(p->k(), s, {.dz = true, .egib = true, .zaznaczone = {id["212/2"], id["215"]}, .tylko_zaznaczone = true});
  EXPECT_EQ(wynik.ksiegi, 1);
  EXPECT_EQ(wynik.bez_strony, std::vector<std::string>{"215 (bez numeru KW)"});
  EXPECT_EQ(msg_badania_kw(wynik), "Projekt nie ma zapisanych stron ksiąg wieczystych zaznaczonych działek: 215 (bez "
                               "numeru KW). Protokół podaje je bez danych z księgi - pobierz ich strony na zakładce WWW.");
  using w = std::tuple<std::string, int64_t, std::string>;
  EXPECT_EQ(wiersze2(), (std::vector<w>{{"212/2", id["212/2"], "212/2"}}));
  ASSERT_EQ(s.trap.record_count(), 2);
  s.trap.last();
  EXPECT_EQ(s.trap.as_text("idd"), "143204_2.0033.215");
  EXPECT_EQ(s.trap.as_text("kw"), "brak");

  badanie_kw(p->k(), s, {.dz = true, .idobr = "143204_2.0033"});
  EXPECT_EQ(s.trap2.record_count(), 4);
  EXPECT_EQ(s.trap.record_count(), 1);
  badanie_kw(p->k(), s, {.dz = true, .idobr = "143204_2.0034"});
  EXPECT_EQ(s.trap2.record_count(), 0);
  EXPECT_EQ(s.trap.record_count(), 0) << "a KW left without parcels goes";
}

// No page stored at all: the examination says so instead of a protocol of its title alone; a
// chosen parcel whose register has no stored page is named with its number.
TEST_F(ProtokolKw, WithoutStoredPagesItSaysWhatIsMissing) {
  ASSERT_TRUE(p->db().execute("delete from dok where typ=3"));
  auto w = badanie_kw(p->k(), s, {.dz = true});
  EXPECT_EQ(w.ksiegi, 0);
  EXPECT_EQ(s.trap.record_count(), 0);
  EXPECT_EQ(msg_badania_kw(w), "Projekt nie ma zapisanych stron ksiąg wieczystych - protokół nie ma z czym porównać "
                               "działek. Pobierz strony KW na zakładce WWW (\"Pobierz PDF\"), a potem utwórz protokół.");
  ASSERT_TRUE(p->db().execute("insert into dok (typ,nazwa,opis,tag,sort) values (3,'WA1G/00000099/9','DZIAŁ I-O','',1)"));
  w = badanie_kw(p->k(), s, {.dz = true, .zaznaczone = {id["212/2"]}, .tylko_zaznaczone = true});
  EXPECT_EQ(w.ksiegi, 1);
  ASSERT_EQ(w.bez_strony.size(), 1u);
  EXPECT_TRUE(w.bez_strony[0].starts_with("212/2 (KW ")) << w.bez_strony[0];
  EXPECT_NE(w.bez_strony[0].find(kw), std::string::npos) << w.bez_strony[0];
  EXPECT_NE(msg_badania_kw(w).find(w.bez_strony[0]), std::string::npos);
}

}  // namespace
}  // namespace dira
