// The merger lists from a merge file: its sections and lines as Python's configparser reads the
// file (the peer of the format), then the description window's own example over a project
// holding its old parcels - two groups, the first with 129 and 130 on the left and 135 and 136
// on the right, 0.9000 on both sides' sums; an old parcel known only to the archive; an
// identifier found nowhere keeping the land register of the last one found; the numbering of
// one list per merger and of the combined list; a vanished file said. Then the mergers found
// in the archive: the project's own merger of 2 and 3 into 4 with the recorded areas, where an
// old parcel is matched by what it misses (9.9 m2 yes, 10 m2 no; a small one to one current
// parcel only), and the settled areas against PROJ's areal scale and shapely's areas.
#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/archiwum.h"
#include "reports/wzde_laczenie.h"
#include "analizy_wspolne.h"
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

class WzdeLaczenieArchiwum : public dira::test::wzde_projekt {
 protected:
  void SetUp() override {
    wzde_projekt::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    m_mapa = std::make_unique<dira::test::mapa_z_projektu>(*m_db);
    m_k.mapa = m_mapa.get();
  }
  struct wiersz {
    std::string idd, pew, ofu, ozk, kl_pew, nr_dz, pew2, ofu2, ozk2, kl_pew2, kw;
    bool operator==(const wiersz&) const = default;
  };
  static std::vector<wiersz> wiersze(kit::mem::table& t2) {
    std::vector<wiersz> out;
    for (t2.first(); !t2.eof(); t2.next())
      out.push_back({t2.as_text("idd"), t2.as_text("pew"), t2.as_text("ofu"), t2.as_text("ozk"), t2.as_text("kl_pew"),
                     t2.as_text("nr_dz"), t2.as_text("pew2"), t2.as_text("ofu2"), t2.as_text("ozk2"),
                     t2.as_text("kl_pew2"), t2.as_text("kw")});
    return out;
  }
  static std::string ostatni(kit::mem::table& t2, const char* pole) {
    return t2.last() ? t2.as_text(pole) : std::string();
  }
  std::vector<std::string> nowe(stan_raportu& s) {
    std::vector<std::string> out;
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) out.push_back(s.trap.as_text("idd").substr(std::string(prefiks).size()));
    return out;
  }
  /// The ended parcels' archive copies get another precision of their area.
  void dokladnosc_archiwum(const std::map<std::string, std::string>& dzp) {
    for (auto& r : obj_lista(m_db.get(), "(typ=?)", {std::string("EGB_DzialkaEwidencyjna")}, "*", "ArchObj")) {
      auto a = kol_json(r, "Attr");
      const std::string nr = kit::json::text_of(a->root().find("idDzialki")).substr(std::string(prefiks).size());
      if (!dzp.contains(nr)) continue;
      a->root().set_text("dokladnoscReprezentacjiPola", dzp.at(nr));
      r["Attr"] = a->write();
      ASSERT_TRUE(m_db->update("ArchObj", r));
    }
  }
  std::unique_ptr<dira::test::mapa_z_projektu> m_mapa;
};

TEST_F(WzdeLaczenieArchiwum, TheRecordedMergerIsListedAndNothingIsWritten) {
  const int64_t obj = ile("EGB_DzialkaEwidencyjna");
  const auto arch = m_db->execute_list("select count(*) from archobj");
  stan_raportu s;
  definiuj_tabele_laczenia(s);
  const auto n = zbierz_polaczone(m_k, s, {});
  ASSERT_TRUE(n) << n.error();
  // 1, divided into 1/1 and 1/2, lies within neither.
  EXPECT_EQ(*n, 1);
  EXPECT_EQ(nowe(s), std::vector<std::string>{"4"});
  const std::string p = prefiks;
  const std::vector<wiersz> oczekiwane{
      {p + "2", "0.5000", "R", "IVa", "0.5000", "4", "1.0000", "R", "IVa", "0.5000", "KW/2"},
      {p + "3", "0.5000", "Ps", "IV", "0.5000", "", "", "Ps", "IV", "0.5000", ""},
  };
  EXPECT_EQ(wiersze(s.trap2), oczekiwane);
  for (const char* pole : {"suma_pew", "suma_kl_pew", "suma_pew2", "suma_kl_pew2"}) {
    SCOPED_TRACE(pole);
    EXPECT_EQ(ostatni(s.trap2, pole), "1.0000");
  }
  // Nothing copied into the project, nothing left behind.
  EXPECT_EQ(ile("EGB_DzialkaEwidencyjna"), obj);
  EXPECT_EQ(ile("_dz_us_"), 0);
  EXPECT_EQ(m_db->execute_list("select count(*) from archobj")->rows, arch->rows);

  // The sums go to the are only when every old parcel is determined to ares and the areas
  // are the recorded ones.
  const struct {
    std::string dzp2, dzp3;
    const char* suma;
  } tabela[] = {{"2", "2", "1.00"}, {"2", "1", "1.0000"}};
  for (const auto& c : tabela) {
    SCOPED_TRACE(c.dzp2 + c.dzp3);
    dokladnosc_archiwum({{"2", c.dzp2}, {"3", c.dzp3}});
    definiuj_tabele_laczenia(s);
    ASSERT_TRUE(zbierz_polaczone(m_k, s, {}));
    EXPECT_EQ(ostatni(s.trap2, "suma_pew"), c.suma);
    EXPECT_EQ(ostatni(s.trap2, "suma_kl_pew2"), c.suma);
  }
}

TEST_F(WzdeLaczenieArchiwum, AnOldParcelIsMatchedByWhatItMisses) {
  const std::string dawno = "2020-01-01T08:00:00", kiedy = "2024-06-01T10:00:00";
  // Per case two ended parcels side by side (80 m by 62.5 m, 5000 m2 each) and one current
  // parcel over both but for a strip of the first along its west side.
  const struct {
    const char* nr;
    double pas;  ///< the strip's width [m]; by 80 m long
    bool listed;
  } tabela[] = {{"20", 0.12375, true}, {"21", 0.125, false}};
  double a = 1000;
  for (const auto& c : tabela) {
    const std::string nr = c.nr;
    dzialka(nr + "a", a, a + 80, 0, 62.5, "0.5000", {{"R", "V", "0.5000"}}, dawno);
    dzialka(nr + "b", a, a + 80, 62.5, 125, "0.5000", {{"R", "V", "0.5000"}}, dawno);
    usun(nr + "a", kiedy);
    usun(nr + "b", kiedy);
    dzialka(nr, a, a + 80, c.pas, 125, "0.9990", {{"R", "V", "0.9990"}}, kiedy, 4);
    a += 200;
  }
  // An 8 m2 ended parcel 5 m2 in 30 and 3 m2 in 31, each of which holds another ended parcel.
  dzialka("30a", 2000, 2010, 0, 10, "0.0100", {{"R", "V", "0.0100"}}, dawno);
  dzialka("31a", 2000, 2010, 20, 30, "0.0100", {{"R", "V", "0.0100"}}, dawno);
  dzialka("32", 2010, 2012, 8.75, 12.75, "0.0008", {{"R", "V", "0.0008"}}, dawno);
  for (const char* nr : {"30a", "31a", "32"}) usun(nr, kiedy);
  dzialka("30", 2000, 2020, 0, 11.25, "0.0225", {{"R", "V", "0.0225"}}, kiedy, 4);
  dzialka("31", 2000, 2020, 11.25, 30, "0.0375", {{"R", "V", "0.0375"}}, kiedy, 4);

  stan_raportu s;
  definiuj_tabele_laczenia(s);
  ASSERT_TRUE(zbierz_polaczone(m_k, s, {}));
  EXPECT_EQ(nowe(s), (std::vector<std::string>{"4", "20", "30"}));
  std::map<std::string, std::vector<std::string>> lewe;
  std::set<int64_t> w_trap;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) w_trap.insert(s.trap.as_int("id"));
  std::map<int64_t, std::string> nr_id;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    // A current parcel dropped (one old parcel) leaves no rows behind.
    EXPECT_TRUE(w_trap.contains(s.trap2.as_int("id"))) << s.trap2.as_int("id");
    if (!s.trap2.as_text("idd2").empty()) nr_id[s.trap2.as_int("id")] = s.trap2.as_text("nr_dz");
  }
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
    if (const std::string idd = s.trap2.as_text("idd"); !idd.empty())
      lewe[nr_id[s.trap2.as_int("id")]].push_back(idd.substr(std::string(prefiks).size()));
  EXPECT_EQ(lewe["20"], (std::vector<std::string>{"20a", "20b"}));
  EXPECT_EQ(lewe["30"], (std::vector<std::string>{"30a", "32"}));
}

TEST_F(WzdeLaczenieArchiwum, TheSettledAreasAreReducedByTheGridsScaleAndAddUp) {
  // The contours over 4: R in its west 60 m, Ps in its east 40 m.
  kontur("EGB_KonturUzytkuGruntowego", R"({"OFU":"R"})", 200, 260);
  kontur("EGB_KonturUzytkuGruntowego", R"({"OFU":"Ps"})", 260, 300);
  kontur("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IVa"})", 200, 260);
  kontur("EGB_KonturKlasyfikacyjny", R"({"OZU":"Ps","OZK":"IV"})", 260, 300);

  // The peer: shapely's areas of 4 and its two parts, each over PROJ's areal scale at its
  // centroid (the grid of EPSG:2178).
  auto wkt = [](double c, double d) {
    std::ostringstream o;
    o.precision(12);
    o << "POLYGON((" << y0 + c << " " << x0 << "," << y0 + d << " " << x0 << "," << y0 + d << " " << x0 + 100 << ","
      << y0 + c << " " << x0 + 100 << "," << y0 + c << " " << x0 << "))";
    return o.str();
  };
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "w.txt", wkt(200, 300) + "\n" + wkt(200, 260) + "\n" + wkt(260, 300) + "\n");
  dira::test::write_file(
      dir / "z.py",
      "import subprocess,sys\n"
      "from shapely import wkt\n"
      "g=[wkt.loads(l) for l in open(sys.argv[1]) if l.strip()]\n"
      "u='+proj=tmerc +lat_0=0 +lon_0=21 +k=0.999923 +x_0=7500000 +y_0=0 +ellps=GRS80'.split()\n"
      "p=''.join('%.4f %.4f\\n'%(x.centroid.x,x.centroid.y) for x in g)\n"
      "ll=subprocess.run(['proj','-I','-f','%.10f']+u,input=p,capture_output=True,text=True,check=True).stdout\n"
      "s=subprocess.run(['proj','-S','-f','%.10f']+u,input=ll,capture_output=True,text=True,check=True).stdout\n"
      "f=[float(l[l.index('<')+1:].split()[2]) for l in s.splitlines() if '<' in l]\n"
      "for x,k in zip(g,f): print('%.6f'%(x.area/k))\n");
  QProcess py;
  py.start("python3", {QString::fromStdString((dir / "z.py").string()), QString::fromStdString((dir / "w.txt").string())});
  ASSERT_TRUE(py.waitForFinished(60000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  std::vector<double> zred;
  std::istringstream in(py.readAllStandardOutput().toStdString());
  for (double v; in >> v;) zred.push_back(v);
  ASSERT_EQ(zred.size(), 3u);

  stan_raportu s;
  definiuj_tabele_laczenia(s);
  const auto bez_ukladu = zbierz_polaczone(m_k, s, {true, ""});
  ASSERT_FALSE(bez_ukladu);
  EXPECT_EQ(bez_ukladu.error(), "Proszę wskazać układ odwzorowania mapy (menu \"Informacje\").");
  definiuj_tabele_laczenia(s);
  ASSERT_TRUE(zbierz_polaczone(m_k, s, {true, "2178"}));
  ASSERT_EQ(s.trap2.record_count(), 2);
  const auto w = wiersze(s.trap2);
  const int64_t pew2 = std::llround(zred[0]);
  EXPECT_EQ(w[0].pew2, liczba_txt(static_cast<double>(pew2) / 10000.0, 4));
  // Each land use within a square metre of its part's reduced area.
  const std::map<std::string, double> czesci{{"R IVa", zred[1]}, {"Ps IV", zred[2]}};
  std::set<std::string> klasy;
  int64_t suma = 0;
  for (const auto& r : w) {
    const std::string klasa = r.ofu2 + " " + r.ozk2;
    klasy.insert(klasa);
    ASSERT_TRUE(czesci.contains(klasa)) << klasa;
    const int64_t m2 = std::llround(std::stod(r.kl_pew2) * 10000.0);
    EXPECT_LE(std::abs(static_cast<double>(m2) - czesci.at(klasa)), 1.0) << klasa;
    suma += m2;
  }
  EXPECT_EQ(klasy.size(), 2u);
  // The land uses equalised to the settled area; the old side as recorded.
  EXPECT_EQ(suma, pew2);
  EXPECT_EQ(ostatni(s.trap2, "suma_pew2"), w[0].pew2);
  EXPECT_EQ(ostatni(s.trap2, "suma_kl_pew2"), w[0].pew2);
  EXPECT_EQ(ostatni(s.trap2, "suma_pew"), "1.0000");

  // Without a parcel layer on the map nothing is looked for.
  m_k.mapa = nullptr;
  const auto bez_mapy = zbierz_polaczone(m_k, s, {});
  ASSERT_FALSE(bez_mapy);
  EXPECT_EQ(bez_mapy.error(), "Brak warstwy EGB_DzialkaEwidencyjna");
}

}  // namespace
