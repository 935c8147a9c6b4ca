#pragma once
// The differential import's log: every object of the file with what happened to it and the
// objects that left the project, conflicts first; the list can be saved as text.

#include <QDialog>
#include <string>
#include <vector>

#include "gml/import_roznicowy.h"

class QLineEdit;
class QTableWidget;

namespace dira {

class Tgml_read_log_dlg : public QDialog {
 public:
  Tgml_read_log_dlg(QWidget* parent, const std::vector<wiersz_logu>& troz, const std::vector<wiersz_logu>& tdel);

  /// Scheme and host of the maker's help pages.
  static inline std::string strona_pomocy = "https://dira.pl";
  bool ok = false;

  /// Rows in the order shown.
  const std::vector<wiersz_logu>& wiersze() const { return m_wiersze; }

 private:
  void filtruj(const QString& tekst);
  void zapisz();

  std::vector<wiersz_logu> m_wiersze;
  QTableWidget* m_siatka;
  QLineEdit* m_szukaj;
};

}  // namespace dira
