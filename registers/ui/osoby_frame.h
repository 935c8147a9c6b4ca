#pragma once
// Tosoby_frame, the panel "Osoby": the subjects of the register (persons, institutions, group
// subjects) with their parents' names, address, NIP and PESEL, and below them what the subject
// in focus owns or holds - parcels, buildings, premises - loaded 300 ms after the focus last
// moved. From it the surveyor shows such an object on the map and in the other panels, marks
// the subject's parcels in the parcel list, colours them on the map, shows the subject in "Dane"
// and edits it in the GML object editor. UI thread only.

#include <QTimer>
#include <QWidget>
#include <memory>

#include "common/ui/panel_rejestru.h"
#include "kit/db/ref_index.h"
#include "kit/memtable/table.h"

class QSplitter;

namespace dira {

struct kontekst_rejestrow;

class Tosoby_frame : public QWidget {
 public:
  explicit Tosoby_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);
  ~Tosoby_frame() override;

  // --- life ---
  /// After each project opening: the lists loaded when a project is open.
  void init();
  /// The project is closing: both lists go.
  void zamknij();

  // --- loading ---
  /// Reloads the subjects, keeping the one in focus, then its objects.
  void zaladuj();
  /// Loads the objects of the subject in focus.
  void zaladuj_os_Dz();

  // --- commands ---
  /// "Pokaż" (and a double click on an object): a parcel becomes the parcel list's current one
  /// (or is shown in the data panels, on the map and in the extract when the list lacks it); a
  /// building or premises is found in the tab "Budynki, lokale".
  void view_dzDblClick();
  /// "Zaznacz działki osoby na liście działek": the subject's parcels marked, other marks kept.
  void mnu_os_zaz_dzClick();
  /// "Wypełnij kolorem działki osoby": asks the colour, fills the subject's parcels with it.
  void mnu_kolor_dz_osClick();
  /// "Dane": the subject in "Dane".
  void mnu_show_dataClick();
  /// "Edytor GML": the subject in the GML object editor; the lists reload after a save.
  void mnu_ed_gmlClick();

  panel_rejestru* lista_osob() const { return m_os; }
  panel_rejestru* lista_obiektow() const { return m_dz; }
  kit::mem::table& tos() { return m_os->tabela(); }
  kit::mem::table& tos_dz() { return m_dz->tabela(); }
  /// Defers the objects' load while the focus moves through the subjects.
  QTimer Timer1;

 private:
  void zbuduj_polecenia();
  void ds_OSDataChange();
  /// The focused subject's row id and GML id (0 and "" when none).
  std::pair<int64_t, std::string> biezacy() const;
  std::vector<int64_t> dzialki_osoby();

  std::shared_ptr<kontekst_rejestrow> m_k;
  panel_rejestru* m_os = nullptr;
  panel_rejestru* m_dz = nullptr;
  QSplitter* m_podzial = nullptr;
  /// The links the per-subject loads follow, read at the first move after a load of the subjects.
  std::shared_ptr<const kit::db::ref_index> m_linki;
  bool m_laduje = false;  ///< a load runs: focus changes do not arm the timer
};

}  // namespace dira
