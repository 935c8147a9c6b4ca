#pragma once
// The layer chooser "Wskaż warstwę" every subsystem opens: the map's layer commands, the parcel
// and point panels, the imports and the topology windows. One class for all of them, in the
// lowest ui library they share.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

namespace dira {

/// "Wskaż warstwę": the names the opener lists in `lb1`, "Dodaj" (hidden unless the opener
/// shows it) for a typed new name, "OK" or a double click; `ok` is false until one of them
/// closes the dialog.
class Tgis_war_dlg : public QDialog {
 public:
  /// An empty chooser (several lines may be chosen): the opener lists the names with
  /// ustaw_warstwy, may set the window's caption and show "Dodaj".
  explicit Tgis_war_dlg(QWidget* parent = nullptr);
  /// A chooser of one name: `tytul` (when given) above the list, the line `wybrana` chosen,
  /// "Dodaj" shown when `dodaj`; "OK" waits until a line is chosen.
  Tgis_war_dlg(const QString& tytul, const QStringList& warstwy, int wybrana, bool dodaj, QWidget* parent = nullptr);

  bool ok = false;
  QListWidget* lb1 = nullptr;
  QPushButton* btn_dod = nullptr;  ///< "Dodaj"

  /// Lists the names (the first becomes the chosen one), several chosen at once or one.
  void ustaw_warstwy(const QStringList& nazwy, bool wielokrotny);
  /// "Dodaj" with the typed name: false for an empty name, false with the warning for a name on
  /// the list; else the name is appended and chosen.
  bool dodaj_warstwe(const QString& nazwa);
  /// The current line of the list ("" when none).
  QString wybrana() const;
  /// The selected lines, in the list's order.
  QStringList wybrane() const;

  /// The warning of a refused name (a warning box when not set).
  std::function<void(const QString&)> ostrzezenie;

 private:
  void zatwierdz();
  bool m_wymaga_wyboru = false;
};

}  // namespace dira
