#pragma once
// Traport_man_dlg "Zarządzanie szablonami": the report templates of one kind on the account
// server - added on the basis of another, edited (Traport_man_edit_dlg), deleted.

#include <QDialog>
#include <cstdint>
#include <string>

#include "kit/memtable/table.h"

class QTableWidget;

namespace dira {

class Traport_man_dlg : public QDialog {
 public:
  Traport_man_dlg(QWidget* parent, std::string typ);

  /// Reloads the list; the row of `id` becomes the current one when it is there.
  void zaladuj(int64_t id = 0);
  void dodaj();
  void edytuj();
  void usun();
  /// The id and owner of the current row (0 when the list is empty).
  int64_t biezacy_id() const;

  std::string typ;
  bool ok = false;
  bool admin = false;
  kit::mem::table tt;
  QTableWidget* grid = nullptr;
  static inline std::string strona_pomocy = "https://dira.pl";

 private:
  int64_t biezacy_user() const;
  std::string biezaca_nazwa() const;
};

}  // namespace dira
