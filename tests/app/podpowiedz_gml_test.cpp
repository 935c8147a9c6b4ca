// The schema-version hint of the GML open dialog.
#include <gtest/gtest.h>

#include "app/podpowiedz_gml.h"
#include "konto_testowe.h"

namespace dira {
namespace {

using PodpowiedzGml = KontoTestowe;

// Text without quotes is taken whole. Otherwise the name is what stands between the first two
// quotes, blanks included, and an unclosed quote runs to the end of the text.
TEST(PierwszaNazwaPliku, SeveralChosenFilesGiveTheFirstQuotedName) {
  struct przypadek {
    const char* name;
    const char* pole;
    const char* expected;
  };
  const przypadek przypadki[] = {
      {"one name", "dzialki.gml", "dzialki.gml"},
      {"several", "\"a b.gml\" \"c.gml\"", "a b.gml"},
      {"unclosed quote", "\"a.gml", "a.gml"},
      {"empty", "", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(pierwsza_nazwa_pliku(p.pole), p.expected);
  }
}

TEST_F(PodpowiedzGml, ShownOnlyWhenSwitchedOnAndOnlyForExistingGmlFiles) {
  // Both GML files have a gml:featureMember line; the EGB_OgolnyObiekt line before it is what
  // makes this one 2015. The file inny.xml really exists, so its row tests the extension and not a
  // missing file.
  dira::test::write_file(dir / "stary.GML", "<x>\n<EGB_OgolnyObiekt/>\n<gml:featureMember>\n");
  dira::test::write_file(dir / "nowy.gml", "<x>\n<gml:featureMember>\n");
  dira::test::write_file(dir / "inny.xml", "<x/>\n");
  EXPECT_FALSE(podpowiedz_wersji_gml(dir.path(), "nowy.gml")) << "the option is off by default";

  // The option's key ends with the account's id, so the switch belongs to one account. It is set
  // only now because the check above needs the default.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "hint_wer_gml" + id(), 1));
  struct przypadek {
    const char* name;
    std::string pole;
    const char* tytul;  // nullptr: no hint
    const char* plik;
  };
  const przypadek przypadki[] = {
      {"2015 by its line, upper-case extension", "stary.GML", "Wersja GML: 2015", "stary.GML"},
      {"2021", "nowy.gml", "Wersja GML: 2021", "nowy.gml"},
      {"full path", (dir / "nowy.gml").string(), "Wersja GML: 2021", "nowy.gml"},
      {"first of several", "\"stary.GML\" \"nowy.gml\"", "Wersja GML: 2015", "stary.GML"},
      {"not GML", "inny.xml", nullptr, ""},
      {"missing", "brak.gml", nullptr, ""},
      {"nothing chosen", "", nullptr, ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.name);
    const auto h = podpowiedz_wersji_gml(dir.path(), p.pole);
    if (!p.tytul) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h->tytul, p.tytul);
    // The hint carries the bare file name even when the field held a full path.
    EXPECT_EQ(h->plik, p.plik);
  }
}

}  // namespace
}  // namespace dira
