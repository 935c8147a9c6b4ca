// Named boundary-point lists: lines taken apart by the separator the first line with one
// fixes, dates kept only when they are dates, repeats passed over; one list read alike from a
// Windows-1250 file and from a UTF-8 file with a byte-order mark; the list kept in the
// project under its name.
#include "correspondence/punkty_listy.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

using wiersze = std::vector<std::array<std::string, 3>>;

// Rows come back in the table's own order, so comparing two results checks the order of the points
// as well as their fields. The walk moves the table's cursor.
wiersze zawartosc(kit::mem::table& tt) {
  wiersze r;
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next())
    r.push_back({tt.as_text("idd"), tt.as_text("d"), tt.as_text("nr")});
  return r;
}

TEST(PunktyListy, LinesAreTakenApartByTheFirstSeparatorFound) {
  // In "semicolons" the dotted date 05.03.2024 is dropped but S/13 stays in its own column, while
  // 05-03-2024 in the next case is kept as written, not turned round. In "separator fixed late"
  // the third line settles on the semicolon, so the comma in "P.4,x" remains part of the
  // identifier. A fourth token, "nadmiar", is ignored.
  const struct {
    const char* nazwa;
    std::vector<std::string> linie;
    wiersze oczekiwane;
  } przypadki[] = {
      {"semicolons", {"P.1;2024-03-05;S/12", "P.2;05.03.2024;S/13"}, {{"P.1", "2024-03-05", "S/12"}, {"P.2", "", "S/13"}}},
      {"day first", {"P.1;05-03-2024"}, {{"P.1", "05-03-2024", ""}}},
      {"one a line", {"P.1", "", "P.1"}, {{"P.1", "", ""}}},
      {"separator fixed late",
       {"P.1", "P.2", "P.3;2024-01-02;7", "P.4,x"},
       {{"P.1", "", ""}, {"P.2", "", ""}, {"P.3", "2024-01-02", "7"}, {"P.4,x", "", ""}}},
      {"semicolon wins over comma", {"P.1,a;2024-01-02"}, {{"P.1,a", "2024-01-02", ""}}},
      {"tab and extra tokens", {"P.1\t2024-01-02\t3\tnadmiar"}, {{"P.1", "2024-01-02", "3"}}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    kit::mem::table tt;
    // Each case needs its own table, because a repeat is judged against the rows already there.
    nowa_lista_punktow(tt);
    importuj_linie_punktow(tt, c.linie);
    EXPECT_EQ(zawartosc(tt), c.oczekiwane);
    // The same lines again add nothing.
    EXPECT_EQ(importuj_linie_punktow(tt, c.linie), 0);
  }
  kit::mem::table tt;
  nowa_lista_punktow(tt);
  // Four identifiers add two rows: " P.2 " is trimmed, the second "P.1" is a repeat and the empty
  // one is skipped.
  EXPECT_EQ(dodaj_identyfikatory_punktow(tt, {"P.1", " P.2 ", "P.1", ""}), 2);
  EXPECT_EQ(zawartosc(tt), (wiersze{{"P.1", "", ""}, {"P.2", "", ""}}));
}

TEST(PunktyListy, Cp1250AndUtf8WithBomFilesGiveEqualRows) {
  test::temp_dir dir;
  // The fourth line repeats the first line's identifier with another third field, so three rows
  // are expected and "powtórka" must not replace "Szkic żółć 12".
  const std::string tekst =
      "146509_8.0003.1234;2024-03-05;Szkic żółć 12\r\n146509_8.0003.1235;2024-03-06;Łąka Ś/4\r\n"
      "146509_8.0003.1236\r\n146509_8.0003.1234;2024-03-05;powtórka\r\n";
  const auto cp = kit::io::from_utf8(tekst, kit::io::codepage::cp1250);
  const auto bom = kit::io::from_utf8(tekst, kit::io::codepage::utf8_bom);
  // Different sizes show that the two files really hold different bytes before their rows are
  // compared.
  ASSERT_NE(cp.size(), bom.size());
  // Binary mode keeps the encoded bytes and the CRLF line ends exactly as built.
  std::ofstream(dir / "cp1250.txt", std::ios::binary).write(reinterpret_cast<const char*>(cp.data()), cp.size());
  std::ofstream(dir / "utf8.txt", std::ios::binary).write(reinterpret_cast<const char*>(bom.data()), bom.size());
  kit::mem::table a, b;
  nowa_lista_punktow(a);
  nowa_lista_punktow(b);
  EXPECT_EQ(importuj_plik_punktow(a, dir / "cp1250.txt"), 3);
  EXPECT_EQ(importuj_plik_punktow(b, dir / "utf8.txt"), 3);
  const wiersze oczekiwane = {{"146509_8.0003.1234", "2024-03-05", "Szkic żółć 12"},
                              {"146509_8.0003.1235", "2024-03-06", "Łąka Ś/4"},
                              {"146509_8.0003.1236", "", ""}};
  EXPECT_EQ(zawartosc(a), oczekiwane);
  EXPECT_EQ(zawartosc(b), oczekiwane);
  EXPECT_FALSE(importuj_plik_punktow(a, dir / "brak.txt"));
}

TEST(PunktyListy, TheListIsKeptInTheProjectUnderItsName) {
  test::temp_dir dir;
  auto db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  kit::mem::table tt;
  // Loading a name that was never saved gives no rows, yet leaves the table ready for the import
  // further down.
  wczytaj_punkty_listy(*db, "rap_ust_pkt", tt);
  EXPECT_EQ(tt.record_count(), 0);
  ASSERT_TRUE(zapisz_punkty_listy(*db, "adr_osoby", tt));
  // An empty list is still stored under its name, as an empty JSON object.
  EXPECT_EQ(var_txt(*db->one_field_value("Opcje", "Opc", "nazwa=?", {std::string("adr_osoby")})), "{}");
  importuj_linie_punktow(tt, {"P.1;2024-03-05;S1", "P.2"});
  ASSERT_TRUE(zapisz_punkty_listy(*db, "rap_ust_pkt", tt));
  // The second save must overwrite the entry, not add another with the same name.
  ASSERT_TRUE(zapisz_punkty_listy(*db, "rap_ust_pkt", tt));
  const auto ile = db->execute_list("select count(*) from Opcje where nazwa='rap_ust_pkt'");
  EXPECT_EQ(var_int(ile->rows[0][0]), 1);
  kit::mem::table wczytana;
  wczytaj_punkty_listy(*db, "rap_ust_pkt", wczytana);
  EXPECT_EQ(zawartosc(wczytana), (wiersze{{"P.1", "2024-03-05", "S1"}, {"P.2", "", ""}}));
  // The table still holds two rows here, so a count of zero shows that loading replaces the old
  // content.
  wczytaj_punkty_listy(*db, "adr_osoby", wczytana);
  EXPECT_EQ(wczytana.record_count(), 0);
}

}  // namespace
}  // namespace dira
