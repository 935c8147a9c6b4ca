/*
 * Shows two versions of one object side by side, as two tables and two maps. The dialog keeps both
 * records for its whole life, and every change of the filter rebuilds all the pages from them:
 * texts go through the comparison functions into the tables, coordinate arrays into shapes and
 * unmatched vertices on the maps. An empty live record is allowed and simply leaves its side
 * blank. The first load runs at the end of the constructor, once the widgets it fills exist.
 */
#include "registers/ui/arch_compare_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/ui/panel_rejestru.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "kit/ui/grid_view.h"
#include "model/geometria_obj.h"
#include "registers/porownanie_wersji.h"

namespace dira {

namespace gis = kit::gis;

namespace {

using kit::mem::ftype;

// Closing first lets the same call define the table anew, which is how a refill gets rid of the
// earlier rows.
void def_tab_porownania(kit::mem::table& t) {
  t.close();
  t.define({{"id", ftype::autoinc},
            {"atr1", ftype::text, 200},
            {"war1", ftype::memo},
            {"atr2", ftype::text, 200},
            {"war2", ftype::memo},
            {"dif", ftype::int32}},
           {{.name = "#id", .fields = "id", .unique = true, .primary = true}});
  t.create();
}

// Both sides use the same column titles, so the bands above them are what tells live from
// archived. The key and the difference flag are in the table but can be neither seen nor chosen as
// columns.
panel_rejestru* nowa_tabela(const char* nazwa, const QString& pierwsza, QWidget* rodzic) {
  auto* p = new panel_rejestru({.nazwa = nazwa,
                                .nazwa_siatki = "v_bandview",
                                .definicja = [](kit::mem::table& t) { def_tab_porownania(t); },
                                .kolumny = {{.pole = "atr1", .tytul = pierwsza, .szerokosc = 160},
                                            {.pole = "war1", .tytul = "Wartość", .szerokosc = 220},
                                            {.pole = "atr2", .tytul = pierwsza, .szerokosc = 160},
                                            {.pole = "war2", .tytul = "Wartość", .szerokosc = 220},
                                            {.pole = "id", .widoczna = false, .do_wyboru = false},
                                            {.pole = "dif", .widoczna = false, .do_wyboru = false}},
                                .znaczniki = false},
                               rodzic);
  p->pasek()->hide();
  p->siatka()->set_bands({{"Obiekt aktualny", {"atr1", "war1"}}, {"Obiekt archiwalny", {"atr2", "war2"}}});
  p->siatka()->view()->horizontalHeader()->setStretchLastSection(true);
  return p;
}

/// The grid, or "<Brak różnic>" in its place when it has no row.
QStackedWidget* z_pustym(panel_rejestru* p, QWidget* rodzic) {
  auto* s = new QStackedWidget(rodzic);
  s->addWidget(p);
  auto* pusty = new QLabel("<Brak różnic>", s);
  pusty->setTextFormat(Qt::PlainText);
  pusty->setAlignment(Qt::AlignCenter);
  s->addWidget(pusty);
  return s;
}

// The whole refill happens between begin_update and end_update, and the row focus is set only
// after the grid has taken up the new rows. Page 0 of the stack is the grid and page 1 the label,
// in the order z_pustym adds them.
void wypelnij(panel_rejestru* p, QStackedWidget* s, const std::vector<wiersz_porownania>& w) {
  auto& t = p->tabela();
  p->siatka()->begin_update();
  def_tab_porownania(t);
  for (const auto& r : w) {
    t.append();
    t.set("atr1", kit::value(r.atr1));
    t.set("war1", kit::value(r.war1));
    t.set("atr2", kit::value(r.atr2));
    t.set("war2", kit::value(r.war2));
    t.set("dif", kit::value(int64_t{r.rozne ? 1 : 0}));
    t.post();
  }
  t.first();
  p->siatka()->end_update();
  p->siatka()->focus_display_row(0);
  s->setCurrentIndex(w.empty() ? 1 : 0);
}

// The scene takes ownership of the layer. The returned pointer is for filling it right away, since
// rysuj closes the scene on its next run.
gis::vector_layer* warstwa(gis::viewer* v, const char* nazwa) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromLatin1(nazwa);
  return static_cast<gis::vector_layer*>(v->scene().add(std::move(l)));
}

}  // namespace

Tarch_compare_dlg::Tarch_compare_dlg(kit::db::record o, kit::db::record ao, QWidget* parent)
    : QDialog(parent), m_o(std::move(o)), m_ao(std::move(ao)) {
  setObjectName("Tarch_compare_dlg");
  setWindowTitle("Porównanie obiektów");
  auto* gora = new QHBoxLayout;
  rb_1 = new QRadioButton("pokaż tylko różnice", this);
  rb_2 = new QRadioButton("pokaż wszystkie wartości", this);
  rb_1->setChecked(true);
  auto* BitBtn1 = new QPushButton("OK", this);
  BitBtn1->hide();
  auto* BitBtn2 = new QPushButton("Zamknij", this);
  gora->addWidget(rb_1);
  gora->addWidget(rb_2);
  gora->addStretch(1);
  gora->addWidget(BitBtn1);
  gora->addWidget(BitBtn2);
  // The clicked signal comes from the user's action and not from setChecked, so the initial choice
  // above loads nothing; the call at the end of the constructor does, with the same filter.
  connect(rb_1, &QRadioButton::clicked, this, [this] { zaladuj(true); });
  connect(rb_2, &QRadioButton::clicked, this, [this] { zaladuj(false); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  pnl_brak = new QLabel(this);
  pnl_brak->setObjectName("pnl_brak");
  pnl_brak->setTextFormat(Qt::PlainText);
  pnl_brak->setStyleSheet("QLabel { background: #FFF2C0; padding: 6px; font-weight: bold; }");
  pnl_brak->hide();

  pg_1 = new QTabWidget(this);
  tt = nowa_tabela("tt", "Atrybut", pg_1);
  m_atr = z_pustym(tt, pg_1);
  pg_1->addTab(m_atr, "Atrybuty");
  ttl = nowa_tabela("ttl", "Link", pg_1);
  m_link = z_pustym(ttl, pg_1);
  pg_1->addTab(m_link, "Powiązania z innymi obiektami");

  auto* graf = new QSplitter(Qt::Horizontal, pg_1);
  // The viewer and the text box are passed as references to the member pointers, so the call both
  // builds the group and sets the members that rysuj uses later.
  auto grupa = [graf](const char* tytul, gis::viewer*& v, QPlainTextEdit*& m) {
    auto* gb = new QGroupBox(tytul, graf);
    v = new gis::viewer(gb);
    v->set_mode(gis::viewer::mode::drag);
    v->scene().background = Qt::white;
    v->setMinimumSize(200, 200);
    m = new QPlainTextEdit(gb);
    m->setReadOnly(true);
    m->setMaximumHeight(90);
    auto* l = new QVBoxLayout(gb);
    l->addWidget(v, 1);
    l->addWidget(m);
    graf->addWidget(gb);
  };
  grupa("Obiekt aktualny", gis1, mem_akt);
  grupa("Obiekt archiwalny", gis2, mem_arch);
  pg_1->addTab(graf, "Grafika");
  pg_1->setCurrentIndex(0);

  auto* l = new QVBoxLayout(this);
  l->addLayout(gora);
  l->addWidget(pnl_brak);
  l->addWidget(pg_1, 1);
  resize(900, 560);
  zaladuj(true);
}

Tarch_compare_dlg::~Tarch_compare_dlg() = default;

// The notice stays up when the filter is changed, as zaladuj does not touch it.
void Tarch_compare_dlg::brak(const QString& tekst) {
  pnl_brak->setText(tekst);
  pnl_brak->show();
}

void Tarch_compare_dlg::zaladuj(bool tylko_zmiany) {
  // A record without a definition is read as empty text. With no live version, every archived
  // attribute that is listed therefore comes out as a difference.
  const auto txt = [](const kit::db::record& r, const char* k) { return r.def ? var_txt(r[k]) : std::string(); };
  wypelnij(tt, m_atr, porownaj_atrybuty(txt(m_o, "Attr"), txt(m_ao, "Attr"), tylko_zmiany));
  wypelnij(ttl, m_link, porownaj_linki(txt(m_o, "Links"), txt(m_ao, "Links"), tylko_zmiany));
  const auto xy = [](const kit::db::record& r, const char* k) { return r.def ? tablica_obj(r, k) : std::vector<double>{}; };
  // The coordinates are crossed: each map draws its own record and gets the other version's
  // arrays, to find the vertices that only its own shape has.
  rysuj(gis1, mem_akt, m_o, "SIZE:12 px", xy(m_ao, "X"), xy(m_ao, "Y"));
  // The archived shape from its plane arrays alone (no heights, no measures).
  rysuj(gis2, mem_arch, m_ao, "SIZE:80 cm", xy(m_o, "X"), xy(m_o, "Y"));
}

// Redraws one map from nothing: the scene is emptied, then the shape and its unmatched vertices
// are added as separate layers, with the view locked until the end. Arrays that give no shape
// leave the text box empty.
void Tarch_compare_dlg::rysuj(gis::viewer* v, QPlainTextEdit* memo, const kit::db::record& r, const char* rozmiar,
                              const std::vector<double>& x_inne, const std::vector<double>& y_inne) {
  v->lock();
  v->scene().close();
  memo->clear();
  const auto x = r.def ? tablica_obj(r, "X") : std::vector<double>{};
  const auto y = r.def ? tablica_obj(r, "Y") : std::vector<double>{};
  if (auto s = obj_to_shp(x, y)) {
    auto* ob = warstwa(v, "ob");
    auto& p = ob->params().at(0);
    p.marker.size.set_text(rozmiar);
    p.marker.style.set_text("STOCK:CIRCLE");
    p.marker.color.set_text("ARGB:FF000000");
    ob->add_shape(*s);
    memo->setPlainText(QString::fromStdString(s->to_wkt()));
  }
  // Added after the shape, in a layer of its own, and only if there is something to mark.
  const auto bez_pary = wierzcholki_bez_pary(x, y, x_inne, y_inne);
  if (!bez_pary.empty()) {
    auto* pkt = warstwa(v, "pkt");
    for (const auto& w : bez_pary) {
      gis::shape m(gis::shape_type::point);
      // The arrays hold northing in X and easting in Y, while a map point takes the horizontal
      // coordinate first, so the two are swapped.
      m.add_point({w.y, w.x});
      pkt->add_shape(m);
    }
  }
  v->zoom_to_full();
  v->unlock();
}

void Tarch_compare_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only the first showing sets the zoom; showing the dialog again keeps the view the user has
  // chosen.
  if (m_pokazany) return;
  m_pokazany = true;
  // Sized now: both shapes fill their maps.
  for (auto* v : {gis1, gis2}) v->zoom_to_full();
}

}  // namespace dira
