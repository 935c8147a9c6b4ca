#pragma once
// "Wyszukiwanie jednostki rejestrowej", the registration-unit finder: the project's land
// registration units with a find panel that filters them, and the parcels of the unit in focus
// (reloaded at each change of focus), to pick one parcel. The caller reads `ok` and
// wybrana_dzialka(). Modal, UI thread.

#include <QDialog>
#include <QTimer>
#include <cstdint>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

class QPushButton;

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class Tjr_wyb_dlg : public QDialog {
 public:
  /// The finder over the project of `k` (its lists are read when the dialog is shown).
  explicit Tjr_wyb_dlg(const kontekst& k, QWidget* parent = nullptr);
  ~Tjr_wyb_dlg() override;

  /// The units: id, gml_id, idd (idJednostkiRejestrowej).
  kit::mem::table tjr;
  /// The parcels of the unit in focus: id, gml_id, idd (idDzialki).
  kit::mem::table tdz;
  kit::ui::grid_view* vjr = nullptr;
  kit::ui::grid_view* vdz = nullptr;
  QPushButton* BitBtn1 = nullptr;  ///< "Przejdź do działki"
  QPushButton* BitBtn2 = nullptr;  ///< "Anuluj"
  /// Gives the find panel the focus once the dialog is shown.
  QTimer Timer1;
  /// "Przejdź do działki" was pressed.
  bool ok = false;

  void zaladuj_jr();
  /// The parcels of the unit in focus; none when no unit is.
  void zaladuj_dz();
  /// The row id of the parcel in focus; 0 when none.
  int64_t wybrana_dzialka() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  kontekst m_k;
  kit::ui::table_model* m_model_jr = nullptr;
  kit::ui::table_model* m_model_dz = nullptr;
  bool m_zaladowane = false;
};

}  // namespace dira
