#pragma once
// Tarch_compare_dlg "Porównanie obiektów": the live version of an object beside one of its
// archived versions - the attributes and the links (only the differences, or every value) and
// both geometries on two small maps, each with the vertices the other lacks. Nothing is
// written. Modal, UI thread only.

#include <QDialog>

#include "kit/db/store.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace kit::gis {
class viewer;
}

namespace dira {

class panel_rejestru;

class Tarch_compare_dlg : public QDialog {
 public:
  /// `o` the live version (an empty record when the project has none), `ao` the archived one.
  Tarch_compare_dlg(kit::db::record o, kit::db::record ao, QWidget* parent = nullptr);
  ~Tarch_compare_dlg() override;

  /// Rebuilds the tables and both maps; `tylko_zmiany` keeps the rows that differ.
  void zaladuj(bool tylko_zmiany);
  /// The notice above the pages (the live object missing).
  void brak(const QString& tekst);

  bool ok = false;
  QRadioButton* rb_1 = nullptr;  ///< "pokaż tylko różnice"
  QRadioButton* rb_2 = nullptr;  ///< "pokaż wszystkie wartości"
  QLabel* pnl_brak = nullptr;
  QTabWidget* pg_1 = nullptr;
  panel_rejestru* tt = nullptr;   ///< the attributes
  panel_rejestru* ttl = nullptr;  ///< the links
  kit::gis::viewer* gis1 = nullptr;
  kit::gis::viewer* gis2 = nullptr;
  QPlainTextEdit* mem_akt = nullptr;
  QPlainTextEdit* mem_arch = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void rysuj(kit::gis::viewer* v, QPlainTextEdit* memo, const kit::db::record& r, const char* rozmiar,
             const std::vector<double>& x_inne, const std::vector<double>& y_inne);

  kit::db::record m_o, m_ao;
  QStackedWidget* m_atr = nullptr;
  QStackedWidget* m_link = nullptr;
  bool m_pokazany = false;
};

}  // namespace dira
