// The rows an SWDE import stores, to the byte: every fixture and generated county files in
// several code pages, each into a new project, against digests of the rows the import has
// always stored. A change of how the file is read (whole or as a stream, records looked up
// in memory or on disk, rows written one by one or in blocks) must leave them as they are.

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <optional>
#include <variant>

#include "exchange/swde_import.h"
#include "gml_zapis_fixture.h"

namespace dira::test {
namespace {

namespace fs = std::filesystem;

// FNV-1a over the rows, each value with its kind, so that "" and NULL or 1 and "1" differ.
struct skrot {
  uint64_t h = 14695981039346656037ULL;
  void bajty(std::string_view s) {
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  void wartosc(const kit::value& v) {
    bajty(std::string(1, static_cast<char>('0' + v.index())));
    if (const auto* b = std::get_if<kit::blob>(&v)) bajty(std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
    else if (!std::holds_alternative<std::monostate>(v)) bajty(kit::to_text(v));
    bajty(std::string_view("\x1F", 1));
  }
};

struct wynik {
  int64_t wiersze = 0;
  uint64_t skrot = 0;
};

// The import's rows, but for the stamps of the run's own time (Created, Time).
wynik wiersze(kit::db::store& db, skrot& s) {
  const auto r = db.execute_list("select * from Obj order by ID");
  wynik w;
  if (!r) return w;
  for (const auto& wiersz : r->rows) {
    for (size_t i = 0; i < wiersz.size(); ++i)
      if (r->names[i] != "Created" && r->names[i] != "Time") s.wartosc(wiersz[i]);
    s.bajty("\n");
    ++w.wiersze;
  }
  w.skrot = s.h;
  return w;
}

// The file's version is its last write in local time: both fixed, so that the rows are too.
fs::path o_stalej_wersji(const fs::path& z, const fs::path& folder) {
  const fs::path plik = folder / z.filename();
  if (z != plik) fs::copy_file(z, plik, fs::copy_options::overwrite_existing);
  fs::last_write_time(plik, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1718000000}}));
  return plik;
}

class SwdeWiersze : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    m_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (m_tz) setenv("TZ", m_tz->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> m_tz;
};

TEST_F(SwdeWiersze, EveryFixtureStoresTheRowsItAlwaysStored) {
  std::vector<fs::path> pliki;
  for (const auto& e : fs::directory_iterator(fs::path(DIRA_SOURCE_DIR) / "tests/data/swde"))
    if (e.path().extension() == ".swd") pliki.push_back(e.path());
  std::sort(pliki.begin(), pliki.end());
  ASSERT_EQ(pliki.size(), 60u);
  skrot s;
  wynik w;
  for (const auto& z : pliki) {
    SCOPED_TRACE(z.filename().string());
    projekt_gml p;
    const auto i = importuj_swd(p.db(), o_stalej_wersji(z, p.katalog().path()), {});
    ASSERT_TRUE(i.ok) << i.komunikat;
    s.bajty(z.filename().string());
    const auto jeden = wiersze(p.db(), s);
    w.wiersze += jeden.wiersze;
    w.skrot = jeden.skrot;
  }
  EXPECT_EQ(w.wiersze, 172);
  EXPECT_EQ(w.skrot, 14565314322478382289ULL);
}

TEST_F(SwdeWiersze, GeneratedCountyFilesStoreTheRowsTheyAlwaysStored) {
  const struct {
    int dzialki;
    const char* strona;
    int64_t wiersze;
    uint64_t skrot;
  } przypadki[] = {
      {700, "mazovia", 5192, 8621694718955203471ULL},
      // the same rows from any code page
      {300, "cp1250", 2244, 8798735428051867325ULL},
      {300, "utf8", 2244, 8798735428051867325ULL},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(std::string(c.strona) + " " + std::to_string(c.dzialki));
    projekt_gml p;
    const fs::path plik = p.katalog() / (std::string("powiat_") + c.strona + ".swd");
    const std::string cmd = "python3 '" + (fs::path(DIRA_SOURCE_DIR) / "tools/gen_swde.py").string() + "' --parcels " +
                            std::to_string(c.dzialki) + " --strona " + c.strona + " --out '" + plik.string() + "'";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "python3 not available";
    const auto i = importuj_swd(p.db(), o_stalej_wersji(plik, p.katalog().path()), {});
    ASSERT_TRUE(i.ok) << i.komunikat;
    skrot s;
    const auto w = wiersze(p.db(), s);
    EXPECT_EQ(w.wiersze, c.wiersze);
    EXPECT_EQ(w.skrot, c.skrot);
  }
}

}  // namespace
}  // namespace dira::test
