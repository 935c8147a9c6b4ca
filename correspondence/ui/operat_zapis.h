#pragma once
// Filing a file into the survey documentation from anywhere in the program: the dialog "Zapis
// do operatu", and the services model/operat_linki files through when the documentation frame
// has not lent its own, which store the document through correspondence/operat as the frame
// does.

#include <QDialog>
#include <optional>
#include <string_view>

#include "model/operat_linki.h"

class QLineEdit;
class QPlainTextEdit;

namespace kit::db {
class store;
}

namespace dira {

class Tdo_operatu_dlg : public QDialog {
 public:
  explicit Tdo_operatu_dlg(QWidget* parent = nullptr);
  QLineEdit* ed_naz = nullptr;
  QPlainTextEdit* ed_opis = nullptr;
  bool ok = false;
};

/// "Zapis do operatu" over `parent` with both fields filled with the proposed name; nothing when
/// cancelled.
std::optional<opis_dokumentu> zapytaj_o_dokument(QWidget* parent, std::string_view proposed);

/// Lends the filing services over `parent` and project `db` unless the documentation frame
/// already lent its own. Each call binds them anew to its project and window; a dialog set by
/// someone else stays.
void lacz_uslugi_operatu(QWidget* parent, kit::db::store* db);

/// Makes common/ui's zapewnij_uslugi_operatu lend these services (the registration of the
/// documentation's frames does it).
void zapewniaj_uslugi_operatu();

}  // namespace dira
