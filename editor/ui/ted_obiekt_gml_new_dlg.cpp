/*
 * Lets the user pick one class name from a searchable list held in the memory table tt. The
 * constructor creates the table and binds the grid to it through m_model, so tt is ready to be
 * filled as soon as the dialog exists. dodaj_klasy has to run before dodaj_opis, which only
 * describes rows already in the table. OK and a double click both end in zatwierdz, after which
 * the caller reads ok and nazwa().
 */
#include "editor/ui/ted_obiekt_gml_new_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "editor/nowy_obiekt.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"

namespace dira {

Ted_obiekt_gml_new_dlg::Ted_obiekt_gml_new_dlg(int typ_, QWidget* parent) : QDialog(parent), typ(typ_) {
  setWindowTitle(QStringLiteral("Nowy obiekt GML"));
  tt.define({{"id", kit::mem::ftype::autoinc}, {"nazwa", kit::mem::ftype::text, 200}, {"opis", kit::mem::ftype::memo}});
  tt.create();
  lb_1 = new QLabel(QStringLiteral("Poniższa lista zawiera tylko obiekty nie posiadające geometrii. Jeśli chcesz dodać "
                                   "obiekt z geometrią narysuj/wybierz go na mapie i następnie przejdź do edycji "
                                   "danych GML."),
                    this);
  lb_1->setWordWrap(true);
  lb_1->setAlignment(Qt::AlignCenter);
  m_model = new kit::ui::table_model(tt, this);
  m_model->add_column({QStringLiteral("nazwa"), QStringLiteral("Typ obiektu GML"), true, true});
  m_model->add_column({QStringLiteral("opis"), QStringLiteral("Opis"), typ != 1, true});
  grid = new kit::ui::grid_view(this);
  grid->set_model(m_model);
  grid->show_find_panel(true, 100);
  grid->view()->horizontalHeader()->setVisible(false);
  grid->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->view()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid->view()->setWordWrap(true);
  QFont f = grid->view()->font();
  f.setPointSizeF(f.pointSizeF() - 1);
  grid->view()->setFont(f);
  connect(grid, &kit::ui::grid_view::row_double_clicked, this, [this](int) { zatwierdz(); });

  auto* ok_btn = new QPushButton(QStringLiteral("OK"), this);
  auto* anuluj = new QPushButton(QStringLiteral("Anuluj"), this);
  ok_btn->setDefault(true);
  connect(ok_btn, &QPushButton::clicked, this, [this] { zatwierdz(); });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  dol->addWidget(ok_btn);
  dol->addWidget(anuluj);
  auto* l = new QVBoxLayout(this);
  l->addWidget(lb_1);
  l->addWidget(grid, 1);
  l->addLayout(dol);
  resize(568, 598);
}

Ted_obiekt_gml_new_dlg::~Ted_obiekt_gml_new_dlg() {
  // The model watches tt, which goes before the window's children do.
  grid->set_model(nullptr);
  delete m_model;
}

void Ted_obiekt_gml_new_dlg::dodaj_klasy(const std::vector<std::string>& klasy) {
  // disable_controls and enable_controls have to stay paired around the loop, so no early return
  // may come between them.
  tt.disable_controls();
  for (const auto& k : klasy) {
    tt.append();
    tt.set("nazwa", k);
    tt.post();
  }
  tt.first();
  tt.enable_controls();
}

void Ted_obiekt_gml_new_dlg::dodaj_opis() {
  tt.disable_controls();
  for (tt.first(); !tt.eof(); tt.next()) {
    const std::string o = opis_klasy(tt.as_text("nazwa"));
    // A class without a description is passed over before edit(), so its row is left untouched.
    if (o.empty()) continue;
    tt.edit();
    tt.set("opis", o);
    tt.post();
  }
  tt.first();
  tt.enable_controls();
  // With the first displayed row focused, nazwa() has an answer at once and OK works without a
  // click; an empty table has no row to focus.
  if (tt.record_count() > 0) grid->focus_display_row(0);
}

std::string Ted_obiekt_gml_new_dlg::nazwa() const {
  const int r = grid->focused_row();
  return r < 0 ? std::string() : kit::to_text(tt.cell(r, tt.find_field("nazwa")));
}

void Ted_obiekt_gml_new_dlg::zatwierdz() {
  // Without a focused row the dialog stays open and ok stays false, so a caller that finds ok set
  // can count on a non-empty nazwa().
  if (nazwa().empty()) return;
  ok = true;
  accept();
}

}  // namespace dira
