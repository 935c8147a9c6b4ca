// The lists of changes for the parcels the object archive holds as removed, settled against the
// present parcels: the small 2021 project's parcel 1, divided into 1/1 and 1/2, gets its list
// from its later removal (a copy closed earlier with another area is passed over); 6, renewed
// under another identity in its old outline, is listed only when every modification is asked
// for; 2 and 3, merged, hold no new parcel by more than half. Nothing is copied into the
// project, and a cancelled choice leaves it as it was.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analizy_wspolne.h"
#include "reports/wzde_podzial.h"
#include "wzde_projekt.h"

namespace {

using namespace dira;

class WzdeUsuniete : public dira::test::wzde_projekt {
 protected:
  void SetUp() override {
    wzde_projekt::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    m_mapa = std::make_unique<dira::test::mapa_z_projektu>(*m_db);
    m_k.mapa = m_mapa.get();
    // The contours over 1: arable land in its west 60 m, meadow in its east 40 m.
    kontur("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", 0, 60);
    kontur("EGB_KonturUzytkuGruntowego", R"({"OFU":"Ł"})", 60, 100);
    kontur("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IIIa"})", 0, 60);
    kontur("EGB_KonturKlasyfikacyjny", R"({"OZU":"Ł","OZK":"III"})", 60, 100);
    // 6 renewed in its outline under another identity.
    usun("6", "2024-10-01T10:00:00");
    dzialka("6N", 0, 100, 600, 700, "1.0000", {{"R", "V", "1.0000"}}, "2024-10-01T10:00:00", 4);
    // An earlier closing copy of 1 with another area: the later removal holds.
    auto kopie = obj_lista(m_db.get(), "(gml_id=?) and (zgml=6)", {gml("1")}, "*", "ArchObj");
    ASSERT_EQ(kopie.size(), 1u);
    auto r = kopie.front();
    auto a = kol_json(r, "Attr");
    a->root().set_text("koniecWersjaObiekt", "2023-01-01T10:00:00");
    a->root().set_text("poleEwidencyjne", "0.9000");
    r["Attr"] = a->write();
    r.id = 0;
    ASSERT_GT(m_db->add("ArchObj", r), 0);
  }
  opcje_wzde_podzial opcje(int arch) const {
    opcje_wzde_podzial o;
    o.zakres = 5;
    o.arch = arch;
    o.epsg = "2178";
    return o;
  }
  std::string nr(const std::string& idd) const { return idd.substr(std::string(prefiks).size()); }
  int64_t wierszy(const char* tabela) {
    return std::get<int64_t>(m_db->execute_list(std::string("select count(*) from ") + tabela)->rows.at(0).at(0));
  }
  std::unique_ptr<dira::test::mapa_z_projektu> m_mapa;
};

TEST_F(WzdeUsuniete, TheRemovedParcelsListsFromTheirLaterRemoval) {
  const int64_t obj = wierszy("obj");
  const struct {
    int arch;
    std::set<std::string> listy;
  } tabela[] = {{1, {"1"}}, {0, {"1", "6"}}};
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.arch);
    stan_raportu s;
    const auto w = wzde_podzial(m_k, s, opcje(c.arch), {}, 0);
    ASSERT_TRUE(w) << w.error();
    std::set<std::string> listy;
    int64_t id1 = 0;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
      const std::string idd = s.trap.as_text("idd");
      if (idd.ends_with('P')) continue;  // a transitional list
      listy.insert(nr(idd));
      if (nr(idd) == "1") {
        id1 = s.trap.as_int("id");
        EXPECT_EQ(s.trap.as_text("pow_ew"), "1.0000");
      }
    }
    EXPECT_EQ(listy, c.listy);
    // 1's list: its two new parcels, their areas adding up to its register area.
    s.trap2.set_filter("id=" + std::to_string(id1));
    s.trap2.set_filtered(true);
    std::vector<std::string> nowe;
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
      if (!s.trap2.as_text("nr_dz").empty()) nowe.push_back(s.trap2.as_text("nr_dz"));
    EXPECT_EQ(nowe, (std::vector<std::string>{"1/1", "1/2"}));
    // (The list is of the reduced area, 0.9999 ha by the grid's scale: the transitional list
    // takes the register's 1.0000 to it.)
    ASSERT_TRUE(s.trap2.last());
    EXPECT_FALSE(s.trap2.as_text("suma_pew2").empty());
    EXPECT_EQ(s.trap2.as_text("suma_pew2"), s.trap2.as_text("suma_pew"));
  }
  // The old state was read from the archive, never copied into the project.
  EXPECT_EQ(wierszy("obj"), obj);
  EXPECT_EQ(ile("_arch_dz"), 0);
}

TEST_F(WzdeUsuniete, AnArchiveWithoutRemovedParcelsIsSaid) {
  ASSERT_TRUE(m_db->execute("delete from ArchObj"));
  przebieg_wzde p;
  int pytan = 0;
  p.wybor = [&](kit::mem::table&) { return ++pytan > 0; };
  stan_raportu s;
  const auto w = wzde_podzial(m_k, s, opcje(1), {}, 0, p);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), msg_brak_usunietych);
  EXPECT_EQ(pytan, 0) << "no empty choice offered";
}

TEST_F(WzdeUsuniete, ACancelledChoiceLeavesTheProjectAsItWas) {
  const int64_t obj = wierszy("obj"), arch = wierszy("archobj");
  przebieg_wzde p;
  int pytan = 0;
  p.wybor = [&](kit::mem::table& trap) {
    ++pytan;
    return trap.record_count() == 0;
  };
  stan_raportu s;
  const auto w = wzde_podzial(m_k, s, opcje(1), {}, 0, p);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), "");
  EXPECT_EQ(pytan, 1);
  EXPECT_EQ(wierszy("obj"), obj);
  EXPECT_EQ(wierszy("archobj"), arch);
}

}  // namespace
