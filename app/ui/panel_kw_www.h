#pragma once
// The WWW tab's right-hand panel "pnl_www_pdf": above, the land-register pages downloaded into
// the project grouped by KW number, with the download and the collective PDFs; below, the
// surveyor's own list of KW numbers ("Własna lista KW do badania"), kept in the project, with
// its imports, the viewer's page of a number and the 10-KW run (app/listy_kw, app/zbiorczy_pdf).

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/listy_kw.h"

class QTableWidget;
class QTreeWidget;
class QToolBar;

namespace kit::db {
class store;
}

namespace dira {

struct uslugi_panelu_kw {
  std::function<kit::db::store*()> projekt;
  std::function<void()> brak_projektu;
  std::filesystem::path dir_user;  ///< the per-user data folder (tmp, opcje.ini)
  /// The ids of the parcels chosen in the parcel list.
  std::function<std::vector<int64_t>()> zaznaczone_dzialki;
  /// Opens the viewer's page for a number: caption, the number as stored.
  std::function<void(const std::string& podpis, const std::string& kw)> otworz_kw;
  std::function<void()> pobierz_pdf;  ///< "Pobierz PDF" on the tab's active page
  std::function<void()> auto_10;      ///< "Pobierz 10 KW zaczynając od wskazanego na liście"
};

class Tpanel_kw_www : public QWidget {
 public:
  explicit Tpanel_kw_www(uslugi_panelu_kw u, QWidget* parent = nullptr);

  /// A project opened: its KW list and pages.
  void init(kit::db::store& projekt);
  /// The project closes: its KW list is stored.
  void zamykanie();

  void zaladuj_tt_kw();
  bool zapisz_tt_kw();
  void zaladuj_tt_www();
  const std::vector<wiersz_kw>& tt_kw() const { return m_kw; }
  const std::vector<strona_kw>& tt_www() const { return m_www; }
  QTreeWidget* view_www() const { return m_view_www; }
  QTableWidget* view_kw() const { return m_view_kw; }
  /// The KW list's current row (-1: none).
  int biezacy_kw() const;
  void ustaw_wiersz_kw(int r);
  /// A page was stored: the list is reloaded on it and the KW list's row of that number marked.
  void zapisana(const zapisana_strona& z);
  /// Numbers appended to the KW list unless listed; how many.
  int dodaj_numery(const std::vector<std::string>& numery);

  // The panel's commands.
  void btn_kw_newClick();
  void btn_kw_addClick();
  void btn_kw_wwwClick();
  void mnu_www_wczytaj_zaz_dzClick();
  void mnu_www_wczytaj_kw_txtClick();
  /// Reads a text file of numbers into the list (the file dialog's choice); how many.
  int wczytaj_plik_kw(const std::filesystem::path& plik);
  void btn_www_pdf_newClick();
  void btn_www_pdf_delClick();
  void btn_www_pdf_save_allClick();
  void mnu_save_www_1Click();
  void btn_www_save_operatClick();
  /// The collective PDF into a file / each number's pages into a folder (what the dialogs
  /// chose); false with the message shown when it failed.
  bool zapisz_zbiorczy(const std::filesystem::path& plik);
  bool zapisz_kazdy(const std::filesystem::path& folder);

 private:
  void pokaz_kw();
  std::vector<int64_t> ids_stron() const;
  bool blad_pdf(bool ok);

  uslugi_panelu_kw m_u;
  kit::db::store* m_db = nullptr;
  std::vector<wiersz_kw> m_kw;
  std::vector<strona_kw> m_www;
  QTreeWidget* m_view_www = nullptr;
  QTableWidget* m_view_kw = nullptr;
  bool m_laduje = false;
};

}  // namespace dira
