#pragma once
// "Dodawanie identyfikatora": a device of the mobile app, its description and identifier, for
// the device lists of the map export and of the notes import; and the device field both
// dialogs show - the list of known devices with its add and remove buttons.

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/urzadzenia_pnar.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dira {

/// Group "Dane:" with "Nazwa (opis) urządzenia:" (`ed_opis`) and "Identyfikator urządzenia:"
/// (`ed_id`, what is typed shown in upper case); "OK" sets `ok` and closes, "Anuluj" closes.
class Tpnar_dod_dlg : public QDialog {
 public:
  explicit Tpnar_dod_dlg(QWidget* parent = nullptr);

  bool ok = false;
  QLineEdit* ed_opis = nullptr;
  QLineEdit* ed_id = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_anuluj = nullptr;

  /// The item of the typed device ("opis [ID]").
  QString pozycja() const;
};

/// The device field: the editable list `cx_id` of the known devices, `btn_dod` (adds the device
/// of "Dodawanie identyfikatora" when confirmed) and `btn_del` (removes the chosen item).
class wybor_urzadzenia : public QWidget {
 public:
  /// `wykonaj` runs the add dialog modally (a test answers it itself).
  explicit wybor_urzadzenia(std::function<void(QDialog&)> wykonaj, QWidget* parent = nullptr);

  QComboBox* cx_id = nullptr;
  QToolButton* btn_dod = nullptr;
  QToolButton* btn_del = nullptr;

  /// Shows the list, with the item equal to the chosen text chosen (the text kept otherwise).
  void ustaw(const lista_urzadzen& l);
  /// The list and the field's text as they are now.
  lista_urzadzen lista() const;
  /// The field's text, trimmed.
  QString tekst() const;

 private:
  std::function<void(QDialog&)> m_wykonaj;
};

}  // namespace dira
