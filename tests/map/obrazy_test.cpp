// Pictures placed on the map: the frame a drawn rectangle gives, the rows stored and their undo.

#include "map/obrazy.h"

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using P = std::vector<kit::gis::point>;
using V = std::vector<double>;
// The value in element 0 of the stored X and Y arrays; element 1 is the kind of shape, 1 for an
// area.
constexpr double M = 1e20;

// Makes a plain picture of a given resolution. Qt keeps whole dots per metre, so 300 dots per inch
// become 300 / 0.0254 = 11811 after rounding.
QImage obraz(int w, int h, int dpi_x, int dpi_y) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  img.setDotsPerMeterX(static_cast<int>(std::lround(dpi_x / 0.0254)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(dpi_y / 0.0254)));
  return img;
}

TEST(Obrazy, TheFrameTakesTheTopAndWidthOfTheRectangleAndThePicturesAspect) {
  const kit::gis::extent r{100, 200, 140, 260};  // 40 wide
  const struct {
    const char* nazwa;
    QImage img;
    double wysokosc;
  } przypadki[] = {
      {"2:1 at one resolution", obraz(200, 100, 300, 300), 20},
      // The physical size counts, not the pixels: twice the dots across halve the width.
      {"pixels 1:1, dots 2:1 across", obraz(100, 100, 600, 300), 80},
      {"a tall one", obraz(100, 300, 96, 96), 120},
  };
  // The height is the width, 40, times the picture's physical height over its physical width. With
  // 100 by 100 pixels at 600 by 300 dots the picture is 1/6 inch wide and 1/3 high, which gives 40
  // × 2 = 80.
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    const double h = c.wysokosc;
    // Clockwise from the top left corner, with the first point repeated to close the ring. The
    // rectangle's bottom has no say: a height of 120 takes the frame down to 140, below the drawn
    // 200.
    const P chciane{{100, 260}, {140, 260}, {140, 260 - h}, {100, 260 - h}, {100, 260}};
    const P ramka = dira::ramka_obrazu(r, c.img);
    // Has to stop the test on a mismatch, since the loop below indexes both lists together.
    ASSERT_EQ(ramka.size(), chciane.size());
    for (size_t i = 0; i < ramka.size(); ++i) {
      EXPECT_NEAR(ramka[i].x, chciane[i].x, 1e-3) << i;
      EXPECT_NEAR(ramka[i].y, chciane[i].y, 1e-3) << i;
    }
  }
}

TEST(Obrazy, ThePictureIsStoredInTheFormatItsNameSays) {
  const QImage img = obraz(4, 3, 96, 96);
  // The file's first bytes tell the format. The extension counts in either case, as the JPEG row
  // shows.
  const struct {
    const char* plik;
    QByteArray poczatek;
  } przypadki[] = {
      {"/tmp/zdjecie.jpg", QByteArray("\xFF\xD8", 2)},
      {"/tmp/zdjecie.JPEG", QByteArray("\xFF\xD8", 2)},
      {"/tmp/szkic.png", QByteArray("\x89PNG", 4)},
      {"/tmp/skan.bmp", QByteArray("BM", 2)},
      // A name without a format the program writes: PNG.
      {"/tmp/raport.xyz", QByteArray("\x89PNG", 4)},
      {"raport", QByteArray("\x89PNG", 4)},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.plik);
    const QByteArray b = dira::obraz_w_formacie(img, QString::fromUtf8(c.plik));
    EXPECT_TRUE(b.startsWith(c.poczatek));
    QImage z;
    ASSERT_TRUE(z.loadFromData(b));
    // The size is compared and not the pixels, because JPEG does not keep them exactly.
    EXPECT_EQ(z.size(), img.size());
  }
  // A null picture gives empty bytes whatever the name says.
  EXPECT_TRUE(dira::obraz_w_formacie(QImage(), "a.png").isEmpty());
}

class WstawObraz : public dira::test::maly_projekt {};

TEST_F(WstawObraz, TheObjectAndItsDocumentAreOneUndoGroup) {
  const QImage img = obraz(200, 100, 300, 300);
  const auto w = dira::wstaw_obraz(m_k, img, "/tmp/zdjęcie.png", {10, 20, 50, 80}, 3);
  // An id of 0 means that nothing was stored, as the next test shows.
  ASSERT_GT(w.id_obj, 0);
  ASSERT_GT(w.id_dok, 0);
  auto o = wiersz("Obj", w.id_obj);
  EXPECT_EQ(dira::var_txt(o["Typ"]), "Grafika");
  EXPECT_EQ(dira::var_txt(o["Kod"]), "GRAFIKA");
  EXPECT_EQ(dira::var_int(o["Dira"]), 3);
  EXPECT_EQ(dira::var_int(o["Kolor"]), 16777215);
  EXPECT_EQ(dira::var_int(o["Size"]), 0);
  EXPECT_EQ(dira::var_int(o["Style"]), 1);
  EXPECT_EQ(dira::var_int(o["LineStyle"]), 1);
  // Northings in X, eastings in Y: the frame 40 wide, 20 high under the top edge at 80.
  EXPECT_EQ(dira::tablica_obj(o, "X"), (V{M, 1, 80, 80, 60, 60, 80}));
  EXPECT_EQ(dira::tablica_obj(o, "Y"), (V{M, 1, 10, 50, 50, 10, 10}));
  auto d = wiersz("Dok", w.id_dok);
  EXPECT_EQ(dira::var_txt(d["Nazwa"]), "/tmp/zdjęcie.png");
  EXPECT_EQ(dira::var_int(d["Typ"]), 2);
  // Idd ties the document to its object, which is how the picture is found for the frame.
  EXPECT_EQ(dira::var_int(d["Idd"]), w.id_obj);
  const auto b = m_db->retrieve_blob("Dok", w.id_dok, "Dok");
  ASSERT_TRUE(b.has_value());
  QImage z;
  // Naming the format makes the load fail if the bytes are not PNG, the format the name asks for.
  ASSERT_TRUE(z.loadFromData(reinterpret_cast<const uchar*>(b->data()), static_cast<int>(b->size()), "PNG"));
  EXPECT_EQ(z.size(), img.size());

  // Undo takes the object away, redo gives back the same row, which finds its picture again.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_FALSE(m_db->retrieve("Obj", w.id_obj).has_value());
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  // The same call with the same group works both ways: the first one undid the insertion, the
  // second one redid it.
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", w.id_obj), "X"), (V{M, 1, 80, 80, 60, 60, 80}));
}

TEST_F(WstawObraz, NothingIsStoredWithoutAPictureOrAFrame) {
  // The project may already hold objects, so the count is compared with this one and not with
  // zero.
  const auto n = m_db->execute_list("select count(*) from Obj")->rows[0][0];
  EXPECT_EQ(dira::wstaw_obraz(m_k, QImage(), "a.png", {0, 0, 10, 10}).id_obj, 0);
  // A rectangle of no width gives no frame; neither does the empty one below.
  EXPECT_EQ(dira::wstaw_obraz(m_k, obraz(2, 2, 96, 96), "a.png", {5, 0, 5, 10}).id_obj, 0);
  EXPECT_EQ(dira::wstaw_obraz(m_k, obraz(2, 2, 96, 96), "a.png", {}).id_obj, 0);
  dira::kontekst bez;
  EXPECT_EQ(dira::wstaw_obraz(bez, obraz(2, 2, 96, 96), "a.png", {0, 0, 10, 10}).id_obj, 0);
  EXPECT_TRUE(m_db->execute_list("select count(*) from Obj")->rows[0][0] == n);
  // The zero comes from a query too, so that both sides hold the same type of database value.
  EXPECT_TRUE(m_db->execute_list("select count(*) from Dok")->rows[0][0] == m_db->execute_list("select 0")->rows[0][0]);
}

}  // namespace
