// The extracts gathered through the link index (the look-ups of a run that only reads) are the
// extracts a query per parcel gives: every row of every table the extract prints from, and every
// text of its pages, for each parcel of the county file (2015 schemas) and of a generated 2021
// project with premises, shares and leases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/rejestr.h"
#include "projekt_wypisu.h"
#include "registers/wypis_raport.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

// Every cell of the gathered tables, table by table, row by row.
std::string zrzut(const dane_wypisu& d) {
  std::string out;
  const std::pair<const char*, const kit::mem::table*> tabele[] = {
      {"wl", &d.t_wl}, {"wd", &d.t_wd}, {"kl", &d.t_kl}, {"dok", &d.t_dok}, {"bud", &d.t_bud}, {"dz", &d.t_dz}};
  out += d.gml_id + "|" + d.jr_gml_id + "|" + d.jrg + "\n";
  for (auto [nazwa, t] : tabele) {
    out += std::string("[") + nazwa + "]\n";
    for (int r = 0; r < t->record_count(); ++r) {
      for (int c = 0; c < t->field_count(); ++c) out += t->field(c).name + "=" + kit::to_text(t->cell(r, c)) + ";";
      out += "\n";
    }
  }
  return out;
}

struct wypis {
  std::string dane;
  QStringList teksty;
};

wypis zbierz(const kontekst& k, int id, const kit::report::report_template& t) {
  wypis w;
  dane_wypisu d;
  EXPECT_EQ(zbierz_wypis(k, id, rodzaj_wypisu::dzialka, d), wynik_wypisu::dzialka);
  w.dane = zrzut(d);
  opcje_wypisu o;
  o.schemat = &kodek(k);
  kit::report::prepared_document doc;
  EXPECT_TRUE(przygotuj_wypis(k, d, o, t, nullptr, doc, false));
  w.teksty = doc.texts();
  return w;
}

// Compares every parcel's extract; returns how many parcels had owners, so that a project whose
// look-ups find nothing cannot pass unseen.
int porownaj(test::projekt_wypisu& p, const kontekst& zapytania) {
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", kodek(zapytania)));
  EXPECT_TRUE(t);
  if (!t) return 0;
  kontekst indeks = zapytania;
  indeks.linki = indeks_linkow_rejestru(*p.db());
  EXPECT_TRUE(indeks.linki);
  int z_wlascicielami = 0;
  const auto ids = p.identyfikatory();
  EXPECT_FALSE(ids.empty());
  for (const auto& idd : ids) {
    SCOPED_TRACE(idd);
    const auto a = zbierz(zapytania, p.dzialka(idd), *t);
    const auto b = zbierz(indeks, p.dzialka(idd), *t);
    EXPECT_EQ(a.dane, b.dane);
    EXPECT_EQ(a.teksty, b.teksty);
    z_wlascicielami += a.dane.find("[wl]\nid=") != std::string::npos;
  }
  return z_wlascicielami;
}

TEST(wypis_indeks, county_extracts_are_those_of_a_query_per_parcel) {
  test::projekt_wypisu p({test::shared_data("gml/county-2015/poprawiony.gml")});
  EXPECT_GT(porownaj(p, p.k()), 20);
}

TEST(wypis_indeks, generated_2021_extracts_are_those_of_a_query_per_parcel) {
  const test::temp_dir dir;
  const auto gml = dir / "egib2021.gml";
  const std::string cmd = "python3 '" + (test::shared_dir() / "tools" / "gen_gml.py").string() +
                          "' --quiet --model egib2021 --parcels 40 --seed 5 --out '" + gml.string() + "'";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "python3 or gen_gml.py is missing";
  test::projekt_wypisu p({gml});
  kontekst k = p.k();
  k.schemat = &kodek_obj::schemat_2021();
  EXPECT_GT(porownaj(p, k), 20);
}

}  // namespace
