/*
 * Lists the land-register numbers of one kind of object in a searchable grid and turns the row in
 * focus into a choice. The base class does the work: its constructor defines the in-memory table
 * tkw, hangs the model and grid on it and loads it from lista_kw, and BitBtn1Click copies the
 * chosen row into dz, kw and kw1 and sets ok. wybierz_numer_kw wraps this in one call: it makes
 * the chooser for the kind, runs it and packs the fields with a page title. The database is held
 * by reference and must outlive the dialog.
 */
#include "registers/ui/wybierz_kw_dlg.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "model/geometria_obj.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString tytul_grupy(obiekty_kw r) {
  switch (r) {
    case obiekty_kw::dzialki: return QStringLiteral("Numery KW w bazie EGiB:");
    case obiekty_kw::budynki: return QStringLiteral("Numery KW w bazie EGiB (budynki):");
    case obiekty_kw::lokale: return QStringLiteral("Numery KW w bazie EGiB (lokale):");
  }
  return {};
}

QString naglowek_obiektow(obiekty_kw r) {
  switch (r) {
    case obiekty_kw::dzialki: return QString::fromUtf8("Działki");
    case obiekty_kw::budynki: return QStringLiteral("Budynki");
    case obiekty_kw::lokale: return QStringLiteral("Lokal");
  }
  return {};
}

}  // namespace

Twybierz_kw_baza_dlg::Twybierz_kw_baza_dlg(kit::db::store& db, obiekty_kw rodzaj, QWidget* parent)
    : QDialog(parent), m_db(db), m_rodzaj(rodzaj) {
  setWindowTitle(QStringLiteral("Wybierz KW"));
  const bool dzialki = rodzaj == obiekty_kw::dzialki;
  std::vector<kit::mem::field_def> pola{{"id", kit::mem::ftype::int64},
                                        {"kw", kit::mem::ftype::text, 50},
                                        {"idd", kit::mem::ftype::memo}};
  // The field exists for parcels only. The grid column below and the filling in zaladuj_kw depend
  // on the same condition, so the three must change together.
  if (dzialki) pola.push_back({"pobrane", kit::mem::ftype::boolean});
  tkw.define(pola, {{"ikw", "kw"}});
  tkw.create();
  tkw.set_index_name("ikw");

  m_model = new kit::ui::table_model(tkw, this);
  m_model->add_column({QStringLiteral("kw"), QStringLiteral("KW"), true, true});
  m_model->add_column({QStringLiteral("idd"), naglowek_obiektow(rodzaj), true, true});
  if (dzialki) m_model->add_column({QStringLiteral("pobrane"), QStringLiteral("Pobrane"), true, true});
  grid = new kit::ui::grid_view(this);
  grid->setObjectName("view_kw");
  grid->set_model(m_model);
  grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->show_find_panel(true);
  grid->set_column_width("kw", 170);
  grid->set_column_width("idd", 330);
  // The row reported by the signal is ignored, because BitBtn1Click reads the row in focus itself.
  connect(grid, &kit::ui::grid_view::row_double_clicked, this, [this](int) { BitBtn1Click(); });

  auto* grupa = new QGroupBox(tytul_grupy(rodzaj), this);
  auto* lg = new QVBoxLayout(grupa);
  lg->addWidget(grid);

  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, &Twybierz_kw_baza_dlg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  // For buildings and premises btn_1 stays null, so code using it from outside must test it first.
  if (dzialki) {
    btn_1 = new QPushButton(QString::fromUtf8("Eksport numerów KW"), this);
    btn_1->setObjectName("btn_1");
    connect(btn_1, &QPushButton::clicked, this, &Twybierz_kw_baza_dlg::btn_1Click);
    dol->addWidget(btn_1);
  }
  dol->addStretch(1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  auto* l = new QVBoxLayout(this);
  l->addWidget(grupa, 1);
  l->addLayout(dol);
  resize(dzialki ? 640 : 600, 520);

  // Comes last because loading also puts the focus on the first row, for which the grid and its
  // model must already be in place.
  zaladuj_kw();
}

Twybierz_kw_baza_dlg::~Twybierz_kw_baza_dlg() {
  // The model watches tkw, which goes before the window's children do.
  grid->set_model(nullptr);
  // A QObject deleted by hand takes itself off its parent's list, so the window does not delete
  // the model a second time.
  delete m_model;
}

// Refills tkw from nothing, so it can be called again. The changes run between disable_controls
// and enable_controls, which must stay paired; the focus is set only after the second, and not at
// all when the list is empty.
void Twybierz_kw_baza_dlg::zaladuj_kw() {
  klepsydra kl;
  tkw.disable_controls();
  tkw.empty();
  for (const auto& p : lista_kw(m_db, m_rodzaj)) {
    tkw.append();
    tkw.set("id", kit::value(p.id));
    tkw.set("kw", kit::value(p.kw));
    tkw.set("idd", kit::value(p.idd));
    if (m_rodzaj == obiekty_kw::dzialki) tkw.set("pobrane", kit::value(p.pobrane));
    tkw.post();
  }
  tkw.first();
  tkw.enable_controls();
  if (tkw.record_count() > 0) grid->focus_display_row(0);
}

// Without a row in focus it returns with the dialog still open and ok false. Otherwise w is a row
// of tkw, and the fields are found by name, not by position.
void Twybierz_kw_baza_dlg::BitBtn1Click() {
  const int w = grid->focused_row();
  if (!tkw.active() || tkw.record_count() == 0 || w < 0) return;
  const std::string numer = var_txt(tkw.cell(w, tkw.find_field("kw")));
  const int64_t id = int_or0(tkw.cell(w, tkw.find_field("id")));
  // idd may name several objects separated by commas; the part before the first comma stands for
  // the first one, the same object whose id goes to wyznacz_kw.
  const std::string pierwszy = przed_znakiem(var_txt(tkw.cell(w, tkw.find_field("idd"))), ',');
  kw = q(numer);
  kw1 = q(wyznacz_kw(m_db, id, numer));
  dz = q(id_dz_czesc(obetnij_spacje(pierwszy), czesc_id::numer, session().ar_map));
  ok = true;
  accept();
}

// The path comes from plik_eksportu when that is set, otherwise from a save dialog; no path, or a
// refusal to overwrite, ends the export without writing. The chooser stays open afterwards, so a
// number can still be picked.
void Twybierz_kw_baza_dlg::btn_1Click() {
  std::optional<std::filesystem::path> plik;
  if (plik_eksportu) {
    plik = plik_eksportu();
  } else {
    QFileDialog d(this, QString::fromUtf8("Eksport numerów KW"), {}, QStringLiteral("Pliki TXT (*.txt)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("txt"));
    // The overwrite question is ours.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
      plik = std::filesystem::path(d.selectedFiles().front().toStdString());
  }
  if (!plik) return;
  // Asking here and not in the file dialog covers a path from plik_eksportu as well, and lets
  // `pytanie` answer in place of the message box.
  if (std::filesystem::exists(*plik)) {
    const QString p = QString::fromUtf8("Plik istnieje. Nadpisać?");
    const bool tak = pytanie ? pytanie(p)
                             : QMessageBox::question(this, windowTitle(), p, QMessageBox::Yes | QMessageBox::No) ==
                                   QMessageBox::Yes;
    if (!tak) return;
  }
  std::vector<std::string> numery;
  // The rows come in the grid's display order, so the file follows the list as the user sees it
  // and not the order of loading.
  for (const int w : grid->display_order_rows()) numery.push_back(var_txt(tkw.cell(w, tkw.find_field("kw"))));
  if (!zapisz_liste_kw(*plik, numery)) {
    const QString t = QString::fromUtf8("Nie udało się zapisać pliku \"%1\".").arg(q(plik->string()));
    if (blad)
      blad(t);
    else
      QMessageBox::warning(this, windowTitle(), t);
  }
  if (tkw.record_count() > 0) grid->focus_display_row(0);
}

// This class and the two after it add only the kind handed to the base and an object name; a
// change of behaviour belongs in the base.
Twybierz_kw_dlg::Twybierz_kw_dlg(kit::db::store& db, QWidget* parent)
    : Twybierz_kw_baza_dlg(db, obiekty_kw::dzialki, parent) {
  setObjectName("Twybierz_kw_dlg");
}

Twybierz_kw_bud_dlg::Twybierz_kw_bud_dlg(kit::db::store& db, QWidget* parent)
    : Twybierz_kw_baza_dlg(db, obiekty_kw::budynki, parent) {
  setObjectName("Twybierz_kw_bud_dlg");
}

Twybierz_kw_lok_dlg::Twybierz_kw_lok_dlg(kit::db::store& db, QWidget* parent)
    : Twybierz_kw_baza_dlg(db, obiekty_kw::lokale, parent) {
  setObjectName("Twybierz_kw_lok_dlg");
}

// With dz "5/2" and kw1 "K" a parcel gives "dz. 5/2 [K]", the other kinds "5/2 [K]".
QString tytul_strony_kw(obiekty_kw rodzaj, const QString& dz, const QString& kw1) {
  const QString t = dz + QStringLiteral(" [") + kw1 + QStringLiteral("]");
  return rodzaj == obiekty_kw::dzialki ? QStringLiteral("dz. ") + t : t;
}

std::optional<wybrany_numer_kw> wybierz_numer_kw(obiekty_kw rodzaj, kit::db::store& db, QWidget* parent) {
  std::unique_ptr<Twybierz_kw_baza_dlg> d;
  // Each kind needs its case here, since d is used right after the switch and would be null for a
  // kind left out.
  switch (rodzaj) {
    case obiekty_kw::dzialki: d = std::make_unique<Twybierz_kw_dlg>(db, parent); break;
    case obiekty_kw::budynki: d = std::make_unique<Twybierz_kw_bud_dlg>(db, parent); break;
    case obiekty_kw::lokale: d = std::make_unique<Twybierz_kw_lok_dlg>(db, parent); break;
  }
  d->exec();
  // The decision rests on the dialog's own ok flag, not on the result of exec(). The strings are
  // copied into the result before d is destroyed.
  if (!d->ok) return std::nullopt;
  return wybrany_numer_kw{d->dz, d->kw, d->kw1, tytul_strony_kw(rodzaj, d->dz, d->kw1)};
}

}  // namespace dira
