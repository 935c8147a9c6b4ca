/*
 * Joins parcels by identifier within one operation. The first pass sorts the rows by whether they
 * have coordinates, the second copies geometry, label, colour and links to the descriptive row and
 * notes the pairs of GML_Id, the third moves references, and the graphic rows are archived and
 * deleted last. The loops test op.ok() before each row, so after a failed step no further row is
 * taken up. Rows are handed to the undo group through g.przed before they change.
 */
#include "map/laczenie_dzialek.h"

#include <algorithm>
#include <deque>
#include <map>

#include "common/konwersje.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/odczyty_obiektow.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";

// Compares whole texts, case included; list items that are not text are passed over.
bool zawiera(const kit::json::node& lista, std::string_view v) {
  for (size_t i = 0; i < lista.size(); ++i)
    if (const auto s = lista.at(i).str(); s && *s == v) return true;
  return false;
}

}  // namespace

void polacz_linki(kit::json::doc& opisowe, const kit::json::doc& graficzne) {
  auto kopia = graficzne.clone();
  auto g = kopia.root();
  auto o = opisowe.root();
  // Both sides must be JSON objects, otherwise the descriptive links stay as they were.
  if (g.type() != kit::json::kind::object || o.type() != kit::json::kind::object) return;
  for (size_t i = 0; i < g.size(); ++i) {
    const auto lista = g.value(i);
    if (lista.type() != kit::json::kind::array || lista.size() == 0) continue;
    const std::string nazwa(g.name(i));
    for (size_t j = 0; j < lista.size(); ++j) {
      const auto v = lista.at(j).str();
      if (!v || v->empty()) continue;
      auto cel = o.find(nazwa);
      if (!cel || cel->type() != kit::json::kind::array) {
        o.set(nazwa, kit::json::doc::array().root());
        // Looked up again after the set, so that cel stands for the list now inside the document
        // and not for the earlier find.
        cel = o.find(nazwa);
      }
      // Joining ["a","b"] to ["a"] gives ["a","b"]; a second run adds nothing.
      if (!zawiera(*cel, *v)) cel->push_back_text(*v);
    }
  }
}

wynik_laczenia_dzialek polacz_dzialki_opis_graf(const kontekst& k, const odczyty_obiektow* odczyty) {
  wynik_laczenia_dzialek w;
  auto* db = k.Database;
  if (!db) return w;
  const kodek_obj& kodek = dira::kodek(k);
  // A parcel of the descriptive file has no coordinates: a null X, or the empty list the import
  // stores for a parcel without geometry.
  std::vector<int64_t> opisowe;
  std::map<std::string, std::deque<int64_t>> graficzne;  // by parcel identifier, in row order
  odczyty_obiektow czytane;  // the stamps as the map read them, else as read here
  {
    auto c = db->fill_prepare("Obj", "(typ=?) order by id", {std::string(klasa_dzialki)}, "id,x,attr,time");
    auto r = db->new_record("Obj");
    while (c.fill_one(r)) {
      // The map's stamp goes before the one read now: if the row was stored after the map was
      // loaded, the check further down sees the difference.
      const auto czas = odczyty ? odczyty->czas(r.id) : kit::value{};
      czytane.zapamietaj(r.id, kit::is_null(czas) ? r["Time"] : czas);
      // Fewer than three numbers in X cannot enclose an area, so such a row counts as having no
      // geometry.
      if (tablica_obj(r, "X").size() < 3) {
        opisowe.push_back(r.id);
        continue;
      }
      const auto attr = kit::json::doc::parse(var_txt(r["Attr"]));
      const std::string idd = attr ? kodek.txt(&*attr, czlon_rej::id_dzialki) : std::string();
      if (!idd.empty()) graficzne[idd].push_back(r.id);
    }
  }
  operacja_wierszy op(*db, "Połączenie działek opisowych i graficznych", k.lokalnie);
  auto& g = op.grupa();
  if (op.ok() && !g.od_teraz_nowe("ArchObj")) op.blad();
  const std::string stamp = znacznik_czasu();
  std::vector<std::pair<std::string, std::string>> refy;  // graphic GML_Id -> descriptive GML_Id
  for (const int64_t id : opisowe) {
    if (!op.ok()) break;
    // Read again in full, because the first pass fetched four columns and the update below writes
    // the whole row.
    auto d = db->retrieve("Obj", id);
    if (!d) continue;
    const auto attr = kit::json::doc::parse(var_txt((*d)["Attr"]));
    const std::string idd = attr ? kodek.txt(&*attr, czlon_rej::id_dzialki) : std::string();
    // The first graphic parcel of that identifier that no other descriptive parcel took.
    const auto it = idd.empty() ? graficzne.end() : graficzne.find(idd);
    if (it == graficzne.end() || it->second.empty()) continue;
    const int64_t gid = it->second.front();
    it->second.pop_front();
    // Both rows are checked before either is written. The id found is kept in the result even
    // though the join fails.
    if (const auto z = czytane.pierwszy_zmieniony(*db, {id, gid})) {
      w.zmieniony = *z;
      op.blad();
      break;
    }
    auto gr = db->retrieve("Obj", gid);
    if (!gr || !g.przed("Obj", id) || !g.przed("Obj", gid)) {
      op.blad();
      break;
    }
    // The archive copy has to be made here, while d still holds the old values; the lines below
    // overwrite them.
    if (!archiwizuj_obj(k, *d, var_int((*d)["zGML"]), tryb_archiwum::kopia, stamp)) op.blad();
    (*d)["X"] = (*gr)["X"];
    (*d)["Y"] = (*gr)["Y"];
    (*d)["Visible"] = true;
    (*d)["Etykieta"] = (*gr)["Etykieta"];
    (*d)["Kolor"] = (*gr)["Kolor"];
    auto linki = kit::json::doc::parse(var_txt((*d)["Links"]));
    // Missing, unreadable or non-object links start as an empty object, so the graphic parcel's
    // lists can still be added.
    if (!linki || linki->root().type() != kit::json::kind::object) linki = kit::json::doc::object();
    if (const auto gl = kit::json::doc::parse(var_txt((*gr)["Links"]))) polacz_linki(*linki, *gl);
    (*d)["Links"] = linki->write();
    if (!db->update("Obj", *d)) op.blad();
    w.usuniete.push_back(gid);
    ++w.polaczone;
    const std::string gml_g = var_txt((*gr)["GML_Id"]), gml_d = var_txt((*d)["GML_Id"]);
    // A pair needs both identifiers: an empty first one would match rows whose Ref is empty, an
    // empty second one would wipe the reference.
    if (!gml_g.empty() && !gml_d.empty()) refy.emplace_back(gml_g, gml_d);
  }
  // What described the graphic parcel describes the descriptive one now.
  for (const auto& [z, na] : refy) {
    if (!op.ok()) break;
    const auto rows = db->execute_list("select ID from Obj where Ref=?", {z});
    if (!rows) {
      op.blad();
      break;
    }
    for (const auto& r : rows->rows) {
      const int64_t rid = var_int(r[0]);
      if (!g.przed("Obj", rid) || !db->update_field("Obj", rid, "Ref", na)) {
        op.blad();
        break;
      }
      ++w.przepiete;
    }
  }
  // Deletion waits until the references have been moved, so a failure there stops the run before a
  // graphic parcel is removed.
  for (const int64_t gid : w.usuniete) {
    if (!op.ok()) break;
    if (!archiwizuj_id(k, gid, tryb_archiwum::usuniecie, stamp) || !db->remove("Obj", gid)) op.blad();
  }
  if (op.ok() && !g.zamknij()) op.blad();
  w.ok = op.zakoncz();
  // After a failure the counts and the list of deleted parcels are dropped, as they describe work
  // that was not kept.
  if (!w.ok) w = {.zmieniony = w.zmieniony};
  return w;
}

}  // namespace dira
