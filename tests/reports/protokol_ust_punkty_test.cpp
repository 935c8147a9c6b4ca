// Neighbour pairs from a list of boundary points: every two parcels with a vertex at a listed
// point, the lower parcel number the main parcel, the sketch and operat numbers of every point
// of a pair merged into it and its main parcel's row.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "../model/helpers/maly_projekt.h"
#include "kit/gis/layer.h"
#include "model/geometria_obj.h"
#include "reports/protokol_ust.h"

namespace {

using namespace dira;

class ProtokolPunkty : public test::maly_projekt {
 protected:
  /// A parcel "P.1.<nr>" whose ring runs through the map points (easting, northing).
  int64_t dzialka(const std::string& nr, const std::vector<std::pair<double, double>>& ring) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = R"({"idDzialki":"P.1.)" + nr + R"("})";
    std::vector<double> xs{1e20, 1}, ys{1e20, 1};
    for (const auto& [e, n] : ring) {
      xs.push_back(n);
      ys.push_back(e);
    }
    xs.push_back(ring.front().second);
    ys.push_back(ring.front().first);
    ustaw_tablice_obj(r, "X", xs);
    ustaw_tablice_obj(r, "Y", ys);
    const int64_t id = m_db->add("Obj", r);
    m_nr[id] = nr;
    return id;
  }
  void punkt_graniczny(const std::string& idd, double e, double n) {
    const int64_t id = punkt("EGB_PunktGraniczny", n, e);
    auto r = wiersz("Obj", id);
    r["Attr"] = R"({"idPunktu":")" + idd + R"("})";
    ASSERT_TRUE(m_db->update("Obj", r, "Attr"));
  }
  /// The stored list in its flat form (idd1, d1, nr1, idd2 ...).
  void lista(const std::vector<punkt_protokolu>& punkty) {
    std::string json = "{";
    for (size_t i = 0; i < punkty.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      json += (i ? "," : "") + std::string(R"("idd)") + n + R"(":")" + punkty[i].idd + R"(","d)" + n + R"(":")" +
              punkty[i].d + R"(","nr)" + n + R"(":")" + punkty[i].nr + R"(")";
    }
    auto r = m_db->new_record("Opcje");
    r["Nazwa"] = std::string(nazwa_listy_punktow_prot_ust);
    r["Opc"] = json + "}";
    ASSERT_GT(m_db->add("Opcje", r), 0);
  }
  wynik_prot_ust uruchom() {
    kit::gis::vector_layer l;
    dodaj_pola_warstwy(l);
    auto c = m_db->fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    for (auto r = m_db->new_record("Obj"); c.fill_one(r);) wczytaj_shp(r, l, false);
    opcje_prot_ust o;
    o.zakres = 5;
    o.druk_dok_wla = false;
    return protokol_ust_granic(m_k, m_s, o, {.dzialki = &l});
  }
  /// "main-neighbour" of every pair row.
  std::multiset<std::string> pary() {
    std::multiset<std::string> out;
    for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next())
      out.insert(m_nr[m_s.trap.as_int("glowna")] + "-" + m_nr[m_s.trap.as_int("id")]);
    return out;
  }
  bool znajdz(kit::mem::table& t, int64_t id) { return t.locate("id", {kit::value{id}}); }

  std::map<int64_t, std::string> m_nr;
  stan_raportu m_s;
};

TEST_F(ProtokolPunkty, ThreeParcelsAtAPointPairUpAndMergeTheSecondPointsNumbers) {
  // Laid out in the map's search order C, B, A: the main parcels still go by number.
  const int64_t c = dzialka("3", {{990, 990}, {1010, 990}, {1010, 1000}, {1000, 1000}, {990, 1000}});
  const int64_t b = dzialka("2", {{1000, 1000}, {1010, 1000}, {1010, 1010}, {1000, 1010}});
  const int64_t a = dzialka("1", {{990, 1000}, {1000, 1000}, {1000, 1010}, {990, 1010}});
  punkt_graniczny("O", 1000, 1000);
  punkt_graniczny("N", 1000, 1010);
  punkt_graniczny("POZA", 1050, 1050);
  auto p = m_db->new_record("Obj");
  p["Typ"] = std::string("Punkty");
  p["Attr"] = std::string(R"({"Numer":"O","Operat":"P.1.2024.1, P.1.2024.2,P.1.2024.1"})");
  ASSERT_GT(m_db->add("Obj", p), 0);
  lista({{"O", "2024-05-01", "12"}, {"N", "2024-06-01", "2"}, {"POZA", "", "7"}, {"BRAK", "", "8"}});
  ASSERT_EQ(uruchom().stan, stan_prot_ust::ok);
  EXPECT_EQ(pary(), (std::multiset<std::string>{"1-2", "1-3", "2-3"}));
  // A is the main parcel of two new pairs, B of one.
  EXPECT_EQ(m_s.trap2.record_count(), 3);
  ASSERT_TRUE(znajdz(m_s.trap, b));
  EXPECT_EQ(m_s.trap.as_int("glowna"), a);
  EXPECT_EQ(m_s.trap.as_text("nr_szkicu"), "12, 2, ");
  EXPECT_EQ(m_s.trap.as_text("operat"), "P.1.2024.1, P.1.2024.2, ");
  EXPECT_EQ(m_s.trap.as_text("data"), "2024-05-01");
  ASSERT_TRUE(znajdz(m_s.trap2, a));
  EXPECT_EQ(m_s.trap2.as_text("nr_szkicu"), "12, 2, ");
  EXPECT_EQ(m_s.trap2.as_text("nr_dz"), "1");
  m_s.trap.set_filter("glowna=" + std::to_string(b));
  m_s.trap.set_filtered(true);
  ASSERT_EQ(m_s.trap.record_count(), 1);
  EXPECT_EQ(m_s.trap.as_int("id"), c);
  EXPECT_EQ(m_s.trap.as_text("nr_szkicu"), "12, ");
}

TEST_F(ProtokolPunkty, TenParcelsAtAPointGiveEveryPair) {
  for (int i = 0; i < 10; ++i) {
    const double a1 = 2 * std::numbers::pi * i / 10, a2 = 2 * std::numbers::pi * (i + 1) / 10;
    dzialka(std::to_string(i + 1), {{100, 100}, {100 + 20 * std::cos(a1), 100 + 20 * std::sin(a1)},
                                    {100 + 20 * std::cos(a2), 100 + 20 * std::sin(a2)}});
  }
  punkt_graniczny("S", 100, 100);
  lista({{"S", "", ""}});
  ASSERT_EQ(uruchom().stan, stan_prot_ust::ok);
  EXPECT_EQ(m_s.trap.record_count(), 45);
  std::set<std::pair<int64_t, int64_t>> rozne;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    const int64_t g = m_s.trap.as_int("glowna"), n = m_s.trap.as_int("id");
    EXPECT_LT(std::stoi(m_nr[g]), std::stoi(m_nr[n])) << "the lower number is the main parcel";
    rozne.insert({g, n});
  }
  EXPECT_EQ(rozne.size(), 45u);
}

TEST_F(ProtokolPunkty, NoListGivesNoPairs) {
  dzialka("1", {{0, 0}, {1, 0}, {1, 1}});
  const wynik_prot_ust w = uruchom();
  EXPECT_EQ(w.stan, stan_prot_ust::ok);
  EXPECT_TRUE(w.brak_par);
}

}  // namespace
