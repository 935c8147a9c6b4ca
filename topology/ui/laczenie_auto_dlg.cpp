/*
 * Runs a modal window that merges the parcels marked in the parcel list group by group, one grid
 * row per group. The first show calls zaladuj_dz(), which turns the marks into m_grupy and fills
 * both the grid and the preview map from it. Moving to another row zooms the map to that row's
 * group. The merge button copies the edited numbers and ticks back into m_grupy and hands it to
 * polacz_grupy(); the window is accepted once the result reports a stored merge. Row n of the grid
 * stands for m_grupy[n], so the two must be filled together and the rows left unsorted.
 */
#include "topology/ui/laczenie_auto_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "common/kontekst.h"
#include "common/ui/klepsydra.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_mapy.h"
#include "topology/ui/laczenie_dlg.h"
#include "topology/ui/laczenie_wspolne.h"

namespace dira {

namespace gis = kit::gis;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Covers the whole range of finite coordinates, so as a limit for import_layer() it leaves nothing
// out. The lower bounds are -max() because min() of a double is the smallest positive normal
// value, not the most negative one.
const gis::extent swiat{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

// The order must match the header labels in the constructor; a new column also needs a label and a
// higher column count there.
enum kolumna { col_dz, col_kw, col_nowa, col_lacz };

// Qt makes a new item editable, so a read-only cell comes from clearing that one flag. The item
// has no owner until setItem() gives it to the table.
QTableWidgetItem* komorka(const QString& t, bool edycja) {
  auto* i = new QTableWidgetItem(t);
  if (!edycja) i->setFlags(i->flags() & ~Qt::ItemIsEditable);
  return i;
}

/// The parcels under the outlines: black, unfilled, with their numbers.
void wyglad_dzialek(gis::vector_layer& l) {
  // The reset has to come first, as it would wipe the settings below. zaladuj_dz() calls this
  // after import_layer(), so these settings have the last word.
  l.params().clear_and_set_defaults();
  auto& s = l.params().at(0);
  s.area.pattern.set_text("STOCK:CLEAR");
  s.area.outline_color.set_text("ARGB:FF000000");
  auto& e = s.labels;
  e.field = "etykieta";
  e.visible = true;
  e.position.set_text(gis::label_positions_text(gis::middle_center | gis::flow));
  e.font_color.set_text("ARGB:FF000000");
  e.color.set_text("ARGB:FFFFFFFF");
  e.width.set_size_code(-10000);
  e.height.set_size_code(-10000);
}

}  // namespace

Tdz_laczenie_auto_dlg::Tdz_laczenie_auto_dlg(kontekst_analiz k, panel_rejestru* lista, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_lista(lista) {
  setObjectName("dz_laczenie_auto_dlg");
  setWindowTitle(QString::fromUtf8("Łączenie działek automatyczne"));
  resize(1100, 640);
  komunikat = komunikaty_okna(this);
  auto* glowny = new QVBoxLayout(this);
  auto* srodek = new QHBoxLayout;
  glowny->addLayout(srodek, 1);

  auto* gr_dz = new QGroupBox(QString::fromUtf8("Łączenie działek:"));
  auto* l_dz = new QVBoxLayout(gr_dz);
  view = new QTableWidget(0, 4);
  view->setObjectName("view");
  view->setHorizontalHeaderLabels(
      {QString::fromUtf8("Działki łączone"), "KW", QString::fromUtf8("Nr nowej dz."), QString::fromUtf8("Połącz")});
  view->verticalHeader()->hide();
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->horizontalHeader()->setSectionResizeMode(col_dz, QHeaderView::Stretch);
  view->setColumnWidth(col_kw, 150);
  view->setColumnWidth(col_nowa, 90);
  view->setColumnWidth(col_lacz, 60);
  view->setMinimumWidth(460);
  l_dz->addWidget(view);
  srodek->addWidget(gr_dz);

  auto* gr_mapa = new QGroupBox("Dira:");
  auto* l_mapa = new QVBoxLayout(gr_mapa);
  gis1 = nowa_mapa_podgladu(gr_mapa);
  l_mapa->addWidget(gis1);
  srodek->addWidget(gr_mapa, 1);

  auto* przyciski = new QHBoxLayout;
  BitBtn1 = new QPushButton(QString::fromUtf8("Połącz działki"));
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2 = new QPushButton("Anuluj");
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  przyciski->addStretch(1);
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  glowny->addLayout(przyciski);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Selecting by mouse or keyboard and setCurrentCell() in code all arrive here, so the map
  // follows each of them.
  connect(view, &QTableWidget::currentCellChanged, this, [this](int wiersz, int, int, int) { pokaz_grupe(wiersz); });
}

Tdz_laczenie_auto_dlg::~Tdz_laczenie_auto_dlg() = default;

void Tdz_laczenie_auto_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A window can get further show events, for example when restored from the minimised state.
  // Loading again then would overwrite the numbers and ticks the user has already changed.
  if (m_pokazany) return;
  m_pokazany = true;
  zaladuj_dz();
}

void Tdz_laczenie_auto_dlg::zaladuj_dz() {
  klepsydra kl;
  const kontekst pk = m_k.projekt ? m_k.projekt() : kontekst{};
  const auto ids = m_lista ? m_lista->zaznaczone(kit::ui::selection_order::display) : std::vector<int64_t>{};
  m_grupy = grupuj_po_kw(pk, ids);

  // Dropping the rows also deletes their items, which the table owns. If a cell was current, the
  // change signal arrives with row -1, which pokaz_grupe() ignores.
  view->setRowCount(0);
  for (const auto& g : m_grupy) {
    const int w = view->rowCount();
    view->insertRow(w);
    QStringList dz;
    for (const auto& i : g.idd) dz << q(i);
    view->setItem(w, col_dz, komorka(dz.join("\n"), false));
    view->setItem(w, col_kw, komorka(q(g.kw), false));
    view->setItem(w, col_nowa, komorka(q(g.nowa), true));
    auto* lacz = komorka({}, false);
    // The cell's text stays read-only while its box can be toggled; the box is drawn because the
    // item has a check state.
    lacz->setFlags(lacz->flags() | Qt::ItemIsUserCheckable);
    lacz->setCheckState(g.lacz ? Qt::Checked : Qt::Unchecked);
    view->setItem(w, col_lacz, lacz);
  }
  // The parcel identifiers are joined by line breaks, so a group of three needs a row three lines
  // high. This can be measured only after the cells are filled.
  view->resizeRowsToContents();

  // The map: the main map's parcels with their numbers, the group outlines in red above.
  gis1->lock();
  gis1->scene().close();
  auto dz = std::make_unique<gis::vector_layer>();
  dz->name = "EGB_DzialkaEwidencyjna";
  usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr;
  // Without a main map, or without this layer on it, the parcel layer stays empty and the group
  // outlines are still shown.
  if (gis::vector_layer* src = f ? f->wektorowa("EGB_DzialkaEwidencyjna") : nullptr) dz->import_layer(*src, swiat);
  wyglad_dzialek(*dz);
  auto wynik = std::make_unique<gis::vector_layer>();
  wynik->name = "wynik";
  wynik->add_field("nr_dz", gis::field_type::text, 50);
  auto& s = wynik->params().at(0);
  s.area.outline_color.set_text("ARGB:FFFF0000");
  s.area.pattern.set_text("STOCK:CLEAR");
  s.area.outline_width.set_text("SIZE:2 px");
  for (const auto& g : m_grupy) wynik->add_shape(*g.ksztalt, false)->set_field("nr_dz", kit::value{g.nowa});
  // Ownership passes to the scene here and both pointers become null, so all styling and shapes
  // must be in place before this. The layer added second lies above the first.
  gis1->scene().add(std::move(dz));
  gis1->scene().add(std::move(wynik));
  gis1->unlock();
  gis1->zoom_to_full();
  // Making the first row current fires the signal that calls pokaz_grupe(), so the map ends on the
  // first group. Done before zoom_to_full(), that zoom would be lost.
  if (!m_grupy.empty()) view->setCurrentCell(0, col_dz);
}

void Tdz_laczenie_auto_dlg::pokaz_grupe(int wiersz) {
  if (wiersz < 0 || static_cast<size_t>(wiersz) >= m_grupy.size() || !m_grupy[wiersz].ksztalt) return;
  gis1->set_visible_extent(m_grupy[wiersz].ksztalt->bounds().grown(5));
}

void Tdz_laczenie_auto_dlg::BitBtn1Click() {
  // The grid is the only holder of the user's edits until this loop. Spaces around a number are
  // cut, so " 12/3 " is stored as "12/3".
  for (int w = 0; w < view->rowCount() && static_cast<size_t>(w) < m_grupy.size(); ++w) {
    m_grupy[w].nowa = view->item(w, col_nowa)->text().trimmed().toStdString();
    m_grupy[w].lacz = view->item(w, col_lacz)->checkState() == Qt::Checked;
  }
  // Nothing to merge: the project, the parcel list (its ticks) and the map's view stay as they
  // are (reloading the list put the map on its first parcel).
  if (std::none_of(m_grupy.begin(), m_grupy.end(), [](const auto& g) { return g.lacz; })) {
    komunikat(QString::fromUtf8("Nie zaznaczono do połączenia żadnej grupy działek - zaznacz ją w kolumnie \"Połącz\"."),
              true);
    return;
  }
  const kontekst pk = m_k.projekt ? m_k.projekt() : kontekst{};
  {
    // The inner scope ends kl before any of the messages below is shown.
    klepsydra kl;
    wynik = polacz_grupy(pk, m_grupy);
  }
  // Tested ahead of the general failure so that the user learns which numbers to change. The
  // window stays open with the grid as it was, and the button can be pressed again.
  if (!wynik.zajete.empty()) {
    QStringList z;
    for (const auto& i : wynik.zajete) z << q(i);
    komunikat(QString::fromUtf8("Numery nowych działek są już zajęte lub powtórzone: %1. Wprowadź inne numery.")
                  .arg(z.join(", ")),
              true);
    return;
  }
  if (!wynik.zapisano) {
    komunikat(QString::fromUtf8("Nie udało się połączyć działek - projekt pozostał bez zmian."), true);
    return;
  }
  // Runs only after a stored merge and before the window closes, with the touched layers and new
  // parcels from the result.
  po_laczeniu(m_k, wynik.warstwy, wynik.nowe);
  accept();
}

// The dialog lives on the stack and exec() blocks until it closes, so the list pointer is needed
// only for that time. The shared command opens it only with a project store present and at least
// two parcels marked.
void dodaj_laczenie_auto(rejestr_ramek& ramki, kontekst_analiz k) {
  dodaj_polecenie_laczenia(
      ramki, k, QString::fromUtf8("Połącz działki - łączenie automatyczne zaznaczonych działek o tym samym KW"),
      "mnu_tools_polacz_dz_auto", QString::fromUtf8("Łączenie działek automatyczne"),
      [](const kontekst_analiz& kk, panel_rejestru* lista, QWidget* okno) {
        Tdz_laczenie_auto_dlg d(kk, lista, okno);
        d.exec();
      });
}

}  // namespace dira
