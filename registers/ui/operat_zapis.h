#pragma once
// Filing a file into the survey documentation when no documentation frame lends its services:
// the dialog "Zapis do operatu" and an operat item stored as a document row of the project.

#include <QDialog>
#include <cstdint>
#include <string_view>

#include "kit/db/store.h"

class QLineEdit;
class QPlainTextEdit;

namespace dira {

class Tdo_operatu_dlg : public QDialog {
 public:
  explicit Tdo_operatu_dlg(QWidget* parent = nullptr);
  QLineEdit* ed_naz = nullptr;
  QPlainTextEdit* ed_opis = nullptr;
  bool ok = false;
};

/// Stores the file as a new item of the operat: a Dok row of Typ 1001 with the file as its
/// blob, the time of saving, its size, name, description, sort value and tag; its id, 0 when
/// the file cannot be read or the row not written.
int64_t dok_operatu_zapisz(kit::db::store& db, std::string_view plik, std::string_view nazwa, std::string_view opis,
                           double sort, std::string_view tag);
/// The sort value of the last item of the operat; nothing when it has none.
std::optional<double> dok_operatu_ostatni_sort(kit::db::store& db);

/// Lends plik_do_operatu the dialog (over `parent`) and the document rows of project `db`,
/// unless the survey documentation frame already lent its own. Each call binds them anew to
/// its project and window; a dialog set by someone else stays.
void zapewnij_uslugi_operatu(QWidget* parent, kit::db::store* db);

}  // namespace dira
