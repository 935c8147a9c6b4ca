/*
 * Provides two dialogs for importing from download services: one ticks target layers of the map,
 * the other edits the table that maps service names to map names. Both share one button row, which
 * records the acceptance in the dialog's `ok`. The results are read from the dialogs' own list or
 * table after they close.
 */
#include "points/ui/uslugi_dialogi.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "kit/gis/map.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/utf8.h"
#include "map_service/warstwy_pomoc.h"
#include "model/wiersze_redakcji.h"
#include "points/uslugi_pobierania.h"

namespace dira {

namespace {

// `ok` is captured by reference and must live as long as the dialog, as a member of it does. It is
// set before accept(), so it already holds when the dialog closes.
QDialogButtonBox* przyciski(QDialog* d, bool& ok) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  b->button(QDialogButtonBox::Ok)->setText("OK");
  b->button(QDialogButtonBox::Cancel)->setText("Anuluj");
  QObject::connect(b, &QDialogButtonBox::accepted, d, [d, &ok] {
    ok = true;
    d->accept();
  });
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

}  // namespace

std::vector<QString> warstwy_do_wyboru(kit::gis::map& mapa) {
  std::vector<QString> w;
  for (auto* l : mapa.layers()) {
    if (l->hide_from_legend || !l->is_vector()) continue;
    const std::string n = l->name.toStdString();
    // "Moje notatki" is let through although it may count as a system layer; it still has to pass
    // the other tests.
    if (war_systemowa(n) && n != "Moje notatki") continue;
    if (wiersz_redakcji(n)) continue;
    w.push_back(l->name);
  }
  return w;
}

// The list is filled here only for type 0 with a map given. Otherwise it starts empty and the
// names come through dodaj().
Tgis_war_multi_dlg::Tgis_war_multi_dlg(QWidget* owner, int t, kit::gis::map* mapa) : QDialog(owner), typ(t) {
  setObjectName("Tgis_war_multi_dlg");
  setWindowTitle(QString::fromUtf8("Wskaż warstwę(y)"));
  auto* l = new QVBoxLayout(this);
  cx_1 = new QListWidget(this);
  cx_1->setObjectName("cx_1");
  l->addWidget(cx_1);
  l->addWidget(przyciski(this, ok));
  resize(380, 440);
  if (typ == 0 && mapa)
    for (const QString& n : warstwy_do_wyboru(*mapa)) dodaj(n);
}

Tgis_war_multi_dlg::~Tgis_war_multi_dlg() = default;

void Tgis_war_multi_dlg::dodaj(const QString& nazwa) {
  auto* it = new QListWidgetItem(nazwa, cx_1);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(Qt::Unchecked);
}

// Only adds ticks: "A|B" ticks A and B, names absent from the list are ignored, and rows ticked
// before stay ticked. The names must match exactly, including case.
void Tgis_war_multi_dlg::zaznacz(const std::string& lista) {
  std::vector<std::string> nazwy;
  // Works on a copy because wytnij_token cuts each name off the string it is given, which is also
  // what ends the loop.
  std::string t = lista;
  while (!t.empty()) nazwy.push_back(wytnij_token(t, '|'));
  for (int i = 0; i < cx_1->count(); ++i)
    if (std::find(nazwy.begin(), nazwy.end(), cx_1->item(i)->text().toStdString()) != nazwy.end())
      cx_1->item(i)->setCheckState(Qt::Checked);
}

// The names come in the order of the list, not in the order of ticking.
std::vector<QString> Tgis_war_multi_dlg::zaznaczone() const {
  std::vector<QString> w;
  for (int i = 0; i < cx_1->count(); ++i)
    if (cx_1->item(i)->checkState() == Qt::Checked) w.push_back(cx_1->item(i)->text());
  return w;
}

// The mapping text is unpacked into `tt`, one row per entry, before the model is built over that
// table. The grid edits the table itself, so cel() sees what the user typed, while `ff` is not
// updated here.
Tpkt_wmsf_imp_dlg::Tpkt_wmsf_imp_dlg(QWidget* owner, std::string lista) : QDialog(owner), ff(std::move(lista)) {
  setObjectName("Tpkt_wmsf_imp_dlg");
  setWindowTitle(QString::fromUtf8("Wprowadź nazwy warstw na jakie mają być importowane obiekty"));
  json_do_mem(tt, std::nullopt, "wfs, k5, naz");
  for (const auto& w : wiersze_mapowania(ff)) {
    tt.append();
    tt.set("wfs", kit::value(w.wfs));
    tt.set("k5", kit::value(w.k5));
    tt.set("naz", kit::value(w.naz));
    tt.post();
  }
  tt.first();
  m_model = std::make_unique<kit::ui::table_model>(tt);
  m_model->add_column({"wfs", QString::fromUtf8("Nazwa w usłudze"), true, true});
  m_model->add_column({"k5", "Nazwa na mapie", true, false});
  m_model->add_column({"naz", "naz", false, true});
  auto* l = new QVBoxLayout(this);
  view = new kit::ui::grid_view(this);
  view->setObjectName("view");
  view->set_model(m_model.get());
  view->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  l->addWidget(view, 1);
  l->addWidget(przyciski(this, ok));
  resize(640, 360);
}

Tpkt_wmsf_imp_dlg::~Tpkt_wmsf_imp_dlg() = default;

// Returns the trimmed "k5" of the first row whose "naz" equals the argument exactly; " Drogi "
// comes back as "Drogi". An unknown name and a blank target both give an empty string, so a caller
// cannot tell them apart.
std::string Tpkt_wmsf_imp_dlg::cel(const std::string& naz) {
  for (int w = 0; w < tt.record_count(); ++w)
    if (kit::to_text(tt.cell(w, tt.find_field("naz"))) == naz) return std::string(kit::trim(kit::to_text(tt.cell(w, tt.find_field("k5")))));
  return {};
}

}  // namespace dira
