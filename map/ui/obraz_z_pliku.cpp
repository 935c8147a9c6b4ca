/*
 * Hands a picture to the frame's drawing controller and switches the frame to the picture tool.
 * The file variant only decodes, then passes the result to the image variant, so transparency is
 * flattened in one place.
 */
#include "map/ui/obraz_z_pliku.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>

#include "common/session.h"
#include "map/ui/narzedzia_rysowania.h"
#include "map/ui/tgis_frame.h"

namespace dira {

bool wstaw_obraz_z_pliku(Tgis_frame& f, const QString& plik) {
  if (!f.db()) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return false;
  }
  QImageReader r(plik);
  // Has to precede read(), which applies the orientation stored in the file.
  r.setAutoTransform(true);
  QImage img = r.read();
  if (img.isNull()) {
    QMessageBox::warning(&f, QStringLiteral("Dira"),
                         QString::fromUtf8("Nie można odczytać obrazu z pliku %1.").arg(QFileInfo(plik).fileName()));
    return false;
  }
  return wstaw_obraz(f, std::move(img), plik);
}

bool wstaw_obraz(Tgis_frame& f, QImage img, const QString& plik) {
  if (!f.db()) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return false;
  }
  if (img.isNull() || plik.isEmpty()) return false;
  if (img.hasAlphaChannel()) {
    QImage biale(img.size(), QImage::Format_RGB32);
    // A new QImage starts with a default resolution, so the picture's own is carried over.
    biale.setDotsPerMeterX(img.dotsPerMeterX());
    biale.setDotsPerMeterY(img.dotsPerMeterY());
    biale.fill(Qt::white);
    QPainter p(&biale);
    p.drawImage(0, 0, img);
    p.end();
    img = biale;
  }
  auto* rysowanie = f.narzedzia().znajdz<narzedzia_rysowania>();
  if (!rysowanie) return false;
  // Stored before the tool is switched on, so that its picture is already there.
  rysowanie->obraz = img;
  rysowanie->plik_obrazu = plik;
  if (!f.wybierz_narzedzie({Tgis_tool::gtImage})) return false;
  toast("Wskaż dwa narożniki prostokąta, w którym zostanie wstawiony obraz");
  return true;
}

}  // namespace dira
