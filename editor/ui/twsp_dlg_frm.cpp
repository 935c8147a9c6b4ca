/*
 * Wraps one coordinate editor frame in a dialog and wires it to the dialog's own copy of the
 * editing context. No object is loaded here, so the frame has none until its zaladuj_ob is called.
 */
#include "editor/ui/twsp_dlg_frm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/ui/twsp_edit_frame.h"

namespace dira {

Twsp_dlg_frm::Twsp_dlg_frm(const kontekst_edycji& k, QWidget* parent) : QDialog(parent), m_k(k) {
  setWindowTitle(QStringLiteral("Geometria obiektu"));
  setSizeGripEnabled(true);
  pnl1 = new QWidget(this);
  fwsp = new Twsp_edit_frame(pnl1);
  fwsp->db = &m_k.db;
  fwsp->epsg = m_k.epsg;
  // Points into the member m_k, not the parameter k, which may be gone after construction; without
  // it zapisz_zmiany returns at once.
  fwsp->kontekst = &m_k;
  fwsp->pokaz_zapisz(true);
  fwsp->pokaz_nowy_obiekt(true);
  auto* lp = new QVBoxLayout(pnl1);
  lp->setContentsMargins(0, 0, 0, 0);
  lp->addWidget(fwsp);

  auto* ok_btn = new QPushButton(QStringLiteral("OK"), this);
  auto* zamknij = new QPushButton(QStringLiteral("Zamknij"), this);
  connect(ok_btn, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  dol->addWidget(ok_btn);
  dol->addWidget(zamknij);
  auto* l = new QVBoxLayout(this);
  l->addWidget(pnl1, 1);
  l->addLayout(dol);
  resize(900, 640);
}

}  // namespace dira
