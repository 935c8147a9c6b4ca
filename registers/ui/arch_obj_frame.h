#pragma once
// Tarch_obj_frame, the panel "Archiwum": the archived versions of the object the data panels
// show (of a redaction object those of the object it was drawn for), or of every object. From it
// the surveyor compares a version with the live object, shows the object on the map or in
// "Dane", deletes a version and restores one onto the main map. The GML object editor shows a
// second one on its page "Wersja" for the edited object, with the compare and the delete only.
// UI thread only.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/ui/panel_rejestru.h"

namespace dira {

struct kontekst_rejestrow;

class Tarch_obj_frame : public QWidget {
 public:
  enum class tryb { panel, edytor };
  explicit Tarch_obj_frame(std::shared_ptr<kontekst_rejestrow> k, tryb t = tryb::panel, QWidget* parent = nullptr);
  ~Tarch_obj_frame() override;

  // --- life ---
  /// The list empty, nothing loaded yet, the one-shot block off.
  void init();
  /// "Id GML" of the service account's own rows shows the version kind (zGML) beside.
  void pokaz_zgml(bool widoczna);

  // --- loading ---
  /// The versions of object `id` (every object's with `wszystkie`); the cursor on the last
  /// version read. An id the project lacks (-1 too) gives an empty list.
  void ustaw_dane(int64_t id, bool wszystkie);
  /// The object whose versions the list shows (-1: none, or every object's).
  int64_t obiekt() const { return m_id; }
  /// The last load again (one object's versions or all of them); nothing before the first load.
  void refresh_dane();
  /// Set by "Pokaż na mapie": the window's next display of an object leaves this list as it is
  /// (and clears the flag).
  bool blokada_ustaw = false;

  // --- commands ---
  void mnu_compareClick();
  /// "Przywróć": asks, restores the version onto the main map's object of its GML id (or adds
  /// it), reloads that object on the map, the list, the parcel list or the buildings list.
  void mnu_przywrocClick();
  /// "Pokaż na mapie" (and a double click): the object on the map, else in "Dane".
  void mnu_pokazClick();
  /// "Wszystkie": every object's versions.
  void mnu_allClick() { ustaw_dane(-1, true); }
  /// "Usuń": asks, deletes the version; the live object stays.
  void mnu_delClick();

  /// After each load of the list (the editor's page counts the versions anew).
  std::function<void()> zaladowano;

  panel_rejestru* lista() const { return m_lista; }
  kit::mem::table& tarch() { return m_lista->tabela(); }

 private:
  void zbuduj_polecenia();
  bool z_wersja() const;
  void zaladuj();

  std::shared_ptr<kontekst_rejestrow> m_k;
  tryb m_tryb;
  panel_rejestru* m_lista = nullptr;
  // What the last load read (the select it ran): refresh_dane repeats it.
  bool m_zaladowano = false;
  int64_t m_id = -1;
  bool m_wszystkie = false;
  std::string m_gml;  ///< the GML id of one object's versions
};

}  // namespace dira
