/*
 * Lists the report templates of one `typ` in a grid and lets the user add, edit or delete them.
 * The constructor settles `admin` first, because it decides which columns are visible and what
 * zaladuj() asks the server for. zaladuj() reads the list into `tt` and copies it to the grid;
 * afterwards the grid's current row alone says which template a command applies to. Adding and
 * editing go through Traport_man_edit_dlg, and the list is reloaded when that dialog reports `ok`.
 */
#include "reports/ui/traport_man_dlg.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "common/session.h"
#include "reports/szablony.h"
#include "reports/ui/traport_man_edit_dlg.h"

namespace dira {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Column numbers of the grid, in the order of the header labels and of the array `t` in zaladuj().
// `k_ile` has to stay last: with eight columns numbered 0 to 7 it equals 8 and serves as their
// count.
enum kolumna { k_nazwa, k_grupa, k_data, k_typ, k_minver, k_rodzaj, k_user, k_id, k_ile };

}  // namespace

Traport_man_dlg::Traport_man_dlg(QWidget* parent, std::string typ_) : QDialog(parent), typ(std::move(typ_)) {
  setWindowTitle("Zarządzanie szablonami");
  setObjectName("Traport_man_dlg");
  resize(820, 460);
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  auto* a = bar->addAction("Dodaj", this, [this] { dodaj(); });
  a->setToolTip("Dodaj nowy raport na bazie istniejącego");
  a->setObjectName("btn_dodaj");
  bar->addAction("Edytuj", this, [this] { edytuj(); })->setObjectName("btn_edytuj");
  bar->addAction("Usuń", this, [this] { usun(); })->setObjectName("btn_usun");
  bar->addSeparator();
  bar->addAction("Pomoc", this, [] {
    QDesktopServices::openUrl(QUrl(q(strona_pomocy) + "/opis-programu/zarzadzanie-szablonami"));
  });
  bar->addAction("Zamknij", this, &QDialog::reject);
  lay->addWidget(bar);
  grid = new QTableWidget(0, k_ile, this);
  grid->setHorizontalHeaderLabels({"Nazwa", "Grupa", "Data modyfikacji", "Typ", "Min ver.", "Rodzaj", "User", "id"});
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setSectionResizeMode(k_nazwa, QHeaderView::Stretch);
  grid->verticalHeader()->setDefaultSectionSize(22);
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { edytuj(); });
  lay->addWidget(grid);

  admin = administrator(session().db_srv);
  // Hiding affects only the display. The cells are still filled, so biezacy_id() and
  // biezacy_user() can read their columns for an ordinary user too.
  for (int c : {k_typ, k_minver, k_user, k_id}) grid->setColumnHidden(c, !admin);
  zaladuj();
  ok = false;
}

// On a server error the grid keeps its previous rows, since it is cleared only after the list has
// arrived.
void Traport_man_dlg::zaladuj(int64_t id) {
  const auto w = lista_szablonow(session().db_srv, tt, typ, admin);
  if (!w) {
    toast(w.error().tekst());
    return;
  }
  grid->setRowCount(0);
  // `biezacy` starts at 0, so an `id` that is not in the list, including the default 0, selects
  // the first row.
  int wiersz = 0, biezacy = 0;
  for (tt.first(); !tt.eof(); tt.next(), ++wiersz) {
    grid->insertRow(wiersz);
    const int64_t user = tt.as_int("user");
    const QString t[k_ile] = {q(tt.as_text("nazwa")),
                              q(tt.as_text("grupa")),
                              q(tt.as_text("data_mod")).replace('T', ' '),
                              q(tt.as_text("typ")),
                              QString::number(tt.as_int("minver")),
                              user == 1 ? QString("domyślny") : QString(),
                              QString::number(user),
                              QString::number(tt.as_int("id"))};
    for (int c = 0; c < k_ile; ++c) grid->setItem(wiersz, c, new QTableWidgetItem(t[c]));
    if (user == 1) grid->item(wiersz, k_rodzaj)->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    if (tt.as_int("id") == id) biezacy = wiersz;
  }
  // Selecting a row also makes it current. An empty list has no current row, which the readers
  // below turn into 0 or an empty name.
  if (wiersz > 0) grid->selectRow(biezacy);
  grid->resizeColumnsToContents();
  grid->horizontalHeader()->setSectionResizeMode(k_nazwa, QHeaderView::Stretch);
}

int64_t Traport_man_dlg::biezacy_id() const {
  const int r = grid->currentRow();
  return r < 0 ? 0 : grid->item(r, k_id)->text().toLongLong();
}

int64_t Traport_man_dlg::biezacy_user() const {
  const int r = grid->currentRow();
  return r < 0 ? 0 : grid->item(r, k_user)->text().toLongLong();
}

std::string Traport_man_dlg::biezaca_nazwa() const {
  const int r = grid->currentRow();
  return r < 0 ? std::string() : grid->item(r, k_nazwa)->text().toStdString();
}

// An ordinary user always starts from the current template, so an empty list ends here and the
// base is confirmed by name. An administrator is not asked; with an empty list the base id is 0,
// which the edit dialog takes as no base.
void Traport_man_dlg::dodaj() {
  if (!session().db_srv) return;
  if (!admin) {
    if (grid->rowCount() == 0) return;
    if (QMessageBox::question(this, windowTitle(),
                              "Dodać nowy szablon na bazie szablonu: \"" + q(biezaca_nazwa()) + "\"?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  // The id -1 opens the dialog in its new-template mode, which it enters for ids that are not
  // positive. After "OK" `d.id` holds the number given by the server, so the new row becomes the
  // current one.
  Traport_man_edit_dlg d(this, -1, biezacy_id(), typ);
  d.exec();
  if (d.ok) zaladuj(d.id);
}

void Traport_man_dlg::edytuj() {
  if (!session().db_srv || grid->currentRow() < 0) return;
  const int64_t id = biezacy_id();
  Traport_man_edit_dlg d(this, id, 0, typ);
  d.exec();
  if (d.ok) zaladuj(id);
}

void Traport_man_dlg::usun() {
  if (!session().db_srv || grid->currentRow() < 0) return;
  // Owner 1 marks a default template, which only an administrator may delete from here.
  if (!admin && biezacy_user() == 1) {
    QMessageBox::information(this, windowTitle(),
                             "Nie ma możliwości usunięcia domyślnego szablonu. Możesz wyłączyć jego widoczność w menu "
                             "w opcji edycji.");
    return;
  }
  if (QMessageBox::question(this, windowTitle(), "Na pewno usunąć szablon \"" + q(biezaca_nazwa()) + "\"?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  if (auto w = usun_szablon(session().db_srv, biezacy_id()); !w)
    QMessageBox::warning(this, windowTitle(), q(w.error().tekst()));
  // The list is read again after a failed deletion too, so the grid shows what the server has now.
  zaladuj();
}

}  // namespace dira
