#pragma once
// The entry to the GML object editor for the rest of the program: the map (double click, its
// menu), the parcel list, the data panels and a second editor opened on a link target all open
// the editor here, on the open project, modally. After a save the main map shows what changed
// and the shell's panels are told (ustaw_po_zapisie_edytora). UI thread only.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/edycja_obiektu.h"
#include "editor/zapis_obiektu.h"

namespace dira {

struct wynik_edytora {
  bool ok = false;          ///< the object was saved
  int64_t id_nowy_ob = -1;  ///< the row id of an object made in the editor
};

/// What the editor works with on the open project `db`: the schema table of the project's
/// model (the 2015 one for a project read from 2015 files), its system and the user's label
/// settings.
kontekst_edycji kontekst_programu(kit::db::store& db);

/// Opens the editor on object `id` (edit) or on a new object; `left`/`top` place the window
/// (0: where the window system puts it). Nothing happens without an open project.
wynik_edytora otworz_edytor(int64_t id, QWidget* parent = nullptr, bool edit = true, int left = 0, int top = 0);

/// Opens the editor on a new object of the class started on behalf of another panel (new
/// premises of the building `id`, an object for a link's target); the new row's id when saved.
wynik_edytora otworz_nowy_obiekt(const std::string& klasa, int64_t id, QWidget* parent = nullptr);

/// Opens the editor on an object drawn on the map and not yet stored (its class, geometry and
/// look set); the editor stores it as a new object once its checks pass.
wynik_edytora otworz_narysowany_obiekt(const kit::db::record& obiekt, QWidget* parent = nullptr);

/// Opens the geometry window on object `id` (the map's geometry command): its coordinate editor
/// saves the row on its own; the map shows what a save changed.
void otworz_geometrie(int64_t id, const std::string& warstwa, QWidget* parent = nullptr);

/// What the shell does after every save (its panels show the object again); empty: nothing.
void ustaw_po_zapisie_edytora(std::function<void(const wynik_zapisu&)> f);

}  // namespace dira
