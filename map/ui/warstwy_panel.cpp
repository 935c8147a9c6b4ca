/*
 * Builds the layer side of the map window: the legend's bar and menus, the map menu's layer
 * commands, the style bar and the dialogs they open. zbuduj() creates the controls and ties their
 * signals to command methods, which call the map functions, then refresh the affected layers and
 * repaint. Commands that touch the project return at once while db_map is null. The legend
 * handlers share legenda_tag and byl_clik_w_layer to keep one click from being handled twice.
 * read_style fills the style bar from the clicked object, and zapisz_atrybuty sends the bar's
 * values back for storing.
 */
#include "map/ui/warstwy_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/tgis_war_dlg.h"
#include "kit/gis/sources.h"
#include "kit/gis/topology.h"
#include "kit/memtable/table.h"
#include "kit/ui/tool_bar.h"
#include "map/opcje_wpisy.h"
#include "map_service/etykiety_warstw.h"
#include "map/ui/narzedzia_rysowania.h"
#include "map/ui/styl_man_dlg.h"
#include "map/ui/polecenia_ramki.h"
#include "map/ui/test_wzde_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/warstwy_operacje.h"
#include "map_service/warstwy_pomoc.h"
#include "map/zmiana_warstwy.h"
#include "model/opcje.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// The vector sub-layer of a WFS service: its features live on the server, not in the project.
gis::vector_layer* warstwa_wfs(gis::layer* l) {
  // The parent decides, not the layer itself: a vector layer outside a WFS service gives null, as
  // does a null argument. Callers use that null as the sign that the layer is to be copied inside
  // the project.
  if (!l || !l->is_vector() || !dynamic_cast<gis::wfs_service_layer*>(l->parent())) return nullptr;
  return static_cast<gis::vector_layer*>(l);
}

// Looks only at the direct sub-layers of the WFS services in the scene. The first sub-layer with
// the name settles the answer: if it is not a vector layer the result is null and the search does
// not go on.
gis::vector_layer* warstwa_wfs(gis::map& scena, const QString& nazwa) {
  for (auto* l : scena.layers())
    if (dynamic_cast<gis::wfs_service_layer*>(l))
      for (auto* s : l->sub_layers())
        if (s->name == nazwa) return warstwa_wfs(s);
  return nullptr;
}

// The objects of `zrodlo` stored under the type `nowa`: a service's features imported by the
// layer import the map was handed, a project layer's objects copied.
bool kopiuj_do_projektu(Tgis_frame& f, kit::db::store& db, gis::vector_layer* wfs, const QString& zrodlo,
                        const QString& nowa, bool lokalnie) {
  // A null `wfs` selects the copy inside the project, where `zrodlo` names the source; with a
  // service layer `zrodlo` is not used. Without an import function handed to the frame a service
  // layer cannot be copied and the result is false.
  if (!wfs) return kopiuj_warstwe(db, zrodlo, nowa, lokalnie).has_value();
  return f.kopia_warstwy_uslugi() && f.kopia_warstwy_uslugi()(db, *wfs, nowa.toStdString(), lokalnie);
}

// The accept role only runs `ok`; nothing here closes the dialog. Each handler passed in must
// therefore call accept() itself, while "Anuluj" goes straight to reject(). The dialog owns the
// button box.
QDialogButtonBox* przyciski(QDialog* d, const std::function<void()>& ok) {
  auto* b = new QDialogButtonBox(d);
  b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  b->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  QObject::connect(b, &QDialogButtonBox::accepted, d, ok);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

// A cell that can be ticked but not edited or selected. The item has no parent here; the table
// takes ownership when setItem receives it.
QTableWidgetItem* pole_wyboru(bool w) {
  auto* i = new QTableWidgetItem;
  i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
  i->setCheckState(w ? Qt::Checked : Qt::Unchecked);
  return i;
}

/// The atlas prefix of the per-map options: "3_" on atlas sheet 3, "" on the main map.
std::string prefiks(Tgis_frame& f) {
  const int d = f.mapa().dodi_map;
  return d != 0 ? std::to_string(d) + "_" : std::string();
}

// QColor::name() gives "#rrggbb" without the alpha, so a translucent colour is shown opaque on the
// button. The stored value keeps its alpha, since only the style sheet is made from the shortened
// form.
void pokaz_kolor(QPushButton* b, uint32_t argb) {
  const QColor c = QColor::fromRgba(argb);
  b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

}  // namespace

// ---------------------------------------------------------------- helpers

int zbior_danych(const QString& n) {
  // The numbers are those of the set buttons: 1 EGiB, 2 BDOT, 3 GESUT, and 0 for a layer of no
  // set. The EGB and GES tests come first because wiersz_redakcji may also know names such as
  // "RED_EG..." or "RED_SU..."; whatever other redaction row it finds counts as 2.
  if (n.startsWith(QLatin1String("EGB_")) || n.startsWith(QLatin1String("RED_EG"))) return 1;
  if (n.startsWith(QLatin1String("GES_")) || n.startsWith(QLatin1String("RED_SU"))) return 3;
  if (n.startsWith(QLatin1String("BDZ_")) || n.startsWith(QLatin1String("OT_")) ||
      (wiersz_redakcji(n.toStdString()) && !n.contains(QLatin1String("RED_EG")) && !n.contains(QLatin1String("RED_SU"))))
    return 2;
  return 0;
}

// Text for the window title, for example "no top zorder: 3 items: 120". A layer that is not a
// vector layer gets the first part only.
QString podpis_serwisowy(const gis::layer& l) {
  QString t = QString::fromLatin1(l.topmost ? "topmost" : "no top");
  if (const auto* v = dynamic_cast<const gis::vector_layer*>(&l))
    t += QStringLiteral(" zorder: %1 items: %2").arg(v->z_order).arg(static_cast<qulonglong>(v->count()));
  return t;
}

// Widths from 32 pixels up to a third of the screen are kept, others become 256. On a 1920 pixel
// screen the limit is 640, so 640 stays, while 641 and 31 both give 256.
int szerokosc_listy(int obecna, int ekran) {
  if (obecna < 32 || obecna > ekran / 3) return 256;
  return obecna;
}

// ---------------------------------------------------------------- layer settings

Tlayer_ust_dlg::Tlayer_ust_dlg(gis::layer* ll, QWidget* parent) : QDialog(parent), m_ll(ll) {
  // The controls are only filled from the layer here; the layer itself changes in BitBtn1Click, so
  // "Anuluj" has nothing to undo.
  setWindowTitle(QStringLiteral("Ustawienia warstwy"));
  auto* l = new QVBoxLayout(this);
  auto* g1 = new QGroupBox(QString::fromUtf8("Układ odwzorowawczy"), this);
  auto* l1 = new QVBoxLayout(g1);
  cx_u = new QComboBox(g1);
  // The text of an item is also its data: epsg_z_tekstu reads the code back from it on "OK". A new
  // item must therefore carry its code after the first colon. "brak" has no colon and so reads as
  // 0, which means no system.
  cx_u->addItems({"brak", "2000/15 (EPSG: 2176)", "2000/18 (EPSG: 2177)", "2000/21 (EPSG: 2178)",
                  "2000/24 (EPSG: 2179)", "1992 (EPSG: 2180)", "geograficzny (EPSG: 4326)", "65/1 (EPSG: 3120)",
                  "65/2 (EPSG: 2172)", "65/3 (EPSG: 2173)", "65/4 (EPSG: 2174)", "65/5 (EPSG: 2175)"});
  cx_u->setMaxVisibleItems(15);
  l1->addWidget(cx_u);
  l->addWidget(g1);
  auto* g2 = new QGroupBox(QString::fromUtf8("Przeźroczystość"), this);
  auto* l2 = new QVBoxLayout(g2);
  cx_t = new QSlider(Qt::Horizontal, g2);
  cx_t->setRange(0, 100);
  cx_t->setTickInterval(4);
  cx_t->setTickPosition(QSlider::TicksBelow);
  cx_t->setPageStep(10);
  l2->addWidget(cx_t);
  l->addWidget(g2);
  l->addWidget(przyciski(this, [this] { BitBtn1Click(); }));
  // The layer's system: the last item holding its code, else an item of its own.
  const int kod = m_ll ? m_ll->cs.epsg() : 0;
  // With code 0 the list stays on its first item, "brak". The search below starts at 1 because
  // that item holds no code.
  if (kod != 0) {
    int i_ = -1;
    for (int i = 1; i < cx_u->count(); ++i)
      if (cx_u->itemText(i).contains(QString::number(kod))) i_ = i;
    if (i_ < 0) {
      // This form has no closing bracket, which epsg_z_tekstu accepts, so a system outside the
      // list survives "OK" as long as by_epsg knows it.
      cx_u->addItem(QStringLiteral("EPSG: %1").arg(kod));
      i_ = cx_u->count() - 1;
    }
    cx_u->setCurrentIndex(i_);
  }
  // The layer keeps its opacity; the bar shows how much of it is let through.
  if (m_ll) cx_t->setValue(100 - m_ll->opacity);
}

// Takes the number between the first colon and the next ")", or the end of the text when there is
// none. "2000/18 (EPSG: 2177)" yields " 2177", trimmed to 2177; "EPSG: 2177" gives the same. Text
// without a colon, or with something other than a number there, gives 0.
int Tlayer_ust_dlg::epsg_z_tekstu(const QString& t) {
  const int a = t.indexOf(QLatin1Char(':'));
  if (a < 0) return 0;
  const int b = t.indexOf(QLatin1Char(')'), a + 1);
  bool ok_ = false;
  const int v = t.mid(a + 1, b < 0 ? -1 : b - a - 1).trimmed().toInt(&ok_);
  return ok_ ? v : 0;
}

void Tlayer_ust_dlg::BitBtn1Click() {
  if (m_ll) {
    // The reverse of the constructor's sum: the bar at 30 stores an opacity of 70.
    m_ll->opacity = 100 - cx_t->value();
    const int kod = epsg_z_tekstu(cx_u->currentText());
    // Code 0 clears the layer's system. A code that by_epsg does not know leaves the old system in
    // place instead of clearing it.
    if (kod == 0)
      m_ll->cs = {};
    else if (auto cs = gis::coord_system::by_epsg(kod))
      m_ll->cs = *cs;
  }
  // Callers read this after exec(); mnu_layer_ustClick repaints the map only when it is set.
  ok = true;
  accept();
}

// ---------------------------------------------------------------- visibility and selectability

Twar_ust_dlg::Twar_ust_dlg(Tgis_frame& f, QWidget* parent) : QDialog(parent), m_f(f) {
  setWindowTitle(QStringLiteral("Warstwy"));
  auto* l = new QVBoxLayout(this);
  tt = new QTableWidget(0, 3, this);
  tt->setHorizontalHeaderLabels({"Widoczna", "Wybieralna", "Nazwa"});
  tt->verticalHeader()->hide();
  tt->horizontalHeader()->setStretchLastSection(true);
  std::vector<gis::layer*> warstwy;
  for (auto* w : f.widgety().GIS->scene().layers())
    if (!w->hide_from_legend) warstwy.push_back(w);
  // The order serves the reader only. The pointers are not kept beyond the constructor: on "OK"
  // each row finds its layer again by name.
  std::sort(warstwy.begin(), warstwy.end(), [](auto* a, auto* b) { return a->name < b->name; });
  const std::string p = prefiks(f);
  for (auto* w : warstwy) {
    const int r = tt->rowCount();
    tt->insertRow(r);
    tt->setItem(r, 0, pole_wyboru(w->active));
    // Whether a layer can be selected is not a property of the layer but a project option kept
    // under the pair of atlas prefix and layer name, so each sheet can have its own choice.
    tt->setItem(r, 1, pole_wyboru(opcje_sesji().czytaj(opc::war_wyb, {p, w->name.toStdString()})));
    auto* n = new QTableWidgetItem(w->name);
    // Left without the editable flag on purpose: BitBtn1Click uses this text as the key to the
    // layer, so a changed name would miss it.
    n->setFlags(Qt::ItemIsEnabled);
    tt->setItem(r, 2, n);
  }
  tt->resizeColumnsToContents();
  l->addWidget(tt, 1);
  auto* dol = new QHBoxLayout;
  auto* zaznacz = new QToolButton(this);
  zaznacz->setText(QStringLiteral("Zaznacz ..."));
  zaznacz->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(zaznacz);
  connect(menu->addAction(QStringLiteral("Wszystkie widoczne")), &QAction::triggered, this, [this] { zaz(0, true); });
  connect(menu->addAction(QStringLiteral("Wszystkie niewidoczne")), &QAction::triggered, this, [this] { zaz(0, false); });
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Wszystkie wybieralne")), &QAction::triggered, this, [this] { zaz(1, true); });
  connect(menu->addAction(QStringLiteral("Wszystkie niewybieralne")), &QAction::triggered, this, [this] { zaz(1, false); });
  zaznacz->setMenu(menu);
  tt->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal of a table gives the point in viewport coordinates, so the viewport, not the table,
  // has to map it to the screen; otherwise the menu would open shifted by the header.
  connect(tt, &QWidget::customContextMenuRequested, this, [this, menu](QPoint p) { menu->exec(tt->viewport()->mapToGlobal(p)); });
  dol->addWidget(zaznacz);
  dol->addStretch(1);
  dol->addWidget(przyciski(this, [this] { BitBtn1Click(); }));
  l->addLayout(dol);
  resize(520, 600);
}

// Column 0 is visibility and column 1 selectability. Only the ticks change; layers and options
// follow on "OK". The items are never null because the constructor fills both columns of each row.
void Twar_ust_dlg::zaz(int kolumna, bool w) {
  for (int r = 0; r < tt->rowCount(); ++r) tt->item(r, kolumna)->setCheckState(w ? Qt::Checked : Qt::Unchecked);
}

// Walks the rows and carries the ticks over to the layers and the options, with the writes grouped
// in one razem call for the project. Visibility goes straight to the layer, selectability only to
// the options.
void Twar_ust_dlg::BitBtn1Click() {
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    const std::string p = prefiks(m_f);
    for (int r = 0; r < tt->rowCount(); ++r) {
      auto* w = m_f.widgety().GIS->scene().get(tt->item(r, 2)->text());
      // The scene is asked again by name, so a row whose layer has gone or is now hidden from the
      // legend is passed over.
      if (!w || w->hide_from_legend) continue;
      const bool vis = tt->item(r, 0)->checkState() == Qt::Checked;
      // refresh_dodi is raised only by a real change of visibility. btn_war_ustClick tests it to
      // decide on a repaint, so a changed selectability alone redraws nothing.
      if (w->active != vis) {
        w->active = vis;
        refresh_dodi = true;
      }
      const std::string n = w->name.toStdString();
      opcje_sesji().ustaw(opc::war_wyb, tt->item(r, 1)->checkState() == Qt::Checked, {p, n});
      // On an atlas sheet the layer's visibility and transparency are stored as well, under the
      // prefix joined to the name: layer "Drogi" on sheet 3 becomes "3_Drogi". The option holds
      // transparency, hence 100 minus the opacity. On the main map, where dodi_map is 0, these two
      // are not written here.
      if (m_f.mapa().dodi_map > 0) {
        opcje_sesji().ustaw(opc::warstwa_aktywna, w->active, p + n);
        opcje_sesji().ustaw(opc::warstwa_przezroczystosc, 100 - w->opacity, p + n);
      }
    }
  });
  ok = true;
  accept();
}

// ---------------------------------------------------------------- dynamic labels

Tlabel_dyn_dlg::Tlabel_dyn_dlg(Tgis_frame& f, const QString& naz, QWidget* parent) : QDialog(parent), m_f(f), m_naz(naz) {
  setWindowTitle(QString::fromUtf8("Wstaw etykietę"));
  auto* l = new QVBoxLayout(this);
  auto* g1 = new QGroupBox(QStringLiteral("Etykieta:"), this);
  cx_et_dz = new QComboBox(g1);
  // The order matters: the index is stored in opc::pos_et_dyn and cast to etykieta_dzialki on
  // "OK", so items cannot be moved without changing both the stored meaning and the enum.
  cx_et_dz->addItems({QStringLiteral("numer"), QString::fromUtf8("obręb.numer"), QString::fromUtf8("pełny identyfikator")});
  (new QVBoxLayout(g1))->addWidget(cx_et_dz);
  l->addWidget(g1);
  auto* g2 = new QGroupBox(QStringLiteral("Rozmiar etykiety [pt]:"), this);
  cx_h = new QSpinBox(g2);
  cx_h->setRange(1, 200);
  (new QVBoxLayout(g2))->addWidget(cx_h);
  l->addWidget(g2);
  auto* g3 = new QGroupBox(QStringLiteral("Kolor etykiety:"), this);
  auto* l3 = new QGridLayout(g3);
  cx_color = new QPushButton(g3);
  cx_colorf = new QPushButton(g3);
  l3->addWidget(new QLabel(QStringLiteral("Ramka:"), g3), 0, 0);
  l3->addWidget(cx_color, 0, 1);
  l3->addWidget(new QLabel(QStringLiteral("Czcionka:"), g3), 1, 0);
  l3->addWidget(cx_colorf, 1, 1);
  l->addWidget(g3);
  auto* g4 = new QGroupBox(QStringLiteral("Pozycja etykiety:"), this);
  auto* l4 = new QGridLayout(g4);
  // Nine boxes in a 3 by 3 grid, filled row by row: i = 5 lands in row 1, column 2 and is
  // captioned 6. The index also selects the bit of the position mask, so the order of creation
  // must stay.
  for (int i = 0; i < 9; ++i) {
    pozycje[i] = new QCheckBox(QStringLiteral("&%1").arg(i + 1), g4);
    l4->addWidget(pozycje[i], i / 3, i % 3);
  }
  l->addWidget(g4);
  auto* g5 = new QGroupBox(QStringLiteral("Opcje:"), this);
  auto* l5 = new QVBoxLayout(g5);
  cb_alloc = new QCheckBox(QString::fromUtf8("nakładanie etykiet"), g5);
  chkLabelPositionFLOW = new QCheckBox(QString::fromUtf8("zezwalaj na zmianę pozycji"), g5);
  l5->addWidget(cb_alloc);
  l5->addWidget(chkLabelPositionFLOW);
  // The group is hidden, yet its two boxes still count: they are loaded from the layer, can be set
  // by the caller, as mnu_dyn_labelClick does, and are written back on "OK".
  g5->hide();
  l->addWidget(g5);
  l->addWidget(przyciski(this, [this] { BitBtn1Click(); }));

  // The clamp keeps a stored number outside 0 to 2 from selecting no item, which would give index
  // -1 and a meaningless label kind on "OK".
  cx_et_dz->setCurrentIndex(std::clamp(opcje_sesji().czytaj(opc::pos_et_dyn), 0, 2));
  cx_h->setValue(opcje_sesji().czytaj(opc::h_et_dyn));
  // If the layer is missing or not a vector layer, the colours and the position boxes keep their
  // starting values. The text height is taken from the options and not from the layer.
  if (auto* ll = f.widgety().GIS->scene().get(naz); ll && ll->is_vector()) {
    const auto p = parametry_etykiet_warstwy(*static_cast<gis::vector_layer*>(ll));
    m_kolor = p.kolor;
    m_kolorf = p.kolor_czcionki;
    cb_alloc->setChecked(p.nakladanie);
    // Box i stands for the bit 2 << i, so the first is 2 and the ninth 512. The loop in
    // BitBtn1Click must use the same shift.
    for (int i = 0; i < 9; ++i) pozycje[i]->setChecked(p.pozycje & (2 << i));
    chkLabelPositionFLOW->setChecked(p.pozycje & gis::flow);
  }
  pokaz_kolor(cx_color, m_kolor);
  pokaz_kolor(cx_colorf, m_kolorf);
  // Each button is paired with the address of the colour it edits, so one handler serves both. The
  // pointers are copied into the lambda and stay valid because they point to members of the
  // dialog, which is also the connection's context.
  for (auto [b, k] : {std::pair{cx_color, &m_kolor}, std::pair{cx_colorf, &m_kolorf}})
    connect(b, &QPushButton::clicked, this, [this, b, k] {
      // A cancelled picker returns an invalid colour, and then the previous one has to stay.
      const QColor c = QColorDialog::getColor(QColor::fromRgba(*k), this);
      if (!c.isValid()) return;
      *k = c.rgba();
      pokaz_kolor(b, *k);
    });
}

// Stores the choices, has the label texts written to the project, reloads the layer and then puts
// the look on it. A failed write is reported by a toast; the steps after it still run and the
// dialog closes.
void Tlabel_dyn_dlg::BitBtn1Click() {
  ok = true;
  klepsydra kl;
  opcje_sesji().ustaw(opc::pos_et_dyn, cx_et_dz->currentIndex());
  opcje_sesji().ustaw(opc::h_et_dyn, cx_h->value());
  kontekst k = m_f.mapa().kontekst_mapy();
  if (!etykiety_dzialek(k, m_naz, static_cast<etykieta_dzialki>(cx_et_dz->currentIndex()), m_f.mapa().dodi_map))
    toast("Nie udało się zapisać etykiet w projekcie.");
  m_f.refresh_layer(m_naz.toStdString(), 0);
  // The layer is fetched by name after the refresh instead of being held across it. The mask
  // starts at 0 and is built from the boxes: the first and the third ticked give 2 | 8 = 10, and
  // gis::flow is added on top.
  if (auto* ll = m_f.widgety().GIS->scene().get(m_naz); ll && ll->is_vector()) {
    parametry_etykiet p{m_kolor, m_kolorf, cx_h->value(), 0, cb_alloc->isChecked()};
    for (int i = 0; i < 9; ++i)
      if (pozycje[i]->isChecked()) p.pozycje |= 2 << i;
    if (chkLabelPositionFLOW->isChecked()) p.pozycje |= gis::flow;
    ustaw_parametry_etykiet(*static_cast<gis::vector_layer*>(ll), p);
  }
  m_f.widgety().GIS->invalidate_whole_map();
  accept();
}

Tetykiety_dyn_dlg::Tetykiety_dyn_dlg(Tgis_frame& f, QWidget* parent) : QDialog(parent), m_f(f) {
  setWindowTitle(QStringLiteral("Etykietowanie"));
  auto* l = new QVBoxLayout(this);
  tt = new QTableWidget(0, 2, this);
  tt->setHorizontalHeaderLabels({"Etykiety", "Nazwa"});
  tt->verticalHeader()->hide();
  tt->horizontalHeader()->setStretchLastSection(true);
  // Only the layers that can carry dynamic labels get a row. The list is sorted by name for the
  // reader; the name in column 1 is the key used on "OK".
  auto nazwy = warstwy_etykiet_dynamicznych(f.widgety().GIS->scene());
  nazwy.sort();
  for (const auto& n : nazwy) {
    const int r = tt->rowCount();
    tt->insertRow(r);
    // The tick is kept under the layer's name alone, without the atlas prefix, so it is shared by
    // the main map and the atlas sheets.
    tt->setItem(r, 0, pole_wyboru(opcje_sesji().czytaj(opc::war_ety, n.toStdString())));
    auto* i = new QTableWidgetItem(n);
    i->setFlags(Qt::ItemIsEnabled);
    tt->setItem(r, 1, i);
  }
  l->addWidget(tt, 1);
  auto* dol = new QHBoxLayout;
  auto* zaznacz = new QToolButton(this);
  zaznacz->setText(QStringLiteral("Zaznacz ..."));
  zaznacz->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(zaznacz);
  connect(menu->addAction(QStringLiteral("Zaznacz wszystkie")), &QAction::triggered, this, [this] { zaz(true); });
  connect(menu->addAction(QStringLiteral("Odznacz wszystkie")), &QAction::triggered, this, [this] { zaz(false); });
  zaznacz->setMenu(menu);
  dol->addWidget(zaznacz);
  dol->addStretch(1);
  dol->addWidget(przyciski(this, [this] { BitBtn1Click(); }));
  l->addLayout(dol);
  resize(420, 520);
}

void Tetykiety_dyn_dlg::zaz(bool w) {
  for (int r = 0; r < tt->rowCount(); ++r) tt->item(r, 0)->setCheckState(w ? Qt::Checked : Qt::Unchecked);
}

// Works in two phases: first each row's tick is stored, the cleared ones too, then labels are
// generated for the ticked layers only. With nothing ticked the choices are saved and the map is
// left as it is.
void Tetykiety_dyn_dlg::BitBtn1Click() {
  QStringList zaznaczone;
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    for (int r = 0; r < tt->rowCount(); ++r) {
      const bool v = tt->item(r, 0)->checkState() == Qt::Checked;
      opcje_sesji().ustaw(opc::war_ety, v, tt->item(r, 1)->text().toStdString());
      if (v) zaznaczone << tt->item(r, 1)->text();
    }
  });
  if (!zaznaczone.isEmpty()) {
    klepsydra kl;
    kontekst k = m_f.mapa().kontekst_mapy();
    const auto w = generuj_etykiety(k, zaznaczone);
    if (!w) {
      toast("Nie udało się zapisać etykiet w projekcie.");
    } else {
      // The layers are all reloaded first, and only then does the second loop set the label
      // parameters on the layers found in the scene. A layer that is missing or not a vector layer
      // is passed over.
      for (const auto& e : *w) m_f.refresh_layer(e.warstwa.toStdString(), 0);
      for (const auto& e : *w)
        if (auto* ll = m_f.widgety().GIS->scene().get(e.warstwa); ll && ll->is_vector())
          ustaw_parametry_etykiet_warstwy(*static_cast<gis::vector_layer*>(ll), e);
      m_f.save_opc();
      m_f.widgety().GIS->invalidate_whole_map();
    }
  }
  ok = true;
  accept();
}

// ---------------------------------------------------------------- the panel

Twarstwy_panel::Twarstwy_panel(Tgis_frame& f_) : QObject(&f_), f(f_) {
  // panel_warstw finds the panel by this name and casts without a check, so no other direct child
  // of the frame may use it.
  setObjectName(QStringLiteral("panel_warstw"));
  zbuduj();
}

// Gives null until dodaj_panel_warstw has run for this frame.
Twarstwy_panel* panel_warstw(Tgis_frame& f) {
  // Only the panel carries this name among the frame's children.
  return static_cast<Twarstwy_panel*>(f.findChild<QObject*>(QStringLiteral("panel_warstw"), Qt::FindDirectChildrenOnly));
}

// Can be called again: an existing panel is returned, so the menus and bars are not built twice.
// The frame is the parent of the new object and deletes it.
Twarstwy_panel& dodaj_panel_warstw(Tgis_frame& f) {
  if (auto* p = panel_warstw(f)) return *p;
  return *new Twarstwy_panel(f);
}

// A handler set in `info` replaces the message box, which lets the commands run without a modal
// window.
void Twarstwy_panel::pokaz_info(const QString& t) {
  if (info)
    info(t);
  else
    QMessageBox::information(&f, QStringLiteral("Dira"), t);
}

// An empty optional means the user cancelled, while an empty string means an empty name was
// confirmed. Callers need both: mnu_leg_kopiaClick ends silently on the first and shows a message
// on the second.
std::optional<QString> Twarstwy_panel::zapytaj(const QString& tytul, const QString& etykieta, const QString& wartosc) {
  if (nazwa) return nazwa(tytul, etykieta, wartosc);
  bool ok = false;
  const QString t = QInputDialog::getText(&f, tytul, etykieta, QLineEdit::Normal, wartosc, &ok);
  if (!ok) return std::nullopt;
  return t;
}

// The answer is the text of the chosen item, not its position. As in zapytaj, an empty optional
// stands for a cancelled choice, and `wybor` can take the place of the dialog.
std::optional<QString> Twarstwy_panel::wybierz(const QString& tytul, const QStringList& lista, int wybrana) {
  if (wybor) return wybor(tytul, lista, wybrana);
  Tgis_war_dlg d(tytul, lista, wybrana, false, &f);
  d.exec();
  if (!d.ok) return std::nullopt;
  return d.wybrana();
}

// Brings in a layer the project has just received. Drawing is stopped and the viewer locked while
// the layer is loaded; the unlock must come before the repaint, and the list of active layers is
// filled again because the name may be new.
void Twarstwy_panel::odswiez_warstwe(const QString& n) {
  klepsydra kl;
  f.widgety().GIS->stop_render();
  f.widgety().GIS->lock();
  f.refresh_layer(n.toStdString(), 0);
  f.widgety().GIS->unlock();
  f.layers_do_akt_combo();
  f.widgety().GIS->invalidate_whole_map();
}

// Runs once, from the constructor. It makes the controls in the order of the bars and sets their
// starting values before connecting them, so that building the panel does not write styles or
// switch layers.
void Twarstwy_panel::zbuduj() {
  auto* leg = f.widgety().GIS_ControlLegend1;
  // The legend's own bar above the list.
  bar_leg = new QToolBar(f.widgety().Panel1);
  bar_leg->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (auto* pl = qobject_cast<QBoxLayout*>(f.widgety().Panel1->layout())) {
    auto* kol = new QVBoxLayout;
    kol->setContentsMargins(0, 0, 0, 0);
    kol->setSpacing(0);
    // removeWidget only takes the legend out of the layout; it keeps its parent and goes into the
    // new column under the bar. Adding it to the column without this step would leave it managed
    // by two layouts.
    pl->removeWidget(leg);
    kol->addWidget(bar_leg);
    kol->addWidget(leg, 1);
    pl->addLayout(kol, 1);
  }
  const auto przycisk_menu = [this](const QString& tekst, const QString& podp, QMenu* m) {
    auto* a = kit::ui::add_menu_button(bar_leg, tekst, m);
    a->setToolTip(podp);
    return a;
  };
  pop_layer = new QMenu(&f);
  connect(pop_layer->addAction(QString::fromUtf8("Utwórz kopię istniejącej warstwy")), &QAction::triggered, this,
          [this] { mnu_layer_make_copyClick(); });
  pop_menu_leg = new QMenu(&f);
  connect(pop_menu_leg->addAction(QString::fromUtf8("Ustaw widoczność etykiet zgodną z widocznością warstw")),
          &QAction::triggered, this, [this] { mnu_leg_etykietyClick(); });
  connect(pop_menu_leg->addAction(QString::fromUtf8("Pokaż znaczniki punktu wstawienia etykiet (tekstów)")),
          &QAction::triggered, this, [this] { mnu_leg_znacznikiClick(); });
  connect(pop_menu_leg->addAction(QString::fromUtf8("Utwórz kopię warstwy")), &QAction::triggered, this,
          [this] { mnu_leg_kopiaClick(); });
  connect(pop_menu_leg->addAction(QString::fromUtf8("Połącz odcinki w polilinie")), &QAction::triggered, this,
          [this] { mnu_join_shapesClick(); });
  pop_menu_leg->addSeparator();
  connect(pop_menu_leg->addAction(QStringLiteral("Ustawienia warstwy")), &QAction::triggered, this,
          [this] { mnu_layer_ustClick(); });
  connect(pop_menu_leg->addAction(QString::fromUtf8("Ustawienia warstw (widoczność, wybieralność)")),
          &QAction::triggered, this, [this] { btn_war_ustClick(); });
  // Present but not offered, as the legend menu has it.
  mnu_pelik = pop_menu_leg->addAction(QStringLiteral("Raport VORTAN"));
  mnu_pelik->setVisible(false);
  connect(mnu_pelik, &QAction::triggered, this, [this] { mnu_pelikClick(); });
  for (auto* m : {pop_layer, pop_menu_leg})
    connect(m, &QMenu::aboutToShow, this, [this, m] {
      // Without a project nothing of the menus can be done.
      if (!f.mapa().db_map)
        for (auto* a : m->actions()) a->setEnabled(false);
    });
  przycisk_menu(QStringLiteral("Dodaj"), QString::fromUtf8("Dodaj warstwę"), pop_layer);
  przycisk_menu(QStringLiteral("Menu"), QStringLiteral("Operacje na warstwach"), pop_menu_leg);
  connect(bar_leg->addAction(QStringLiteral("Ustawienia")), &QAction::triggered, this, [this] { mnu_layer_ustClick(); });
  bar_leg->actions().back()->setToolTip(QStringLiteral("Ustawienia warstwy"));
  // The three data sets on and off.
  const auto zbior = [this](const char* t, const char* podp, int typ) {
    auto* a = bar_leg->addAction(QString::fromUtf8(t));
    a->setToolTip(QString::fromUtf8(podp));
    a->setCheckable(true);
    a->setChecked(true);
    // Connected to triggered and not to toggled, because triggered fires for the user's click
    // only. po_wczytaniu can therefore set the buttons with setChecked without switching layers.
    connect(a, &QAction::triggered, this, [this, typ](bool on) { ustaw_layer_vis(typ, on); });
    return a;
  };
  mnu_view_egib = zbior("EGiB", "Włącz/wyłącz bazę EGiB", 1);
  mnu_view_bdot = zbior("BDOT", "Włącz/wyłącz bazę BDOT", 2);
  mnu_view_gesut = zbior("GESUT", "Włącz/wyłącz bazę GESUT", 3);
  cx_font = new QSpinBox(bar_leg);
  cx_font->setRange(8, 20);
  cx_font->setSingleStep(1);
  cx_font->setToolTip(QStringLiteral("Rozmiar czcionki dla listy warstw"));
  // Set before the connection below, so showing the current size does not lay the panel out again.
  // A size outside 8 to 20 is shown as the nearer limit.
  cx_font->setValue(leg->font_size());
  bar_leg->addWidget(cx_font);
  connect(cx_font, &QSpinBox::valueChanged, this, [this](int v) {
    f.widgety().GIS_ControlLegend1->set_font_size(v);
    // Laid out again with the new size.
    f.widgety().Panel1->hide();
    f.widgety().Panel1->show();
  });

  // The order menu on a right click and Ctrl with the keypad's plus and minus.
  pop_legenda = new QMenu(&f);
  mnu_leg_przes_w_dol = pop_legenda->addAction(QString::fromUtf8("Przesuń niżej [Ctrl -]"));
  mnu_leg_przes_gora = pop_legenda->addAction(QString::fromUtf8("Przesuń wyżej [Ctrl +]"));
  connect(mnu_leg_przes_w_dol, &QAction::triggered, this, [this] { mnu_leg_przes_w_dolClick(); });
  connect(mnu_leg_przes_gora, &QAction::triggered, this, [this] { mnu_leg_przes_goraClick(); });
  connect(leg, &gis::legend::mouse_up, this, [this, leg](QMouseEvent* e) {
    if (e->button() == Qt::RightButton) pop_legenda->popup(leg->mapToGlobal(e->position().toPoint()));
    // The release of the mouse ends the click. The flag was raised when a layer was switched, so
    // that a group change caused by the same click is ignored; from here on a group can be
    // switched again.
    byl_clik_w_layer = false;
  });
  // Ctrl with the keypad's plus or minus moves the legend's layer one place per keystroke: on its
  // press over the map, on its release in the legend (which reports releases only).
  const auto klawisz = [this](QKeyEvent* e) {
    const bool wcisniecie = e->type() == QEvent::KeyPress;
    const int klucz = e->key();
    // The remembered key is taken and cleared on each release, before the modifiers are tested, so
    // it does not linger when Ctrl is let go first. Ctrl and plus pressed over the map stores the
    // key and moves the layer; its release finds the same key and stops. A release in the legend
    // finds 0 and makes the move itself.
    const bool po_wcisnieciu = !wcisniecie && std::exchange(m_klawisz_kolejnosci, 0) == klucz;
    // The modifiers must match exactly. Plus and minus of the main keyboard lack the keypad flag
    // and pass through, as does the combination with Shift added.
    if (e->modifiers() != (Qt::ControlModifier | Qt::KeypadModifier) || (klucz != Qt::Key_Minus && klucz != Qt::Key_Plus))
      return;
    if (po_wcisnieciu) return;  // the press moved it
    if (wcisniecie) m_klawisz_kolejnosci = klucz;
    klucz == Qt::Key_Minus ? mnu_leg_przes_w_dolClick() : mnu_leg_przes_goraClick();
    e->accept();
  };
  connect(leg, &gis::legend::key_up, this, klawisz);
  connect(f.widgety().GIS, &gis::viewer::key_down, this, klawisz);
  connect(f.widgety().GIS, &gis::viewer::key_up, this, klawisz);

  connect(leg, &gis::legend::layer_selected, this, [this](gis::layer* l) {
    if (l && f.prawa().serwis_glowny) f.window()->setWindowTitle(podpis_serwisowy(*l));
  });

  // Switching a layer or a group takes its labels and redaction along.
  connect(leg, &gis::legend::layer_active_changed, this, [this](gis::layer* l) {
    // legenda_tag is 1 while one of the two handlers works. Changes of visibility reported in the
    // meantime come from the handler's own work and must not start another round.
    if (legenda_tag == 1 || !l) return;
    legenda_tag = 1;
    ustaw_etykiety_redakcje(l->name);
    legenda_tag = 0;
    byl_clik_w_layer = true;
  });
  connect(leg, &gis::legend::group_active_changed, this, [this](gis::legend_group* g) {
    // byl_clik_w_layer means that this click has already been handled for a single layer; treating
    // it as a group switch too would carry the change over to the whole data set.
    if (legenda_tag == 1 || byl_clik_w_layer || !g) return;
    legenda_tag = 1;
    // The group counts as on if at least one of its layers is on. The names are joined with a "|"
    // after each one, so layers A and B give "A|B|".
    bool stan = false;
    QString nazwy;
    for (auto* l : g->layers) {
      stan = stan || l->active;
      nazwy += l->name + QLatin1Char('|');
    }
    const int typ = g->caption == QLatin1String("EGiB") ? 1 : g->caption == QLatin1String("BDOT") ? 2
                    : g->caption == QLatin1String("GESUT")                                       ? 3
                                                                                                 : 0;
    // For the three data set groups the state is applied to all scene layers of that set,
    // including those outside the group. The numbers must agree with zbior_danych. Other groups
    // give 0 and only their labels and redaction follow.
    if (typ) {
      for (auto* l : f.widgety().GIS->scene().layers())
        if (zbior_danych(l->name) == typ) l->active = stan;
    }
    ustaw_etykiety_redakcje(nazwy);
    legenda_tag = 0;
  });

  // "Lista warstw" on the map bar.
  mnu_lay_hide = new QAction(QStringLiteral("Lista warstw"), &f);
  mnu_lay_hide->setCheckable(true);
  mnu_lay_hide->setChecked(true);
  mnu_lay_hide->setToolTip(QString::fromUtf8("Pokaż lub ukryj listę warstw"));
  connect(mnu_lay_hide, &QAction::triggered, this, [this] { mnu_lay_hideClick(); });
  f.widgety().bar_dodi->addSeparator();
  // A button of its own: the bar's checked actions are its tools.
  auto* lista = new QToolButton(f.widgety().bar_dodi);
  lista->setDefaultAction(mnu_lay_hide);
  f.widgety().bar_dodi->addWidget(lista);

  // The map menu's layer commands.
  mnu_dodi_menu = new QMenu(&f);
  connect(mnu_dodi_menu->addAction(QString::fromUtf8("Zmień warstwę dla zaznaczonych na mapie obiektów")),
          &QAction::triggered, this, [this] { zmiana_warstwy_obiektu(false); });
  connect(mnu_dodi_menu->addAction(QString::fromUtf8("Utwórz kopię zaznaczonych obiektów i zapisz na innej warstwie")),
          &QAction::triggered, this, [this] { zmiana_warstwy_obiektu(true); });
  mnu_dodi_menu->addSeparator();
  connect(mnu_dodi_menu->addAction(QString::fromUtf8("Wstaw etykiety dynamiczne z numerami działek")),
          &QAction::triggered, this, [this] { mnu_dyn_labelClick(); });
  connect(mnu_dodi_menu->addAction(QString::fromUtf8("Wstaw etykiety dynamiczne do wybranych warstw")),
          &QAction::triggered, this, [this] { mnu_dyn_label_allClick(); });
  auto* nr_dz = mnu_dodi_menu->addAction(QString::fromUtf8("Utwórz warstwę z numerami działek"));
  nr_dz->setObjectName(QStringLiteral("mnu_dodi_nr_dz"));
  // The same as the window's command of that caption, where the window has one.
  connect(nr_dz, &QAction::triggered, this, [this] {
    // Looked up at the click and not while building, so the window may create its action later
    // than the panel. If there is none, the command does nothing.
    if (auto* a = f.window()->findChild<QAction*>(QStringLiteral("mnu_make_layer_nr_dz"))) a->trigger();
  });
  mnu_dodi_menu->addSeparator();
  auto* dodatkowe = mnu_dodi_menu->addMenu(QString::fromUtf8("Narzędzia dodatkowe"));
  connect(dodatkowe->addAction(QString::fromUtf8("Dodaj obwódkę do zaznaczonych obiektów")), &QAction::triggered, this,
          [this] { pomocnicze(true); });
  connect(dodatkowe->addAction(QString::fromUtf8("Wypełnij zaznaczone obiekty")), &QAction::triggered, this,
          [this] { pomocnicze(false); });
  connect(dodatkowe->addAction(QString::fromUtf8("Rysuj linię z symbolem przekreślenia")), &QAction::triggered, this,
          [this] { mnu_tools_rysuj_przekresleniaClick(); });
  auto* obrys = mnu_dodi_menu->addAction(QString::fromUtf8("podświetlanie tylko obrysem"));
  obrys->setCheckable(true);
  connect(obrys, &QAction::toggled, this, [this](bool on) {
    f.widgety().GIS->scene().selection.outline_only = on;
    f.widgety().GIS->invalidate_whole_map();
  });
  auto* kafelki = mnu_dodi_menu->addAction(QString::fromUtf8("Rysowanie mapy kafelkami"));
  kafelki->setCheckable(true);
  connect(kafelki, &QAction::toggled, this, [this](bool on) {
    // Painting in tiles goes with an update delay of 0, painting as a whole with 100; the two
    // settings are switched together.
    f.widgety().GIS->set_tiled_paint(on);
    f.widgety().GIS->set_delayed_update(on ? 0 : 100);
    f.widgety().GIS->invalidate_whole_map();
  });
  kafelki->setObjectName(QStringLiteral("mnu_tile"));
  // A developer entry: only the service accounts see it.
  connect(mnu_dodi_menu, &QMenu::aboutToShow, this, [this, kafelki] { kafelki->setVisible(f.prawa().serwis); });
  mnu_dodi_menu->addSeparator();
  dodaj_polecenia_ramki(f, mnu_dodi_menu);
  dodaj_test_wzde_arch(f, mnu_dodi_menu);
  kit::ui::add_menu_button(f.widgety().bar_dodi, QStringLiteral("Menu"), mnu_dodi_menu)
      ->setToolTip(QStringLiteral("Operacje na obiektach i warstwach mapy"));

  // The style bar.
  bar_style = new QToolBar(&f);
  bar_style->setObjectName(QStringLiteral("bar_style"));
  bar_style->addWidget(new QLabel(QString::fromUtf8("Domyślne: "), bar_style));
  cx_styl = new QCheckBox(bar_style);
  cx_styl->setToolTip(QString::fromUtf8("Stylizacja domyślna dla warstwy"));
  // Set before toggled is connected, because that handler would save the style to the project.
  cx_styl->setChecked(true);
  bar_style->addWidget(cx_styl);
  bar_style->addWidget(new QLabel(QStringLiteral(" Styl: "), bar_style));
  cx_line_style = new QComboBox(bar_style);
  cx_line_style->setToolTip(QStringLiteral("Styl linii"));
  const auto nazwy = style_linii();
  // The position in the list is the style number less one: item 0 is style 1. read_style and
  // zapisz_atrybuty rely on this shift, so the names must stay in the order of the numbers. The
  // picture for i = 0 is a solid line, and those from i = 4 on share one dash and dot pattern.
  for (int i = 0; i < nazwy.size(); ++i) {
    // A picture of the pattern beside its name.
    QPixmap px(40, 12);
    px.fill(Qt::transparent);
    QPainter p(&px);
    QPen pen(Qt::black, 2);
    if (i == 1) pen.setDashPattern({2, 2});
    if (i == 2) pen.setDashPattern({4, 2});
    if (i == 3) pen.setDashPattern({6, 2});
    if (i >= 4) pen.setDashPattern({3, 1, 1, 1});
    p.setPen(pen);
    p.drawLine(0, 6, 40, 6);
    // The painter has to let go of the pixmap before the pixmap is copied into the icon.
    p.end();
    cx_line_style->addItem(QIcon(px), nazwy[i], i + 1);
  }
  bar_style->addWidget(cx_line_style);
  bar_style->addWidget(new QLabel(QStringLiteral(" Gr. linii: "), bar_style));
  cx_size = new QComboBox(bar_style);
  cx_size->setEditable(true);
  cx_size->setToolTip(QString::fromUtf8("Grubość linii"));
  cx_size->addItems(grubosci_linii());
  bar_style->addWidget(cx_size);
  bar_style->addWidget(new QLabel(QStringLiteral(" Kolor: "), bar_style));
  cx_color2 = new QPushButton(bar_style);
  cx_color2->setToolTip(QStringLiteral("Kolor"));
  cx_color2->setFixedWidth(36);
  // kolor2 is held in BGR order and converted to ARGB for Qt on the way to the button and the
  // picker, then back after a choice. Assigning a QColor value to it directly would swap red and
  // blue.
  pokaz_kolor(cx_color2, gis::color_from_bgr(kolor2));
  bar_style->addWidget(cx_color2);
  bar_style->addWidget(new QLabel(QStringLiteral(" Wys. tekstu: "), bar_style));
  cx_text_h = new QComboBox(bar_style);
  cx_text_h->setEditable(true);
  cx_text_h->addItems(wysokosci_tekstu());
  bar_style->addWidget(cx_text_h);
  bar_style->addSeparator();
  kit::ui::add_menu_button(bar_style, QStringLiteral("Stylizacja mapy"), f.widgety().pop_styl);
  auto* war_ust = bar_style->addAction(QStringLiteral("Warstwy"));
  war_ust->setToolTip(QString::fromUtf8("Ustawienia warstw (widoczność, wybieralność)"));
  connect(war_ust, &QAction::triggered, this, [this] { btn_war_ustClick(); });
  // The fields are enabled or disabled first, then the change is saved. The signal also fires for
  // setChecked, so code that only shows a style must block it, as read_style does.
  connect(cx_styl, &QCheckBox::toggled, this, [this] {
    ustaw_atr_enabled();
    zapisz_atrybuty(atrybut_stylu::style);
  });
  connect(cx_line_style, &QComboBox::activated, this, [this] { zapisz_atrybuty(atrybut_stylu::linestyle); });
  // textActivated reports the user's choice or Enter, not each typed character, so a half-typed
  // width is not saved. Width and text height share one attribute kind; both texts are handed over
  // in either case.
  connect(cx_size, &QComboBox::textActivated, this, [this] { zapisz_atrybuty(atrybut_stylu::rozmiar); });
  connect(cx_text_h, &QComboBox::textActivated, this, [this] { zapisz_atrybuty(atrybut_stylu::rozmiar); });
  connect(cx_color2, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(QColor::fromRgba(gis::color_from_bgr(kolor2)), &f);
    if (!c.isValid()) return;
    kolor2 = gis::color_to_bgr(c.rgba());
    pokaz_kolor(cx_color2, c.rgba());
    zapisz_atrybuty(atrybut_stylu::kolor);
  });
  // The style bar goes just below bar_narz and the progress bar below it. If bar_narz is not in
  // the layout, indexOf gives -1 and the style bar lands at the top. With another kind of layout
  // no progress bar is made, which is why the callback tests the pointer.
  if (auto* l = qobject_cast<QVBoxLayout*>(f.layout())) {
    const int i = l->indexOf(f.widgety().bar_narz);
    l->insertWidget(i + 1, bar_style);
    // The load's progress, shown only while a map is read.
    ProgressBar = new QProgressBar(&f);
    ProgressBar->setMaximumHeight(14);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    l->insertWidget(i + 2, ProgressBar);
  }
  f.mapa().postep = [this](int zrobione, int razem) {
    if (!f.open_map_progress || !ProgressBar) return;
    // A maximum of 0 would turn the bar into Qt's endless busy display, so an empty load counts as
    // 1.
    ProgressBar->setMaximum(std::max(1, razem));
    ProgressBar->setValue(zrobione);
    ProgressBar->setVisible(zrobione < razem);
    // Events are processed at the first step and then at each sixteenth, enough to keep the bar
    // moving without slowing the load. User input is held back so that no command can start in the
    // middle of reading a map.
    if (zrobione == 1 || zrobione % 16 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  f.menedzer_stylow().zarejestruj(this, [this] {
    Tstyl_man_dlg d(f, QStringLiteral("stylzip"), &f);
    d.exec();
  });
  connect(&f, &Tgis_frame::obiekt_wskazany, this, [this](qint64 id) { read_style(id); });
  ustaw_atr_enabled();
}

// A selected layer without a name counts as none. With `z_pokazaniem` the list is opened and the
// user told to pick a layer, so the callers can simply return on null.
kit::gis::layer* Twarstwy_panel::wybrana_warstwa(bool z_pokazaniem) {
  auto* l = f.widgety().GIS_ControlLegend1->selected_layer();
  if (l && !l->name.isEmpty()) return l;
  if (z_pokazaniem) {
    pokaz_liste();
    pokaz_info(QString::fromUtf8("Proszę wskazać warstwę na liście warstw (z prawej strony okna mapy)."));
  }
  return nullptr;
}

// Takes the set switches from the frame into the buttons; ustaw_layer_vis carries them the other
// way.
void Twarstwy_panel::po_wczytaniu() {
  mnu_view_egib->setChecked(f.v_egib);
  mnu_view_bdot->setChecked(f.v_bdot);
  mnu_view_gesut->setChecked(f.v_gesut);
}

// The check must be set before the call, since mnu_lay_hideClick reads its state from the action.
// setChecked does not raise triggered, so the method has to be called directly.
void Twarstwy_panel::pokaz_liste() {
  if (!f.widgety().Panel1->isHidden()) return;
  mnu_lay_hide->setChecked(true);
  mnu_lay_hideClick();
}

void Twarstwy_panel::mnu_lay_hideClick() {
  const bool on = mnu_lay_hide->isChecked();
  f.widgety().Panel1->setVisible(on);
  if (!on) return;
  auto* split = qobject_cast<QSplitter*>(f.widgety().Panel1->parentWidget());
  const int ekran = f.screen() ? f.screen()->geometry().width() : 1920;
  // In a splitter of two panes the first one is taken as the list. Otherwise the panel's own width
  // is used, and then nothing is resized below.
  const int obecna = split && split->sizes().size() == 2 ? split->sizes()[0] : f.widgety().Panel1->width();
  const int nowa = szerokosc_listy(obecna, ekran);
  if (split && nowa != obecna && split->sizes().size() == 2) {
    const int razem = split->sizes()[0] + split->sizes()[1];
    // The sum of the panes is kept, with at least 100 pixels left for the map. Panes of 20 and
    // 1000 on a 1920 pixel screen become 256 and 764.
    split->setSizes({nowa, std::max(100, razem - nowa)});
  }
}

// The selected layer may be null; przesun_warstwe receives it as it is and its result says what
// happened. Any result but przesunieta ends in a toast, with the legend and map left undrawn.
void Twarstwy_panel::mnu_leg_przes_goraClick() {
  const auto w = przesun_warstwe(opcje_sesji(), f.widgety().GIS->scene(), f.widgety().GIS_ControlLegend1->selected_layer(), true);
  if (w != wynik_kolejnosci::przesunieta) return toast(msg_kolejnosc(w));
  f.widgety().GIS_ControlLegend1->refresh();
  f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::mnu_leg_przes_w_dolClick() {
  const auto w = przesun_warstwe(opcje_sesji(), f.widgety().GIS->scene(), f.widgety().GIS_ControlLegend1->selected_layer(), false);
  if (w != wynik_kolejnosci::przesunieta) return toast(msg_kolejnosc(w));
  f.widgety().GIS_ControlLegend1->refresh();
  f.widgety().GIS->invalidate_whole_map();
}

// Takes names joined by "|", as the group handler makes them, or a single name. The free function
// of the same name does the switching and returns the layers whose content has to be read again;
// those present in the scene are then reloaded under the viewer's lock. Without a project nothing
// happens.
void Twarstwy_panel::ustaw_etykiety_redakcje(const QString& warstwy) {
  if (!f.mapa().db_map) return;
  klepsydra kl;
  f.widgety().GIS->stop_render();
  kontekst k = f.mapa().kontekst_mapy();
  k.Database = f.mapa().db_map;
  // The dira:: prefix is required: inside the class the bare name means this method, which hides
  // the free function.
  const auto odswiez = dira::ustaw_etykiety_redakcje(k, f.widgety().GIS->scene(), warstwy, f.mapa().dodi_map);
  f.widgety().GIS->lock();
  for (const auto& n : odswiez)
    if (f.widgety().GIS->scene().get(n)) f.mapa().refresh_layer(n, 0);
  f.widgety().GIS->unlock();
  f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::mnu_leg_etykietyClick() { ustaw_etykiety_redakcje({}); }

// The order counts: the layers are switched first, because the labels and redaction are then set
// to match them, and the legend is redrawn last to show the result. The flag kept in the frame is
// what po_wczytaniu puts back on the buttons.
void Twarstwy_panel::ustaw_layer_vis(int typ, bool act) {
  for (auto* l : f.widgety().GIS->scene().layers())
    if (zbior_danych(l->name) == typ) l->active = act;
  if (typ == 1) f.v_egib = act;
  if (typ == 2) f.v_bdot = act;
  if (typ == 3) f.v_gesut = act;
  ustaw_etykiety_redakcje({});
  f.widgety().GIS_ControlLegend1->refresh();
}

void Twarstwy_panel::mnu_leg_znacznikiClick() {
  if (f.widgety().GIS_ControlLegend1->selected_group() && f.widgety().GIS_ControlLegend1->selected_layer()) return;
  auto* l = wybrana_warstwa(true);
  if (!l || !l->is_vector()) return;
  // Only the look of the viewer's layer changes here; nothing is written to the project.
  auto& m = l->params().current().marker;
  m.style.set_text("STOCK:DIAGCROSS");
  m.size.set_text("SIZE:-1000000300");
  f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::mnu_leg_kopiaClick() {
  auto* l = f.widgety().GIS_ControlLegend1->selected_layer();
  if (!l || l->name.isEmpty()) return pokaz_info(QString::fromUtf8("Proszę wskazać warstwę na liście warstw."));
  auto* db = f.mapa().db_map;
  if (!db) return;
  const auto n = zapytaj(QStringLiteral("Nazwa dla kopii warstwy \"%1\"").arg(l->name), QStringLiteral("Nazwa"),
                         nazwa_kopii(l->name));
  if (!n) return;
  const QString nowa = n->trimmed();
  if (nowa.isEmpty()) return pokaz_info(QString::fromUtf8("Nazwa warstwy nie może być pusta."));
  // A name already in use is refused here, whereas mnu_layer_make_copyClick lets the user add the
  // objects to an existing layer after a question. The trimmed name is tested, so spaces around it
  // do not make it a new one.
  if (klasa_uzywana(*db, nowa))
    return pokaz_info(QString::fromUtf8("Nazwa warstwy \"%1\" jest już używana. Wybierz inną nazwę.").arg(nowa));
  if (!kopiuj_do_projektu(f, *db, warstwa_wfs(l), l->name, nowa, f.mapa().kontekst_mapy().lokalnie))
    return pokaz_info(QString::fromUtf8("Nie udało się zapisać kopii warstwy w projekcie."));
  odswiez_warstwe(nowa);
}

void Twarstwy_panel::mnu_layer_make_copyClick() {
  auto* db = f.mapa().db_map;
  if (!db) return;
  // Offers the vector layers shown in the legend and, for a shown WFS service, its vector
  // sub-layers. Only names go to the dialog, so the service layer is looked up again by name when
  // the copy is made.
  QStringList lista;
  for (auto* l : f.widgety().GIS->scene().layers()) {
    if (l->is_vector() && !l->hide_from_legend) lista << l->name;
    // A WFS service offers its feature types.
    if (!l->hide_from_legend && dynamic_cast<gis::wfs_service_layer*>(l))
      for (auto* s : l->sub_layers())
        if (warstwa_wfs(s)) lista << s->name;
  }
  const auto zrodlo = wybierz(QString::fromUtf8("Wskaż warstwę, z której ma być utworzona kopia"), lista, 0);
  if (!zrodlo || zrodlo->isEmpty()) return;
  const auto n = zapytaj(QString::fromUtf8("Podaj nazwę kopii warstwy"), QStringLiteral("Nazwa"), nazwa_kopii(*zrodlo));
  if (!n || n->trimmed().isEmpty()) return;
  const QString nowa = n->trimmed();
  // Copying onto an existing layer is allowed, but only after consent, since its objects are
  // joined by the copies. `pytanie`, when set, answers in place of the message box.
  if (f.widgety().GIS->scene().get(nowa)) {
    const QString q = QString::fromUtf8("Warstwa \"%1\" istnieje!\nCzy na pewno chcesz wykonać kopię obiektów\nz warstwy "
                                        "\"%2\"\nna warstwę \"%1\"?")
                          .arg(nowa, *zrodlo);
    const bool tak = f.powloka().pytanie ? f.powloka().pytanie(q)
                               : QMessageBox::question(&f, QStringLiteral("Dira"), q, QMessageBox::Yes | QMessageBox::No) ==
                                     QMessageBox::Yes;
    if (!tak) return;
  }
  if (!kopiuj_do_projektu(f, *db, warstwa_wfs(f.widgety().GIS->scene(), *zrodlo), *zrodlo, nowa, f.mapa().kontekst_mapy().lokalnie))
    return pokaz_info(QString::fromUtf8("Nie udało się zapisać kopii warstwy w projekcie."));
  odswiez_warstwe(nowa);
}

void Twarstwy_panel::mnu_join_shapesClick() {
  if (f.widgety().GIS_ControlLegend1->selected_group() && !f.widgety().GIS_ControlLegend1->selected_layer()) return;
  auto* l = wybrana_warstwa(true);
  if (!l || !l->is_vector()) return;
  std::vector<const gis::shape*> z;
  static_cast<gis::vector_layer*>(l)->for_each([&](const gis::shape& s) { z.push_back(&s); });
  // The source shapes are held as pointers into the layer, so the joining has to finish before the
  // scene is changed.
  auto wynik = polacz_odcinki(z);
  auto nowa = std::make_unique<gis::vector_layer>();
  nowa->name = QString::fromUtf8("polaczone");
  nowa->cs = l->cs;
  for (const auto& s : wynik) nowa->add_shape(*s, false);
  nowa->params().at(0).line.color.set_text("ARGB:FFFF00FF");
  nowa->params().at(0).line.width.set_text("SIZE:30 twips");
  f.widgety().GIS->stop_render();
  // The previous result is removed so that the name stays unique. The selected layer may be that
  // very result, which is why its shapes and its coordinate system are read before this line.
  f.widgety().GIS->scene().remove(u"polaczone");
  f.widgety().GIS->scene().add(std::move(nowa));
  f.odswiez_legende();
  f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::mnu_pelikClick() {
  auto* l = wybrana_warstwa(true);
  if (!l) return;
  if (!l->is_vector()) return pokaz_info(QString::fromUtf8("Warstwa %1 nie jest warstwą wektorową.").arg(l->name));
  auto* v = static_cast<gis::vector_layer*>(l);
  std::vector<const gis::shape*> z;
  std::vector<int64_t> uidy;
  v->for_each([&](const gis::shape& s) {
    z.push_back(&s);
    uidy.push_back(s.uid());
  });
  f.widgety().GIS->stop_render();
  // The calculation reads the shapes through pointers into the layer, so it must come before the
  // deletion. The uids were gathered separately for the same reason: the layer is not changed
  // while for_each walks it.
  auto r = policz_ciecie(z);
  // The viewer's copy of the layer only: nothing goes to the project.
  for (const int64_t u : uidy) v->delete_shape(u);
  for (const auto& s : r.ksztalty) v->add_shape(*s, false);
  f.widgety().GIS->invalidate_whole_map();
  pokaz_info(tekst_ciecia(r, QLocale().decimalPoint().at(0)));
}

void Twarstwy_panel::mnu_layer_ustClick() {
  auto* l = wybrana_warstwa(true);
  if (!l) return;
  Tlayer_ust_dlg d(l, &f);
  d.exec();
  if (d.ok) f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::btn_war_ustClick() {
  if (!f.mapa().db_map) return;
  Twar_ust_dlg d(f, &f);
  d.exec();
  // Tests the change of visibility instead of `ok`, so confirming the dialog without switching a
  // layer costs no redraw.
  if (d.refresh_dodi) {
    f.widgety().GIS_ControlLegend1->refresh();
    f.widgety().GIS->invalidate_whole_map();
  }
}

void Twarstwy_panel::mnu_dyn_labelClick() {
  const QString n = QStringLiteral("EGB_DzialkaEwidencyjna");
  if (!f.widgety().GIS->scene().get(n)) return toast("Brak warstwy EGB_DzialkaEwidencyjna!");
  Tlabel_dyn_dlg d(f, n, &f);
  // These two settings override what the constructor read from the layer: position 3 is cleared
  // and moving the label is allowed. They take effect only if the user confirms.
  d.pozycje[2]->setChecked(false);
  d.chkLabelPositionFLOW->setChecked(true);
  d.exec();
}

void Twarstwy_panel::mnu_dyn_label_allClick() {
  if (!f.mapa().db_map) return;
  Tetykiety_dyn_dlg d(f, &f);
  d.exec();
}

// Moves the selected objects to another layer, or copies them with `kopia`. It gathers classes and
// shapes, asks for the target and for consent, has zmien_warstwe write the project and only then
// changes the map. A cancelled dialog, a conflict or a failed write ends it before shapes are
// removed from their old layers.
void Twarstwy_panel::zmiana_warstwy_obiektu(bool kopia) {
  auto* db = f.mapa().db_map;
  if (!db) return;
  std::vector<std::string> klasy;
  if (const auto* t = session().txsd; t && t->active()) {
    // Both fields must exist, otherwise the loop does not run and the target list is built without
    // classes. Only rows whose geometry cell holds a true boolean count; an empty cell is not a
    // match.
    const int fo = t->find_field("obiekt"), fg = t->find_field("geometria");
    for (int r = 0; fo >= 0 && fg >= 0 && r < t->record_count(); ++r) {
      const auto g = t->cell(r, fg);
      if (std::holds_alternative<bool>(g) && std::get<bool>(g)) klasy.push_back(var_txt(t->cell(r, fo)));
    }
  }
  QStringList warstwy;
  for (auto* l : f.widgety().GIS->scene().layers())
    if (l->is_vector() && !l->hide_from_legend) warstwy << l->name;
  const auto cel = wybierz(QString::fromUtf8("Wskaż warstwę na którą przenieść obiekt(y)"),
                           cele_zmiany_warstwy(klasy, warstwy), 0);
  if (!cel || cel->isEmpty()) return;
  // The selected shapes of the shown layers, collected before anything changes.
  std::vector<int64_t> ids;
  // Shapes are remembered by layer and uid instead of by pointer, because they are looked up again
  // after the project has been written. An object drawn with several shapes puts its id in `ids`
  // more than once, and shapes without a positive id are left out.
  std::vector<std::pair<gis::vector_layer*, int64_t>> ksztalty;
  for (auto* l : f.widgety().GIS->scene().layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    v->for_each([&](const gis::shape& s) {
      if (!s.selected()) return;
      const int64_t id = var_int(s.get_field("id_obj"));
      if (id <= 0) return;
      ids.push_back(id);
      ksztalty.emplace_back(v, s.uid());
    });
  }
  // What someone else deleted meanwhile leaves the map, and the surveyor is told how much.
  const auto pominiete = [&](const std::vector<int64_t>& gone) {
    if (gone.empty()) return;
    for (const int64_t id : gone) f.mapa().refresh_one_obj(id);
    toast(komunikat_pominietych(gone.size()).toStdString());
    f.widgety().GIS->invalidate_whole_map();
  };
  const auto zmieniane = do_zmiany(*db, ids, *cel);
  // Nothing to change can also mean that the objects have been deleted by someone else, so those
  // are still looked up and reported before leaving.
  if (zmieniane.empty()) return pominiete(usuniete_z_projektu(*db, ids));
  const QString q = pytanie_zmiany_warstwy(*cel, kopia);
  const bool tak = f.powloka().pytanie ? f.powloka().pytanie(q)
                             : QMessageBox::question(&f, QStringLiteral("Dira"), q, QMessageBox::Yes | QMessageBox::No) ==
                                   QMessageBox::Yes;
  if (!tak) return;
  klepsydra kl;
  f.widgety().GIS->stop_render();
  kontekst k = f.mapa().kontekst_mapy();
  k.Database = db;
  const auto w = zmien_warstwe(k, ids, *cel, kopia, f.mapa().dodi_map, &f.mapa().odczyty());
  // A positive id names an object that has changed since the map read it. It is tested before
  // `zapisane` so that the user gets this reason instead of the general failure message; that
  // object is read again and the command stops.
  if (w.zmieniony > 0) {
    toast(msg_obiekt_zmieniony_mapa);
    f.mapa().refresh_one_obj(w.zmieniony);
    f.widgety().GIS->invalidate_whole_map();
    return;
  }
  if (!w.zapisane) return pokaz_info(QString::fromUtf8("Nie udało się zapisać zmian w projekcie. Projekt pozostał bez zmian."));
  if (w.brak_teryt) toast("BRAK NUMERU TERYT!");
  // The lock spans the removal of the old shapes and the reload of the label layers, so the viewer
  // does not draw the state in between.
  f.widgety().GIS->lock();
  // A copy leaves the originals alone. On a move only shapes whose object is in `zmieniane` go;
  // other selected shapes stay on their layer.
  if (!kopia)
    for (const auto& [v, uid] : ksztalty)
      if (std::find(zmieniane.begin(), zmieniane.end(), var_int(v->get_shape(uid)->get_field("id_obj"))) !=
          zmieniane.end())
        v->delete_shape(uid);
  // Label and reference layers among the affected classes are reloaded as a whole. The target is
  // left out because it is refreshed separately below.
  for (const auto& n : w.klasy)
    if (n != *cel && (n.startsWith(QLatin1String("Etykieta")) || n.startsWith(QLatin1String("Odnosnik"))))
      f.mapa().refresh_layer(n, 0);
  f.widgety().GIS->unlock();
  // A target already in the scene takes in just the changed objects. One that is not there yet has
  // to be loaded as a whole.
  if (f.widgety().GIS->scene().get(*cel))
    for (const int64_t id : w.obiekty) f.refresh_one_obj(id);
  else
    f.refresh_layer(cel->toStdString(), 0);
  f.odswiez_legende();
  f.layers_do_akt_combo();
  if (auto* l = f.widgety().GIS->scene().get(*cel)) f.widgety().GIS_ControlLegend1->set_selected_layer(l);
  f.widgety().GIS->invalidate_whole_map();
  pominiete(w.pominiete);
}

// Shows the look of the clicked object on the style bar without changing anything in the project.
// It needs both a clicked shape and an open project, and leaves the bar as it was when no style
// can be read.
void Twarstwy_panel::read_style(int64_t id) {
  if (!f.klikniety() || !f.mapa().db_map) return;
  auto* s = f.ksztalt_klikniety();
  if (!s) return;
  // The bar shows the shape clicked (a label picked over its building is the label).
  if (const int64_t wlasny = var_int(s->get_field("id_obj")); wlasny > 0) id = wlasny;
  const auto p = odczytaj_styl(*f.mapa().db_map, id, *s, f.widgety().GIS->scale_denominator());
  if (!p) return;
  // The blockers last to the end of the method. Without them setting cx_styl would run its toggled
  // handler and save the bar's half-filled values to the project.
  const QSignalBlocker b1(cx_styl), b2(cx_line_style), b3(cx_size), b4(cx_text_h);
  etykieta = p->etykieta;
  // An empty or missing value leaves the field with what it showed before, so fields can still
  // hold the look of an earlier object.
  if (!p->wys_tekstu.isEmpty()) cx_text_h->setEditText(p->wys_tekstu);
  if (!p->grubosc.isEmpty()) cx_size->setEditText(p->grubosc);
  // Styles are numbered 1 to 9 and the list starts at 0. A stored 0 becomes 1 and selects item 0;
  // a stored 12 becomes 9 and selects item 8.
  if (p->styl_linii) cx_line_style->setCurrentIndex(std::clamp(*p->styl_linii, 1, 9) - 1);
  if (p->kolor) {
    kolor2 = *p->kolor;
    pokaz_kolor(cx_color2, gis::color_from_bgr(kolor2));
  }
  cx_styl->setChecked(p->domyslne);
  // The active layer stays the user's choice: a pick only shows the object's look.
  ustaw_atr_enabled();
}

// The free function decides which fields apply, from the default box and the kind of label.
// `etykieta` may be left from an earlier pick, so it counts only while something is clicked.
void Twarstwy_panel::ustaw_atr_enabled() {
  const auto e = dira::ustaw_atr_enabled(cx_styl->isChecked(), f.klikniety() ? etykieta : std::nullopt);
  cx_line_style->setEnabled(e.styl_linii);
  cx_color2->setEnabled(e.kolor);
  cx_size->setEnabled(e.grubosc);
  cx_text_h->setEnabled(e.wys_tekstu);
}

// Hands over all values of the bar; `a` tells which of them the user has just changed. The line
// style is the list position plus one, the reverse of the step in read_style. The map is redrawn
// after a failed write too, following the toast.
void Twarstwy_panel::zapisz_atrybuty(atrybut_stylu a) {
  if (!f.mapa().db_map) return;
  klepsydra kl;
  f.widgety().GIS->stop_render();
  kontekst k = f.mapa().kontekst_mapy();
  k.Database = f.mapa().db_map;
  const wartosci_stylu w{cx_styl->isChecked(), cx_size->currentText(), cx_text_h->currentText(),
                         cx_line_style->currentIndex() + 1, kolor2};
  if (!dira::zapisz_atrybuty(k, f.widgety().GIS->scene(), a, w))
    toast("Nie udało się zapisać wyglądu obiektów w projekcie.");
  f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::pomocnicze(bool obwodka) {
  auto* db = f.mapa().db_map;
  if (!db) return;
  std::vector<const gis::shape*> wybrane;
  for (auto* l : f.widgety().GIS->scene().layers())
    if (l->is_vector() && l->active && !l->hide_from_legend)
      static_cast<gis::vector_layer*>(l)->for_each([&](const gis::shape& s) {
        if (s.selected()) wybrane.push_back(&s);
      });
  if (wybrane.empty()) return;
  klepsydra kl;
  f.widgety().GIS->stop_render();
  std::vector<int64_t> ids;
  // The outline is a single object for the whole selection, and an id of 0 or less means none was
  // made. Fillings can be several, so they come back as a list.
  if (obwodka) {
    if (const int64_t id = dodaj_obwodke(*db, wybrane, f.mapa().dodi_map); id > 0) ids.push_back(id);
  } else {
    ids = dodaj_wypelnienia(*db, wybrane, f.mapa().dodi_map);
  }
  // Refreshing comes after the objects are made, since `wybrane` points into the layers that a
  // refresh may change.
  for (const int64_t id : ids) f.refresh_one_obj(id);
  f.odswiez_legende();
  f.widgety().GIS->invalidate_whole_map();
}

void Twarstwy_panel::mnu_tools_rysuj_przekresleniaClick() {
  if (!f.mapa().db_map) return;
  const QString n = QStringLiteral("Przekreslenia");
  // The layer is made on first use only; later calls find it in the scene and go straight to the
  // tool.
  if (!f.widgety().GIS->scene().get(n)) {
    f.mapa().make_layer(n, 0);
    f.odswiez_legende();
    f.layers_do_akt_combo();
  }
  if (f.widgety().cx_akt_layer) f.widgety().cx_akt_layer->setCurrentText(n);
  auto& styl = f.narzedzia().znajdz<narzedzia_rysowania>()->styl;
  styl.warstwa = n;
  // Line type "9" and list position 8 are the same style, by the shift of one used on the bar.
  // setCurrentIndex does not raise activated, so showing the style here does not save it to the
  // selected objects.
  styl.typ_linii = QStringLiteral("9");
  cx_line_style->setCurrentIndex(8);
  f.wybierz_narzedzie({Tgis_tool::gtLine});
}

}  // namespace dira
