#pragma once
// "Porównanie danych" (Tdiffgml_dlg): the open project (A) compared with another project file
// (B) the surveyor picks - the objects of one of them alone and those of another version start,
// grouped by kind, with a find box; B on a map of its own beside the list; the list printed or
// saved as PDF, RTF, DOCX or XLSX; a row shown on both maps; B's object taken into A. B is
// opened read-only and kept open until the next comparison or the window's close. Modeless,
// UI thread only.
// "Ustawienia" (Tdiff_opc_dlg): which classes are compared, kept per user.

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exchange/porownanie_projektow.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace kit::db {
class store;
}
namespace kit::gis {
class viewer;
}

namespace dira {

class mapa_innego_projektu;
class usluga_mapy;

/// What the window takes from the shell.
struct uslugi_porownania {
  std::function<kit::db::store*()> projekt;  ///< A, nullptr without an open project
  std::function<usluga_mapy*()> mapa;        ///< the main map, nullptr without one
  std::string plik_projektu;                 ///< A's file
  /// A's object `stary` of that class replaced by the copy `nowy`: the lists that show it follow.
  std::function<void(const std::string& klasa, int64_t stary, int64_t nowy)> po_zastapieniu = {};
};

class Tdiff_opc_dlg : public QDialog {
 public:
  explicit Tdiff_opc_dlg(QWidget* parent = nullptr);
  QCheckBox *cx_wlasnosc = nullptr, *cx_egib = nullptr, *cx_GESUT = nullptr, *cx_bdot = nullptr;
  bool zmiana = false;  ///< "OK" stored a setting other than the one stored before

 protected:
  void accept() override;
};

/// The comparison options of the signed-in user (their stored values, or the defaults).
opcje_porownania czytaj_opcje_porownania();

class Tdiffgml_dlg : public QWidget {
 public:
  explicit Tdiffgml_dlg(uslugi_porownania u, QWidget* parent = nullptr);
  ~Tdiffgml_dlg() override;

  /// Compares A with file2; kom: a missing choice of B is told.
  void porownaj_dane(bool kom);
  /// The rows the list shows, in its order (expanded groups only).
  std::vector<const roznica_obiektu*> sort_order() const;
  /// A click on B's map at the object of this id: the list moves to its first row.
  void gis_click(int64_t id);
  /// "Dira": the current row shown on the main map (A's object) and on B's map.
  void pokaz_na_mapach();
  /// The options dialog, then a new comparison when a setting changed.
  void opcje();
  /// "Drukuj"; "PDF", "RTF", "DOCX", "XLSX" (f: the extension) to the file chosen.
  void drukuj();
  void zapisz(const QString& f);
  /// Picks the file B and compares (the field's button).
  void wybierz_plik();
  /// "Dodaj obiekt z projektu B do projektu A" (zastap false, rows only in B) and "Zastąp
  /// obiekt w projekcie A obiektem z projektu B" (rows of another version): B's object of the
  /// current row copied into A with what its links need, the main map refreshed.
  void zmien_obiekt(bool zastap);
  /// The current data row, nullptr on a group or with none.
  const roznica_obiektu* biezacy() const;

  std::string file2;     ///< B's full path
  std::string plik_akt;  ///< A's name without folder and extension
  std::string plik_dod;  ///< B's name without extension, once compared
  std::vector<roznica_obiektu> tt;  ///< the differences of the last comparison

  QLabel* lbl_a = nullptr;
  QLineEdit* plik = nullptr;
  QToolButton *btn_zapisz = nullptr, *btn_zmiana = nullptr;
  QAction *mnu_dodaj = nullptr, *mnu_zastap = nullptr;
  QLineEdit* szukaj = nullptr;
  QLabel* nawigator = nullptr;
  QLabel* pnl_b = nullptr;
  QTreeView* lista = nullptr;
  kit::gis::viewer* gis = nullptr;

 private:
  void wypelnij_liste();
  void po_zmianie_wiersza();
  void menu_zmiany();
  std::unique_ptr<kit::db::store> db2;
  std::unique_ptr<mapa_innego_projektu> m_mapa;  // after db2: it goes first, holding B's store
  uslugi_porownania m_u;
  QStandardItemModel* m_model = nullptr;
  QMenu* m_zmiana = nullptr;
  QTimer m_szukaj;
  std::set<int> m_rozwiniete;  ///< the kinds whose groups are open
};

}  // namespace dira
