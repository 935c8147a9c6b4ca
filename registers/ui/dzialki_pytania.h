#pragma once
// The small questions of the parcel list and other panels: which registration group, which
// owner and holder statuses, which colour, which KW number (the layer chooser is
// common/ui/tgis_war_dlg.h). Each is created by its opener, shown modally and read afterwards:
// `ok` is false until "OK" closes the dialog.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/magazyn_opcji.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace dira {

/// Where a dialog keeps the choices a user wants again next time (the signed-in user's options
/// on the server in the program); tests give a map of their own.
struct opcje_pytan {
  /// The entry's value (its default when unset).
  std::function<QString(const wpis_opcji<std::string_view>& wpis)> czytaj;
  /// Writes several options in one save; false when the save failed.
  std::function<bool(const std::vector<std::pair<const wpis_opcji<std::string_view>*, QString>>& wartosci)> zapisz;
};
/// The signed-in user's options on the server, each key with the account id.
opcje_pytan opcje_uzytkownika();

/// "Wybierz grupę rejestrową": the 59 lines of the registration groups and subgroups.
class Tgrupa_rej_dlg : public QDialog {
 public:
  explicit Tgrupa_rej_dlg(QWidget* parent = nullptr);
  bool ok = false;
  QListWidget* lb_1 = nullptr;
  QString wybrana_linia() const;
};

/// "Zaznaczanie działek na podstawie statusu właściciela (władającego)".
class Tdzialki_zaz_status_dlg : public QDialog {
 public:
  Tdzialki_zaz_status_dlg(opcje_pytan opcje, QWidget* parent = nullptr);
  bool ok = false;
  QString sti_wl, sti_wd;
  QListWidget* cx_sti_wl = nullptr;
  QListWidget* cx_sti_wd = nullptr;
  /// The ticked codes of a box joined by ";"; "" when none is ticked.
  static QString kody(const QListWidget* lista);
  void zatwierdz();

 private:
  opcje_pytan m_opcje;
};

/// "Wskaż kolor": a named colour or "Brak", hatched or solid.
class Tkolor_pyt_dlg : public QDialog {
 public:
  Tkolor_pyt_dlg(opcje_pytan opcje, QWidget* parent = nullptr);
  bool ok = false;
  QComboBox* cx_color = nullptr;
  QRadioButton* rb_1 = nullptr;  ///< "szrafura"
  QRadioButton* rb_2 = nullptr;  ///< "wypełnienie pełne"
  /// The chosen colour as a stored colour value (0x00BBGGRR); nothing for "Brak".
  std::optional<int> kolor() const;
  void zatwierdz();

 private:
  opcje_pytan m_opcje;
};

/// "Podaj numer KW".
class Tnr_kw_dlg : public QDialog {
 public:
  explicit Tnr_kw_dlg(QWidget* parent = nullptr);
  bool ok = false;
  QString kw;
  QRadioButton* rb_1 = nullptr;  ///< "nr KW taki jak", its caption set by the opener
  QRadioButton* rb_3 = nullptr;  ///< "wprowadź:"
  QLineEdit* ed_kw = nullptr;
  void zatwierdz();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dira
