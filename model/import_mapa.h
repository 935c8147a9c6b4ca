#pragma once
// What an import (GML or SWDE) asks of the map: the redaction of the new objects and a refresh
// when the import has finished. The map frame implements it; without a frame (the batch import,
// tests) nothing is drawn and the redaction is left for the next opening of the map.

namespace kit::db {
class store;
}

namespace dira {

class kodek_obj;

class mapa_importu {
 public:
  virtual ~mapa_importu() = default;
  /// Redaction objects for the visible objects that have none yet. Runs on the import's
  /// thread inside its transaction, on its connection; false fails the import. `schemat` is the
  /// schema of the file being imported, which the project takes on with it.
  virtual bool redakcja_mapy(kit::db::store& db, double skala_mapy, int dodi, int ob_id, const kodek_obj& schemat) = 0;
  /// The import committed: layers are to be reloaded. Called on the import's thread; the
  /// frame hands the work to its own thread.
  virtual void odswiez_po_imporcie() = 0;
};

}  // namespace dira
