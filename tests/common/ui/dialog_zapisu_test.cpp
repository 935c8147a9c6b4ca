// What the program's save dialog proposes: the folder last saved to, never the per-user data
// folder, a path of the user's own kept as it is.
#include "common/ui/dialog_zapisu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/katalogi.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

TEST(DialogZapisu, ProposesTheLastFolderAndNeverThePerUserDataFolder) {
  test::temp_dir dir;
  const std::string dawny = dir_user;
  dir_user = (dir / "uzytkownik").string() + "/";
  fs::create_directories(dir / "uzytkownik");
  fs::create_directories(dir / "wyniki");
  fs::create_directories(dir / "projekty");
  zapamietaj_katalog_zapisu(dir / "uzytkownik" / "opcje.ini", dir / "wyniki" / "stary.pdf");
  const auto q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
  const struct {
    const char* opis;
    QString nazwa;
    QString propozycja;
  } cases[] = {
      {"a bare name", "Raport.pdf", q(dir / "wyniki" / "Raport.pdf")},
      {"a name in the per-user folder", q(dir / "uzytkownik" / "Wypisy.pdf"), q(dir / "wyniki" / "Wypisy.pdf")},
      {"a temporary project", q(dir / "uzytkownik" / "beznazwy1.kk5"), q(dir / "wyniki" / "beznazwy1.kk5")},
      {"the user's own folder", q(dir / "projekty" / "a.gml"), q(dir / "projekty" / "a.gml")},
      {"nothing", QString(), q(dir / "wyniki")},
  };
  for (const auto& c : cases) EXPECT_EQ(propozycja_zapisu(c.nazwa), c.propozycja) << c.opis;
  dir_user = dawny;
}

}  // namespace
}  // namespace dira
