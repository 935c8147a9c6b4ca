#pragma once
// The scope of the land-use summaries: the precinct, only the parcels selected in the parcel
// list, an owner and a holder whose parcels alone count, and the land uses that count.

#include <QDialog>
#include <string>
#include <vector>

#include "reports/zestawienie_osob.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace dira {

class Trap_klu_dlg : public QDialog {
 public:
  /// `osoby`: the parties offered as owner and holder.
  Trap_klu_dlg(std::vector<podmiot_listy> osoby, QWidget* parent = nullptr);
  QComboBox* cx_obr = nullptr;
  QCheckBox* cx_zaz = nullptr;
  QComboBox* cx_wl = nullptr;
  QComboBox* cx_wd = nullptr;
  QListWidget* cx_uz = nullptr;
  bool ok = false;

  /// The GML id of the party chosen in the list ("" none).
  std::string wybrany(const QComboBox* cx) const;
  /// The ticked land uses.
  std::vector<std::string> uzytki() const;

 private:
  std::vector<podmiot_listy> m_osoby;
};

}  // namespace dira
