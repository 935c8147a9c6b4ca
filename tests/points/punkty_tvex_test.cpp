// The exchange file of T-Vex ("pkt.ini", Windows-1250): sections D, M and N become survey points
// of their categories with the register data of the boundary point of the same number; an entry
// the register already holds, or one without its boundary point, leaves the survey point of its
// number alone; the whole import is one undo.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/process.h"
#include "points/punkty_fixture.h"
#include "points/punkty_tvex.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Section D gives kat_usun, M gives kat_zm and N gives kat_nowe. The tests give kat_bez to points
// that exist before the import, so a row still showing it was not replaced.
const std::string kat_bez = "Punkty niepodlegające modyfikacji";
const std::string kat_zm = "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych";
const std::string kat_nowe = "Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych";
const std::string kat_usun = "Punkty usunięte z zasobu";

/// Writes UTF-8 text as T-Vex does: Windows-1250, CR LF.
void zapisz_cp1250(const fs::path& plik, const std::string& utf8) {
  // Each line end becomes CR LF before the conversion. Going byte by byte is harmless to Polish
  // letters, since no byte of a multi-byte UTF-8 character equals a line feed.
  std::string crlf;
  for (const char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto b = kit::io::from_utf8(crlf, kit::io::codepage::cp1250);
  // Binary mode keeps the stream from translating the line ends a second time.
  std::ofstream(plik, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class Tvex : public ::testing::Test {
 protected:
  kontekst k() { return test::kontekst_projektu(p, true); }
  /// A boundary point of the 2021 schema at (x, y) with the codes 1, 1, 3 and OZR "12".
  int64_t gran(const std::string& nr, double x, double y) {
    // The local identifier is the number with "L-" before it, so an entry can name a point by GML
    // identifier alone, as L-1005 does for 1005.
    return test::dodaj_punkt(p.db(),
                             R"({"lokalnyId":"L-)" + nr + R"(","idPunktu":")" + nr +
                                 R"(","sposobPozyskania":"1","spelnienieWarunkowDokl":"1","rodzajStabilizacji":"3",)"
                                 R"("oznWMaterialeZrodlowym":"12","numerOperatuTechnicznego":"P.1.2020",)"
                                 R"("dodatkoweInformacje":"słup żółty"})",
                             x, y, "EGB_PunktGraniczny", "EGPGS");
  }
  // Holds only a number and a category, so an untouched point prints as these two followed by nine
  // empty columns.
  int64_t punkt(const std::string& nr, const std::string& kat) {
    return test::dodaj_punkt(p.db(), R"({"Numer":")" + nr + R"(","KAT":")" + kat + R"("})", 1, 1);
  }
  /// The survey points by the sqlite3 program: number|category|SPD|ISD|STB|OZR|Operat|DOD|Kod|TagStr|source.
  std::string punkty() {
    // The project is closed while the outside program reads the file and opened again before
    // returning, so nothing obtained from the store earlier should be used after this call.
    p.zamknij();
    // Attributes missing from the JSON come out as empty columns. The order is that of text, not
    // of numbers: 18 stands after 1007 and before 8888.
    const auto r = kit::io::run(
        "/usr/bin/sqlite3",
        {"-readonly", p.plik().string(),
         "select json_extract(attr,'$.Numer'), json_extract(attr,'$.KAT'), json_extract(attr,'$.SPD'), "
         "json_extract(attr,'$.ISD'), json_extract(attr,'$.STB'), json_extract(attr,'$.OZR'), "
         "json_extract(attr,'$.Operat'), json_extract(attr,'$.DOD'), ifnull(kod,''), ifnull(tagstr,''), "
         "ifnull(tagstr2,'') from obj where typ||''='Punkty' order by json_extract(attr,'$.Numer')"},
        std::chrono::minutes(1), true);
    p.otworz();
    EXPECT_EQ(r.err, "");
    return r.out;
  }
  // Gives 0 when no survey point has the number.
  int64_t id_punktu(const std::string& nr) {
    const auto v = p.db().one_field_value("Obj", "ID", "(typ='Punkty') and (jsonget(attr,'Numer')=?)", {nr});
    return v ? var_int(*v) : 0;
  }

  test::projekt_gml p{{}};
  // Built from the project's folder, so it has to be declared after p.
  fs::path ini = p.folder().path() / "pkt.ini";
};

TEST_F(Tvex, sections_give_their_categories_and_an_entry_the_register_holds_keeps_its_point) {
  const int64_t b1 = gran("1001", 5001.0, 6001.0);
  gran("1002", 5002.0, 6002.0);
  gran("1003", 5003.124, 6003.456);
  const int64_t b4 = gran("1004", 5004.0, 6004.0);
  const int64_t b5 = gran("1005", 5005.0, 6005.0);
  gran("1006", 5006.0, 6006.0);
  gran("1007", 5007.0, 6007.0);
  // These four points share one category but meet different ends: 1002 is kept by a D entry, 1003
  // matches the register, 8888 has no boundary point, and 1004 is replaced.
  const int64_t p2 = punkt("1002", kat_bez);
  const int64_t p3 = punkt("1003", kat_bez);
  const int64_t p8 = punkt("8888", kat_bez);
  const int64_t p4 = punkt("1004", kat_bez);
  // The gaps in the numbering are deliberate: D has no id4 and M no id7, and the entries after
  // them, 1003 in D and 1001 in M, leave no trace in the results. Coordinates 0.009 m off the
  // register's centimetres count as unchanged (1003), while 0.011 m makes 1007 a changed point.
  // The second N entry has an empty id, so its nr, 18, becomes the number.
  zapisz_cp1250(ini,
                "[D]\nid1=1001\nid2=1002\nid3=9999\nid5=1003\n"
                "[M]\n"
                // the register's codes, documents and OZR, 0.009 m off its centimetres
                "id1=1003\nGML1=\nx1=5003.129\ny1=6003.451\nISD1=1\nSPD1=1\nSTB1=3\nOPE1=P.1.2020\nOZR1=12\nnr1=3\n"
                "id2=1004\nx2=5004.05\ny2=6004.00\nISD2=1\nSPD2=1\nSTB2=3\nOPE2=P.1.2020\nOZR2=12\nk2=EGPGS\n"
                "DOD2=przy płocie, Łąka\n"
                // known by its GML identifier only: the number differs, so it changed
                "id3=\nGML3=L-1005\nx3=5005.00\ny3=6005.00\nISD3=1\nSPD3=1\nSTB3=3\nOPE3=P.1.2020\nOZR3=12\n"
                "id4=8888\nx4=1.0\ny4=2.0\n"
                "id5=1006\nx5=abc\ny5=6006\n"
                "id6=1007\nx6=5007.011\ny6=6007.00\nISD6=1\nSPD6=1\nSTB6=3\nOPE6=P.1.2020\nOZR6=12\n"
                "id8=1001\nx8=1\ny8=1\n"
                "[N]\nid1=N1\nnr1=17\nx1=7000.5\ny1=8000.25\nSTB1=2\nOPE1=P.2.2024 źródło\nk1=EGPGN\n"
                "id2=\nnr2=18\nx2=7001\ny2=8001\n");
  const auto w = importuj_tvex(k(), ini, sekcje_z_parametrow(parametry_tvex_admin), {});
  ASSERT_TRUE(w.plik);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.usuniete, 1);
  // These are 1004, 1005 and 1007.
  EXPECT_EQ(w.zmodyfikowane, 3);
  EXPECT_EQ(w.nowe, 2);
  EXPECT_EQ(w.zastapione, 1) << "only 1004 gave way";
  // This is 1003 from section M: its codes, documents and OZR are the register's and its place is
  // within the tolerance.
  EXPECT_EQ(w.niezmienione, 1);
  // This is 1002 from section D, whose survey point was there before the import.
  EXPECT_EQ(w.zachowane, 1);
  // Each number is listed with the letter of its section, since the same number may stand in more
  // than one.
  EXPECT_EQ(w.bez_punktu, (std::vector<std::string>{"D:9999", "M:8888"}));
  EXPECT_EQ(w.bledne_wsp, (std::vector<std::string>{"M:1006"}));

  const std::string b1s = std::to_string(b1), b4s = std::to_string(b4), b5s = std::to_string(b5);
  // The last column is the id of the boundary point and stays empty for N. Point 1001 takes its
  // codes and note from the register, 1004 its note and symbol from the file. Boundary points were
  // added one after another, so 1007 has the id of 1005 plus 2.
  EXPECT_EQ(punkty(),
            "1001|" + kat_usun + "|1|1|3|12|P.1.2020|słup żółty|||" + b1s + "\n" +  //
                "1002|" + kat_bez + "|||||||||\n" +                                   //
                "1003|" + kat_bez + "|||||||||\n" +                                   //
                "1004|" + kat_zm + "|1|1|3|12|P.1.2020|przy płocie, Łąka|EGPGS||" + b4s + "\n" +
                "1005|" + kat_zm + "|1|1|3|12|P.1.2020||||" + b5s + "\n" +  //
                "1007|" + kat_zm + "|1|1|3|12|P.1.2020||||" + std::to_string(b5 + 2) + "\n" +
                "18|" + kat_nowe + "|||||||||\n" +  //
                "8888|" + kat_bez + "|||||||||\n" + //
                "N1|" + kat_nowe + "|||2||P.2.2024 źródło||EGPGN||\n");
  // The points kept are the very rows they were.
  EXPECT_EQ(id_punktu("1002"), p2);
  EXPECT_EQ(id_punktu("1003"), p3);
  EXPECT_EQ(id_punktu("8888"), p8);
  // A replaced point is a new row with a new id, not the old one edited.
  EXPECT_NE(id_punktu("1004"), p4);
  // D takes the register's place, M the file's, N its own point geometry.
  for (const auto& [nr, x, y] : {std::tuple{"1001", 5001.0, 6001.0}, std::tuple{"1004", 5004.05, 6004.0},
                                 std::tuple{"1007", 5007.011, 6007.0}, std::tuple{"N1", 7000.5, 8000.25}}) {
    SCOPED_TRACE(nr);
    const int64_t id = id_punktu(nr);
    // The tolerance is far below a millimetre, so 5007.011 has to be stored as the file gives it,
    // not rounded to centimetres.
    EXPECT_NEAR(test::wsp_x(p.db(), id).value_or(0), x, 1e-9);
    EXPECT_NEAR(test::wsp_y(p.db(), id).value_or(0), y, 1e-9);
  }

  // One undo puts the replaced point back and takes the new ones away.
  ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  const std::string bez = "|" + kat_bez + "|||||||||\n";
  EXPECT_EQ(punkty(), "1002" + bez + "1003" + bez + "1004" + bez + "8888" + bez);
  // The undo restores the replaced point under its old id, not as a copy with a new one.
  EXPECT_EQ(id_punktu("1004"), p4);
}

TEST_F(Tvex, the_parameter_text_chooses_the_sections) {
  gran("1001", 5001.0, 6001.0);
  // The same boundary point stands in D and M, and M moves it by half a metre so that it counts as
  // changed. Each section can thus give exactly one point.
  zapisz_cp1250(ini, "[D]\nid1=1001\n[M]\nid1=1001\nx1=5001.5\ny1=6001\n[N]\nid1=N1\nx1=1\ny1=1\n");
  struct przypadek {
    const char* par;
    int d, m, n;
  };
  // The last text names none of del, mod and new, so no section is imported.
  for (const auto& c : {przypadek{"1;del;", 1, 0, 0}, przypadek{"1;mod;zaz;", 0, 1, 0}, przypadek{"1;new;", 0, 0, 1},
                        przypadek{"1;zaz;", 0, 0, 0}}) {
    SCOPED_TRACE(c.par);
    const auto w = importuj_tvex(k(), ini, sekcje_z_parametrow(c.par), {});
    EXPECT_EQ(std::tuple(w.usuniete, w.zmodyfikowane, w.nowe), std::tuple(c.d, c.m, c.n));
    // The undo runs only when something was written and points were expected; with no section
    // chosen there may be nothing to undo.
    ASSERT_TRUE(!w.zapisano || c.d + c.m + c.n == 0 || test::cofnij_ostatnie(p.db()));
    // No survey point may be left, or the next case would find one with its number.
    EXPECT_EQ(punkty(), "");
  }
}

TEST_F(Tvex, the_ozr_options_and_the_number_in_remarks) {
  // The ids are kept for the source column of the M rows.
  const int64_t b1 = gran("1001", 5001.0, 6001.0), b2 = gran("1002", 5002.0, 6002.0);
  // An empty OZR and OZR 5, both with the T-Vex number 17, in M and in N.
  zapisz_cp1250(ini,
                "[M]\nid1=1001\nx1=5001.5\ny1=6001\nnr1=17\nid2=1002\nx2=5002.5\ny2=6002\nnr2=17\nOZR2=5\n"
                "[N]\nid1=N1\nnr1=17\nx1=1\ny1=1\nid2=N2\nnr2=17\nOZR2=5\nx2=1\ny2=1\n");
  struct przypadek {
    opcje_tvex o;
    std::string ozr_pusty, ozr_5, uwagi;
  };
  // With ozr1 the T-Vex number fills only an empty OZR, so 17 appears beside the kept 5. With ozr2
  // it replaces the 5 as well, whether or not ozr1 is set. With nr it goes to the remarks and OZR
  // stays as in the file.
  for (const auto& c : {przypadek{{}, "", "5", ""}, przypadek{{.ozr1 = true}, "17", "5", ""},
                        przypadek{{.ozr2 = true}, "17", "17", ""}, przypadek{{.ozr1 = true, .ozr2 = true}, "17", "17", ""},
                        przypadek{{.nr = true}, "", "5", "17"}}) {
    SCOPED_TRACE(c.ozr_pusty + "/" + c.ozr_5 + "/" + c.uwagi);
    ASSERT_TRUE(importuj_tvex(k(), ini, {.m = true, .n = true}, c.o).zapisano);
    // Only OZR, the remark and the source vary between the cases; the other columns stay empty
    // because the file gives no codes.
    const auto wiersz = [&](const std::string& nr, const std::string& kat, const std::string& ozr,
                            const std::string& zrodlo) { return nr + "|" + kat + "||||" + ozr + "||||" + c.uwagi + "|" + zrodlo + "\n"; };
    // Without the options 1001 has an empty OZR although its boundary point holds 12: an M entry
    // takes the file's value, not the register's.
    EXPECT_EQ(punkty(), wiersz("1001", kat_zm, c.ozr_pusty, std::to_string(b1)) +
                            wiersz("1002", kat_zm, c.ozr_5, std::to_string(b2)) + wiersz("N1", kat_nowe, c.ozr_pusty, "") +
                            wiersz("N2", kat_nowe, c.ozr_5, ""));
    ASSERT_TRUE(test::cofnij_ostatnie(p.db()));
  }
}

TEST_F(Tvex, no_file_beside_the_project_writes_nothing) {
  // The path is worked out from the project's own file, and this test writes no pkt.ini there.
  const auto w = importuj_tvex(k(), plik_tvex(p.plik()), sekcje_z_parametrow(parametry_tvex_admin), {});
  EXPECT_FALSE(w.plik);
  EXPECT_FALSE(w.zapisano);
  EXPECT_EQ(plik_tvex(p.plik()), p.folder().path() / "pkt.ini");
  // A missing file must not leave an empty undo group either.
  EXPECT_TRUE(test::grupy_cofania(p.db()).empty());
}

}  // namespace
