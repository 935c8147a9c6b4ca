/*
 * Shows the style sets kept on the account server in a table and lets the user save the map's
 * present look as a new set or remove the chosen one. zaladuj fetches the records into `tt` and
 * builds the rows from them, hiding the record's id and owner in the first cell. Both buttons act
 * on the server and then load the list again, so the table follows the server and is not edited in
 * place.
 */
#include "map/ui/styl_man_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "map/styl_menedzer.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/srv_rekordy.h"

namespace dira {

Tstyl_man_dlg::Tstyl_man_dlg(Tgis_frame& f, QString typ, QWidget* parent) : QDialog(parent), m_f(f), m_typ(std::move(typ)) {
  setWindowTitle(QString::fromUtf8("Zarządzanie stylami"));
  auto* l = new QVBoxLayout(this);
  view = new QTableWidget(0, 3, this);
  view->setHorizontalHeaderLabels({"Nazwa", "Data modyfikacji", "User"});
  view->verticalHeader()->hide();
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // The owner's number is filled in for all accounts, but the column is shown to the administrator
  // alone.
  view->setColumnHidden(2, !admin());
  l->addWidget(view, 1);
  auto* dol = new QHBoxLayout;
  btn_dod = new QPushButton(QString::fromUtf8("Zapisz aktualne ustawienia jako ..."), this);
  btn_usun = new QPushButton(QString::fromUtf8("Usuń"), this);
  auto* zamknij = new QPushButton(QStringLiteral("Zamknij"), this);
  dol->addWidget(btn_dod);
  dol->addWidget(btn_usun);
  dol->addStretch(1);
  dol->addWidget(zamknij);
  l->addLayout(dol);
  connect(btn_dod, &QPushButton::clicked, this, [this] { btn_dodClick(); });
  connect(btn_usun, &QPushButton::clicked, this, [this] { btn_usunClick(); });
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
  resize(560, 420);
  zaladuj();
}

bool Tstyl_man_dlg::admin() const {
  auto* srv = session().db_srv;
  // Without a server connection nobody counts as administrator.
  return srv && srv->user().logon == "Admin";
}

void Tstyl_man_dlg::zaladuj() {
  // Emptied before the request, so after a failure no old rows remain that could still be chosen
  // for removal.
  view->setRowCount(0);
  auto* srv = session().db_srv;
  // The administrator's list is sorted by owner first and by name within an owner; the visible
  // name comes from "grupa", while the sorting uses "nazwa".
  const auto r = dok_srv_lista(srv, tt, m_typ.toStdString(), admin() ? "4" : "2", "", admin() ? "user,nazwa" : "nazwa",
                               "", "id#i,nazwa,grupa,typ,minver#i,user#i,data_mod");
  if (!r) {
    toast(komunikat(r.error()));
    return;
  }
  for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) {
    const int w = view->rowCount();
    view->insertRow(w);
    auto* n = new QTableWidgetItem(QString::fromStdString(tt.as_text("grupa")));
    // Removal reads the id and the owner back from this cell, so it does not depend on the
    // position of the row or of the record in `tt`.
    n->setData(Qt::UserRole, static_cast<qlonglong>(tt.as_int("id")));
    n->setData(Qt::UserRole + 1, static_cast<qlonglong>(tt.as_int("user")));
    view->setItem(w, 0, n);
    view->setItem(w, 1, new QTableWidgetItem(QString::fromStdString(tt.as_text("data_mod"))));
    view->setItem(w, 2, new QTableWidgetItem(QString::number(tt.as_int("user"))));
  }
}

void Tstyl_man_dlg::btn_dodClick() {
  bool ok = false;
  const QString n = QInputDialog::getText(this, QStringLiteral("Nowa stylizacja"), QStringLiteral("Nazwa"),
                                          QLineEdit::Normal, {}, &ok);
  if (!ok || n.trimmed().isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = zapisz_stylizacje(session().db_srv, m_f.widgety().GIS->scene(), n.trimmed(), admin(), session().main_user_id,
                                   m_f.style.folder, std::filesystem::path(dir_user));
  // The override cursor is a stack, so this call must match the one above, and it comes before the
  // warning so that the box does not show the wait cursor.
  QApplication::restoreOverrideCursor();
  if (w == wynik_zapisu_stylu::blad_wysylki || w == wynik_zapisu_stylu::blad_pakowania)
    QMessageBox::warning(this, windowTitle(), QString::fromUtf8("Błąd przy próbie zapisu stylu!"));
  zaladuj();
}

void Tstyl_man_dlg::btn_usunClick() {
  // The current row is -1 when nothing is chosen, and the click then has no effect.
  auto* i = view->currentRow() >= 0 ? view->item(view->currentRow(), 0) : nullptr;
  if (!i) return;
  // Sets owned by user 1 are treated as the default templates, which other accounts than the
  // administrator's may not remove.
  if (!admin() && i->data(Qt::UserRole + 1).toLongLong() == 1) {
    QMessageBox::information(this, windowTitle(), QString::fromUtf8("Nie ma możliwości usunięcia domyślnego szablonu."));
    return;
  }
  if (QMessageBox::question(this, windowTitle(), QString::fromUtf8("Na pewno usunąć stylizację \"%1\"?").arg(i->text()),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  usun_stylizacje(session().db_srv, i->data(Qt::UserRole).toLongLong());
  zaladuj();
}

}  // namespace dira
