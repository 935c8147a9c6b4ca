#pragma once
// The main window's map: the project's objects loaded into the map frame with the style set
// of the project's schema generation, emptied when the project closes, and the map's part of
// a GML import (label rules, redaction of the new objects, the style set after the import).
// The redaction of single objects is wired to the GML side's map redaction here, since the
// map helpers cannot reach it themselves.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "common/ui/rejestr_ramek.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/etykiety.h"

namespace dira {

/// The main window's map frame (a Tgis_frame; the shell holds it as a plain widget).
QWidget* nowa_mapa_glowna(QWidget* parent);

/// Registers the main map as the frame "fgis" of the panel "pnl_map"; before a project closes
/// it saves its layer options when `zapisz_opcje` says so (not in a batch run) and empties. The
/// label tool's layers are the window's `warstwy_do_etykiet` (kept in opcje.ini).
void dodaj_mape_glowna(rejestr_ramek& ramki, std::function<bool()> zapisz_opcje, std::string* warstwy_do_etykiet);

/// After a project opened: the map loads its objects (repainting locked) and applies "Dira".
void mapa_otworz_projekt(QWidget* fgis, kit::db::store* db);
/// Before the project closes: the layer options are saved (unless `zapisz` is false, as in a
/// batch run, which saves nothing) and the map emptied.
void mapa_zamknij_projekt(QWidget* fgis, bool zapisz = true);
/// After a GML import: the map reloads and applies "Dira" (or "Rejestr cen" for a price
/// register), fetched from the server when the style folder holds another set or the styles
/// were last fetched for another program version.
void mapa_po_imporcie(QWidget* fgis, kit::db::store* db, bool rcw);

/// The label rules in the form the GML import asks for them, with a copy of their settings.
etykieta_obj_ustal_fn etykiety_importu(const ustawienia_etykiet& u);

/// The map's part of an import: the redaction of the new objects on the import's own
/// connection and thread, with the symbol definitions read beforehand on the main thread.
class mapa_importu_glowna : public mapa_importu {
 public:
  explicit mapa_importu_glowna(std::string definicje_symboli) : m_symbole(std::move(definicje_symboli)) {}
  bool redakcja_mapy(kit::db::store& db, double skala_mapy, int dodi, int ob_id, const kodek_obj& schemat) override;
  /// The shell reloads the map on its own thread once the import has returned.
  void odswiez_po_imporcie() override {}

 private:
  std::string m_symbole;
};

/// The map's part of an import that is no GML import: the redaction of the new objects with
/// the server's symbol definitions (none when the user switched the redaction off), fetched
/// on the calling thread.
std::unique_ptr<mapa_importu> mapa_redakcji_importu(bool bez_redakcji);

/// Puts the label rules and the map into the import's settings (the map object must outlive
/// the import).
void uslugi_mapy_importu(ustawienia_importu& u, mapa_importu* mapa);

/// Every import of the shell (the import window's and the batch run's) gets the label rules
/// and a mapa_importu_glowna with the server's symbol definitions, fetched on the calling
/// thread before the import starts (not at all when the user switched the redaction off).
void ustaw_mape_importu_glownej();

/// The redaction of one object (labels and redaction helpers of the map), and of an atlas
/// sheet's overhead lines at the sheet's scale, through the GML side's map redaction, with the
/// server's symbol definitions.
void ustaw_redakcje_jednego_obiektu();

}  // namespace dira

namespace dira {
/// The style set "Dira" applied again from the style folder (the boundary options changed).
void mapa_styl_dira(QWidget* fgis);
/// The project's coordinate system became `epsg`: the map takes it (or none when the code is
/// unknown) and shows its whole extent.
void mapa_uklad_projektu(QWidget* fgis, int epsg);
/// The precinct under the centre of the map's view, asked of the cadastral WMS; "" when the
/// view shows nothing, the project's system is unset or the service knows none.
std::string obreb_pod_srodkiem_mapy(QWidget* fgis, int epsg);
}  // namespace dira
