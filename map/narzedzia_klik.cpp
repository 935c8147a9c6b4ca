/*
 * Stores register labels for the objects under a map click, and reads what the account may do.
 * wstaw_etykiety_obiektow first gathers the shapes hit, using pod_kliknieciem on those near the
 * click, then has the label rules fill in each object's row and adds a label row for it; zakoncz
 * commits them as one operation. Reading comes before writing, so a click that hits nothing opens
 * no operation. Rights default to none whenever the server's answer is missing or unclear.
 */
#include "map/narzedzia_klik.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/etykiety_reguly.h"
#include "model/geometria_obj.h"
#include "model/kody_sieci.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// First element of both coordinate arrays of a label, ahead of a 0 and the coordinate itself.
constexpr double M = 1e20;

void dodaj_warstwe(wynik_klikniecia& w, const QString& n) {
  if (std::find(w.warstwy.begin(), w.warstwy.end(), n) == w.warstwy.end()) w.warstwy.push_back(n);
}

QString warstwa_etykiet(int dodi) { return dodi > 0 ? QStringLiteral("Etykieta_ATLAS") : QStringLiteral("Etykieta"); }

/// Commits the operation and fills in the outcome; a failed one leaves nothing behind.
wynik_klikniecia zakoncz(operacja_wierszy& op, wynik_klikniecia w) {
  w.grupa = op.grupa().klucz();
  // Without new rows no commit is attempted. Both kinds of failure return a default result, so the
  // ids gathered in nowe do not reach the caller.
  w.ok = !w.nowe.empty() && op.zakoncz();
  if (!w.ok) return {};
  return w;
}

/// Distance of p from the segment a-b (map points).
double odl_od_odcinka(gis::point p, gis::point a, gis::point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  // t is the place of p's projection along the segment, held to 0..1 so that the ends count beyond
  // it. From (0,0) to (10,0), the point (12,3) gives 1.2, cut to 1, and a distance of about 3.61.
  // Coinciding ends give the distance to a.
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

std::unique_ptr<gis::shape> na_ksztalt(const ksztalt_mapy& s) {
  size_t n = 0;
  for (const auto& c : s.czesci) n += c.size();
  // The line flag is tested first, then the point count over all parts. A shape without points
  // therefore becomes an empty polygon, which pod_kliknieciem turns away.
  const auto typ = s.linia ? gis::shape_type::line : n == 1 ? gis::shape_type::point : gis::shape_type::polygon;
  auto k = std::make_unique<gis::shape>(typ);
  for (size_t i = 0; i < s.czesci.size(); ++i) {
    if (i > 0) k->add_part();
    for (const auto& q : s.czesci[i]) k->add_point({q.x, q.y});
  }
  return k;
}

// ---------------------------------------------------------------- labels of the objects under a click

prawa_konta czytaj_prawa_konta(kit::db::rest_client* srv) {
  prawa_konta p;
  if (!srv) return p;
  const auto r = srv->get("prawa");
  if (r.status != 200) return p;
  auto d = kit::json::doc::parse(r.body);
  if (!d || d->root().type() != kit::json::kind::object) return p;
  const auto tak = [&](const char* nazwa) {
    const auto v = d->root().find(nazwa);
    // Just the JSON value true counts; the number 1 or the string "true" grants nothing.
    return v && v->type() == kit::json::kind::boolean && v->write() == "true";
  };
  p.uslugi_sieciowe = tak("uslugi_sieciowe");
  p.serwis_glowny = tak("serwis_glowny");
  // The main service right brings the ordinary one with it, even when the server does not name
  // that one.
  p.serwis = p.serwis_glowny || tak("serwis");
  p.administracja = tak("administracja");
  return p;
}

bool uslugi_sieciowe_dozwolone(kit::db::rest_client* srv) { return czytaj_prawa_konta(srv).uslugi_sieciowe; }

bool pod_kliknieciem(const ksztalt_mapy& s, gis::point p) {
  const auto k = na_ksztalt(s);
  if (k->point_count() == 0) return false;
  gis::shape kw(gis::shape_type::polygon);
  for (const auto& q : {gis::point{p.x - 0.05, p.y - 0.05}, gis::point{p.x + 0.05, p.y - 0.05},
                        gis::point{p.x + 0.05, p.y + 0.05}, gis::point{p.x - 0.05, p.y + 0.05},
                        gis::point{p.x - 0.05, p.y - 0.05}})
    kw.add_point(q);
  // The direction of the test changes with the type: a polygon must hold the whole square, so a
  // click closer than 5 cm to its edge misses, while a point must lie within the square.
  switch (k->type()) {
    case gis::shape_type::polygon: return k->contains(kw);
    case gis::shape_type::line: return k->intersects(kw);
    default: return kw.contains(*k);
  }
}

wynik_klikniecia wstaw_etykiety_obiektow(const kontekst& k, mapa_warstwy& mapa, std::string_view warstwy, gis::point p,
                                         int dodi, double skala) {
  auto* db = k.Database;
  if (!db) return {};
  // Read first: the shapes and the rows, then the writes.
  struct cel {
    int64_t id;
    std::unique_ptr<gis::shape> ksztalt;
  };
  std::vector<cel> cele;
  std::string lista(warstwy);
  while (!lista.empty()) {
    const std::string n = wytnij_token(lista, '|');
    if (n.empty()) continue;
    // The search box reaches 0.1 each way, wider than the 0.05 of the exact test that follows.
    const auto ks = mapa.w_zasiegu(n, {p.x - 0.1, p.y - 0.1, p.x + 0.1, p.y + 0.1});
    if (!ks) continue;
    for (const auto& s : *ks)
      if (s.id_obj > 0 && pod_kliknieciem(s.ksztalt, p)) cele.push_back({s.id_obj, na_ksztalt(s.ksztalt)});
  }
  if (cele.empty()) return {};

  kit::mem::table rzedne;
  bool rzedne_czytane = false;
  operacja_wierszy op(*db, "Wstawienie etykiet", k.lokalnie);
  wynik_klikniecia w;
  // q moves down from label to label while p stays the click for the segment test. With h 25 and
  // skala 500 the step is 25 / 10000 * 500 * 1.5 = 1.875.
  gis::point q = p;
  for (const auto& c : cele) {
    auto o = db->retrieve("Obj", c.id);
    if (!o) continue;
    const std::string klasa = var_txt((*o)["Typ"]);
    // Loaded when the first such object turns up; a failed read leaves the flag false, so the next
    // one tries again.
    if (klasa == "GES_Rzedna" && !rzedne_czytane) rzedne_czytane = tab_rzednych_ges(*db, rzedne);
    (*o)["Etykieta"] = std::string();
    (*o)["Kolor"] = int64_t{0};
    (*o)["Size"] = int64_t{25};
    // The fetched row serves as working space: the rules write text, colour and size over the
    // starting values, and the new label copies them. The row itself is not stored back here.
    etykieta_obj_ustal(ustawienia_etykiet_z(k), var_txt((*o)["GML_Id"]), klasa, var_txt((*o)["Kod"]),
                       var_txt((*o)["Attr"]), &rzedne, *o);
    int64_t h = var_int((*o)["Size"]);
    if (dodi > 0) h = std::llround(static_cast<double>(h) * skala / 500);
    // Along the segment of a line under the click, the text upright. The click itself decides,
    // not the lower place of this label in the column.
    double kat = 0;
    if (c.ksztalt->type() == gis::shape_type::line && c.ksztalt->part_count() > 0)
      for (int i = 0; i + 1 < c.ksztalt->part_size(0); ++i) {
        const auto a = c.ksztalt->get_point(0, i), b = c.ksztalt->get_point(0, i + 1);
        // There is no break, so the last matching segment of the first part sets the angle.
        if (pkt_rowne(p.y, p.x, b.y, b.x) || odl_od_odcinka(p, a, b) < 0.05) {
          // Azimuths are in gons. 50 gives -50, and 250, the same line drawn backwards, gives 150
          // and then -50 after the turn by 200, so the text reads upright in both cases.
          double g = azymut(a.y, a.x, b.y, b.x) - 100;
          if (g > 100 && g < 300) g -= 200;
          kat = g * std::numbers::pi / 200;
        }
      }
    auto r = db->new_record("Obj");
    r["Typ"] = warstwa_etykiet(dodi).toStdString();
    r["Visible"] = true;
    if (dodi > 0) r["Dira"] = int64_t{dodi};
    // X holds the map's y and Y the map's x.
    ustaw_tablice_obj(r, "X", {M, 0, q.y});
    ustaw_tablice_obj(r, "Y", {M, 0, q.x});
    r["Etykieta"] = var_txt((*o)["Etykieta"]);
    r["Size"] = h;
    r["Kolor"] = (*o)["Kolor"];
    r["Align"] = int64_t{5};
    r["Angle"] = kat;
    r["Style"] = int64_t{1};
    r["Ref"] = (*o)["GML_Id"];
    const int64_t id = db->add("Obj", r);
    if (id <= 0) {
      op.blad();
      break;
    }
    w.nowe.push_back(id);
    dodaj_warstwe(w, warstwa_etykiet(dodi));
    // The next label one and a half text heights lower.
    q.y -= static_cast<double>(h) / 10000 * skala * 1.5;
  }
  return zakoncz(op, std::move(w));
}

}  // namespace dira
