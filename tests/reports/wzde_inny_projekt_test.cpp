// The new state of a division from another project file: which of its parcels are taken (a
// version later than the open project's by a second, or one the open project lacks), the old
// parcel a new one came from by its shape (70 % inside a larger one; half over two; 3 m2 more
// than the one covering it), its land-use groups to the first gap, areas in square metres to
// the are where recorded so; a missing file is said, and the other file is left as it was.
#include <gtest/gtest.h>

#include <tuple>

#include <filesystem>

#include "model/project_model.h"
#include "reports/dane_raportu.h"
#include "reports/wzde_inny_projekt.h"
#include "reports/wzde_podzial.h"
#include "reports/wzde_stan_nowy.h"
#include "support/porownanie_plikow.h"
#include "wzde_projekt.h"

namespace {

using namespace dira;

class WzdeInnyProjekt : public dira::test::wzde_projekt {
 protected:
  void SetUp() override {
    wzde_projekt::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    m_plik = m_dir / "inny.kk5";
    auto s = kit::db::store::open(m_plik, model_projektu());
    ASSERT_TRUE(s) << s.error().text;
    m_inny = std::move(*s);
  }

  /// A parcel of the other project, its shape a rectangle as wzde_projekt draws them.
  void nowa(const std::string& nr, double a, double b, double c, double d, const std::string& attr,
            const std::string& gml_id = "") {
    auto r = m_inny->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["GML_Id"] = gml_id.empty() ? gml(nr) : gml_id;
    r["Attr"] = attr;
    prostokat(r, a, b, c, d);
    ASSERT_GT(m_inny->add("Obj", r), 0) << nr;
  }
  static std::string attr_nowej(const std::string& nr, const std::string& pew, const std::string& dok,
                                const std::string& start, const std::string& grupy) {
    return R"({"idDzialki":")" + std::string(prefiks) + nr + R"(","poleEwidencyjne":")" + pew +
           R"(","poleEwidencyjne#uom":"ha","dokladnoscReprezentacjiPola":")" + dok + R"(","startWersjaObiekt":")" +
           start + R"(","numerKW":"KW/N")" + grupy + "}";
  }

  struct wiersz {
    std::string idd, idd2, nr_dz, pew2, ofu2, kl_pew2;
    int dok;
    bool operator==(const wiersz&) const = default;
  };
  std::vector<wiersz> wiersze(kit::mem::table& t3) {
    std::vector<wiersz> out;
    for (t3.first(); !t3.eof(); t3.next())
      out.push_back({t3.as_text("idd"), t3.as_text("idd2"), t3.as_text("nr_dz"), t3.as_text("pew2"),
                     t3.as_text("ofu2"), t3.as_text("kl_pew2"), static_cast<int>(t3.as_int("dok"))});
    std::sort(out.begin(), out.end(), [](const wiersz& x, const wiersz& y) {
      return std::tie(x.idd2, x.ofu2) < std::tie(y.idd2, y.ofu2);
    });
    return out;
  }
  std::string p(const std::string& nr) { return std::string(prefiks) + nr; }

  std::filesystem::path m_plik;
  std::unique_ptr<kit::db::store> m_inny;
};

TEST_F(WzdeInnyProjekt, TheNewerParcelsBecomeTheNewState) {
  const std::string g1 = R"(,"OFU_1":"R","OZK_1":"V","powierzchnia_1":"0.3000")";
  // Parcel 6 of the open project began its version at 2020-01-01T08:00:00.
  nowa("6", 0, 100, 600, 700, attr_nowej("6", "1.0000", "1", "2020-01-01T08:00:00", g1));
  nowa("7", 0, 100, 800, 900, attr_nowej("7", "0.9000", "1", "2024-08-01T10:00:01", g1), gml("7"));
  // 12/3 lies 70 % inside parcel 5 (1 ha), which is larger.
  nowa("12/3", 0, 100, 430, 530,
       attr_nowej("12/3", "1.0000", "1", "2025-01-01T10:00:00",
                  R"(,"OFU_1":"R","OZK_1":"IVa","powierzchnia_1":"0.6000","OFU_2":"Ł","OZK_2":"IV","powierzchnia_2":"0.3000","OFU_4":"B","powierzchnia_4":"0.1000")"));
  // 12/4 lies half over 1/1 and half over 1/2.
  nowa("12/4", 0, 100, 30, 90, attr_nowej("12/4", "0.6000", "1", "2025-01-01T10:00:00", g1));
  // 12/5 is 3 m2 larger than parcel 10, which covers it but for that.
  nowa("12/5", 200, 300, 400, 450.03, attr_nowej("12/5", "0.5003", "1", "2025-01-01T10:00:00", g1));
  // 12/6 recorded to ares: 0.1234 ha is 1200 m2.
  nowa("12/6", 400, 410, 0, 10,
       attr_nowej("12/6", "0.1234", "2", "2025-01-01T10:00:00", R"(,"OFU_1":"R","OZK_1":"V","powierzchnia_1":"0.1234")"));
  m_inny.reset();
  const auto przed = m_dir / "inny_przed.kk5";
  std::filesystem::copy_file(m_plik, przed);

  const std::vector<wiersz> oczekiwane{
      {p("5"), p("12/3"), "12/3", "10000", "R", "6000", 4},
      {p("5"), p("12/3"), "12/3", "10000", "Ł", "3000", 4},
      {p("12/4"), p("12/4"), "12/4", "6000", "R", "3000", 4},
      {p("12/5"), p("12/5"), "12/5", "5003", "R", "3000", 4},
      {p("12/6"), p("12/6"), "12/6", "1200", "R", "1200", 2},
      {p("7"), p("7"), "7", "9000", "R", "3000", 4},
  };
  for (const bool metry : {false, true}) {
    SCOPED_TRACE(metry ? "areas shown in m2" : "areas shown in ha");
    m_k.opcje_usera.metry = metry;
    kit::mem::table t3;
    definiuj_trap3_wzde(t3);
    const auto w = stan_nowy_z_projektu(m_k, m_plik, "EGB_DzialkaEwidencyjna", t3);
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(wiersze(t3), oczekiwane);
    EXPECT_EQ(w->wierszy, 6);
    EXPECT_EQ(w->bez_starej, (std::vector<std::string>{p("12/4"), p("12/5"), p("12/6")}));
  }
  EXPECT_EQ(dira::test::roznice_plikow(przed, m_plik), "");
}

// A 2015 project keeps a parcel's land uses as objects of their own, linked from the parcel: the
// other file's are read there, or its newer parcel would bring no row and the run would say the
// file holds nothing newer.
TEST_F(WzdeInnyProjekt, A2015ParcelsLandUsesComeFromItsLinkedObjects) {
  m_k.schemat = &kodek_obj::schemat_2015();
  const std::string g = "PL.PZGiK.1465.EGiB_dz2015";
  auto dz = [&](kit::db::store& db, const std::string& pew, const std::string& start, const std::string& links) {
    auto r = db.new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["GML_Id"] = g;
    r["Attr"] = R"({"idDzialki":")" + p("20") + R"(","powierzchniaEwidencyjna":")" + pew +
                R"(","powierzchniaEwidencyjna#uom":"ha","startWersjaObiekt":")" + start + R"("})";
    r["Links"] = links;
    prostokat(r, 600, 700, 0, 100);
    ASSERT_GT(db.add("Obj", r), 0);
  };
  dz(*m_db, "1.0000", "2020-01-01T08:00:00", "{}");
  dz(*m_inny, "0.9990", "2025-01-01T10:00:00", R"({"klasouzytekWGranicachDzialki":["KL1","KL2"]})");
  for (const auto& [gml, ofu, ozk, pew] : std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"KL1", "R", "IIIa", "0.6000"}, {"KL2", "Ł", "III", "0.3990"}}) {
    auto k = m_inny->new_record("Obj");
    k["Typ"] = std::string("EGB_Klasouzytek");
    k["GML_Id"] = gml;
    k["Attr"] = R"({"OFU":")" + ofu + R"(","OZU":")" + ofu + R"(","OZK":")" + ozk +
                R"(","powierzchniaEwidencyjnaKlasouzytku":")" + pew + R"(","powierzchniaEwidencyjnaKlasouzytku#uom":"ha"})";
    ASSERT_GT(m_inny->add("Obj", k), 0);
  }
  m_inny.reset();
  kit::mem::table t3;
  definiuj_trap3_wzde(t3);
  const auto w = stan_nowy_z_projektu(m_k, m_plik, "EGB_DzialkaEwidencyjna", t3);
  ASSERT_TRUE(w) << w.error();
  const std::vector<wiersz> oczekiwane{
      {p("20"), p("20"), "20", "9990", "R", "6000", 4},
      {p("20"), p("20"), "20", "9990", "Ł", "3990", 4},
  };
  EXPECT_EQ(wiersze(t3), oczekiwane);
}

TEST_F(WzdeInnyProjekt, AMissingOrForeignFileIsSaid) {
  m_inny.reset();
  kit::mem::table t3;
  definiuj_trap3_wzde(t3);
  const auto brak = stan_nowy_z_projektu(m_k, m_dir / "brak.kk5", "EGB_DzialkaEwidencyjna", t3);
  ASSERT_FALSE(brak);
  EXPECT_EQ(brak.error(), "Brak pliku projektu ze stanem nowym: " + (m_dir / "brak.kk5").string());
  dira::test::write_file(m_dir / "tekst.kk5", "to nie jest projekt");
  const auto obcy = stan_nowy_z_projektu(m_k, m_dir / "tekst.kk5", "EGB_DzialkaEwidencyjna", t3);
  ASSERT_FALSE(obcy);
  EXPECT_TRUE(obcy.error().starts_with("Nie mogę otworzyć projektu ")) << obcy.error();
  EXPECT_EQ(t3.record_count(), 0);
}

// The run of scope 6: the lists of the old parcels the other project changed, the new parcels
// found for no old parcel told; a project with nothing newer says so.
TEST_F(WzdeInnyProjekt, TheRunListsTheOldParcelsOfTheNewerOnes) {
  nowa("12/3", 0, 100, 430, 530,
       attr_nowej("12/3", "1.0000", "1", "2025-01-01T10:00:00", R"(,"OFU_1":"R","OZK_1":"V","powierzchnia_1":"1.0000")"));
  nowa("12/6", 400, 410, 0, 10,
       attr_nowej("12/6", "0.0100", "1", "2025-01-01T10:00:00", R"(,"OFU_1":"R","OZK_1":"V","powierzchnia_1":"0.0100")"));
  m_inny.reset();
  stan_raportu s;
  opcje_wzde_podzial o;
  o.zakres = 6;
  o.plik_proj = m_plik.string();
  przebieg_wzde pr;
  std::string lista;
  pr.nie_znalezione = [&](const std::string& t) { lista = t; };
  ASSERT_TRUE(wzde_podzial(m_k, s, o, {}, 0, pr).has_value());
  std::vector<std::string> stare;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) stare.push_back(s.trap.as_text("idd"));
  EXPECT_EQ(stare, std::vector<std::string>{p("5")});
  EXPECT_EQ(lista, "Następujące działki nie zostały odnalezione w stanie dotychczasowym:\r\n" + p("12/6"));

  // Nothing newer there than here.
  auto inny = kit::db::store::open(m_dir / "stary.kk5", model_projektu());
  ASSERT_TRUE(inny);
  inny->reset();
  o.plik_proj = (m_dir / "stary.kk5").string();
  const auto w = wzde_podzial(m_k, s, o, {}, 0);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), msg_brak_nowszych);
}

}  // namespace
