/*
 * Runs the parcel division window: it cuts the main map's parcels with lines or areas the user
 * chose, lists the resulting parcels and new points, and saves them. Control moves one way, from
 * the options page through cxButton1Click() to przetnij(), which fills the member wynik, and
 * pokaz_wyniki(), which shows it in two editable tables. The tables are only a copy of wynik, so
 * the handlers that number, report or save call z_tabel() first to bring the typed numbers back.
 * The window also keeps a temporary layer on the main map, which has to go when the window closes.
 * Shapes on both maps are tied to table rows by the field idd.
 */
#include "topology/ui/podzial_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/tgis_war_dlg.h"
#include "kit/gis/ui/viewer.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "map_service/usluga_mapy.h"
#include "model/archiwum.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"
#include "common/katalogi.h"
#include "kit/report/ui/preview.h"
#include "topology/opcje_wpisy.h"
#include "topology/podzial_wykaz.h"
#include "topology/podzial_zapis.h"
#include "topology/ui/mapa_podgladu.h"
#include "topology/ui/operacje_dlg.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// The name serves twice: to find the parcels on the main map and to name their copy on the
// window's map.
constexpr const char* warstwa_dzialek_mapy = "EGB_DzialkaEwidencyjna";
/// The whole plane: layers are copied over it.
const gis::extent swiat{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

// The wait cursor for the length of a scope. The saving methods give it a block of its own, so the
// normal cursor is back before any message box opens.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

QString q(const std::string& s) { return QString::fromStdString(s); }

// A cell is editable by default in Qt, so only the read-only case has to clear a flag. The table
// that receives the item with setItem() owns it.
QTableWidgetItem* komorka(const QString& t, bool edycja) {
  auto* i = new QTableWidgetItem(t);
  if (!edycja) i->setFlags(i->flags() & ~Qt::ItemIsEditable);
  return i;
}

// The user id as text, the extra key under which two of the window's options are kept for each
// user separately.
std::string id_usera(const kontekst& k) { return std::to_string(k.akt_user_id); }

// Both the main map and the window's own map have a layer of this name. The focus handler and
// pokaz_na_mapie() spell the name out as a literal, so a change here has to be made there too.
constexpr const char* warstwa_nowych = "_tmp_podzial";

/// No fill, only an outline (and lines) of the colour and width: what lies under stays readable.
void bez_wypelnienia(gis::vector_layer& l, const char* kolor, const char* szerokosc, int nieprzezroczystosc) {
  // The parameters are reset first, so nothing of an earlier or imported look survives next to the
  // values set below. For the same reason wyglad_dzialek() adds its labels only after this call.
  l.params().clear_and_set_defaults();
  auto& s = l.params().at(0);
  s.area.pattern.set_text("STOCK:CLEAR");
  s.area.outline_color.set_text(kolor);
  s.area.outline_width.set_text(szerokosc);
  s.line.color.set_text(kolor);
  s.line.width.set_text(szerokosc);
  l.opacity = nieprzezroczystosc;
}

/// The window's copy of the main map's parcels: black outlines under the parcel numbers, whatever
/// look the main map gives them, so that the red cut and pieces stand out over them.
void wyglad_dzialek(gis::vector_layer& l) {
  bez_wypelnienia(l, "ARGB:FF000000", "SIZE:30 twips", 50);
  auto& e = l.params().at(0).labels;
  e.field = "etykieta";
  e.visible = true;
  e.position.set_text(gis::label_positions_text(gis::middle_center | gis::flow));
  e.font_color.set_text("ARGB:FF000000");
  e.color.set_text("ARGB:FFFFFFFF");
  e.pattern.set_text("STOCK:SOLID");
  e.width.set_size_code(-10000);
  e.height.set_size_code(-10000);
}

}  // namespace

// The order of the work matters: the replaceable callbacks get their defaults, the widgets are
// built and connected, the stored options are put into them, and the maps are touched last. The
// main map may be absent; the window then opens with an empty map of its own.
Tpodzial_dlg::Tpodzial_dlg(kontekst_analiz k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setObjectName("podzial_dlg");
  setWindowTitle("Podział działek");
  resize(1500, 820);
  komunikat = [this](const QString& t, bool ostrz) {
    if (ostrz)
      QMessageBox::warning(this, windowTitle(), t);
    else
      QMessageBox::information(this, windowTitle(), t);
  };
  pytaj_wzorzec = [this] {
    bool ok = false;
    const QString t = QInputDialog::getText(this, "Numerowanie punktów", "Rozpocznij od (np. P100)", QLineEdit::Normal,
                                            "1", &ok);
    // A null string means cancelled, an empty one means OK with nothing typed. The caller tests
    // isNull(), so an empty answer must not become null here.
    return ok ? (t.isNull() ? QString("") : t) : QString();
  };
  pytaj_plik = [this] {
    return QFileDialog::getSaveFileName(this, "Zapisz plik TXT z numerami tymczasowymi działek", {},
                                        "Pliki tekstowe (*.txt)");
  };
  pytaj_warstwe = [this]() -> QString {
    Tgis_war_dlg d(this);
    d.setWindowTitle("Wskaż warstwę");
    d.btn_dod->show();
    d.ustaw_warstwy(warstwy_celu(mapa()), false);
    // Closing the chooser and choosing in it are checked separately; failing either gives an empty
    // name, which BitBtn1Click() takes as cancelled.
    if (d.exec() != QDialog::Accepted || !d.ok) return {};
    const QStringList w = d.wybrane();
    // Only the first chosen layer counts, since the result goes into one layer.
    return w.isEmpty() ? QString() : w.front();
  };

  auto* glowny = new QHBoxLayout(this);
  strony = new QStackedWidget(this);
  glowny->addWidget(strony, 1);

  // --- the options page ---
  auto* s1 = new QWidget;
  auto* l1 = new QVBoxLayout(s1);
  auto* zrodlo = new QGroupBox("Obiekty tnące");
  auto* lz = new QGridLayout(zrodlo);
  rb_o_war = new QRadioButton("obiekty z warstwy:");
  rb_o_zaz = new QRadioButton("obiekty zaznaczone na mapie");
  cx_f = new QComboBox;
  cx_f->setObjectName("cx_f");
  lz->addWidget(rb_o_war, 0, 0);
  lz->addWidget(cx_f, 0, 1);
  lz->addWidget(rb_o_zaz, 1, 0, 1, 2);
  l1->addWidget(zrodlo);
  auto* opcje_box = new QGroupBox("Opcje");
  auto* lo = new QVBoxLayout(opcje_box);
  // Takes the member pointer by reference, so one call creates the check box, stores it in the
  // member and places it in the options group.
  const auto pole = [&](QCheckBox*& c, const char* nazwa, const char* tekst) {
    c = new QCheckBox(QString::fromUtf8(tekst));
    c->setObjectName(nazwa);
    lo->addWidget(c);
  };
  pole(cx_zaok, "cx_zaok", "zaokrąglij współrzędne nowych działek do 1 cm");
  pole(cx_przedluz, "cx_przedluz", "przedłuż linię tnącą o 5 cm z obu stron");
  pole(cx_pkt_wew, "cx_pkt_wew", "do listy nowych punktów dodaj punkty załamań linii tnących");
  pole(cx_polacz, "cx_polacz",
       "połącz linie tnące w obiekty - w przypadku gdy każde załamanie linii tnącej stanowi oddzielny odcinek (co "
       "uniemożliwia przecięcie działek)");
  cx_polacz->setStyleSheet("QCheckBox { }");
  pole(cx_pkt_uz, "cx_pkt_uz",
       "dodaj nowe punkty załamań do konturów użytków i klasyfikacji (jeśli ich granice pokrywały się z granicami "
       "dzielonych działek)");
  pole(cx_dz_1m2, "cx_dz_1m2", "uwzględnij podziały poniżej 1m2");
  pole(cx_roz_kl_33, "cx_roz_kl_33", "rozliczaj przez odjęcię");
  auto* lkl = new QHBoxLayout;
  lkl->addWidget(new QLabel("Rozliczenie klasoużytków:"));
  cx_kl_odjecie = new QComboBox;
  // The order of the entries is part of the stored data: the option keeps the index, and
  // BitBtn1Click() takes index 1 as the subtraction.
  cx_kl_odjecie->addItems({"rozlicz matematycznie", "wykonaj odjęcie"});
  lkl->addWidget(cx_kl_odjecie, 1);
  lo->addLayout(lkl);
  l1->addWidget(opcje_box);
  auto* zapis = new QGroupBox("Zapis nowych działek");
  auto* lzp = new QVBoxLayout(zapis);
  rb_save_gml = new QRadioButton(
      "zapisz nowe działki na warstwę EGB_DzialkaEwidencyjna i przenieś do archiwum działki dzielone (zapis zgodny z "
      "zasadami GML)");
  rb_save_war = new QRadioButton("zapisz nowe działki na inną warstwę (działki dzielone nie są przenoszone do archiwum)");
  lzp->addWidget(rb_save_gml);
  lzp->addWidget(rb_save_war);
  l1->addWidget(zapis);
  l1->addStretch(1);
  for (QCheckBox* c : {cx_polacz, cx_pkt_uz}) c->setMinimumWidth(200);
  strony->addWidget(s1);

  // --- the results page ---
  auto* s2 = new QWidget;
  auto* l2 = new QVBoxLayout(s2);
  tab_wyniki = new QTabWidget;
  using kit::mem::ftype;
  // The field id repeats the id of an entry of wynik.dzialki. It survives sorting, so it is what
  // leads from a row back to its parcel and to its shape on the map. The field sort stays empty
  // until mem_sort_nr_dz() runs.
  tt.define({{"id", ftype::int32},
             {"id_old", ftype::text, 100},
             {"pew_old", ftype::int64},
             {"pew_new", ftype::int64},
             {"id_new", ftype::text, 100},
             {"sort", ftype::text, 70}});
  tt.create();
  // The model has the window as parent, yet the destructor deletes it by hand, because tt is a
  // member and would be gone before Qt deletes the window's children.
  m_model_tt = new kit::ui::table_model(tt, this);
  m_model_tt->add_column({"id_old", "Ident. dz. istn.", true, true});
  m_model_tt->add_column({"pew_old", "P. dz. istn.", true, true});
  m_model_tt->add_column({"pew_new", "P. dz. nowej", true, true});
  // The one column whose last flag is false, and the one whose text z_tabel() reads back.
  m_model_tt->add_column({"id_new", "Ident. dz. nowej", true, false});
  m_model_tt->add_column({"sort", "", true, true});
  view = new kit::ui::grid_view;
  view->setObjectName("view");
  view->set_model(m_model_tt);
  // The groups' order, never shown: the groups name their divided parcel instead.
  view->set_column_visible("sort", false);
  view->set_column_choosable("sort", false);
  view->set_group_field("sort", "Działka");
  // The footer adds up the new areas of one divided parcel, so parts of 600 and 400 show 1000, to
  // be compared with the old area in the merged cell.
  view->set_group_footer({{"pew_new", kit::ui::summary_kind::sum, "%1", 0}});
  view->set_merged_fields({"id_old", "pew_old"});
  view->show_find_panel(true, 300);
  view->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  view->set_column_width("id_old", 170);
  view->set_column_width("pew_old", 90);
  view->set_column_width("pew_new", 90);
  view->set_column_width("id_new", 190);
  // The column order is fixed by position: pokaz_wyniki() fills columns 0 to 4 and z_tabel() reads
  // 0 and 1 back.
  view_tp = new QTableWidget(0, 5);
  view_tp->setObjectName("view_tp");
  view_tp->setHorizontalHeaderLabels({q(kodek_obj::schemat_2015().nazwa(czlon_rej::id_punktu)), "OZR", "X", "Y", "Dotyczy działek"});
  view_tp->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view_tp->horizontalHeader()->setStretchLastSection(true);
  view_tp->verticalHeader()->hide();
  tab_wyniki->addTab(view, "Wydzielone działki");
  auto* pkt = new QWidget;
  auto* lp = new QVBoxLayout(pkt);
  auto* lpb = new QHBoxLayout;
  btn_pkt_num = new QToolButton;
  btn_pkt_num->setText("Zanumeruj");
  btn_pkt_num->setPopupMode(QToolButton::InstantPopup);
  auto* mnu = new QMenu(btn_pkt_num);
  QAction* mnu_num_idp = mnu->addAction("Zanumeruj idPunktu");
  QAction* mnu_num_ozr = mnu->addAction("Zanumeruj OZR");
  btn_pkt_num->setMenu(mnu);
  btn_pkt_save = new QPushButton("Zapisz do zakładki \"Punkty\"");
  lpb->addWidget(btn_pkt_num);
  lpb->addWidget(btn_pkt_save);
  btn_pkt_rap = new QPushButton("Raport");
  btn_pkt_rap->setObjectName("btn_pkt_rap");
  lpb->addWidget(btn_pkt_rap);
  lpb->addStretch(1);
  lp->addLayout(lpb);
  lp->addWidget(view_tp);
  tab_wyniki->addTab(pkt, "Nowe punkty");
  l2->addWidget(tab_wyniki);
  strony->addWidget(s2);

  // --- the map and the buttons ---
  auto* prawa = new QVBoxLayout;
  {
    // The helper creates the map and its two zoom buttons in the given layout; the window keeps
    // pointers to all three.
    const auto m = nowa_mapa_z_powiekszeniem(this, *prawa, 360);
    gis1 = m.mapa, btn_zoomin = m.zoomin, btn_zoomout = m.zoomout;
  }
  auto* przyciski = new QHBoxLayout;
  auto* przyciski_plik = new QHBoxLayout;
  btn_help = new QPushButton("Pomoc");
  btn_2 = new QPushButton("Zapisz plik TXT z numerami tymczasowymi działek");
  cxButton1 = new QPushButton("Dalej ");
  BitBtn1 = new QPushButton("Zapisz nowe działki");
  BitBtn1->setToolTip("Zapisz nowe działki na mapę");
  BitBtn2 = new QPushButton("Anuluj");
  przyciski->addWidget(btn_help);
  przyciski->addStretch(1);
  for (QPushButton* b : {cxButton1, BitBtn1, BitBtn2}) przyciski->addWidget(b);
  przyciski_plik->addStretch(1);
  przyciski_plik->addWidget(btn_2);
  prawa->addLayout(przyciski_plik);
  prawa->addLayout(przyciski);
  // The pages and the map side share the width 3 to 2.
  glowny->setStretch(0, 3);
  glowny->addLayout(prawa, 2);
  // Both buttons need a result to work on, so they stay hidden until cxButton1Click() has found
  // new parcels.
  BitBtn1->hide();
  btn_2->hide();

  connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
  connect(btn_help, &QPushButton::clicked, this, [this] { btn_helpClick(); });
  connect(btn_pkt_save, &QPushButton::clicked, this, [this] { btn_pkt_saveClick(); });
  connect(btn_pkt_rap, &QPushButton::clicked, this, [this] { btn_pkt_rapClick(); });
  connect(btn_2, &QPushButton::clicked, this, [this] {
    const QString p = pytaj_plik ? pytaj_plik() : QString();
    if (!p.isEmpty()) btn_2Click(p);
  });
  // Only a null answer stops the numbering; an empty pattern goes on to zanumeruj(), which decides
  // about it.
  const auto numeruj = [this](const char* kolumna) {
    const QString w = pytaj_wzorzec ? pytaj_wzorzec() : QString();
    if (!w.isNull()) zanumeruj(kolumna, w);
  };
  // The window's map follows the row in focus.
  connect(view, &kit::ui::grid_view::focused_row_changed, this, [this](int wiersz) {
    if (wiersz >= 0) pokaz_na_mapie("_tmp_podzial", var_int(tt.cell(wiersz, tt.find_field("id"))));
  });
  connect(view_tp, &QTableWidget::currentCellChanged, this, [this](int wiersz, int, int, int) {
    // przetnij() numbers the points from 1 in the order of the table rows, so row 0 is the shape
    // with idd 1.
    if (wiersz >= 0) pokaz_na_mapie("pkt", wiersz + 1);
  });
  connect(mnu_num_idp, &QAction::triggered, this, [numeruj] { numeruj("nr"); });
  connect(mnu_num_ozr, &QAction::triggered, this, [numeruj] { numeruj("ozr"); });

  // The options as they were left.
  const kontekst pk = m_projekt();
  // This option and the next are read for the current user; the remaining ones are read without a
  // user id. zapisz_opcje() has to store them with the same keys.
  cx_zaok->setChecked(opcje_sesji().czytaj(opc::podzial_dz_zaok, id_usera(pk)));
  cx_kl_odjecie->setCurrentIndex(opcje_sesji().czytaj(opc::rap_wzde_kl_odjecie, id_usera(pk)) == 1 ? 1 : 0);
  cx_przedluz->setChecked(opcje_sesji().czytaj(opc::podzial_pkt_przedluz));
  cx_pkt_wew->setChecked(opcje_sesji().czytaj(opc::podzial_pkt_wew));
  cx_polacz->setChecked(opcje_sesji().czytaj(opc::podzial_polacz));
  cx_pkt_uz->setChecked(opcje_sesji().czytaj(opc::podzial_pkt_uz));
  cx_dz_1m2->setChecked(opcje_sesji().czytaj(opc::podzial_dz1m2));
  cx_roz_kl_33->setChecked(opcje_sesji().czytaj(opc::podzial_roz_kl33));
  rb_save_gml->setChecked(opcje_sesji().czytaj(opc::podzial_save_gml));
  // One stored flag drives both buttons, so exactly one save mode is chosen from the start.
  rb_save_war->setChecked(!rb_save_gml->isChecked());
  const int typ = opcje_sesji().czytaj(opc::podzial_typ);
  // 1 stands for a layer and 2 for the selection. With any other stored value neither button is
  // checked, and przetnij() then goes by the layer in the combo.
  rb_o_war->setChecked(typ == 1);
  rb_o_zaz->setChecked(typ == 2);
  cx_f->addItems(warstwy_analizy(mapa()));
  const int i = cx_f->findText(q(opcje_sesji().czytaj(opc::podzial_war)));
  if (i >= 0) cx_f->setCurrentIndex(i);
  if (usluga_mapy* f = mapa(); f && f->wektorowa("Moje notatki") && cx_f->findText("Moje notatki") < 0)
    cx_f->addItem("Moje notatki");
  // The stored layer may not be on this map; the first entry is taken then.
  if (i < 0 && cx_f->count() > 0) cx_f->setCurrentIndex(0);

  if (usluga_mapy* f = mapa()) {
    // The new parcels are shown on the main map too, in a layer of their own the window takes
    // away when it closes; one a window left there goes first.
    f->zatrzymaj_rysowanie();
    f->zablokuj();
    auto llw = std::make_unique<gis::vector_layer>();
    llw->name = warstwa_nowych;
    llw->hide_from_legend = true;
    // Holds the id of the new parcel, the same number as in the table's id field.
    llw->add_field("idd", gis::field_type::number, 10);
    bez_wypelnienia(*llw, "ARGB:FFFF0000", "SIZE:10 twips", 100);
    f->dodaj_warstwe(std::move(llw));
    f->odblokuj();
  }
  if (usluga_mapy* f = mapa())
    if (gis::vector_layer* dz = f->wektorowa(warstwa_dzialek_mapy)) {
      // The import reads the main map's layer, so drawing is stopped here too.
      f->zatrzymaj_rysowanie();
      auto kopia = std::make_unique<gis::vector_layer>();
      kopia->name = warstwa_dzialek_mapy;
      kopia->import_layer(*dz, swiat);
      wyglad_dzialek(*kopia);
      // Selection is how pokaz_na_mapie() marks the row in focus, so the copy starts with nothing
      // selected.
      kopia->deselect_all();
      gis1->scene().add(std::move(kopia));
      gis1->zoom_to_full();
    }
}

Tpodzial_dlg::~Tpodzial_dlg() {
  // Repeated here for a window destroyed without passing through done(); after done() the call
  // does nothing.
  usun_z_mapy();
  // The renders read the layers, the model watches tt: both stop before the members go.
  gis1->stop_render();
  // The view lets go of the model before the model is deleted. Deleting it also takes it off the
  // window's list of children, so Qt does not delete it again.
  view->set_model(nullptr);
  delete m_model_tt;
}

// Asks for the project anew at each call, so nothing here holds on to an older context. Without a
// callback the result is a default context.
kontekst Tpodzial_dlg::m_projekt() const { return m_k.projekt ? m_k.projekt() : kontekst{}; }

// Gathers only what the cutting needs; the options that matter for saving are read in
// BitBtn1Click().
opcje_podzialu Tpodzial_dlg::opcje() const {
  opcje_podzialu o;
  o.przedluz = cx_przedluz->isChecked();
  o.pkt_wew = cx_pkt_wew->isChecked();
  o.polacz = cx_polacz->isChecked();
  o.dz_1m2 = cx_dz_1m2->isChecked();
  // The threshold has no control in this window and comes straight from the stored text. A text
  // that does not begin with a number gives 0.
  o.prog = std::strtod(opcje_sesji().czytaj(opc::podzial_prog).c_str(), nullptr);
  o.epsg = opcje_sesji().czytaj(opc::epsg);
  return o;
}

// Collects the cutters into a local layer, lets podziel() compute the division into wynik, and
// then draws it on both maps. Each early return comes before anything is drawn, so the maps stay
// as they were; the caller tells success by wynik.dzialki not being empty.
void Tpodzial_dlg::przetnij() {
  usluga_mapy* f = mapa();
  gis::vector_layer* dz = f ? f->wektorowa(warstwa_dzialek_mapy) : nullptr;
  if (!dz) {
    komunikat(QString("Brak warstwy \"%1\" z danymi działek!").arg(warstwa_dzialek_mapy), false);
    return;
  }
  f->zatrzymaj_rysowanie();
  gis::vector_layer lt;
  lt.add_field("id_obj", gis::field_type::number, 10);
  if (rb_o_zaz->isChecked()) {
    // Only active vector layers shown in the legend are searched, so a selection left in a
    // switched-off layer does not cut anything.
    for (const auto& n : f->nazwy_warstw({.wektorowe = true, .w_legendzie = true, .aktywne = true}))
      if (auto* l = f->wektorowa(QStringView(n)))
        l->for_each([&](const gis::shape& s) {
          // The cutter layer has the single field id_obj, and its value is carried over by hand
          // for each selected shape.
          if (s.selected()) lt.add_shape(s, false)->set_field("id_obj", s.get_field("id_obj"));
        });
    if (lt.count() == 0) {
      komunikat("Przed uruchomieniem tej opcji zaznacz na mapie obiekt(y) liniowy lub powierzchniowy przecinający działki",
                false);
      return;
    }
  } else {
    if (cx_f->currentText().isEmpty()) return;
    gis::vector_layer* src = f->wektorowa(cx_f->currentText().toStdString());
    if (!src) return;
    lt.import_layer(*src, swiat);
  }
  // Created after the last message above, so no message box appears under the wait cursor. It
  // lasts to the end of the method and covers the drawing as well.
  klepsydra k;
  // podziel() works on the main map's parcel layer itself, not on a copy, so the lock is held
  // through the whole computation.
  f->zablokuj();
  wynik = podziel(*dz, lt, opcje(), dane_z_projektu(m_projekt()));
  f->odblokuj();
  // The list of coordinates names the unit and precinct of the first divided parcel.
  id_dz = wynik.dzialki.empty() ? std::string() : wynik.dzialki.front().id_old;
  if (wynik.dzialki.empty()) return;
  // The new parcels into the main map's layer, each with the id of its row.
  gis::vector_layer* llw = f->wektorowa(warstwa_nowych);
  // The layer may be missing from the main map. The shapes for the window's map are then taken
  // directly from wynik further down.
  if (llw) {
    f->zatrzymaj_rysowanie();
    f->zablokuj();
    for (const auto& n : wynik.dzialki) llw->add_shape(*n.ksztalt, false)->set_field("idd", kit::value{int64_t{n.id}});
    f->odblokuj();
    f->przerysuj();
  }
  // The cutters and the result on the window's map.
  auto cut = std::make_unique<gis::vector_layer>();
  cut->name = "cut";
  cut->import_layer(lt, swiat);
  bez_wypelnienia(*cut, "ARGB:FFFF0000", "SIZE:10 twips", 50);
  auto nowe = std::make_unique<gis::vector_layer>();
  nowe->name = warstwa_nowych;
  nowe->add_field("idd", gis::field_type::number, 10);
  if (llw)
    nowe->import_layer(*llw, swiat);
  else
    for (const auto& n : wynik.dzialki) nowe->add_shape(*n.ksztalt, false)->set_field("idd", kit::value{int64_t{n.id}});
  // Set after the shapes are in, so that this look is the one that holds.
  bez_wypelnienia(*nowe, "ARGB:FFFF0000", "SIZE:10 twips", 100);
  auto pk = std::make_unique<gis::vector_layer>();
  pk->name = "pkt";
  pk->add_field("idd", gis::field_type::number, 10);
  int64_t nr = 0;
  for (const auto& p : wynik.punkty) {
    auto* s = pk->create_shape(gis::shape_type::point);
    s->add_part();
    // The coordinates change places: in the geodetic convention X points north and Y east, while
    // the map takes the easting first. A point with X 5800000 and Y 7500000 becomes the map point
    // 7500000, 5800000.
    s->add_point({p.y, p.x});
    // The number grows before it is used, so the first point gets 1; the point table counts on idd
    // being the row plus one.
    s->set_field("idd", kit::value{++nr});
  }
  auto& sp = pk->params().at(0);
  sp.marker.color.set_text("ARGB:FFFF0000");
  // The three layers go in under one lock, so no drawing happens with only some of them present.
  // The scene takes them over, and the local pointers are empty afterwards.
  gis1->lock();
  gis1->scene().add(std::move(cut));
  gis1->scene().add(std::move(pk));
  gis1->scene().add(std::move(nowe));
  gis1->unlock();
  gis1->zoom_to_full();
}

// Rebuilds both tables from wynik alone. Whatever was typed and not yet taken over by z_tabel() is
// lost, so a caller that runs after the user could edit must call that first.
void Tpodzial_dlg::pokaz_wyniki() {
  // Keeps the view from following every single append while the table is emptied and filled.
  tt.disable_controls();
  tt.empty();
  for (const auto& n : wynik.dzialki) {
    tt.append();
    tt.set("id", kit::value{int64_t{n.id}});
    tt.set("id_old", kit::value(n.id_old));
    // Areas are rounded to whole units for display only, halves away from zero, so 1234.5 shows as
    // 1235. The unrounded values stay in wynik and are the ones saved.
    tt.set("pew_old", kit::value{static_cast<int64_t>(std::llround(n.pew_old))});
    tt.set("pew_new", kit::value{static_cast<int64_t>(std::llround(n.pew_new))});
    tt.set("id_new", kit::value(n.id_new));
    tt.post();
  }
  tt.enable_controls();
  // Grouped by the divided parcel in parcel-number order, each group named by its identifier.
  mem_sort_nr_dz(tt, "id_old");
  std::vector<std::pair<QString, QString>> nazwy;
  for (int i = 0; i < tt.record_count(); ++i)
    nazwy.emplace_back(q(kit::to_text(tt.cell(i, tt.find_field("sort")))), q(kit::to_text(tt.cell(i, tt.find_field("id_old")))));
  view->set_value_texts("sort", std::move(nazwy));
  view->set_group_field("sort", "Działka");
  // On a second call setItem() below replaces the old items, and the table deletes those itself.
  view_tp->setRowCount(static_cast<int>(wynik.punkty.size()));
  for (int i = 0; i < view_tp->rowCount(); ++i) {
    const auto& p = wynik.punkty[static_cast<size_t>(i)];
    view_tp->setItem(i, 0, komorka(q(p.nr), true));
    // The number and OZR are the only cells the user may change; the coordinates and remarks are
    // computed.
    view_tp->setItem(i, 1, komorka(q(p.ozr), true));
    view_tp->setItem(i, 2, komorka(q(liczba_txt(p.x, 2)), false));
    view_tp->setItem(i, 3, komorka(q(liczba_txt(p.y, 2)), false));
    auto* u = komorka(q(p.uwagi), false);
    u->setTextAlignment(Qt::AlignCenter);
    view_tp->setItem(i, 4, u);
  }
}

// Brings the typed numbers back into wynik. Parcels are matched by id, because sorting has changed
// the order of the rows, while points are matched by position, because their table keeps the order
// of wynik.punkty. Before the first pokaz_wyniki() both tables are empty and nothing happens.
void Tpodzial_dlg::z_tabel() {
  const int fid = tt.find_field("id"), fnowy = tt.find_field("id_new");
  for (int i = 0; i < tt.record_count(); ++i) {
    const int64_t id = var_int(tt.cell(i, fid));
    for (auto& n : wynik.dzialki)
      if (n.id == id) n.id_new = kit::to_text(tt.cell(i, fnowy));
  }
  // Both bounds are checked, so a table and a list of different lengths cannot lead outside either
  // of them.
  for (int i = 0; i < view_tp->rowCount() && i < static_cast<int>(wynik.punkty.size()); ++i) {
    wynik.punkty[static_cast<size_t>(i)].nr = view_tp->item(i, 0)->text().toStdString();
    wynik.punkty[static_cast<size_t>(i)].ozr = view_tp->item(i, 1)->text().toStdString();
  }
}

void Tpodzial_dlg::cxButton1Click() {
  // In this mode the points are handed to zapisz_jako_gml() together with the parcels, so they
  // need no saving of their own.
  if (rb_save_gml->isChecked()) btn_pkt_save->hide();
  // The cutting layer under the cut, in the look it has on the main map.
  if (usluga_mapy* f = mapa(); f && rb_o_war->isChecked() && !cx_f->currentText().isEmpty())
    if (gis::vector_layer* src = f->wektorowa(cx_f->currentText().toStdString());
        src && !gis1->scene().get(cx_f->currentText())) {
      // Reached only when the window's map has no layer of that name yet. If the parcel layer
      // itself was chosen as the cutter, the outlined copy made by the constructor stays as it is.
      f->zatrzymaj_rysowanie();
      auto kopia = std::make_unique<gis::vector_layer>();
      kopia->name = src->name;
      kopia->import_layer(*src, swiat);
      kopia->params() = src->params();
      kopia->opacity = src->opacity;
      kopia->deselect_all();
      gis1->lock();
      // Added before przetnij() runs, which puts its own layers in after this one.
      gis1->scene().add(std::move(kopia));
      gis1->unlock();
    }
  przetnij();
  if (!wynik.dzialki.empty()) {
    BitBtn1->show();
    btn_2->show();
  }
  // The step is not repeated in the same window: a second run would add the same shapes and layers
  // again.
  cxButton1->hide();
  pokaz_wyniki();
  strony->setCurrentIndex(1);
  tab_wyniki->setCurrentIndex(0);
}

void Tpodzial_dlg::zanumeruj(const char* kolumna, const QString& wzorzec) {
  // pokaz_wyniki() at the end refills both tables, so the parcel numbers and the other point
  // column must be saved first.
  z_tabel();
  // The namespace is needed, because inside the class the plain name means this method. No value
  // comes back when the pattern cannot be numbered, and the points then keep their numbers.
  const auto n = dira::zanumeruj(wzorzec.toStdString(), wynik.punkty.size());
  if (!n) {
    komunikat(msg_brak_liczby, true);
    return;
  }
  // Any column name other than nr means OZR.
  const bool nr = std::string_view(kolumna) == "nr";
  for (size_t i = 0; i < wynik.punkty.size(); ++i) (nr ? wynik.punkty[i].nr : wynik.punkty[i].ozr) = (*n)[i];
  pokaz_wyniki();
}

void Tpodzial_dlg::btn_pkt_rapClick() {
  z_tabel();
  const auto plik = szablon_wykazu_wsp(dir_dane);
  auto t = kit::report::report_template::load(plik);
  if (!t) {
    komunikat("Brak szablonu " + QString::fromStdString(plik.string()), true);
    return;
  }
  kit::report::prepared_document doc;
  if (!przygotuj_wykaz_wsp(wynik.punkty, naglowek_wykazu_wsp(m_projekt(), id_dz), *t, doc)) return;
  // Declared after the prepared document and therefore destroyed before it, which the preview
  // relies on: it is given only a pointer to the document.
  QDialog dlg(this);
  dlg.setObjectName("frx_podzial");
  dlg.setWindowTitle("Wykaz współrzędnych");
  dlg.resize(1000, 800);
  auto* l = new QVBoxLayout(&dlg);
  l->setContentsMargins(0, 0, 0, 0);
  auto* p = new kit::report::preview(&dlg);
  p->setObjectName("frxPreview");
  p->set_export_name("Wykaz współrzędnych");
  // The export filters ask for their own options here, as in the other reports' previews.
  p->set_pdf_settings(true);
  l->addWidget(p);
  p->show_document(&doc);
  // Runs once the event loop turns, when the dialog is laid out and the page width can be
  // measured. With the preview as context, the call is dropped if the preview is already gone.
  QTimer::singleShot(0, p, &kit::report::preview::fit_page_width);
  // A replacement must finish with the dialog before it returns, since the dialog lives on this
  // method's stack.
  if (pokaz_podglad) pokaz_podglad(dlg);
  else dlg.exec();
}

// Points can be saved in part: those whose numbers are taken elsewhere are left out and listed,
// while the layer is refreshed all the same. Only a save that failed as a whole ends early.
void Tpodzial_dlg::btn_pkt_saveClick() {
  z_tabel();
  if (wynik.punkty.empty()) return;
  wynik_punktow_podzialu w;
  {
    klepsydra k;
    w = zapisz_punkty(m_projekt(), wynik.punkty, znacznik_czasu());
  }
  if (!w.zapisano) {
    komunikat("Nie udało się zapisać punktów.", true);
    return;
  }
  if (usluga_mapy* f = mapa()) {
    f->refresh_layer("Punkty", 0);
    f->wczytaj_styl("Dira", "Punkty");
  }
  if (!w.zajete.empty()) {
    QString t;
    for (const auto& z : w.zajete) t += (t.isEmpty() ? "" : ", ") + q(z);
    komunikat("Punkty o numerach już zapisanych w innym miejscu nie zostały zapisane: " + t, true);
  }
  if (m_k.komunikat) m_k.komunikat(msg_punkty_zapisane, false);
}

// Writes the temporary parcel numbers and leaves the window open, so the parcels can still be
// saved afterwards. An existing file is overwritten. The file is not opened in text mode, so line
// ends stay as plik_numerow() made them.
void Tpodzial_dlg::btn_2Click(const QString& plik) {
  z_tabel();
  QFile f(plik);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    komunikat("Nie można zapisać pliku " + plik, true);
    return;
  }
  const std::string t = plik_numerow(wynik.dzialki);
  // write() gives -1 on an error or the number of bytes taken, so one comparison catches both a
  // failed and a short write.
  if (f.write(t.data(), static_cast<qint64>(t.size())) != static_cast<qint64>(t.size()))
    komunikat("Nie można zapisać pliku " + plik, true);
}

// Saves in one of two ways: into the parcel layer with the divided parcels archived, or into a
// layer the user picks. The window closes only after a successful save; every refusal returns with
// the window open and the numbers kept, so the user can correct them and try again.
void Tpodzial_dlg::BitBtn1Click() {
  z_tabel();
  usluga_mapy* f = mapa();
  if (rb_save_gml->isChecked()) {
    opcje_zapisu_podzialu o;
    o.zaok = cx_zaok->isChecked();
    o.pkt_uz = cx_pkt_uz->isChecked();
    o.roz_kl_33 = cx_roz_kl_33->isChecked();
    o.odjecie = cx_kl_odjecie->currentIndex() == 1;
    o.epsg = opcje_sesji().czytaj(opc::epsg);
    wynik_zapisu_podzialu w;
    {
      klepsydra k;
      w = zapisz_jako_gml(m_projekt(), wynik.dzialki, wynik.punkty, o);
    }
    // Tested before the general message, because this case fills the same text but also has to
    // lead the user to the points tab, where the missing number is typed.
    if (w.brak_numeru_pkt) {
      komunikat(w.komunikat.c_str(), false);
      tab_wyniki->setCurrentIndex(1);
      return;
    }
    // A message here ends the attempt too, but it is told through the host's callback and not by a
    // box of this window.
    if (!w.komunikat.empty()) {
      if (m_k.komunikat) m_k.komunikat(q(w.komunikat), false);
      return;
    }
    if (!w.zapisano) {
      komunikat("Nie udało się zapisać nowych działek - projekt pozostał bez zmian.", true);
      return;
    }
    if (f) {
      // Walks a list of layer names separated by bars. For A||B it refreshes A, skips the empty
      // name, finds no further bar after B, refreshes it and stops. The view points into w, which
      // has to outlive the loop.
      std::string_view reszta = w.warstwy;
      // These three are refreshed whatever the list in w names.
      for (std::string_view k : {"Punkty", "EGB_KonturUzytkuGruntowego", "EGB_KonturKlasyfikacyjny"})
        f->refresh_layer(k, 0);
      while (!reszta.empty()) {
        const auto p = reszta.find('|');
        if (const auto c = reszta.substr(0, p); !c.empty()) f->refresh_layer(c, 0);
        if (p == std::string_view::npos) break;
        reszta.remove_prefix(p + 1);
      }
      f->wczytaj_styl("Dira");
      f->przerysuj();
      // The parcel list holds the new parcels, on the first of them, which the data panels show
      // in place of the divided parcel they showed.
      const auto pierwsza = std::find_if(w.nowe_dzialki.begin(), w.nowe_dzialki.end(), [](int64_t id) { return id > 0; });
      // A list that is not open is left alone.
      if (auto* lista = f->panele().dzialki; lista && lista->otwarta()) {
        lista->zaladuj();
        if (pierwsza != w.nowe_dzialki.end()) lista->przejdz_do(*pierwsza);
      }
      if (pierwsza != w.nowe_dzialki.end() && m_k.pokaz_dane) m_k.pokaz_dane(*pierwsza);
    }
    if (!w.bez_wzoru.empty())
      komunikat("Działek dzielonych nie ma już w projekcie - ich części nie zostały zapisane: " + q(w.bez_wzoru.front()), true);
    // Set before accept(), because the code that opened the window reads ok after exec() to decide
    // whether to redraw the map.
    ok = true;
    accept();
    return;
  }
  // Without new parcels the user is not asked for a layer at all.
  if (wynik.dzialki.empty()) {
    if (m_k.komunikat) m_k.komunikat(msg_brak_dzialek_zapisu, false);
    return;
  }
  const QString typ = pytaj_warstwe ? pytaj_warstwe() : QString();
  if (typ.isEmpty()) return;
  wynik_zapisu_warstwy_podzialu w;
  {
    klepsydra k;
    // Only the parcels and the rounding choice go along here; the points have their own save
    // button in this mode.
    w = zapisz_na_warstwe(m_projekt(), wynik.dzialki, typ.toStdString(), cx_zaok->isChecked());
  }
  if (!w.zapisano) {
    komunikat("Nie udało się zapisać nowych działek - projekt pozostał bez zmian.", true);
    return;
  }
  // The layer is remembered only after a save into it has succeeded.
  opcje_sesji().ustaw(opc::war_nowe_dz, typ.toStdString());
  if (f) {
    f->refresh_layer(typ.toStdString(), 0);
    f->przerysuj();
  }
  ok = true;
  accept();
}

// Centres the window's map on the shape with the given idd, selects it and returns it. The result
// is null when the layer or the shape is not there, for example before the first cut.
gis::shape* Tpodzial_dlg::pokaz_na_mapie(const char* warstwa, int64_t idd) {
  gis::layer* l = gis1->scene().get(QString::fromUtf8(warstwa));
  if (!l || !l->is_vector()) return nullptr;
  // The selection is cleared in both layers, so a marked point does not stay marked when a parcel
  // row takes the focus, and the other way round.
  for (const char* w : {"_tmp_podzial", "pkt"})
    if (gis::layer* z = gis1->scene().get(QString::fromUtf8(w)); z && z->is_vector())
      static_cast<gis::vector_layer*>(z)->deselect_all();
  gis::shape* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "idd=" + std::to_string(idd)});
  if (!s) return nullptr;
  gis1->center_on(s->point_on_shape());
  s->set_selected(true);
  gis1->invalidate_whole_map();
  return s;
}

// Does nothing when no help address is set. The slash is added only when missing, so the base
// address may be given either way.
void Tpodzial_dlg::btn_helpClick() {
  QString adres = m_k.adres_pomocy;
  if (adres.isEmpty()) return;
  if (!adres.endsWith('/')) adres += '/';
  QDesktopServices::openUrl(QUrl(adres + "opis-programu/narzedzia/podzial-dzialek"));
}

// Stores the options once per window, however often it is called. The threshold podzial_prog is
// left out, since the window only reads it.
void Tpodzial_dlg::zapisz_opcje() {
  if (m_opcje_zapisane) return;
  m_opcje_zapisane = true;
  const kontekst pk = m_projekt();
  // The user's two options are stored whatever changed.
  opcje_sesji().ustaw(opc::podzial_dz_zaok, cx_zaok->isChecked(), id_usera(pk));
  opcje_sesji().ustaw(opc::rap_wzde_kl_odjecie, cx_kl_odjecie->currentIndex(), id_usera(pk));
  opcje_sesji().ustaw(opc::podzial_war, cx_f->currentText().toStdString());
  opcje_sesji().ustaw(opc::podzial_pkt_wew, cx_pkt_wew->isChecked());
  opcje_sesji().ustaw(opc::podzial_pkt_przedluz, cx_przedluz->isChecked());
  opcje_sesji().ustaw(opc::podzial_polacz, cx_polacz->isChecked());
  opcje_sesji().ustaw(opc::podzial_pkt_uz, cx_pkt_uz->isChecked());
  opcje_sesji().ustaw(opc::podzial_dz1m2, cx_dz_1m2->isChecked());
  // The same codes the constructor reads: 1 for a layer, 2 for the selection, and 0 when neither
  // is chosen.
  opcje_sesji().ustaw(opc::podzial_typ, rb_o_war->isChecked() ? 1 : rb_o_zaz->isChecked() ? 2 : 0);
  opcje_sesji().ustaw(opc::podzial_save_gml, rb_save_gml->isChecked());
  opcje_sesji().ustaw(opc::podzial_roz_kl33, cx_roz_kl_33->isChecked());
}

// The flag makes a second call harmless. Without it the destructor could take away a layer of the
// same name that another window has put on the map since.
void Tpodzial_dlg::usun_z_mapy() {
  if (m_usunieta) return;
  m_usunieta = true;
  if (usluga_mapy* f = mapa()) {
    f->zatrzymaj_rysowanie();
    f->zablokuj();
    const bool byla = f->usun_warstwe(warstwa_nowych);
    f->odblokuj();
    // A redraw is needed only if the layer was really there.
    if (byla) f->przerysuj();
  }
}

// Accepting, rejecting and closing a visible dialog all pass through here, so the clean-up has one
// place. It comes before the base call, while the window is still fully open.
void Tpodzial_dlg::done(int r) {
  usun_z_mapy();
  zapisz_opcje();
  QDialog::done(r);
}

void dodaj_podzial_dzialek(rejestr_ramek& ramki, kontekst_analiz k) {
  QMenu* narzedzia = ramki.menu("Narzędzia", "mnu_tools");
  // Without the tools menu the command is not added.
  if (!narzedzia) return;
  QWidget* okno = narzedzia->parentWidget();
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = "Podziel działki",
               .nazwa = "mnu_tools_podzial",
               .wykonaj =
                   [k, okno] {
                     // The window lives on the stack for one modal run, so each click starts with
                     // a new one. The context is captured by copy, because the command outlives
                     // this function's parameters.
                     Tpodzial_dlg d(k, okno);
                     d.exec();
                     // By now done() has removed the temporary layer, so this redraw shows the
                     // saved parcels without the red outlines over them.
                     if (d.ok && k.mapa)
                       if (usluga_mapy* f = k.mapa()) f->przerysuj();
                   },
               .dostepne = [k] { return k.projekt && k.projekt().Database != nullptr; }});
}

}  // namespace dira
