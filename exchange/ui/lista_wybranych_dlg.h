#pragma once
// "Eksport wybranych działek, właścicieli i władających" (Trap_adr_dlg): the list of chosen
// parcels and their parties, kept in the project, with its exports; and "Dodawanie osób"
// (Trap_adr_dod_dlg), which adds the parties of parcels given by number, all at once ("*") or
// as chosen in the parcel list.

#include <QDialog>
#include <memory>

#include "exchange/lista_wybranych.h"
#include "exchange/ui/warstwy_dlg.h"
#include "kit/memtable/table.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class Trap_adr_dlg : public QDialog {
 public:
  explicit Trap_adr_dlg(kontekst_warstw k, QWidget* parent = nullptr);
  ~Trap_adr_dlg() override;

  kit::mem::table tt;
  kit::ui::grid_view* grid = nullptr;
  QAction *mnu_new = nullptr, *mnu_dodaj_dz = nullptr, *mnu_del = nullptr, *mnu_csv = nullptr, *mnu_dbf = nullptr,
          *mnu_xls = nullptr, *mnu_txt = nullptr, *mnu_close = nullptr;

  void mnu_newClick();
  void mnu_delClick();
  void mnu_dodaj_dzClick();
  /// An export: the file is asked for, then written.
  void eksportuj(format_listy f);

 protected:
  void done(int r) override;

 private:
  kontekst_warstw m_k;
  std::unique_ptr<kit::ui::table_model> m_model;
  bool m_zapisana = false;
};

class Trap_adr_dod_dlg : public QDialog {
 public:
  Trap_adr_dod_dlg(kontekst_warstw k, kit::mem::table& tl, QWidget* parent = nullptr);

  QComboBox* cx_obreb = nullptr;
  QLineEdit* edit1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QPushButton* btn_dod_zaz = nullptr;
  QCheckBox *cx_dod_wl = nullptr, *cx_dod_wd = nullptr, *cx_dod_dz = nullptr, *cx_lacz = nullptr,
            *cx_adr_kor = nullptr, *cx_nr_obr = nullptr, *cx_dopisz_dz = nullptr, *cx_brak_ulicy = nullptr,
            *cx_kw = nullptr;
  QComboBox* cx_typ = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  bool ok = false;

  /// The parties of the parcel with this object id, or with 0 of the number typed ("*" all).
  bool wstaw_z_dz(int64_t id);
  /// The parties of the parcels chosen in the parcel list (the number typed plays no part).
  void btn_dod_zazClick();

 protected:
  void done(int r) override;

 private:
  opcje_dodawania opcje() const;
  bool wstaw(const dzialka_wybrana& d);

  kontekst_warstw m_k;
  kit::mem::table& m_tl;
  std::vector<std::pair<QString, QString>> m_obreby;  // name, key
};

}  // namespace dira
