#pragma once
// "Geometria obiektu": the coordinate editor of the object chosen on the map, without the rest
// of the object editor; its own "Zapisz zmiany" writes the object row (closing saves nothing).
// Modal, UI thread only.

#include <QDialog>

#include "editor/edycja_obiektu.h"

class QWidget;

namespace dira {

class Twsp_edit_frame;

class Twsp_dlg_frm : public QDialog {
 public:
  explicit Twsp_dlg_frm(const kontekst_edycji& k, QWidget* parent = nullptr);

  bool ok = false;
  QWidget* pnl1 = nullptr;
  Twsp_edit_frame* fwsp = nullptr;

 private:
  kontekst_edycji m_k;
};

}  // namespace dira
