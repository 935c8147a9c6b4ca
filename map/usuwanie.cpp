/*
 * Removes map objects from the project together with the rows that hang on them: redaction rows,
 * which name their owner's id in redakcja, and labels, which name its GML id in ref. Deleting a
 * redaction drawing is turned into deleting its owner by cel_usuwania, which both object-deleting
 * functions call first. usun_zaznaczone records rows in an undo group before removing them, while
 * usun_obiekt, del1 and usun_archiwalne work in a plain transaction. A failed step undoes the
 * whole run; only a user's stop in usun_archiwalne keeps the part already done.
 */
#include "map/usuwanie.h"

#include <algorithm>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/czlony_wlasne.h"
#include "model/odczyty_obiektow.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

// Skips empty names and repeats and keeps the order of first appearance.
void dodaj_raz(std::vector<std::string>& v, const std::string& s) {
  if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

struct wiersz {
  int64_t id = 0;
  std::string typ;
};

// Reads all matching rows into memory first, so the callers delete after the cursor is closed and
// not while it walks the same table.
std::vector<wiersz> wiersze(kit::db::store& db, std::string_view where, const kit::db::params& p) {
  std::vector<wiersz> out;
  auto c = db.fill_prepare("Obj", where, p, "id,typ");
  kit::db::record r;
  while (c.fill_one(r)) out.push_back({r.id, var_txt(r["Typ"])});
  return out;
}

/// The owner of a redaction drawing takes its place.
struct cel {
  int64_t id = 0;
  std::string typ, gml_id;
  bool wlasciciel = false;  ///< switched from a redaction drawing
};

// Example: row 50 is a redaction drawing with redakcja 12, so the result is id 12 with the type
// and GML id of row 12 and wlasciciel set. A row that cannot be read comes back with the given id
// and empty texts.
cel cel_usuwania(kit::db::store& db, int64_t id, bool z_warstwy_red) {
  cel c{id, {}, {}, false};
  auto o = db.retrieve("Obj", id, "id,typ,redakcja,gml_id");
  if (!o) return c;
  c.typ = var_txt((*o)["Typ"]);
  const int64_t red = var_int((*o)["Redakcja"]);
  // The layer or the row's own type must mark it as a redaction, and it must name an owner;
  // otherwise the row itself is the target.
  if ((z_warstwy_red || wiersz_redakcji(c.typ)) && red > 0) {
    c.id = red;
    c.wlasciciel = true;
    auto w = db.retrieve("Obj", red, "id,typ,gml_id");
    c.typ = w ? var_txt((*w)["Typ"]) : std::string();
    c.gml_id = w ? var_txt((*w)["GML_Id"]) : std::string();
    return c;
  }
  // The GML id of the object that goes: read after the switch, so its labels go with it.
  c.gml_id = var_txt((*o)["GML_Id"]);
  return c;
}

}  // namespace

bool warstwa_ramek_atlasu(const QString& nazwa) {
  // Ignores case, and a name shorter than the prefix simply does not match.
  return kit::same_name(nazwa.left(6).toStdString(), "ATLAS_");
}

QString pytanie_usuwania(int liczba) {
  return QString::fromUtf8("Usunąć zaznaczone obiekty (%1 szt.)?").arg(liczba);
}

std::string nazwa_usuwania(int liczba, const QString& warstwa) {
  if (liczba == 1) return "Usunięcie obiektu: " + warstwa.toStdString();
  return "Usunięcie obiektów (" + std::to_string(liczba) + " szt.)";
}

wynik_usuwania usun_zaznaczone(const kontekst& k, const std::vector<zaznaczony_obiekt>& lista, int dodi,
                               const odczyty_obiektow* odczyty) {
  wynik_usuwania w;
  auto* db = k.Database;
  if (!db || lista.empty()) return w;
  // lista.back() needs a non-empty list, which the check above ensures. With several objects the
  // name shows their number instead of the layer.
  operacja_wierszy op(*db, nazwa_usuwania(static_cast<int>(lista.size()), lista.back().warstwa), k.lokalnie);
  w.grupa = op.grupa().klucz();
  // One stamp for the run, so all archive copies made by it carry the same time.
  const std::string stamp = znacznik_czasu();
  std::set<int64_t> zrobione;
  // The row must be recorded while it still exists; if recording fails it is not removed, as undo
  // could not restore it.
  const auto usun = [&](int64_t id) { return op.grupa().przed("Obj", id) && db->remove("Obj", id); };
  // Documents go row by row into the same group, so that undo brings them back too.
  const auto usun_dok = [&](std::string_view where, const kit::db::params& p) {
    const auto t = db->execute_list("select id from dok where " + std::string(where), p);
    if (!t) return false;
    for (const auto& r : t->rows)
      if (!op.grupa().przed("Dok", var_int(r[0])) || !db->remove("Dok", var_int(r[0]))) return false;
    return true;
  };
  bool ok = op.ok();
  for (const auto& z : lista) {
    if (!ok) break;
    if (z.warstwa == QLatin1String("EGB_DzialkaEwidencyjna")) w.dzialki = true;
    if (z.warstwa == QLatin1String("EGB_Budynek")) w.budynki = true;
    const auto c = cel_usuwania(*db, z.id, wiersz_redakcji(z.warstwa.toStdString()));
    if (c.wlasciciel) dodaj_raz(w.warstwy, c.typ);
    // Example: object 12 and its drawing 50 are both selected. Both resolve to 12, and the second
    // one is skipped here.
    if (!zrobione.insert(c.id).second) continue;  // its owner or itself was already deleted
    // Without odczyty this check is left out. One object changed since it was read stops the whole
    // run, including those handled before it, and its id is reported in zmieniony.
    if (odczyty && !obiekt_jak_odczytany(*db, c.id, odczyty->czas(c.id))) {
      w.zmieniony = c.id;
      ok = false;
      break;
    }
    // A null Dira counts as 0, so dodi 0 finds rows with either.
    for (const auto& r : wiersze(*db, "(redakcja=?) and (ifnull(Dira,0)=?)", {c.id, dodi})) {
      if (zrobione.count(r.id)) continue;
      dodaj_raz(w.warstwy, r.typ);
      ok = ok && usun(r.id);
    }
    // Without this test an empty GML id would match rows whose ref is empty, labels of nothing in
    // particular.
    if (!c.gml_id.empty())
      for (const auto& r : wiersze(*db, "(ref=?) and (ifnull(Dira,0)=?)", {c.gml_id, dodi})) {
        if (zrobione.count(r.id)) continue;
        dodaj_raz(w.warstwy, r.typ);
        ok = ok && usun(r.id);
      }
    if (ok && warstwa_ramek_atlasu(z.warstwa)) {
      w.atlas = true;
      // The frame's attributes are read while its row is still there. A missing or unreadable
      // attribute gives 0, and the map's rows and documents are then left alone.
      auto o = db->retrieve("Obj", c.id, "id,attr");
      auto a = o ? kit::json::doc::parse(var_txt((*o)["Attr"])) : std::nullopt;
      const int id_mapy = a ? json_int(czl::id_mapy, &*a) : 0;
      if (id_mapy > 0) {
        for (const auto& r : wiersze(*db, "Dira=?", {c.id})) ok = ok && usun(r.id);
        if (json_int(czl::ramka, &*a) == 0)
          ok = ok && usun_dok("(typ in (4,5,6,7)) and (idd=?)", {static_cast<int64_t>(id_mapy)});
      }
    }
    if (!ok) break;
    // One archive copy of the object as removed (none for rows the rules do not archive).
    if (auto a = archiwizuj_id(k, c.id, tryb_archiwum::usuniecie, stamp); !a) {
      ok = false;
      break;
    }
    // The object goes last, after its dependants and its archive copy, which is looked up by the
    // same id.
    ok = usun(c.id);
    if (ok && z.grafika) ok = usun_dok("(typ=2) and (idd=?)", {c.id});
    // Holds the id really removed, so for a drawing it is the owner's id and not the selected one.
    if (ok) w.usuniete.push_back(c.id);
  }
  if (!ok) op.blad();
  w.zapisane = op.zakoncz();
  // Nothing was deleted in that case, so no ids may be reported as gone.
  if (!w.zapisane) w.usuniete.clear();
  return w;
}

// Deletes one object outside any undo group and takes dependants whatever their Dira, unlike
// usun_zaznaczone.
wynik_usun_obiekt usun_obiekt(const kontekst& k, int64_t id, bool archiwum) {
  wynik_usun_obiekt w;
  auto* db = k.Database;
  if (!db) return w;
  auto tx = db->db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return w;
  const auto c = cel_usuwania(*db, id, false);
  if (c.typ == "EGB_DzialkaEwidencyjna") w.dzialka = true;
  if (c.typ == "EGB_Budynek") w.budynek = true;
  const auto dopisz = [&](const std::string& t) {
    // Names are matched between commas: with "A,B," the name "A" is found, while "AB" is not and
    // gives "A,B,AB,".
    if (!t.empty() && ("," + w.warstwy).find("," + t + ",") == std::string::npos) w.warstwy += t + ",";
  };
  if (c.wlasciciel) dopisz(c.typ);
  bool ok = true;
  for (const auto& r : wiersze(*db, "redakcja=?", {c.id})) {
    dopisz(r.typ);
    ok = ok && db->remove("Obj", r.id);
  }
  if (!c.gml_id.empty())
    for (const auto& r : wiersze(*db, "(ref=?)", {c.gml_id})) {
      dopisz(r.typ);
      ok = ok && db->remove("Obj", r.id);
    }
  if (ok && archiwum) ok = archiwizuj_id(k, c.id, tryb_archiwum::usuniecie, znacznik_czasu()).has_value();
  ok = ok && db->remove("Obj", c.id);
  // A failed commit is handled like a failed delete: rolled back, with no layers reported.
  if (!ok || !tx.commit()) {
    tx.rollback();
    w.warstwy.clear();
    return w;
  }
  w.ok = true;
  return w;
}

// Clears a whole layer with two statements, so no archive copies or undo records are made. The
// second runs only if the first succeeded, and both count a null Dira as 0.
bool del1(const kontekst& k, const std::string& nazwa, int dodi) {
  auto* db = k.Database;
  if (!db) return false;
  auto tx = db->db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return false;
  // The labels and leader lines of the layer's objects first, while their owners are there.
  const bool ok =
      db->execute("delete from obj as o1 where (ref<>'') and (ifnull(Dira,0)=?) and "
                  "((select o2.typ from obj as o2 where (o2.gml_id=o1.ref))=?)",
                  {static_cast<int64_t>(dodi), nazwa}) &&
      db->execute("delete from obj where (typ=?) and (ifnull(Dira,0)=?)", {nazwa, static_cast<int64_t>(dodi)});
  if (!ok || !tx.commit()) {
    tx.rollback();
    return false;
  }
  return true;
}

// Example: "A|B|C" without "b" gives "A|C|". Case is ignored, empty parts drop out and each kept
// path ends with a bar.
std::string usun_z_listy_rastrow(const std::string& rastry, const std::string& sciezka) {
  std::string out;
  size_t a = 0;
  while (a < rastry.size()) {
    size_t b = rastry.find('|', a);
    // The last path may lack its closing bar; the end of the text then serves as one.
    if (b == std::string::npos) b = rastry.size();
    const std::string p = rastry.substr(a, b - a);
    if (!p.empty() && !kit::same_name(p, sciezka)) out += p + "|";
    a = b + 1;
  }
  return out;
}

bool mozna_usunac_warstwe(const QString& nazwa) { return !nazwa.startsWith(QLatin1String("ATLAS_")); }

// Returns -1 when there is no project or the query fails, so 0 means there is nothing to delete.
// The condition has to stay the same as in usun_archiwalne, or the question would name a wrong
// number.
int liczba_archiwalnych(const kontekst& k) {
  auto* db = k.Database;
  if (!db) return -1;
  const auto t = db->execute_list("select count(*) from obj where ifnull(jsonget(attr,'koniecWersjaObiekt'),'')<>''");
  return t && !t->rows.empty() ? static_cast<int>(var_int(t->rows[0][0])) : -1;
}

QString pytanie_archiwalnych(int liczba) {
  return QString::fromUtf8(
             "Czy chcesz usunąć obiekty archiwalne (z wypełnionym atrybutem \"koniecWersjaObiekt\" - do usunięcia: %1 ob.)?")
      .arg(liczba);
}

int usun_archiwalne(const kontekst& k, const std::function<bool(int, int)>& postep) {
  auto* db = k.Database;
  if (!db) return -1;
  std::vector<int64_t> ids;
  {
    auto t = db->execute_list(
        "select id from obj where ifnull(jsonget(attr,'koniecWersjaObiekt'),'')<>'' order by typ");
    if (!t) return -1;
    for (const auto& r : t->rows) ids.push_back(var_int(r[0]));
  }
  // Declared before tx, so it is destroyed after the transaction object.
  kit::db::sync_guard sync(*db);
  auto tx = db->db().begin(kit::db::tx_kind::immediate);
  if (!tx.active()) return -1;
  int n = 0;
  for (const int64_t id : ids) {
    if (!db->remove("Obj", id)) {
      tx.rollback();
      return -1;
    }
    ++n;
    // A stop is not a failure: if postep refuses at 3 of 10, the three deletions are still
    // committed and 3 is returned.
    if (postep && !postep(n, static_cast<int>(ids.size()))) break;
  }
  // Redaction drawings and leader lines whose owner is gone.
  if (!db->execute("delete from obj as o1 where (redakcja>0) and "
                   "((select count(*) from obj as o2 where (o1.redakcja=o2.id))=0)") ||
      !tx.commit()) {
    tx.rollback();
    return -1;
  }
  // Counts only the archival objects, not the ownerless drawings removed by the last statement.
  return n;
}

}  // namespace dira
