#include "map/cofnij_lista.h"

#include <algorithm>

#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"

namespace dira {

namespace {

/// Copies the columns of src that dst has, by name (ID stays).
void kopiuj_kolumny(const kit::db::record& src, kit::db::record& dst) {
  for (size_t i = 0; i < dst.def->columns.size(); ++i) {
    const int j = src.index_of(dst.def->columns[i].name);
    if (j >= 0) dst.v[i] = src.v[static_cast<size_t>(j)];
  }
}

}  // namespace

std::vector<wpis_cofnij> lista_cofnij(kit::db::store& db, int rodzaj, int dira) {
  std::vector<wpis_cofnij> r;
  // The last row of each group names it.
  auto t = db.execute_list(
      "select id, undonazwa from undo where id in (select max(id) from undo where (undotyp=?) and (ifnull(Dira,0)=?) "
      "group by undogrupa) order by id desc limit 32",
      {int64_t{rodzaj}, int64_t{dira}});
  if (!t) return r;
  for (const auto& row : t->rows) {
    const auto* id = std::get_if<int64_t>(&row[0]);
    r.push_back({id ? *id : 0, var_txt(row[1])});
  }
  return r;
}

std::vector<std::string> przywroc_grupe(mapa_projektu& mapa, int64_t undo_id) {
  std::vector<std::string> warstwy;
  auto* db = mapa.db_map;
  if (!db) return warstwy;
  auto first = db->retrieve("Undo", undo_id, "id,undogrupa");
  if (!first) return warstwy;
  const std::string grupa = var_txt((*first)["UndoGrupa"]);
  const bool glowna = mapa.dodi_map < 1;

  // Entries kept row for row go back exactly (rows, ids and redaction as they were).
  if (grupa_wierszy(*db, grupa)) {
    const auto klasy = przywroc_wiersze(*db, grupa);
    if (klasy) warstwy = *klasy;
  }

  std::vector<kit::db::record> wpisy;
  {
    auto cur = db->fill_prepare("Undo", "(undogrupa=?) and (ifnull(undostan,0)=0)", {grupa});
    kit::db::record u;
    while (cur.fill_one(u)) wpisy.push_back(u);
  }
  for (auto& u : wpisy) {
    const std::string typ = var_txt(u["Typ"]);
    if (std::find(warstwy.begin(), warstwy.end(), typ) == warstwy.end()) warstwy.push_back(typ);
    const int64_t obj_id = var_int(u["UndoId"]);
    const std::string gml_id = var_txt(u["GML_Id"]);
    if (auto o = db->retrieve("Obj", obj_id)) {
      const kit::db::record c = *o;
      kopiuj_kolumny(u, *o);
      const std::string kod = var_txt((*o)["Kod"]);
      if (!kod.empty()) (*o)["Redakcja"] = kit::value{};
      db->update("Obj", *o);
      if (!kod.empty() && mapa.redakcja_odswiez) mapa.redakcja_odswiez(o->id, kod, mapa.dodi_map);
      if (var_int((*o)["zGML"]) == 0 && !gml_id.empty() && glowna)
        db->execute("delete from ArchObj where GML_Id=?", {gml_id});
      const int rodzaj = var_int(u["UndoTyp"]) == undo_cofnij ? undo_ponow : undo_cofnij;
      kopiuj_kolumny(c, u);
      u["UndoTyp"] = int64_t{rodzaj};
      db->update("Undo", u);
    } else {
      auto n = db->new_record("Obj");
      kopiuj_kolumny(u, n);
      db->add("Obj", n);
      u["UndoTyp"] = int64_t{2};
      db->update("Undo", u, "UndoTyp");
      if (!gml_id.empty() && glowna)
        if (auto a = db->retrieve("ArchObj", "(gml_id=?) and ((zgml=5) or (zgml=6))", {gml_id}, "id"))
          db->remove("ArchObj", a->id);
    }
  }
  db->execute("delete from undo where undotyp=2");
  for (const auto& w : warstwy) {
    const QString n = QString::fromStdString(w);
    mapa.refresh_layer(n, 0);
    if (mapa.styl_warstwy) mapa.styl_warstwy(n);
  }
  return warstwy;
}

}  // namespace dira
