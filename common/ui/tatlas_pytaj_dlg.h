#pragma once
// "Wybierz atlas": which atlas of the map a page is saved into. The atlases are the map's
// layers whose names begin "ATLAS_" (shown without it); the atlas current in the atlas panel
// is chosen first, else the first one.

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;

namespace dira {

class Tatlas_pytaj_dlg : public QDialog {
 public:
  Tatlas_pytaj_dlg(const std::vector<QString>& atlasy, const QString& biezacy, QWidget* parent = nullptr);
  QComboBox* cx_naz = nullptr;
  bool ok = false;
  QString atlas;  ///< the chosen atlas; empty when there is none

 private:
  void BitBtn1Click();
};

}  // namespace dira
