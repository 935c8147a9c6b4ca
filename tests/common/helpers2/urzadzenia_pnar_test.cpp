// The mobile app's device list in the account's options: read and written under "pnar_id",
// "pnar_id1" ..., the identifiers taken from an item for the note box and for sending a map.
#include <gtest/gtest.h>

#include "common/opcje_wpisy.h"
#include "common/urzadzenia_pnar.h"
#include "reports/magazyn_testowy.h"

namespace dira {
namespace {

using enum miejsce_opcji;

std::string wartosc(const test::magazyn_testowy& m, const std::string& k) {
  const auto i = m.v.find({serwer, k});
  return i == m.v.end() ? "<brak>" : std::get<std::string>(i->second);
}

TEST(UrzadzeniaPnar, TheListIsStoredUnderNumberedKeysEndedByAnEmptyOneAndReadBack) {
  test::magazyn_testowy m;
  const lista_urzadzen l{{"Telefon Jana [ABC123]", "Tablet [AB12]", "[X9]"}, "Tablet [AB12]"};
  ASSERT_TRUE(zapisz_urzadzenia(m, opc::pnar_id, l));
  EXPECT_EQ(m.zapisy, 1) << "one save for the whole list";
  EXPECT_EQ(wartosc(m, "pnar_id"), "Tablet [AB12]");
  EXPECT_EQ(wartosc(m, "pnar_id1"), "Telefon Jana [ABC123]");
  EXPECT_EQ(wartosc(m, "pnar_id2"), "Tablet [AB12]");
  EXPECT_EQ(wartosc(m, "pnar_id3"), "[X9]");
  EXPECT_EQ(wartosc(m, "pnar_id4"), "");
  const auto r = czytaj_urzadzenia(m, opc::pnar_id);
  EXPECT_EQ(r.pozycje, l.pozycje);
  EXPECT_EQ(r.wybrana, l.wybrana);

  // A shorter list stored over it: the items left behind after the empty key are not read.
  ASSERT_TRUE(zapisz_urzadzenia(m, opc::pnar_id, {{"Tablet [AB12]"}, ""}));
  EXPECT_EQ(wartosc(m, "pnar_id3"), "[X9]");
  EXPECT_EQ(czytaj_urzadzenia(m, opc::pnar_id).pozycje, std::vector<std::string>{"Tablet [AB12]"});
}

TEST(UrzadzeniaPnar, ReadingStopsAtTheFirstEmptyKeyAndAfterNinetyNineItems) {
  test::magazyn_testowy m;
  EXPECT_TRUE(czytaj_urzadzenia(m, opc::pnar_id).pozycje.empty());
  for (int i = 1; i <= 120; ++i) m.v[{serwer, "pnar_id" + std::to_string(i)}] = "U" + std::to_string(i) + " [" + std::to_string(i) + "]";
  const auto duzo = czytaj_urzadzenia(m, opc::pnar_id);
  ASSERT_EQ(duzo.pozycje.size(), 99u);
  EXPECT_EQ(duzo.pozycje.back(), "U99 [99]");
  m.v[{serwer, "pnar_id3"}] = std::string();
  EXPECT_EQ(czytaj_urzadzenia(m, opc::pnar_id).pozycje.size(), 2u);
}

TEST(UrzadzeniaPnar, IdentifiersOfAnItem) {
  const struct {
    const char* pozycja;
    const char* notatki;  ///< asked of the note box
    const char* wysylka;  ///< a map sent under
  } przypadki[] = {
      {"Telefon Jana [abc123]", "abc123", "ABC123"},
      {"Tablet [ab12]", "ab12", "AB12"},
      {"Stary [o'brien]", "o'brien", "O'BRIEN"},
      {"  jan@example.pl ", "jan@example.pl", "jan@example.pl"},
      {"tablet1", "tablet1", "TABLET1"},
      {"Dwa [A1] [B2]", "A1", "A1] [B2"},
      {"Urwany [X7", "X7", "X"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.pozycja);
    EXPECT_EQ(id_urzadzenia(p.pozycja), p.notatki);
    EXPECT_EQ(id_urzadzenia_wysylki(p.pozycja), p.wysylka);
  }
}

TEST(UrzadzeniaPnar, AnItemIsTheDescriptionAndTheIdentifierTrimmed) {
  EXPECT_EQ(pozycja_urzadzenia("Telefon Jana", "ABC123"), "Telefon Jana [ABC123]");
  EXPECT_EQ(pozycja_urzadzenia("", "ABC123"), "[ABC123]");
  EXPECT_EQ(pozycja_urzadzenia("  Tablet", "X"), "Tablet [X]");
}

}  // namespace
}  // namespace dira
