#pragma once
// The open dialog for GML files, with the schema-version hint while a file is being chosen.

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace dira {

/// Shows the hint of the selected file (when the user switched it on) as a passing
/// notification each time the dialog's selection changes.
void podlacz_podpowiedz_gml(QFileDialog& dialog);

/// Asks for one GML file ("Pliki GML", extension "gml"); "" when cancelled.
QString wybierz_plik_gml(QWidget* parent);
/// Asks for one or more GML files; empty when cancelled.
QStringList wybierz_pliki_gml(QWidget* parent);

}  // namespace dira
