// The land-use class analysis on a small project: the three checks and their texts, the
// threshold in square metres, parcels without a shape or without graphic classes, and the
// missing land-use layer told; the county's parcels all settle.
#include <gtest/gtest.h>

#include "../model/helpers/maly_projekt.h"
#include "analizy_wspolne.h"
#include "model/geometria_obj.h"
#include "reports/analiza_klasouzytkow.h"

namespace {

using namespace dira;

class analiza_klu : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    m_k.schemat = &kodek_obj::schemat_2021();
    m_mapa = std::make_unique<test::mapa_z_projektu>(*m_db);
    m_k.mapa = m_mapa.get();
    // Land use R over the west half, B over the east; soil class IIIa over the west half.
    prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", 0, 50, 0, 20);
    prostokat("EGB_KonturUzytkuGruntowego", R"({"OFU":"B"})", 50, 100, 0, 20);
    prostokat("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IIIa"})", 0, 50, 0, 20);
  }
  int64_t prostokat(const std::string& typ, const std::string& attr, double e0, double e1, double n0, double n1) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    if (e1 > e0) {
      ustaw_tablice_obj(r, "X", {1e20, 1, n0, n1, n1, n0, n0});
      ustaw_tablice_obj(r, "Y", {1e20, 1, e0, e0, e1, e1, e0});
    }
    return m_db->add("Obj", r);
  }
  /// A parcel of 100 x 10 m (1000 m2: R RIIIa 500, B 500 on the map) with recorded classes.
  int64_t dzialka(const std::string& nr, const std::string& klasy, bool z_ksztaltem = true) {
    return prostokat("EGB_DzialkaEwidencyjna",
                     R"({"idDzialki":"146501_1.0001.)" + nr + R"(","poleEwidencyjne":"0.1000")" + klasy + "}", 0,
                     z_ksztaltem ? 100 : 0, 0, 10);
  }
  static std::string klasa(int n, const std::string& ofu, const std::string& ozu, const std::string& ozk,
                           const std::string& pow) {
    const std::string i = std::to_string(n);
    return R"(,"OFU_)" + i + R"(":")" + ofu + R"(","OZU_)" + i + R"(":")" + ozu + R"(","OZK_)" + i + R"(":")" + ozk +
           R"(","powierzchnia_)" + i + R"(":")" + pow + R"(","powierzchnia#uom_)" + i + R"(":"ha")";
  }
  struct znalezisko {
    std::string idd, uz_opis, uz_graf, opis;
    bool operator==(const znalezisko&) const = default;
    friend void PrintTo(const znalezisko& z, std::ostream* os) {
      *os << "{" << z.idd << " | " << z.uz_opis << " | " << z.uz_graf << " | " << z.opis << "}";
    }
  };
  std::vector<znalezisko> znaleziska() {
    std::vector<znalezisko> out;
    for (s.trap.first(); !s.trap.eof(); s.trap.next())
      out.push_back({s.trap.as_text("idd"), s.trap.as_text("uz_opis"), s.trap.as_text("uz_graf"), s.trap.as_text("opis")});
    return out;
  }
  std::unique_ptr<test::mapa_z_projektu> m_mapa;
  stan_raportu s;
};

TEST_F(analiza_klu, the_checks_find_what_each_side_lacks_and_what_differs) {
  const int64_t zgodna = dzialka("1", klasa(1, "R", "R", "IIIa", "0.0500") + klasa(2, "B", "", "", "0.0500"));
  dzialka("2", klasa(1, "R", "R", "IIIa", "0.0480") + klasa(2, "B", "", "", "0.0520"));   // 20 m2 off
  dzialka("3", klasa(1, "R", "R", "IIIa", "0.1000"));                                     // B missing
  dzialka("4", klasa(1, "Ls", "", "", "0.1000"));                                         // nothing alike
  dzialka("5", klasa(1, "R", "R", "IIIa", "0.1000"), false);                              // no shape
  const std::vector<klasa_slownika> slownik{{"R", "R", "IIIa"}, {"B", "", ""}};
  opcje_analizy_klu o{.l_kl = true, .pow_kl = true, .prog = 20, .slow = true};
  const auto w = analiza_klasouzytkow(m_k, s, o, slownik);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.bez_ksztaltu, 1);
  const std::string p = "146501_1.0001.";
  const std::vector<znalezisko> f = znaleziska();
  const std::vector<znalezisko> spodziewane = {
      // Each side's classes in the order of their keys.
      {p + "2", "B 0.0520, RIIIa 0.0480", "B 0.0500, RIIIa 0.0500", "Różnica pow. >= 20 m2"},
      {p + "3", "", "B 0.0500", "Brak użytku w danych opisowych"},
      {p + "3", "RIIIa 0.1000", "RIIIa 0.0500", "Różnica pow. >= 20 m2"},
      {p + "4", "", "B 0.0500, RIIIa 0.0500", "Brak użytku w danych opisowych"},
      {p + "4", "Ls 0.1000", "", "Brak użytku w rozliczeniu z danych graficznych"},
      {p + "4", "Ls", "", "Brak ozn. klasoużytku w słowniku"},
  };
  EXPECT_EQ(f, spodziewane);

  // Threshold 0: the classes of the parcel that matches the map differ by at least 0.
  s = stan_raportu{};
  ASSERT_TRUE(analiza_klasouzytkow(m_k, s, {.zaznaczone = std::vector<int64_t>{zgodna}, .l_kl = false, .pow_kl = true, .prog = 0}, {}).ok);
  const auto z0 = znaleziska();
  ASSERT_EQ(z0.size(), 1u);
  EXPECT_EQ(z0[0].opis, "Różnica pow. >= 0 m2");
  EXPECT_EQ(z0[0].uz_graf, "B 0.0500, RIIIa 0.0500");
  // An empty dictionary reports every recorded class.
  ASSERT_TRUE(analiza_klasouzytkow(m_k, s, {.l_kl = false, .slow = true}, {}).ok);
  EXPECT_EQ(znaleziska().size(), 6u);
}

TEST_F(analiza_klu, a_missing_layer_is_told_and_a_parcel_layer_is_needed) {
  dzialka("1", klasa(1, "R", "R", "IIIa", "0.0500"));
  auto w = analiza_klasouzytkow(m_k, s, {.warstwy = {.uz = "Nowe|R"}}, {});
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.brak_warstwy, "Nowe|R");
  EXPECT_EQ(s.trap.record_count(), 0);
  m_mapa->bez_warstw = {"EGB_DzialkaEwidencyjna"};
  EXPECT_FALSE(analiza_klasouzytkow(m_k, s, {}, {}).ok);
}

TEST(analiza_klu_powiatu, every_parcel_of_the_county_settles) {
  auto& p = test::projekt_powiatu();
  test::mapa_z_projektu mapa(p.db());
  kontekst k = p.k();
  k.mapa = &mapa;
  stan_raportu s;
  const auto w = analiza_klasouzytkow(k, s, {.l_kl = true}, {});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.bez_ksztaltu, 0);
  EXPECT_TRUE(w.brak_warstwy.empty());
}

}  // namespace
