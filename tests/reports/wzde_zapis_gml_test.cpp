// Settled areas written back into converted county parcels stay exportable: the county's 2015
// file converted to the 2021 schemas and imported, five of its parcels settled against the
// county's own contours and written back on the surveyor's request; the project written by the
// GML writer then validates against the official EGiB schema (xmllint, offline), carries each
// written area, and the archive holds one copy of each parcel written (counted by sqlite3).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "analizy_wspolne.h"
#include "gml/gml_zapis.h"
#include "gml/gml_zapis_schemat.h"
#include "gml/import_gml.h"
#include "gml/konwerter.h"
#include "gml/konwerter_tabele.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/xsd_schema.h"
#include "reports/wzde_podzial.h"
#include "reports/wzde_zapis.h"
#include "support/test_support.h"
#include "support/walidacja_gml.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

TEST(WzdeZapisGml, ConvertedCountyParcelsWrittenBackExportValid) {
  const auto sqlite3 = kit::io::find_program("sqlite3");
  if (!kit::io::find_program("xmllint") || !sqlite3) GTEST_SKIP() << "xmllint or sqlite3 not installed";
  test::temp_dir dir;
  const auto tabele = tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  ASSERT_TRUE(tabele);
  const fs::path gml2021 = dir / "powiat-2021.gml";
  const auto kw = konwertuj({test::shared_data("gml/county-2015/poprawiony.gml"), gml2021, dir.path(), 0, false}, *tabele);
  ASSERT_EQ(kw.wynik, wynik_konwersji::skonwertowano) << kw.szczegoly;
  auto otwarty = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(otwarty);
  auto db = std::move(*otwarty);
  ustawienia_importu u;
  u.katalog_tmp = dir.path();
  u.bez_redakcji = true;
  ASSERT_TRUE(czytaj_gml(*db, gml2021, u).ok);

  test::mapa_z_projektu mapa(*db);
  kontekst k;
  k.Database = db.get();
  k.schemat = &kodek_obj::schemat_2021();
  k.mapa = &mapa;
  // Five parcels of at least 1,500 m2, settled against the county's contours.
  std::vector<int64_t> ids;
  {
    // The cursor ends before the run: the land-use task opens the file again.
    auto c = db->fill_prepare("Obj", "typ='EGB_DzialkaEwidencyjna' order by id", {});
    for (kit::db::record r; ids.size() < 5 && c.fill_one(r);)
      if (const auto s = obj_to_shp(r); s && s->area() >= 1500) ids.push_back(r.id);
  }
  ASSERT_EQ(ids.size(), 5u);
  opcje_wzde_podzial o;
  o.zakres = 2;
  o.nowe_uz_chk = o.nowe_kl_chk = true;
  o.epsg = "2178";
  stan_raportu s;
  const auto w = wzde_podzial(k, s, o, {0, ids}, 0);
  ASSERT_TRUE(w) << w.error();
  const auto z = zapisz_pow_do_obiektow(k, s.trap, s.trap2, "EGB_DzialkaEwidencyjna", jedn_wykazu::ha,
                                        "2026-01-02T10:00:00");
  ASSERT_TRUE(z.nieudane.empty()) << z.nieudane.front();
  ASSERT_EQ(z.zapisane, 5);
  // The areas the lists give each parcel.
  std::map<std::string, std::string> pola;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    s.trap2.set_filter("id=" + std::to_string(s.trap.as_int("id")));
    s.trap2.set_filtered(true);
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
      if (!s.trap2.as_text("pew2").empty()) pola[s.trap.as_text("idd")] = s.trap2.as_text("pew2");
  }
  s.trap2.set_filtered(false);
  ASSERT_EQ(pola.size(), 5u);

  // One archive copy of each parcel written.
  const auto r = kit::io::run(*sqlite3,
                              {(dir / "p.kk5").string(),
                               // The project's own collation is not sqlite3's: the columns are compared as plain texts.
                               "select count(*) || ' ' || count(distinct gml_id || '') from archobj "
                               "where typ || '' = 'EGB_DzialkaEwidencyjna'"},
                              std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "5 5\n");

  const fs::path wynik = dir / "eksport.gml";
  kit::mem::table txsd;
  wczytaj_all_xsd(txsd, "/nonexistent", test::shared_data("datafolder"));
  opcje_zapisu_gml og;
  og.epsg = "2178";
  const auto e = zapisz_gml(*db, schemat_zapisu::z_txsd(txsd), wynik, og);
  ASSERT_TRUE(e.ok) << e.szczegoly;
  const auto v = test::sprawdz_xmllint(wynik);
  ASSERT_TRUE(v.uruchomiona);
  EXPECT_TRUE(v.ok) << v.bledy;
  // Each parcel's present version carries its written area (its archived one the old area).
  const std::string tekst = test::read_file(wynik);
  for (const auto& [idd, pew] : pola) {
    SCOPED_TRACE(idd);
    std::set<std::string> w_pliku;
    const std::string znacznik = "<egb:idDzialki>" + idd + "</egb:idDzialki>";
    for (size_t p = tekst.find(znacznik); p != std::string::npos; p = tekst.find(znacznik, p + 1)) {
      const size_t pole = tekst.find("<egb:poleEwidencyjne", p);
      const size_t od = pole == std::string::npos ? pole : tekst.find('>', pole);
      if (od == std::string::npos) break;
      w_pliku.insert(tekst.substr(od + 1, tekst.find('<', od) - od - 1));
    }
    EXPECT_TRUE(w_pliku.contains(pew)) << pew;
  }
}

}  // namespace
