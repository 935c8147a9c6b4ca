#pragma once
// "Eksport do SHP" of parcels (Texp_shp_dlg) and of buildings (Texp_shp_bud_dlg) with their
// owners, holders and lessees, and "Eksport widocznego zakresu mapy do TIFF" (Texp_tif_dlg).
// The shapefiles are written by a worker with its own connection to the project file; "Anuluj"
// stops it and the dialog stays open. The raster is drawn on this thread.

#include <QDialog>
#include <atomic>
#include <filesystem>

#include "exchange/eksport_shp_wlascicieli.h"
#include "exchange/eksport_tiff.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/ui/warstwy_dlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QThread;

namespace dira {

class Texp_shp_wl_dlg : public QDialog {
 public:
  ~Texp_shp_wl_dlg() override;

  QComboBox* cx_war = nullptr;
  QRadioButton *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr;
  QComboBox* cx_obr1 = nullptr;
  QCheckBox *cx_wl = nullptr, *cx_wd = nullptr, *cx_dz = nullptr;
  QRadioButton *rb_cr = nullptr, *rb_przec = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  QProgressBar* pb1 = nullptr;
  QLabel* lb_1 = nullptr;

  /// "OK": the file is asked for, then the export starts.
  void BitBtn1Click();
  /// Starts the export into the file (the run OK starts after its question).
  void eksportuj(const std::filesystem::path& plik);
  /// "Anuluj": stops a run (the dialog stays open), else closes.
  void BitBtn2Click();
  bool trwa() const { return m_watek != nullptr; }
  const wynik_shp_wlascicieli& wynik() const { return m_wynik; }

 protected:
  Texp_shp_wl_dlg(kontekst_warstw k, bool budynki, QWidget* parent);
  void done(int r) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  zadanie_shp_wlascicieli zadanie(const std::filesystem::path& plik) const;
  void fTaskCompleted();
  const wpis_opcji<int>& opcja_wariantu() const { return m_budynki ? opc::exp_shp_war_bud : opc::exp_shp_war; }
  const wpis_opcji<int>& opcja_separatora() const { return m_budynki ? opc::exp_shp_sep_bud : opc::exp_shp_sep; }

  kontekst_warstw m_k;
  bool m_budynki;
  std::atomic<bool> stoprunning{false};
  QThread* m_watek = nullptr;
  wynik_shp_wlascicieli m_wynik;
};

/// "Eksport do SHP" of parcels: "Eksport działek do SHP z danymi właścicieli".
class Texp_shp_dlg : public Texp_shp_wl_dlg {
 public:
  explicit Texp_shp_dlg(kontekst_warstw k, QWidget* parent = nullptr) : Texp_shp_wl_dlg(std::move(k), false, parent) {}
};

/// "Eksport do SHP" of buildings: "Eksport budynków do SHP z danymi właścicieli".
class Texp_shp_bud_dlg : public Texp_shp_wl_dlg {
 public:
  explicit Texp_shp_bud_dlg(kontekst_warstw k, QWidget* parent = nullptr) : Texp_shp_wl_dlg(std::move(k), true, parent) {}
};

/// "Eksport widocznego zakresu mapy do TIFF".
class Texp_tif_dlg : public QDialog {
 public:
  explicit Texp_tif_dlg(kontekst_warstw k, QWidget* parent = nullptr);

  QSpinBox* cx_dpi = nullptr;
  QLineEdit *ed_sz = nullptr, *ed_wy = nullptr;
  QLabel* lb_2 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  bool ok = false;

  /// "OK": the file is asked for, then the map is written.
  void BitBtn1Click();
  /// The dpi stored, the visible map written into the file; closes when it was written.
  bool eksportuj(const std::filesystem::path& plik);
  const wynik_tiff& wynik() const { return m_wynik; }

 private:
  void cx_dpiPropertiesEditValueChanged();
  kit::gis::extent zakres() const;

  kontekst_warstw m_k;
  wynik_tiff m_wynik;
};

/// "Eksport działek do SHP z danymi właścicieli" and "Eksport budynków do SHP z danymi
/// właścicieli" after "Eksport mapy do DXF"; "Eksport wybranych działek i ich właścicieli do
/// pliku csv, dbf, xls" and "Eksport mapy do pliku TIF" at the end.
void dodaj_eksporty_shp_tiff(QMenu* eksport, kontekst_warstw k);

}  // namespace dira
