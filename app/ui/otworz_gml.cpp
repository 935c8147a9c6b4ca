/*
 * Sets up Qt file dialogs for choosing GML files and connects each to the version hint before
 * exec(), so the hint follows the selection while the dialog runs.
 */
#include "app/ui/otworz_gml.h"

#include <QFileDialog>

#include "app/podpowiedz_gml.h"
#include "common/session.h"

namespace dira {

void podlacz_podpowiedz_gml(QFileDialog& dialog) {
  // The dialog is also the context object, so the connection ends with it and the captured
  // reference cannot dangle.
  QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&dialog](const QString& sciezka) {
    const auto folder = dialog.directory().absolutePath().toStdString();
    const auto p = podpowiedz_wersji_gml(folder, sciezka.toStdString());
    if (p) toast(p->tytul + " - " + p->plik);
  });
}

QString wybierz_plik_gml(QWidget* parent) {
  QFileDialog dialog(parent, {}, {}, "Pliki GML (*.gml)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix("gml");
  podlacz_podpowiedz_gml(dialog);
  // An accepted dialog that returns no file is treated like a cancelled one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QStringList wybierz_pliki_gml(QWidget* parent) {
  QFileDialog dialog(parent, {}, {}, "GML (*.gml)");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix("gml");
  podlacz_podpowiedz_gml(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace dira
