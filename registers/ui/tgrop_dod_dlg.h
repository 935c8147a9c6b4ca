#pragma once
// "Atrybut obiektu": the name and value of one attribute added to ("Dodaj atrybut") or changed in
// ("Edytuj atrybut") the object shown in "Dane" or every object selected on the main map, written
// by registers/atrybut_obiektu. Modal, UI thread; `ok` after OK.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dira {

struct kontekst_rejestrow;

class Tgrop_dod_dlg : public QDialog {
 public:
  /// edit: change attribute `naz` (its name locked); else add one. `typ` is the object's class
  /// (its schema's names are offered), `ido` the object shown.
  Tgrop_dod_dlg(std::shared_ptr<kontekst_rejestrow> k, bool edit, std::string typ, std::string naz, int64_t ido,
                QWidget* parent = nullptr);

  bool ok = false;
  QComboBox* cx_nazwa = nullptr;
  QLineEdit* ed_wartosc = nullptr;
  QRadioButton* rb_1 = nullptr;  ///< "bieżący obiekt"
  QRadioButton* rb_2 = nullptr;  ///< "obiekty zaznaczone na mapie"
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  /// OK: the change written to the chosen objects.
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  /// The objects selected on the main map, in the layers the legend shows.
  std::vector<int64_t> zaznaczone_na_mapie() const;

  std::shared_ptr<kontekst_rejestrow> m_k;
  bool m_edit;
  std::string m_typ;
  int64_t m_ido;
};

}  // namespace dira
