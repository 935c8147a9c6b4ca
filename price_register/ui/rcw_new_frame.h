#pragma once
// The price register's tab "Rejestr Cen Nieruchomości" of the price-register configuration:
// the transactions of the working file listed and mapped, the file's commands ("Nowe dane",
// "Wczytaj dane", "Zapisz dane do pliku .rcn") and the import of an RCN GML file.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/rest.h"

#include "common/magazyn_opcji.h"
#include "common/ui/rozmowa.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "price_register/czytanie_gml.h"
#include "price_register/eksport_rcn.h"
#include "price_register/raport_rcn.h"
#include "price_register/szczegoly_transakcji.h"
#include "price_register/lista_transakcji.h"
#include "price_register/plik_rcn.h"

class QAction;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

namespace kit::gis {
class viewer;
}
namespace kit::report {
class preview;
}

namespace dira {

class model_transakcji;

class Trcw_new_frame : public QWidget {
  Q_OBJECT

 public:
  /// Takes the first working file of `dir_user` no other program holds and lists it; a file
  /// that cannot be taken is told and leaves the file's commands without effect.
  /// A signed-in connection to the price-register server, or why there is none.
  using polaczenie_rcn = std::function<kit::result<std::unique_ptr<kit::db::rest_client>>()>;
  /// Without `polacz` the server is the one of opcje.ini (section "RCN": serwer, port, login,
  /// haslo, the last kept protected under the user's key once read), always over HTTPS with its
  /// certificate checked.
  Trcw_new_frame(std::filesystem::path dir_user, rozmowa r, QWidget* parent = nullptr, polaczenie_rcn polacz = {});

  /// What the tab lists: its own working file, or the price-register objects of the open
  /// project (Trcw_frame), copied into a working file of its own at each opening.
  enum class zrodlo { plik_roboczy, projekt };

 protected:
  Trcw_new_frame(std::filesystem::path dir_user, rozmowa r, QWidget* parent, polaczenie_rcn polacz, zrodlo z);

 public:
  ~Trcw_new_frame() override;

  // --- commands ---
  void mnu_newClick();
  /// "Importuj dane transakcji z serwera": the choice of "Pobieranie danych z serwera", then the
  /// download page by page (stoppable between pages) and the list read again.
  void mnu_wczytajClick();
  void mnu_open_rcnClick();
  void mnu_wczytaj_gmlClick();
  /// The transactions of the RCN GML file added to the working file: the file is read into a
  /// project of the tab's own, the open project is not touched. False (told) when the file is
  /// missing or cannot be read.
  bool importuj_gml(const std::filesystem::path& gml);
  void mnu_saveClick();
  /// "Pokaż działki/budynki": the outlines of the focused transaction's parcels and buildings
  /// from the server, on the layer "dz" (each outline once, however often it is asked for).
  void mnu_dzClick();
  void mnu_selectClick();
  void mnu_dragClick();
  void zoom(double wspolczynnik);
  /// Reads the list again and puts the located transactions on the map as "Transakcje".
  void zaladuj_rcn();
  /// The OpenStreetMap background "OSM_WEB" from the tile service `adresy` (mirrors), its tiles
  /// kept in the user's folder "tile_cache"; an empty map is centred on the country. False
  /// with the reason when no tile can be had (the map then goes without a background).
  bool init_dodi(const std::vector<std::string>& adresy, QString* blad = nullptr);
  /// init_dodi when the tab is first shown: in the full program the tab is one of many, and a
  /// start without it shown asks the tile service nothing.
  void init_dodi_przy_pokazaniu(std::vector<std::string> adresy);
  /// The grid's height from opcje.ini [Split] rcw, only read here: half of `wysokosc_stron`
  /// (the height the tab has) when it is missing, below 100 or leaves under 100 for the map.
  int wysokosc_siatki(int wysokosc_stron) const;
  /// Sets the grid to wysokosc_siatki of the tab's height.
  void ustaw_wysokosc_siatki(int wysokosc_stron);
  /// The main window's shutdown: the working file is let go (it stays on disk).
  void close_frame();

  // --- the focused transaction's report and the exports of the chosen rows ---
  /// The report of the focused row, 200 ms after the focus last moved (Timer1): a fast scroll
  /// through the list prepares only the row it stops on. The map then marks the transaction
  /// and is centred on it, unless the row was chosen on the map.
  void Timer1Timer();
  /// "Eksport zaznaczonych wierszy": "Do pliku tekstowego", "Do pliku CSV", "Do pliku PDF".
  void mnu_eks_wielowierszowyClick();
  void mnu_exp_csvClick();
  void mnu_exp_pdfClick();
  /// The preview's "RTF" and "DOCX": the focused transaction's report saved in that office form
  /// (converted by LibreOffice).
  void btn_rtfClick();
  void btn_docxClick();
  /// The ids of the selected rows, in the order the list shows them.
  std::vector<int64_t> zaznaczone_id() const;
  /// The report of the focused transaction as last prepared, and its tables.
  const kit::report::prepared_document& raport() const { return m_raport; }
  const szczegoly_rcn& szczegoly() const { return m_szczegoly; }
  kit::report::preview* frxPreview1() const { return m_preview; }
  QTimer* timer1() const { return m_timer1; }

  /// The GML import "Wczytaj dane z pliku GML" reads the file with; unset, the command does
  /// nothing.
  czytanie_gml czytaj_gml;

  // --- over the open project (Trcw_frame) ---
  /// The project just opened: its transactions (2015 or 2021 schema) listed, every property's
  /// parcels among them.
  void init_projektu(kit::db::store* projekt);
  kit::db::store* projekt() const { return m_projekt; }
  /// "Transakcje": the project's transactions read again.
  void mnu_transakcjeClick();
  /// "Wyceny": the project's valuations listed (a 2015 project's; none in a 2021 one), reported
  /// and exported in their own form.
  void mnu_wycenyClick();
  /// The form of what the tab lists (the register's own file, or the project's transactions of
  /// either schema, or its valuations).
  wariant_rcn wariant() const { return m_wariant; }
  /// "Pokaż na mapie": the focused transaction's first parcel the project holds, shown on the
  /// main map; without one the parcels' outlines are offered from the national service.
  void mnu_pokazClick();
  /// The main map: shows the project's object and brings the map forward; false when it cannot.
  std::function<bool(int64_t id)> pokaz_na_mapie;
  /// The national parcel service asked for these parcels (one identifier a line): the project's
  /// object stored, -1 for none.
  std::function<int64_t(const std::vector<std::string>& identyfikatory)> pobierz_z_uldk;

  // --- what the tab shows (for the window and tests) ---
  const plik_rcn* plik() const { return m_plik ? &*m_plik : nullptr; }
  const std::vector<wiersz_transakcji>& wiersze() const { return m_wiersze; }
  QTableView* grid() const { return m_grid; }
  kit::gis::viewer* gis() const { return m_gis; }
  /// The row of the grid's focus; -1 for none.
  int64_t biezacy_id() const;
  /// A click on the map at that map point: of the transaction points and outlines under it
  /// (points first, then outlines, the smaller first) the one after the last chosen, and the
  /// first when the last is not among them; its transaction's grid row is focused. False on
  /// nothing.
  bool wybierz_na_mapie(double x_mapy, double y_mapy);
  /// The layer and the identifier ("e" of an outline, the transaction's id of a point) of the
  /// last shape chosen on the map.
  std::pair<QString, QString> ostatni_wybor() const { return {m_wybor_warstwa, m_wybor_opis}; }

 protected:
  /// The first showing sets the grid's height, the tab's height known then.
  void showEvent(QShowEvent* e) override;

 private:
  zrodlo m_zrodlo = zrodlo::plik_roboczy;
  wariant_rcn m_wariant = wariant_rcn::rejestr;
  QAction *m_transakcje = nullptr, *m_wyceny = nullptr;
  /// The project's transactions (or valuations) copied into the working file, listed again.
  void wczytaj_z_projektu(bool wyceny);
  bool m_wysokosc_ustawiona = false;
  std::optional<std::vector<std::string>> m_adresy_dodi;
  void zbuduj();
  void wypelnij_siatke();
  void wypelnij_mape();
  void ustaw_dostepnosc();
  void pokaz_blad(const kit::error& e);

  kit::result<std::unique_ptr<kit::db::rest_client>> polacz_z_ustawien() const;
  enum class rodzaj_eksportu { txt, csv, pdf };
  void eksport(rodzaj_eksportu r);
  void zapisz_raport_office(kit::report::office_format f);
  /// The report's template, read once; nullptr (told) when it cannot be read.
  const kit::report::report_template* szablon();
  ustawienia_raportu_rcn ustawienia_raportu() const;
  bool m_szablon_brak = false;
  ustawienia_eksportu_rcn ustawienia_eksportu() const;
  std::string opcja(const wpis_opcji<std::string_view>& o) const;
  /// The map step of a detail load: the transaction's point selected, the map centred on it.
  void zaznacz_na_mapie(const wiersz_transakcji& w);
  /// The map fitted round the transactions' points.
  void dopasuj_mape();
  bool m_dopasuj_mape = false;

  QTimer* m_timer1 = nullptr;
  bool m_centruj_dodi = true;
  kit::report::preview* m_preview = nullptr;
  std::optional<kit::report::report_template> m_szablon;
  wariant_rcn m_szablon_wariant = wariant_rcn::rejestr;
  kit::report::prepared_document m_raport;
  szczegoly_rcn m_szczegoly;

  std::filesystem::path m_dir_user;
  polaczenie_rcn m_polacz;
  rozmowa m_rozmowa;
  std::optional<plik_rcn> m_plik;
  std::vector<wiersz_transakcji> m_wiersze;
  QString m_ostatni_zapis;

  QToolBar* m_bar = nullptr;
  kit::db::store* m_projekt = nullptr;
  QAction *m_new = nullptr, *m_open_rcn = nullptr, *m_wczytaj = nullptr, *m_wczytaj_gml = nullptr, *m_save = nullptr;
  QToolButton* m_open = nullptr;
  QLineEdit* m_szukaj = nullptr;
  QLabel* m_licznik = nullptr;  ///< "n z m": the focused row of the rows the list shows
  QTimer* m_szukaj_timer = nullptr;
  model_transakcji* m_model = nullptr;
  QSortFilterProxyModel* m_filtr = nullptr;
  QTableView* m_grid = nullptr;
  kit::gis::viewer* m_gis = nullptr;
  QAction *m_select = nullptr, *m_drag = nullptr;
  QString m_wybor_warstwa, m_wybor_opis;
  int64_t m_wybor_uid = 0;
};

/// The price-register tab "Rejestr cen" of the full program over the open project's own
/// transactions (a GML file of the register read into the project).
class Trcw_frame : public Trcw_new_frame {
  Q_OBJECT

 public:
  Trcw_frame(std::filesystem::path dir_user, rozmowa r, QWidget* parent = nullptr)
      : Trcw_new_frame(std::move(dir_user), std::move(r), parent, {}, zrodlo::projekt) {}
};

/// "Transakcja nie ma przypisanego położenia. Czy pobrać granice działek z usługi ULDK?"
inline constexpr const char* msg_pytanie_uldk_rcn =
    "Transakcja nie ma przypisanego położenia. Czy pobrać granice działek z usługi ULDK?";

}  // namespace dira
