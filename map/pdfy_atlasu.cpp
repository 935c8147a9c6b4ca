/*
 * Produces the PDF of each atlas sheet from its report template and takes stored PDFs out to disk,
 * merged or one by one. For each sheet the report engine calls back for the values of named
 * variables and for pictures, which are either a map drawn from the sheet's frame or a stored
 * document image. These callbacks learn the sheet from one shared pointer, valid only while a
 * report is being prepared. The finished PDF goes into the project's database, from which the
 * functions at the end read it.
 */
#include "map/pdfy_atlasu.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/identyfikatory.h"
#include "common/magazyn_opcji.h"
#include "kit/gis/export.h"
#include "kit/json/doc.h"
#include "kit/pdf/pdf.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "map/mapa_projektu.h"
#include "model/atlas.h"
#include "model/czlony_wlasne.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kw.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace dira {

namespace fs = std::filesystem;

// Chooses the resolution at which the picture has about 1e8 pixels, held between 200 and 500. A
// picture of 841 x 1189 mm covers about 1550 square inches and gets 254 dpi; one of 210 x 297 mm
// would allow 1017 and is held at 500. Above 2500 square inches the lower limit wins and the pixel
// count exceeds 1e8.
int dpi_mapy_arkusza(double szer_mm, double wys_mm) {
  if (szer_mm <= 0 || wys_mm <= 0) return 500;
  const double v = std::nearbyint(std::sqrt(1e8 / ((szer_mm / 25.4) * (wys_mm / 25.4))));
  return static_cast<int>(std::clamp(v, 200.0, 500.0));
}

QString nazwa_ukladu(std::string_view epsg) {
  if (epsg == "2176") return QStringLiteral("2000 strefa 5");
  if (epsg == "2177") return QStringLiteral("2000 strefa 6");
  if (epsg == "2178") return QStringLiteral("2000 strefa 7");
  if (epsg == "2179") return QStringLiteral("2000 strefa 8");
  return {};
}

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

/// A unit's name by the first `znakow` characters of the parcel id, else of the project's TERYT,
/// else the project option (none for the cadastral unit).
std::string nazwa_jednostki(const magazyn_opcji& o, const std::string& idd, size_t znakow,
                            const wpis_opcji<std::string_view>* ostatnia) {
  // An id shorter than `znakow` is not looked up, since its prefix could not name a unit of that
  // level. Each later source is tried only while the name is still empty.
  std::string n = idd.size() >= znakow ? teryt_nazwa(idd.substr(0, znakow)) : std::string();
  if (n.empty()) {
    const std::string t = o.czytaj(opc::teryt);
    if (t.size() >= znakow) n = teryt_nazwa(t.substr(0, znakow));
  }
  if (n.empty() && ostatnia) n = o.czytaj(*ostatnia);
  return n;
}

// substr throws when the start lies beyond the end, so a short id has to be caught here; the
// prefixes taken from position 0 need no such guard.
std::string wycinek(const std::string& s, size_t od, size_t ile) { return s.size() > od ? s.substr(od, ile) : ""; }

}  // namespace

// The first matching name answers, and several names are aliases of one value. An unknown name
// gives an empty text, so a template with a foreign variable still prints. Names are matched with
// their case, except dok_wl and kw_lub_dok_wl.
QString zmienna_arkusza(const kontekst& k, const wiersz_arkusza& w, QStringView nazwa, kit::date_time dzis) {
  const magazyn_opcji& o = opcje_albo_brak(k.opcje);
  const std::string& idd = w.idd;
  const auto jest = [&](std::initializer_list<const char*> n) {
    for (const char* s : n)
      if (nazwa == QLatin1String(s)) return true;
    return false;
  };
  if (jest({"wjd", "woj"})) return q(nazwa_jednostki(o, idd, 2, &opc::wojewodztwo));
  if (jest({"pwj", "pow"})) return q(nazwa_jednostki(o, idd, 4, &opc::powiat));
  if (jest({"gmn", "gmi"})) return q(nazwa_jednostki(o, idd, 6, &opc::gmina));
  if (jest({"jew"})) return q(nazwa_jednostki(o, idd, 8, nullptr));
  // A parcel id whose precinct has no name is printed itself, so the project's TERYT and option
  // are reached only for a sheet without a parcel id.
  if (jest({"obreb"})) {
    std::string n = obr_nazwa(idd, k.Database);
    if (n.empty()) n = idd;
    if (n.empty()) n = obr_nazwa(o.czytaj(opc::teryt), k.Database);
    if (n.empty()) n = o.czytaj(opc::obreb);
    return q(n);
  }
  // With the id "012345_6.0007.89" the prefixes are "0123", "012345", "012345_6" and
  // "012345_6.0007", and id_obr4 takes "0007", the four characters from position 9.
  if (jest({"id_pow"})) return q(idd.substr(0, 4));
  if (jest({"id_gmi"})) return q(idd.substr(0, 6));
  if (jest({"id_jew", "jew_id"})) return q(idd.substr(0, 8));
  if (jest({"id_obr"})) return q(idd.substr(0, 13));
  if (jest({"id_obr4"})) return q(wycinek(idd, 9, 4));
  if (jest({"nr_dz"})) return q(id_dz_czesc(idd, czesc_id::numer, false));
  if (jest({"id_dz", "idd"})) return q(idd);
  if (jest({"kw"})) return q(kw_txt_idd(k, idd, {.z_dokumentami = true, .zawsze = false, .uklad = uklad_kw::przecinki}, true));
  if (jest({"jr"})) return q(jrg_z_idd(k, idd, true));
  const QString male = nazwa.toString().toLower();
  if (male == QLatin1String("dok_wl") || male == QLatin1String("kw_lub_dok_wl")) {
    // Without a database or a parcel id the lookup is skipped and the variable stays empty.
    const int id = k.Database && !idd.empty() ? dz_id_z_idd(k, idd) : 0;
    if (id <= 0) return {};
    const auto r = k.Database->retrieve("Obj", id, "id,attr");
    const auto a = r ? kit::json::doc::parse(var_txt((*r)["Attr"])) : std::nullopt;
    if (!a) return {};
    const std::string dok = kodek(k).txt(&*a, czlon_rej::dokument_wlasnosci);
    if (male == QLatin1String("dok_wl")) return q(dok);
    std::string kw = kw_txt(&*a);
    // A KW text of nothing but spaces counts as missing and gives way to the ownership document.
    return q(obetnij_spacje(kw).empty() ? dok : kw);
  }
  if (jest({"nr_mapy", "nr_ramki"})) return q(w.nr);
  // What follows the prefix, up to 100 characters, is the key of the project information to read.
  if (nazwa.startsWith(QLatin1String("info_")))
    return q(o.czytaj(opc::informacja_projektu, nazwa.mid(5, 100).toString().toStdString()));
  const std::pair<const char*, double> rogi[] = {{"xld", w.xld}, {"yld", w.yld}, {"xlg", w.xlg}, {"ylg", w.ylg},
                                                 {"xpd", w.xpd}, {"ypd", w.ypd}, {"xpg", w.xpg}, {"ypg", w.ypg}};
  for (const auto& [n, v] : rogi)
    if (nazwa == QLatin1String(n)) return q(liczba_txt(v, 2));
  if (jest({"skala"})) return q(liczba_txt(w.skala, 0));
  if (jest({"uklad"})) return nazwa_ukladu(o.czytaj(opc::epsg));
  if (jest({"wykonawca"})) return q(o.czytaj(opc::wykonawca));
  if (jest({"id_pracy"})) return q(o.czytaj(opc::id_pracy));
  if (jest({"kierownik"})) return q(o.czytaj(opc::kierownik));
  if (jest({"sporzadzil"})) return q(o.czytaj(opc::sporzadzajacy));
  if (jest({"data"})) return q(data_txt(dzis, 9));
  return {};
}

namespace {

/// The frame object of a sheet named by a picture of its template.
struct ramka_obrazu {
  int64_t id = 0;
  double obrot = 0;
  double skala = 500;
  std::unique_ptr<kit::gis::shape> ksztalt;
};

// Goes through the atlas's frame objects in id order and takes the first with both the sheet's map
// id and the picture's name. The shape is read only for that one and may still be null, which
// mapa_ramki() checks. A frame without a stored rotation or scale counts as unturned and 1:500.
std::optional<ramka_obrazu> ramka_dla_obrazu(kit::db::store& db, const std::string& atlas, int64_t id_mapy,
                                              const QString& nazwa) {
  const auto t = db.execute_list("select id, attr from obj where typ=? and attr is not null order by id",
                                 {typ_atlasu(atlas)});
  if (!t) return std::nullopt;
  for (const auto& r : t->rows) {
    const auto a = kit::json::doc::parse(var_txt(r[1]));
    if (!a || json_int(czl::id_mapy, &*a) != id_mapy || q(json_txt(czl::ozn_ramki, &*a)) != nazwa) continue;
    ramka_obrazu f;
    f.id = var_int(r[0]);
    f.obrot = json_float(czl::obrot, &*a).value_or(0);
    f.skala = json_float(czl::skala, &*a).value_or(500);
    if (const auto o = db.retrieve("Obj", f.id, "id,x,y")) f.ksztalt = obj_to_shp(*o);
    return f;
  }
  return std::nullopt;
}

/// The frame's map drawn at the picture's size, in a scene of the run's own.
std::optional<QImage> mapa_ramki(const kontekst& k, const zlecenie_pdfow& z, const wiersz_arkusza& w,
                                 const kit::report::picture_request& r) {
  auto f = ramka_dla_obrazu(*k.Database, z.atlas, w.id_mapy, r.name);
  if (!f || !f->ksztalt) return std::nullopt;
  // A scene local to the call lets the look and the markers below be changed without touching any
  // map on screen.
  kit::gis::map scena;
  mapa_projektu mp(scena);
  mp.wczytaj_mape(k, static_cast<int>(f->id));
  if (z.wyglad) z.wyglad(mp, f->skala);
  // Markers drawn as diagonal crosses (the grid's anchors) stay off the printed map.
  for (auto* l : scena.layers()) {
    if (!l->is_vector()) continue;
    // The cast relies on the is_vector() test just above.
    auto& p = static_cast<kit::gis::vector_layer*>(l)->params();
    for (size_t i = 0; i < p.count(); ++i)
      if (p.at(i).marker.style.stock() == "DIAGCROSS") p.at(i).marker.size.set_text("SIZE:0 twips");
  }
  // The pixel size follows from the millimetres: a picture of 254 x 254 mm gets 500 dpi and so
  // 5000 x 5000 pixels.
  const int dpi = dpi_mapy_arkusza(r.width_mm, r.height_mm);
  const int wpx = static_cast<int>(std::nearbyint(r.width_mm / 25.4 * dpi));
  const int hpx = static_cast<int>(std::nearbyint(r.height_mm / 25.4 * dpi));
  const auto b = f->ksztalt->bounds();
  // An unturned frame equals its bounding box, so the box can be exported directly; a turned one
  // needs a view of its own.
  if (f->obrot == 0) {
    auto img = kit::gis::render_image(scena, {b, wpx, hpx, dpi});
    if (img) {
      // QImage keeps its density in dots per metre: 500 dpi becomes 19685.
      img->setDotsPerMeterX(static_cast<int>(std::nearbyint(dpi / 0.0254)));
      img->setDotsPerMeterY(static_cast<int>(std::nearbyint(dpi / 0.0254)));
    }
    return img;
  }
  const auto vt = widok_obroconej_ramki(b, f->obrot, f->skala, r.width_mm, wpx, hpx, dpi);
  QImage img(wpx, hpx, QImage::Format_ARGB32);
  // A new QImage has undefined contents, so the background must be filled before the layers are
  // drawn over it.
  img.fill(Qt::white);
  QPainter p(&img);
  scena.render(p, img.rect(), vt);
  // Painting has to be finished before the image is handed over.
  p.end();
  return img;
}

}  // namespace

kit::gis::view_transform widok_obroconej_ramki(const kit::gis::extent& ramka, double obrot, double skala,
                                               double szer_mm, int wpx, int hpx, int dpi) {
  // The box of a turned rectangle has the rectangle's centre; its own size is the picture's on
  // the ground, not the box's.
  auto vt = kit::gis::export_view({ramka, wpx, hpx, dpi});
  vt.centre = {(ramka.xmin + ramka.xmax) / 2, (ramka.ymin + ramka.ymax) / 2};
  vt.rotation = obrot * std::numbers::pi / 180;
  // Zoom is pixels per metre on the ground: 254 mm at 1:500 spans 127 m, so 5000 pixels give about
  // 39.4 a metre. Taking the width from the bounding box instead would shrink the map, as the box
  // of a turned frame is larger than the frame.
  vt.zoom = wpx / (szer_mm / 1000 * skala);
  return vt;
}

namespace {

// A document that is absent and one whose bytes are not a readable image give the same empty
// answer.
std::optional<QImage> dokument_obrazu(kit::db::store& db, int64_t id_mapy, dokument_arkusza typ) {
  const auto d = dokument(db, id_mapy, typ);
  if (!d) return std::nullopt;
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(d->data()), static_cast<int>(d->size()))) return std::nullopt;
  return img;
}

}  // namespace

wynik_pdfow generuj_pdfy(const kontekst& k, const zlecenie_pdfow& z, const std::atomic<bool>& stop) {
  wynik_pdfow w;
  if (!k.Database) return w;
  const int n = static_cast<int>(z.arkusze.size());
  // The sheet the callbacks answer for. They hold this variable by reference, so it is declared
  // before the engine and outlives it; while it is null they return empty values and no pictures.
  const wiersz_arkusza* biezacy = nullptr;
  kit::report::engine e;
  e.set_values([&](QStringView nazwa) -> std::optional<QString> {
    return biezacy ? zmienna_arkusza(k, *biezacy, nazwa, z.dzis) : QString();
  });
  e.add_picture_hook("dodi", [&](const kit::report::picture_request& r) {
    return biezacy ? mapa_ramki(k, z, *biezacy, r) : std::nullopt;
  });
  const std::pair<const char*, dokument_arkusza> dokumenty[] = {
      {"wzde", dokument_arkusza::wzde}, {"wypis", dokument_arkusza::wypis}, {"szkic", dokument_arkusza::szkic}};
  for (const auto& [prefiks, typ] : dokumenty)
    e.add_picture_hook(prefiks, [&k, &biezacy, typ](const kit::report::picture_request&) {
      return biezacy ? dokument_obrazu(*k.Database, biezacy->id_mapy, typ) : std::nullopt;
    });
  for (int i = 0; i < n; ++i) {
    // Checked only between sheets: the one in progress is finished, and those already stored
    // remain.
    if (stop) {
      w.przerwano = true;
      break;
    }
    const auto& a = z.arkusze[i];
    // Reported before the template is looked up, so skipped sheets advance the progress too.
    if (z.postep) z.postep(i + 1, n, a.nr, etap_pdf::mapa);
    // Each sheet prints with its own template: one that cannot be had leaves the sheet without a
    // new PDF rather than printing it with another sheet's.
    const auto s = z.szablony.find(a.id_sz);
    if (s == z.szablony.end() || !s->second) {
      w.bez_szablonu.push_back(a.nr);
      continue;
    }
    biezacy = &a;
    kit::report::prepared_document doc;
    const bool ok = e.prepare(*s->second, doc, false);
    // Values and pictures have to be resolved by prepare(); anything asked for during the export
    // would come back empty.
    biezacy = nullptr;
    if (!ok) continue;
    if (z.postep) z.postep(i + 1, n, a.nr, etap_pdf::eksport);
    const auto pdf = kit::report::export_pdf(doc);
    if (!pdf) continue;
    if (zapisz_dokument_arkusza(*k.Database, a.id, dokument_arkusza::pdf, std::string_view(pdf->constData(), pdf->size()),
                                "", "", z.serwer) > 0)
      ++w.zapisane;
    else
      ++w.bledy_zapisu;
  }
  return w;
}

// --- the stored PDFs taken out ---

namespace {

// Replaces the file. The error code keeps a failed removal from throwing; if the file then cannot
// be opened, the stream is already in a failed state and the result is false. Flushing before the
// test brings out write errors still held in the buffer.
bool zapisz_plik(const fs::path& plik, const std::string& bajty) {
  std::error_code ec;
  fs::remove(plik, ec);
  std::ofstream f(plik, std::ios::binary);
  f.write(bajty.data(), static_cast<std::streamsize>(bajty.size()));
  return static_cast<bool>(f.flush());
}

}  // namespace

// A missing or empty PDF returns false before the target is touched, so an existing file survives.
bool zapisz_pdf_arkusza(kit::db::store& db, int64_t id_mapy, const fs::path& plik) {
  const auto d = dokument(db, id_mapy, dokument_arkusza::pdf);
  return d && !d->empty() && zapisz_plik(plik, *d);
}

// Writes each sheet's PDF as a working file and joins them in the order of `id_mapy`. Returns the
// number of parts joined, 0 when no sheet has a PDF (the target is then left alone) and -1 when
// the merge failed.
int polacz_pdf_arkuszy(kit::db::store& db, const std::vector<int64_t>& id_mapy, const fs::path& plik,
                       const fs::path& robocze) {
  std::vector<fs::path> czesci;
  std::error_code ec;
  fs::create_directories(robocze, ec);
  for (const int64_t id : id_mapy) {
    const auto r = db.execute_list("select id from dok where (typ=?) and (idd=?) order by id limit 1",
                                   {static_cast<int64_t>(dokument_arkusza::pdf), id});
    if (!r || r->rows.empty()) continue;
    // The document's row id makes the working name, so different documents cannot overwrite each
    // other.
    const fs::path czesc = robocze / (std::to_string(var_int(r->rows[0][0])) + ".pdf");
    if (zapisz_pdf_arkusza(db, id, czesc)) czesci.push_back(czesc);
  }
  if (czesci.empty()) return 0;
  const bool ok = kit::pdf::merge(czesci, plik);
  // Working files go whether or not the merge succeeded; their folder stays.
  for (const auto& c : czesci) fs::remove(c, ec);
  return ok ? static_cast<int>(czesci.size()) : -1;
}

// Gives one name per sheet in the order of the input, which callers rely on to pair them by index.
// The parcel id is preferred, then the sheet number, then the map id.
std::vector<std::string> nazwy_plikow_arkuszy(const std::vector<arkusz_pliku>& a) {
  std::vector<std::string> out;
  std::set<std::string> zajete;
  for (const auto& s : a) {
    std::string baza = plik_nazwa_czysta(s.idd, true);
    if (baza.empty()) baza = plik_nazwa_czysta(s.nr, true);
    if (baza.empty()) baza = "mapa_" + std::to_string(s.id_mapy);
    std::string n = baza + ".pdf";
    // Names are compared in lower case because Windows treats names differing only in case as one
    // file; QString also folds Polish letters. Three sheets with the base "12" become 12.pdf,
    // 12_2.pdf and 12_3.pdf, and a numbered name is itself checked against those taken.
    for (int i = 2; zajete.count(QString::fromStdString(n).toLower().toStdString()); ++i)
      n = baza + "_" + std::to_string(i) + ".pdf";
    zajete.insert(QString::fromStdString(n).toLower().toStdString());
    out.push_back(n);
  }
  return out;
}

std::vector<fs::path> zapisz_pdf_oddzielnie(kit::db::store& db, const std::vector<arkusz_pliku>& a,
                                            const fs::path& folder) {
  std::vector<fs::path> out;
  // Names only for the sheets that have a PDF: a sheet without one takes no name from another.
  std::vector<arkusz_pliku> z_pdf;
  for (const auto& s : a)
    if (dokument(db, s.id_mapy, dokument_arkusza::pdf)) z_pdf.push_back(s);
  const auto nazwy = nazwy_plikow_arkuszy(z_pdf);
  // Only files really written are returned, so the result may be shorter than the list of sheets
  // and must not be matched to it by index.
  for (size_t i = 0; i < z_pdf.size(); ++i)
    if (const fs::path p = folder / nazwy[i]; zapisz_pdf_arkusza(db, z_pdf[i].id_mapy, p)) out.push_back(p);
  return out;
}

}  // namespace dira
