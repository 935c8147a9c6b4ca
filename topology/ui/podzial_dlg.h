#pragma once
// "Podział działek": the options page (cutting layer or the objects selected on the main map,
// rounding, lengthening, joined lines, slivers, how to save), then the results page with the
// new parcels and the new points beside a map of the division; numbering and storing the
// points, the text file of temporary numbers, and saving the new parcels as GML versions or on
// another layer.

#include <QDialog>
#include <QString>
#include <functional>

#include "kit/memtable/table.h"
#include "topology/podzial.h"
#include "topology/ui/analizy_dlg.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QToolButton;

namespace kit::gis {
class shape;
class viewer;
}
namespace kit::ui {
class grid_view;
class table_model;
}

namespace dira {

class rejestr_ramek;

class Tpodzial_dlg : public QDialog {
 public:
  explicit Tpodzial_dlg(kontekst_analiz k, QWidget* parent = nullptr);
  ~Tpodzial_dlg() override;

  QCheckBox *cx_zaok = nullptr, *cx_przedluz = nullptr, *cx_pkt_wew = nullptr, *cx_polacz = nullptr,
            *cx_pkt_uz = nullptr, *cx_dz_1m2 = nullptr, *cx_roz_kl_33 = nullptr;
  QComboBox* cx_kl_odjecie = nullptr;
  QComboBox* cx_f = nullptr;
  QRadioButton *rb_o_war = nullptr, *rb_o_zaz = nullptr, *rb_save_gml = nullptr, *rb_save_war = nullptr;
  QPushButton *cxButton1 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr, *btn_2 = nullptr, *btn_pkt_save = nullptr,
              *btn_help = nullptr, *btn_pkt_rap = nullptr, *btn_zoomin = nullptr, *btn_zoomout = nullptr;
  QToolButton* btn_pkt_num = nullptr;
  QStackedWidget* strony = nullptr;
  QTabWidget* tab_wyniki = nullptr;
  /// The new parcels grouped by the divided parcel ("Działka: ..."), each group closed by the
  /// sum of its new areas; only "Ident. dz. nowej" is edited.
  kit::ui::grid_view* view = nullptr;
  QTableWidget* view_tp = nullptr;
  kit::gis::viewer* gis1 = nullptr;
  /// The rows of `view`: id (the new parcel's), id_old, pew_old, pew_new, id_new, sort.
  kit::mem::table tt;

  /// The division as the results page shows it (identifiers and numbers as edited there).
  wynik_podzialu wynik;
  /// The divided parcel whose unit and precinct head the list of coordinates.
  std::string id_dz;
  /// The GML save or the layer save went through.
  bool ok = false;

  /// "Dalej ": the cut, then the results page.
  void cxButton1Click();
  void przetnij();
  /// Numbers the column ("nr" or "ozr") of every new point from the pattern.
  void zanumeruj(const char* kolumna, const QString& wzorzec);
  void btn_pkt_saveClick();
  /// "Raport": the list of coordinates of the new points, built anew, in its preview.
  void btn_pkt_rapClick();
  /// The temporary numbers into `plik`.
  void btn_2Click(const QString& plik);
  void BitBtn1Click();
  void btn_helpClick();
  /// The options into the stores (also after "Anuluj").
  void zapisz_opcje();
  /// The window's map on the shape of the row (layer "_tmp_podzial" or "pkt", field idd),
  /// selected there alone; nullptr when the layer has no such shape.
  kit::gis::shape* pokaz_na_mapie(const char* warstwa, int64_t idd);

  /// How the window tells the user; replaceable by a test.
  std::function<void(const QString& tekst, bool ostrzezenie)> komunikat;
  std::function<QString()> pytaj_warstwe;   ///< the layer of the layer save; "" cancels
  std::function<QString()> pytaj_plik;      ///< the numbers file; "" cancels
  std::function<QString()> pytaj_wzorzec;   ///< the numbering pattern; a null string cancels
  std::function<void(QDialog&)> pokaz_podglad;  ///< shows the list's preview (modal when unset)

 protected:
  void done(int r) override;

 private:
  void pokaz_wyniki();
  /// Takes the layer of the new parcels off the main map (once).
  void usun_z_mapy();
  void z_tabel();
  opcje_podzialu opcje() const;
  kontekst m_projekt() const;
  usluga_mapy* mapa() const { return m_k.mapa ? m_k.mapa() : nullptr; }
  kontekst_analiz m_k;
  kit::ui::table_model* m_model_tt = nullptr;
  bool m_opcje_zapisane = false;
  bool m_usunieta = false;
};

/// "Podziel działki" into the tools menu.
void dodaj_podzial_dzialek(rejestr_ramek& ramki, kontekst_analiz k);

}  // namespace dira
