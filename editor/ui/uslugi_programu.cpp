// The program's dialogs behind the editor's hooks (uslugi_edytora.h).
#include <QApplication>

#include "common/katalogi.h"
#include "common/ui/import_tabeli_dlg.h"
#include "editor/ui/uslugi_edytora.h"

namespace dira {

namespace {

/// The vertex list of the table importer (mode 1); nothing when cancelled.
std::optional<std::vector<std::pair<std::optional<double>, std::optional<double>>>> importuj_wierzcholki(
    QWidget* rodzic, const std::string& plik) {
  Twyr_txt_importer_frm d(1, plik, dir_user, rodzic);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::pair<std::optional<double>, std::optional<double>>> out;
  const auto liczba = [&](const char* pole) -> std::optional<double> {
    if (d.tt.is_null(pole)) return std::nullopt;
    return d.tt.as_float(pole);
  };
  for (d.tt.first(); !d.tt.eof(); d.tt.next()) out.emplace_back(liczba("x"), liczba("y"));
  return out;
}

uslugi_edytora nowe_uslugi() {
  uslugi_edytora u;
  u.importer_tabeli = importuj_wierzcholki;
  return u;
}

}  // namespace

uslugi_edytora& uslugi_edytora_programu() {
  static uslugi_edytora u = nowe_uslugi();
  return u;
}

}  // namespace dira
