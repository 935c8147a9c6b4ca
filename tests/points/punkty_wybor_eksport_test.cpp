// Choosing points (numbers from files, whole only; polygons, parcel segments and parcels at
// points) and the text export, read back by Python's csv module and by LibreOffice.
#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/csv.h"
#include "kit/io/czytelnicy.h"
#include "kit/io/process.h"
#include "model/geometria_obj.h"
#include "points/punkty_eksport.h"
#include "points/punkty_fixture.h"
#include "points/punkty_zaznaczenia.h"

namespace {

using namespace dira;

// Checks how points are chosen from text lines and from map shapes, then exports a small project
// to a delimited text file and reads it back. The selection tests share the five rows built here,
// and the chosen points are reported by their ids, 1 to 5. The Eksport fixture stores one point
// full of awkward characters, one nearly empty point and one boundary point. Its tests fill in an
// export request, run it, and compare either the text itself or what Python and LibreOffice make
// of the file.
std::vector<wiersz_punktu> wiersze_listy() {
  return {{1, "141201_1.0001.12", 0, 0}, {2, "141201_1.0001.112", 1, 1}, {3, "12", 2, 2}, {4, "A12", 3, 3},
          {5, "P 7", 4, 4}};
}

TEST(wybor_punktow, file_lines_name_whole_numbers) {
  struct przypadek {
    const char* opis;
    std::vector<std::string> linie;
    std::vector<int64_t> punkty;
  };
  // Ids are expected in ascending order, not in the order of the lines: the case with blanks names
  // 12, then 141201_1.0001.112, then A12, and gives 2, 3, 4. The line "12" gives id 3 alone,
  // although the numbers of rows 1, 2 and 4 also end in 12.
  const przypadek przypadki[] = {
      {"a saved selection", {"141201_1.0001.12", "A12"}, {1, 4}},
      {"a line ending with a number names no other point", {"A12"}, {4}},
      {"blanks around a line", {"  12 \t"}, {3}},
      // Number, x and y: the first value of each line, and any other value equal to a number.
      {"values separated by blanks", {"12 5000.1 6000.2", "x 141201_1.0001.112 y", "A12 1 2"}, {2, 3, 4}},
      {"values separated by ;", {"12;1;2", "0;0;0", "A12;1;2"}, {3, 4}},
      {"an empty file", {}, {}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    EXPECT_EQ(punkty_z_linii(c.linie, wiersze_listy()), c.punkty);
  }
  // Numbers without the register prefix: the line is the number or begins with it and a blank.
  EXPECT_EQ(punkty_z_linii_nr({"12", "x"}, wiersze_listy()), (std::vector<int64_t>{1, 3}));
  // Row 2 without its prefix is 112, and the coordinates after the blank do not disturb the match.
  // Row 3, whose number is 12, must not be found inside 112.
  EXPECT_EQ(punkty_z_linii_nr({"112 5000 6000"}, wiersze_listy()), (std::vector<int64_t>{2}));
  // The match runs one way only: 1 is the beginning of both 12 and 112, yet a line shorter than
  // the number names nothing.
  EXPECT_TRUE(punkty_z_linii_nr({"1"}, wiersze_listy()).empty());
}

TEST(wybor_punktow, missing_boundary_points_are_listed_up_to_512_characters) {
  EXPECT_EQ(tekst_brakujacych({"1.1", "1.2"}), "W tabeli brak punktów granicznych: 1.1, 1.2");
  // Each entry takes 16 bytes, as ż is two bytes in UTF-8, so with separators the full list would
  // be 5398 bytes and has to be cut.
  std::vector<std::string> duzo(300, "143204_2.0033.ż");
  const auto t = tekst_brakujacych(duzo);
  const std::string prefiks = "W tabeli brak punktów granicznych: ";
  EXPECT_EQ(t.substr(t.size() - 4), " ...");
  EXPECT_LE(t.size() - prefiks.size() - 4, 512u);
  EXPECT_TRUE(kit::io::valid_utf8(t)) << "cut between characters";
}

TEST(wybor_punktow, polygons_segments_and_parcels_at_points) {
  test::projekt_gml p({});
  // Parcels 0-10 and 10-20 in easting, 0-10 in northing.
  for (const auto& [idd, e0] : {std::pair{"1", 0.0}, {"2", 10.0}}) {
    auto r = p.db().new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = std::string(R"({"idDzialki":")") + idd + "\"}";
    // Two leading values come before the vertices in both arrays. The ring is closed, so its first
    // vertex is repeated at the end: for the left parcel (0,0), (0,10), (10,10), (10,0), (0,0) as
    // northing, easting.
    ustaw_tablice_obj(r, "X", {1e20, 1, 0, 0, 10, 10, 0});
    ustaw_tablice_obj(r, "Y", {1e20, 1, e0, e0 + 10, e0 + 10, e0, e0});
    p.db().add("Obj", r);
  }
  test::mapa_projektu_testowa mapa(p.db());
  // A polygon (map order: easting, northing) over the middle of the left parcel's top edge.
  ksztalt_mapy poly;
  poly.czesci = {{{4, 9}, {6, 9}, {6, 11}, {4, 11}, {4, 9}}};
  // The rows give northing first, the reverse of the polygon above: "w" is at northing 10, easting
  // 5, inside the square of eastings 4 to 6 and northings 9 to 11. Row 5 has no coordinates and
  // must be passed over.
  const std::vector<wiersz_punktu> punkty{{1, "w", 10, 5},  {2, "n", 9, 4},   {3, "rog", 10, 0}, {4, "rog2", 10, 10},
                                          {5, "b", {}, {}}, {6, "d", 0, 0}, {7, "obrys", 9, 6}};
  // Point 1 lies inside, while 2 and 7 sit exactly on the polygon's lower corners, (4, 9) and (6,
  // 9) in map order.
  EXPECT_EQ(punkty_w_wielokatach({poly}, punkty), (std::vector<int64_t>{1, 2, 7})) << "the outline counts";
  // The top edge of parcel 1 crosses the polygon: both its ends, outside it, are chosen.
  EXPECT_EQ(punkty_na_odcinkach(mapa, {poly}, punkty), (std::vector<int64_t>{3, 4}));
  // A point on the common boundary lies on both parcels.
  const auto dz = dzialki_przy_punktach(mapa, {{1, "", 5, 10}});
  ASSERT_TRUE(dz);
  EXPECT_EQ(dz->size(), 2u);
  EXPECT_EQ(dzialki_przy_punktach(mapa, {{1, "", 5, 5}})->size(), 1u);
  // The same map object is asked again once the objects are gone. The answer is then an empty
  // optional, which a caller can tell apart from a list with no parcels in it.
  p.db().execute("delete from obj");
  EXPECT_FALSE(dzialki_przy_punktach(mapa, {{1, "", 5, 5}})) << "no parcel layer";
}

class Eksport : public ::testing::Test {
 protected:
  // Point a carries a separator, quotes and a line break in its remark. Point b has no position,
  // and its additional information begins and ends with a blank that must survive. The boundary
  // point shares only its number with a, and that is how a's row comes by the LokalnyId abc-1.
  void SetUp() override {
    auto& db = p.db();
    // Values a plain split on the separator would tear apart.
    a = test::dodaj_punkt(db, R"({"Numer":"D.143204_2.0033.12","H":"123,4","SPD":"1","KAT":"Punkty niepodlegające modyfikacji"})",
                          5792277.364, 7478614.735, "Punkty", "EGPGS");
    db.update_field("Obj", a, "TagStr", std::string("słupek; \"stary\",\r\ndrugi wiersz"));
    b = test::dodaj_punkt(db, R"({"Numer":"7","DOD":" z odstępem "})", {}, {});
    auto g = db.new_record("Obj");
    g["Typ"] = std::string("EGB_PunktGraniczny");
    g["Attr"] = std::string(R"({"idPunktu":"D.143204_2.0033.12","lokalnyId":"abc-1"})");
    db.add("Obj", g);
  }
  // The form of the number and the chosen points keep their defaults, so both survey points are
  // exported.
  zadanie_eksportu_pkt zadanie(char sep) {
    zadanie_eksportu_pkt z;
    z.plik = p.folder() / "pkt.txt";
    z.separator = sep;
    z.naglowek = true;
    z.kolumny = {.numer = true, .x = true, .y = true, .h = true, .kod = true, .uwagi = true, .spd = true,
                 .kat = true, .lokid = true, .dod = true};
    return z;
  }
  /// The rows the file holds by the csv module of Python.
  std::optional<std::string> python(const zadanie_eksportu_pkt& z, const char* kodowanie) {
    // Opening with newline='' leaves line ends to the csv module, and ensure_ascii=False keeps
    // Polish letters as they are, so the output can be compared directly with the expected text.
    return test::python_wynik(R"(
import csv, json, sys
with open(sys.argv[1], encoding=sys.argv[3], newline='') as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2])), ensure_ascii=False))
)",
                              {z.plik.string(), std::string(1, z.separator), kodowanie});
  }
  // Shows the conversions too: 5792277.364 becomes 5792277.36, 7478614.735 becomes 7478614.74, the
  // height 123,4 becomes 123.400, and the line break in the remark becomes one blank. The final
  // newline is the one Python's print adds.
  std::string oczekiwane_json() {
    return R"([["Numer", "Kod", "X", "Y", "H", "SPD", "Uwagi", "Kategoria", "LokalnyId", "Dodatkowe_informacje"], )"
           R"(["D.143204_2.0033.12", "EGPGS", "5792277.36", "7478614.74", "123.400", "1", "słupek; \"stary\", drugi wiersz", )"
           R"("Punkty niepodlegające modyfikacji", "abc-1", ""], ["7", "", "", "", "", "", "", "", "", " z odstępem "]])"
           "\n";
  }

  test::projekt_gml p{{}};
  int64_t a = 0, b = 0;
};

TEST_F(Eksport, python_reads_back_the_values_with_every_separator) {
  // The comma and the blank also occur inside the values, so they test the quoting as much as the
  // semicolon does.
  for (const char sep : {';', ',', '\t', ' '}) {
    SCOPED_TRACE(std::string("separator ") + sep);
    const auto z = zadanie(sep);
    const auto w = eksportuj_punkty(p.db(), z);
    ASSERT_TRUE(w.zapisano);
    EXPECT_EQ(w.punktow, 2);
    EXPECT_EQ(w.kodowanie, kit::io::codepage::cp1250);
    const auto out = python(z, "cp1250");
    ASSERT_TRUE(out) << "python3";
    EXPECT_EQ(*out, oczekiwane_json());
    const std::string tekst = test::read_file(z.plik);
    // Ten names, ten values a line (Python's rows say it): the header ends without a separator.
    EXPECT_EQ(tekst.substr(tekst.find("\r\n") - 20, 20), "Dodatkowe_informacje");
    // The header and two points make three line ends. A line break left inside the remark would
    // make a fourth, which the csv module alone would accept within quotes.
    EXPECT_EQ(std::count(tekst.begin(), tekst.end(), '\n'), 3) << "one point, one line";
  }
}

TEST_F(Eksport, characters_windows_1250_lacks_give_utf8_and_libreoffice_reads_the_same) {
  // One character outside the code page is enough to switch the whole file to UTF-8 with a byte
  // order mark.
  p.db().update_field("Obj", b, "TagStr", std::string("kierunek → północ"));
  auto z = zadanie(';');
  const auto w = eksportuj_punkty(p.db(), z);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.kodowanie, kit::io::codepage::utf8_bom);
  // The utf-8-sig codec drops the byte order mark, which would otherwise stick to the first column
  // name.
  const auto out = python(z, "utf-8-sig");
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("\"kierunek → północ\""), std::string::npos) << *out;

  if (!kit::io::find_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // UTF-8 has to come first, because the file on disk still holds the arrow. The second pass
  // clears that remark and exports again, which brings the file back to windows-1250. The numbers
  // 76 and 33 are LibreOffice's names for the two encodings.
  for (const auto& [kodowanie, lo] : {std::pair{kit::io::codepage::utf8_bom, "76"}, {kit::io::codepage::cp1250, "33"}}) {
    if (kodowanie == kit::io::codepage::cp1250) {
      p.db().update_field("Obj", b, "TagStr", std::string(""));
      ASSERT_EQ(eksportuj_punkty(p.db(), z).kodowanie, kit::io::codepage::cp1250);
    }
    SCOPED_TRACE(lo);
    // Every column read as text, as a surveyor imports a point list.
    const auto profil = p.folder() / "lo";
    // A profile folder of its own keeps the run apart from the user's LibreOffice settings and
    // from an instance already open. In the filter options 59, 44 and 34 are the character codes
    // of the semicolon, the comma and the quote.
    const auto r = kit::io::run(*kit::io::find_program("soffice"),
                                {"-env:UserInstallation=file://" + profil.string(), "--headless",
                                 std::string("--infilter=Text - txt - csv (StarCalc):59,34,") + lo + ",1,1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2/9/2/10/2",
                                 "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir",
                                 (p.folder() / "lo_out").string(), z.plik.string()},
                                std::chrono::minutes(3), true);
    ASSERT_EQ(r.exit_code, 0);
    const auto lo_rows = kit::io::csv_read(p.folder() / "lo_out" / "pkt.csv", ',', kit::io::codepage::utf8);
    const auto nasze = kit::io::csv_read(z.plik, ';', kodowanie);
    ASSERT_EQ(lo_rows.size(), 3u);
    for (size_t i = 0; i < nasze.size(); ++i) {
      auto wiersz = nasze[i];
      // LibreOffice writes no trailing empty cells.
      while (!wiersz.empty() && wiersz.back().empty() && lo_rows[i].size() < wiersz.size()) wiersz.pop_back();
      EXPECT_EQ(lo_rows[i], wiersz) << i;
    }
  }
}

TEST_F(Eksport, columns_in_fixed_order_number_forms_and_the_chosen_points) {
  zadanie_eksportu_pkt z;
  z.plik = p.folder() / "pkt.txt";
  z.kolumny = {.numer = true, .x = false, .y = false, .kat = true};
  z.separator = ';';
  z.naglowek = true;
  // Point b has no category, yet its separator stays, so the row still has two cells.
  EXPECT_EQ(tekst_eksportu_pkt(p.db(), z), "Numer;Kategoria\r\nD.143204_2.0033.12;Punkty niepodlegające modyfikacji\r\n7;\r\n");
  z.naglowek = false;
  z.zaznaczone = std::vector<int64_t>{a};
  for (const auto& [forma, numer] : {std::pair{forma_numeru::pelny, "D.143204_2.0033.12"},
                                     {forma_numeru::obreb_numer, "0033.12"},
                                     {forma_numeru::numer, "12"}}) {
    z.forma = forma;
    EXPECT_EQ(tekst_eksportu_pkt(p.db(), z), std::string(numer) + ";Punkty niepodlegające modyfikacji\r\n");
  }
  // An empty selection is not the same as none: with no list set both points were written above,
  // with an empty one nothing is.
  z.zaznaczone = std::vector<int64_t>{};
  EXPECT_EQ(tekst_eksportu_pkt(p.db(), z), "");
}

}  // namespace
