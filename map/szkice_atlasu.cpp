/*
 * Makes the round location sketches of atlas sheets as images. arkusze_w_zakresie reads frame rows
 * into the sheet list that generuj_szkice takes; the run reads each row again, takes the ground
 * extent from the outline's box and the scale, lets mapa_szkicu paint background and outline into
 * a square, and passes that square to kompozycja_szkicu for needle, caption and disc.
 * szkic_obiektu uses the same two painting steps for a selection and returns the picture without
 * storing it. Sizes travel as metres on paper and become pixels in bok_mapy_szkicu; the height,
 * the needle and the disc are then derived from that side.
 */
#include "map/szkice_atlasu.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/sources.h"
#include "kit/json/doc.h"
#include "map_service/podklady.h"
#include "model/atlas.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"

namespace dira {

namespace {

/// Round with halves to even.
int okr(double v) { return static_cast<int>(std::nearbyint(v)); }

// Text that does not parse gives an empty object, so the attribute reads below find missing
// members instead of having to handle a failed parse.
kit::json::doc atrybuty(const kit::value& v) {
  if (auto d = kit::json::doc::parse(var_txt(v))) return std::move(*d);
  return kit::json::doc::object();
}

constexpr double mm_na_m = 1000;

/// The outline pen of 28 twips at 300 dpi.
constexpr double pioro_zarysu_px = 28.0 / 1440 * 300;

}  // namespace

std::vector<wiersz_arkusza> arkusze_w_zakresie(kit::db::store& db, std::string_view atlas,
                                               const std::function<bool(int64_t id)>& w_zakresie) {
  std::vector<wiersz_arkusza> out;
  const auto t = db.execute_list("select id, attr from obj where typ=? order by id", {typ_atlasu(atlas)});
  // A failed query gives the same empty list as an atlas without sheets; a caller cannot tell them
  // apart from the result.
  if (!t) return out;
  for (const auto& r : t->rows) {
    const int64_t id = var_int(r[0]);
    const auto a = atrybuty(r[1]);
    // The frame number is tested first, so w_zakresie is asked about main frames and not about a
    // sheet's additional ones.
    if (json_int(czl::ramka, &a) != 0 || (w_zakresie && !w_zakresie(id))) continue;
    wiersz_arkusza w;
    w.id = id;
    w.id_sz = json_int(czl::id_szablonu, &a);
    w.id_mapy = json_int(czl::id_mapy, &a);
    w.idd = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a);
    w.nr = json_txt(czl::numer, &a);
    w.datamapy = json_txt(czl::data_mapy, &a);
    w.datamod = json_txt(czl::data_zmiany, &a);
    w.skala = json_float(czl::skala, &a).value_or(500);
    w.ozn_ramki = json_txt(czl::ozn_ramki, &a);
    // The sheet is listed even when its row or geometry cannot be read; its corners then stay 0.
    const auto o = db.retrieve("Obj", id, "id,x,y");
    if (const auto s = o ? obj_to_shp(*o) : nullptr) {
      const auto b = s->bounds();
      // The axes are swapped here: the x members take the box's y. A box with x 10 to 30 and y 100
      // to 200 gives xld = 100, yld = 10 and xpg = 200, ypg = 30.
      w.xld = b.ymin, w.yld = b.xmin, w.xlg = b.ymax, w.ylg = b.xmin;
      w.xpd = b.ymin, w.ypd = b.xmax, w.xpg = b.ymax, w.ypg = b.xmax;
    }
    out.push_back(std::move(w));
  }
  return out;
}

QString msg_brak_warstwy_atlasu(const QString& warstwa) {
  return QStringLiteral("Na głównej mapie nie ma warstwy atlasu \"%1\" - nic nie zostało utworzone.").arg(warstwa);
}

pole_szkicu pole_z_szablonu(const kit::report::report_template& t) {
  // Without a matching picture the defaults of 0.1 by 0.12 stay, which dopasuj_pole then narrows
  // to a disc of 0.08.
  pole_szkicu p;
  for (const auto& b : t.bands)
    for (const auto& o : b.objects) {
      if (o.kind != kit::report::object_kind::picture || !o.name.toLower().startsWith(QLatin1String("szkic"))) continue;
      p.szer = o.rect_mm.width() / mm_na_m;
      p.wys = o.rect_mm.height() / mm_na_m;
      break;  // the rest of this container is not looked at
    }
  return p;
}

pole_szkicu dopasuj_pole(pole_szkicu p) {
  // The whole sketch is 1.5 times as high as the disc is wide, so the height limits the width: 0.1
  // by 0.12 needs 0.15 of height and is cut to 0.12 / 1.5 = 0.08. A narrower disc keeps its width.
  if (p.szer * 1.5 > p.wys) p.szer = p.wys / 1.5;
  return p;
}

// Positions other than 0 and 1, -1 among them, give the largest size.
double srednica_rozmiaru(int pozycja) { return pozycja == 0 ? 0.05 : pozycja == 1 ? 0.07 : 0.1; }

// For a disc of 0.08 m the side is 944.88, rounded to 945, and the height 1417.5, rounded to 1418.
// Odd sides end in a half here, and halves go to the even number: a side of 943 gives 1414, not
// 1415.
int bok_mapy_szkicu(double szer_m) { return okr(szer_m / 0.0254 * 300); }
int wysokosc_szkicu(int bok) { return okr(1.5 * bok); }
int wysokosc_podpisu(double szer_m) { return szer_m < 0.075 ? 30 : 40; }

double mianownik_szkicu(std::string_view skala) {
  const auto p = skala.find(':');
  // The colon is required: "5000" alone gives 10000, not 5000.
  if (p == std::string_view::npos) return 10000;
  bool ok = false;
  const double v = QString::fromUtf8(skala.substr(p + 1).data(), static_cast<qsizetype>(skala.size() - p - 1))
                       .trimmed()
                       .toDouble(&ok);
  // Zero and negative numbers fall back as well, since they would leave obszar_szkicu without a
  // proper extent.
  return ok && v > 0 ? v : 10000;
}

kit::gis::extent obszar_szkicu(double x, double y, double szer_m, double mianownik) {
  // Half the side on the ground: 0.08 m at 1:10000 covers 800 m, so the extent reaches 400 m each
  // way.
  const double h = szer_m * mianownik / 2;
  return {x - h, y - h, x + h, y + h};
}

QString podpis_szkicu(const QString& tekst, const QString& skala, bool druk_skali) {
  // With an empty text and the scale printed the result is a blank and the scale, so
  // kompozycja_szkicu still draws a caption.
  return druk_skali ? tekst + " " + skala.trimmed() : tekst;
}

QImage kompozycja_szkicu(const QImage& mapa, const QString& podpis, int wys_podpisu) {
  const int W = mapa.width();
  const int H = wysokosc_szkicu(W);
  // d is a small gap, t the height of the needle's base above the bottom, c the top of the disc.
  // For W = 945 and H = 1418 they are 39, 158 and 275: the disc ends at 1220, above the base at
  // 1260, and the caption starts at t + d = 197.
  const int d = okr((H - W) / 12.0), t = okr((H - W) / 6.0 * 2), c = (H - W) / 2 + d;
  QImage out(W, H, QImage::Format_ARGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap));
  // Takes a start point and offsets, not an end point; a negative s runs to the left.
  const auto linia = [&p](int l, int g, int s, int w) { p.drawLine(QPoint(l, g), QPoint(l + s, g + w)); };
  // The needle: its spine, its edge and its base; under it the letter N.
  linia(W / 2, 0, 1, H);
  // The edge runs from the tip to the left end of the base, so the needle's left half is a closed
  // triangle. All this is drawn before the disc, which later covers the middle of it.
  linia(W / 2, 0, -(W / 10), H - t);
  linia(W / 2 - W / 10, H - t, W / 10 + W / 12, 1);
  linia(W / 2 - W / 16, H - W / 12, 1, W / 12 - 3);
  linia(W / 2 + W / 16, H - W / 12, 1, W / 12 - 3);
  // The diagonal of the N. Twice W / 16 ends exactly on the right upright, where W / 8 may miss by
  // a pixel: for W = 1000 it is 124 against 125.
  linia(W / 2 - W / 16, H - W / 12, (W / 16) * 2, W / 12 - 3);
  if (!podpis.isEmpty()) {
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(wys_podpisu);
    p.setFont(f);
    const QFontMetrics fm(f);
    const QRect r(0, 0, fm.horizontalAdvance(podpis), fm.height());
    const QRect gdzie = r.translated((W - r.width()) / 2, t + d);
    // The white box breaks the needle's spine behind the letters; the pass over the pixels at the
    // end makes it transparent. Without a caption the spine stays whole.
    p.fillRect(gdzie, Qt::white);
    p.drawText(gdzie, Qt::AlignCenter, podpis);
  }
  // The disc of the map picture.
  QPainterPath kolo;
  kolo.addEllipse(QRectF(0, c, W, W));
  p.save();
  // The clip is confined to save and restore, because it would otherwise cut the outer edge of the
  // 3-pixel ring drawn next.
  p.setClipPath(kolo);
  p.drawImage(QPoint(0, c), mapa);
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(1, c + 1, W - 2, W - 2));
  // Painting has to be finished before the pixels are changed directly through scanLine.
  p.end();
  // White is the sketch's transparent colour.
  for (int y = 0; y < H; ++y) {
    auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < W; ++x)
      if ((px[x] & 0xffffff) == 0xffffff) px[x] = 0;
  }
  // The resolution is held in whole dots per metre, 11811 for 300 dpi, so a side of 945 pixels
  // still stands for about 0.08 m on paper.
  out.setDotsPerMeterX(okr(300 / 0.0254));
  out.setDotsPerMeterY(okr(300 / 0.0254));
  return out;
}

std::string adres_tla(tlo_szkicu t, const std::string& geoportal) {
  std::string sciezka;
  switch (t) {
    case tlo_szkicu::osm: return {};
    case tlo_szkicu::orto: sciezka = "/wss/service/PZGIK/ORTO/WMTS/StandardResolution"; break;
    case tlo_szkicu::orto_hires: sciezka = "/wss/service/PZGIK/ORTO/WMTS/HighResolution"; break;
    case tlo_szkicu::podkladowa: sciezka = "/wss/service/WMTS/guest/wmts/G2_MOBILE_500"; break;
    case tlo_szkicu::topo: sciezka = "/wss/service/WMTS/guest/wmts/TOPO"; break;
    case tlo_szkicu::bdot: sciezka = "/wss/service/WMTS/guest/wmts/BDOT10k"; break;
  }
  // Every service is asked for its capabilities alike (some paths carried the query, some not).
  return geoportal + sciezka + "?request=GetCapabilities&service=wmts";
}

std::unique_ptr<kit::gis::layer> warstwa_tla_szkicu(tlo_szkicu t, const hosty_szkicu& h, QString* blad) {
  if (t != tlo_szkicu::osm) {
    // Indexed by the enum's value, as podpisy_tla is: a change in the order of tlo_szkicu has to
    // be made in both tables. Slot 0 is a placeholder, as OpenStreetMap is handled below.
    static const char* const nazwy[] = {"", "ortofoto", "ortofoto", "dodi_podkladowa", "dodi_topo", "dodi_bdot"};
    const int i = static_cast<int>(t);
    // The surveyor is told of the background by the caption chosen; the layer keeps its own name.
    auto l = warstwa_ortofotomapy(adres_tla(t, h.geoportal), QString::fromUtf8(podpisy_tla[i]), blad);
    if (l) l->name = l->caption = QString::fromLatin1(nazwy[i]);
    return l;
  }
  kit::gis::tiles_definition d;
  d.name = nazwa_osm_web;
  d.caption = nazwa_osm_web;
  for (const auto& a : h.osm) d.urls << QString::fromStdString(a);
  d.format = "png";
  d.scheme = "tms";
  d.cache_folder = h.cache;
  d.file_cache = true;
  d.no_expiration = false;
  d.attribution = "(c)OpenStreetMap contributors, CC-BY-SA.";
  d.timeout = h.czas_kafla;
  std::error_code ec;
  // The overload with an error code does not throw when the folder cannot be made; the layer is
  // created either way.
  std::filesystem::create_directories(h.cache, ec);
  // No first tile is asked here: tiles that do not come leave blank parts of the sketch.
  return kit::gis::tiles_layer(d);
}

QImage mapa_szkicu(kit::gis::layer* tlo, const std::optional<kit::gis::coord_system>& cs,
                   const std::vector<const kit::gis::shape*>& zarysy, const kit::gis::extent& obszar, int bok) {
  QImage out(bok, bok, QImage::Format_ARGB32);
  out.fill(Qt::white);
  // A side of 0 gives a null image, which a painter cannot open, and an empty extent would divide
  // by zero in the factors below.
  if (bok <= 0 || obszar.empty()) return out;
  QPainter p(&out);
  // The cast gives null for a null `tlo` and for a layer that is not an image layer; the outlines
  // are then drawn on plain white.
  if (auto* obraz = dynamic_cast<kit::gis::image_layer*>(tlo)) {
    const QImage t = obraz->render(obszar, QSize(bok, bok), cs);
    if (!t.isNull()) p.drawImage(QPoint(0, 0), t);
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xff, 0, 0), pioro_zarysu_px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const double sx = bok / obszar.width(), sy = bok / obszar.height();
  for (const auto* s : zarysy) {
    if (!s) continue;
    for (int c = 0; c < s->part_count(); ++c) {
      QPolygonF l;
      for (int i = 0; i < s->part_size(c); ++i) {
        const auto pt = s->get_point(c, i);
        // Ground y grows upwards and pixel y downwards, hence the distance from ymax: a point on
        // the upper edge lands in row 0.
        l << QPointF((pt.x - obszar.xmin) * sx, (obszar.ymax - pt.y) * sy);
      }
      p.drawPolyline(l);
    }
  }
  p.end();
  out.setDotsPerMeterX(okr(300 / 0.0254));
  out.setDotsPerMeterY(okr(300 / 0.0254));
  return out;
}

namespace {

/// The parcel of the sheet: the project's current one, else its archived version.
std::unique_ptr<kit::gis::shape> ksztalt_dzialki(kit::db::store& db, const kodek_obj& kodek, const std::string& idd) {
  // The order decides: the archive is asked when the project's own table has no such row. The
  // column of the parcel id comes from `kodek`, since its name depends on the schema, and the id
  // itself is bound as a parameter.
  for (const char* tabela : {"Obj", "ArchObj"}) {
    const auto r = db.retrieve(tabela,
                               "(typ='EGB_DzialkaEwidencyjna') and (attr is not null) and (" +
                                   kodek.sql(czlon_rej::id_dzialki) + "=?) order by id limit 1",
                               {idd}, "id,x,y");
    if (r)
      if (auto s = obj_to_shp(*r)) return s;
    if (r) return nullptr;  // found, without a geometry: the frame's own outline
  }
  return nullptr;
}

}  // namespace

wynik_szkicow generuj_szkice(kit::db::store& db, const kodek_obj& kodek, kit::gis::layer* tlo,
                             const std::optional<kit::gis::coord_system>& cs, const zlecenie_szkicow& z) {
  wynik_szkicow w;
  // Both live across sheets. A sheet whose template id is 0 at the start of the run asks for no
  // template and uses the default sizes as they are.
  int64_t id_szablonu = 0;
  pole_szkicu pole;
  const double mianownik = mianownik_szkicu(z.skala);
  const QString podpis = podpis_szkicu(z.tekst, QString::fromStdString(z.skala), z.druk_skali);
  const int n = static_cast<int>(z.arkusze.size());
  for (int k = 0; k < n; ++k) {
    const auto& a = z.arkusze[k];
    // Sketches stored before the stop stay stored; the sheets left over are not counted as
    // skipped.
    if (z.postep && z.postep(k + 1, n)) {
      w.przerwano = true;
      break;
    }
    const auto r = db.retrieve("Obj", a.id, "id,attr,x,y");
    const auto attr = r ? atrybuty((*r)["Attr"]) : kit::json::doc::object();
    // A sheet needs a non-empty map id and a geometry, otherwise it is skipped without touching
    // its document.
    auto ksztalt = r && !json_txt(czl::id_mapy, &attr).empty() ? obj_to_shp(*r) : nullptr;
    if (!ksztalt) {
      ++w.pominiete;
      continue;
    }
    // The template is asked for when its id changes: sheets with templates 7, 7, 9 ask twice. If 9
    // gives nothing, the sizes of 7 stay in use.
    if (const int64_t sz = json_int(czl::id_szablonu, &attr); sz != id_szablonu) {
      id_szablonu = sz;
      if (z.szablon)
        if (const auto t = z.szablon(sz)) pole = dopasuj_pole(pole_z_szablonu(*t));
    }
    // When no parcel shape is found the frame's outline stays.
    if (z.obrys_dzialki && !a.idd.empty())
      if (auto d = ksztalt_dzialki(db, kodek, a.idd)) ksztalt = std::move(d);
    // The centre is that of the bounding box, unlike szkic_obiektu, which uses centroids.
    const auto b = ksztalt->bounds();
    const double x = (b.xmin + b.xmax) / 2, y = (b.ymin + b.ymax) / 2;
    const QImage m = mapa_szkicu(tlo, cs, {ksztalt.get()}, obszar_szkicu(x, y, pole.szer, mianownik),
                                 bok_mapy_szkicu(pole.szer));
    const QImage s = kompozycja_szkicu(m, podpis, wysokosc_podpisu(pole.szer));
    if (z.szkic) z.szkic(s);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    s.save(&buf, "PNG");
    // A refused document does not end the run. Unless it was interrupted, stored, skipped and
    // failed sheets add up to n.
    if (zapisz_dokument_arkusza(db, a.id, dokument_arkusza::szkic, std::string_view(png.constData(), png.size()), "",
                                "", z.serwer) > 0)
      ++w.zapisane;
    else
      ++w.bledy_zapisu;
  }
  return w;
}

QImage szkic_obiektu(kit::gis::layer* tlo, const std::optional<kit::gis::coord_system>& cs,
                     const std::vector<const kit::gis::shape*>& zaznaczone, kit::gis::point srodek, double szer_m,
                     std::string_view skala, const QString& podpis) {
  std::vector<const kit::gis::shape*> zarysy;
  double sx = 0, sy = 0;
  for (const auto* s : zaznaczone)
    if (s && (s->type() == kit::gis::shape_type::line || s->type() == kit::gis::shape_type::polygon)) {
      zarysy.push_back(s);
      const auto c = s->centroid();
      sx += c.x, sy += c.y;
    }
  // A plain mean, not weighted by size: centroids (0, 0) and (100, 40) give (50, 20). Null entries
  // and shapes that are neither lines nor polygons were left out above, so they do not shift it.
  if (!zarysy.empty()) srodek = {sx / zarysy.size(), sy / zarysy.size()};
  const QImage m = mapa_szkicu(tlo, cs, zarysy, obszar_szkicu(srodek.x, srodek.y, szer_m, mianownik_szkicu(skala)),
                               bok_mapy_szkicu(szer_m));
  return kompozycja_szkicu(m, podpis, wysokosc_podpisu(szer_m));
}

}  // namespace dira
