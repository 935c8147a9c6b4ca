#pragma once
// Tadr_osoby_frame, "Lista adresowa" of the "Poczta" tab: the parties of the project's survey
// cases in a banded grid (grouped by the main parcel in the grouped layout), every edited row
// stored at once, numbered in the order shown; its toolbar adds parties from the register or
// by hand, starts a new list, saves and opens list files, marks rows and puts values into them.

#include <functional>
#include <memory>
#include <vector>

#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"

class QFrame;
class QPlainTextEdit;

class QAction;
class QMenu;
class QSpinBox;

namespace kit::ui {
class grid_view;
}  // namespace kit::ui

namespace dira {

struct kontekst_panelu;

class Tadr_osoby_frame : public panel_rejestru {
 public:
  struct uslugi {
    /// Row ids of the parcels marked in the parcel list.
    std::function<std::vector<int64_t>()> zaznaczone_dzialki;
    /// The point numbers chosen on the points tab.
    std::function<std::vector<std::string>()> punkty_zakladki;
  };
  Tadr_osoby_frame(std::shared_ptr<kontekst_panelu> k, uslugi u, QWidget* parent = nullptr);
  ~Tadr_osoby_frame() override;

  /// What the frame talks to the user through (tests answer its questions).
  kontekst_panelu& kontekst_ramki() { return *m_k; }

  void init();
  void close_frame();
  void zaladuj();
  void wstaw_lp();
  /// The ids in display order: kind 0 every row, 1 the marked rows, 2 the rows of main
  /// parcels; with `koresp` only rows marked "Do wysyłki".
  std::vector<int64_t> sort_order(int typ, bool koresp) const;
  int get_uklad_os() const;
  void ustaw_uklad();
  int ile_glownych();

  // --- commands ---
  /// Deletes the focused row after the question and numbers the others anew.
  void usun_wiersz();
  void mnu_clsClick();
  void mnu_1Click();
  void dxBarButton4Click();
  void mnu_dod_osClick(bool sasiednie);
  void mnu_dod_oso_recClick();
  void mnu_wstaw_do_zazClick();
  void mnu_zaz_zmien_typ_adrClick();
  void mnu_zaz_saveClick();
  void mnu_zaz_openClick();
  void ustaw_uklad_listy(int uklad);

  kit::mem::table& tadr;  ///< the list (the frame's table)
  kit::ui::grid_view* cx_view_adr = nullptr;
  QSpinBox* cx_start_lp = nullptr;
  QAction* mnu_dod_os = nullptr;
  QAction* mnu_dod_os_sas = nullptr;
  QMenu* mnu_uklad = nullptr;
  /// The whole shipment history of a row ("Status"): a pop-up under its cell, closed by a
  /// click outside it or Escape.
  void pokaz_status(int source_row);
  QFrame* pop_status = nullptr;
  QPlainTextEdit* pop_status_tekst = nullptr;

 private:
  bool jest_projekt();
  std::shared_ptr<kontekst_panelu> m_k;
  uslugi m_u;
};

}  // namespace dira
