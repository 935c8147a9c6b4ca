// The changes report of boundary points over two states of the county project: B is A's copy
// with known edits (moves of 0.004, 0.006 and 5 m, a point renumbered, one removed, one added,
// one moved with an earlier version start, one whose survey point in B gives it another
// accuracy code). Which points get a row with the only-changes option, as a table; the shifts
// against hand-computed values; every row's coordinates and shift as a script of its own reads
// both files; the same project in both states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "reports/zmiany_punktow.h"
#include "support/test_support.h"
#include "powiat_testowy.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

using test::wyjscie;

std::string f3(const kit::mem::table& t, const char* k) {
  if (t.is_null(k)) return "";
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", t.as_float(k));
  return b;
}

class ZmianyPunktow : public test::dwa_stany_powiatu {
 protected:
  struct punkt {
    int64_t id = 0;
    std::string nr;
  };

  void SetUp() override {
    test::dwa_stany_powiatu::SetUp();
    if (IsSkipped()) return;
    const auto t = m_a->execute_list(
        "select ID, jsonget(Attr,'idPunktu') from Obj where Typ='EGB_PunktGraniczny' and X is not null order by ID");
    ASSERT_TRUE(t);
    for (const auto& r : t->rows) p.push_back({std::get<int64_t>(r[0]), var_txt(r[1])});
    ASSERT_GE(p.size(), 8u);
  }
  void attr(int64_t id, const std::string& sciezka, const std::string& v) {
    ASSERT_TRUE(m_b->execute("update Obj set Attr=json_set(Attr,?,?) where ID=?", {sciezka, v, id}));
  }
  void przesun(int64_t id, double dx, double dy) {
    auto r = m_b->retrieve("Obj", id);
    ASSERT_TRUE(r);
    auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
    ASSERT_GE(x.size(), 3u);
    x[2] += dx;
    y[2] += dy;
    ustaw_tablice_obj(*r, "X", x);
    ustaw_tablice_obj(*r, "Y", y);
    ASSERT_TRUE(m_b->update("Obj", *r, "X,Y"));
  }

  /// B's edits, point by point in A's order:
  ///  0 x + 0.004   1 x + 0.006   2 (+3, +4)   3 renumbered   (each with a new version)
  ///  4 removed   5 copied as a new point "P.123"   6 x + 1 with an earlier version start
  ///  7 unmoved, a new version and B's own survey point of its number with another accuracy.
  void edytuj_b() {
    const std::string nowa = "2024-02-01T12:00:00";
    przesun(p[0].id, 0.004, 0);
    przesun(p[1].id, 0.006, 0);
    przesun(p[2].id, 3, 4);
    attr(p[3].id, "$.idPunktu", p[3].nr + "A");
    for (int i : {0, 1, 2, 3, 7}) attr(p[i].id, "$.startWersjaObiekt", nowa);
    ASSERT_TRUE(m_b->execute("delete from Obj where ID=?", {p[4].id}));
    ASSERT_TRUE(m_b->execute("insert into Obj(Typ,GML_Id,Attr,X,Y) select Typ, GML_Id||'x', "
                             "json_set(Attr,'$.idPunktu','P.123','$.startWersjaObiekt',?), X, Y from Obj where ID=?",
                             {nowa, p[5].id}));
    przesun(p[6].id, 1, 0);
    attr(p[6].id, "$.startWersjaObiekt", "1990-01-01T00:00:00");
    kontekst ka;
    ka.Database = m_a.get();
    const auto a7 = kol_json(*m_a->retrieve("Obj", p[7].id), "Attr");
    isd_a7 = pkt_isd(ka, wsk(a7));
    isd_b7 = isd_a7 == "2" ? "1" : "2";
    auto sp = m_b->new_record("Obj");
    sp["Typ"] = std::string("Punkty");
    sp["Attr"] = R"({"Numer":")" + p[7].nr + R"(","ISD":")" + isd_b7 + R"("})";
    ASSERT_GT(m_b->add("Obj", sp), 0);
  }

  std::vector<punkt> p;
  std::string isd_a7, isd_b7;
  kontekst k;
  kit::mem::table trap;
};

TEST_F(ZmianyPunktow, WhichPointsAreListedAndTheirShifts) {
  edytuj_b();
  // A is the open project: B's codes come from B's survey points all the same.
  k.Database = m_a.get();
  ASSERT_TRUE(raport_zmian_pkt(k, *m_a, *m_b, true, trap));
  struct wiersz {
    std::string nr_dot, nr, dx, dy, dl, idd, isd_dot, isd;
  };
  std::map<std::string, wiersz> w;
  std::vector<std::string> sort;
  for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next()) {
    w[trap.as_text("nr_dot") + "|" + trap.as_text("nr")] = {trap.as_text("nr_dot"), trap.as_text("nr"),
                                                             f3(trap, "dx"),         f3(trap, "dy"),
                                                             f3(trap, "dl"),         trap.as_text("idd"),
                                                             trap.as_text("isd_dot"), trap.as_text("isd")};
    sort.push_back(trap.as_text("sort"));
  }
  const struct {
    const char* opis;
    std::string klucz;
    bool jest;
    std::string dx, dy, dl;
  } przypadki[] = {
      {"moved 0.004: within the tolerance", p[0].nr + "|" + p[0].nr, false, "", "", ""},
      {"moved 0.006", p[1].nr + "|" + p[1].nr, true, "0.006", "0.000", "0.006"},
      {"moved (3, 4)", p[2].nr + "|" + p[2].nr, true, "3.000", "4.000", "5.000"},
      {"renumbered, not moved", p[3].nr + "|" + p[3].nr + "A", true, "0.000", "0.000", "0.000"},
      {"removed: the old side only", p[4].nr + "|", true, "", "", ""},
      {"new: the new side only", "|P.123", true, "", "", ""},
      {"an earlier version start", p[6].nr + "|" + p[6].nr, false, "", "", ""},
      {"another accuracy in B's survey point", p[7].nr + "|" + p[7].nr, true, "0.000", "0.000", "0.000"},
      {"unchanged", p[8 % p.size()].nr + "|" + p[8 % p.size()].nr, false, "", "", ""},
  };
  for (const auto& c : przypadki) {
    ASSERT_EQ(w.contains(c.klucz), c.jest) << c.opis;
    if (!c.jest) continue;
    EXPECT_EQ(w[c.klucz].dx, c.dx) << c.opis;
    EXPECT_EQ(w[c.klucz].dy, c.dy) << c.opis;
    EXPECT_EQ(w[c.klucz].dl, c.dl) << c.opis;
  }
  EXPECT_EQ(w.size(), 6u);
  EXPECT_EQ(w["|P.123"].idd, "123") << "the number without its prefix";
  EXPECT_EQ(w[p[7].nr + "|" + p[7].nr].isd_dot, isd_a7);
  EXPECT_EQ(w[p[7].nr + "|" + p[7].nr].isd, isd_b7);
  EXPECT_TRUE(std::is_sorted(sort.begin(), sort.end())) << "in the order of the numbers";
  EXPECT_EQ(std::count(sort.begin(), sort.end(), std::string()), 0) << "the removed point sorts by its old number";
}

TEST_F(ZmianyPunktow, EveryRowAsAReadingOfBothFiles) {
  if (wyjscie("command -v python3").empty()) GTEST_SKIP() << "python3 is not installed";
  edytuj_b();
  m_b.reset();
  m_a.reset();
  std::multiset<std::string> oczekiwane;
  std::istringstream in(wyjscie("python3 '" + std::string(DIRA_SOURCE_DIR) + "/tests/reports/dane/zmiany_punktow.py' '" +
                                (dir / "A.kk5").string() + "' '" + (dir / "B.kk5").string() + "'"));
  for (std::string l; std::getline(in, l);) oczekiwane.insert(l);
  ASSERT_GT(oczekiwane.size(), 100u);
  auto a = otworz(dir / "A.kk5");
  auto b = otworz(dir / "B.kk5");
  k.Database = a.get();
  ASSERT_TRUE(raport_zmian_pkt(k, *a, *b, false, trap));
  std::multiset<std::string> wiersze;
  for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next()) {
    std::string l = trap.as_text("nr_dot") + ";" + trap.as_text("nr");
    for (const char* c : {"x_dot", "y_dot", "x", "y", "dx", "dy", "dl"}) l += ";" + f3(trap, c);
    wiersze.insert(l);
  }
  EXPECT_EQ(wiersze, oczekiwane);
}

TEST_F(ZmianyPunktow, TheSameProjectInBothStates) {
  k.Database = m_a.get();
  ASSERT_TRUE(raport_zmian_pkt(k, *m_a, *m_a, true, trap));
  EXPECT_EQ(trap.record_count(), 0) << "only changes: none";
  ASSERT_TRUE(raport_zmian_pkt(k, *m_a, *m_a, false, trap));
  const auto n = m_a->execute_list("select count(*) from Obj where Typ='EGB_PunktGraniczny'");
  ASSERT_TRUE(n);
  EXPECT_EQ(trap.record_count(), std::get<int64_t>(n->rows[0][0]));
  for (trap.first(); !trap.eof() && trap.record_count() > 0; trap.next()) {
    EXPECT_EQ(trap.as_text("nr"), trap.as_text("nr_dot"));
    if (!trap.is_null("x")) EXPECT_EQ(f3(trap, "dl"), "0.000") << trap.as_text("nr");
  }
}

}  // namespace
