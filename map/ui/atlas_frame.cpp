/*
 * Builds the atlas tab and runs its actions: a list of atlases, the frames of the chosen one, and
 * pages with the current sheet's map, pictures and PDF. Choosing an atlas refills the frame tree;
 * choosing a frame sets id_focused and id_focused_mapy and starts a short timer, after which just
 * the visible page is loaded. Pages remember what they show (last_dodi for the map, the m_tag_
 * fields for documents), so code that changes stored data resets these before it reloads. New
 * atlases, added frames and template changes all go through generuj, which also refreshes the
 * frame layer on the main map.
 */
#include "map/ui/atlas_frame.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QComboBox>
#include <QSpinBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/zarzadzanie_szablonami.h"
#include "kit/json/iso8601.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "map/opcje_wpisy.h"
#include "map_service/mapa_listy.h"
#include "map/ui/atlas_dlg.h"
#include "map/ui/atlas_gen_map_dlg.h"
#include "map/ui/atlas_pdfy_dlg.h"
#include "map/ui/atlas_szkice_dlg.h"
#include "map/pdfy_atlasu.h"
#include "model/operat_linki.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/warstwy_panel.h"
#include "map/ui/widgety_mapy.h"
#include "map_service/usluga_mapy.h"
#include "map/usuwanie.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

const QString tytul = QStringLiteral("Atlas");

QString q(const std::string& s) { return QString::fromStdString(s); }

// The object name identifies the action to code that searches the bar. With a null podpowiedz the
// tooltip stays Qt's default, which is taken from the action's text.
QAction* akcja(QToolBar* bar, const char* nazwa, const char* tekst, const char* podpowiedz) {
  auto* a = bar->addAction(QString::fromUtf8(tekst));
  a->setObjectName(nazwa);
  if (podpowiedz) a->setToolTip(QString::fromUtf8(podpowiedz));
  return a;
}

/// The opaque ARGB text of a Windows colour value (red in the low byte).
QString argb(int kolor) {
  // Bytes are printed lowest first, two hex digits each, so red leads: 0x336699 has 99 in its low
  // byte and gives 996633, hence ARGB:FF996633. The zero fill matters: a byte of 5 must print as
  // 05, or the digits after it would shift.
  const QString rgb = QStringLiteral("%1%2%3")
                          .arg(kolor & 0xff, 2, 16, QLatin1Char('0'))
                          .arg((kolor >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                          .arg((kolor >> 16) & 0xff, 2, 16, QLatin1Char('0'));
  return QStringLiteral("ARGB:FF") + rgb.toUpper();
}

}  // namespace

// Builds widgets and connections without reading data; that waits for init. The parts are made in
// the order they depend on each other: bars and lists, then the pages, then the sheet map's own
// bars are trimmed, and the signals are connected last.
Tatlas_frame::Tatlas_frame(rejestr_ramek& ramki, QWidget* parent) : QWidget(parent), m_ramki(ramki) {
  setObjectName("fatlas");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setObjectName("barm");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn_new = akcja(bar, "btn_new", "Nowy atlas", "Nowy atlas - wstawienie ramek map jednostkowych na główną mapę");
  mnu_atlas_del = akcja(bar, "mnu_atlas_del", "Usuń atlas", "Usuń atlas");
  bar->addSeparator();
  btn_gen_map = akcja(bar, "btn_gen_map", "Generuj mapy", "Tworzenie map jednostkowych do atlasu");
  mnu_szkice = akcja(bar, "mnu_szkice", "Generuj szkice orientacyjne", nullptr);
  mnu_gen_pdf = akcja(bar, "mnu_gen_pdf", "Generuj PDF-y", nullptr);
  bar->addSeparator();
  auto* zapisz = new QMenu(this);
  zapisz->setObjectName("mnu_save_menu");
  struct pozycja {
    const char* nazwa;
    const char* tekst;
    void (Tatlas_frame::*akcja)();
  };
  // A row holds the action's object name, its text and the method it triggers, so a new save
  // command needs one row here and a matching method without arguments.
  for (const auto& [n, t, f] : std::vector<pozycja>{
           {"mnu_save_1pdf", "Zapisz PDF z mapą", &Tatlas_frame::mnu_save_1pdfClick},
           {"mnu_save_zaz", "Zapisz zaznaczone ramki map do pliku PDF", &Tatlas_frame::mnu_save_zazClick},
           {"mnu_save_zaz_pdf_1", "Zapisz zaznaczone ramki map do oddzielnych plików PDF (nazwa pliku=id. działki)",
            &Tatlas_frame::mnu_save_zaz_pdf_1Click},
           {"mnu_save_1pdf_operat", "Zapisz PDF z mapą do operatu", &Tatlas_frame::mnu_save_1pdf_operatClick},
           {"mnu_save_zaz_operat", "Zapisz zaznaczone ramki map do operatu", &Tatlas_frame::mnu_save_zaz_operatClick}}) {
    // The separator parts saving to a chosen file from handing the PDF to the operat. It hangs on
    // this object name, so renaming or moving that row moves or drops the line.
    if (std::string_view(n) == "mnu_save_1pdf_operat") zapisz->addSeparator();
    auto* a = zapisz->addAction(QString::fromUtf8(t));
    a->setObjectName(n);
    connect(a, &QAction::triggered, this, f);
  }
  auto* mnu_save = bar->addAction("Zapisz PDF");
  mnu_save->setObjectName("mnu_save");
  mnu_save->setToolTip("Zapisz PDF");
  mnu_save->setMenu(zapisz);
  // The action has no handler of its own and just carries the menu. Without InstantPopup a plain
  // click would trigger the action and do nothing visible, as the menu would open only on a long
  // press.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(mnu_save))) b->setPopupMode(QToolButton::InstantPopup);
  mnu_szablony = akcja(bar, "mnu_szablony", "Szablony map", nullptr);
  mnu_pomoc = akcja(bar, "mnu_pomoc", "Pomoc", nullptr);
  l->addWidget(bar);

  auto* split = new QSplitter(Qt::Horizontal, this);
  auto* lewa = new QSplitter(Qt::Vertical, split);
  auto* g_a = pnl_atlasy = new QGroupBox("Atlasy", lewa);
  g_a->setObjectName("pnl_atlasy");
  auto* la = new QVBoxLayout(g_a);
  view_a = new QTreeWidget(g_a);
  view_a->setObjectName("view_a");
  view_a->setHeaderLabels({"Nazwa"});
  view_a->setRootIsDecorated(false);
  la->addWidget(view_a);
  auto* g_r = pnl_ramki = new QGroupBox("Ramki map", lewa);
  g_r->setObjectName("pnl_ramki");
  auto* lr = new QVBoxLayout(g_r);
  auto* bar_r = new QToolBar(g_r);
  bar_r->setObjectName("bar_ramki");
  auto* menu_r = new QMenu(this);
  mnu_ramka_copy = menu_r->addAction(QString::fromUtf8("Skopiuj bieżącą mapę do innej ramki"));
  mnu_ramka_copy->setObjectName("mnu_ramka_copy");
  auto* mnu_ramka_menu = bar_r->addAction("Menu");
  mnu_ramka_menu->setObjectName("mnu_ramka_menu");
  mnu_ramka_menu->setMenu(menu_r);
  if (auto* b = qobject_cast<QToolButton*>(bar_r->widgetForAction(mnu_ramka_menu)))
    b->setPopupMode(QToolButton::InstantPopup);
  mnu_ramka_dod = akcja(bar_r, "mnu_ramka_dod", "Dodaj", "Dodaj ramkę");
  mnu_ramka_del = akcja(bar_r, "mnu_ramka_del", "Usuń", "Usuń mapę");
  auto* menu_dodi = new QMenu(this);
  mnu_ramka_dodi = menu_dodi->addAction(
      QString::fromUtf8("Przejdź na główną mapę i wycentruj do ramki (podwójny klik w tabeli poniżej)"));
  mnu_ramka_dodi->setObjectName("mnu_ramka_dodi");
  mnu_dodi_ramki_pokaz = menu_dodi->addAction(QString::fromUtf8("Wyświetlaj wszystkie ramki na głównej mapie"));
  mnu_dodi_ramki_pokaz->setObjectName("mnu_dodi_ramki_pokaz");
  mnu_dodi_ramki_ukryj = menu_dodi->addAction(QString::fromUtf8("Ukryj ramki na głównej mapie"));
  mnu_dodi_ramki_ukryj->setObjectName("mnu_dodi_ramki_ukryj");
  // The two actions behave as a pair of radio choices, kept in step by their handlers below and
  // not by an action group. Hiding is the starting state, and the other methods read it from
  // mnu_dodi_ramki_ukryj whenever they must apply it again.
  for (auto* a : {mnu_dodi_ramki_pokaz, mnu_dodi_ramki_ukryj}) a->setCheckable(true);
  mnu_dodi_ramki_ukryj->setChecked(true);
  auto* mnu_ramki_dodi = bar_r->addAction("Ramki");
  mnu_ramki_dodi->setObjectName("mnu_ramki_dodi");
  mnu_ramki_dodi->setToolTip(QString::fromUtf8("Ramki na głównej mapie"));
  mnu_ramki_dodi->setMenu(menu_dodi);
  if (auto* b = qobject_cast<QToolButton*>(bar_r->widgetForAction(mnu_ramki_dodi)))
    b->setPopupMode(QToolButton::InstantPopup);
  mnu_ramka_zmien_sz = akcja(bar_r, "mnu_ramka_zmien_sz", "Szablon", "Zmiana szablonu dla wybranej mapy");
  lr->addWidget(bar_r);
  view = new QTreeWidget(g_r);
  view->setObjectName("view");
  view->setHeaderLabels({"Numer", QString::fromUtf8("Id. działki")});
  lr->addWidget(view);
  szukaj = pole_szukania_ramek(*view, g_r);
  lr->addWidget(szukaj);
  lewa->setStretchFactor(0, 1);
  lewa->setStretchFactor(1, 3);

  pg_1 = new QTabWidget(split);
  pg_1->setObjectName("pg_1");
  pg_1->setTabPosition(QTabWidget::West);
  fgis = new Tgis_frame(pg_1);
  fgis->setObjectName("tab_map");
  pg_1->addTab(fgis, "Dira");
  // The notice is a child of the sheet map but in no layout, so it floats over the map. Its width
  // and position come from eventFilter, and zaladuj_mape decides when it shows.
  lb_brak_mapy = new QLabel(QString::fromUtf8(msg_ramka_bez_mapy), fgis);
  lb_brak_mapy->setObjectName("lb_brak_mapy");
  lb_brak_mapy->setWordWrap(true);
  lb_brak_mapy->setAlignment(Qt::AlignCenter);
  lb_brak_mapy->setAutoFillBackground(true);
  lb_brak_mapy->setMargin(12);
  lb_brak_mapy->hide();
  fgis->installEventFilter(this);
  // Makes a page with a scrolled picture label, stores the label in img and returns the page's
  // layout so that the caller can add rows around the picture. The object name given here is what
  // zaladuj_strone compares to choose the document, so the two must stay equal.
  const auto strona = [this](const char* nazwa, const char* tekst, QLabel*& img, QWidget** dodatek) {
    auto* w = new QWidget(pg_1);
    w->setObjectName(nazwa);
    auto* lw = new QVBoxLayout(w);
    if (dodatek) *dodatek = w;
    auto* sc = new QScrollArea(w);
    sc->setWidgetResizable(true);
    img = new QLabel(sc);
    img->setAlignment(Qt::AlignCenter);
    img->setBackgroundRole(QPalette::Base);
    sc->setWidget(img);
    lw->addWidget(sc, 1);
    pg_1->addTab(w, QString::fromUtf8(tekst));
    return lw;
  };
  auto* lwz = strona("tab_wzde", "WZDE", img_wzde, nullptr);
  pnl_wzde_info = new QLabel(QString::fromUtf8("Raport WZDE nie został jeszcze zapisany do atlasu (zakładka "
                                               "Raporty->Zapisz jako...->Zapisz do atlasu)"));
  pnl_wzde_info->setObjectName("pnl_wzde_info");
  pnl_wzde_info->setWordWrap(true);
  pnl_wzde_info->hide();
  // Index 0 puts the hint above the picture's scroll area; the button row added afterwards ends up
  // below it.
  lwz->insertWidget(0, pnl_wzde_info);
  auto* bw = new QHBoxLayout;
  auto* btn_edit_wzde = new QPushButton("Edytuj", this);
  btn_edit_wzde->setObjectName("btn_edit_wzde");
  btn_edit_wzde->setToolTip("Edytuj raport WZDE");
  auto* btn_wzde_open = new QPushButton("Wczytaj", this);
  btn_wzde_open->setObjectName("btn_wzde_open");
  btn_wzde_open->setToolTip("Wczytaj plik w formacie PNG/JPG");
  bw->addWidget(btn_edit_wzde);
  bw->addWidget(btn_wzde_open);
  bw->addStretch();
  lwz->addLayout(bw);
  auto* lwy = strona("tab_wypis", "Wypis", img_wypis, nullptr);
  auto* btn_wypis_open = new QPushButton("Wczytaj", this);
  btn_wypis_open->setObjectName("btn_wypis_open");
  btn_wypis_open->setToolTip("Wczytaj plik w formacie PNG/JPG");
  auto* bwy = new QHBoxLayout;
  bwy->addWidget(btn_wypis_open);
  bwy->addStretch();
  lwy->addLayout(bwy);
  strona("tab_szkic", "Szkic", img_szkic, nullptr);
  pdf = new kit::pdf::pdf_view(pg_1);
  pdf->setObjectName("tab_pdf");
  pdf->set_busy_text(QString::fromUtf8("Proszę czekać..."));
  pg_1->addTab(pdf, "PDF");
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  split->setSizes({300, 900});
  l->addWidget(split, 1);

  // The sheet map gets its atlas mode here with no store yet; init repeats the call with the real
  // one.
  fgis->init(nullptr, tryb_mapy::atlas);
  // The sheet's map is drawn by its generator: no editing bars, no legend, no object editor,
  // coordinates, printout or 3D view of its own.
  fgis->widgety().bar_narz->hide();
  fgis->widgety().bar_rys->hide();
  // Two of these actions are recognised by object name and two by their visible text, so a changed
  // label in the map's bar would bring the editing action back into this tab.
  for (auto* a : fgis->widgety().bar_dodi->actions())
    if (a->objectName() == QLatin1String("btn_druk") || a->objectName() == QLatin1String("btn_3d") ||
        a->text() == QLatin1String("Edytuj obiekt") || a->text() == QLatin1String("Geometria obiektu"))
      a->setVisible(false);

  // Single shot and restarted by wybrano_ramke at each change of row: holding an arrow key through
  // twenty rows, with less than 100 ms between them, loads the page once, for the last row.
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &Tatlas_frame::zaladuj_strone);
  // Clearing and filling a tree also emits currentItemChanged. While m_ladowanie is set those
  // signals are ignored, and the method doing the filling calls the selection handler itself once
  // at the end.
  connect(view_a, &QTreeWidget::currentItemChanged, this, [this] {
    if (!m_ladowanie) wybrano_atlas();
  });
  connect(view, &QTreeWidget::currentItemChanged, this, [this] {
    if (!m_ladowanie) wybrano_ramke();
  });
  connect(view, &QTreeWidget::itemDoubleClicked, this, &Tatlas_frame::btn_pokaz_na_mapieClick);
  // Connected after the pages are added, because adding the first tab already changes the current
  // page and would call zaladuj_strone while the other pages do not exist.
  connect(pg_1, &QTabWidget::currentChanged, this, &Tatlas_frame::zaladuj_strone);
  connect(btn_new, &QAction::triggered, this, &Tatlas_frame::btn_newClick);
  connect(btn_gen_map, &QAction::triggered, this, &Tatlas_frame::btn_gen_mapClick);
  connect(mnu_szkice, &QAction::triggered, this, &Tatlas_frame::mnu_szkiceClick);
  connect(mnu_gen_pdf, &QAction::triggered, this, &Tatlas_frame::mnu_gen_pdfClick);
  // The order of the ticks is the order of a merge.
  connect(view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int kolumna) {
    // Ticks count on sheet rows alone, so child frames and other columns are passed over. The
    // signal also comes for changes of text or background, hence the comparison with the list
    // before adding or erasing. Ticking 7, 3, 9 and then unticking 3 leaves 7, 9; ticking 3 again
    // puts it last.
    if (kolumna != 0 || it->parent()) return;
    const int64_t id = it->data(0, Qt::UserRole + 1).toLongLong();
    auto& k = m_kolejnosc_zaznaczen;
    const auto jest = std::find(k.begin(), k.end(), id);
    if (it->checkState(0) == Qt::Checked && jest == k.end()) k.push_back(id);
    if (it->checkState(0) != Qt::Checked && jest != k.end()) k.erase(jest);
  });
  connect(mnu_atlas_del, &QAction::triggered, this, &Tatlas_frame::mnu_atlas_delClick);
  connect(mnu_ramka_dod, &QAction::triggered, this, &Tatlas_frame::mnu_ramka_dodClick);
  connect(mnu_ramka_del, &QAction::triggered, this, &Tatlas_frame::mnu_ramka_delClick);
  connect(mnu_ramka_copy, &QAction::triggered, this, &Tatlas_frame::mnu_ramka_copyClick);
  connect(mnu_ramka_zmien_sz, &QAction::triggered, this, &Tatlas_frame::btn_zmien_szablonClick);
  connect(mnu_ramka_dodi, &QAction::triggered, this, &Tatlas_frame::btn_pokaz_na_mapieClick);
  // A click on the choice already ticked would untick it, so the handler sets both states itself.
  // setChecked does not emit triggered, so the two handlers cannot call each other.
  connect(mnu_dodi_ramki_pokaz, &QAction::triggered, this, [this] {
    mnu_dodi_ramki_pokaz->setChecked(true);
    mnu_dodi_ramki_ukryj->setChecked(false);
    ukryj_wszystkie_ramki(false);
  });
  connect(mnu_dodi_ramki_ukryj, &QAction::triggered, this, [this] {
    mnu_dodi_ramki_ukryj->setChecked(true);
    mnu_dodi_ramki_pokaz->setChecked(false);
    ukryj_wszystkie_ramki(true);
  });
  connect(btn_wzde_open, &QPushButton::clicked, this, &Tatlas_frame::btn_wzde_openClick);
  connect(btn_edit_wzde, &QPushButton::clicked, this, &Tatlas_frame::btn_edit_wzdeClick);
  connect(btn_wypis_open, &QPushButton::clicked, this, &Tatlas_frame::btn_wypis_openClick);
  connect(mnu_szablony, &QAction::triggered, this, [this] {
    if (zarzadzaj_szablonami) zarzadzaj_szablonami(this, "dodi");
  });
  connect(mnu_pomoc, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(q(strona_pomocy_druku + "/opis-programu/atlas/"))); });
}

// The atlas list is read again at each showing, as the main map may have gained or lost frame
// layers meanwhile. Before init has given a store there is nothing to read.
void Tatlas_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (m_db) odswiez_atlasy();
}

// Keeps the notice centred over the sheet map, 40 pixels narrower than it but within 100 to 420. A
// map 300 wide gives a label of 260 at x = 20; one 800 wide gives 420 at x = 190. The width is
// fixed before adjustSize because the height of wrapped text depends on it. The event is passed
// on, so the map still handles it.
bool Tatlas_frame::eventFilter(QObject* o, QEvent* e) {
  if (o == fgis && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
    const int w = std::min(420, std::max(100, fgis->width() - 40));
    lb_brak_mapy->setFixedWidth(w);
    lb_brak_mapy->adjustSize();
    lb_brak_mapy->move((fgis->width() - w) / 2, (fgis->height() - lb_brak_mapy->height()) / 2);
  }
  return QWidget::eventFilter(o, e);
}

// The main map, as opposed to fgis, which is this tab's own sheet map. It is looked up at each
// call and can be null, so callers test the result.
Tgis_frame* Tatlas_frame::mapa() const { return m_ramki.znajdz<Tgis_frame>("fgis"); }

// A set pytanie answers instead of the message box, so the callers run without a window. Closing
// the box without choosing counts as no.
bool Tatlas_frame::zapytaj(const QString& s) {
  if (pytanie) return pytanie(s);
  return QMessageBox::question(this, tytul, s, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Uses informacja in place of the box when it is set. powiedz_ostrzezenie goes through the same
// callback and differs just in showing a warning box.
void Tatlas_frame::powiedz(const QString& s) {
  if (informacja) return informacja(s);
  QMessageBox::information(this, tytul, s);
}

// Can be called again for another store, and with null when the tab closes. Everything remembered
// about shown pages is dropped first, since ids from one store mean nothing in the next. last_dodi
// becomes -1 and not 0, because 0 stands for "no frame" and would compare equal to an empty
// selection.
void Tatlas_frame::init(kit::db::store* db) {
  m_db = db;
  last_dodi = -1;
  m_tag_wzde = m_tag_wypis = m_tag_szkic = m_tag_pdf = 0;
  fgis->init(db, tryb_mapy::atlas);
  pokaz_menu_mapy();
  if (auto* m = mapa()) {
    fgis->ustaw_uklad(m->uklad_epsg());
    // Frames deleted (or brought back by undo) on the main map: the sheet list follows at once,
    // not only when the tab is next shown, so it never offers a sheet that is gone.
    if (m_sluchana != m->obiekt_mapy()) {
      // Remembering the map object keeps a repeated init from adding a second callback to the same
      // map, which would reload the tree twice per change. A different map object gets its own
      // callback.
      m_sluchana = m->obiekt_mapy();
      m->po_przywroceniu(this, [this](const QStringList& klasy) {
        // Changes to other layers are ignored, as reloading the tree also reloads the visible
        // page. After the tree is refilled the hide choice is applied again to the shapes on the
        // map.
        if (std::any_of(klasy.begin(), klasy.end(), warstwa_ramek_atlasu)) {
          zaladuj_tr();
          ukryj_wszystkie_ramki(mnu_dodi_ramki_ukryj->isChecked());
        }
      });
    }
  }
  odswiez_atlasy();
}

// Refills the list and keeps the current atlas by name, so the name is taken before clear. If that
// atlas is gone the first one is chosen; with an empty list, as after init with null, the current
// item is null and the selection handler empties the frame tree. The handler is called once by
// hand because signals are held off during the fill.
void Tatlas_frame::odswiez_atlasy() {
  const QString biezacy = get_naz_atlas();
  m_ladowanie = true;
  view_a->clear();
  auto* m = mapa();
  if (m && m_db)
    for (const auto& a : atlasy_lista(*m)) new QTreeWidgetItem(view_a, QStringList{a});
  QTreeWidgetItem* c = nullptr;
  for (int i = 0; i < view_a->topLevelItemCount(); ++i)
    if (view_a->topLevelItem(i)->text(0) == biezacy) c = view_a->topLevelItem(i);
  if (!c && view_a->topLevelItemCount() > 0) c = view_a->topLevelItem(0);
  view_a->setCurrentItem(c);
  m_ladowanie = false;
  wybrano_atlas();
}

// An empty string means that no atlas is chosen; the methods that work on an atlas test for it
// before building a layer type from the name.
QString Tatlas_frame::get_naz_atlas() const {
  const auto* it = view_a->currentItem();
  return it ? it->text(0) : QString();
}

// Visibility is applied again here because the chosen atlas is the one exempt from hiding, so a
// new choice changes which layer stays visible.
void Tatlas_frame::wybrano_atlas() {
  zaladuj_tr();
  ukryj_wszystkie_ramki(mnu_dodi_ramki_ukryj->isChecked());
}

// Reads the frames from the store at each call, so callers see the state after their own changes
// and not what the tree happens to show.
std::vector<ramka_atlasu> Tatlas_frame::ramki() const {
  if (!m_db || get_naz_atlas().isEmpty()) return {};
  return ramki_atlasu(*m_db, get_naz_atlas().toStdString());
}

// Refills the frame tree while keeping ticks, row colour, search text and current frame.
// id_focused works as the wish for the row to select: a caller that has just made a frame puts its
// id there first, and one that deleted a frame puts 0. An id not found falls back to the first
// row. The page is then loaded at once, without waiting for the timer.
void Tatlas_frame::zaladuj_tr() {
  const int64_t bylo = id_focused;
  m_ladowanie = true;
  // The ticks outlive a reload (the tab shown again, frames added): ticked anew in their order.
  const std::vector<int64_t> zaznaczone = zaznaczone_arkusze();
  // The order list is emptied and then rebuilt by the itemChanged handler, which m_ladowanie does
  // not hold off: each setCheckState below appends its id. Ticking in the saved order therefore
  // restores that order, and a sheet that no longer exists matches no row and drops out.
  m_kolejnosc_zaznaczen.clear();
  wypelnij_ramki(*view, ramki(), true);
  for (const int64_t id : zaznaczone)
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (auto* it = view->topLevelItem(i); it->data(0, Qt::UserRole + 1).toLongLong() == id)
        it->setCheckState(0, Qt::Checked);
  // Fresh rows have no background of their own, so the skin's colour is painted after each fill.
  // The colour is invalid until skorka has been called, and then the rows are left alone.
  if (m_kolor_wierszy.isValid())
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      for (int k = 0; k < view->columnCount(); ++k) view->topLevelItem(i)->setBackground(k, m_kolor_wierszy);
  QTreeWidgetItem* c = nullptr;
  // The iterator also visits frames nested under a sheet, so a second or later frame can become
  // current again, not just a sheet's own row.
  for (QTreeWidgetItemIterator it(view); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toLongLong() == bylo) c = *it;
  if (!c && view->topLevelItemCount() > 0) c = view->topLevelItem(0);
  view->setCurrentItem(c);
  // The reloaded list keeps the text the surveyor searched for.
  filtruj_ramki(*view, szukaj->text());
  m_ladowanie = false;
  wybrano_ramke();
  zaladuj_strone();
}

// Frames of one sheet differ in id_focused but share id_focused_mapy. The map page follows the
// first, the documents follow the second, and both are 0 when no row is current.
void Tatlas_frame::wybrano_ramke() {
  const auto* it = view->currentItem();
  id_focused = it ? it->data(0, Qt::UserRole).toLongLong() : 0;
  id_focused_mapy = it ? it->data(0, Qt::UserRole + 1).toLongLong() : 0;
  Timer1->start();
}

// Loads just the page in front; the others catch up when they are opened, since a change of tab
// leads here too. Stopping the timer first makes a direct call cancel a pending one, so the same
// page is not handled twice.
void Tatlas_frame::zaladuj_strone() {
  Timer1->stop();
  auto* w = pg_1->currentWidget();
  if (w == fgis) return zaladuj_mape(id_focused);
  if (w == pdf) {
    // The PDF already shown is kept while the sheet is the same, for instance when moving between
    // frames of one sheet. The tag is set only after a document was found, so a sheet without a
    // PDF is looked up again next time and a newly made one appears.
    if (m_tag_pdf == id_focused_mapy && id_focused_mapy) return;
    pdf->clear();
    m_tag_pdf = 0;
    if (!m_db || id_focused_mapy <= 0) return;
    if (const auto d = dokument(*m_db, id_focused_mapy, dokument_arkusza::pdf)) {
      pdf->load(QByteArray::fromStdString(*d));
      m_tag_pdf = id_focused_mapy;
    }
    return;
  }
  if (w->objectName() == QLatin1String("tab_wzde")) zaladuj_dokument(img_wzde, dokument_arkusza::wzde);
  if (w->objectName() == QLatin1String("tab_wypis")) zaladuj_dokument(img_wypis, dokument_arkusza::wypis);
  if (w->objectName() == QLatin1String("tab_szkic")) zaladuj_dokument(img_szkic, dokument_arkusza::szkic);
}

// Shows one stored picture of the current sheet. tag is a reference to the member that belongs to
// the document type, so assigning to it records which sheet that page shows; 0 means nothing. A
// caller that replaced the stored picture must zero the tag, or the early return keeps the old
// one.
void Tatlas_frame::zaladuj_dokument(QLabel* img, dokument_arkusza typ) {
  int64_t& tag = typ == dokument_arkusza::wzde ? m_tag_wzde : typ == dokument_arkusza::wypis ? m_tag_wypis : m_tag_szkic;
  if (tag == id_focused_mapy && tag > 0) return;
  img->clear();
  tag = 0;
  const bool tabela = m_db && id_focused_mapy > 0;
  const auto d = tabela ? dokument(*m_db, id_focused_mapy, typ) : std::nullopt;
  // The hint appears only for a chosen sheet that has no stored report; with no sheet at all it
  // would say something untrue.
  if (typ == dokument_arkusza::wzde) pnl_wzde_info->setVisible(tabela && !d);
  img->setVisible(d.has_value());
  if (!d) return;
  QImage obraz;
  obraz.loadFromData(QByteArray::fromStdString(*d));
  // The label's parent is the scroll area's viewport; 20 pixels are left free and the width never
  // falls under 200. A viewport of 500 gives a limit of 480.
  const int szer = std::max(200, img->parentWidget() ? img->parentWidget()->width() - 20 : 600);
  if (typ == dokument_arkusza::szkic && !obraz.isNull()) {
    // The sketch is transparent where white, for the sheet's paper: shown on white, whole.
    QImage papier(obraz.size(), QImage::Format_RGB32);
    papier.fill(Qt::white);
    // The painter is a temporary, so painting has ended by the close of this statement, before
    // papier is read or scaled.
    QPainter(&papier).drawImage(0, 0, obraz);
    // A sketch has to fit both ways. In a viewport of 620 by 420 the limits are 600 and 400, so a
    // sketch of 1000 by 800 is halved to 500 by 400; the height decides. A smaller one is not
    // enlarged.
    const int wys = std::max(200, img->parentWidget() ? img->parentWidget()->height() - 20 : 600);
    img->setPixmap(QPixmap::fromImage(obraz.width() > szer || obraz.height() > wys
                                          ? papier.scaled(szer, wys, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                          : papier));
    tag = id_focused_mapy;
    return;
  }
  // These pictures are fitted to the width alone, so a tall page stays readable and is scrolled.
  img->setPixmap(QPixmap::fromImage(obraz.width() > szer ? obraz.scaledToWidth(szer, Qt::SmoothTransformation) : obraz));
  tag = id_focused_mapy;
}

// Loads the map of a frame unless it is the one loaded last. To force a new read of the same
// frame, as after deleting or replacing a sheet, a caller sets last_dodi to -1 first.
void Tatlas_frame::zaladuj_mape(int64_t id_ramki) {
  if (id_ramki == last_dodi || !m_db) return;
  // A frame whose map is not made yet (or no frame) says so instead of a white page.
  lb_brak_mapy->setVisible(id_ramki > 0 && !ma_mape(*m_db, id_ramki));
  if (lb_brak_mapy->isVisible()) lb_brak_mapy->raise();
  if (id_ramki <= 0) return;
  fgis->mapa().db_map = m_db;
  // The store is put into the map before this read, and the menu is updated after it because the
  // rights it depends on come with the map.
  wczytaj_mape_nr(*fgis, static_cast<int>(id_ramki));
  last_dodi = id_ramki;
  pokaz_menu_mapy();
}

// Finds the bar's action by the menu it opens, not by name or text. The result is null when the
// sheet map has no layer panel or bar, or when no action carries that menu.
QAction* Tatlas_frame::menu_mapy() const {
  auto* p = panel_warstw(*fgis);
  auto* bar = fgis->widgety().bar_dodi;
  if (!p || !bar) return nullptr;
  for (auto* a : bar->actions())
    if (a->menu() == p->mnu_dodi_menu) return a;
  return nullptr;
}

void Tatlas_frame::pokaz_menu_mapy() {
  // The sheet map's menu changes the sheet's objects and layers: the account's server right,
  // read with the map, shows it (never an account's number).
  if (auto* a = menu_mapy()) a->setVisible(fgis->prawa().serwis);
}

// Compares the frame's own row id, not the sheet's. Nested rows are visited too, and a row without
// a tick box reads as unticked.
bool Tatlas_frame::dodi_jest_zaznaczona(int64_t id_ramki) const {
  for (QTreeWidgetItemIterator it(view); *it; ++it)
    if ((*it)->checkState(0) == Qt::Checked && (*it)->data(0, Qt::UserRole).toLongLong() == id_ramki) return true;
  return false;
}

// Hides or shows the shapes of all atlas layers on the main map, but never hides those of the
// current atlas. With atlases A and B and A current, true hides B's frames and false shows both.
// With no current atlas biezacy is empty and matches no layer, so true hides them all.
void Tatlas_frame::ukryj_wszystkie_ramki(bool ukryj) {
  auto* m = mapa();
  if (!m) return;
  m->zatrzymaj_rysowanie();
  // Shapes are changed between zablokuj and odblokuj, and the redraw comes after the unlock so
  // that it shows the finished state.
  m->zablokuj();
  const QString biezacy = get_naz_atlas().isEmpty() ? QString() : q(typ_atlasu(get_naz_atlas().toStdString()));
  for (auto* l : m->scena().layers()) {
    if (!l->is_vector() || !l->name.startsWith(QLatin1String("ATLAS_"))) continue;
    auto* v = static_cast<kit::gis::vector_layer*>(l);
    const bool ukryte = ukryj && l->name != biezacy;
    v->for_each([ukryte](kit::gis::shape& s) { s.set_hidden(ukryte); });
  }
  m->odblokuj();
  m->przerysuj();
}

// Re-reads one atlas's layer on the main map and sets its labels to the atlas's colour. The layer
// is looked up only after refresh_layer; if it is not there, the label settings are skipped and
// the legend and map are still refreshed.
void Tatlas_frame::odswiez_warstwe(const std::string& atlas, int kolor) {
  auto* m = mapa();
  if (!m) return;
  const std::string typ = typ_atlasu(atlas);
  m->refresh_layer(typ, 0);
  // The main map reads an atlas's frames hidden: the menu's choice applies to them again.
  ukryj_wszystkie_ramki(mnu_dodi_ramki_ukryj->isChecked());
  if (auto* l = m->wektorowa(typ)) {
    m->zablokuj();
    auto& s = l->params().at(0);
    s.labels.visible = true;
    s.labels.field = "etykieta";
    s.labels.font_size.set_text("SIZE:250 twips");
    s.labels.outline_style.set_stock("CLEAR");
    s.labels.color.set_text("ARGB:FFFFFFFF");
    s.labels.font_color.set_text(argb(kolor).toStdString());
    s.labels.pattern.set_stock("TRANSPARENT");
    m->odblokuj();
  }
  m->odswiez_legende();
  m->przerysuj();
}

// Completes an order with what the program's windows know and runs it. The caller fixes the mode,
// atlas, template and numbering; added here are the view's centre, the ticked parcels, the points
// and the time. The order is taken by value, so the caller's copy does not grow. Callers that need
// to know whether a sheet was made test id_mapy of the result.
wynik_ramek Tatlas_frame::generuj(const kit::report::report_template& t, zlecenie_ramek z) {
  auto* m = mapa();
  kontekst k = session();
  k.Database = m_db;
  k.mapa = m;
  if (m) {
    const auto w = m->widok();
    // In the centre mode alone the middle of the main map's view is used: x from 100 to 300 and y
    // from 40 to 80 give (200, 60). Other modes keep the centre they came with, which
    // zmien_szablon relies on.
    if (z.tryb == tryb_ramek::srodek) z.srodek = {(w.xmin + w.xmax) / 2, (w.ymin + w.ymax) / 2};
  }
  // Parcels are taken from the parcel panel's ticks in this mode only. If the panel is absent the
  // list stays as the caller gave it, and an empty list stops the order below.
  if (z.tryb == tryb_ramek::dzialki)
    if (auto* dz = m_ramki.znajdz<panel_rejestru>("fdzialki"))
      for (int64_t id : dz->zaznaczone()) z.dzialki.push_back({id, ""});
  // Frames for the ticked parcels with none ticked would make an empty atlas without a word.
  if (z.tryb == tryb_ramek::dzialki && z.dzialki.empty()) {
    powiedz(QString::fromUtf8(msg_brak_zaznaczonych_dzialek));
    return {};
  }
  if (auto* pkt = m_ramki.znajdz<panel_rejestru>("fpkt"); pkt && pkt->tabela().active()) {
    // Points are read from the point panel when its table is open and has both columns; otherwise
    // the order goes on without any. The y column goes first and x second, so a row with x = 5 and
    // y = 9 is stored as {9, 5}.
    auto& tt = pkt->tabela();
    const int fx = tt.find_field("x"), fy = tt.find_field("y");
    if (fx >= 0 && fy >= 0)
      for (int i = 0; i < tt.record_count(); ++i)
        z.punkty.push_back({var_float(tt.cell(i, fy)), var_float(tt.cell(i, fx))});
  }
  z.teraz = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  // Qt stacks override cursors, so each set needs exactly one restore; a return placed between the
  // two would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = generuj_ramki(k, t, z);
  QApplication::restoreOverrideCursor();
  odswiez_warstwe(z.atlas, z.kolor);
  return w;
}

void Tatlas_frame::btn_newClick() {
  if (!m_db) return;
  // Frame layers of atlases are left out, so the dialog offers just the map's other vector layers,
  // in scene order.
  std::vector<QString> warstwy;
  if (auto* m = mapa())
    for (auto* l : m->scena().layers())
      if (l->is_vector() && !l->name.startsWith(QLatin1String("ATLAS_"))) warstwy.push_back(l->name);
  Tatlas_ramki_dlg d(mapa() ? atlasy_lista(*mapa()) : std::vector<QString>{}, warstwy, this);
  if (d.exec() != QDialog::Accepted || !d.ok) return;
  const auto t = szablon_druku(d.cx_sz->currentData().toLongLong(), this);
  // Without a template nothing is generated, so this stops before an order is built.
  if (!t) return;
  zlecenie_ramek z;
  z.tryb = d.tryb();
  z.atlas = d.cx_naz->text().toStdString();
  z.id_sz = d.cx_sz->currentData().toLongLong();
  z.nr_start = d.cx_nr2->value();
  z.przed_nr = d.ed_nr1->text().toStdString();
  z.przy_nr = d.ed_nr3->text().toStdString();
  z.kolor = d.kolor();
  z.skala_typ = d.skala.typ();
  z.war_nowe_dz = d.cx_war_nowe_dz->currentText().toStdString();
  // The dialog's date passes through ISO text to the order's own type. If the text does not parse,
  // podzialy_od keeps its default.
  if (const auto od = kit::json::parse_iso8601(d.cx_data_1->dateTime().toString(Qt::ISODate).toStdString()))
    z.podzialy_od = *od;
  generuj(*t, z);
  odswiez_atlasy();
  // odswiez_atlasy keeps the atlas that was current before, so the new one is chosen here by name.
  // Its signal is not held off and loads the frames. When no frames were made and the name is not
  // listed, the old choice stays.
  for (int i = 0; i < view_a->topLevelItemCount(); ++i)
    if (view_a->topLevelItem(i)->text(0) == q(z.atlas)) view_a->setCurrentItem(view_a->topLevelItem(i));
}

void Tatlas_frame::btn_gen_mapClick() {
  auto* m = mapa();
  if (!m_db || !m) return;
  Tatlas_gen_map_dlg d(*this, m->scena(), *m_db, session().lokalnie, this);
  // The callback can set up or drive the dialog before exec blocks; przygotuj_dialog does the same
  // for the sketch and PDF dialogs.
  if (przygotuj_generowanie) przygotuj_generowanie(d);
  d.exec();
}

void Tatlas_frame::mnu_szkiceClick() {
  auto* m = mapa();
  if (!m_db || !m || get_naz_atlas().isEmpty()) return;
  Tatlas_szkice_dlg d(*m, *m_db, this, q(typ_atlasu(get_naz_atlas().toStdString())), 0, this);
  if (przygotuj_dialog) przygotuj_dialog(d);
  d.exec();
  if (d.ok) odswiez_dokumenty();
}

void Tatlas_frame::mnu_gen_pdfClick() {
  auto* m = mapa();
  if (!m_db || !m || get_naz_atlas().isEmpty() || view->topLevelItemCount() == 0) return;
  Tatlas_pdfy_dlg d(*m, *m_db, *this, q(typ_atlasu(get_naz_atlas().toStdString())), this);
  if (przygotuj_dialog) przygotuj_dialog(d);
  d.exec();
  if (d.ok) odswiez_dokumenty();
}

// Zeroed tags make all document pages read again: the visible one now, the others when opened.
// last_dodi is left alone, since new documents do not change the sheet's map.
void Tatlas_frame::odswiez_dokumenty() {
  m_tag_wzde = m_tag_wypis = m_tag_szkic = m_tag_pdf = 0;
  zaladuj_strone();
}

// Ticked sheets in the order of ticking. The boxes in the tree decide what counts and the
// remembered list decides just the order: with 3, 7, 9 ticked and a list of 9, 3 the result is 9,
// 3, 7. Rows hidden by the search stay ticked and are included.
std::vector<int64_t> Tatlas_frame::zaznaczone_arkusze() const {
  std::vector<int64_t> zaznaczone, out;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (const auto* it = view->topLevelItem(i); it->checkState(0) == Qt::Checked)
      zaznaczone.push_back(it->data(0, Qt::UserRole + 1).toLongLong());
  for (const int64_t id : m_kolejnosc_zaznaczen)
    if (std::find(zaznaczone.begin(), zaznaczone.end(), id) != zaznaczone.end()) out.push_back(id);
  for (const int64_t id : zaznaczone)
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

// The file window's own overwrite question is turned off because mnu_save_zazClick asks it itself,
// and the user would otherwise be asked twice. An empty result means the choice was cancelled.
QString Tatlas_frame::wybierz_plik(const QString& proponowany) {
  if (plik_zapisu) return plik_zapisu(proponowany);
  return QFileDialog::getSaveFileName(this, {}, proponowany, "Pliki PDF (*.pdf)", nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

void Tatlas_frame::powiedz_ostrzezenie(const QString& s) {
  if (informacja) return informacja(s);
  QMessageBox::warning(this, tytul, s);
}

void Tatlas_frame::zapisz_mape_do_pdf(const QString& plik, bool operat) {
  // Without a stored PDF nothing is written and the operat is not asked for an item it
  // could not open.
  if (!zapisz_pdf_arkusza(*m_db, id_focused_mapy, plik.toStdString()))
    return powiedz(QString::fromUtf8(msg_brak_pdf_arkusza));
  if (!operat) return;
  // The item's name in the operat is the atlas name, a space and the number shown in the current
  // row: atlas "Las" with row "M-7" gives "Las M-7". A set do_operatu takes the place of the real
  // hand-over.
  std::string nr;
  if (const auto* it = view->currentItem()) nr = it->text(0).toStdString();
  const std::string nazwa = get_naz_atlas().toStdString() + " " + nr;
  if (do_operatu) do_operatu(plik.toStdString(), nazwa);
  else plik_do_operatu(session(), plik.toStdString(), nazwa);
}

// Merges the ticked sheets' PDFs in ticking order. Zero from the merge means none of them has a
// PDF and a negative number means the merge failed; both end here, so the operat is not given a
// file that was not written.
void Tatlas_frame::zapisz_zaz_mapy_do_pdf(const QString& plik, bool operat) {
  const int n = polacz_pdf_arkuszy(*m_db, zaznaczone_arkusze(), plik.toStdString(),
                                   std::filesystem::path(dir_user) / "tmp");
  if (n == 0) return powiedz(QString::fromUtf8(msg_brak_pdf_zaznaczonych));
  if (n < 0) return powiedz_ostrzezenie(QString::fromUtf8("Nie udało się połączyć plików PDF."));
  if (!operat) return;
  if (do_operatu) do_operatu(plik.toStdString(), get_naz_atlas().toStdString());
  else plik_do_operatu(session(), plik.toStdString(), get_naz_atlas().toStdString());
}

void Tatlas_frame::mnu_save_1pdfClick() {
  if (!m_db || id_focused_mapy <= 0) return;
  const auto* it = view->currentItem();
  // The proposed name comes from the sheet's number in the tree, passed through plik_nazwa_czysta
  // before the extension is added.
  const QString plik = wybierz_plik(q(plik_nazwa_czysta(it ? it->text(0).toStdString() : "", true)) + ".pdf");
  if (plik.isEmpty()) return;
  if (!plik_dostepny(plik.toStdString())) return powiedz_ostrzezenie(q(msg_brak_dostepu_do_pliku(plik.toStdString())));
  zapisz_mape_do_pdf(plik, false);
}

// Uses one fixed working file in the user's folder, so each hand-over replaces the previous one.
// The old file is removed with an error code, not an exception; whether the path can be used is
// then decided by plik_dostepny, before the PDF is written.
void Tatlas_frame::mnu_save_1pdf_operatClick() {
  if (!m_db || id_focused_mapy <= 0) return;
  const auto rap = std::filesystem::path(dir_user) / "rap.pdf";
  std::error_code ec;
  std::filesystem::remove(rap, ec);
  if (!plik_dostepny(rap)) return powiedz_ostrzezenie(q(msg_brak_dostepu_do_pliku(rap)));
  zapisz_mape_do_pdf(q(rap.string()), true);
}

void Tatlas_frame::mnu_save_zazClick() {
  if (!m_db) return;
  const QString plik = wybierz_plik(q(plik_nazwa_czysta(opcje_sesji().czytaj(opc::id_pracy), false)) + "_mapy.pdf");
  if (plik.isEmpty()) return;
  if (QFileInfo::exists(plik)) {
    if (!zapytaj(QString::fromUtf8("Plik już istnieje. Chcesz go nadpisać?"))) return;
    // The old file is removed before the merge, so a file held open elsewhere is reported here and
    // not as a failed merge.
    if (!QFile::remove(plik))
      return powiedz_ostrzezenie(
          QString::fromUtf8("Nie mogę nadpisać pliku - być może jest on otwarty w innym programie."));
  }
  zapisz_zaz_mapy_do_pdf(plik, false);
}

void Tatlas_frame::mnu_save_zaz_operatClick() {
  if (!m_db || view->topLevelItemCount() == 0) return;
  const auto rap = std::filesystem::path(dir_user) / "rap.pdf";
  std::error_code ec;
  std::filesystem::remove(rap, ec);
  if (!plik_dostepny(rap)) return powiedz_ostrzezenie(q(msg_brak_dostepu_do_pliku(rap)));
  zapisz_zaz_mapy_do_pdf(q(rap.string()), true);
}

// Writes the ticked sheets to separate files in a folder. The folder is remembered in dir_exp only
// when one was chosen, so cancelling keeps the earlier starting point; the trailing slash is added
// once and stays in the remembered path.
void Tatlas_frame::mnu_save_zaz_pdf_1Click() {
  if (!m_db) return;
  QString folder = katalog_zapisu ? katalog_zapisu(dir_exp)
                                  : QFileDialog::getExistingDirectory(this, QString::fromUtf8("Wskaż katalog dla plików PDF"),
                                                                      dir_exp);
  if (folder.isEmpty()) return;
  if (!folder.endsWith('/')) folder += '/';
  dir_exp = folder;
  // The outer loop follows the order of ticking and the inner one finds the sheet's row. The
  // parcel id from column 1 comes before the number from column 0 in the entry.
  std::vector<arkusz_pliku> a;
  for (const int64_t id : zaznaczone_arkusze())
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (const auto* it = view->topLevelItem(i); it->data(0, Qt::UserRole + 1).toLongLong() == id)
        a.push_back({id, it->text(1).toStdString(), it->text(0).toStdString()});
  QApplication::setOverrideCursor(Qt::WaitCursor);
  zapisz_pdf_oddzielnie(*m_db, a, folder.toStdString());
  QApplication::restoreOverrideCursor();
}

// Adds frames to the current atlas. The dialog gives just the template, mode and scale; numbering
// texts and colour come from the options stored under the atlas's name, so new frames match those
// already there.
void Tatlas_frame::mnu_ramka_dodClick() {
  const QString atlas = get_naz_atlas();
  if (!m_db || atlas.isEmpty()) return;
  Tatlas_dod_ramki_dlg d(atlas, this);
  if (d.exec() != QDialog::Accepted || !d.ok) return;
  const auto t = szablon_druku(d.cx_sz->currentData().toLongLong(), this);
  if (!t) return;
  const std::string a = atlas.toStdString();
  zlecenie_ramek z;
  z.tryb = d.tryb();
  z.atlas = a;
  z.id_sz = d.cx_sz->currentData().toLongLong();
  // Numbering goes on from the frames in the store, which are read again here and not taken from
  // the tree.
  z.nr_start = nastepny_numer(ramki());
  z.przed_nr = opcje_sesji().czytaj(opc::atlas_nr_przed, a);
  z.przy_nr = opcje_sesji().czytaj(opc::atlas_nr_przy, a);
  z.kolor = opcje_sesji().czytaj(opc::atlas_ramka_color_arkusza, a);
  z.skala_typ = d.skala.typ();
  z.war_nowe_dz = opcje_sesji().czytaj(opc::war_nowe_dz);
  const auto w = generuj(*t, z);
  // Set before the tree is refilled, because zaladuj_tr selects the row whose id it finds in
  // id_focused. When nothing was made, the former frame stays current.
  if (w.id_mapy > 0) id_focused = w.id_mapy;
  zaladuj_tr();
  // A frame laid at the centre of the view is shown on the main map straight away. Frames made for
  // parcels leave the user in this tab.
  if (z.tryb == tryb_ramek::srodek && w.id_mapy > 0) btn_pokaz_na_mapieClick();
}

// Deletes the whole sheet of the current frame, not just that frame. The number for the question
// is looked up by the frame's id and stays 0 if the frame is no longer in the store.
void Tatlas_frame::mnu_ramka_delClick() {
  if (!m_db || id_focused_mapy <= 0) return;
  const auto* it = view->currentItem();
  int nr = 0;
  for (const auto& r : ramki())
    if (r.id == id_focused) nr = r.nr_mapy;
  if (!it || !zapytaj(q(pytanie_usuniecia_arkusza(nr)))) return;
  if (!usun_arkusz(*m_db, id_focused_mapy)) {
    powiedz(QString::fromUtf8("Nie udało się usunąć mapy."));
    return;
  }
  // Both are reset before the tree is refilled: id 0 matches no frame, so the first row is taken,
  // and -1 lets the map page load whatever frame that is. After a failed deletion none of this
  // happens and the view stays as it was.
  id_focused = 0;
  last_dodi = -1;
  zaladuj_tr();
  if (auto* m = mapa()) {
    m->refresh_layer(typ_atlasu(get_naz_atlas().toStdString()), 0);
    ukryj_wszystkie_ramki(mnu_dodi_ramki_ukryj->isChecked());
  }
}

void Tatlas_frame::mnu_atlas_delClick() {
  const QString atlas = get_naz_atlas();
  if (!m_db || atlas.isEmpty() || !zapytaj(q(pytanie_usuniecia_atlasu(atlas.toStdString())))) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = usun_atlas(*m_db, atlas.toStdString());
  // The layer leaves the map only when the store has really dropped the atlas; otherwise its
  // frames stay drawn. The lists are refreshed in both cases.
  if (auto* m = mapa(); ok && m) {
    m->zablokuj();
    m->usun_warstwe(q(typ_atlasu(atlas.toStdString())));
    m->odblokuj();
    m->odswiez_legende();
    m->przerysuj();
  }
  last_dodi = -1;
  id_focused = 0;
  // Clearing the choice empties the frame tree through the signal and leaves no name for
  // odswiez_atlasy to look for, so it takes the first atlas in the list.
  view_a->setCurrentItem(nullptr);
  odswiez_atlasy();
  QApplication::restoreOverrideCursor();
}

// Copies the map of the current frame to another one chosen in the dialog. The same frame is
// refused, and a target that already has a map needs consent. The current frame is the source, so
// its own page needs no reload afterwards.
void Tatlas_frame::mnu_ramka_copyClick() {
  if (!m_db || id_focused <= 0) return;
  Tatlas_pyt_o_ramke_dlg d(get_naz_atlas(), ramki(), this);
  if (d.exec() != QDialog::Accepted || !d.ok) return;
  const int64_t cel = d.id();
  if (cel == id_focused) return powiedz(QString::fromUtf8(msg_ta_sama_ramka));
  if (ma_mape(*m_db, cel) && !zapytaj(QString::fromUtf8(pytanie_nadpisania_mapy))) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  kopiuj_mape_ramki(*m_db, id_focused, cel);
  QApplication::restoreOverrideCursor();
}

// Replaces a sheet by one with another template: it reads the old sheet, generates a new one with
// the same atlas, number, colour and centre, then passes both ids to przenies_arkusz. The template
// dialog calls this, and false leaves the dialog open for another choice.
bool Tatlas_frame::zmien_szablon(int64_t id_mapy, int64_t id_sz) {
  const auto a = arkusz(*m_db, id_mapy);
  if (!a) {
    QMessageBox::warning(this, tytul, QString::fromUtf8(msg_brak_ramki0));
    return false;
  }
  const auto t = szablon_druku(id_sz, this);
  if (!t) return false;
  zlecenie_ramek z;
  z.tryb = tryb_ramek::zmiana_szablonu;
  z.atlas = a->atlas;
  z.id_sz = id_sz;
  z.nr_start = a->nr;
  z.kolor = a->kolor;
  // The old sheet's centre keeps the new frame in the same place; generuj does not overwrite it in
  // this mode.
  z.srodek = {a->xc, a->yc};
  const auto w = generuj(*t, z);
  // Without a new sheet the method ends before przenies_arkusz, so that step never gets an id that
  // does not exist.
  if (w.id_mapy <= 0) return false;
  przenies_arkusz(*m_db, *a, id_mapy, w.id_mapy);
  // generuj refreshed the layer before the move, so it is read again to show the result of
  // przenies_arkusz.
  odswiez_warstwe(a->atlas, a->kolor);
  id_focused = w.id_mapy;
  last_dodi = -1;
  zaladuj_tr();
  return true;
}

void Tatlas_frame::btn_zmien_szablonClick() {
  if (!m_db || id_focused_mapy <= 0) return;
  // The callback reads id_focused_mapy when it is called, so it works on the sheet that is current
  // at that moment.
  Tatlas_zmien_szablon_dlg d(id_focused_mapy, [this](int64_t id_sz) { return zmien_szablon(id_focused_mapy, id_sz); },
                             this);
  d.exec();
}

// Selects the current frame on the main map and brings that panel forward. The old selection is
// cleared first, so the frame is the only one marked. If the frame cannot be shown, the user stays
// in this tab.
void Tatlas_frame::btn_pokaz_na_mapieClick() {
  auto* m = mapa();
  if (!m || !m_db || id_focused <= 0) return;
  m->odznacz_wszystko();
  m->przerysuj_zaznaczenie();
  mapa_listy ml([m] { return m; });
  if (!ml.pokaz_obiekt(*m_db, id_focused)) return;
  m->ustaw_ostatni(id_focused);
  m_ramki.pokaz_obiekt(static_cast<int32_t>(id_focused), true);
  m_ramki.pokaz_panel("pnl_map");
}

// Stores the file's bytes as a document of the sheet. The view passed on points into b, which
// lives until the call returns. An unreadable file gives false without a word; a failed save also
// shows a warning.
bool Tatlas_frame::zapisz_png_do_ramki(const QString& plik, int64_t id_mapy, dokument_arkusza typ) {
  QFile f(plik);
  if (!m_db || !f.open(QIODevice::ReadOnly)) return false;
  const QByteArray b = f.readAll();
  const bool ok = zapisz_dokument_arkusza(*m_db, id_mapy, typ, std::string_view(b.constData(), b.size()),
                                          "png z pliku", "", !session().lokalnie) > 0;
  if (!ok) QMessageBox::warning(this, tytul, QString::fromUtf8("Błąd przy próbie zapisu dokumentu!"));
  return ok;
}

void Tatlas_frame::obraz_z_pliku(dokument_arkusza typ) {
  if (!m_db || id_focused_mapy <= 0) return;
  const QString plik = plik_obrazu ? plik_obrazu()
                                   : QFileDialog::getOpenFileName(this, {}, {},
                                                                  "Pliki graficzne PNG/JPG/TIF (*.png *.jpg *.tif *.tiff)");
  if (plik.isEmpty()) return;
  QImage obraz(plik);
  if (obraz.isNull()) return;
  // The white margins cropped, saved as PNG beside the user's other working files.
  const QRect r = [&] {
    // The box starts inside out, so the first pixel that is not white sets all four edges; alpha
    // is masked off and does not count. Dark pixels from (10, 20) to (60, 50) give a picture of 51
    // by 31, as both corners belong to the rectangle. An all-white picture leaves x1 at -1 and is
    // kept whole.
    int x0 = obraz.width(), y0 = obraz.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < obraz.height(); ++y)
      for (int x = 0; x < obraz.width(); ++x)
        if ((obraz.pixel(x, y) & 0xffffff) != 0xffffff) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return x1 < 0 ? obraz.rect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
  }();
  const QString tmp = q((std::filesystem::path(dir_user) / "tmp" / "rap_tmp.png").string());
  QFile::remove(tmp);
  if (!obraz.copy(r).save(tmp, "PNG")) return;
  // Only after a successful save is the tag zeroed; without that zaladuj_dokument would take the
  // old picture for the current one and not read the new.
  if (!zapisz_png_do_ramki(tmp, id_focused_mapy, typ)) return;
  (typ == dokument_arkusza::wzde ? m_tag_wzde : m_tag_wypis) = 0;
  zaladuj_strone();
}

// Opens the sheet's stored WZDE report for editing, then stores it again with a fresh picture of
// its first page. The report's text comes from Opis of the document with the lowest id.
void Tatlas_frame::btn_edit_wzdeClick() {
  if (!m_db || id_focused_mapy <= 0) return;
  const auto r = m_db->execute_list("select Nazwa, Opis from dok where (typ=4) and (idd=?) order by id limit 1",
                                    {id_focused_mapy});
  // No row gives an empty text, which ends in the message below. Past that check r is known to
  // hold a row, and the save further down depends on this when it reads rows[0].
  const std::string opis = r && !r->rows.empty() ? var_txt(r->rows[0][1]) : std::string();
  auto doc = kit::report::prepared_document::load(opis);
  if (opis.empty() || !doc) return powiedz(QString::fromUtf8(msg_brak_raportu_wzde));
  auto& d = *doc;
  if (edycja_raportu) {
    edycja_raportu(d);
  } else {
    QDialog okno(this);
    okno.setWindowTitle("WZDE");
    auto* l = new QVBoxLayout(&okno);
    auto* p = new kit::report::preview(&okno);
    l->addWidget(p);
    // The preview works on d itself, not a copy, so what is changed in the window is what is
    // exported and saved. exec blocks, and the window is gone before d is used again.
    p->show_document(&d);
    p->fit_page_width();
    okno.resize(900, 1000);
    okno.exec();
  }
  const auto png = std::filesystem::path(dir_user) / "tmp" / "rap_tmp.png";
  std::error_code ec;
  std::filesystem::create_directories(png.parent_path(), ec);
  std::filesystem::remove(png, ec);
  // The first page alone is drawn at 300 dpi and cut to its content. An empty result means no
  // picture was written; the method then ends without storing the edited report either, so text
  // and picture do not drift apart.
  if (kit::report::export_images(d, png, {.pages = "1", .dpi = 300, .crop_to_content = true, .separate_files = false})
          .empty())
    return;
  QFile f(q(png.string()));
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray b = f.readAll();
  // The picture and the report's text go into the same call, under the name the document had
  // before. A result of 0 is a failed save.
  if (zapisz_dokument_arkusza(*m_db, id_focused_mapy, dokument_arkusza::wzde, std::string_view(b.constData(), b.size()),
                              var_txt(r->rows[0][0]), d.save(), !session().lokalnie) == 0)
    QMessageBox::warning(this, tytul, QString::fromUtf8("Błąd przy próbie zapisu dokumentu!"));
  m_tag_wzde = 0;
  zaladuj_strone();
}

// Applies the skin to the group boxes, the sheet rows and the picture pages. Palettes are copied,
// changed and set back so the other colours stay, and autoFillBackground is needed for a widget to
// paint its background from the palette.
void Tatlas_frame::skorka(const kolory_skorki& k) {
  for (QGroupBox* g : {pnl_atlasy, pnl_ramki}) {
    QPalette p = g->palette();
    p.setColor(QPalette::Window, k.skin_select_color);
    p.setColor(QPalette::WindowText, k.skin_select_text_color);
    g->setPalette(p);
    g->setAutoFillBackground(true);
  }
  // Kept in a member because zaladuj_tr makes new rows later and has to colour them the same.
  m_kolor_wierszy = k.skin_color;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    for (int c = 0; c < view->columnCount(); ++c) view->topLevelItem(i)->setBackground(c, m_kolor_wierszy);
  for (QLabel* img : {img_wzde, img_wypis, img_szkic}) {
    // The label fills its scroll area only when the picture is small: the area's viewport too.
    for (QWidget* w : {static_cast<QWidget*>(img), img->parentWidget()}) {
      QPalette p = w->palette();
      p.setColor(QPalette::Base, k.skin_color);
      p.setColor(QPalette::Window, k.skin_color);
      w->setPalette(p);
      w->setAutoFillBackground(true);
    }
  }
}

// Creates the tab and registers it; the result is null when the registry takes no frames or
// refuses this one. The tab is made without a parent, so after a refusal nobody else would free it
// and it is deleted here.
Tatlas_frame* dodaj_ramke_atlasu(rejestr_ramek& ramki, std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij) {
  if (ramki.bez_ramek()) return nullptr;
  auto* f = new Tatlas_frame(ramki);
  f->udostepnij = std::move(udostepnij);
  // Opening a store and closing both go through init, the latter with null, so the tab holds no
  // pointer to a store that is closed.
  if (!ramki.dodaj({.nazwa = "fatlas", .panel = "pnl_atlas", .widget = f, .init = [f](kit::db::store& db) { f->init(&db); },
                    .ustaw_dane = {}, .zamykanie = [f] { f->init(nullptr); },
                    .skorka = [f](const kolory_skorki& k) { f->skorka(k); }})) {
    delete f;
    return nullptr;
  }
  return f;
}

}  // namespace dira
