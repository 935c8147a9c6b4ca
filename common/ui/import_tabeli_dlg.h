#pragma once
// "Import z pliku tekstowego lub xls/xlsx": a table of a text file, a spreadsheet or pasted text
// read into a work table while the user picks the separator, the rows to skip, the sheet and
// the file column of every work column; the file is read again after every change and shown.
// Two importers share the window (common/import_tabeli.h):
// - Twyr_txt_importer_frm, the coordinate editor's importer (vertex lists, mode 1): an empty
//   file name reads the clipboard; named schemes; the settings kept however it is closed;
// - Tpkt_txt_import_dlg, the point lists of the points tab, the boundary-point update and the
//   parcel numbering: runs of separators as one, the boundary-point check box of mode 1; the
//   settings kept only when closed with "OK".
// The caller reads `tt` after "OK". Modal, UI thread only.

#include <QDialog>
#include <filesystem>
#include <string>

#include "common/import_tabeli.h"
#include "kit/memtable/table.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class QToolButton;

namespace kit::ui {
class table_model;
}

namespace dira {

class Timport_tabeli_dlg : public QDialog {
 public:
  ~Timport_tabeli_dlg() override;

  /// The work table (read after "OK").
  kit::mem::table tt;
  /// What the last reading gave (the rows named in the message).
  const wynik_importu_tabeli& wynik() const { return m_wynik; }
  /// The settings as the window shows them.
  ustawienia_tabeli ustawienia() const;
  /// The point list's "utwórz nowe obiekty na EGB_PunktGraniczny (jeśli podane STB)".
  bool pkt_gr() const;

  /// Reads the file again with the window's settings (not while the window is being filled).
  void odswiez();
  /// Refills the scheme list.
  void wczytaj_zestawy();
  /// Applies the scheme of that name and reads the file again; false when it does not exist.
  bool zastosuj_zestaw(const QString& nazwa);
  /// Saves the settings as a scheme of that name (what the "Zapisz" prompt does with its answer).
  bool zapisz_zestaw(const QString& nazwa);
  bool usun_zestaw(const QString& nazwa);
  /// Sets a column's file position ("brak", "1" .. "20") as the column grid does.
  void ustaw_pozycje(int kolumna, const QString& poz);

  // The window's controls, named as the form names them.
  QRadioButton *rt = nullptr, *rs = nullptr, *ri = nullptr;
  QLineEdit* eznak = nullptr;
  QCheckBox* cx_kolejne = nullptr;
  QCheckBox* cx_pkt_gr = nullptr;
  QSpinBox* rxw = nullptr;
  QSpinBox* rx_nr_arkusza = nullptr;
  QComboBox* cb_zestaw = nullptr;
  QPlainTextEdit* ed = nullptr;
  QTableWidget* kolumny = nullptr;
  QTableView* DBGrid1 = nullptr;
  QLabel* komunikat = nullptr;

 protected:
  Timport_tabeli_dlg(importer_tabeli imp, int typ, std::filesystem::path file_name, std::filesystem::path folder_usera,
                     QWidget* parent);
  void done(int r) override;

 private:
  void zbuduj();
  void pokaz_ustawienia(const ustawienia_tabeli& u);
  void pokaz_komunikat();
  void zapisz_ustawienia();

  importer_tabeli m_imp;
  int m_typ;
  std::filesystem::path m_plik;
  std::filesystem::path m_folder;
  ustawienia_tabeli m_ust;  ///< what the window does not show (uk, the sheet in schemes)
  wynik_importu_tabeli m_wynik;
  kit::ui::table_model* m_model = nullptr;
  QAbstractItemModel* m_podglad = nullptr;  ///< m_model with the numbers as the file writes them
  int m_tag = 1;  ///< 1 while the window fills its controls: changes read nothing
};

/// The table importer of the coordinate editor.
class Twyr_txt_importer_frm : public Timport_tabeli_dlg {
 public:
  /// file_name_ empty: the clipboard's text, saved first as "tmp.txt" of the per-user folder.
  Twyr_txt_importer_frm(int typ_, const std::filesystem::path& file_name_, const std::filesystem::path& folder_usera,
                        QWidget* parent = nullptr);
};

/// The text import of point lists.
class Tpkt_txt_import_dlg : public Timport_tabeli_dlg {
 public:
  Tpkt_txt_import_dlg(int typ_, const std::filesystem::path& file_name_, const std::filesystem::path& folder_usera,
                      QWidget* parent = nullptr);
};

}  // namespace dira
