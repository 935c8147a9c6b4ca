/*
 * Puts a picture on the map by encoding it, computing its frame and writing two linked rows. The
 * encoding comes first, so a picture that yields no bytes ends the call before an operation is
 * opened. Within the operation the object row precedes the document row, which needs its id, and
 * the picture's bytes go in last.
 */
#include "map/obrazy.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageWriter>
#include <span>

#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr double znacznik = 1e20;

/// The picture's physical size in one direction (the unit cancels out in the ratio).
double rozmiar(int piksele, int kropki_na_metr) {
  const double dpi = kropki_na_metr * 0.0254;
  // 3000 pixels at 300 dpi give 3000 / 300 * 12.7 = 127. The fallback to 1 keeps ramka_obrazu from
  // dividing by zero.
  const double v = dpi > 0 ? piksele / dpi * 12.7 : 0;
  return v == 0 ? 1 : v;
}

}  // namespace

std::vector<gis::point> ramka_obrazu(const gis::extent& r, const QImage& img) {
  const double w = rozmiar(img.width(), img.dotsPerMeterX());
  const double h = rozmiar(img.height(), img.dotsPerMeterY());
  // A rectangle 100 wide and a 3000 x 2000 picture of equal resolution both ways give H = 66.67;
  // r.ymin plays no part.
  const double H = (r.xmax - r.xmin) * h / w;
  return {{r.xmin, r.ymax}, {r.xmax, r.ymax}, {r.xmax, r.ymax - H}, {r.xmin, r.ymax - H}, {r.xmin, r.ymax}};
}

QByteArray obraz_w_formacie(const QImage& img, const QString& plik) {
  if (img.isNull()) return {};
  QByteArray format = QFileInfo(plik).suffix().toLower().toLatin1();
  if (format == "jpe") format = "jpg";
  if (format == "tiff") format = "tif";
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) format = "png";
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, format.constData()) && format != "png") {
    // The failed attempt may have left partial data, so the buffer is emptied and rewound before
    // PNG is tried.
    b.clear();
    buf.seek(0);
    img.save(&buf, "png");
  }
  return b;
}

wynik_obrazu wstaw_obraz(const kontekst& k, const QImage& img, const QString& plik, const gis::extent& r, int dodi) {
  wynik_obrazu w;
  auto* db = k.Database;
  if (!db || img.isNull() || img.width() <= 0 || r.empty() || !(r.xmax > r.xmin)) return w;
  const QByteArray bajty = obraz_w_formacie(img, plik);
  if (bajty.isEmpty()) return w;

  operacja_wierszy op(*db, "Wstawienie obrazu", k.lokalnie);
  w.grupa = op.grupa().klucz();
  auto o = db->new_record("Obj");
  // The row's class is "Grafika" on an atlas sheet too: the sheet's number tells them apart.
  o["Typ"] = std::string("Grafika");
  o["Visible"] = true;
  if (dodi > 0) o["Dira"] = int64_t{dodi};
  // Each array gets 7 values: the marker, the kind 1 and five ring coordinates.
  std::vector<double> x{znacznik, 1}, y{znacznik, 1};
  for (const auto& p : ramka_obrazu(r, img)) {
    x.push_back(p.y);  // northing
    y.push_back(p.x);  // easting
  }
  ustaw_tablice_obj(o, "X", x);
  ustaw_tablice_obj(o, "Y", y);
  o["Attr"] = std::string("{}");
  o["Kod"] = std::string("GRAFIKA");
  o["Style"] = int64_t{1};
  o["LineStyle"] = int64_t{1};
  o["Size"] = int64_t{0};
  o["Kolor"] = int64_t{16777215};
  const int64_t id = op.ok() ? db->add("Obj", o) : 0;
  if (id <= 0) op.blad();

  int64_t id_dok = 0;
  if (op.ok()) {
    auto d = db->new_record("Dok");
    d["Nazwa"] = plik.toStdString();
    d["Typ"] = int64_t{2};
    d["Idd"] = id;
    d["Data"] = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
    d["Rozmiar"] = static_cast<int64_t>(bajty.size());
    id_dok = db->add("Dok", d);
    const auto* p = reinterpret_cast<const std::byte*>(bajty.constData());
    // The blob is addressed by the document's id, so the row has to exist first.
    if (id_dok <= 0 ||
        !db->update_blob("Dok", id_dok, "Dok", std::span<const std::byte>(p, static_cast<size_t>(bajty.size()))))
      op.blad();
  }
  // A fresh result also drops the group key set above.
  if (!op.zakoncz()) return {};
  w.id_obj = id;
  w.id_dok = id_dok;
  return w;
}

}  // namespace dira
