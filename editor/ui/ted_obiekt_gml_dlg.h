#pragma once
// The GML object editor "Edycja obiektu GML": one stored object's attributes and links in a
// property grid laid out by the schema table, its geometry in the coordinate editor frame, its
// labels, its validation and its versions, on five pages; saved as a new version or in place.
// The state and every rule live in editor/ (edycja_obiektu.h, zapis_obiektu.h); this window shows
// them and asks the user. Modal, UI thread only.

#include "kit/db/store.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "editor/autouzupelnianie.h"
#include "editor/edycja_obiektu.h"
#include "editor/nowy_obiekt.h"
#include "editor/zapis_obiektu.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kit::ui {
class page_control;
class property_grid;
}  // namespace kit::ui

namespace dira {

class Tetykiety_frame;
class Twsp_edit_frame;
struct uslugi_edytora;

class Ted_obiekt_GML_dlg : public QDialog {
 public:
  /// Opens the object `id` (edit) or starts a new one; `uslugi` nullptr: the program's own.
  Ted_obiekt_GML_dlg(const kontekst_edycji& k, bool edit, int64_t id, QWidget* parent = nullptr,
                     const uslugi_edytora* uslugi = nullptr);
  ~Ted_obiekt_GML_dlg() override;

  // --- results, read after the dialog closed ---
  bool ok = false;
  int64_t id_nowy_ob = -1;
  /// Screen position to move to once shown (0: where the window system puts it).
  int _left = 0, _top = 0;
  /// Called after a successful save with its result (the map and the panels follow it).
  std::function<void(const wynik_zapisu&)> po_zapisie;
  /// Opens another editor on a link's target (the caller's entry, so that it refreshes alike).
  std::function<void(int64_t id, QWidget* rodzic, int left, int top)> otworz_link;
  /// The warning box with an OK button, the information box and the Yes/No question; message
  /// boxes by default.
  std::function<void(const QString&)> ostrzezenie;
  std::function<void(const QString&)> informacja;
  std::function<bool(const QString&)> pytanie;

  // --- the editor's operations (the commands call them; so may tests) ---
  stan_edytora& stan() { return m_s; }
  /// Rebuilds grid, geometry, labels, precision and validation for the record.
  void init_obiekt(kit::db::record o);
  /// Shows the state as it stands (after a new object, a class change or an auto-fill).
  void pokaz_stan();
  /// Prepares the editor for a new object of the class on behalf of another panel (new premises
  /// of the building the editor was opened for); called before the editor is shown.
  start_obiektu start_obiekt(const std::string& klasa);
  /// "Dodaj nowy obiekt" and "Zmień typ obiektu" with the class chosen.
  void nowy_obiekt(const std::string& klasa);
  void zmien_typ(const std::string& klasa);
  /// Runs one auto-fill action on the object as the editor shows it; true when it changed it.
  bool autouzupelnij(akcja_auto a);
  /// The rows of the state into the grid.
  void ustaw_grid();
  /// Sets the value of the first row of the member; nothing when it has no row.
  void wstaw_war(const std::string& nazwa, const std::string& wartosc);
  /// One more empty row of the member, after its last row.
  void dodaj_wiersz(const std::string& nazwa);
  /// Removes the focused row; a required member's row stays (with the warning when `pytaj`).
  bool usun_wiersz(bool pytaj);
  void waliduj();
  void ustaw_dok_area();
  /// The save buttons' work; true when saved (the dialog then closes).
  bool zapisz_obiekt(bool nowa_wersja);
  /// The labels follow the attributes changed since they were derived (entering "Etykiety").
  void zmien_etykiety_teraz();

  kit::ui::property_grid* vdane = nullptr;
  kit::ui::page_control* pg_1 = nullptr;
  Twsp_edit_frame* fwsp = nullptr;
  Tetykiety_frame* fety = nullptr;
  QListWidget* lista_walidacji = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  void zbuduj_strone_atrybutow(QWidget* strona);
  void zbuduj_strone_wersji(QWidget* strona);
  void przycisk_wiersza(int row);
  void wartosc_zmieniona(int row);
  void otworz_link_wiersza();
  void pokaz_wersje();
  void licz_karty();
  /// The geometry and angle of the coordinate frame into the state.
  void geometria_do_stanu();

  kontekst_edycji m_k;
  int64_t m_id;  ///< the row the editor was opened with (the building of new premises)
  const uslugi_edytora* m_uslugi;
  stan_edytora m_s;
  QAction* m_dodaj = nullptr;
  QAction* m_auto = nullptr;
  QAction* m_rozlicz = nullptr;
  QPushButton* m_nowy_obiekt = nullptr;
  QPushButton* m_zmien_typ = nullptr;
  QPushButton* m_bez_wersji = nullptr;
  QLabel* m_ident = nullptr;
  QLabel* m_start = nullptr;
  QLabel* m_wersja = nullptr;
  QTableWidget* m_wersje = nullptr;
  QVBoxLayout* m_strona_wersji = nullptr;
  QWidget* m_lista_wersji = nullptr;  ///< the program's list in the table's place
  int m_liczba_wersji = 0;
  bool m_brak_schematu_powiedziany = false;
};

}  // namespace dira
