// The merger lists from a merge file: its sections and lines as Python's configparser reads the
// file (the peer of the format), then the description window's own example over a project
// holding its old parcels - two groups, the first with 129 and 130 on the left and 135 and 136
// on the right, 0.9000 on both sides' sums; an old parcel known only to the archive; an
// identifier found nowhere keeping the land register of the last one found; the numbering of
// one list per merger and of the combined list; a vanished file said.
#include <gtest/gtest.h>

#include <QProcess>

#include "common/json_attr.h"
#include "model/archiwum.h"
#include "reports/wzde_laczenie.h"
#include "support/test_support.h"
#include "wzde_projekt.h"

namespace {

using namespace dira;

std::string przyklad() {
  std::string t;
  const auto& l = opis_pliku_laczenia();
  // The lines after "Przykład:".
  for (size_t i = 6; i < l.size(); ++i) t += l[i] + "\r\n";
  return t;
}

TEST(WzdeLaczeniePlik, SectionsAndLinesAsConfigparserReadsThem) {
  dira::test::temp_dir dir;
  const std::string tekst = przyklad() + "\n; a remark\n[123456_5.0001.140]\n\n[x;y]\n141 = 100 ; R;;;100\n";
  dira::test::write_file(dir / "l.txt", tekst);
  dira::test::write_file(dir / "l.py",
                         "import configparser,sys\n"
                         "c=configparser.ConfigParser(delimiters=('=',),comment_prefixes=(';','#'),interpolation=None)\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1],encoding='utf-8')\n"
                         "for s in c.sections():\n"
                         "  print('['+s+']')\n"
                         "  for k,v in c.items(s): print(k+'='+v)\n");
  QProcess p;
  p.start("python3", {QString::fromStdString((dir / "l.py").string()), QString::fromStdString((dir / "l.txt").string())});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::string nasze;
  for (const auto& s : sekcje_pliku_laczenia(tekst)) {
    nasze += "[" + s.nazwa + "]\n";
    for (const auto& [k, v] : s.linie) nasze += k + "=" + v + "\n";
  }
  EXPECT_EQ(nasze, p.readAllStandardOutput().toStdString());
}

class WzdeLaczenie : public dira::test::wzde_projekt {
 protected:
  void SetUp() override {
    wzde_projekt::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The example's old parcels 129 .. 132 of precinct 123456_5.0001.
    auto d = [&](const std::string& nr, const std::string& pew, const std::string& klasy) {
      auto r = m_db->new_record("Obj");
      r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
      r["GML_Id"] = gml("x" + nr);
      r["Attr"] = R"({"idDzialki":"123456_5.0001.)" + nr + R"(","poleEwidencyjne":")" + pew +
                  R"(","poleEwidencyjne#uom":"ha","dokladnoscReprezentacjiPola":"1","numerKW":"KW/)" + nr + R"(")" +
                  klasy + "}";
      prostokat(r, 1000, 1010, 0, 10);
      return m_db->add("Obj", r);
    };
    d("129", "0.5000", R"(,"OFU_1":"R","OZK_1":"IIIa","powierzchnia_1":"0.3000","powierzchnia#uom_1":"ha","OFU_2":"Ł","OZK_2":"IV","powierzchnia_2":"0.2000","powierzchnia#uom_2":"ha")");
    d("130", "0.4000", R"(,"OFU_1":"R","OZK_1":"I","powierzchnia_1":"0.4000","powierzchnia#uom_1":"ha")");
    d("131", "0.3000", R"(,"OFU_1":"S","OZK_1":"IIIa","powierzchnia_1":"0.3000","powierzchnia#uom_1":"ha")");
    // 132 only in the archive: divided away earlier.
    const int64_t id = d("132", "0.1000", R"(,"OFU_1":"Ps","OZK_1":"V","powierzchnia_1":"0.1000","powierzchnia#uom_1":"ha")");
    auto r = *m_db->retrieve("Obj", id);
    auto a = kol_json(r, "Attr");
    a->root().set_text("startWersjaObiekt", "2020-01-01T08:00:00");
    r["Attr"] = a->write();
    ASSERT_TRUE(m_db->update("Obj", r));
    ASSERT_TRUE(archiwizuj_obj(*m_db, kodek_obj(true), r, 0, tryb_archiwum::usuniecie, "2024-03-01T10:00:00"));
    ASSERT_TRUE(m_db->remove("Obj", id));
    dira::test::write_file(m_dir / "laczenie.txt", przyklad());
  }
  struct wiersz {
    int64_t id;
    std::string lp, idd, pew, ofu, kl_pew, nr_dz, pew2, ofu2, kl_pew2, kw;
    bool operator==(const wiersz&) const = default;
  };
  static std::vector<wiersz> wiersze(kit::mem::table& t2) {
    std::vector<wiersz> out;
    for (t2.first(); !t2.eof(); t2.next())
      out.push_back({t2.as_int("id"), t2.as_text("lp"), t2.as_text("idd"), t2.as_text("pew"), t2.as_text("ofu"),
                     t2.as_text("kl_pew"), t2.as_text("nr_dz"), t2.as_text("pew2"), t2.as_text("ofu2"),
                     t2.as_text("kl_pew2"), t2.as_text("kw")});
    return out;
  }
};

TEST_F(WzdeLaczenie, TheDescriptionsExampleGivesTwoGroupsThatAddUp) {
  stan_raportu s;
  definiuj_tabele_laczenia(s);
  const auto n = wczytaj_plik_laczenia(m_k, m_dir / "laczenie.txt", s);
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(*n, 2);
  std::vector<std::string> idd;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) idd.push_back(s.trap.as_text("idd") + " " + s.trap.as_text("pew"));
  EXPECT_EQ(idd, (std::vector<std::string>{"135 0.5000", "137 0.5000"}));
  numeruj_lp(s, 1);
  const std::string p = "123456_5.0001.";
  const std::vector<wiersz> oczekiwane{
      {1, "1", p + "129", "0.5000", "R", "0.3000", "135", "0.5000", "R", "0.3000", "KW/130"},
      {1, "", "", "", "Ł", "0.2000", "", "", "R", "0.2000", ""},
      {1, "", p + "130", "0.4000", "R", "0.4000", "136", "0.4000", "R", "0.2000", "KW/130"},
      {1, "", "", "", "", "", "", "", "R", "0.2000", ""},
      {2, "2", p + "130", "0.4000", "R", "0.4000", "137", "0.5000", "S", "0.3000", "KW/132"},
      {2, "", p + "131", "0.3000", "S", "0.3000", "", "", "R", "0.2000", ""},
      {2, "", p + "132", "0.1000", "Ps", "0.1000", "", "", "", "", ""},
  };
  EXPECT_EQ(wiersze(s.trap2), oczekiwane);
  // The sums on each group's last row.
  s.trap2.set_filter("id=1");
  s.trap2.set_filtered(true);
  ASSERT_TRUE(s.trap2.last());
  EXPECT_EQ(s.trap2.as_text("suma_pew2"), "0.9000");
  EXPECT_EQ(s.trap2.as_text("suma_kl_pew2"), "0.9000");
  EXPECT_EQ(s.trap2.as_text("suma_pew"), "0.9000");
  EXPECT_EQ(s.trap2.as_text("suma_kl_pew"), "0.9000");
  s.trap2.set_filter("id=2");
  ASSERT_TRUE(s.trap2.last());
  EXPECT_EQ(s.trap2.as_text("suma_pew"), "0.8000");
  EXPECT_EQ(s.trap2.as_text("suma_pew2"), "0.5000");
  s.trap2.set_filtered(false);

  // One list per merger: each numbered 1; the atlas keeps each under every parcel it names.
  numeruj_lp(s, 0);
  std::vector<std::string> lp;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
    if (!s.trap2.as_text("lp").empty()) lp.push_back(s.trap2.as_text("lp"));
  EXPECT_EQ(lp, (std::vector<std::string>{"1", "1"}));
  kit::report::prepared_document suma;
  int przygotowan = 0;
  EXPECT_EQ(drukuj_wykazy_laczenia(s, 0, [&](kit::report::prepared_document&) { return ++przygotowan > 0; }, suma), 2);
  EXPECT_EQ(przygotowan, 2);
  std::vector<std::string> atlas;
  for (s.tatlas.first(); !s.tatlas.eof(); s.tatlas.next()) atlas.push_back(s.tatlas.as_text("idd"));
  std::sort(atlas.begin(), atlas.end());
  EXPECT_EQ(atlas, (std::vector<std::string>{p + "129", p + "130", p + "130", p + "131", p + "132", "135", "136", "137"}));
}

TEST_F(WzdeLaczenie, AnUnknownParcelKeepsTheRegisterOfTheLastOneFound) {
  dira::test::write_file(m_dir / "l2.txt", "[123456_5.0001.129;123456_5.0001.999]\n140=9000;R;;IIIa;9000\n");
  stan_raportu s;
  definiuj_tabele_laczenia(s);
  ASSERT_TRUE(wczytaj_plik_laczenia(m_k, m_dir / "l2.txt", s));
  ASSERT_TRUE(s.trap2.first());
  EXPECT_EQ(s.trap2.as_text("kw"), "KW/129");
  EXPECT_EQ(s.trap2.as_text("nr_dz"), "140");

  const auto brak = wczytaj_plik_laczenia(m_k, m_dir / "brak.txt", s);
  ASSERT_FALSE(brak);
  EXPECT_EQ(brak.error(), "Brak pliku z danymi dla stanu nowego: " + (m_dir / "brak.txt").string());
}

}  // namespace
