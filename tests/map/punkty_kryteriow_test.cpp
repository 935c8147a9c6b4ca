// The layer of boundary points by their ISD, SPD and STB codes, on a generated 2021 file:
// every combination of codes against a count of the file itself, the layer replaced by a
// rerun, copies with identities of their own, and the undo of a run.

#include "map/punkty_kryteriow.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "../reports/analizy_wspolne.h"
#include "common/konwersje.h"
#include "kit/io/process.h"
#include "model/cofnij_wiersze.h"

namespace dira {
namespace {

/// A generated 2021 file of about 30 parcels, made once per binary.
const std::filesystem::path& plik_2021() {
  static test::temp_dir dir;
  static const std::filesystem::path p = [] {
    const auto cel = dir / "egib2021.gml";
    const auto py = kit::io::find_program("python3");
    if (!py) return std::filesystem::path();
    const auto r = kit::io::run(*py,
                                {(test::shared_dir() / "tools" / "gen_gml.py").string(), "--quiet", "--model",
                                 "egib2021", "--parcels", "30", "--seed", "60", "--out", cel.string()},
                                std::chrono::minutes(2));
    return r.exit_code == 0 ? cel : std::filesystem::path();
  }();
  return p;
}

/// The points of the file per layer name, counted by Python over the GML itself.
std::map<std::string, int64_t> liczba_w_pliku(const std::filesystem::path& gml) {
  static const char* const skrypt = R"(
import sys, itertools, xml.etree.ElementTree as ET
egb = '{http://gsg.geoportal.gov.pl/egib/2021}'
kody = []
for _, e in ET.iterparse(sys.argv[1]):
    if e.tag.endswith('}EGB_PunktGraniczny'):
        v = lambda n: (e.findtext('{*}' + n) or '').strip()
        kody.append((v('spelnienieWarunkowDokl'), v('sposobPozyskania'), v('rodzajStabilizacji')))
for isd, spd, stb in itertools.product(range(3), range(3), range(7)):
    nazwa = ''.join(p + str(c) for p, c in (('ISD', isd), ('SPD', spd), ('STB', stb)) if c)
    if not nazwa: continue
    n = sum(1 for k in kody if all(c == 0 or k[i] == str(c) for i, c in enumerate((isd, spd, stb))))
    print(nazwa, n)
)";
  std::map<std::string, int64_t> out;
  const auto py = kit::io::find_program("python3");
  if (!py) return out;
  const auto r = kit::io::run(*py, {"-c", skrypt, gml.string()}, std::chrono::minutes(1), true);
  std::istringstream s(r.out);
  std::string n;
  int64_t c = 0;
  while (s >> n >> c) out[n] = c;
  return out;
}

/// One value of a query by the sqlite3 program on the closed project (which lacks the program's
/// collation: a text column is compared as column||'').
std::string sqlite3(test::projekt_gml& p, const std::string& sql) {
  p.zamknij();
  const auto r = kit::io::run("/usr/bin/sqlite3", {"-readonly", p.plik().string(), sql}, std::chrono::minutes(1), true);
  p.otworz();
  EXPECT_EQ(r.err, "") << sql;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

/// The project's context as a 2021 project (taken anew after sqlite3 reopened the project).
kontekst k2021(test::projekt_gml& p) {
  auto k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  return k;
}

TEST(PunktyKryteriow, the_layer_name_lists_the_codes_asked_in_order) {
  const struct {
    kryteria_punktow k;
    const char* nazwa;
  } przypadki[] = {{{1, 0, 0}, "ISD1"}, {{0, 2, 0}, "SPD2"},       {{0, 0, 3}, "STB3"},
                   {{1, 0, 3}, "ISD1STB3"}, {{2, 1, 6}, "ISD2SPD1STB6"}, {{0, 0, 0}, ""}};
  for (const auto& p : przypadki) EXPECT_EQ(nazwa_warstwy_punktow(p.k), p.nazwa);
}

TEST(PunktyKryteriow, every_combination_holds_the_points_the_file_has_and_a_rerun_replaces_it) {
  ASSERT_FALSE(plik_2021().empty());
  const auto w_pliku = liczba_w_pliku(plik_2021());
  ASSERT_EQ(w_pliku.size(), 62u);
  test::projekt_gml p({plik_2021()});
  const int64_t punktow = var_int(p.db().execute_list("select count(*) from obj where typ=?",
                                                      {std::string(klasa_punktow_kryteriow)})->rows[0][0]);
  ASSERT_GT(punktow, 50);
  int niepuste = 0;
  for (int isd = 0; isd < 3; ++isd)
    for (int spd = 0; spd < 3; ++spd)
      for (int stb = 0; stb < 7; ++stb) {
        const kryteria_punktow kr{isd, spd, stb};
        const std::string nazwa = nazwa_warstwy_punktow(kr);
        if (nazwa.empty()) continue;
        SCOPED_TRACE(nazwa);
        const auto w = utworz_warstwe_punktow(k2021(p), kr);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.warstwa, nazwa);
        EXPECT_EQ(w.punktow, w_pliku.at(nazwa));
        niepuste += w.punktow > 0;
      }
  // The file gives the codes enough spread for the table to tell the criteria apart.
  EXPECT_GT(niepuste, 30);

  // A rerun: the layer holds one set of copies, the old ones gone.
  const auto przed = sqlite3(p, "select group_concat(id) from obj where typ||''='ISD1STB3'");
  const auto w = utworz_warstwe_punktow(k2021(p), {1, 0, 3});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.usunietych, w_pliku.at("ISD1STB3"));
  EXPECT_EQ(sqlite3(p, "select count(*) from obj where typ||''='ISD1STB3'"), std::to_string(w_pliku.at("ISD1STB3")));
  EXPECT_EQ(sqlite3(p, "select count(*) from obj where id in (" + przed + ")"), "0");
  // No two objects of the project share an identity, the copies of one point included.
  EXPECT_EQ(sqlite3(p, "select count(*) from (select 1 from obj where gml_id||''<>'' group by gml_id||'' "
                       "having count(*)>1)"),
            "0");
  // The copies keep the point otherwise: its codes, number and place.
  EXPECT_EQ(sqlite3(p, "select count(*) from obj c where typ||''='ISD1STB3' and not exists (select 1 from obj o where "
                       "o.typ||''='EGB_PunktGraniczny' and o.attr||''=c.attr||'' and o.x=c.x and o.y=c.y)"),
            "0");
}

TEST(PunktyKryteriow, undo_puts_the_replaced_layer_back) {
  ASSERT_FALSE(plik_2021().empty());
  test::projekt_gml p({plik_2021()});
  ASSERT_TRUE(utworz_warstwe_punktow(k2021(p), {0, 2, 0}).ok);
  const auto przed = sqlite3(p, "select group_concat(id||(gml_id||'')) from obj where typ||''='SPD2'");
  const auto w = utworz_warstwe_punktow(k2021(p), {0, 2, 0});
  ASSERT_TRUE(w.ok);
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa));
  EXPECT_EQ(sqlite3(p, "select group_concat(id||(gml_id||'')) from obj where typ||''='SPD2'"), przed);
}

}  // namespace
}  // namespace dira
