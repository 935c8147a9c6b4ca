#pragma once
// Tbud_frame, the panel "Budynki i lokale" of the main tab: every building of the project with
// its premises below, the marks carried between the buildings, the parcel list, the extract's
// parcel and the map (by the objects' links and by the shapes' overlap), the GML object editor
// on a building and its premises ("Usuń lokal" in one undo group, the premises archived), the
// file of building ids.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"

class QAction;
class QMenu;
class QSplitter;

namespace dira {

struct kontekst_rejestrow;

class Tbud_frame : public QWidget {
 public:
  explicit Tbud_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);
  ~Tbud_frame() override;

  /// After each project opening: loads the list; the check items follow their options
  /// (kst_litera of the user, bud_zaz_bud_dz of the project).
  void init();
  /// The project is closing: the lists go.
  void zamknij();
  /// Reloads the building list (the focused building kept when it is still there), then its
  /// premises.
  void zaladuj();
  void zaladuj_lok();
  /// A building clicked on the map: the list moves to its row (nothing for another class).
  void ustaw_bud(int64_t id);
  /// The extract's parcel: with "Zaznaczaj automatycznie ..." ticked the marks become the
  /// buildings standing on it (none when none does).
  void ustaw_bud_dz(const std::string& gml_id_dzialki);
  /// Off while a batch export walks the parcels.
  bool ustaw_bud_dz_tak = false;
  /// Writes the idb of every building of the list to the file, one a line (asks before an
  /// existing file goes); false when nothing was written.
  bool save_idb(const std::filesystem::path& plik);
  /// "Eksportuj identyfikatory budynków do pliku tekstowego": the file asked, the list loaded
  /// when it is not, then save_idb.
  void mnu_dane_eks_idbClick();

  // --- the marking menu ---
  void mnu_zaz_dzClick();        ///< "Zaznacz budynki leżące na zaznaczonych działkach"
  void mnu_zaz_lokClick();       ///< "Zaznacz budynki posiadające wyodrębnione lokale"
  void mnu_z_mapyClick();        ///< "Zaznacz w tabeli budynki zaznaczone na mapie"
  void mnu_na_mapeClick();       ///< "Zaznaczone budynki w tabeli zaznacz na mapie"
  void mnu_wiele_dzClick();      ///< "Zaznacz budynki leżące na więcej niż jednej działce ..."
  void mnu_dz_budynkowClick();   ///< "Zaznacz działki na których leżą zaznaczone budynki ..."
  /// "wszystkie" (0) and "zaznaczone" (1).
  void ustaw_filtr(int f);
  int filtr() const { return m_filtr; }

  // --- the editor and the premises ---
  void mnu_ed_gmlClick();
  void mnu_lok_dodClick();
  void mnu_lok_editClick();
  void mnu_lokal_delClick();
  void btn_pokaz_dzialkeClick();

  // --- reports ---
  /// "Raporty": the program's template, then the server's of kind "bud".
  void zaladuj_szablony();
  /// Prints the template (0: the program's, szablon_wzde: the program's "WZDE dla budynków")
  /// over the marked buildings in the order marked, the focused one when none is marked; a
  /// template whose option "ui" is 2 runs raport21; a server template that cannot be downloaded
  /// prints nothing.
  void start_druk(int64_t id_szablonu, const QString& nazwa);
  static constexpr int64_t szablon_wzde = -1;
  /// "WZDE dla budynków" from the template: the options asked (nothing when not confirmed), the
  /// records of the archive or of the buildings of the chosen range against the chosen layer,
  /// the new parcels of the chosen layer of the map, printed in the report preview.
  void raport21(const kit::report::report_template& t, const QString& nazwa);
  /// The template (its option "ui" 1) over the buildings standing on the objects of a layer of
  /// new parcels, asked first: a page per building with its new parcels ("idd2_nowa_dz"), in the
  /// layer's order; none standing on them is said.
  void raport_nowe_dz(const kit::report::report_template& t, const QString& nazwa);
  /// The records of the last run of raport21 (dataset "frx_db21").
  kit::mem::table& trap21() { return m_trap21; }
  const kit::report::prepared_document& dokument_raportu() const { return m_doc_raportu; }
  const std::string& nazwa_raportu() const { return m_nazwa_raportu; }

  panel_rejestru* lista_budynkow() const { return m_bud; }
  panel_rejestru* lista_lokali() const { return m_lok; }
  kit::mem::table& tbud() { return m_bud->tabela(); }
  kit::mem::table& tlok() { return m_lok->tabela(); }

 private:
  void zbuduj_polecenia();
  kontekst kont() const;
  bool jest_lista();
  /// Marks exactly these buildings (filter "zaznaczone" off meanwhile when `przywroc`).
  void zaznacz_budynki(const std::vector<int64_t>& ids, bool przywroc_filtr);
  void odswiez_licznik();
  void ustaw_kst(bool litera);
  void edytuj(int64_t id, bool lokal);

  std::shared_ptr<kontekst_rejestrow> m_k;
  panel_rejestru* m_bud = nullptr;
  panel_rejestru* m_lok = nullptr;
  QSplitter* m_podzial = nullptr;
  QAction* m_zaz_bud_dz = nullptr;
  QAction* m_kst_litera = nullptr;
  QAction* m_kst_cyfra = nullptr;
  QAction* m_filtr_all = nullptr;
  QAction* m_filtr_zaz = nullptr;
  QMenu* m_raporty = nullptr;
  kit::report::prepared_document m_doc_raportu;
  kit::mem::table m_trap21;
  std::string m_nazwa_raportu;
  int m_filtr = 0;
  bool m_ladowanie = false;
  QTimer Timer1;
};

}  // namespace dira
