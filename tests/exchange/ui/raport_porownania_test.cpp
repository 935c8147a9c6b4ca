// The printed comparison: the title with both projects' names, the column captions, and the
// rows in the order given, each row's cells as tall as its tallest description.

#include <gtest/gtest.h>

#include <QStringList>

#include "exchange/raport_porownania.h"

namespace dira {
namespace {

const kit::report::prepared_item* tekst(const kit::report::prepared_page& p, const QString& t) {
  for (const auto& i : p.items)
    if (i.text == t) return &i;
  return nullptr;
}

TEST(RaportPorownania, ListsTheRowsInTheGivenOrderUnderTheTitleAndCaptions) {
  const roznica_obiektu jeden{rodzaj_roznicy::tylko_w_b, -1, 7, "nowy-1", "Zaborów", "EGB_Budynek", "A: brak obiektu"};
  const roznica_obiektu dwa{rodzaj_roznicy::inna_wersja, 3, 4, "udzial-2", "", "EGB_UdzialWlasnosci",
                            "Zmiana wersji obiektu\r\nA: 2015-01-01\r\nB: 2020-01-01T10:00:00\r\nPodmiot: X; \r\n"
                            "Przedmiot: G4"};
  const auto doc = raport_porownania({&dwa, &jeden}, "powiat", "powiat_zmiany");
  ASSERT_EQ(doc.page_count(), 1);
  const auto& p = *doc.page(0);
  EXPECT_EQ(doc.texts().mid(0, 9),
            (QStringList{"Porównanie baz danych", "baza1: powiat", "baza2: powiat_zmiany", "Ident. GML", "Obiekt",
                         "Opis zmiany", "udzial-2", "EGB_UdzialWlasnosci",
                         "Zmiana wersji obiektu\nA: 2015-01-01\nB: 2020-01-01T10:00:00\nPodmiot: X; \nPrzedmiot: G4"}));
  EXPECT_EQ(doc.texts().mid(9), (QStringList{"nowy-1", "EGB_Budynek", "A: brak obiektu"}));
  // The five-line description makes its row tall; its neighbours grow with it, the next row
  // starts below it.
  const auto* opis = tekst(p, doc.texts()[8]);
  const auto* klucz = tekst(p, "udzial-2");
  const auto* nastepny = tekst(p, "nowy-1");
  ASSERT_TRUE(opis && klucz && nastepny);
  EXPECT_GT(opis->rect_mm.height(), 15.0);
  EXPECT_NEAR(klucz->rect_mm.height(), opis->rect_mm.height(), 0.01);
  EXPECT_GE(nastepny->rect_mm.top(), opis->rect_mm.bottom() - 0.01);
  // Margins: 10 mm left, 5 mm top.
  EXPECT_NEAR(tekst(p, "Ident. GML")->rect_mm.left(), 10.0, 0.01);
  EXPECT_NEAR(tekst(p, "Porównanie baz danych")->rect_mm.top(), 5.0, 0.01);
}

}  // namespace
}  // namespace dira
