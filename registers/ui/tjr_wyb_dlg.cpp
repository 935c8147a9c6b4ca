/*
 * Lets the user find a registration unit and pick one of its parcels. The two grids show the
 * memory tables tjr and tdz through models, and the left one drives the right: a change of its
 * focused row or filter refills tdz from the unit's gml_id. The units are loaded on the first
 * show, not in the constructor. After the dialog is accepted, wybrana_dzialka gives the id of the
 * focused parcel.
 */
#include "registers/ui/tjr_wyb_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/ui/klepsydra.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "model/geometria_obj.h"
#include "registers/jednostki_wyboru.h"

namespace dira {

namespace {

// Both tables have the same columns, which lets one wypelnij fill either of them.
void definiuj(kit::mem::table& t) {
  t.define({{"id", kit::mem::ftype::int64}, {"gml_id", kit::mem::ftype::memo}, {"idd", kit::mem::ftype::memo}},
           {{"#id", "id", true, true}});
  t.create();
}

// Replaces the whole content and leaves the table on its first row. The controls are disabled for
// the duration of the refill and have to be enabled again at the end.
void wypelnij(kit::mem::table& t, const std::vector<pozycja_wyboru>& pozycje) {
  t.disable_controls();
  t.empty();
  for (const auto& p : pozycje) {
    t.append();
    t.set("id", kit::value(p.id));
    t.set("gml_id", kit::value(p.gml_id));
    t.set("idd", kit::value(p.idd));
    t.post();
  }
  t.first();
  t.enable_controls();
}

kit::ui::grid_view* siatka(QWidget* rodzic, const char* nazwa, kit::ui::table_model* model) {
  auto* g = new kit::ui::grid_view(rodzic);
  g->setObjectName(nazwa);
  g->set_model(model);
  g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->view()->setSortingEnabled(false);
  return g;
}

}  // namespace

Tjr_wyb_dlg::Tjr_wyb_dlg(const kontekst& k, QWidget* parent) : QDialog(parent), m_k(k) {
  setObjectName("Tjr_wyb_dlg");
  setWindowTitle(QStringLiteral("Wyszukiwanie jednostki rejestrowej"));
  definiuj(tjr);
  definiuj(tdz);

  m_model_jr = new kit::ui::table_model(tjr, this);
  m_model_jr->add_column({QStringLiteral("idd"), QStringLiteral("ID jednostki rejestrowej"), true, true});
  vjr = siatka(this, "vjr", m_model_jr);
  vjr->show_find_panel(true, 200, QStringLiteral("Szukaj ..."), kit::ui::find_mode::filter);
  // The filter needs its own connection, because it can hide the unit whose parcels are listed.
  connect(vjr, &kit::ui::grid_view::focused_row_changed, this, [this](int) { zaladuj_dz(); });
  connect(vjr, &kit::ui::grid_view::filter_changed, this, [this] { zaladuj_dz(); });

  m_model_dz = new kit::ui::table_model(tdz, this);
  m_model_dz->add_column({QStringLiteral("idd"), QString::fromUtf8("ID działki"), true, true});
  vdz = siatka(this, "vdz", m_model_dz);

  auto* gjr = new QGroupBox(QStringLiteral("Jednostki rejestrowe"), this);
  (new QVBoxLayout(gjr))->addWidget(vjr);
  auto* gdz = new QGroupBox(QString::fromUtf8("Działki wchodzące w skład JR"), this);
  (new QVBoxLayout(gdz))->addWidget(vdz);
  auto* listy = new QHBoxLayout;
  listy->addWidget(gjr, 1);
  listy->addWidget(gdz, 1);

  BitBtn1 = new QPushButton(QString::fromUtf8("Przejdź do działki"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // A double click goes through the button, so `ok` is set in a single place.
  connect(vdz, &kit::ui::grid_view::row_double_clicked, BitBtn1, &QPushButton::click);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);

  auto* l = new QVBoxLayout(this);
  l->addLayout(listy, 1);
  l->addLayout(dol);
  resize(620, 480);

  // Moves the focus to the search field 200 ms after each show, once per start; the field is
  // looked up only then and is skipped if hidden or disabled.
  Timer1.setInterval(200);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    if (auto* e = vjr->findChild<QLineEdit*>(); e && e->isVisible() && e->isEnabled()) e->setFocus();
  });
}

Tjr_wyb_dlg::~Tjr_wyb_dlg() {
  // The models watch the tables, which go before the window's children do.
  vjr->set_model(nullptr);
  // Both views drop their models before these are deleted. Deleting a model also takes it off the
  // dialog's child list, so Qt does not delete it a second time.
  vdz->set_model(nullptr);
  delete m_model_jr;
  delete m_model_dz;
}

// The flag keeps the lists and the user's place when the dialog is shown again. zaladuj_dz is
// called explicitly because zaladuj_jr runs with the grid's signals blocked.
void Tjr_wyb_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!m_zaladowane) {
    m_zaladowane = true;
    zaladuj_jr();
    zaladuj_dz();
  }
  Timer1.start();
}

void Tjr_wyb_dlg::zaladuj_jr() {
  klepsydra kl;
  // Without the blocker, focusing the first row would load the parcels from within this method,
  // and showEvent would then load them again.
  const QSignalBlocker b(vjr);
  wypelnij(tjr, jednostki_gruntow(m_k));
  if (tjr.record_count() > 0) vjr->focus_display_row(0);
}

// The focused row serves as the record number in tjr. shown_count() is tested too, so that a
// filter hiding every unit does not leave a hidden unit's gml_id in use.
void Tjr_wyb_dlg::zaladuj_dz() {
  const int w = vjr->focused_row();
  const std::string g = w >= 0 && vjr->shown_count() > 0 ? var_txt(tjr.cell(w, tjr.find_field("gml_id"))) : "";
  wypelnij(tdz, dzialki_jednostki(m_k, g));
  if (tdz.record_count() > 0) vdz->focus_display_row(0);
}

// 0 means no parcel. "Przejdź do działki" can be pressed with an empty list, so a caller has to
// test for it even when `ok` is true.
int64_t Tjr_wyb_dlg::wybrana_dzialka() const {
  const int w = vdz->focused_row();
  if (w < 0 || tdz.record_count() == 0) return 0;
  return int_or0(tdz.cell(w, tdz.find_field("id")));
}

}  // namespace dira
