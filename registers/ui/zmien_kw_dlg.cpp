/*
 * Swaps one land-register number for another in the parcels that hold it. zaladuj_kw fills two
 * stores side by side: tkw, which feeds both the grid and the old-number box, and m_ids, which
 * keeps the parcel ids of each row; the field "nr" joins them. wiersz_kw finds a number's row, and
 * pokaz_wiersz, the box and the buttons build on it. BitBtn1Click checks the new number, asks for
 * consent and hands the row's parcels to zamien_kw.
 */
#include "registers/ui/zmien_kw_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/ui/klepsydra.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/lookup_combo.h"
#include "kit/ui/table_model.h"
#include "model/geometria_obj.h"
#include "registers/numery_kw.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Tzmien_kw_dlg::Tzmien_kw_dlg(kit::db::store& db, bool lokalnie, QWidget* parent)
    : QDialog(parent), m_db(db), m_lokalnie(lokalnie) {
  setObjectName("Tzmien_kw_dlg");
  setWindowTitle(QString::fromUtf8("Zmień numer KW w bazie EGiB"));
  // "nr" is the row's place in m_ids. It is stored in the row because the index on kw may order
  // the rows differently from the way they were loaded.
  tkw.define({{"id", kit::mem::ftype::int64},
              {"nr", kit::mem::ftype::int32},
              {"kw", kit::mem::ftype::text, 50},
              {"idd", kit::mem::ftype::memo}},
             {{"ikw", "kw"}});
  tkw.create();
  tkw.set_index_name("ikw");

  auto* g_stary = new QGroupBox(QString::fromUtf8("Zamień numer KW:"), this);
  ed_kw = new kit::ui::lookup_combo(g_stary);
  ed_kw->setObjectName("ed_kw");
  auto* l_stary = new QHBoxLayout(g_stary);
  l_stary->addWidget(ed_kw);

  auto* g_nowy = new QGroupBox(QStringLiteral("na KW:"), this);
  ed_1 = new QLineEdit(g_nowy);
  ed_1->setObjectName("ed_1");
  btn_obl = new QToolButton(g_nowy);
  btn_obl->setObjectName("btn_obl");
  btn_obl->setText(QStringLiteral("="));
  btn_obl->setToolTip(QStringLiteral("Oblicz numer KW"));
  connect(btn_obl, &QToolButton::clicked, this, &Tzmien_kw_dlg::btn_oblClick);
  auto* l_nowy = new QHBoxLayout(g_nowy);
  l_nowy->addWidget(ed_1, 1);
  l_nowy->addWidget(btn_obl);

  m_model = new kit::ui::table_model(tkw, this);
  m_model->add_column({QStringLiteral("kw"), QStringLiteral("KW"), true, true});
  m_model->add_column({QStringLiteral("idd"), QString::fromUtf8("Działki"), true, true});
  auto* g_lista = new QGroupBox(QStringLiteral("Numery KW w bazie EGiB:"), this);
  grid = new kit::ui::grid_view(g_lista);
  grid->setObjectName("view_kw");
  grid->set_model(m_model);
  grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->show_find_panel(true);
  grid->set_column_width("kw", 170);
  grid->set_column_width("idd", 330);
  auto* l_lista = new QVBoxLayout(g_lista);
  l_lista->addWidget(grid);

  BitBtn1 = new QPushButton(QString::fromUtf8("Zamień"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, &Tzmien_kw_dlg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);

  auto* l = new QVBoxLayout(this);
  l->addWidget(g_stary);
  l->addWidget(g_nowy);
  l->addWidget(g_lista, 1);
  l->addLayout(dol);
  resize(600, 560);

  zaladuj_kw();
  // The box is bound once the table is filled, and its signal is connected after that, so the
  // binding itself does not move the grid's focus.
  ed_kw->bind(tkw, QStringLiteral("kw"), {QStringLiteral("kw")});
  ed_kw->set_drop_down_header(false);
  // Choosing a number in the box shows its row.
  connect(ed_kw, &kit::ui::lookup_combo::key_changed, this, [this](const QVariant& k) { pokaz_wiersz(k.toString()); });
}

Tzmien_kw_dlg::~Tzmien_kw_dlg() {
  // The model and the box watch tkw, which goes before the window's children do.
  grid->set_model(nullptr);
  delete m_model;
  // The box sits in a group box that would delete it later; deleting it here removes it from that
  // parent, so it is not deleted twice.
  delete ed_kw;
}

// The table and m_ids are emptied together, as an old "nr" would point at the wrong parcels.
void Tzmien_kw_dlg::zaladuj_kw() {
  klepsydra kl;
  tkw.disable_controls();
  tkw.empty();
  m_ids.clear();
  for (auto& p : lista_kw(m_db, obiekty_kw::dzialki, true)) {
    tkw.append();
    tkw.set("id", kit::value(p.id));
    // The size before the push below is the index the ids will get: 0 for the first row, 1 for the
    // second. The push must therefore stay in the same pass, after this line.
    tkw.set("nr", kit::value(static_cast<int64_t>(m_ids.size())));
    tkw.set("kw", kit::value(p.kw));
    tkw.set("idd", kit::value(p.idd));
    tkw.post();
    // The ids are moved out of p, which is why the loop takes it by non-const reference.
    m_ids.push_back(std::move(p.ids));
  }
  tkw.first();
  tkw.enable_controls();
}

// Compares the whole text exactly, so case and spaces count. It walks the rows of tkw, not the
// positions shown in the grid.
int Tzmien_kw_dlg::wiersz_kw(const QString& kw) const {
  const std::string szukany = kw.toStdString();
  const int f = tkw.find_field("kw");
  for (int w = 0; w < tkw.record_count(); ++w)
    if (var_txt(tkw.cell(w, f)) == szukany) return w;
  return -1;
}

// A text without a row leaves the grid's focus where it was.
void Tzmien_kw_dlg::pokaz_wiersz(const QString& kw) {
  const int w = wiersz_kw(kw);
  if (w >= 0) grid->locate_key(grid->key_of(w));
}

// The row is shown by a direct call, whether or not set_key makes the box report a change.
void Tzmien_kw_dlg::ustaw_kw(const QString& kw_egib, const QString& kw) {
  ed_kw->set_key(kw_egib);
  ed_1->setText(kw);
  pokaz_wiersz(kw_egib);
}

// The number goes to wyznacz_kw with the id of the row in focus, so the old number's row is
// brought into focus first. An empty result leaves "na KW:" as it was.
void Tzmien_kw_dlg::btn_oblClick() {
  const QString stary = ed_kw->text();
  if (stary.isEmpty()) return;
  pokaz_wiersz(stary);
  const int w = grid->focused_row();
  if (w < 0) return;
  const std::string pelny =
      wyznacz_kw(m_db, int_or0(tkw.cell(w, tkw.find_field("id"))), stary.toStdString());
  if (!pelny.empty()) ed_1->setText(q(pelny));
}

// Does nothing while either number is empty. A new number with a fault needs two consents, one
// despite the fault and one to the replacement itself; a refusal of either leaves the dialog open
// and the project untouched.
void Tzmien_kw_dlg::BitBtn1Click() {
  const QString stary = ed_kw->text();
  const QString nowy = ed_1->text();
  if (stary.isEmpty() || nowy.isEmpty()) return;
  const int w = wiersz_kw(stary);
  const std::string idd = w < 0 ? std::string() : var_txt(tkw.cell(w, tkw.find_field("idd")));
  // Only an explicit Yes counts as consent; closing the message box is a refusal.
  const auto zapytaj = [this](const QString& p) {
    return pytanie ? pytanie(p)
                   : QMessageBox::question(this, windowTitle(), p, QMessageBox::Yes | QMessageBox::No) ==
                         QMessageBox::Yes;
  };
  const auto powiedz = [this](const QString& t) {
    if (blad)
      blad(t);
    else
      QMessageBox::warning(this, windowTitle(), t);
  };
  // A number of another form may be meant (an older register), so its fault is only pointed out.
  const auto usterka = sprawdz_numer_kw(nowy.toStdString());
  if (usterka != blad_numeru_kw::brak &&
      !zapytaj(q(komunikat_numeru_kw(usterka, nowy.toStdString())) + QString::fromUtf8("\nCzy mimo to zamienić?")))
    return;
  if (!zapytaj(q(pytanie_zamiany_kw(stary.toStdString(), nowy.toStdString(), idd)))) return;
  if (w >= 0) {
    // m_ids is indexed by "nr", not by w. If "B" was loaded before "A", "A" may stand in row 0
    // while its "nr" is 1 and its parcels are m_ids[1].
    const auto nr = static_cast<size_t>(int_or0(tkw.cell(w, tkw.find_field("nr"))));
    klepsydra kl;
    const auto wynik = zamien_kw(m_db, stary.toStdString(), nowy.toStdString(), m_ids[nr], m_lokalnie);
    // After a failed save the dialog stays open with ok still false, so the user can try again or
    // cancel.
    if (!wynik.zapisano) {
      powiedz(QString::fromUtf8("Nie udało się zapisać zmiany w projekcie - numer KW nie został zmieniony."));
      return;
    }
  }
  ok = true;
  accept();
}

}  // namespace dira
