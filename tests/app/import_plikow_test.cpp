// "Importuj GML": the chosen files in their order, a missing one noted and passed over.
#include "app/import_plikow.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace dira {
namespace {

TEST(ImportPlikow, AMissingOrHeldFileIsPassedOverAndTheOthersAreImportedInOrder) {
  dira::test::temp_dir dir;
  for (const char* n : {"a.gml", "c.gml", "d.gml"}) dira::test::write_file(dir / n, "<x/>");
  std::vector<std::string> zaimportowane, toasty;
  kroki_importu_plikow k;
  k.importuj = [&](const std::filesystem::path& p) { zaimportowane.push_back(p.filename().string()); };
  k.dostepny = [](const std::filesystem::path& p) { return p.filename() != "d.gml"; };
  k.toast = [&](const std::string& t) { toasty.push_back(t); };
  // The result counts the files handed to importuj, here a.gml and c.gml. b.gml was never written
  // and gets the toast; d.gml exists but dostepny refuses it, so it is skipped without a toast
  // from this function.
  EXPECT_EQ(importuj_pliki({dir / "a.gml", dir / "b.gml", dir / "c.gml", dir / "d.gml"}, k), 2);
  EXPECT_EQ(zaimportowane, (std::vector<std::string>{"a.gml", "c.gml"}));
  EXPECT_EQ(toasty, (std::vector<std::string>{"BRAK pliku: b.gml"}));
}

TEST(ImportPlikow, TheOutcomesOfASeriesAreToldOnceEachUnderItsFile) {
  // The rows cover three wordings: a success shows its own message, a failure puts its reason
  // after "nie wczytano", and a success without a message falls back to "wczytano." The folder is
  // left out of the names.
  EXPECT_EQ(podsumowanie_importu({{"/d/a.gml", true, "Wczytano 12 obiektów."},
                                  {"/d/b.gml", false, "plik nie jest plikiem GML"},
                                  {"/d/c.gml", true, ""}}),
            "Import plików GML zakończony:\n"
            "\na.gml: Wczytano 12 obiektów."
            "\nb.gml: nie wczytano - plik nie jest plikiem GML"
            "\nc.gml: wczytano.");
}

}  // namespace
}  // namespace dira
