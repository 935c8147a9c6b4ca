// What a division's lists write back: the check of the layer of new parcels (numbers missing or
// used twice), the equalised areas as the new parcels' own member, and the settled register
// areas and land uses as new versions of the parcels - in hectares under the project's names
// whatever the list's unit, each parcel once, nothing at all when a write fails.
#include <gtest/gtest.h>

#include <QProcess>

#include "common/json_attr.h"
#include "model/rekordy.h"
#include "reports/dane_raportu.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_podzial.h"
#include "reports/wzde_zapis.h"
#include "support/odmowa_zapisu.h"
#include "wzde_projekt.h"

namespace {

using namespace dira;

class WzdeZapis : public dira::test::wzde_projekt {
 protected:
  int64_t nowa(const std::string& warstwa, const std::string& attr) { return obiekt(warstwa, attr); }

  std::string attr(const std::string& nr, const std::string& nazwa) {
    auto a = kol_json(obj(nr), "Attr");
    return a ? json_txt(nazwa, &*a) : std::string();
  }
  int64_t archiwalne(const std::string& nr) {
    const auto t = m_db->execute_list("select count(*) from ArchObj where GML_Id=?", {gml(nr)});
    return t && !t->rows.empty() ? std::get<int64_t>(t->rows[0][0]) : -1;
  }

  /// One old parcel's list: its rows (idd2, nr_dz, pew2, ofu2, ozk2, kl_pew2) as texts.
  struct wiersz {
    std::string nr_dz, pew2, ofu2, ozk2, kl_pew2;
  };
  void lista(kit::mem::table& trap, kit::mem::table& t2, int64_t id, const std::string& idd, const std::string& drp,
             const std::vector<wiersz>& w) {
    if (!trap.active()) {
      trap.define(pola_trap_wzde());
      trap.create();
      definiuj_trap2_wzde(t2);
    }
    trap.append();
    trap.set("id", id);
    trap.set("idd", std::string(prefiks) + idd);
    trap.set("drp", drp);
    trap.post();
    for (const auto& r : w) {
      t2.append();
      t2.set("id", id);
      t2.set("idd2", std::string(prefiks) + (r.nr_dz.empty() ? idd : r.nr_dz));
      t2.set("nr_dz", r.nr_dz);
      t2.set("pew2", r.pew2);
      t2.set("ofu2", r.ofu2);
      t2.set("ozk2", r.ozk2);
      t2.set("kl_pew2", r.kl_pew2);
      t2.post();
    }
  }
};

TEST_F(WzdeZapis, TheLayerOfNewParcelsNeedsOneNumberForEach) {
  const std::string brak =
      "Na warstwie nowych działek jest działka bez wprowadzonego numeru działki. Numery nowych działek są niezbędne "
      "do wykonania raportu.\r\nTworzenie raportu zostanie przerwane.";
  const struct {
    const char* opis;
    const char* warstwa;
    std::vector<std::string> obiekty;
    std::string komunikat;
  } tabela[] = {
      {"numbers in nr only", "nowe1", {R"({"nr":"12/3"})", R"({"numer":"12/4"})"}, ""},
      {"an empty layer", "pusta", {}, ""},
      {"one without a number", "nowe2", {R"({"nr":"12/3"})", R"({"opis":"x"})"}, brak},
      {"12/3 twice, both of 0001.12", "nowe3",
       {R"({"nr":"12/3","idDzialkiDzielonej":"0001.12"})", R"({"idd":"12/3","idDzialkiDzielonej":"0001.12"})"},
       "Na warstwie nowych działek numer \"12/3\" jest użyty więcej niż jeden raz (id. działek dzielonych: 0001.12, "
       "0001.12).\r\nWykonywanie raportu zostanie przerwane."},
      {"12/3 twice, no divided parcel recorded", "nowe4", {R"({"nr":"12/3"})", R"({"nr_dz":"12/3"})"},
       "Na warstwie nowych działek numer \"12/3\" jest użyty więcej niż jeden raz.\r\nWykonywanie raportu zostanie "
       "przerwane."},
      // The layer's name is a value of the query, never part of its text.
      {"a name with a quote", "it's", {R"({"nr":"1"})", R"({"nr":"1"})"},
       "Na warstwie nowych działek numer \"1\" jest użyty więcej niż jeden raz.\r\nWykonywanie raportu zostanie "
       "przerwane."},
  };
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.opis);
    for (const auto& a : c.obiekty) nowa(c.warstwa, a);
    EXPECT_EQ(sprawdz_warstwe_nowych_dz(m_k, c.warstwa), c.komunikat);
  }
}

// A new parcel 1/1 of 0.1234 ha with R IIIa 0.1000 and Ł IV 0.0234: its object's area,
// precision and land uses in hectares from a list in ha or in m2, its version stamped and the
// previous one archived once; to the are it is precision 2.
TEST_F(WzdeZapis, TheSettledAreasBecomeTheParcelsNewVersion) {
  const struct {
    const char* opis;
    jedn_wykazu j;
    const char* drp;
    std::vector<wiersz> w;
    const char* pole;
    const char* dokladnosc;
    const char* pow1;
    const char* pow2;
  } tabela[] = {
      {"hectares", jedn_wykazu::ha, "1", {{"1/1", "0.1234", "R", "IIIa", "0.1000"}, {"", "", "Ł", "IV", "0.0234"}},
       "0.1234", "1", "0.1000", "0.0234"},
      {"square metres", jedn_wykazu::m2, "1", {{"1/1", "1234", "R", "IIIa", "1000"}, {"", "", "Ł", "IV", "234"}},
       "0.1234", "1", "0.1000", "0.0234"},
      {"to the are", jedn_wykazu::ha, "2", {{"1/1", "0.12", "R", "IIIa", "0.10"}, {"", "", "Ł", "IV", "0.02"}}, "0.12",
       "2", "0.10", "0.02"},
      {"to the are in square metres", jedn_wykazu::m2, "2",
       {{"1/1", "1200", "R", "IIIa", "1000"}, {"", "", "Ł", "IV", "200"}}, "0.12", "2", "0.10", "0.02"},
      {"a transitional 1/1P writes 1/1; the old side's longer tail adds nothing", jedn_wykazu::ha, "1",
       {{"1/1P", "0.1234", "R", "IIIa", "0.1000"}, {"", "", "Ł", "IV", "0.0234"}, {"", "", "", "", ""}}, "0.1234",
       "1", "0.1000", "0.0234"},
  };
  int kolejny = 0;
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.opis);
    const int64_t przed = archiwalne("1/1");
    kit::mem::table trap, t2;
    lista(trap, t2, 1, "1", c.drp, c.w);
    const std::string stempel = "2025-03-0" + std::to_string(++kolejny) + "T10:00:00";
    const auto w = zapisz_pow_do_obiektow(m_k, trap, t2, "EGB_DzialkaEwidencyjna", c.j, stempel);
    EXPECT_TRUE(w.nieudane.empty());
    EXPECT_EQ(w.zapisane, 1);
    EXPECT_EQ(attr("1/1", "poleEwidencyjne"), c.pole);
    EXPECT_EQ(attr("1/1", "poleEwidencyjne#uom"), "ha");
    EXPECT_EQ(attr("1/1", "dokladnoscReprezentacjiPola"), c.dokladnosc);
    EXPECT_EQ(attr("1/1", "OFU_1"), "R");
    EXPECT_EQ(attr("1/1", "OZK_1"), "IIIa");
    EXPECT_EQ(attr("1/1", "powierzchnia_1"), c.pow1);
    EXPECT_EQ(attr("1/1", "OFU_2"), "Ł");
    EXPECT_EQ(attr("1/1", "powierzchnia_2"), c.pow2);
    EXPECT_EQ(attr("1/1", "OFU_3"), "");
    EXPECT_EQ(attr("1/1", "wersjaId"), stempel);
    EXPECT_EQ(attr("1/1", "startWersjaObiekt"), stempel);
    EXPECT_EQ(archiwalne("1/1"), przed + 1);
  }
  // The 2015 names were not written into this 2021 project.
  EXPECT_EQ(attr("1/1", "powierzchniaEwidencyjna"), "");
  EXPECT_EQ(attr("1/1", "informacjaODokladnReprezentacjiPola"), "1");  // the fixture's own, untouched
}

// A new parcel in the lists of two old parcels is one object: written once, under one stamp
// and one archive copy, with the last list's state; a parcel the project lacks is passed over.
TEST_F(WzdeZapis, AParcelOfTwoListsIsWrittenOnce) {
  const int64_t przed = archiwalne("1/2");
  kit::mem::table trap, t2;
  lista(trap, t2, 1, "1", "1", {{"1/2", "0.3000", "Ł", "III", "0.3000"}, {"9/9", "0.1000", "R", "V", "0.1000"}});
  lista(trap, t2, 2, "2", "1", {{"1/2", "0.4100", "Ł", "III", "0.4100"}});
  const auto w = zapisz_pow_do_obiektow(m_k, trap, t2, "EGB_DzialkaEwidencyjna", jedn_wykazu::ha, "2025-04-01T10:00:00");
  EXPECT_TRUE(w.nieudane.empty());
  EXPECT_EQ(w.zapisane, 1);
  EXPECT_EQ(attr("1/2", "poleEwidencyjne"), "0.4100");
  EXPECT_EQ(archiwalne("1/2"), przed + 1);
  if (!na_serwerze()) {
    // The same count as the sqlite3 program reads the file, once the project lets go of it.
    m_k.Database = nullptr;
    dira::opcje_sesji().wyczysc();
    m_db.reset();
    QProcess p;
    p.start("sqlite3", {QString::fromStdString((m_dir / "p.kk5").string()),
                        QString::fromStdString("select count(*) from ArchObj where GML_Id || '' = '" + gml("1/2") + "'")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(), std::to_string(przed + 1));
  }
}

// A write the project refuses: nothing of the run is kept, and the parcel is named.
TEST_F(WzdeZapis, AFailedWriteKeepsNothingAndSaysWhich) {
  ASSERT_TRUE(dira::test::odmow_zapisu(m_db->db(), {"odmowa_1_2", "update", "Obj", "odmowa", "GML_Id", gml("1/2")}));
  const std::string pole_1 = attr("1/1", "poleEwidencyjne");
  const int64_t arch_1 = archiwalne("1/1");
  kit::mem::table trap, t2;
  lista(trap, t2, 1, "1", "1", {{"1/1", "0.5000", "R", "IIIa", "0.5000"}, {"1/2", "0.5000", "Ł", "III", "0.5000"}});
  const auto w = zapisz_pow_do_obiektow(m_k, trap, t2, "EGB_DzialkaEwidencyjna", jedn_wykazu::ha, "2025-05-01T10:00:00");
  EXPECT_EQ(w.nieudane, std::vector<std::string>{std::string(prefiks) + "1/2"});
  EXPECT_EQ(w.zapisane, 0);
  EXPECT_EQ(attr("1/1", "poleEwidencyjne"), pole_1);
  EXPECT_EQ(archiwalne("1/1"), arch_1);
  EXPECT_NE(msg_zapis_pow_nieudany(w.nieudane).find(std::string(prefiks) + "1/2"), std::string::npos);
}

// In a 2015 project the area goes under its 2015 names and the land uses stay the class
// objects' (a 2015 parcel keeps none among its members).
TEST_F(WzdeZapis, A2015ProjectGetsItsOwnNames) {
  m_k.schemat = &kodek_obj::schemat_2015();
  kit::mem::table trap, t2;
  lista(trap, t2, 1, "1", "2", {{"1/1", "0.12", "R", "IIIa", "0.12"}});
  const auto w = zapisz_pow_do_obiektow(m_k, trap, t2, "EGB_DzialkaEwidencyjna", jedn_wykazu::ha, "2025-06-01T10:00:00");
  EXPECT_EQ(w.zapisane, 1);
  EXPECT_EQ(attr("1/1", "powierzchniaEwidencyjna"), "0.12");
  EXPECT_EQ(attr("1/1", "informacjaODokladnReprezentacjiPola"), "2");
  EXPECT_EQ(attr("1/1", "poleEwidencyjne"), "0.6000");  // the 2021 member untouched
  EXPECT_EQ(attr("1/1", "powierzchnia_1"), "0.6000");
}

// The equalised area as the new parcel's member: in hectares from either unit, a version once,
// none again when the list is made a second time.
TEST_F(WzdeZapis, TheEqualisedAreaIsKeptOnTheNewParcel) {
  for (const auto j : {jedn_wykazu::ha, jedn_wykazu::m2}) {
    SCOPED_TRACE(j == jedn_wykazu::ha ? "ha" : "m2");
    kit::mem::table trap, t2;
    const std::string pew = j == jedn_wykazu::ha ? "0.4567" : "4567";
    lista(trap, t2, 1, "1", "1", {{"1/2", pew, "Ł", "III", pew}});
    const int64_t przed = archiwalne("1/2");
    for (int raz = 0; raz < 2; ++raz) {
      const auto w = zapisz_pow_wyrownana(m_k, t2, "EGB_DzialkaEwidencyjna", j, "2025-07-01T10:00:00");
      EXPECT_TRUE(w.nieudane.empty());
      EXPECT_EQ(w.zapisane, raz == 0 && j == jedn_wykazu::ha ? 1 : 0) << raz;
    }
    EXPECT_EQ(attr("1/2", "powWyrownana"), "0.4567");
    EXPECT_EQ(archiwalne("1/2"), przed + (j == jedn_wykazu::ha ? 1 : 0));
  }
}

// The old state of a list is the register's as imported: a parcel edited in the project (its
// imported version archived with 0.4567 ha, the live one 0.4570) is listed with 0.4567; a
// parcel the archive does not hold keeps its own area.
TEST_F(WzdeZapis, TheOldStateIsTheArchivedVersionAsImported) {
  dzialka("11", 400, 500, 0, 100, "0.4567", {{"R", "V", "0.4567"}}, "2020-01-01T08:00:00");
  zmien("11", "2024-10-01T10:00:00", [](kit::json::node a) { a.set_text("poleEwidencyjne", "0.4570"); });
  ASSERT_EQ(attr("11", "poleEwidencyjne"), "0.4570");
  stan_raportu s;
  opcje_wzde_podzial o;
  o.zakres = 2;
  ASSERT_TRUE(wzde_podzial(m_k, s, o, {0, {m_id.at("11"), m_id.at("6")}}, 0).has_value());
  ASSERT_TRUE(s.trap.locate("idd", {kit::value(std::string(prefiks) + "11")}));
  EXPECT_EQ(s.trap.as_text("pew"), "0.4567");
  EXPECT_EQ(s.trap.as_text("pew_arch"), "0.4567");
  EXPECT_EQ(s.trap.as_text("pow_ew"), "0.4567");
  EXPECT_EQ(s.trap.as_text("idd_arch"), std::string(prefiks) + "11");
  EXPECT_GT(s.trap.as_int("id_arch"), 0);
  ASSERT_TRUE(s.trap.locate("idd", {kit::value(std::string(prefiks) + "6")}));
  EXPECT_EQ(s.trap.as_text("pew"), "1.0000");
  EXPECT_EQ(s.trap.as_text("pew_arch"), "");
  EXPECT_NEAR(s.suma_pow_ew, 1.4567, 1e-9);
}

}  // namespace
