// The register exports look the shares, leases and buildings of each parcel up in one pass over
// their links, and the objects they name by an index of GML_Id read once; the files they write
// must be the ones a query per parcel and per object gives, byte for byte, in
// both schemas (the county's 2015 project and a generated 2021 one with premises and leases).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/eksport_dzialek_txt.h"
#include "exchange/eksport_rejestru.h"
#include "exchange/eksport_shp_wlascicieli.h"
#include "exchange/projekt_powiatu.h"
#include "exchange/warstwy_eksport.h"
#include "kit/io/zip.h"
#include "model/rekordy.h"

#include <sqlite3.h>

namespace {

using namespace dira;
using dira::test::temp_dir;
namespace fs = std::filesystem;

std::string bajty(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// A workbook's parts but its creation time.
std::string skoroszyt(const fs::path& f) {
  std::string out;
  for (const auto& e : kit::io::zip_list(f)) {
    if (e.name == "docProps/core.xml") continue;
    const auto b = kit::io::zip_read(f, e.name);
    out += e.name + "\n" + (b ? std::string(reinterpret_cast<const char*>(b->data()), b->size()) : "?") + "\n";
  }
  return out;
}

/// Every file of the folder, by name.
std::vector<std::pair<std::string, std::string>> pliki(const fs::path& katalog) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::directory_iterator(katalog))
    out.emplace_back(e.path().filename().string(),
                     e.path().extension() == ".xlsx" ? skoroszyt(e.path()) : bajty(e.path()));
  std::ranges::sort(out);
  return out;
}

enum class rodzaj { dbf, xlsx, shp, txt };

/// The export of a kind into the folder, with or without the link index.
bool eksportuj(kit::db::store& db, bool gml2021, rodzaj r, const fs::path& katalog, bool indeks) {
  std::atomic<bool> stop{false};
  kontekst k;
  k.schemat = &dira::kodek_obj::dla(gml2021);
  switch (r) {
    case rodzaj::dbf:
    case rodzaj::xlsx: {
      zadanie_eksportu_rejestru z;
      z.katalog = katalog;
      z.format = r == rodzaj::dbf ? format_eksportu::dbf : format_eksportu::xlsx;
      z.indeks_linkow = indeks;
      z.ustawienia = kontekst_watku(k);
      return eksportuj_rejestr(db, z, stop).ok();
    }
    case rodzaj::shp: {
      const auto dzialki = warstwa_z_projektu(db, "EGB_DzialkaEwidencyjna", 0);
      const auto budynki = warstwa_z_projektu(db, "EGB_Budynek", 0);
      zadanie_shp_wlascicieli z;
      z.indeks_linkow = indeks;
      z.ustawienia = kontekst_watku(k);
      z.plik = katalog / "dzialki.shp";
      if (!eksportuj_dzialki_shp(db, dzialki.get(), z, stop).ok()) return false;
      z.plik = katalog / "budynki.shp";
      return budynki->count() == 0 || eksportuj_budynki_shp(db, budynki.get(), z, stop).ok();
    }
    case rodzaj::txt: {
      zadanie_dzialek_txt z;
      z.plik = katalog / "dzialki.txt";
      z.indeks_linkow = indeks;
      z.ustawienia = kontekst_watku(k);
      return eksportuj_dzialki_txt(db, z, stop).ok();
    }
  }
  return false;
}

/// Counts the statements run on a connection that search a link by LIKE: each one is a pass over
/// a whole class, which a run over every parcel must not make once per parcel.
struct szukania_linkow {
  sqlite3* db;
  int ile = 0;
  explicit szukania_linkow(kit::db::store& s) : db(s.db().native()) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &szukania_linkow::slad, this);
  }
  ~szukania_linkow() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
  static int slad(unsigned, void* ja, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && std::string_view(sql).find("jsonget(links") != std::string_view::npos &&
        std::string_view(sql).find(" like ") != std::string_view::npos)
      ++static_cast<szukania_linkow*>(ja)->ile;
    return 0;
  }
};

void porownaj(kit::db::store& db, bool gml2021, const fs::path& dir) {
  test::cache_projektu c;
  for (rodzaj r : {rodzaj::dbf, rodzaj::xlsx, rodzaj::shp, rodzaj::txt}) {
    SCOPED_TRACE(static_cast<int>(r));
    const auto a = dir / ("zapytania" + std::to_string(static_cast<int>(r)));
    const auto b = dir / ("indeks" + std::to_string(static_cast<int>(r)));
    fs::create_directories(a);
    fs::create_directories(b);
    {
      szukania_linkow s(db);
      ASSERT_TRUE(eksportuj(db, gml2021, r, a, false));
      EXPECT_GT(s.ile, 0) << "the slow way asks SQL per parcel";
    }
    {
      szukania_linkow s(db);
      ASSERT_TRUE(eksportuj(db, gml2021, r, b, true));
      EXPECT_EQ(s.ile, 0) << "the link index answers every look-up of a parcel's shares, leases and buildings";
    }
    const auto pa = pliki(a), pb = pliki(b);
    ASSERT_FALSE(pa.empty());
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
      EXPECT_EQ(pa[i].first, pb[i].first);
      EXPECT_TRUE(pa[i].second == pb[i].second) << pa[i].first << " differs";
    }
  }
}

TEST(indeks_linkow, county_exports_are_the_files_of_a_query_per_parcel) {
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  temp_dir dir;
  porownaj(*db, false, dir.path());
}

TEST(indeks_linkow, generated_2021_exports_are_the_files_of_a_query_per_parcel) {
  temp_dir dir;
  auto db = test::projekt_z_generatora(dir.path(), 80);
  if (!db) GTEST_SKIP() << "python3 or gen_gml.py is missing";
  porownaj(*db, true, dir.path());
}

}  // namespace
