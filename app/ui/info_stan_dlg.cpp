/*
 * Shows the list of imported files from a project option and lets the user set the state date of
 * each. The constructor copies the option into wpisy, and every date editor writes its changes
 * into the entry with its row's index. zatwierdz packs wpisy back into the same option, so
 * cancelling leaves the option untouched.
 */
#include "app/ui/info_stan_dlg.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/konwersje.h"
#include "common/session.h"
#include "kit/json/iso8601.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {
// Day zero of kit::date_time's day count; it also serves as the "no date" value in the editors.
const QDateTime poczatek(QDate(1899, 12, 30), QTime(0, 0));

QDateTime na_qt(kit::date_time d) {
  // Days become milliseconds, so 1.5 gives 1899-12-31 12:00. Rounding is needed because a fraction
  // of a day is seldom exact in a double, and cutting it off could show a second too few.
  return kit::json::no_date(d) ? poczatek : poczatek.addMSecs(std::llround(d.days * 86400000.0));
}
kit::date_time z_qt(const QDateTime& t) {
  return kit::date_time{static_cast<double>(poczatek.msecsTo(t)) / 86400000.0};
}
}  // namespace

Tinfo_stan_dlg::Tinfo_stan_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Informacje o aktualności danych");
  setObjectName("Tinfo_stan_dlg");
  resize(760, 360);
  wpisy = czytaj_zakres_id(opcje_sesji().czytaj(opc::zakres_id));
  auto* v = new QVBoxLayout(this);
  grid = new QTableWidget(static_cast<int>(wpisy.size()), 3, this);
  grid->setObjectName("grid");
  grid->setHorizontalHeaderLabels({"Data wczytania pliku", "Nazwa pliku", "Stan na dzień"});
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  for (int r = 0; r < static_cast<int>(wpisy.size()); ++r) {
    const auto& w = wpisy[r];
    auto* data = new QTableWidgetItem(QString::fromStdString(data_txt(w.data_imp, 2)));
    data->setFlags(data->flags() & ~Qt::ItemIsEditable);
    data->setTextAlignment(Qt::AlignCenter);
    grid->setItem(r, 0, data);
    auto* plik = new QTableWidgetItem(QString::fromStdString(w.plik));
    plik->setFlags(plik->flags() & ~Qt::ItemIsEditable);
    grid->setItem(r, 1, plik);
    auto* stan = new QDateTimeEdit(grid);
    stan->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    // The editor shows its special text, a blank, when it stands at the minimum; with the minimum
    // at poczatek a missing date looks empty.
    stan->setMinimumDateTime(poczatek);
    stan->setSpecialValueText(" ");
    stan->setCalendarPopup(true);
    stan->setAlignment(Qt::AlignCenter);
    stan->setDateTime(na_qt(w.data_waz));
    // Connected after the first setDateTime, so filling the table does not rewrite the entries.
    // Capturing the row number works because rows are neither sorted nor removed here.
    connect(stan, &QDateTimeEdit::dateTimeChanged, this, [this, r](const QDateTime& t) {
      wpisy[r].data_waz = t == poczatek ? kit::date_time{} : z_qt(t);
    });
    grid->setCellWidget(r, 2, stan);
  }
  grid->resizeColumnToContents(0);
  grid->setColumnWidth(2, 190);
  v->addWidget(grid);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(przyciski, &QDialogButtonBox::accepted, this, &Tinfo_stan_dlg::zatwierdz);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(przyciski);
}

// Goes through the editor, whose signal updates wpisy, so both stay in step. A row outside the
// table has no cell widget and is ignored.
void Tinfo_stan_dlg::ustaw_stan(int wiersz, kit::date_time data) {
  if (auto* e = qobject_cast<QDateTimeEdit*>(grid->cellWidget(wiersz, 2))) e->setDateTime(na_qt(data));
}

// The project's options are read again before this one is replaced; wpisy itself is not reloaded,
// so the list held here is what gets written. A failed write shows a toast and the dialog still
// closes with ok set.
void Tinfo_stan_dlg::zatwierdz() {
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  const auto w = opcje_sesji().ustaw(opc::zakres_id, zapisz_zakres_id(wpisy));
  if (w.blad) toast(komunikat(*w.blad));
  ok = true;
  accept();
}

}  // namespace dira
