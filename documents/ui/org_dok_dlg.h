#pragma once
// "Informacje o pliku" (Torg_dok_dlg): the group, date and description of a work's document, new
// or stored; "Opcje" (Torg_folder_dlg): the work folders' settings of opcje.ini [PRACE_DOK].
// UI thread only.

#include <QDialog>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "documents/ui/robota_dlg.h"
#include "kit/json/doc.h"
#include "kit/value.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dira {

class Torg_dok_dlg : public QDialog {
 public:
  Torg_dok_dlg(uslugi_prac u, bool edit, int64_t id, QWidget* parent = nullptr);
  bool edit = false;
  int64_t id = 0;
  bool ok = false;
  /// The record edited; nothing for a new document or one that could not be fetched.
  std::optional<kit::json::doc> d;

  std::string grupa() const;
  std::string opis() const;
  kit::date_time data_dok() const;
  /// "OK": a stored document's record sent back changed in these three fields.
  void BitBtn1Click();

  QComboBox* ed_grupa = nullptr;
  QDateEdit* ed_data_dok = nullptr;
  QPlainTextEdit* ed_opis = nullptr;
  QPushButton* btn_ok = nullptr;

 private:
  uslugi_prac m_u;
};

class Torg_folder_dlg : public QDialog {
 public:
  Torg_folder_dlg(std::filesystem::path opcje_ini, QWidget* parent = nullptr);
  bool ok = false;
  /// "OK": the settings into opcje.ini.
  void zapisz();

  QCheckBox *cx_dir_tak = nullptr, *cx_dir_copy_doc = nullptr, *cx_gml = nullptr;
  QLineEdit* ed_kat = nullptr;
  std::array<QComboBox*, 5> cb_p{};
  std::array<QComboBox*, 4> cb_z{};

 private:
  std::filesystem::path m_ini;
};

}  // namespace dira
