/*
 * Saves the attribute editor's whole state as one transaction: the object row, its archived
 * version, neighbours sharing a moved point, its map drawings, and its labels with their leader
 * lines. The entry function begins the transaction and a helper class carries out the steps,
 * sharing one undo group and one result. The object is written first because labels, drawings and
 * leader lines refer to its id or GML id. Rows are registered with the undo group before they are
 * changed or deleted. After a failure the label list is restored; after success the state is reset
 * so that editing can go on.
 */
#include "editor/zapis_obiektu.h"

#include <algorithm>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/etykiety.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/odczyty_obiektow.h"
#include "model/rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

// Attributes that are missing, unreadable or not a JSON object become an empty object, so callers
// can read and set fields without checking.
kit::json::doc attr_doc(const kit::db::record& o) {
  if (auto d = kit::json::doc::parse(var_txt(o["Attr"])); d && d->root().type() == kit::json::kind::object)
    return std::move(*d);
  return kit::json::doc::object();
}

// A stamp that is not an ISO 8601 date gives a null value, which leaves the date column empty.
kit::value data_znacznika(std::string_view stamp) {
  if (const auto d = kit::json::parse_iso8601(stamp)) return *d;
  return {};
}

void dodaj_raz(std::vector<std::string>& v, const std::string& s) {
  if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

/// The undo list's name of the save: the operation and, for the classes that have one, the key.
std::string nazwa_grupy(const kit::db::record& o) {
  // Only parcels and buildings carry a key in the name; for other classes, or when the key is
  // empty, the name ends with the class.
  const std::string typ = var_txt(o["Typ"]);
  auto a = attr_doc(o);
  std::string klucz;
  if (typ == "EGB_DzialkaEwidencyjna") klucz = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), &a);
  if (typ == "EGB_Budynek") klucz = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_budynku), &a);
  return "Edycja obiektu GML: " + typ + (klucz.empty() ? "" : " " + klucz);
}

/// Where leader lines of the object's labels start: a point object's own point, else a point on
/// its shape (x northing, y easting).
std::optional<std::pair<double, double>> kotwica(const kit::db::record& o) {
  const auto s = obj_to_shp(o);
  if (!s || s->point_count() == 0) return std::nullopt;
  if (s->type() == kit::gis::shape_type::point) {
    // The first two array entries are not coordinates; a point's own position stands at index 2.
    const auto x = tablica_obj(o, "X"), y = tablica_obj(o, "Y");
    if (x.size() >= 3 && y.size() >= 3) return std::pair{x[2], y[2]};
  }
  const auto p = s->point_on_shape();
  // The shape has x as the easting, the opposite of the stored arrays, hence the swap.
  return std::pair{p.y, p.x};
}

// Returns false and leaves the row untouched when the label has no position or no line can be laid
// out for it.
bool linia_odnosnika(const kontekst_edycji& k, kit::db::record& odn, double ax, double ay, const etykieta_edycji& e) {
  if (!e.x || !e.y) return false;
  double x2, y2, x3, y3;
  if (!odnosnik_punkty(*e.x, *e.y, e.align, e.size, e.etykieta, k.wsp_etykiet, x2, y2, x3, y3, e.angle))
    return false;
  // After two leading entries come the three vertices: the anchor at index 2, then the two
  // computed points. A later save reads the anchor back from index 2.
  ustaw_tablice_obj(odn, "X", {1e20, 2, ax, x2, x3});
  ustaw_tablice_obj(odn, "Y", {1e20, 2, ay, y2, y3});
  return true;
}

class zapis {
 public:
  // The undo group is named from the row as it was read, before the edits are put into it.
  zapis(const kontekst_edycji& k, stan_edytora& s, const opcje_zapisu& op, wynik_zapisu& w)
      : k(k), s(s), op(op), w(w), g(k.db, nazwa_grupy(s.o)) {}

  bool wykonaj() {
    const std::string stamp = k.znacznik ? k.znacznik() : znacznik_czasu();
    // The row may have been changed elsewhere since it was loaded; this check comes before the
    // first write, so such a change is not overwritten.
    if (s.edit && !jak_odczytany()) return blad(blad_zapisu::zmieniony);
    if (!g.od_teraz_nowe("Obj") || !g.od_teraz_nowe("ArchObj")) return blad(blad_zapisu::baza);
    if (s.edit && !g.przed("Obj", s.o.id)) return blad(blad_zapisu::baza);

    // Work goes on in a copy; s.o stays as read until the save has been committed.
    kit::db::record o_n = s.o;
    // Must come before zloz_obiekt, so that the archive gets the old contents and not the edited
    // ones.
    if (op.nowa_wersja && s.edit && !nowa_wersja(o_n, stamp)) return false;
    // Only an object without a local id gets a new GML id; one that has it keeps its identity. The
    // two flags tell the caller which data was lacking for the id.
    if (auto a = attr_doc(o_n); json_txt(kodek_obj::wspolna(czlon_rej::lokalny_id), &a).empty()) {
      kontekst projekt;
      projekt.Database = &k.db;
      projekt.schemat = k.schemat;
      projekt.opcje = k.opcje;
      const auto t = nowy_gml_id(projekt, o_n);
      w.brak_teryt = t.brak_teryt;
      w.brak_przestrzeni = t.brak_przestrzeni;
    }
    o_n = zloz_obiekt(k, s, std::move(o_n));

    if (op.przesuniecie && !przesun_wspolne(stamp)) return false;

    if (s.edit) {
      if (!k.db.update("Obj", o_n)) return blad(blad_zapisu::baza);
    } else if (k.db.add("Obj", o_n) <= 0) {
      return blad(blad_zapisu::baza);
    }
    w.id = o_n.id;
    dodaj_obiekt(o_n.id);
    if (!adres_lokalu(o_n)) return false;
    // After a class change the object leaves its former layer, so that layer has to be reloaded as
    // well.
    if (s.typ_ob_start != var_txt(o_n["Typ"])) dodaj_raz(w.warstwy, s.typ_ob_start);

    if (s.klasa.jest_geo && !redakcja(o_n)) return false;
    if (s.zmiana_ety && !etykiety(o_n)) return false;
    if (!g.zamknij()) return blad(blad_zapisu::baza);
    // Moved out only now, since the steps above still read the row.
    w.o_n = std::move(o_n);
    w.grupa_cofania = g.klucz();
    return true;
  }

 private:
  bool jak_odczytany() {
    // A record without a Time column cannot be compared and passes as unchanged.
    const int i = s.o.index_of("Time");
    return i < 0 || obiekt_jak_odczytany(k.db, s.o.id, s.o.v[static_cast<size_t>(i)]);
  }
  bool blad(blad_zapisu b) {
    w.blad = b;
    w.szczegoly = k.db.db().last_error();
    return false;
  }

  void dodaj_obiekt(int64_t id) {
    if (std::find(w.obiekty.begin(), w.obiekty.end(), id) == w.obiekty.end()) w.obiekty.push_back(id);
  }

  bool nowa_wersja(kit::db::record& o_n, const std::string& stamp) {
    // An archive copy is made only when the starting class, the row's class and the edited class
    // are all the same.
    if (s.typ_ob_start == var_txt(o_n["Typ"]) && s.typ_ob_start == s.klasa.klasa) {
      const auto a = archiwizuj_obj(k.db, kodek(k), o_n, static_cast<int>(var_float(o_n["zGML"])), tryb_archiwum::zmiana, stamp);
      if (!a) return blad(blad_zapisu::archiwum);
      w.id_archiwum = *a;
      return true;
    }
    // A new class starts a new version without an archive copy.
    auto a = attr_doc(o_n);
    // The stamp serves as both the version id and its start, and the end is cleared, so the row
    // stands as a current version.
    a.root().set_text("wersjaId", stamp);
    a.root().set_text("startWersjaObiekt", stamp);
    o_n["Attr"] = a.write();
    o_n["startWerObiekt"] = data_znacznika(stamp);
    o_n["koniecWerObiekt"] = kit::value{};
    return true;
  }

  /// The address copied for new premises stays only while the saved object links it (a class
  /// change or a deleted link row would leave it behind).
  bool adres_lokalu(const kit::db::record& o_n) {
    // The quotes make the match exact: searching for "A1" with its quotes does not find "A12".
    if (s.gml_id_adr.empty() || var_txt(o_n["Links"]).find("\"" + s.gml_id_adr + "\"") != std::string::npos) return true;
    const auto id = k.db.one_field_value("Obj", "ID", "gml_id=?", {s.gml_id_adr});
    // An address row that is already gone needs no cleanup, so this is a success.
    if (!id) return true;
    const auto a = static_cast<int64_t>(var_float(*id));
    // A failure of either call falls through to blad, which records it and returns false.
    return (g.przed("Obj", a) && k.db.remove("Obj", a)) || blad(blad_zapisu::baza);
  }

  // Each neighbour goes through the same sequence: undo registration, archive copy with the common
  // stamp, shift, update. The edited object is skipped because its own row is written separately.
  bool przesun_wspolne(const std::string& stamp) {
    for (const int64_t id : op.obiekty_wspolne) {
      if (id == s.o.id) continue;
      auto r = k.db.retrieve("Obj", "id=?", {id});
      if (!r) continue;
      if (!g.przed("Obj", id)) return blad(blad_zapisu::baza);
      if (!archiwizuj_obj(k.db, kodek(k), *r, static_cast<int>(var_float((*r)["zGML"])), tryb_archiwum::zmiana, stamp))
        return blad(blad_zapisu::archiwum);
      przesun_wierzcholki(*r, *op.przesuniecie);
      if (!k.db.update("Obj", *r)) return blad(blad_zapisu::baza);
      dodaj_obiekt(id);
    }
    return true;
  }

  /// The object's redaction on the main map drawn anew for the row as written.
  bool redakcja(const kit::db::record& o_n) {
    const std::string kod = var_txt(o_n["Kod"]);
    std::vector<int64_t> stare;
    {
      // Labels and leader lines are left out because etykiety() looks after them; rows with a
      // nonzero Dira are kept too. The ids are gathered first, so nothing is deleted while the
      // cursor is open.
      auto c = k.db.fill_prepare("Obj", "(typ<>?) and (typ<>?) and (redakcja=?) and (ifnull(Dira,0)=0)",
                                 {std::string("Etykieta"), std::string("Odnosnik"), o_n.id}, "id,typ");
      kit::db::record r;
      while (c.fill_one(r)) {
        const std::string typ = var_txt(r["Typ"]);
        if (!wiersz_redakcji(typ)) continue;
        stare.push_back(r.id);
        dodaj_raz(w.warstwy, typ);
      }
    }
    for (const int64_t id : stare)
      if (!g.przed("Obj", id) || !k.db.remove("Obj", id)) return blad(blad_zapisu::baza);
    // Old drawings are already gone here, so an object whose code was cleared keeps none.
    if (!k.redakcja || kod.empty()) return true;
    // Symbols are placed for every unredacted object of the code; their rows change too.
    {
      // These rows must be registered before the redraw below, while they still hold their old
      // values.
      auto c = k.db.fill_prepare("Obj", "(kod=?) and (visible=1) and (redakcja is null)", {kod}, "id");
      kit::db::record r;
      while (c.fill_one(r))
        if (!g.przed("Obj", r.id)) return blad(blad_zapisu::baza);
    }
    if (!k.redakcja(k.db, o_n.id, kod)) return blad(blad_zapisu::baza);
    // The layers the new drawings went to (a code without drawings makes no layer).
    if (auto t = k.db.execute_list(
            "select typ from Obj where (redakcja=?) and " + std::string(sql_wiersz_redakcji) + " group by typ", {o_n.id}))
      for (const auto& r : t->rows) dodaj_raz(w.warstwy, var_txt(r[0]));
    return true;
  }

  bool etykiety(const kit::db::record& o_n) {
    // Taken from the row as written, so new labels point to a GML id assigned during this very
    // save.
    const std::string gml_id = var_txt(o_n["GML_Id"]);
    const auto kot = kotwica(o_n);
    for (auto& e : s.etykiety) {
      // A label whose stored row has vanished is created again as a new one.
      auto r = e.id > 0 ? k.db.retrieve("Obj", "id=?", {e.id}) : std::nullopt;
      if (r) {
        if (!g.przed("Obj", e.id)) return blad(blad_zapisu::baza);
      } else {
        r = k.db.new_record("Obj");
        (*r)["Typ"] = std::string("Etykieta");
        (*r)["Visible"] = true;
        (*r)["Ref"] = gml_id;
      }
      (*r)["Etykieta"] = e.etykieta;
      (*r)["Kolor"] = int64_t{e.kolor};
      (*r)["Align"] = int64_t{e.align};
      (*r)["Size"] = int64_t{e.size};
      (*r)["Angle"] = e.angle;
      // A label without a position keeps the arrays its row already has.
      if (e.x && e.y) {
        auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
        // Arrays too short to hold a point are replaced by an empty point, so that index 2 exists
        // for the assignment.
        if (x.size() < 3 || y.size() < 3) x = {1e20, 0, 0}, y = {1e20, 0, 0};
        x[2] = *e.x;
        y[2] = *e.y;
        ustaw_tablice_obj(*r, "X", x);
        ustaw_tablice_obj(*r, "Y", y);
      }
      if (r->id > 0) {
        if (!k.db.update("Obj", *r)) return blad(blad_zapisu::baza);
      } else if (k.db.add("Obj", *r) <= 0) {
        return blad(blad_zapisu::baza);
      }
      // A new label gets its id from the add. It must be set before odnosnik(), which finds and
      // ties the leader line by this id.
      e.id = r->id;
      dodaj_raz(w.warstwy, "Etykieta");
      if (!odnosnik(e, gml_id, kot)) return false;
    }
    for (const int64_t id : s.usuniete_etykiety) {
      // A label deleted before it was ever stored has no row, so there is nothing to remove.
      if (id <= 0 || !k.db.retrieve("Obj", "id=?", {id}, "id")) continue;
      // The leader line is looked up while its label still exists, then both are removed.
      const int64_t odn = red_obj_id(k.db, id);
      if (!g.przed("Obj", id) || !k.db.remove("Obj", id)) return blad(blad_zapisu::baza);
      if (odn > 0 && (!g.przed("Obj", odn) || !k.db.remove("Obj", odn))) return blad(blad_zapisu::baza);
      dodaj_raz(w.warstwy, "Etykieta");
      if (odn > 0) dodaj_raz(w.warstwy, "Odnosnik");
    }
    return true;
  }

  // Brings the leader line in step with the label: removes it when it is switched off, moves its
  // label end when it exists, and otherwise adds one from the object's anchor.
  bool odnosnik(const etykieta_edycji& e, const std::string& gml_id,
                const std::optional<std::pair<double, double>>& kot) {
    const int64_t lid = red_obj_id(k.db, e.id);
    if (!e.odn) {
      if (lid <= 0) return true;
      dodaj_raz(w.warstwy, "Odnosnik");
      return (g.przed("Obj", lid) && k.db.remove("Obj", lid)) || blad(blad_zapisu::baza);
    }
    if (lid > 0) {
      auto r = k.db.retrieve("Obj", "id=?", {lid});
      if (!r) return true;
      const auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
      if (x.size() < 3 || y.size() < 3) return true;
      if (!g.przed("Obj", lid)) return blad(blad_zapisu::baza);
      // The stored start point is reused, so a line keeps its anchor and only the label side
      // follows. If no line can be laid out, the row keeps its present vertices.
      linia_odnosnika(k, *r, x[2], y[2], e);
      dodaj_raz(w.warstwy, "Odnosnik");
      return k.db.update("Obj", *r) || blad(blad_zapisu::baza);
    }
    if (!kot) return true;  // an object without a shape gets no leader line
    auto r = k.db.new_record("Obj");
    r["Typ"] = std::string("Odnosnik");
    r["Visible"] = true;
    // Ties the line to its label rather than to the object; the object is named by Ref.
    r["Redakcja"] = e.id;
    r["Ref"] = gml_id;
    // A label too close or without a position is no error: the save goes on without a line.
    if (!linia_odnosnika(k, r, kot->first, kot->second, e)) return true;
    dodaj_raz(w.warstwy, "Odnosnik");
    return k.db.add("Obj", r) > 0 || blad(blad_zapisu::baza);
  }

  const kontekst_edycji& k;
  stan_edytora& s;
  const opcje_zapisu& op;
  wynik_zapisu& w;
  grupa_cofania_wierszy g;
};

}  // namespace

wynik_zapisu zapisz_ob(const kontekst_edycji& k, stan_edytora& s, const opcje_zapisu& opcje) {
  wynik_zapisu w;
  // The labels are written into the state as they get their ids: keep what to restore on failure.
  const auto etykiety = s.etykiety;
  // Covers the check for outside changes as well as the writes, so both belong to the same
  // transaction.
  auto tx = k.db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) {
    w.blad = blad_zapisu::baza;
    w.szczegoly = k.db.db().last_error();
    return w;
  }
  zapis z(k, s, opcje, w);
  if (!z.wykonaj() || !tx.commit()) {
    // The rollback undoes the rows, but ids already put into the labels would point to rows that
    // no longer exist, so the saved list is put back.
    tx.rollback();
    s.etykiety = etykiety;
    if (w.blad == blad_zapisu::brak) w.blad = blad_zapisu::baza;
    return w;
  }
  w.ok = true;
  // The editor goes on from the row as it now stands (the redaction may have marked it).
  if (auto r = k.db.retrieve("Obj", "id=?", {w.id})) s.o = std::move(*r);
  // From here the state describes a stored object: the present texts become the reference, pending
  // deletions are forgotten, and the next save updates this row instead of adding another.
  for (auto& e : s.etykiety) e.etykieta_old = e.etykieta;
  s.usuniete_etykiety.clear();
  s.zmiana_ety = false;
  s.typ_ob_start = s.klasa.klasa;
  s.edit = true;
  // The copied address has been kept or removed by now, so a later save must not consider it
  // again.
  s.gml_id_adr.clear();
  return w;
}

}  // namespace dira
