#pragma once
// "Klasoużytek": one land-use class entry of a parcel - the OFU, OZU and OZK codes from the
// schema's code lists and the entry's area (editor/wartosci_specjalne.h). Modal, UI thread only.

#include <QDialog>
#include <functional>
#include <string>

namespace kit::mem {
class table;
}

class QComboBox;
class QLineEdit;

namespace dira {

class Ted_ob_gml_klu_dlg : public QDialog {
 public:
  Ted_ob_gml_klu_dlg(const kit::mem::table& txsd, const std::string& klu_, QWidget* parent = nullptr);

  bool ok = false;
  /// The entry given at creation; the edited entry after "OK".
  std::string klu;
  /// "OK": an area that is no number is refused with the warning.
  void zatwierdz();
  /// The warning box; a message box by default.
  std::function<void(const QString&)> ostrzezenie;

  QComboBox *cx_ofu = nullptr, *cx_ozu = nullptr, *cx_ozk = nullptr;
  QLineEdit* cx_pew = nullptr;
};

}  // namespace dira
