/*
 * Turns a print template and the current map into a finished document. The engine asks for values
 * and pictures while it prepares the template: variables are answered from the filled-in fields
 * and the project's data, and a map window leads to a planned extent and resolution, then to an
 * image exported through a temporary file. The print frame, a line shape found by its template id,
 * can replace the view as the extent. Drawing changes the shared map for a while, so it runs under
 * the viewer's lock and undoes its changes on every way out.
 */
#include "map/druk_mapy.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>

#include "common/identyfikatory.h"
#include "common/wms_obreb.h"
#include "kit/gis/topology.h"
#include "map_service/obraz_mapy.h"

namespace dira {

namespace gis = kit::gis;
namespace rpt = kit::report;

namespace {

/// Rounding of computed sizes: to the nearest integer, halves to the even neighbour.
int zaokraglij(double v) { return static_cast<int>(std::nearbyint(v)); }

gis::vector_layer* ramki(gis::map& m) {
  auto* l = m.get(warstwa_ramek);
  return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
}

// The search box is the layer's own bounds, so it leaves out no shape as long as those bounds are
// current; with empty bounds the search runs without a box.
gis::shape* ramka_szablonu(gis::vector_layer& l, int64_t id_sz) {
  return l.find_first({.box = l.bounds().empty() ? std::nullopt : std::optional(l.bounds()),
                       .where = "id_sz=" + std::to_string(id_sz)});
}

/// The name of the first n characters of a code; "" when the code is shorter or unnamed.
std::string nazwa_kodu(const zrodla_opisu& z, std::string_view kod, size_t n) {
  return kod.size() < n || !z.nazwa_jednostki ? std::string() : z.nazwa_jednostki(kod, n);
}

std::string nazwa_obrebu(const zrodla_opisu& z, std::string_view id) {
  return id.empty() || !z.obr_nazwa ? std::string() : z.obr_nazwa(id);
}

/// The parcel's precinct name, or the parcel identifier when its precinct has no name.
std::string obreb_dzialki(const zrodla_opisu& z) {
  if (z.idd.empty()) return {};
  const std::string n = nazwa_obrebu(z, z.idd);
  return n.empty() ? z.idd : n;
}

// The steps are functions so that a later lookup runs only when the earlier ones gave an empty
// string.
std::string pierwsza(std::initializer_list<std::function<std::string()>> kroki) {
  for (const auto& k : kroki)
    if (std::string v = k(); !v.empty()) return v;
  return {};
}

/// Unit levels by their variable names.
int poziom(std::string_view n) {
  if (n == "wjd" || n == "woj") return 2;
  if (n == "pwj" || n == "pow") return 4;
  if (n == "gmn" || n == "gmi") return 6;
  if (n == "jew") return 8;
  return 0;
}
const std::string& opcja_poziomu(const zrodla_opisu& z, int p) {
  // A reference is returned, so the empty answer must outlive the call; level 8 has no project
  // option and ends up here.
  static const std::string brak;
  switch (p) {
    case 2: return z.woj;
    case 4: return z.pow;
    case 6: return z.gmi;
    default: return brak;
  }
}

}  // namespace

std::optional<plan_obrazu> plan_obrazu_druku(const gis::extent& widok, double szer_mm, double wys_mm, int skala,
                                             const std::optional<gis::extent>& ramka) {
  if (szer_mm <= 0 || wys_mm <= 0) return std::nullopt;
  plan_obrazu p;
  const double W = szer_mm / 1000, H = wys_mm / 1000, s = skala;
  gis::extent e = widok;
  // Half of what is missing goes to each side, which keeps the centre: 200 mm at 1:500 is 100
  // units on the ground, so a view 60 wide gets dw = 20. A view that is too large gives a negative
  // value and shrinks.
  const double dw = (W * s - (e.xmax - e.xmin)) / 2, dh = (H * s - (e.ymax - e.ymin)) / 2;
  e.xmin -= dw;
  e.xmax += dw;
  e.ymin -= dh;
  e.ymax += dh;
  p.zasieg = ramka && !ramka->empty() ? *ramka : e;
  const double w = W / 0.0254, h = H / 0.0254;
  // Limits the picture to about 100 million pixels. Up to 400 square inches the cap of 500 dpi
  // applies; a window of 594 × 841 mm has about 774 square inches and gets about 359 dpi.
  p.dpi = std::min(500.0, std::sqrt(100'000'000.0 / (w * h)));
  p.dpi_calk = zaokraglij(p.dpi);
  // The pixel size comes from the unrounded dpi, so that it still matches the paper size; the
  // rounded value is only passed on to the export.
  p.roz_x = zaokraglij(w * p.dpi);
  p.roz_y = zaokraglij(h * p.dpi);
  return p;
}

std::optional<gis::extent> zasieg_ramki(gis::map& m, int64_t id_sz) {
  auto* l = ramki(m);
  if (!l) return std::nullopt;
  const gis::shape* s = ramka_szablonu(*l, id_sz);
  if (!s) return std::nullopt;
  return s->bounds();
}

std::optional<QImage> obraz_druku(gis::map& m, const plan_obrazu& p, const std::filesystem::path& folder_uzytkownika,
                                  const std::function<void(bool)>& blokada) {
  // Whatever comes of the drawing, the frame layer, the markers and the viewer are put back.
  struct przywroc {
    gis::map& m;
    const std::function<void(bool)>& blokada;
    // Stays empty until the frame layer's state has been saved, so that the destructor does not
    // overwrite a state nobody changed.
    std::optional<bool> aktywna;
    pamiec_markerow markery;
    bool zablokowana = false;
    // The lock is released last, so that the viewer cannot draw while the markers and the frame
    // layer are still being put back.
    ~przywroc() {
      przywroc_markery(m, markery);
      if (aktywna)
        if (auto* l = m.get(warstwa_ramek)) l->active = *aktywna;
      if (zablokowana) blokada ? blokada(false) : m.unlock();
    }
  } z{m, blokada, {}, {}, false};
  // Locked first: a render running in the viewer must not meet the changes below.
  blokada ? blokada(true) : m.lock();
  // Set only after the lock is taken: if locking throws, the destructor must not release a lock it
  // does not hold.
  z.zablokowana = true;
  if (auto* l = m.get(warstwa_ramek)) {
    z.aktywna = l->active;
    l->active = false;
  }
  z.markery = ukryj_markery(m);
  const auto tmp = folder_uzytkownika / "tmp";
  std::error_code ec;
  std::filesystem::create_directories(tmp, ec);
  // A picture left from an earlier print would pass the existence check after the export and be
  // printed in place of the new one. Errors of the deletion go into ec and do not stop the print.
  for (const char* n : {"rys_druk_tmp.png", "rys_druk_tmp.tif", "rys_druk_tmp.bmp"}) std::filesystem::remove(tmp / n, ec);
  const auto plik = tmp / "rys_druk_tmp.png";
  if (!exporttoimage(m, plik, p.zasieg, p.roz_x, p.roz_y, p.dpi_calk) || !std::filesystem::exists(plik, ec))
    return std::nullopt;
  // Pictures of large paper pass Qt's default reading limit of 128 MB (an A3 window at 500 dpi
  // is 150 MB); the resolution rule keeps them to about 400 MB.
  const int limit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(std::max(limit, 512));
  QImageReader r(QString::fromStdString(plik.string()));
  QImage img = r.read();
  // The limit is static in QImageReader and applies to the whole program, so it is put back as
  // soon as this picture is read.
  QImageReader::setAllocationLimit(limit);
  if (img.isNull()) return std::nullopt;
  return img;
}

std::pair<double, double> okno_mapy(const rpt::report_template& t) {
  std::pair<double, double> r{0, 0};
  for (const auto& b : t.bands)
    for (const auto& o : b.objects)
      if (o.kind == rpt::object_kind::picture && o.name.startsWith(QLatin1String("dodi")))
        r = {o.rect_mm.width(), o.rect_mm.height()};
  return r;
}

bool wstaw_ramke(gis::map& m, int64_t id_sz, const QString& nazwa, double szer_mm, double wys_mm, int skala) {
  auto* l = ramki(m);
  if (!l) return false;
  if (gis::shape* stara = ramka_szablonu(*l, id_sz)) l->delete_shape(stara->uid());
  const double W = szer_mm / 1000 * skala, H = wys_mm / 1000 * skala;
  const gis::point c = m.visible_extent().centre();
  gis::shape* s = l->create_shape(gis::shape_type::line);
  s->set_field("id_sz", id_sz);
  s->set_field("nazwa", nazwa.toStdString());
  s->add_part();
  // Clockwise from the top left corner, which is repeated at the end because a line shape does not
  // close itself.
  for (auto [dx, dy] : {std::pair{-1, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}})
    s->add_point({c.x + dx * W / 2, c.y + dy * H / 2});
  // ramka_szablonu searches within the layer's bounds, so they must take in the new frame for it
  // to be found again.
  l->recalc_extent();
  return true;
}

std::vector<pole_opisu> pola_opisu(const rpt::report_template& t) {
  std::vector<pole_opisu> r;
  // Matches the innermost non-empty brackets: "[woj] / [pow]" gives woj and pow, "[a[b]]" gives
  // only b, and "[]" gives nothing.
  static const QRegularExpression pole(QStringLiteral("\\[([^\\[\\]]+)\\]"));
  for (const auto& b : t.bands)
    for (const auto& o : b.objects) {
      if (o.kind != rpt::object_kind::text || o.tag_text.isEmpty()) continue;
      for (auto it = pole.globalMatch(o.text); it.hasNext();) {
        const std::string ff = it.next().captured(1).toStdString();
        // A repeated name keeps the caption of its first occurrence. The search is linear, and the
        // ids stay consecutive from 1 because a skipped name takes none.
        if (std::any_of(r.begin(), r.end(), [&](const pole_opisu& p) { return p.ff == ff; })) continue;
        r.push_back({static_cast<int>(r.size()) + 1, o.tag_text.toStdString(), ff, {}});
      }
    }
  return r;
}

void wypelnij_pola(std::vector<pole_opisu>& pola, const zrodla_opisu& z,
                   const std::function<std::string(std::string_view)>& ostatnie) {
  for (auto& p : pola) {
    const std::string_view n = p.ff;
    std::string v;
    if (n == "id_pracy") v = z.id_pracy;
    else if (n == "wykonawca") v = z.wykonawca;
    else if (const int lv = poziom(n)) {
      // The level is also the number of leading characters of the code that name the unit: for
      // "pow" it is 4, so the option is tried first, then the first 4 characters of the parcel
      // identifier, then those of teryt.
      v = pierwsza({[&] { return opcja_poziomu(z, lv); }, [&] { return nazwa_kodu(z, z.idd, lv); },
                    [&] { return nazwa_kodu(z, z.teryt, lv); }});
    } else if (n == "obr" || n == "obreb") {
      v = pierwsza({[&] { return z.obr; }, [&] { return obreb_dzialki(z); }, [&] { return nazwa_obrebu(z, z.teryt); },
                    [&] { return z.teryt.size() > 12 ? nazwa_kodu(z, z.teryt, 13) : std::string(); }});
    }
    // An empty result leaves the field's present value alone, and an empty remembered text
    // likewise does not erase a value that was looked up.
    if (!v.empty()) p.tt = v;
    if (ostatnie)
      if (std::string o = ostatnie(p.ff); !o.empty()) p.tt = o;
  }
}

std::string obreb_srodka_widoku(const gis::extent& widok, const std::optional<gis::coord_system>& uklad) {
  if (widok.empty() || !uklad) return {};
  gis::point p{(widok.xmin + widok.xmax) / 2, (widok.ymin + widok.ymax) / 2};
  // Coordinates already in EPSG:2180 go to the query unchanged; others must be converted first,
  // and a failed conversion ends without a query.
  if (uklad->epsg() != 2180) {
    const auto do_ = gis::coord_system::by_epsg(2180);
    if (!do_) return {};
    const gis::transformer t(*uklad, *do_);
    const auto w = t.valid() ? t.forward(p) : std::nullopt;
    if (!w) return {};
    p = *w;
  }
  return obreb_z_wms(p.x, p.y);
}

std::string zmienna_druku(std::string_view nazwa, const std::vector<pole_opisu>& pola, const zrodla_opisu& z) {
  // A field left empty does not count as typed and falls through to the lookups. These try the
  // parcel first and the options last, the reverse of wypelnij_pola, so a field and a variable of
  // the same name can start from different sources.
  for (const auto& p : pola)
    if (p.ff == nazwa && !p.tt.empty()) return p.tt;
  if (const int lv = poziom(nazwa))
    return pierwsza({[&] { return nazwa_kodu(z, z.idd, lv); }, [&] { return nazwa_kodu(z, z.teryt, lv); },
                     [&] { return opcja_poziomu(z, lv); }});
  if (nazwa == "obreb")
    return pierwsza({[&] { return obreb_dzialki(z); }, [&] { return nazwa_obrebu(z, z.teryt); }, [&] { return z.obr; }});
  if (nazwa == "nr_dz") return z.idd.empty() ? std::string() : id_dz_czesc(z.idd, czesc_id::numer, false);
  if (nazwa == "wykonawca") return z.wykonawca;
  if (nazwa == "skala") return std::to_string(z.skala);
  return {};
}

bool przygotuj_druk(const rpt::report_template& t, rpt::prepared_document& doc, const zlecenie_druku& z,
                    const std::vector<pole_opisu>& pola, const zrodla_opisu& zrodla) {
  rpt::engine e;
  // Both callbacks capture the arguments by reference; that holds because the engine is local and
  // is used only until prepare returns.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(zmienna_druku(v.toString().toStdString(), pola, zrodla));
  });
  e.add_picture_hook(QStringLiteral("dodi"), [&](const rpt::picture_request& r) -> std::optional<QImage> {
    if (!z.mapa) return std::nullopt;
    // Without a frame for this template the result is empty, and the plan falls back to the view.
    const auto ramka = z.ramka ? zasieg_ramki(*z.mapa, z.id_sz) : std::nullopt;
    const auto p = plan_obrazu_druku(z.widok, r.width_mm, r.height_mm, z.skala, ramka);
    if (!p) return std::nullopt;
    return obraz_druku(*z.mapa, *p, z.folder_uzytkownika, z.blokada);
  });
  return e.prepare(t, doc, false);
}

std::vector<szablon_wlasny> szablony_wlasne(const std::filesystem::path& dir_dane, std::string_view rodzaj,
                                           int64_t pierwszy) {
  std::vector<szablon_wlasny> r;
  const QDir d(QString::fromStdString((dir_dane / "raporty").string()));
  for (const QString& n : d.entryList({QStringLiteral("*.rpt.xml")}, QDir::Files, QDir::Name)) {
    const auto plik = dir_dane / "raporty" / n.toStdString();
    auto t = rpt::report_template::load(plik);
    if (!t) continue;
    const auto o = t->options();
    if (auto it = o.find("rodzaj"); it == o.end() || it->second != rodzaj) continue;
    // The id is taken from the count of templates accepted so far, so skipped files leave no gap:
    // the first gets -101, the second -102. Adding a file that sorts earlier therefore shifts the
    // ids after it.
    r.push_back({pierwszy - static_cast<int64_t>(r.size()), t->name.isEmpty() ? n : t->name, plik});
  }
  return r;
}

}  // namespace dira
