// The other project file of a comparison: read as its program left it, refused with the
// surveyor's message when it is none.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "model/drugi_projekt.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

/// A project file with one parcel, closed again.
void zapisz_projekt(const fs::path& plik) {
  // A failed ASSERT here returns from this helper only, so the calling test runs on and its own
  // checks then meet a missing or incomplete file.
  auto s = kit::db::store::open(plik, model_projektu());
  ASSERT_TRUE(s.has_value()) << s.error().text;
  auto r = (*s)->new_record("Obj");
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  r["GML_Id"] = std::string("PL.PZGIK.200_1");
  r["Attr"] = std::string(R"({"lokalnyId":"1","idDzialki":"221101_1.0001.34/6"})");
  ASSERT_GT((*s)->add("Obj", r), 0);
}

TEST(DrugiProjekt, ReadsTheFileLeavingItsBytesAsTheyWere) {
  test::temp_dir dir;
  const fs::path plik = dir / "B.kk5";
  zapisz_projekt(plik);
  // Taken once the helper's store is closed, and compared after the block below has released b, so
  // a write made on closing would show up as well.
  const std::string przed = test::read_file(plik);
  {
    auto b = otworz_drugi_projekt(plik);
    ASSERT_TRUE(b.has_value()) << b.error();
    EXPECT_EQ((*b)->one_field_value("Obj", "GML_Id", "Typ=?", {std::string("EGB_DzialkaEwidencyjna")}),
              kit::value(std::string("PL.PZGIK.200_1")));
    const auto ok = (*b)->execute_list("PRAGMA integrity_check");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->rows.at(0).at(0), kit::value(std::string("ok")));
    // Both ways of writing must be refused: add answers 0 where a stored row gets a positive id,
    // and update_field answers false.
    auto r = (*b)->new_record("Obj");
    EXPECT_EQ((*b)->add("Obj", r), 0);
    EXPECT_FALSE((*b)->update_field("Obj", 1, "GML_Id", std::string("PL.PZGIK.200_2")));
  }
  EXPECT_EQ(test::read_file(plik), przed);
}

TEST(DrugiProjekt, TellsTheSurveyorWhyAFileCannotBeRead) {
  test::temp_dir dir;
  test::write_file(dir / "tekst.kk5", "To nie jest projekt.\n");
  {
    // A database without the project's tables, as an older or foreign program leaves it.
    auto obca = kit::db::connection::open(dir / "obca.kk5");
    ASSERT_TRUE(obca.has_value());
    // This is a valid SQLite file that even has a table Obj, but with two columns only. It must
    // get the message about an older version, not the one about a file that is no database.
    ASSERT_TRUE((*obca)->exec("create table Obj(ID integer primary key, Typ text)"));
  }
  const fs::path zajety = dir / "zajety.kk5";
  zapisz_projekt(zajety);
  auto wlasciciel = kit::db::connection::open(zajety, {.create = false, .exclusive = true});
  ASSERT_TRUE(wlasciciel.has_value());
  // The lock lasts as long as the connection, so wlasciciel has to stay alive until the loop below
  // has tried zajety.kk5.
  ASSERT_TRUE((*wlasciciel)->exec("update Obj set Tag=1"));  // exclusive mode keeps the lock it took

  struct przypadek {
    std::string plik;
    std::string komunikat;
  };
  // One case for each cause of refusal: no file, no database, foreign tables, a locked project.
  // The texts are compared whole, down to the \r\n line breaks.
  const std::vector<przypadek> przypadki = {
      {"brak.kk5", "Nie znaleziono pliku \"" + (dir / "brak.kk5").string() + "\"."},
      {"tekst.kk5", "Plik \"" + (dir / "tekst.kk5").string() +
                        "\" nie jest projektem programu DIRA.k5 (nie jest bazą danych SQLite)."},
      {"obca.kk5", "Plik \"" + (dir / "obca.kk5").string() +
                       "\" nie jest projektem programu DIRA.k5 lub pochodzi z jego starszej wersji.\r\n"
                       "Otwórz go najpierw w programie DIRA.k5, aby uzupełnić jego format."},
      {"zajety.kk5", "Brak dostępu do pliku projektu \"" + zajety.string() +
                         "\"\r\nSprawdź czy nie jest on otwarty w innym oknie programu Dira k5."},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.plik);
    const std::string przed = test::read_file(dir / p.plik);
    auto b = otworz_drugi_projekt(dir / p.plik);
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error(), p.komunikat);
    EXPECT_EQ(test::read_file(dir / p.plik), przed);
  }
  // SQLite by default creates a database that it does not find, so a refused open could otherwise
  // leave a new file behind.
  EXPECT_FALSE(fs::exists(dir / "brak.kk5"));
}

}  // namespace
}  // namespace dira
