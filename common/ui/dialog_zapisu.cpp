#include "common/ui/dialog_zapisu.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>

#include "common/katalogi.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

fs::path opcje_ini() { return fs::path(dir_user) / "opcje.ini"; }

}  // namespace

QString propozycja_zapisu(const QString& nazwa) {
  const QFileInfo f(nazwa);
  if (!nazwa.isEmpty() && f.isAbsolute() && QFileInfo(f.absolutePath()).isDir() &&
      !w_katalogu_uzytkownika(f.absolutePath().toStdString(), dir_user))
    return nazwa;
  QString dokumenty = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dokumenty.isEmpty() || !QFileInfo(dokumenty).isDir()) dokumenty = QDir::homePath();
  const fs::path katalog = katalog_zapisu(opcje_ini(), dir_user, dokumenty.toStdString());
  const QString k = QString::fromStdString(katalog.string());
  return nazwa.isEmpty() ? k : QDir(k).filePath(f.fileName());
}

QString plik_do_zapisu(QWidget* rodzic, const QString& tytul, const QString& nazwa, const QString& filtr,
                       QFileDialog::Options opcje) {
  const QString plik = QFileDialog::getSaveFileName(rodzic, tytul, propozycja_zapisu(nazwa), filtr, nullptr, opcje);
  if (!plik.isEmpty()) zapamietaj_katalog_zapisu(opcje_ini(), plik.toStdString());
  return plik;
}

}  // namespace dira
