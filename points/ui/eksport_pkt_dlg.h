#pragma once
// "Eksport punktów do pliku tekstowego": the survey points (all, or those chosen in the points
// grid) into a delimited text file, the choices kept in the user's options on the server.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "points/punkty_eksport.h"

class QCheckBox;
class QRadioButton;

namespace dira {

class Texport_pkt_txt_dlg : public QDialog {
 public:
  /// `zaznaczone` gives the chosen points of the grid; `plik` asks for the file (filter, default
  /// extension, proposed name; "" when cancelled); `komunikat` tells the user.
  Texport_pkt_txt_dlg(kit::db::store& projekt, std::function<std::vector<int64_t>()> zaznaczone,
                      std::function<QString(const QString&, const QString&, const QString&)> plik,
                      std::function<void(const QString&)> komunikat, QWidget* parent = nullptr);

  QCheckBox *cb1, *cb2, *cb3, *cb4, *cb5, *cb6, *cb_spd, *cb_isd, *cb_stb, *cb_operat, *cb_ozr, *cb_kat, *cb_lokid,
      *cb_dod, *cb_naz;
  QRadioButton *rb1, *rb2, *rb3, *rb4, *rb_all, *rb_zaz, *rb_nr1, *rb_nr2, *rb_nr3;
  bool ok = false;

  /// The choices as the export takes them (the file aside).
  zadanie_eksportu_pkt zadanie() const;
  /// "OK": the file asked for, checked, the choices stored, the file written; the dialog closes
  /// when it was.
  void BitBtn1Click();
  /// Writes the file chosen; false when that failed (the user told).
  bool eksportuj(const std::filesystem::path& plik);

 private:
  void zapisz_opcje();

  kit::db::store& m_projekt;
  std::function<std::vector<int64_t>()> m_zaznaczone;
  std::function<QString(const QString&, const QString&, const QString&)> m_plik;
  std::function<void(const QString&)> m_komunikat;
};

}  // namespace dira
