// A picture file handed to the map (a report page placed on it): the picture tool takes it and
// two corners store it, transparent areas white; an unreadable file or no project starts no tool.
#include "map/ui/obraz_z_pliku.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

using dira::Tgis_tool;

// Fixture with a shown map frame on the small project's database, map 0 loaded and the view set to
// 300 by 200 map units, so that corners given in map coordinates lie inside the window. The tests
// hand the frame a file, act as the user through klik and read the result back from m_db or from
// the active tool.
class ObrazZPliku : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    f.resize(1000, 700);
    f.show();
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
    f.widgety().GIS->set_visible_extent({0, 0, 300, 200});
  }
  // The options belong to the session, not to the fixture, so they are cleared here or the next
  // test would start with this project's.
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  void klik(double e, double n) {
    const QPointF at = f.widgety().GIS->map_to_screen({e, n});
    for (auto t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // A release names the left button as the one that changed but reports no button as still
      // held, as Qt itself does.
      QMouseEvent ev(t, at, f.widgety().GIS->mapToGlobal(at), Qt::LeftButton,
                     t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(f.widgety().GIS, &ev);
    }
  }
  dira::Tgis_frame f;
};

TEST_F(ObrazZPliku, APageFileIsPlacedByTwoCornersWithItsTransparencyWhite) {
  // A page picture as the report writes it: transparent but for a black bar.
  QImage strona(200, 100, QImage::Format_ARGB32);
  // Qt::transparent is black with zero alpha: if the alpha were dropped without a white ground,
  // the pixel checked at (10, 10) would come out black.
  strona.fill(Qt::transparent);
  for (int x = 0; x < 200; ++x) strona.setPixel(x, 50, qRgb(0, 0, 0));
  const QString plik = QString::fromStdString((m_dir / "rap_tmp.png").string());
  ASSERT_TRUE(strona.save(plik));
  ASSERT_TRUE(dira::wstaw_obraz_z_pliku(f, plik));
  EXPECT_TRUE(f.narzedzie().has(Tgis_tool::gtImage));
  klik(100, 150);
  klik(200, 120);
  // The picture is a Dok row tied through Idd to the map object the two clicks made.
  const auto r = m_db->execute_list(
      "select d.Dok, d.Nazwa from Dok d join Obj o on o.ID=d.Idd where d.Typ=2 and o.Kod='GRAFIKA'");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(kit::to_text(r->rows[0][1]), plik.toStdString());
  const auto* b = std::get_if<kit::blob>(&r->rows[0][0]);
  ASSERT_TRUE(b);
  const QImage zapisany = QImage::fromData(reinterpret_cast<const uchar*>(b->data()), static_cast<int>(b->size()));
  // The clicked frame is 100 by 30 units, yet the stored picture keeps its own 200 by 100 pixels.
  ASSERT_EQ(zapisany.size(), QSize(200, 100));
  EXPECT_EQ(zapisany.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(zapisany.pixel(10, 50) & 0xFFFFFF, 0u);
}

TEST_F(ObrazZPliku, AnUnreadableFileOrNoProjectStartsNoTool) {
  bool komunikat = false;
  // The message box blocks inside the call below, so the timer that reads and closes it has to be
  // set beforehand.
  QTimer::singleShot(50, [&] {
    if (auto* m = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      komunikat = m->text().contains("brak.png");
      m->accept();
    }
  });
  EXPECT_FALSE(dira::wstaw_obraz_z_pliku(f, QString::fromStdString((m_dir / "brak.png").string())));
  EXPECT_TRUE(komunikat);
  EXPECT_FALSE(f.narzedzie().has(Tgis_tool::gtImage));

  // This frame never gets init, so it has no project, and the callback has to answer instead of a
  // message about the file.
  dira::Tgis_frame bez;
  bool brak = false;
  bez.zarejestruj({.brak_projektu = [&] { brak = true; }});
  EXPECT_FALSE(dira::wstaw_obraz_z_pliku(bez, "x.png"));
  EXPECT_TRUE(brak);
}

}  // namespace
