#pragma once
// Tpunkty_gra_dlg, "Aktualizacja punktów granicznych": a new survey of boundary points read
// through the point-list importer (mode 2), matched with the project's boundary points and
// qualified in the point table (points/punkty_gra.h), old and new values side by side, the
// differing cells coloured. The threshold and the Operat setting are the user's options, stored
// at close when changed. "Wykonaj analizę" lists the effects on the page "Wynik analizy"
// (points/punkty_analiza.h) and shows them applied in "Stan nowy" beside the main map's
// "Stan dotychczasowy"; a click on "Tak/Nie" repeats the run with the decisions; "Zastosuj ..."
// writes the update (points/punkty_aktualizacja.h) and closes; "Raport" prints the effects.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/kontekst.h"
#include "common/ui/rozmowa.h"
#include "kit/memtable/table.h"
#include "points/punkty_analiza.h"

class QAction;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kit::gis {
class viewer;
}  // namespace kit::gis

namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class usluga_mapy;

class Tpunkty_gra_dlg : public QDialog {
 public:
  /// `k` the open project; `r` how it talks to the user (its plik_odczytu chooses the survey
  /// file, its wykonaj runs the importer); `dir_user` keeps the importer's settings.
  Tpunkty_gra_dlg(const kontekst& k, rozmowa r, std::filesystem::path dir_user, usluga_mapy* mapa = nullptr,
                  QWidget* parent = nullptr);
  ~Tpunkty_gra_dlg() override;

  /// "Wczytaj punkty": a file chosen, read through the importer, matched and qualified.
  void btn_wczytajClick();
  /// The threshold changed: asks whether to qualify every row again.
  void cx_odchChange();
  void btn_pomocClick();
  /// "Wykonaj analizę": the page "Wynik analizy" and the run in mode 1.
  void mnu_analizaClick();
  /// A click on "Tak/Nie" of the result row: the decision inverted, the run in mode 2.
  void przelacz_decyzje(int wiersz);
  /// "Zastosuj nowe współrzędne i przebiegi granic".
  void mnu_zapiszClick();
  /// "Raport": the effects grouped by point in the report preview.
  void mnu_raportClick();
  void done(int r) override;

  /// Called after the update was written (the points tab reloads its list).
  std::function<void()> po_aktualizacji;

  /// The point table (`tt` of the window).
  kit::mem::table tt;
  /// The analysis: `tz` and what the update reads of the last run.
  stan_analizy stan;
  kit::ui::grid_view* grid = nullptr;
  /// The result grid over `tz`.
  kit::ui::grid_view* grid_tz = nullptr;
  QTabWidget* strony = nullptr;
  /// "Stan dotychczasowy" and "Stan nowy", kept on one extent.
  kit::gis::viewer *gis_stary = nullptr, *gis_nowy = nullptr;
  QSpinBox* cx_odch = nullptr;
  QToolButton* btn_ustawienia = nullptr;
  QAction *mnu_kolory = nullptr, *mnu_operat = nullptr;
  QAction *btn_wczytaj = nullptr, *btn_analiza = nullptr, *btn_zastosuj = nullptr, *btn_raport = nullptr;
  QAction *btn_zamknij = nullptr, *btn_pomoc = nullptr;

 private:
  void zbuduj_siatke();
  void zbuduj_siatke_wynikow(QWidget* rodzic);
  void zapisz_opcje();
  void uruchom(tryb_analizy tryb);
  void warstwa_znacznikow();
  /// "Stan nowy" centred on the result row's new place (its old one for a removal).
  void centruj(int wiersz);

  kontekst m_k;
  rozmowa m_r;
  std::filesystem::path m_dir_user;
  std::unique_ptr<kit::ui::table_model> m_model, m_model_tz;
  usluga_mapy* m_mapa = nullptr;
  int m_odch_zapisana = 0;
  bool m_operat_zapisany = true;
};

}  // namespace dira
