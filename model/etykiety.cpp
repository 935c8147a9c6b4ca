/*
 * Makes, restyles and removes the rows of Obj that accompany an object on the map: its label, its
 * leader line and its redaction symbols. A label points to its object by Ref, holding the GML_Id;
 * a redaction row does so by redakcja, holding the row id, and the lookups here rest on these two
 * ties. etykieta_nowego_obj builds on etykieta_obj_zapisz, and the redakcja_obj_odswiez that takes
 * an operation records the rows before calling the plain one. Rows are read out before the table
 * is written, and copies are taken before anything is deleted.
 */
#include "model/etykiety.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_uslugi.h"
#include "model/archiwum.h"
#include "model/cofnij.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/kody_sieci.h"
#include "model/slowniki.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

// Goes first in each X and Y array written here, followed by one more number, so the coordinates
// begin at index 2.
constexpr double M = 1e20;
// Gons in one radian, 200/pi; 50 gons divided by it give about 0.785.
constexpr double grady_na_radiany = 63.66197723675813;

// Projects the point on the segment and clamps the place to its ends. For the segment
// (0,0)-(10,0), point (5,3) gives 3, while (13,4) lies past the end and gives 5, its distance from
// (10,0). A segment of zero length counts as its one point.
double odl_od_odcinka(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double d2 = dx * dx + dy * dy;
  double t = d2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / d2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

void ustaw_punkt(kit::db::record& r, double x, double y) {
  ustaw_tablice_obj(r, "X", {M, 0, x});
  ustaw_tablice_obj(r, "Y", {M, 0, y});
}

// Shows the wait cursor for as long as the object lives. Qt stacks override cursors, so each one
// set needs its own restore, and the destructor gives it on every return path. Without an
// application object there is no cursor to set.
struct klepsydra {
  klepsydra() {
    if (QGuiApplication::instance()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~klepsydra() {
    if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
  }
};

}  // namespace

// The object's row is used as a scratch copy: the label rule writes into it, the results move to
// the label's row, and the copy is never saved.
wynik_etykiety etykieta_obj_zapisz(const kontekst& k, int64_t id) {
  auto* db = k.Database;
  if (!db) return {};
  auto o = db->retrieve("Obj", id);
  if (!o) return {};
  const auto shp = obj_to_shp(*o);
  if (!shp) return {};
  const auto p = shp->point_on_shape();  // x easting, y northing

  double angle = 0;
  int just = just_etykiety_obiektu;
  if (shp->type() == kit::gis::shape_type::line) {
    just = 4;
    const int n = shp->part_count() > 0 ? shp->part_size(0) : 0;
    // The loop does not stop at the first hit: when the point is a vertex shared by two segments,
    // the later one sets the angle. Only the line's first part is searched.
    for (int i = 0; i + 1 < n; ++i) {
      const auto a = shp->get_point(0, i), b = shp->get_point(0, i + 1);
      if (pkt_rowne(p.y, p.x, b.y, b.x) || odl_od_odcinka(p.x, p.y, a.x, a.y, b.x, b.y) < 0.01) {
        double A = azymut(a.y, a.x, b.y, b.x) - 100;
        // Azimuths run from north, so a line due east (100) gives 0. One due west (300) gives 200,
        // which is turned back to 0 so that the text does not stand upside down.
        if (A > 100 && A < 300) A -= 200;
        angle = A / grady_na_radiany;
      }
    }
  }

  const std::string klasa = var_txt((*o)["Typ"]), gml_id = var_txt((*o)["GML_Id"]);
  kit::mem::table rzedne;
  // A failed read of the elevations leaves the table empty: the label is made without them.
  const bool rzedne_ok = klasa != "GES_Rzedna" || tab_rzednych_ges(*db, rzedne);
  (*o)["Etykieta"] = std::string();
  (*o)["Kolor"] = int64_t{0};
  (*o)["Size"] = int64_t{25};
  // The blank text, colour 0 and size 25 set just above keep the object's own column values from
  // passing into the label where the rule sets none.
  etykieta_obj_ustal(ustawienia_etykiet_z(k), gml_id, klasa, var_txt((*o)["Kod"]), var_txt((*o)["Attr"]), &rzedne,
                     *o);
  const std::string tekst = var_txt((*o)["Etykieta"]);
  if (tekst.empty()) return {.blad_bazy = !rzedne_ok};

  // Looking for the object's label first makes a repeated call update that row instead of adding a
  // second one.
  auto istniejaca = db->retrieve("Obj", "(typ=?) and (ref=?)", {std::string("Etykieta"), gml_id});
  kit::db::record et = istniejaca ? std::move(*istniejaca) : db->new_record("Obj");
  et["Etykieta"] = tekst;
  et["Ref"] = gml_id;
  et["Typ"] = std::string("Etykieta");
  et["Visible"] = true;
  et["Kolor"] = (*o)["Kolor"];
  et["Align"] = int64_t{just};
  et["Size"] = (*o)["Size"];
  et["Angle"] = angle;
  ustaw_punkt(et, p.y, p.x);
  // Moving the row out leaves the optional engaged, so it still tells an update from an insert.
  if (istniejaca) return {.id = db->update("Obj", et) ? et.id : 0, .blad_bazy = !rzedne_ok};
  return {.id = db->add("Obj", et), .blad_bazy = !rzedne_ok};
}

void etykieta_nowego_obj(const kontekst& k, operacja_wierszy& op, int64_t id, std::string& warstwy) {
  if (!op.ok() || id <= 0 || !k.Database) return;
  // A label finds its object by the GML identity: an object without one gets none (it would
  // take over another such label).
  const auto g = k.Database->one_field_value("Obj", "GML_Id", "id=?", {id});
  if (!g || var_txt(*g).empty()) return;
  const auto e = etykieta_obj_zapisz(k, id);
  // An id of 0 without blad_bazy, as when the rule gives no text, ends the work but does not fail
  // the operation.
  if (e.blad_bazy) op.blad();
  if (e.id <= 0) return;
  // The label takes the look the project's labels of its class have (a 2015 county file's
  // parcel numbers keep the file's size and colour), the rule's where the class has none: a
  // new number must not stand out small and black among the county's.
  const auto typ = k.Database->one_field_value("Obj", "Typ", "id=?", {id});
  // Picks the commonest pair of size and colour among the class's other labels: forty with 18 and
  // 0 win over three with 25 and 0. Equal counts go to the smaller size, then the smaller colour,
  // so the choice is repeatable. The new label is left out by its Ref, or it would vote for
  // itself.
  const auto wyglad = k.Database->execute_list(
      "select e.Size, e.Kolor from Obj e join Obj o on o.GML_Id=e.Ref where e.Typ='Etykieta' and o.Typ=? and "
      "e.Ref<>? group by e.Size, e.Kolor order by count(*) desc, e.Size, e.Kolor limit 1",
      {typ ? *typ : kit::value(std::string()), *g});
  if (!wyglad) {
    op.blad();
    return;
  }
  if (!wyglad->rows.empty()) {
    auto et = k.Database->retrieve("Obj", e.id, "id,Size,Kolor");
    if (!et) {
      op.blad();
      return;
    }
    (*et)["Size"] = wyglad->rows[0][0];
    (*et)["Kolor"] = wyglad->rows[0][1];
    // The row was read with these columns only, so the update is held to the same two.
    if (!k.Database->update("Obj", *et, "Size,Kolor")) op.blad();
  }
  // warstwy gathers class names, each closed by "|"; the search keeps this one from being entered
  // twice.
  if (warstwy.find("Etykieta|") == std::string::npos) warstwy += "Etykieta|";
}

// Adds a label for every object of the class that has a shape, without looking for labels already
// present, so a second run adds a second set.
bool etykiety_dla_warstwy(const kontekst& k, std::string_view klasa, std::string_view atr1, std::string_view atr2,
                          std::string_view separator, std::string_view wysokosc, int kolor, int just) {
  auto* db = k.Database;
  if (!db) return false;
  std::string h(wysokosc);
  if (const auto c = h.find(','); c != std::string::npos) h[c] = '.';
  double v = liczba_poczatku(h);
  if (v == 0) v = 1.8;
  // Size counts tenths of the height: "2,5" gives 25, and a height read as 0 falls back to 1.8,
  // giving 18.
  const int64_t size = static_cast<int64_t>(std::nearbyint(v * 10));  // ties to even

  // Read first, then write: the batch must not run under an open read of the same table.
  std::vector<kit::db::record> nowe;
  auto kursor = db->fill_prepare("Obj", "typ=?", {std::string(klasa)});
  kit::db::record o;
  while (kursor.fill_one(o)) {
    const auto doc = kit::json::doc::parse(var_txt(o["Attr"]));
    const kit::json::doc* d = doc ? &*doc : nullptr;
    std::string tekst;
    if (!atr1.empty()) tekst = json_txt(atr1, d);
    // The separator does not depend on the first value: with "/" the values "12" and "R" give
    // "12/R", and an empty first value gives "/R".
    if (!atr2.empty()) tekst += std::string(separator) + json_txt(atr2, d);
    const auto shp = obj_to_shp(o);
    if (!shp) continue;
    const auto p = shp->point_on_shape();
    auto et = db->new_record("Obj");
    et["Typ"] = std::string("Etykieta");
    et["Ref"] = o["GML_Id"];
    et["Visible"] = true;
    ustaw_punkt(et, p.y, p.x);
    et["Kolor"] = int64_t{kolor};
    et["Align"] = int64_t{just};
    et["Size"] = size;
    et["Etykieta"] = tekst;
    nowe.push_back(std::move(et));
  }
  auto b = db->start_batch("Obj", 16384);
  for (auto& et : nowe) b.add(et);
  return b.send().has_value();
}

// Draws the leader line from the given point to two points worked out from its label's place,
// size, text and angle. When the label or its coordinates cannot be had, the row keeps the
// geometry it came with.
void odnosnik_geometria(const kontekst& k, kit::db::record& odnosnik, double x, double y) {
  auto* db = k.Database;
  if (!db) return;
  // In a leader line's row Redakcja holds the label's row id.
  const int64_t id_et = static_cast<int64_t>(var_float(odnosnik["Redakcja"]));
  auto et = db->retrieve("Obj", id_et, "id,x,y,kolor,align,size,etykieta,ref,angle");
  if (!et) return;
  const auto ex = tablica_obj(*et, "X"), ey = tablica_obj(*et, "Y");
  if (ex.size() < 3 || ey.size() < 3) return;
  double x2, y2, x3, y3;
  if (!odnosnik_punkty(ex[2], ey[2], static_cast<int>(var_float((*et)["Align"])),
                       static_cast<int>(var_float((*et)["Size"])), var_txt((*et)["Etykieta"]),
                       k.opcje_usera.wsp_etykiet, x2, y2, x3, y3, var_float((*et)["Angle"])))
    return;
  ustaw_tablice_obj(odnosnik, "X", {M, 2, x, x2, x3});
  ustaw_tablice_obj(odnosnik, "Y", {M, 2, y, y2, y3});
}

// Gives -1 alike for no project, no such row and a failed read.
int64_t red_obj_id(const kontekst& k, int64_t id) {
  auto* db = k.Database;
  if (!db) return -1;
  const auto v = db->one_field_value("Obj", "ID", "(redakcja=?)", {id});
  return v ? static_cast<int64_t>(var_float(*v)) : -1;
}

// Erases the object's symbols on one map, clears its marks, has the symbols drawn again and
// refreshes the layers touched. Synchronous writes stay off until the function returns when the
// project is local.
void redakcja_obj_odswiez(const kontekst& k, int64_t id, const std::string& kod, int mapa_nr) {
  auto* db = k.Database;
  if (!db) return;
  klepsydra kursor_czekania;
  std::optional<kit::db::sync_guard> szybko;
  if (k.lokalnie) szybko.emplace(*db);

  std::vector<int64_t> ids;
  std::vector<std::string> klasy;
  {
    // The block ends the read before the batch starts removing from the same table. A row without
    // a map number counts as map 0.
    auto kursor = db->fill_prepare("Obj", "(typ<>?) and (typ<>?) and (redakcja=?) and (ifnull(Dira,0)=?)",
                                   {std::string("Etykieta"), std::string("Odnosnik"), id, int64_t{mapa_nr}},
                                   "id,typ");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const std::string typ = var_txt(r["Typ"]);
      if (!wiersz_redakcji(typ)) continue;
      ids.push_back(r.id);
      if (std::find(klasy.begin(), klasy.end(), typ) == klasy.end()) klasy.push_back(typ);
    }
  }
  auto b = db->start_batch("Obj", 2048);
  for (auto i : ids) b.remove(i);
  b.send();
  // Its marks go too: the redaction draws only for an object without them.
  db->execute("update obj set tag=0, redakcja=null where id=?", {id});

  if (k.uslugi && k.uslugi->redakcja) k.uslugi->redakcja(*db, id, kod);
  // The new code may draw in a class that had no rows before, and that layer needs its refresh as
  // well.
  if (!kod.empty() && std::find(klasy.begin(), klasy.end(), klasa_redakcji(kod)) == klasy.end()) klasy.push_back(klasa_redakcji(kod));

  if (auto* m = k.mapa) {
    for (const auto& kl : klasy) {
      m->refresh_layer(kl, 0);
      m->styl_warstwy(kl);
    }
    m->refresh_one_obj(id);
    // More than two elements means at least one coordinate, so an object without geometry brings
    // no styling of its layer.
    if (auto o = db->retrieve("Obj", id, "id,typ,x"); o && tablica_obj(*o, "X").size() > 2)
      m->styl_warstwy(var_txt((*o)["Typ"]));
  }
}

// Recording has to come first, since the refresh deletes the very rows the undo must bring back;
// if it fails, nothing is erased.
bool redakcja_obj_odswiez(const kontekst& k, operacja_wierszy& op, int64_t id, const std::string& kod, int mapa_nr) {
  if (!k.Database || !zapamietaj_redakcje(*k.Database, op, id, mapa_nr)) return false;
  redakcja_obj_odswiez(k, id, kod, mapa_nr);
  return true;
}

wynik_usuniecia usun_obj_red_undo(const kontekst& k, int64_t id, std::string& warstwy, cofanie* undo) {
  auto* db = k.Database;
  if (!db) return {};
  wynik_usuniecia w;
  // A failed archive copy is reported in the result but does not stop the removal.
  w.archiwum_nieudane = !archiwizuj_id(k, id, tryb_archiwum::usuniecie, znacznik_czasu()).has_value();
  // Read now because the label search below needs it and the row will be gone by the end.
  const auto g = db->one_field_value("Obj", "GML_Id", "id=?", {id});
  const std::string gml_id = g ? var_txt(*g) : std::string();
  if (undo) undo_dodaj(*undo, *db, id);

  bool ok = true;
  auto usun = [&](std::string_view where, const kit::value& v) {
    std::vector<std::pair<int64_t, std::string>> wiersze;
    auto kursor = db->fill_prepare("Obj", where, {v}, "id,typ");
    kit::db::record r;
    while (kursor.fill_one(r)) wiersze.emplace_back(r.id, var_txt(r["Typ"]));
    for (const auto& [i, typ] : wiersze) {
      // The object's own row may match the condition too; it is left for the last remove.
      if (i == id) continue;
      const std::string wpis = typ + "|";
      if (warstwy.find(wpis) == std::string::npos) warstwy += wpis;
      // remove stands before ok on purpose: the other way round, one failure would skip all later
      // removals.
      ok = db->remove("Obj", i) && ok;
    }
  };
  usun("redakcja=?", id);
  // An empty GML_Id would match every row with an empty Ref, so the search is skipped.
  if (!gml_id.empty()) usun("(ref=?)", gml_id);
  w.ok = db->remove("Obj", id) && ok;
  return w;
}

// A null undo leaves out only the undo entry; the archive copy is still attempted.
wynik_usuniecia usun_obj_red(const kontekst& k, int64_t id, std::string& warstwy) {
  return usun_obj_red_undo(k, id, warstwy, nullptr);
}

}  // namespace dira
