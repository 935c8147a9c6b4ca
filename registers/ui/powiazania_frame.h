#pragma once
// Tlinki_frame, the links panel "Powiązania": one row per link of the object the data panels
// show (association, target GML id), each association cut at 100 targets until "Odśwież";
// a double click follows a link, the arrows walk the window's history of shown objects.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "registers/ui/dzialki_kontekst.h"

class QAction;
class QLabel;
class QTableWidget;
class QToolBar;

namespace dira {

class Tlinki_frame : public QWidget {
 public:
  explicit Tlinki_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);

  /// The row-header width from opcje.ini [Last] Form_linki (default 150).
  void init();
  void save();
  /// Shows the links of object `id`; `all` shows every target of each association.
  void ustaw_dane(int64_t id, bool all);
  /// Shows the object the focused row names (recorded in the history).
  void follow_link();
  void btn_backClick();
  void btn_forwardClick();
  /// "Odśwież": the object last shown, every target.
  void dxBarButton1Click();

  /// The window's history: one step back / forward, giving the id now current; nothing when the
  /// step is not possible.
  std::function<std::optional<int32_t>()> wstecz, naprzod;

  QTableWidget* vdane = nullptr;
  QLabel* dx_lbl_1 = nullptr;
  QToolBar* bar = nullptr;
  QAction* dxBarButton1 = nullptr;
  QAction* btn_back = nullptr;
  QAction* btn_forward = nullptr;

 private:
  std::shared_ptr<kontekst_rejestrow> m_k;
  int64_t m_ostatni = -1;
};

}  // namespace dira
