#pragma once
// "Wstaw obiekt graficzny/zdjęcie": a picture prepared for the map's picture tool - a raster
// file or one page of a PDF drawn at 200 dpi - cropped to a rectangle or an ellipse, turned to
// grey, turned by quarter turns and saved; on "OK" its transparency becomes white, as on paper.

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QGraphicsEllipseItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QToolBar;

namespace dira {

class Timg_add_dlg : public QDialog {
 public:
  explicit Timg_add_dlg(QWidget* parent = nullptr);

  /// Loads a file: a PDF's page (asked for) becomes the picture and `plik` the PDF's path with
  /// ".png"; any other file as a picture. A page not drawn (cancelled, not there, unreadable) or a
  /// file that cannot be read leaves the picture and `plik` as they were. A picture telling no
  /// resolution gets 300 dpi.
  bool wczytaj_plik(const QString& nazwa);
  /// The picture as it stands now.
  const QImage& obraz() const { return m_obraz; }
  void ustaw_obraz(QImage img);

  enum class zaznaczenie { brak, prostokat, elipsa };
  /// The selection, in the picture's pixels.
  void zaznacz(QRect r, zaznaczenie jak);
  QRect zaznaczony() const { return m_zaznaczony; }
  void przytnij();
  void skala_szarosci();
  void obroc(bool w_prawo);
  /// Saves the picture in the format of the file's extension (PNG, JPG, TIF).
  bool zapisz(const QString& plik) const;
  /// "OK": transparency laid on white, ok set, closed.
  void zatwierdz();

  /// The page of a PDF ("Plik PDF - podaj numer strony"); nothing when cancelled.
  std::function<std::optional<QString>()> strona_pdf;
  /// The file "Otwórz" loads and the file "Zapisz na dysk" writes ("" cancelled).
  std::function<QString()> plik_do_otwarcia;
  std::function<QString()> plik_do_zapisu;
  /// The location sketch of the object last clicked on the main map: the picture file it made,
  /// nothing when none was made. Unset (no map behind the dialog): the item stays off.
  std::function<std::optional<QString>()> szkic;

  bool ok = false;
  QString plik;
  QAction *mnu_open = nullptr, *mnu_save = nullptr, *mnu_sel_re = nullptr, *mnu_sel_cir = nullptr,
          *mnu_move = nullptr, *mnu_crop = nullptr, *mnu_cropauto = nullptr, *mnu_obr_lewo = nullptr,
          *mnu_obr_prawo = nullptr, *mnu_szkic_orientacyjny = nullptr, *mnu_ok = nullptr, *mnu_close = nullptr;
  QGraphicsView* ImageEn1 = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void pokaz();
  void dopasuj();
  QImage m_obraz;
  QRect m_zaznaczony;
  zaznaczenie m_jak = zaznaczenie::brak;
  zaznaczenie m_tryb = zaznaczenie::brak;  // the mouse's mode; brak: pan
  QPointF m_start;
  bool m_ciagnie = false;
  QGraphicsScene* m_scena = nullptr;
  QGraphicsPixmapItem* m_pixmapa = nullptr;
  QGraphicsRectItem* m_ramka = nullptr;
  QGraphicsEllipseItem* m_elipsa = nullptr;
};

}  // namespace dira
