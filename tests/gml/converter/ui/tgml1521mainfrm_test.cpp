#include "gml/ui/tgml1521mainfrm.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct okno {
  explicit okno(const dira::test::temp_dir& dir) : f(nullptr, QString::fromStdString(DIRA_SOURCE_DIR "/data")) {
    f.pokaz_komunikat = [this](bool ostrzezenie, const QString& tekst) { komunikaty << (ostrzezenie ? "!" : "") + tekst; };
    f.mapak5 = true;
    f.sciezka_tmp = QString::fromStdString(dir.path().string());
  }
  void uruchom(const fs::path& we, const fs::path& wy) {
    f.ed_gml->setText(QString::fromStdString(we.string()));
    f.ed_gml_wy->setText(QString::fromStdString(wy.string()));
    QEventLoop petla;
    bool zakonczone = false;
    QObject::connect(&f, &Tgml1521mainfrm::zakonczono, &petla, [&] {
      zakonczone = true;
      petla.quit();
    });
    QTimer::singleShot(60000, &petla, &QEventLoop::quit);
    f.show();
    petla.exec();
    EXPECT_TRUE(zakonczone);
  }
  Tgml1521mainfrm f;
  QStringList komunikaty;
};

TEST(Tgml1521mainfrm, converts_on_its_own_and_closes) {
  dira::test::temp_dir dir;
  okno o(dir);
  o.uruchom(dira::test::shared_data("gml/egib2015-parcels/221101_1.0001.733.gml"), dir / "wy.gml");
  EXPECT_TRUE(o.komunikaty.isEmpty());
  ASSERT_TRUE(o.f.raport().has_value());
  EXPECT_EQ(o.f.raport()->wynik, dira::wynik_konwersji::skonwertowano);
  EXPECT_EQ(o.f.link_urn, 1);
  EXPECT_TRUE(fs::exists(dir / "wy.gml"));
  EXPECT_FALSE(o.f.isVisible());
  EXPECT_EQ(o.f.windowTitle(), "Konwersja GML ...");
}

TEST(Tgml1521mainfrm, refusals_show_their_messages) {
  dira::test::temp_dir dir;
  struct przypadek {
    const char* nazwa;
    fs::path we, wy;
    QString komunikat;
  };
  dira::test::write_file(dir / "a.gml", "<a/>");
  const przypadek przypadki[] = {
      {"no input", dir / "brak.gml", dir / "wy.gml", "Brak pliku GML"},
      {"no output folder", dir / "a.gml", dir / "brak" / "wy.gml", "Brak katalogu docelowego"},
      {"output is the input", dir / "a.gml", dir / "a.gml", "Plik wyjściowy istnieje i brak do niego dostępu."},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    okno o(dir);
    o.uruchom(p.we, p.wy);
    EXPECT_EQ(o.komunikaty, QStringList{p.komunikat});
    EXPECT_FALSE(o.f.isVisible());
  }
}

}  // namespace
