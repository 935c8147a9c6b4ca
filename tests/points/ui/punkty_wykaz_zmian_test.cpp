// "Raport" of the boundary-point update: the changes of the analysis grouped by point, headings
// in the order each point first occurs, and the PDF of the program's template read back by
// pdftotext. The expected values are hand counts (9 and 12 cm make 15 cm).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "common/katalogi.h"
#include "kit/io/process.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "points/punkty_analiza.h"
#include "points/punkty_raport_zmian.h"
#include "support/test_support.h"

namespace {

using namespace dira;
using pkt = std::pair<double, double>;

TEST(WykazZmian, headings_follow_first_occurrence_and_the_pdf_prints_each_points_changes_under_it) {
  kit::mem::table tz, punkty, zmiany;
  make_tab_tz(tz);
  struct wiersz {
    const char* nr;
    const char* opis;
    std::optional<pkt> nowy, stary;
  };
  // 9 and 12 cm make 15 cm; B is new (no old place); a coordinate of 0 prints blank.
  const wiersz wiersze[] = {
      {"A.1", "Zmiana współrzędnych punktu granicznego", pkt{5792277.61, 7478614.61}, pkt{5792277.52, 7478614.73}},
      {"B.2", "Nowy punkt graniczny dz. 7", pkt{5792300.00, 7478600.00}, std::nullopt},
      {"A.1", "Punkt konturu użytku gruntowego - R", pkt{5792280.00, 0}, pkt{5792279.00, 7478610.00}},
  };
  for (const auto& w : wiersze) {
    tz.append();
    tz.set("idpkt1", std::string(w.nr));
    tz.set("opis", std::string(w.opis));
    if (w.nowy) tz.set("x", w.nowy->first), tz.set("y", w.nowy->second);
    if (w.stary) tz.set("xold", w.stary->first), tz.set("yold", w.stary->second);
    ASSERT_TRUE(tz.post());
  }
  ASSERT_TRUE(tabele_wykazu_zmian(tz, punkty, zmiany));
  ASSERT_EQ(punkty.record_count(), 2);
  ASSERT_EQ(zmiany.record_count(), 3);
  // Twice gives the same tables.
  ASSERT_TRUE(tabele_wykazu_zmian(tz, punkty, zmiany));
  ASSERT_EQ(zmiany.record_count(), 3);
  zmiany.first();
  EXPECT_EQ(zmiany.as_text("xdot"), "5792277.52");
  EXPECT_NEAR(zmiany.as_float("dl"), 0.15, 1e-9);
  zmiany.next();  // A's second change comes before B's
  EXPECT_EQ(zmiany.as_text("opis"), "Punkt konturu użytku gruntowego - R");
  EXPECT_TRUE(zmiany.is_null("y"));
  EXPECT_TRUE(zmiany.is_null("dl"));
  zmiany.next();
  EXPECT_TRUE(zmiany.is_null("xdot"));
  EXPECT_TRUE(zmiany.is_null("dl"));

  const auto pdftotext = kit::io::find_program("pdftotext");
  if (!pdftotext) GTEST_SKIP() << "pdftotext is not installed";
  const std::string stary = dir_dane;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  auto szablon = kit::report::report_template::load(szablon_wykazu_zmian());
  dir_dane = stary;
  ASSERT_TRUE(szablon);
  kit::report::prepared_document dok;
  ASSERT_TRUE(przygotuj_wykaz_zmian(tz, *szablon, dok));
  test::temp_dir dir;
  const auto pdf = dir.path() / "wykaz.pdf";
  ASSERT_TRUE(kit::report::export_pdf(dok, pdf));
  const auto r = kit::io::run(*pdftotext, {"-raw", pdf.string(), "-"}, std::chrono::minutes(1), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string& t = r.out;
  const auto poz = [&t](const std::string& s) { return t.find(s); };
  ASSERT_NE(poz("WYKAZ ZMIAN WSPÓŁRZĘDNYCH"), std::string::npos) << t;
  const auto a = poz("Zmiany związane z punktem A.1"), b = poz("Zmiany związane z punktem B.2");
  ASSERT_NE(a, std::string::npos) << t;
  ASSERT_NE(b, std::string::npos) << t;
  EXPECT_LT(a, b);
  EXPECT_LT(poz("Punkt konturu użytku gruntowego - R"), b);
  EXPECT_GT(poz("Nowy punkt graniczny dz. 7"), b);
  EXPECT_NE(poz("5792277.52 7478614.73 5792277.61 7478614.61 0.15"), std::string::npos) << t;
}

}  // namespace
