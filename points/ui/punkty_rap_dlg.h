#pragma once
// Tpunkty_rap_dlg, "Raport": the range of a point report (every point or the selected ones), the
// identifier of new points of a list, and the categories the report takes (all ticked at first).
// The range and the identifier setting are the user's options, written on "OK" in one batch.

#include <QDialog>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QRadioButton;

namespace dira {

class Tpunkty_rap_dlg : public QDialog {
 public:
  /// `kategorie`: the categories of the project's points ("" for points without one).
  explicit Tpunkty_rap_dlg(const std::vector<std::string>& kategorie, QWidget* parent = nullptr);
  void accept() override;

  /// True after "OK".
  bool ok = false;
  QRadioButton *rb_wszystkie = nullptr, *rb_zaznaczone = nullptr;
  QCheckBox* cx_id_dot = nullptr;
  QListWidget* lista_kat = nullptr;

  /// The categories ticked; nothing when every one is.
  std::optional<std::set<std::string>> kategorie() const;
};

}  // namespace dira
