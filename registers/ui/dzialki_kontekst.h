#pragma once
// What the register panels (the parcel list, "Dane", "Powiązania") share beyond what every
// register panel is handed (common/ui/kontekst_panelu.h): the main map, the GML editor, the
// questions' remembered choices and the register-extract panel.

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/ui/kontekst_panelu.h"
#include "registers/ui/dzialki_mapa.h"
#include "registers/ui/dzialki_pytania.h"

class QWidget;

namespace kit::db {
class store;
}

namespace dira {

class rejestr_ramek;

/// A panel that shows the parcel the parcel list makes current and exports the extracts of the
/// marked parcels (the register-extract panel "finfo_dz" implements it).
class panel_dzialki {
 public:
  virtual ~panel_dzialki() = default;
  /// Shows parcel `id` (rendered while the panel is shown; `pokaz` asks for that).
  virtual void ustaw_dzialke(int32_t id, bool pokaz) = 0;
  /// Exports the extracts of the parcels marked in the list (kind 0: one PDF).
  virtual void zaz_eksport(int rodzaj) = 0;
  /// The project's rows changed behind the panel (an undo or redo): the extract of parcel `id`
  /// is made anew, or for 0 the panel shows none.
  virtual void od_nowa(int32_t id) = 0;
};

struct kontekst_rejestrow : kontekst_panelu {
  mapa_rejestrow mapa;  ///< the main map

  /// The GML object editor on object `id` (edit mode): true when it saved the object. Empty
  /// while the program has no editor: the commands that open it are disabled.
  std::function<bool(QWidget* parent, int64_t id)> edytor_gml;
  /// The editor on a new object of the class started from object `id` (new premises of a
  /// building): true when it saved one. Empty: "Dodaj nowy lokal" is disabled.
  std::function<bool(QWidget* parent, const std::string& klasa, int64_t id)> nowy_obiekt_gml;

  /// Where the questions keep their last choices (the user's options on the server).
  opcje_pytan opcje;

  /// The register-extract panel when the window has one.
  panel_dzialki* panel_wypisu() const;
};

/// A context whose messages are the program's message boxes, toasts and file dialogs.
std::shared_ptr<kontekst_rejestrow> nowy_kontekst_rejestrow(QWidget* okno, std::filesystem::path dir_user);

}  // namespace dira
