#pragma once
// "Edycja danych dokumentu": a document's description and date.

#include <QDialog>
#include <optional>

#include "kit/value.h"

class QDateEdit;
class QPlainTextEdit;

namespace dira {

class Tdokument_edit_dlg : public QDialog {
 public:
  /// `data` nothing: the document has no date yet (the editor shows it empty).
  Tdokument_edit_dlg(const QString& opis, std::optional<kit::date_time> data, QWidget* parent = nullptr);
  QString opis() const;
  /// The date edited; nothing while it is left empty.
  std::optional<kit::date_time> data() const;
  bool ok = false;
  QPlainTextEdit* ed_opis = nullptr;
  QDateEdit* ed_data_dok = nullptr;
};

}  // namespace dira
