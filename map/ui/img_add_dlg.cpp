/*
 * Loads one picture, lets the user select, crop, grey and turn it, and leaves the result in
 * m_obraz for the opener. Each load or edit builds a new image and hands it to ustaw_obraz, which
 * settles the resolution, redraws the scene, drops the selection and fits the view. The scene uses
 * the picture's pixels as its units, so a mouse drag on the view turns directly into a selection
 * in picture pixels. The file, page and sketch questions go through replaceable function members,
 * and the opener reads `ok` and the picture after the dialog closes.
 */
#include "map/ui/img_add_dlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "kit/gis/image_dpi.h"
#include "kit/pdf/pdf.h"

namespace dira {

namespace {

constexpr int dpi_pdf = 200;
constexpr int dpi_domyslne = 300;

}  // namespace

Timg_add_dlg::Timg_add_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wstaw obiekt graficzny/zdjęcie");
  auto* l = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("barm");
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  l->addWidget(bar);
  auto akcja = [this, bar](const QString& tekst, const char* nazwa, const QString& podpowiedz = {}) {
    auto* a = bar->addAction(tekst);
    a->setObjectName(nazwa);
    if (!podpowiedz.isEmpty()) a->setToolTip(podpowiedz);
    return a;
  };
  mnu_open = akcja("Otwórz", "mnu_open");
  mnu_save = akcja("Zapisz", "mnu_save", "Zapisz na dysk");
  bar->addSeparator();
  mnu_sel_re = akcja("Prostokąt", "mnu_sel_re", "Zaznaczanie prostokątne");
  mnu_sel_cir = akcja("Elipsa", "mnu_sel_cir", "Zaznaczanie eliptyczne");
  mnu_move = akcja("Przesuwanie", "mnu_move", "Przesuwanie obrazu");
  // An action group is exclusive by default, so one mouse mode is checked at a time.
  auto* tryby = new QActionGroup(this);
  for (auto* a : {mnu_sel_re, mnu_sel_cir, mnu_move}) {
    a->setCheckable(true);
    tryby->addAction(a);
  }
  // Checking an action from code does not emit triggered, so the pan mode is set up by hand below:
  // m_tryb starts as brak and the view gets ScrollHandDrag.
  mnu_move->setChecked(true);
  auto* narzedzia = new QMenu("Narzędzia", this);
  narzedzia->setObjectName("mnu_1");
  mnu_crop = narzedzia->addAction("Przytnij (do zaznaczonego obszaru)");
  mnu_crop->setObjectName("mnu_crop");
  // Despite its object name this item is the grey scale, wired to skala_szarosci.
  mnu_cropauto = narzedzia->addAction("Skala szarości");
  mnu_cropauto->setObjectName("mnu_cropauto");
  mnu_obr_lewo = narzedzia->addAction("Obróć w lewo");
  mnu_obr_lewo->setObjectName("mnu_obr_lewo");
  mnu_obr_prawo = narzedzia->addAction("Obróć w prawo");
  mnu_obr_prawo->setObjectName("mnu_obr_prawo");
  mnu_szkic_orientacyjny = narzedzia->addAction("Wygeneruj szkic orientacyjny (dla zaznaczonych na mapie obiektów)");
  mnu_szkic_orientacyjny->setObjectName("mnu_szkic_orientacyjny");
  // The location sketch needs the main map behind the dialog: off where the opener gives none.
  mnu_szkic_orientacyjny->setEnabled(false);
  // Looked at on each opening of the menu, because the opener can set `szkic` only after this
  // constructor has run.
  connect(narzedzia, &QMenu::aboutToShow, this,
          [this] { mnu_szkic_orientacyjny->setEnabled(static_cast<bool>(szkic)); });
  auto* b1 = new QToolButton(bar);
  b1->setText("Narzędzia");
  b1->setMenu(narzedzia);
  b1->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(b1);
  bar->addSeparator();
  mnu_ok = akcja("OK", "mnu_ok");
  mnu_close = akcja("Anuluj", "mnu_close");

  m_scena = new QGraphicsScene(this);
  ImageEn1 = new QGraphicsView(m_scena, this);
  ImageEn1->setObjectName("ImageEn1");
  // A chessboard shows what is transparent.
  QPixmap szachy(16, 16);
  szachy.fill(Qt::white);
  {
    // The inner block ends the painter before the pixmap is made into a brush. The two grey
    // squares lie on the diagonal of the 16 by 16 tile, so the pattern joins up when it repeats.
    QPainter p(&szachy);
    p.fillRect(0, 0, 8, 8, QColor(0xcc, 0xcc, 0xcc));
    p.fillRect(8, 8, 8, 8, QColor(0xcc, 0xcc, 0xcc));
  }
  ImageEn1->setBackgroundBrush(szachy);
  ImageEn1->setDragMode(QGraphicsView::ScrollHandDrag);
  // A graphics view gets its mouse events on the viewport, so the filter has to sit there and not
  // on the view itself.
  ImageEn1->viewport()->installEventFilter(this);
  m_pixmapa = m_scena->addPixmap({});
  // A pen of width 0 is cosmetic: the outline stays one pixel wide at any zoom. The items belong
  // to the scene and are reused for each new picture and selection.
  m_ramka = m_scena->addRect({}, QPen(Qt::blue, 0, Qt::DashLine));
  m_elipsa = m_scena->addEllipse({}, QPen(Qt::blue, 0, Qt::DashLine));
  m_ramka->setZValue(1);
  m_elipsa->setZValue(1);
  l->addWidget(ImageEn1, 1);
  resize(900, 700);

  // The default questions; an opener can replace them after construction, since the actions below
  // call the members at the moment of the click. No value means cancelled, while an empty text is
  // an answer.
  strona_pdf = [this]() -> std::optional<QString> {
    bool ok_ = false;
    const QString t = QInputDialog::getText(this, "Plik PDF - podaj numer strony", "Strona", QLineEdit::Normal, "1", &ok_);
    if (!ok_) return std::nullopt;
    return t;
  };
  plik_do_otwarcia = [this] {
    return QFileDialog::getOpenFileName(this, "Otwórz", {},
                                        "Pliki graficzne (*.pdf *.tif *.tiff *.jpg *.jpeg *.jpe *.pcx *.bmp *.png)");
  };
  plik_do_zapisu = [this] {
    QFileDialog d(this, "Zapisz na dysk", {}, "Plik PNG (*.png);;Plik JPG (*.jpg);;Plik TIF (*.tif)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without an extension. It matters because zapisz chooses the format by
    // the extension.
    d.setDefaultSuffix("png");
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  connect(mnu_open, &QAction::triggered, this, [this] {
    const QString f = plik_do_otwarcia();
    if (!f.isEmpty()) wczytaj_plik(f);
  });
  connect(mnu_save, &QAction::triggered, this, [this] {
    const QString f = plik_do_zapisu();
    if (!f.isEmpty()) zapisz(f);
  });
  connect(mnu_sel_re, &QAction::triggered, this, [this] {
    m_tryb = zaznaczenie::prostokat;
    ImageEn1->setDragMode(QGraphicsView::NoDrag);
    ImageEn1->viewport()->setCursor(Qt::CrossCursor);
  });
  connect(mnu_sel_cir, &QAction::triggered, this, [this] {
    m_tryb = zaznaczenie::elipsa;
    ImageEn1->setDragMode(QGraphicsView::NoDrag);
    ImageEn1->viewport()->setCursor(Qt::CrossCursor);
  });
  connect(mnu_move, &QAction::triggered, this, [this] {
    m_tryb = zaznaczenie::brak;
    ImageEn1->setDragMode(QGraphicsView::ScrollHandDrag);
    ImageEn1->viewport()->unsetCursor();
  });
  connect(mnu_crop, &QAction::triggered, this, [this] { przytnij(); });
  connect(mnu_cropauto, &QAction::triggered, this, [this] { skala_szarosci(); });
  connect(mnu_obr_lewo, &QAction::triggered, this, [this] { obroc(false); });
  connect(mnu_obr_prawo, &QAction::triggered, this, [this] { obroc(true); });
  // The sketch comes back as a file and is loaded like any other, so `plik` then names the sketch.
  connect(mnu_szkic_orientacyjny, &QAction::triggered, this, [this] {
    if (!szkic) return;
    if (const auto p = szkic()) wczytaj_plik(*p);
  });
  connect(mnu_ok, &QAction::triggered, this, [this] { zatwierdz(); });
  connect(mnu_close, &QAction::triggered, this, &QDialog::reject);
}

// A picture can be set before the dialog is shown, when the viewport does not have its laid-out
// width yet, so the fit is repeated here.
void Timg_add_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  dopasuj();
}

// The scene rectangle starts at (0, 0) and has the picture's size, which keeps scene coordinates
// equal to pixels. The selection is cleared because its pixels belonged to the picture before.
void Timg_add_dlg::pokaz() {
  m_pixmapa->setPixmap(QPixmap::fromImage(m_obraz));
  m_scena->setSceneRect(QRectF(QPointF(0, 0), QSizeF(m_obraz.size())));
  zaznacz({}, zaznaczenie::brak);
}

// Returns early without a picture, which also avoids dividing by a zero width. A viewport 880 wide
// and a picture 3520 wide give a scale of 0.25; a tall picture is scrolled. The old transform is
// reset first because scale() multiplies onto it.
void Timg_add_dlg::dopasuj() {
  if (m_obraz.isNull() || ImageEn1->viewport()->width() <= 0) return;
  // Fitted to the view's width.
  const double k = ImageEn1->viewport()->width() / static_cast<double>(m_obraz.width());
  ImageEn1->resetTransform();
  ImageEn1->scale(k, k);
}

// The common end of loading, cropping, greying and turning. It does not touch `plik`, so edits
// keep the name of the loaded file.
void Timg_add_dlg::ustaw_obraz(QImage img) {
  m_obraz = kit::gis::with_resolution_or(std::move(img), dpi_domyslne);
  pokaz();
  dopasuj();
}

bool Timg_add_dlg::wczytaj_plik(const QString& nazwa) {
  const QFileInfo fi(nazwa);
  if (fi.suffix().toUpper().contains("PDF")) {
    // The picture and its name change only when a page was drawn.
    const auto odp = strona_pdf ? strona_pdf() : std::nullopt;
    if (!odp) return false;
    bool liczba = false;
    // Spaces are ignored, and an answer that is not a whole number means the first page: " 3 "
    // gives 3, "abc" or an empty text gives 1. The range is not checked here; a page that is not
    // drawn ends in the false return below.
    int strona = odp->trimmed().toInt(&liczba);
    if (!liczba) strona = 1;
    // Override cursors are stacked, so each set needs its restore. It comes before the result is
    // tested, so that a failed page does not leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto img = kit::pdf::render_page(nazwa.toStdString(), strona, dpi_pdf);
    QApplication::restoreOverrideCursor();
    if (!img) return false;
    ustaw_obraz(std::move(*img));
    // Only the last extension is replaced: "plan.v2.pdf" becomes "plan.v2.png" in the same folder.
    // No file is written here.
    plik = fi.path() + "/" + fi.completeBaseName() + ".png";
    return true;
  }
  QImageReader r(nazwa);
  // Applies the orientation stored in the file, so a photo taken with the camera turned comes in
  // upright.
  r.setAutoTransform(true);
  QImage img = r.read();
  if (img.isNull()) return false;
  ustaw_obraz(std::move(img));
  plik = nazwa;
  return true;
}

// Keeps m_jak and m_zaznaczony in step: a shape is set exactly when the rectangle is not empty.
// The rectangle is normalized and cut to the picture: in one of 800 by 600, a 200 by 200 square at
// (700, 500) keeps 100 by 100. One wholly outside the picture counts as no selection.
void Timg_add_dlg::zaznacz(QRect r, zaznaczenie jak) {
  m_zaznaczony = jak == zaznaczenie::brak ? QRect() : r.normalized().intersected(m_obraz.rect());
  m_jak = m_zaznaczony.isEmpty() ? zaznaczenie::brak : jak;
  m_ramka->setRect(m_jak == zaznaczenie::prostokat ? QRectF(m_zaznaczony) : QRectF());
  m_elipsa->setRect(m_jak == zaznaczenie::elipsa ? QRectF(m_zaznaczony) : QRectF());
  m_ramka->setVisible(m_jak == zaznaczenie::prostokat);
  m_elipsa->setVisible(m_jak == zaznaczenie::elipsa);
}

void Timg_add_dlg::przytnij() {
  if (m_jak == zaznaczenie::brak || m_obraz.isNull()) return;
  // The format with alpha is needed for the ellipse, whose corners become transparent.
  QImage wyciety = m_obraz.copy(m_zaznaczony).convertToFormat(QImage::Format_ARGB32);
  if (m_jak == zaznaczenie::elipsa) {
    // Outside the ellipse nothing is kept.
    QImage maska(wyciety.size(), QImage::Format_ARGB32);
    maska.fill(Qt::transparent);
    QPainter p(&maska);
    QPainterPath e;
    e.addEllipse(QRectF(QPointF(0, 0), QSizeF(wyciety.size())));
    // Only the pixels inside the clip are drawn, so the rest of the mask keeps its transparent
    // fill.
    p.setClipPath(e);
    p.drawImage(0, 0, wyciety);
    p.end();
    wyciety = maska;
  }
  // The mask is a fresh image that knows nothing of the source's resolution. Copying it keeps the
  // printed size of what was cut out.
  wyciety.setDotsPerMeterX(m_obraz.dotsPerMeterX());
  wyciety.setDotsPerMeterY(m_obraz.dotsPerMeterY());
  ustaw_obraz(std::move(wyciety));
}

void Timg_add_dlg::skala_szarosci() {
  if (m_obraz.isNull()) return;
  // The conversion guarantees 32-bit pixels, which the cast of each scan line to QRgb below relies
  // on.
  QImage szary = m_obraz.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < szary.height(); ++y) {
    auto* w = reinterpret_cast<QRgb*>(szary.scanLine(y));
    for (int x = 0; x < szary.width(); ++x) {
      // qGray weighs the channels 11, 16 and 5 out of 32: (200, 100, 50) gives 4050 / 32 = 126.
      // The alpha is carried over, so transparent parts stay transparent.
      const int g = qGray(w[x]);
      w[x] = qRgba(g, g, g, qAlpha(w[x]));
    }
  }
  ustaw_obraz(std::move(szary));
}

void Timg_add_dlg::obroc(bool w_prawo) {
  if (m_obraz.isNull()) return;
  // A positive angle turns clockwise because the y axis points down. The sides swap: 3000 by 2000
  // becomes 2000 by 3000.
  QImage o = m_obraz.transformed(QTransform().rotate(w_prawo ? 90 : -90));
  // A quarter turn swaps the resolutions too.
  o.setDotsPerMeterX(m_obraz.dotsPerMeterY());
  o.setDotsPerMeterY(m_obraz.dotsPerMeterX());
  ustaw_obraz(std::move(o));
}

// Writes the picture as it stands, without the white backing that zatwierdz adds. An extension
// other than the JPG and TIF ones gets PNG data. False means no picture or a failed write.
bool Timg_add_dlg::zapisz(const QString& f) const {
  if (m_obraz.isNull()) return false;
  const QString e = QFileInfo(f).suffix().toLower();
  const char* format = e == "jpg" || e == "jpeg" ? "JPG" : e == "tif" || e == "tiff" ? "TIFF" : "PNG";
  return m_obraz.save(f, format);
}

// RGB32 has no alpha, so whatever was transparent shows the white fill. The new image needs the
// resolution copied again. Without a picture the dialog still closes with `ok` set, so the opener
// has to expect a null image.
void Timg_add_dlg::zatwierdz() {
  if (!m_obraz.isNull()) {
    QImage biale(m_obraz.size(), QImage::Format_RGB32);
    biale.fill(Qt::white);
    QPainter p(&biale);
    p.drawImage(0, 0, m_obraz);
    p.end();
    biale.setDotsPerMeterX(m_obraz.dotsPerMeterX());
    biale.setDotsPerMeterY(m_obraz.dotsPerMeterY());
    m_obraz = biale;
    pokaz();
  }
  ok = true;
  accept();
}

// Acts only in the two selection modes; while panning, the events go on to the view's own hand
// drag. Handled events return true, so the view does not see them.
bool Timg_add_dlg::eventFilter(QObject* o, QEvent* e) {
  if (o != ImageEn1->viewport() || m_tryb == zaznaczenie::brak) return QDialog::eventFilter(o, e);
  auto* m = dynamic_cast<QMouseEvent*>(e);
  if (!m) return QDialog::eventFilter(o, e);
  const QPointF p = ImageEn1->mapToScene(m->position().toPoint());
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      m_start = p;
      m_ciagnie = true;
      // A press drops the old selection, so a click without a drag is also the way to clear it.
      zaznacz({}, zaznaczenie::brak);
      return true;
    case QEvent::MouseMove:
      // toAlignedRect takes in each pixel touched: a drag from (10.4, 20.6) to (30.2, 40.1)
      // selects x 10 to 31 and y 20 to 41. A drag up or to the left gives negative sizes, which
      // zaznacz puts right.
      if (m_ciagnie) zaznacz(QRectF(m_start, p).toAlignedRect(), m_tryb);
      return true;
    case QEvent::MouseButtonRelease:
      if (m_ciagnie) zaznacz(QRectF(m_start, p).toAlignedRect(), m_tryb);
      m_ciagnie = false;
      return true;
    default: return QDialog::eventFilter(o, e);
  }
}

}  // namespace dira
