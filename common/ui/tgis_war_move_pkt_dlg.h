#pragma once
// "Wskaż warstwy": which layers' objects follow a moved point that is a vertex of their lines.
// The map's vertex edit, the points panel's write-back and the coordinate editor all ask it; one
// class for all of them, in the lowest ui library they share.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace dira {

/// The offered layers in the check list `cx_1` above the text `lb_1`, every one ticked when
/// listed; "OK" sets `ok` and closes, "Anuluj" (or Escape) closes with `ok` false. The opener may
/// set its own caption or text.
class Tgis_war_move_pkt_dlg : public QDialog {
 public:
  /// An empty dialog: the opener lists the names with ustaw.
  explicit Tgis_war_move_pkt_dlg(QWidget* parent = nullptr);
  /// The dialog with `warstwy` listed.
  explicit Tgis_war_move_pkt_dlg(const QStringList& warstwy, QWidget* parent = nullptr);

  bool ok = false;
  QListWidget* cx_1 = nullptr;
  QLabel* lb_1 = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_anuluj = nullptr;

  /// Lists the names in place of the former ones, every one ticked.
  void ustaw(const QStringList& nazwy);
  /// The ticked names, in the list's order.
  QStringList zaznaczone() const;
};

}  // namespace dira
