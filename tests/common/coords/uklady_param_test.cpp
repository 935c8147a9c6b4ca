// Parameter-file systems (*.trf, *.lok) and the Hausbrandt correction table, from files the
// test writes.

#include "common/uklady_param.h"
#include "common/uklady_transform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dira {
namespace {

// 80-bit extended float, little-endian, as the correction files hold them.
void extended(double v, unsigned char* b) {
  std::memset(b, 0, 10);
  if (v == 0) return;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);  // v = m·2^e, 0.5 <= m < 1
  const auto mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(mant >> (8 * i));
  const int wykl = e - 1 + 16383;
  b[8] = static_cast<unsigned char>(wykl & 0xff);
  b[9] = static_cast<unsigned char>((wykl >> 8) | (v < 0 ? 0x80 : 0));
}

void zapisz_tkh(const std::filesystem::path& plik, const std::vector<TkorHausbrandta::punkt>& p,
                std::size_t obciecie = 0) {
  std::vector<unsigned char> b(8 + 40 * p.size());
  std::memcpy(b.data(), "TrfH", 4);
  const auto n = static_cast<std::uint32_t>(p.size());
  for (int i = 0; i < 4; ++i) b[4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(n >> (8 * i));
  for (std::size_t i = 0; i < p.size(); ++i) {
    extended(p[i].x0, &b[8 + 40 * i]);
    extended(p[i].y0, &b[18 + 40 * i]);
    extended(p[i].dx, &b[28 + 40 * i]);
    extended(p[i].dy, &b[38 + 40 * i]);
  }
  b.resize(b.size() - obciecie);
  std::ofstream(plik, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
}

// A *.trf text over the 2000 zone 6 projection; blocks given as their lines.
std::string trf(const std::string& elipsoida, const std::string& blok1, const std::string& blok2,
                const std::string& wysokosci = "") {
  return "Lokalny testowy  # caption\n" + elipsoida + "\n1e20\n18\n0.999923\n0\n6500000\n0\n\n" +
         blok1 + blok2 + wysokosci;
}
const std::string blok_zero = "1\n0\n0\n100\n200\n0\n";  // norm, pier, wtor (100, 200), no coefficients
const std::string blok_tozsamosc = "1\n0\n0\n0\n0\n2\n0\n0\n1\n0\n";

class uklady_param : public ::testing::Test {
 protected:
  test::temp_dir tmp;
};

TEST_F(uklady_param, trf_wymaga_20_wierszy_i_znanej_elipsoidy) {
  test::write_file(tmp / "a.trf", trf("WGS-84", blok_zero, blok_zero));
  const auto u = Ttransf_uklad_l::wczytaj_trf(tmp / "a.trf");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Caption(), "Lokalny testowy");
  EXPECT_EQ(u->uklad, rodzaj_ukladu::z_pliku);
  u->set_B_(52 * std::numbers::pi / 180);
  u->set_L(18.3 * std::numbers::pi / 180);
  EXPECT_DOUBLE_EQ(u->x(), 100);  // every point goes to the block's wtor
  EXPECT_DOUBLE_EQ(u->y(), 200);

  std::string krotki = trf("WGS-84", blok_zero, blok_zero);
  krotki.erase(krotki.rfind("0\n"));  // 19 lines
  test::write_file(tmp / "b.trf", krotki);
  EXPECT_FALSE(Ttransf_uklad_l::wczytaj_trf(tmp / "b.trf"));
  test::write_file(tmp / "c.trf", trf("WGS84", blok_zero, blok_zero));
  EXPECT_FALSE(Ttransf_uklad_l::wczytaj_trf(tmp / "c.trf"));
  EXPECT_FALSE(Ttransf_uklad_l::wczytaj_trf(tmp / "brak.trf"));
}

TEST_F(uklady_param, blok_tozsamosciowy_daje_uklad_bazowy_a_wielomian_wysokosci_dodaje_sie) {
  test::write_file(tmp / "t.trf", trf("WGS-84", blok_tozsamosc, blok_tozsamosc,
                                      "1\n0\n0\n1\n2.5\n"));  // constant height 2.5
  const auto u = Ttransf_uklad_l::wczytaj_trf(tmp / "t.trf");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->par_h.n, 1);
  Ttransf_m_ukladami t;
  t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u2000, 1);
  t.ustaw_uklad(strona_przeliczenia::cel, u.get());
  EXPECT_FALSE(t.z_popr_hausb());
  const TPoint_d_3D p{5800000, 6510000, 100};
  const auto w = t.przelicz(p);
  EXPECT_NEAR(w.p.x, p.x, 1e-6);
  EXPECT_NEAR(w.p.y, p.y, 1e-6);
  EXPECT_NEAR(w.p.z, 102.5, 1e-6);  // local height = ellipsoidal height + the polynomial
  u->set_x_(5800000);
  u->set_y_(6510000);
  u->set_z(100);
  EXPECT_NEAR(u->z(), 100, 1e-6);
  EXPECT_NEAR(u->h(), 97.5, 1e-6);  // the ellipsoidal side carries the height minus the polynomial
}

TEST_F(uklady_param, korekta_hausbrandta) {
  TkorHausbrandta jeden({{10, 20, 0.3, -0.4}});
  const TPoint_d p = jeden.korekta({10, 20}, false);
  EXPECT_NEAR(p.x, 10.3, 1e-12);
  EXPECT_NEAR(p.y, 19.6, 1e-12);
  EXPECT_NEAR(jeden.last_dl(), 0.5, 1e-12);
  const TPoint_d q = jeden.korekta({10, 20}, true);
  EXPECT_NEAR(q.x, 9.7, 1e-12);
  TkorHausbrandta dwa({{0, 0, 0.2, 0}, {10, 0, 0.4, 0.2}});
  const TPoint_d m = dwa.korekta({5, 0}, false);
  EXPECT_NEAR(m.x, 5.3, 1e-12);
  EXPECT_NEAR(m.y, 0.1, 1e-12);
  TkorHausbrandta pusty;
  EXPECT_DOUBLE_EQ(pusty.korekta({1, 2}, false).x, 1);
  EXPECT_EQ(pusty.last_dl(), brak_wartosci);
}

TEST_F(uklady_param, plik_korekty_tkh) {
  const std::vector<TkorHausbrandta::punkt> p = {{5800000.125, 6500000.5, 0.012, -0.034},
                                                 {5801000, 6501000, -0.5, 0.25}};
  zapisz_tkh(tmp / "k.tkh", p);
  const auto k = TkorHausbrandta::wczytaj(tmp / "k.tkh");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->count_k(), 2);
  auto kopia = *k;
  const TPoint_d w = kopia.korekta({5800000.125, 6500000.5}, false);
  EXPECT_NEAR(w.x - 5800000.125, 0.012, 1e-6);
  EXPECT_NEAR(w.y - 6500000.5, -0.034, 1e-6);

  zapisz_tkh(tmp / "krotki.tkh", p, 1);  // 87 bytes
  EXPECT_FALSE(TkorHausbrandta::wczytaj(tmp / "krotki.tkh"));
  zapisz_tkh(tmp / "jeden.tkh", {p[0]});  // 48 bytes: below the minimum
  EXPECT_FALSE(TkorHausbrandta::wczytaj(tmp / "jeden.tkh"));
  test::write_file(tmp / "zly.tkh", std::string(88, 'x'));
  EXPECT_FALSE(TkorHausbrandta::wczytaj(tmp / "zly.tkh"));
}

TEST_F(uklady_param, trf_z_korekta_obok) {
  test::write_file(tmp / "h.trf", trf("WGS-84", blok_tozsamosc, blok_tozsamosc));
  zapisz_tkh(tmp / "h.trf.tkh", {{5800000, 6510000, 0.1, 0}, {5800000, 6510000, 0.1, 0}});
  const auto u = Ttransf_uklad_l::wczytaj_trf(tmp / "h.trf");
  ASSERT_TRUE(u && u->korH());
  Ttransf_m_ukladami t;
  t.ustaw_uklad(strona_przeliczenia::zrodlo, rodzaj_ukladu::u2000, 1);
  t.ustaw_uklad(strona_przeliczenia::cel, u.get());
  EXPECT_TRUE(t.z_popr_hausb());
}

std::string lok(int strefa, int d, int dodatkowe_wiersze) {
  std::ostringstream o;
  o << "Lokalny 65\n" << strefa << "\n" << d << "\n5999000 3501000\n5999010 3501020\n1\n";
  o << "0 0\n1 0\n";  // forward: d + 1 = 2 coefficients
  o << "1\n0 0\n1 0\n";
  for (int i = 0; i < dodatkowe_wiersze; ++i) o << "0 0\n";
  return o.str();
}

TEST_F(uklady_param, lok_strefy_3) {
  test::write_file(tmp / "a.lok", lok(3, 1, 0));  // 11 lines
  const auto u = Ttransf_uklad_l::wczytaj_lok(tmp / "a.lok");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Empiryczny_65_Strefa(), 3);
  EXPECT_TRUE(u->quasi_stereo());
  std::string krotki = lok(3, 1, 0);
  krotki.erase(krotki.rfind("0 0\n"));  // 10 lines
  test::write_file(tmp / "b.lok", krotki);
  EXPECT_FALSE(Ttransf_uklad_l::wczytaj_lok(tmp / "b.lok"));
  test::write_file(tmp / "c.lok", lok(6, 1, 0));
  EXPECT_FALSE(Ttransf_uklad_l::wczytaj_lok(tmp / "c.lok"));
}

TEST_F(uklady_param, rejestr_grupuje_warianty_1965) {
  test::write_file(tmp / "a.lok", lok(3, 1, 0));
  test::write_file(tmp / "b.trf", trf("WGS-84", blok_zero, blok_zero));
  test::write_file(tmp / "zly.trf", "tylko podpis\n");
  const rejestr_ukladow_l r = wczytaj_uklady_l(tmp.path());
  ASSERT_EQ(r.lista(0).size(), 1u);
  EXPECT_EQ(r.lista(0)[0].Caption, "Lokalny testowy");
  ASSERT_EQ(r.lista(3).size(), 2u);
  EXPECT_EQ(r.lista(3)[0].Caption, "---");
  EXPECT_EQ(r.lista(3)[0].uklad, nullptr);
  EXPECT_EQ(r.lista(3)[1].Caption, "Lokalny 65");
  EXPECT_TRUE(r.lista(1).empty());
  EXPECT_TRUE(wczytaj_uklady_l(tmp / "nie_ma").lista(0).empty());
}

}  // namespace
}  // namespace dira
