// The spatial plan's drawings: names from the links' tails and from the server's headers kept
// plain inside the folder, a GeoTIFF from 127.0.0.1 downloaded once, an error answer never kept,
// the folder's clearing limited to what was downloaded; the drawings of an import's range over
// the four plan-act files of shared/data.
#include "app/rysunki_planu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "kit/io/process.h"
#include "kit/net/local_server.h"
#include "registers/projekt_gml.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

/// A GeoTIFF of 4 x 3 cells of 10 m from an ASCII grid, made by gdal_translate.
std::string geotiff(const fs::path& dir) {
  test::write_file(dir / "a.asc", "ncols 4\nnrows 3\nxllcorner 6500000\nyllcorner 5500000\ncellsize 10\n"
                                  "1 2 3 4\n5 6 7 8\n9 10 11 12\n");
  const auto r = kit::io::run("gdal_translate", {"-q", "-of", "GTiff", "-a_srs", "EPSG:2177", (dir / "a.asc").string(),
                                                 (dir / "a.tif").string()},
                              std::chrono::minutes(2), true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return test::read_file(dir / "a.tif");
}

class RysunkiPlanu : public ::testing::Test {
 protected:
  void SetUp() override {
    tif = geotiff(zrodlo.path());
    srv.server().Get(R"(/rys/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      ++zapytan;
      if (req.matches[1] == "brak.tif") {
        res.status = 404;
        res.set_content("<html><body>Not Found</body></html>", "text/html");
        return;
      }
      res.set_content(tif, "image/tiff");
    });
    srv.server().Get("/get", [this](const httplib::Request&, httplib::Response& res) {
      ++zapytan;
      res.set_header("Content-Disposition", R"(attachment; filename="../../plan_1.tif")");
      res.set_content(tif, "image/tiff");
    });
    srv.start();
  }
  test::temp_dir zrodlo, dir;
  test::local_server srv;
  std::string tif;
  std::atomic<int> zapytan{0};
};

TEST(NazwaRysunku, the_links_tail_made_a_plain_name) {
  const std::pair<const char*, const char*> przypadki[] = {
      {"https://mpzp.gmina.pl/rysunki/2023/arkusz_1.tif", "arkusz_1.tif"},
      {"https://mpzp.gmina.pl/a/../x.tif", "x.tif"},
      {"https://mpzp.gmina.pl/get?plik=../../y.tif", "get"},     // the query names nothing
      {"https://mpzp.gmina.pl/r/z.tif#strona", "z.tif"},
      {"https://mpzp.gmina.pl/r/", ""},
      {"https://mpzp.gmina.pl/r/..", ""},
      {"arkusz.tif", "arkusz.tif"},
      {"https://mpzp.gmina.pl/r/a:b*c?.tif", "abc"},
  };
  for (auto [lacze, nazwa] : przypadki) EXPECT_EQ(nazwa_z_lacza(lacze), nazwa) << lacze;
  EXPECT_EQ(katalog_rysunkow("", "/dok"), fs::path("/dok/mpzp/"));
  EXPECT_EQ(katalog_rysunkow("/moje/plany/", "/dok"), fs::path("/moje/plany/"));
  EXPECT_EQ(linki_www("plik.pdf|http://a.pl/x|https://b.pl/y|ftp://c.pl/z|"),
            (std::vector<std::string>{"http://a.pl/x", "https://b.pl/y"}));
}

TEST_F(RysunkiPlanu, downloaded_once_error_answers_not_kept_names_stay_in_the_folder) {
  const fs::path folder = dir / "mpzp/";
  pobrane_rysunki p(folder);
  const auto a = p.pobierz(srv.url("/rys/arkusz.tif"));
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, folder / "arkusz.tif");
  EXPECT_EQ(test::read_file(*a), tif);
  EXPECT_EQ(p.pobierz(srv.url("/rys/arkusz.tif")), a);  // found in the folder: no request
  EXPECT_EQ(zapytan, 1);

  // The server's name: only its last segment, inside the folder; found again by its link.
  const auto b = p.pobierz(srv.url("/get?id=1"));
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, folder / "plan_1.tif");
  EXPECT_FALSE(fs::exists(dir / "plan_1.tif"));
  EXPECT_EQ(pobrane_rysunki(folder).pobierz(srv.url("/get?id=1")), b);
  EXPECT_EQ(zapytan, 2);

  // A 404 is no drawing: nothing written, and asked for again next time.
  EXPECT_FALSE(p.pobierz(srv.url("/rys/brak.tif")));
  EXPECT_FALSE(fs::exists(folder / "brak.tif"));
  EXPECT_FALSE(p.pobierz(srv.url("/rys/brak.tif")));
  EXPECT_EQ(zapytan, 4);
  // Nothing listening: no file either.
  const std::string adres = srv.url("/rys/c.tif");
  srv.stop();
  EXPECT_FALSE(p.pobierz(adres));
  EXPECT_EQ(policz_tif(folder), 2);
}

TEST_F(RysunkiPlanu, clearing_the_folder_deletes_only_what_was_downloaded) {
  const fs::path folder = dir / "mpzp/";
  pobrane_rysunki p(folder);
  ASSERT_TRUE(p.pobierz(srv.url("/rys/arkusz.tif")));
  ASSERT_TRUE(p.pobierz(srv.url("/get?id=1")));
  test::write_file(folder / "moj_raster.TIF", "x");
  test::write_file(dir / "poza.tif", "x");
  // A list line that would reach out of the folder is passed over.
  {
    std::ofstream out(folder / plik_pobranych, std::ios::app);
    out << "http://x/poza.tif\t../poza.tif\n";
  }
  EXPECT_EQ(policz_tif(folder), 3);
  EXPECT_EQ(p.usun_pobrane(), 2);
  EXPECT_EQ(policz_tif(folder), 1);
  EXPECT_TRUE(fs::exists(folder / "moj_raster.TIF"));
  EXPECT_TRUE(fs::exists(dir / "poza.tif"));
  EXPECT_FALSE(fs::exists(folder / plik_pobranych));
}

TEST(RysunkiImportu, drawings_of_the_range_over_the_plan_act_files) {
  std::vector<fs::path> pliki;
  for (const char* n : {"1", "2", "3", "4"})
    for (const auto& e : fs::directory_iterator(test::shared_data(std::string("gml/app2.0/") + n + "/pog")))
      if (e.path().extension() == ".gml") pliki.push_back(e.path());
  ASSERT_EQ(pliki.size(), 4u);
  test::projekt_gml p(pliki);
  auto& db = p.db();
  const auto max_id = [&db] { return std::get<int64_t>(db.execute_list("select max(id) from obj")->rows[0][0]); };
  const int64_t akty = max_id();
  EXPECT_TRUE(plan_w_zakresie(db, 1, akty));
  EXPECT_TRUE(rysunki_planu(db, 1, akty).empty());
  // The drawing and document objects a plan's file brings with the act.
  const auto dodaj = [&db](const char* typ, const char* attr) {
    auto o = db.new_record("Obj");
    o["Typ"] = std::string(typ);
    o["Attr"] = std::string(attr);
    return db.add("Obj", o);
  };
  const int64_t r1 = dodaj("RysunekAktuPlanowaniaPrzestrzennego", R"({"lacze":"https://a.pl/r1.tif","legenda":"https://a.pl/leg.png"})");
  dodaj("RysunekAktuPlanowaniaPrzestrzennego", R"({"legenda":"https://a.pl/leg.png"})");  // no link
  const int64_t r3 = dodaj("RysunekAktuPlanowaniaPrzestrzennego", R"({"lacze":"https://a.pl/r3.tif"})");
  const int64_t d = dodaj("DokumentFormalny", R"({"tytul":"Uchwała"})");
  const auto r = rysunki_planu(db, akty + 1, d);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, r1);
  EXPECT_EQ(r[0].lacze, "https://a.pl/r1.tif");
  EXPECT_EQ(r[1].id, r3);
  EXPECT_EQ(rysunki_planu(db, r3 + 1, d).size(), 0u);
  // A range of register objects only is no plan.
  const int64_t dz = dodaj("EGB_DzialkaEwidencyjna", "{}");
  EXPECT_FALSE(plan_w_zakresie(db, dz, dz));
}

}  // namespace
