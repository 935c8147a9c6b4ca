// "Wstaw obiekt graficzny/zdjęcie": a PDF's page drawn as kit/pdf draws it (page 1 for an
// answer that is no number), a cancelled page keeping the picture and its name, transparency
// made white on "OK", and the tools as one table against pixels counted by hand.
#include "map/ui/img_add_dlg.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include "kit/pdf/pdf.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

bool te_same(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

TEST(OknoObrazu, APdfPageIsAskedForAndAnAnswerThatIsNoNumberDrawsPageOne) {
  test::temp_dir dir;
  const fs::path pdf = test::make_pdf(dir / "mapa.pdf", 3, "strona");
  const auto strona1 = kit::pdf::render_page(pdf, 1, 200), strona2 = kit::pdf::render_page(pdf, 2, 200);
  ASSERT_TRUE(strona1 && strona2);
  ASSERT_FALSE(te_same(*strona1, *strona2));
  struct przypadek {
    const char* odpowiedz;
    const QImage* strona;
  };
  for (const auto& c : {przypadek{"abc", &*strona1}, przypadek{"", &*strona1}, przypadek{" 2 ", &*strona2}}) {
    SCOPED_TRACE(c.odpowiedz);
    Timg_add_dlg d;
    d.strona_pdf = [&] { return std::optional<QString>(c.odpowiedz); };
    ASSERT_TRUE(d.wczytaj_plik(QString::fromStdString(pdf.string())));
    EXPECT_TRUE(te_same(d.obraz(), *c.strona));
    EXPECT_EQ(d.plik, QString::fromStdString((dir / "mapa.png").string())) << "the PDF's path with .png";
    EXPECT_NEAR(d.obraz().dotsPerMeterX() * 0.0254, 200, 0.1);
  }
}

TEST(OknoObrazu, ACancelledOrMissingPageKeepsThePictureAndItsName) {
  test::temp_dir dir;
  const fs::path pdf = test::make_pdf(dir / "mapa.pdf", 1, "s");
  QImage foto(50, 40, QImage::Format_RGB32);
  foto.fill(Qt::blue);
  ASSERT_TRUE(foto.save(QString::fromStdString((dir / "foto.png").string())));
  for (const auto& odpowiedz : {std::optional<QString>(), std::optional<QString>("7")}) {
    SCOPED_TRACE(odpowiedz ? "page 7 of 1" : "cancelled");
    Timg_add_dlg d;
    ASSERT_TRUE(d.wczytaj_plik(QString::fromStdString((dir / "foto.png").string())));
    d.strona_pdf = [&] { return odpowiedz; };
    EXPECT_FALSE(d.wczytaj_plik(QString::fromStdString(pdf.string())));
    EXPECT_EQ(d.plik, QString::fromStdString((dir / "foto.png").string()));
    EXPECT_TRUE(te_same(d.obraz(), foto));
  }
  // A file that is no picture changes nothing either.
  Timg_add_dlg d;
  test::write_file(dir / "x.png", "nie obraz");
  EXPECT_FALSE(d.wczytaj_plik(QString::fromStdString((dir / "x.png").string())));
  EXPECT_TRUE(d.plik.isEmpty());
  EXPECT_TRUE(d.obraz().isNull());
}

// "Wygeneruj szkic orientacyjny ...": off without a map behind the dialog; the sketch it makes
// becomes the picture and its name; no sketch made keeps the picture there was.
TEST(OknoObrazu, TheLocationSketchIsTakenAsThePicture) {
  test::temp_dir dir;
  QImage szkic(60, 90, QImage::Format_RGB32);
  szkic.fill(Qt::green);
  const QString plik = QString::fromStdString((dir / "szkic_tmp.png").string());
  ASSERT_TRUE(szkic.save(plik));
  QImage foto(50, 40, QImage::Format_RGB32);
  foto.fill(Qt::blue);
  {
    Timg_add_dlg d;
    auto* menu = d.mnu_szkic_orientacyjny->associatedObjects().value(0);
    ASSERT_NE(qobject_cast<QMenu*>(menu), nullptr);
    Q_EMIT qobject_cast<QMenu*>(menu)->aboutToShow();
    EXPECT_FALSE(d.mnu_szkic_orientacyjny->isEnabled()) << "no map, no sketch";
  }
  for (const bool zrobiony : {true, false}) {
    SCOPED_TRACE(zrobiony ? "made" : "not made");
    Timg_add_dlg d;
    d.ustaw_obraz(foto);
    int wywolan = 0;
    d.szkic = [&]() -> std::optional<QString> {
      ++wywolan;
      return zrobiony ? std::optional<QString>(plik) : std::nullopt;
    };
    Q_EMIT qobject_cast<QMenu*>(d.mnu_szkic_orientacyjny->associatedObjects().value(0))->aboutToShow();
    ASSERT_TRUE(d.mnu_szkic_orientacyjny->isEnabled());
    d.mnu_szkic_orientacyjny->trigger();
    EXPECT_EQ(wywolan, 1);
    EXPECT_TRUE(te_same(d.obraz(), zrobiony ? szkic : foto));
    EXPECT_EQ(d.plik, zrobiony ? plik : QString());
  }
}

TEST(OknoObrazu, OkMakesTransparencyWhiteAndCancelLeavesOkFalse) {
  QImage png(20, 10, QImage::Format_ARGB32);
  png.fill(Qt::transparent);
  QPainter(&png).fillRect(0, 0, 5, 10, Qt::red);
  {
    Timg_add_dlg d;
    d.ustaw_obraz(png);
    d.mnu_close->trigger();
    EXPECT_FALSE(d.ok);
  }
  Timg_add_dlg d;
  d.ustaw_obraz(png);
  // A picture telling no resolution is placed at 300 dpi.
  EXPECT_NEAR(d.obraz().dotsPerMeterX() * 0.0254, 300, 0.1);
  d.mnu_ok->trigger();
  EXPECT_TRUE(d.ok);
  EXPECT_FALSE(d.obraz().hasAlphaChannel());
  EXPECT_EQ(d.obraz().pixelColor(10, 5), QColor(Qt::white));
  EXPECT_EQ(d.obraz().pixelColor(2, 5), QColor(Qt::red));
}

TEST(OknoObrazu, CropGreyAndQuarterTurnsAsCountedByHand) {
  // 30 x 20: red except a blue pixel at (2, 1).
  QImage src(30, 20, QImage::Format_RGB32);
  src.fill(Qt::red);
  src.setPixelColor(2, 1, Qt::blue);
  struct przypadek {
    const char* nazwa;
    std::function<void(Timg_add_dlg&)> zrob;
    QSize rozmiar;
    QPoint niebieski;  ///< where the blue pixel went (-1: gone)
  };
  const std::vector<przypadek> cases = {
      {"turned right", [](Timg_add_dlg& d) { d.obroc(true); }, {20, 30}, {18, 2}},
      {"turned left", [](Timg_add_dlg& d) { d.obroc(false); }, {20, 30}, {1, 27}},
      {"cropped to 10 x 5 at (1, 1)",
       [](Timg_add_dlg& d) {
         d.zaznacz(QRect(1, 1, 10, 5), Timg_add_dlg::zaznaczenie::prostokat);
         d.przytnij();
       },
       {10, 5}, {1, 0}},
      {"cropped to an ellipse", [](Timg_add_dlg& d) {
         d.zaznacz(QRect(0, 0, 30, 20), Timg_add_dlg::zaznaczenie::elipsa);
         d.przytnij();
       }, {30, 20}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    Timg_add_dlg d;
    d.ustaw_obraz(src);
    c.zrob(d);
    EXPECT_EQ(d.obraz().size(), c.rozmiar);
    if (c.niebieski.x() >= 0) {
      EXPECT_EQ(d.obraz().pixelColor(c.niebieski), QColor(Qt::blue));
    } else {
      // The corner lies outside the ellipse: transparent, white after "OK".
      EXPECT_EQ(d.obraz().pixelColor(0, 0).alpha(), 0);
      EXPECT_EQ(d.obraz().pixelColor(15, 10), QColor(Qt::red));
    }
  }
  Timg_add_dlg d;
  d.ustaw_obraz(src);
  d.skala_szarosci();
  const QColor g = d.obraz().pixelColor(5, 5);
  EXPECT_EQ(g.red(), qGray(qRgb(255, 0, 0)));
  EXPECT_EQ(g.red(), g.green());
  EXPECT_EQ(g.green(), g.blue());
  // Saved in the format of its extension.
  test::temp_dir dir;
  ASSERT_TRUE(d.zapisz(QString::fromStdString((dir / "a.jpg").string())));
  EXPECT_EQ(test::read_file(dir / "a.jpg").substr(0, 3), "\xff\xd8\xff");
  // The location sketch waits for the atlas's sketches.
  EXPECT_FALSE(d.mnu_szkic_orientacyjny->isEnabled());
}

}  // namespace
}  // namespace dira
