/*
 * Lets the user pick the object a link points to. zaladuj fills the table tt from the database,
 * the model shows two of its columns in the grid, and the grid's focused row is the choice that
 * wybrany and biezacy_id report. Those two answer whether or not OK was pressed, so a caller has
 * to look at ok first.
 */
#include "editor/ui/ted_ob_gml_link_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/cel_linku.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"

namespace dira {

Ted_ob_gml_link_dlg::Ted_ob_gml_link_dlg(const kontekst_edycji& k, const std::string& typ_, const std::string& akt_war_,
                                         QWidget* parent)
    : QDialog(parent), typ(klasa_celu(typ_)), akt_war(akt_war_), m_k(k) {
  // typ is already the class name that klasa_celu made of the schema type; the candidate query and
  // nowy_obiekt use the same value.
  setWindowTitle(QStringLiteral("Wybierz obiekt do powiązania (%1)").arg(QString::fromStdString(typ)));
  tt.define({{"id", kit::mem::ftype::int64},
             {"typ", kit::mem::ftype::text, 100},
             {"gml_id", kit::mem::ftype::text, 200},
             {"opis", kit::mem::ftype::memo}});
  tt.create();
  m_model = new kit::ui::table_model(tt, this);
  m_model->add_column({QStringLiteral("gml_id"), QStringLiteral("Id GML"), true, true});
  m_model->add_column({QStringLiteral("opis"), QStringLiteral("Informacje o obiekcie"), true, true});
  grid = new kit::ui::grid_view(this);
  grid->set_model(m_model);
  grid->show_find_panel(true, 200);
  connect(grid, &kit::ui::grid_view::row_double_clicked, this, [this](int) { zatwierdz(); });

  auto* dodaj = new QPushButton(QStringLiteral("Dodaj nowy obiekt"), this);
  auto* ok_btn = new QPushButton(QStringLiteral("OK"), this);
  auto* anuluj = new QPushButton(QStringLiteral("Anuluj"), this);
  ok_btn->setDefault(true);
  connect(dodaj, &QPushButton::clicked, this, [this] { dodaj_nowy(); });
  connect(ok_btn, &QPushButton::clicked, this, [this] { zatwierdz(); });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  dol->addWidget(dodaj);
  dol->addStretch(1);
  dol->addWidget(ok_btn);
  dol->addWidget(anuluj);
  auto* l = new QVBoxLayout(this);
  l->addWidget(grid, 1);
  l->addLayout(dol);
  resize(760, 520);

  // Comes after the grid has its model, because zaladuj also sets the focused row.
  zaladuj();
  // The current target is offered first; one that is not there leaves the first candidate.
  if (!akt_war.empty())
    for (int r = 0; r < tt.record_count(); ++r)
      if (kit::to_text(tt.cell(r, tt.find_field("gml_id"))) == akt_war) {
        grid->locate_key(grid->key_of(r));
        break;
      }
}

Ted_ob_gml_link_dlg::~Ted_ob_gml_link_dlg() {
  // The model watches tt, which goes before the window's children do.
  grid->set_model(nullptr);
  // Deleting the model here also takes it off the dialog's child list, so Qt does not delete it a
  // second time.
  delete m_model;
}

void Ted_ob_gml_link_dlg::zaladuj() {
  tt.disable_controls();
  tt.empty();
  for (const auto& k : kandydaci_linku(m_k.db, typ)) {
    tt.append();
    tt.set("id", k.id);
    tt.set("typ", k.typ);
    tt.set("gml_id", k.gml_id);
    tt.set("opis", k.opis);
    tt.post();
  }
  tt.first();
  tt.enable_controls();
  // Only a default: the constructor and dodaj_nowy move the focus afterwards when they have a
  // particular row to show.
  if (tt.record_count() > 0) grid->focus_display_row(0);
}

int64_t Ted_ob_gml_link_dlg::biezacy_id() const { return grid->focused_key(); }

std::string Ted_ob_gml_link_dlg::wybrany() const {
  const int r = grid->focused_row();
  if (r < 0) return {};
  return kit::to_text(tt.cell(r, tt.find_field("gml_id")));
}

void Ted_ob_gml_link_dlg::zatwierdz() {
  // Without a focused row there is nothing to link to, so OK and a double click do nothing and the
  // window stays open.
  if (tt.record_count() == 0 || grid->focused_row() < 0) return;
  ok = true;
  accept();
}

void Ted_ob_gml_link_dlg::dodaj_nowy() {
  if (!nowy_obiekt) return;
  const auto id = nowy_obiekt(this, typ);
  if (!id) return;
  // The new object has no row in tt until the candidates are read again, so the reload must
  // precede the search for its key.
  zaladuj();
  grid->locate_key(*id);
}

}  // namespace dira
