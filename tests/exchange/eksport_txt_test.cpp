#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/eksport_dzialek_txt.h"
#include "exchange/eksport_rejestru.h"
#include "exchange/eksport_punktow_txt.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/array_codec.h"
#include "kit/io/process.h"
#include "model/registers/projekt_testowy.h"
#include "model/rekordy.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;
using dira::test::temp_dir;

/// The export of a 2021 project.
zadanie_dzialek_txt zadanie_2021(zadanie_dzialek_txt z) {
  z.ustawienia = kontekst_watku(kontekst{.schemat = &kodek_obj::schemat_2021()});
  return z;
}

// The file as a person's editor shows it: through iconv from Windows-1250.
std::string z_cp1250(const fs::path& f) {
  const auto iconv = kit::io::find_program("iconv");
  if (!iconv) return "<no iconv>";
  const auto r = kit::io::run(*iconv, {"-f", "cp1250", "-t", "utf-8", f.string()}, std::chrono::minutes(1), true);
  return r.exit_code == 0 ? r.out : "<iconv failed>";
}

std::string wzorzec(const std::string& nazwa) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests" / "data" / "exchange" / nazwa);
}

std::vector<dzialka_listy> lista_dzialek(kit::db::store& db) {
  std::vector<dzialka_listy> out;
  const auto q =
      db.execute_list("select id, jsonget(attr,'idDzialki') from obj where typ='EGB_DzialkaEwidencyjna' order by id");
  if (q)
    for (const auto& r : q->rows) out.push_back({std::get<int64_t>(r[0]), kit::to_text(r[1])});
  return out;
}

std::vector<std::string> linie(const std::string& t) {
  std::vector<std::string> out;
  size_t p = 0;
  for (size_t q; (q = t.find("\r\n", p)) != std::string::npos; p = q + 2) out.push_back(t.substr(p, q - p));
  EXPECT_EQ(p, t.size()) << "every line ends with CR LF";
  return out;
}

size_t pola(const std::string& linia, char sep = '\t') { return std::count(linia.begin(), linia.end(), sep) + 1; }

// The county file's exports, as a person opens them, against files checked by hand.
TEST(eksport_txt, county_files_match_the_golden_files) {
  auto* db = test::projekt_powiatu();
  ASSERT_TRUE(db);
  test::cache_projektu c;
  temp_dir dir;
  std::atomic<bool> stop{false};
  auto w = eksportuj_dzialki_txt(*db, {dir / "dzialki.txt"}, stop);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.wiersze, 27);
  EXPECT_EQ(z_cp1250(dir / "dzialki.txt"), wzorzec("dzialki_powiat.txt"));

  const auto lista = lista_dzialek(*db);
  zadanie_punktow_txt z;
  z.plik = dir / "punkty.txt";
  w = eksportuj_punkty_txt(*db, z, lista, {});
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.wiersze, 166);
  EXPECT_EQ(z_cp1250(dir / "punkty.txt"), wzorzec("punkty_powiat.txt"));

  z.plik = dir / "punkty_pelne.txt";
  z.kolumny = {true, true, true, true, true, true, true, true, true, true, true, true, true, true};
  z.separator = ';';
  z.naglowek = true;
  z.zero = true;
  z.forma = forma_numeru::obreb_numer;
  ASSERT_TRUE(eksportuj_punkty_txt(*db, z, lista, {}).ok());
  EXPECT_EQ(z_cp1250(dir / "punkty_pelne.txt"), wzorzec("punkty_pelne_powiat.txt"));
}

// The parcel lines of the register fixture: land uses, parties with their status, and a
// parcel without land uses that keeps every column of the header.
TEST(eksport_txt, parcel_lines) {
  test::projekt_testowy p;
  const std::string P = test::projekt_testowy::prec;
  temp_dir dir;
  std::atomic<bool> stop{false};
  const auto f = dir / "d.txt";

  struct przypadek {
    bool na_uzytek, tytuly, status;
    size_t kolumny, wiersze;  // header included
  };
  for (const auto& c : {przypadek{true, true, true, 11, 4}, przypadek{false, true, false, 10, 3},
                        przypadek{true, false, true, 11, 3}}) {
    SCOPED_TRACE(std::to_string(c.na_uzytek) + std::to_string(c.tytuly) + std::to_string(c.status));
    ASSERT_TRUE(eksportuj_dzialki_txt(p.db(), zadanie_2021({f, c.na_uzytek, c.tytuly, c.status}), stop).ok());
    const auto l = linie(z_cp1250(f));
    ASSERT_EQ(l.size(), c.wiersze);
    for (const auto& x : l) EXPECT_EQ(pola(x), c.kolumny) << x;
    const std::string& ostatnia = l.back();  // parcel …123: no land uses
    EXPECT_TRUE(ostatnia.starts_with("Tros\t\t123\t" + P + ".123\tGD1W/00090409/1\t" + P + ".G12\t0.12\t")) << ostatnia;
    if (c.status)
      EXPECT_NE(ostatnia.find("1/2 (status: 1) Nowak-Kowalska Anna; "), std::string::npos) << ostatnia;
    else
      EXPECT_NE(ostatnia.find("1/2 Nowak-Kowalska Anna; "), std::string::npos) << ostatnia;
    EXPECT_EQ(ostatnia.find('\n'), std::string::npos);
  }
  // Without a line per land use the uses are listed in one column.
  ASSERT_TRUE(eksportuj_dzialki_txt(p.db(), zadanie_2021({f, false, false, true}), stop).ok());
  EXPECT_NE(z_cp1250(f).find("\tB 0.0234, RIIIa 0.1000, \t"), std::string::npos);

  // A stopped run keeps the old file.
  test::write_file(f, "stary");
  stop = true;
  EXPECT_EQ(eksportuj_dzialki_txt(p.db(), {f}, stop).blad, blad_txt::przerwany);
  EXPECT_EQ(test::read_file(f), "stary");
  stop = false;
  EXPECT_EQ(eksportuj_dzialki_txt(p.db(), {dir / "brak" / "d.txt"}, stop).blad, blad_txt::zapis);
}

// Two square parcels side by side sharing the points B and C of their common side:
//   A(0,0) B(0,10) C(10,10) D(10,0) and B C E(0,20) F(10,20), northing first; F is stored
//   4 mm off the parcels' corner.
struct dwie_dzialki {
  test::projekt_testowy p;
  int64_t d1 = 0, d2 = 0;

  dwie_dzialki() {
    auto pkt = [&](const std::string& g, const std::string& id, double x, double y, const std::string& attr) {
      const auto r = p.dodaj("EGB_PunktGraniczny", g, R"({"idPunktu":")" + id + "\"" + attr + "}");
      std::vector<double> xs{1e20, 0, x}, ys{1e20, 0, y}, zs{1e20, 0, 101.256};
      p.db().update_field("Obj", r, "X", kit::db::encode(xs));
      p.db().update_field("Obj", r, "Y", kit::db::encode(ys));
      if (g == "PA") p.db().update_field("Obj", r, "Z", kit::db::encode(zs));
    };
    pkt("PA", "280608_5.0017.1", 0, 0, R"(,"kodRzeduGranicy":"","dodatkoweInformacje":"pierwsza\r\ndruga")");
    pkt("PB", "280608_5.0017.2", 0, 10, R"(,"kodRzeduGranicy":"2")");
    pkt("PC", "280608_5.0017.3", 10, 10, "");
    pkt("PD", "4", 10, 0, "");
    pkt("PE", "280608_5.0017.5", 0, 20, "");
    pkt("PF", "280608_5.0017.6", 10, 19.996, "");
    d1 = dzialka("DZ1", "280608_5.0017.501", {0, 0, 10, 10, 0}, {0, 10, 10, 0, 0}, R"(["PA","PB","PC","PD"])");
    d2 = dzialka("DZ2", "280608_5.0017.502", {0, 0, 10, 10, 0}, {10, 20, 20, 10, 10},
                 R"(["PB","PE","PF","PC"])");
  }

  int64_t dzialka(const std::string& g, const std::string& idd, std::vector<double> x, std::vector<double> y,
                  const std::string& punkty) {
    const auto r = p.dodaj("EGB_DzialkaEwidencyjna", g, R"({"idDzialki":")" + idd + "\"}",
                           R"({"punktGranicyDzialki":)" + punkty + "}");
    x.insert(x.begin(), {1e20, 1});
    y.insert(y.begin(), {1e20, 1});
    p.db().update_field("Obj", r, "X", kit::db::encode(x));
    p.db().update_field("Obj", r, "Y", kit::db::encode(y));
    return r;
  }

  std::vector<dzialka_listy> lista() { return {{d1, "280608_5.0017.501"}, {d2, "280608_5.0017.502"}}; }

  std::vector<std::string> eksport(const zadanie_punktow_txt& z, std::vector<dzialka_listy> zaznaczone = {}) {
    EXPECT_TRUE(eksportuj_punkty_txt(p.db(), z, lista(), zaznaczone).ok());
    return linie(z_cp1250(z.plik));
  }
};

TEST(eksport_txt, boundary_point_columns) {
  dwie_dzialki d;
  temp_dir dir;
  zadanie_punktow_txt z;
  z.plik = dir / "p.txt";
  // Default choices: number, X, Y by TAB, no header, every point.
  EXPECT_EQ(d.eksport(z), (std::vector<std::string>{"280608_5.0017.1\t0.00\t0.00", "280608_5.0017.2\t0.00\t10.00",
                                                    "280608_5.0017.3\t10.00\t10.00", "4\t10.00\t0.00",
                                                    "280608_5.0017.5\t0.00\t20.00", "280608_5.0017.6\t10.00\t20.00"}));

  // The header names each column once, without a trailing separator; a text's line breaks
  // become blanks; the zero rule fills the code columns only; the height is written.
  z.kolumny = {true, false, false, true, false, true, false, false, false, false, false, false, true, false};
  z.naglowek = true;
  z.zero = true;
  z.forma = forma_numeru::numer;
  auto l = d.eksport(z);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "NUMER\tZ\tRZG\tDod_inf");
  EXPECT_EQ(l[1], "1\t101.26\t0\tpierwsza druga");
  EXPECT_EQ(l[2], "2\t\t2\t");
  EXPECT_EQ(l[6], "6\t\t0\t");

  // The parcels at a point: found by position, joined by ", " after ";" columns and by "; "
  // otherwise; the header then ends with the empty name of that column.
  z.kolumny = {true, false, false, false, false, false, false, false, false, false, false, false, false, true};
  z.zero = false;
  for (auto [sep, laczy] : {std::pair{';', std::string(", ")}, {'\t', std::string("; ")}}) {
    z.separator = sep;
    l = d.eksport(z);
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], std::string("NUMER") + sep);
    EXPECT_EQ(l[1], std::string("1") + sep + "280608_5.0017.501");
    EXPECT_EQ(l[2], std::string("2") + sep + "280608_5.0017.501" + laczy + "280608_5.0017.502");
  }
}

// A value holding the separator is quoted, its own quotes doubled, so that the line keeps its
// columns; with another separator it stays as it is.
TEST(eksport_txt, boundary_point_values_holding_the_separator) {
  dwie_dzialki d;
  ASSERT_TRUE(d.p.db().execute("update obj set attr=json_set(attr,'$.dodatkoweInformacje',?) where gml_id='PB'",
                               {kit::value(std::string("słupek; \"stary\", przy płocie"))}));
  temp_dir dir;
  zadanie_punktow_txt z;
  z.plik = dir / "p.txt";
  z.kolumny = {true, false, false, false, false, false, false, false, false, false, false, false, true, false};
  z.forma = forma_numeru::numer;
  const struct {
    char sep;
    std::string linia;
  } cases[] = {
      {';', "2;\"słupek; \"\"stary\"\", przy płocie\""},
      {',', "2,\"słupek; \"\"stary\"\", przy płocie\""},
      {'\t', "2\tsłupek; \"stary\", przy płocie"},
      {' ', "2 \"słupek; \"\"stary\"\", przy płocie\""},
  };
  for (const auto& c : cases) {
    z.separator = c.sep;
    const auto l = d.eksport(z);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[1], c.linia) << "separator '" << c.sep << "'";
    EXPECT_EQ(l[0], std::string("1") + c.sep + (c.sep == ' ' ? "\"pierwsza druga\"" : "pierwsza druga"));
  }
}

TEST(eksport_txt, boundary_points_by_parcel_and_chosen_parcels) {
  dwie_dzialki d;
  temp_dir dir;
  zadanie_punktow_txt z;
  z.plik = dir / "p.txt";
  z.kolumny = {true, false, false, false, false, false, false, false, false, false, false, false, false, true};
  z.forma = forma_numeru::obreb_numer;
  z.dzialkami = true;
  // By parcel: the shared points B and C come once with each parcel, numbered per parcel.
  EXPECT_EQ(d.eksport(z), (std::vector<std::string>{"0017.1\t280608_5.0017.501", "0017.2\t280608_5.0017.501",
                                                    "0017.3\t280608_5.0017.501", "4\t280608_5.0017.501",
                                                    "0017.2\t280608_5.0017.502", "0017.5\t280608_5.0017.502",
                                                    "0017.6\t280608_5.0017.502", "0017.3\t280608_5.0017.502"}));
  z.zaznaczone = true;
  EXPECT_EQ(d.eksport(z, {d.lista()[1]}).size(), 4u);
  // Chosen parcels, not by parcel: each point once, in the order of the numbering (a shared
  // point takes the number of the later parcel).
  z.dzialkami = false;
  z.kolumny.idd = false;
  EXPECT_EQ(d.eksport(z, {d.lista()[1], d.lista()[0]}),
            (std::vector<std::string>{"0017.5", "0017.6", "0017.1", "0017.2", "0017.3", "4"}));
  const auto tag = d.p.db().execute_list("select count(*) from ZnacznikiObj where tag>0");
  ASSERT_TRUE(tag);
  EXPECT_EQ(std::get<int64_t>(tag->rows[0][0]), 6) << "the marks stay as the numbering left them";
}

TEST(eksport_txt, number_forms_and_separators) {
  struct przypadek {
    const char* id;
    forma_numeru f;
    const char* wynik;
  };
  for (const auto& c : {przypadek{"280608_5.0017.12", forma_numeru::pelny, "280608_5.0017.12"},
                        przypadek{"280608_5.0017.12", forma_numeru::obreb_numer, "0017.12"},
                        przypadek{"280608_5.0017.12", forma_numeru::numer, "12"},
                        przypadek{"0017.12", forma_numeru::obreb_numer, "0017.12"},
                        przypadek{"12", forma_numeru::numer, "12"}, przypadek{"12", forma_numeru::obreb_numer, "12"},
                        przypadek{"", forma_numeru::numer, ""}})
    EXPECT_EQ(numer_pkt(c.id, c.f), c.wynik) << c.id << " " << static_cast<int>(c.f);
  EXPECT_EQ(separator_z_opcji(1), '\t');
  EXPECT_EQ(separator_z_opcji(2), ' ');
  EXPECT_EQ(separator_z_opcji(3), ';');
  EXPECT_EQ(separator_z_opcji(4), ',');
  EXPECT_EQ(separator_z_opcji(7), '\t');
}

}  // namespace

namespace {

TEST(eksport_opcje, stored_choices_keep_the_rest_of_opcje_ini) {
  dira::test::temp_dir dir;
  const auto f = dir / "opcje.ini";
  dira::test::write_file(f, "[Opc]\nlast_db_name=/x/p.kk5\n[DBF]\nPol_dbf=3\n");
  auto o = dira::czytaj_opcje_dbf(f);
  EXPECT_EQ(o.path, "");
  EXPECT_EQ(o.pol_dbf, 3);
  EXPECT_EQ(o.pol_xls, 0);
  o.path = "/dane/wynik";
  ASSERT_TRUE(dira::zapisz_opcje_dbf(f, o));
  EXPECT_EQ(dira::czytaj_opcje_dbf(f).path, "/dane/wynik");
  auto t = dira::czytaj_opcje_dzialek_txt(f);
  EXPECT_TRUE(t.uz_row && t.tyt && t.sti);
  t.sti = false;
  ASSERT_TRUE(dira::zapisz_opcje_dzialek_txt(f, t));
  EXPECT_FALSE(dira::czytaj_opcje_dzialek_txt(f).sti);
  EXPECT_NE(dira::test::read_file(f).find("last_db_name=/x/p.kk5"), std::string::npos);
}

}  // namespace
