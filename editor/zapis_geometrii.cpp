/*
 * Saves edited geometry straight into its object row, or adds a new object, within one
 * transaction. The entry function opens the transaction, reads the row and hands it to a helper
 * that does the writing and fills the shared result. For a changed row the order is fixed:
 * register with the undo group, work out the shift, archive, write, redraw, move the chosen
 * neighbours, close the group. A step that fails records its reason and returns false, which makes
 * the entry function roll back.
 */
#include "editor/zapis_geometrii.h"

#include <algorithm>

#include "common/konwersje.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

// Degrees in one radian, so dividing turns degrees into radians: 90 / 57.2958 = 1.5708.
constexpr double stopnie_na_radiany = 57.29577951308232;

void dodaj_raz(std::vector<std::string>& v, const std::string& s) {
  if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

class zapis {
 public:
  zapis(const kontekst_edycji& k, wynik_zapisu_geometrii& w) : k(k), w(w) {}

  // Returns false so that a failing step can record its reason and leave in one statement; the
  // database message is taken before the rollback runs.
  bool blad(blad_zapisu b) {
    w.blad = b;
    w.szczegoly = k.db.db().last_error();
    return false;
  }

  bool nowy(const geometria_edycji& g, const std::string& warstwa) {
    auto o = k.db.new_record("Obj");
    o["Typ"] = warstwa.empty() ? std::string("Moje notatki") : warstwa;
    o["Visible"] = true;
    const auto t = zbuduj_tablice(g);
    ustaw_tablice_obj(o, "X", t.x);
    ustaw_tablice_obj(o, "Y", t.y);
    grupa_cofania_wierszy grupa(k.db, "Edycja geometrii obiektu: " + var_txt(o["Typ"]));
    // The order matters: the group must be watching for new Obj rows before the add and be closed
    // after it.
    if (!grupa.od_teraz_nowe("Obj") || k.db.add("Obj", o) <= 0 || !grupa.zamknij()) return blad(blad_zapisu::baza);
    w.grupa_cofania = grupa.klucz();
    w.nowy = w.zmiana = true;
    w.id = o.id;
    w.typ = var_txt(o["Typ"]);
    w.obiekty.push_back(o.id);
    return true;
  }

  bool istniejacy(kit::db::record o, const geometria_edycji& g, std::optional<double> kat,
                  const std::vector<int64_t>& wspolne) {
    w.id = o.id;
    w.typ = var_txt(o["Typ"]);
    // An unchanged row counts as success: zmiana stays false, and no undo group or archive version
    // is made.
    if (!czy_zmiany(g, o, kat)) return true;
    const std::string stamp = k.znacznik ? k.znacznik() : znacznik_czasu();
    grupa_cofania_wierszy grupa(k.db, "Edycja geometrii obiektu: " + w.typ);
    // Archiving adds to ArchObj, so both tables are watched, and the old row is registered before
    // anything is written.
    if (!grupa.od_teraz_nowe("Obj") || !grupa.od_teraz_nowe("ArchObj") || !grupa.przed("Obj", o.id))
      return blad(blad_zapisu::baza);
    // Compares the stored arrays with the edited ones, so it must run before zapisz_geometrie
    // overwrites those in o.
    const auto ruch = przesuniecie_punktu_granicznego(o, zbuduj_tablice(g));
    // The archive copy is taken while o still holds the old shape.
    if (!archiwizuj_obj(k.db, kodek(k), o, static_cast<int>(var_float(o["zGML"])), tryb_archiwum::zmiana, stamp))
      return blad(blad_zapisu::archiwum);
    zapisz_geometrie(g, o);
    if (kat) o["Angle"] = *kat / stopnie_na_radiany;
    // The symbol query in redakcja picks rows where this field is null, so it is cleared before
    // the redraw.
    o["Redakcja"] = kit::value{};
    if (!k.db.update("Obj", o)) return blad(blad_zapisu::baza);
    w.obiekty.push_back(o.id);
    if (!redakcja(grupa, o)) return false;
    // Neighbours move only when the edit amounts to a boundary point's shift. Each one is archived
    // with the same stamp as the object; ids that no longer exist are skipped.
    if (ruch)
      for (const int64_t id : wspolne) {
        if (id == o.id) continue;
        auto r = k.db.retrieve("Obj", "id=?", {id});
        if (!r) continue;
        if (!grupa.przed("Obj", id)) return blad(blad_zapisu::baza);
        if (!archiwizuj_obj(k.db, kodek(k), *r, static_cast<int>(var_float((*r)["zGML"])), tryb_archiwum::zmiana,
                            stamp))
          return blad(blad_zapisu::archiwum);
        przesun_wierzcholki(*r, *ruch);
        if (!k.db.update("Obj", *r)) return blad(blad_zapisu::baza);
        w.obiekty.push_back(id);
      }
    if (!grupa.zamknij()) return blad(blad_zapisu::baza);
    w.grupa_cofania = grupa.klucz();
    w.zmiana = true;
    return true;
  }

 private:
  /// The object's drawings of the map redaction made anew for its new shape.
  bool redakcja(grupa_cofania_wierszy& grupa, const kit::db::record& o) {
    // The ids and layers of the old drawings are collected before the deletion, so a layer that
    // only loses drawings is reloaded too.
    std::vector<int64_t> stare;
    if (auto t = k.db.execute_list("select id, typ from Obj where (redakcja=?) and " + std::string(sql_wiersz_redakcji), {o.id}))
      for (const auto& r : t->rows) {
        stare.push_back(static_cast<int64_t>(var_float(r[0])));
        dodaj_raz(w.warstwy, var_txt(r[1]));
      }
    for (const int64_t id : stare)
      if (!grupa.przed("Obj", id) || !k.db.remove("Obj", id)) return blad(blad_zapisu::baza);
    const std::string kod = var_txt(o["Kod"]);
    // Without a code or a drawing function the object simply ends up with no drawings.
    if (!k.redakcja || kod.empty()) return true;
    // Symbols are placed for every unredacted object of the code; their rows change too.
    {
      // The cursor lives in its own block so that it is gone before the redraw starts changing
      // rows.
      auto c = k.db.fill_prepare("Obj", "(kod=?) and (visible=1) and (redakcja is null)", {kod}, "id");
      kit::db::record r;
      while (c.fill_one(r))
        if (!grupa.przed("Obj", r.id)) return blad(blad_zapisu::baza);
    }
    if (!k.redakcja(k.db, o.id, kod)) return blad(blad_zapisu::baza);
    if (auto t =
            k.db.execute_list("select typ from Obj where (redakcja=?) and " + std::string(sql_wiersz_redakcji) + " group by typ",
                              {o.id}))
      for (const auto& r : t->rows) dodaj_raz(w.warstwy, var_txt(r[0]));
    return true;
  }

  const kontekst_edycji& k;
  wynik_zapisu_geometrii& w;
};

}  // namespace

wynik_zapisu_geometrii zapisz_geometrie_obiektu(const kontekst_edycji& k, int64_t id_o, const geometria_edycji& g,
                                                std::optional<double> kat_stopnie, const std::string& warstwa,
                                                const std::vector<int64_t>& obiekty_wspolne) {
  wynik_zapisu_geometrii w;
  auto tx = k.db.db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) {
    w.blad = blad_zapisu::baza;
    w.szczegoly = k.db.db().last_error();
    return w;
  }
  zapis z(k, w);
  // An id of 0 or less, or one whose row is gone, leads to a new object.
  const auto o = id_o > 0 ? k.db.retrieve("Obj", "id=?", {id_o}) : std::nullopt;
  const bool ok = o ? z.istniejacy(*o, g, kat_stopnie, obiekty_wspolne) : z.nowy(g, warstwa);
  if (!ok || !tx.commit()) {
    tx.rollback();
    // A failed commit has set no reason of its own, so it is reported as a database error.
    if (w.blad == blad_zapisu::brak) w.blad = blad_zapisu::baza;
    // Nothing was kept, so the host must not be told of changes or given rows and layers to
    // reload.
    w.zmiana = w.nowy = false;
    w.obiekty.clear();
    w.warstwy.clear();
    return w;
  }
  w.ok = true;
  return w;
}

}  // namespace dira
