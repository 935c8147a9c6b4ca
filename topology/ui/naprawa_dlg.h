#pragma once
// "Sprawdzenie topologii obiektów wektorowych": checks and repairs the shapes of one layer of the
// main map or of all of them, each repair stored as a new version with its undo group, and lists
// the repaired objects; and the repair of the shape last clicked on the main map.

#include <QDialog>

#include "topology/ui/analizy_dlg.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dira {

class Tfix_shape_dlg : public QDialog {
 public:
  explicit Tfix_shape_dlg(kontekst_analiz k, QWidget* parent = nullptr);

  QRadioButton* rb_1 = nullptr;
  QRadioButton* rb_2 = nullptr;
  QComboBox* cx_war = nullptr;
  QPlainTextEdit* cxMemo1 = nullptr;
  QPushButton* btn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  /// "Start": repairs the chosen layers and appends a line per repaired object to the log.
  void btn1Click();

 private:
  kontekst_analiz m_k;
};

/// The vector layers of the main map shown in its legend, in list order.
QStringList warstwy_naprawy(usluga_mapy* mapa);

/// Repairs the shape last clicked on the main map; the toast says whether it had faults.
/// Nothing happens when no shape was clicked.
void napraw_klikniety(const kontekst_analiz& k);

/// "Sprawdź i popraw topologię dla zaznaczonego obiektu" and "Sprawdź i popraw topologię
/// wszystkich obiektów lub obiektów ze wskazanej warstwy" into the menu.
void dodaj_naprawe_topologii(QMenu* menu, kontekst_analiz k);

}  // namespace dira
