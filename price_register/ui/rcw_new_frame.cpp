/*
 * Shows price-register transactions as a grid, a map and a report, and runs the commands that
 * fill, save and export them. The rows come from one working file: a command changes it, then
 * zaladuj_rcn rereads it into m_wiersze and rebuilds grid and map. Moving in the grid starts a
 * short timer whose tick builds the report and marks the map; a click on the map goes the other
 * way, by moving the grid. One class serves the register's own file and the open project, told
 * apart by m_zrodlo and m_wariant.
 */
#include "price_register/ui/rcw_new_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QAbstractTableModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/konwersje.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/podklady.h"
#include "model/transformacja.h"
#include "model/geometria_obj.h"
#include "model/dzialki.h"
#include "model/project_model.h"
#include "model/rekordy_rcn.h"
#include "price_register/import_transakcji.h"
#include "price_register/zapis_transakcji.h"
#include "price_register/pobieranie_rcn.h"
#include "price_register/slowniki_rcn.h"
#include "price_register/ui/rcw_new_serwer_dlg.h"
#include "kit/db/rest_https.h"
#include "kit/io/ini.h"
#include "kit/report/ui/preview.h"
#include "price_register/opcje_wpisy.h"
#include "price_register/raport_rcn.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// Later code finds a layer in the scene by these names, so drawing, clicking and marking have to
// share them.
constexpr const char* warstwa_transakcji = "Transakcje";
constexpr const char* warstwa_obrysow = "dz";
constexpr const char* filtr_plikow_rcn = "Pliki RCN|*.rcn";

// A kol says what a cell shows, apart from where it stands, so the forms can order their columns
// differently over one row type. Two values may read the same field: data and data_wyceny both
// show the row's data, cena and wartosc both its cena.
enum class kol { idt, data, rr, rt, sk, sp, vatk, cena, idd, powiat, gmina, obreb, teryt, data_umowy, rp, ud, stawka,
                 cel, podejscie, rodzaj_wartosci, data_stanu, data_wyceny, wartosc };
struct kolumna {
  kol k;
  const char* tytul;
  // Right-aligns the column and no more; whether it sorts as a number is decided by its kol in the
  // model's data().
  bool liczba = false;
};
// The grid's columns of each form in their order; the codes are shown as their words. A 2015
// project's transactions have the agreement's date, right, share and VAT rate where 2021 data
// have the VAT amount.
const std::vector<kolumna> kolumny_2021 = {
    {kol::idt, "Id. transakcji"},      {kol::data, "Data dokumentu"},     {kol::rr, "Rodzaj rynku"},
    {kol::rt, "Rodzaj transakcji"},    {kol::sk, "Strona kupująca"},      {kol::sp, "Strona sprzedająca"},
    {kol::vatk, "Kwota VAT", true},    {kol::cena, "Cena", true},         {kol::idd, "Id. działki"},
    {kol::powiat, "Powiat"},           {kol::gmina, "Gmina"},             {kol::obreb, "Obręb"},
    {kol::teryt, "Id. obr."},
};
const std::vector<kolumna> kolumny_2015 = {
    {kol::idt, "Id. transakcji"},      {kol::data_umowy, "Data zawarcia umowy"}, {kol::rr, "Rodzaj rynku"},
    {kol::rp, "Rodzaj prawa"},         {kol::rt, "Rodzaj transakcji"},    {kol::sk, "Strona kupująca"},
    {kol::sp, "Strona sprzedająca"},   {kol::ud, "Udział"},               {kol::stawka, "Stawka VAT"},
    {kol::cena, "Cena", true},         {kol::idd, "Id. działki"},         {kol::powiat, "Powiat"},
    {kol::gmina, "Gmina"},             {kol::obreb, "Obręb"},             {kol::teryt, "Id. obr."},
};
const std::vector<kolumna> kolumny_wycen = {
    {kol::data_wyceny, "Data wyceny"},         {kol::cel, "Cel wyceny"},
    {kol::podejscie, "Zastosowane podejście"}, {kol::rodzaj_wartosci, "Rodzaj wartości"},
    {kol::data_stanu, "Data stanu nieruchomości"}, {kol::wartosc, "Wartość", true},
};
// The lists are constants of the file, so the model can keep a bare pointer to the one returned.
// The register's own list has no columns of its own and falls to the 2021 ones.
const std::vector<kolumna>& kolumny(wariant_rcn w) {
  return w == wariant_rcn::projekt_2015 ? kolumny_2015 : w == wariant_rcn::wyceny ? kolumny_wycen : kolumny_2021;
}
// ",0.00" as the grid shows amounts: thousands parted, two decimals.
QString kwota(double v) { return QLocale(QLocale::Polish).toString(v, 'f', 2); }

}  // namespace

/// The list's rows as the grid's model: texts made when the grid asks for them, so that a
/// list of 100,000 transactions costs no item per cell.
class model_transakcji : public QAbstractTableModel {
 public:
  // The model keeps a reference to the caller's vector, not a copy. The vector must outlive the
  // model, and after its contents change odswiez has to be called so that the views ask again.
  model_transakcji(const std::vector<wiersz_transakcji>& w, QObject* rodzic) : QAbstractTableModel(rodzic), m_w(w) {}
  void odswiez(wariant_rcn w = wariant_rcn::rejestr) {
    beginResetModel();
    // The column list is switched between the two reset calls because another form may have
    // another number of columns, and a reset makes attached views drop the indexes they hold.
    m_k = &kolumny(w);
    endResetModel();
  }
  int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(m_w.size()); }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(m_k->size()); }
  QVariant headerData(int c, Qt::Orientation o, int rola) const override {
    if (o == Qt::Horizontal && rola == Qt::DisplayRole && c >= 0 && c < columnCount())
      return QString::fromUtf8((*m_k)[static_cast<size_t>(c)].tytul);
    return QAbstractTableModel::headerData(c, o, rola);
  }
  QVariant data(const QModelIndex& i, int rola) const override {
    // Row and column are checked against the list as it is now, so an index past the end of a
    // shorter list gives an empty value.
    if (!i.isValid() || i.row() >= rowCount() || i.column() >= columnCount()) return {};
    const auto& w = m_w[static_cast<size_t>(i.row())];
    const auto& c = (*m_k)[static_cast<size_t>(i.column())];
    // The id does not depend on the column, so callers ask it of column 0 in whatever form is
    // shown.
    if (rola == rola_id) return QVariant::fromValue<qlonglong>(w.id);
    if (rola == Qt::TextAlignmentRole) {
      if (c.k == kol::data || c.k == kol::data_umowy) return int(Qt::AlignCenter);
      if (c.liczba) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    }
    // Sorting has a role of its own because the shown texts would mislead: as texts "1 000,00"
    // comes before "200,00". Dates sort by their day number and amounts as numbers; the other
    // columns sort by the words shown.
    if (rola == rola_sortowania) {
      switch (c.k) {
        case kol::data:
        case kol::data_wyceny: return w.data.days;
        // A missing amount gives an invalid QVariant, not 0. QSortFilterProxyModel puts such rows
        // after the numbers in ascending order, so a row without an amount does not mix with an
        // amount of 0.
        case kol::vatk: return w.vatk.empty() ? QVariant() : QVariant(txt_float(w.vatk));
        case kol::cena:
        case kol::wartosc: return w.cena ? QVariant(*w.cena) : QVariant();
        default: return tekst(w, c.k);
      }
    }
    if (rola == Qt::DisplayRole) return tekst(w, c.k);
    return {};
  }
  static constexpr int rola_id = Qt::UserRole + 1, rola_sortowania = Qt::UserRole + 2;

 private:
  static QString tekst(const wiersz_transakcji& w, kol c) {
    const auto q = [](const std::string& t) { return QString::fromStdString(t); };
    using enum slownik_rcn;
    // Codes go through opis_kodu, and a code missing from its list leaves the cell empty. The
    // dictionary names are in scope unqualified here, so columns of the same name, such as
    // podejscie and rodzaj_wartosci, must be written with kol::.
    switch (c) {
      case kol::idt: return q(w.idt);
      case kol::data:
      // A day number of 0 or less counts as no date and is shown as an empty cell.
      case kol::data_wyceny: return w.data.days > 0 ? q(data_txt(w.data, 2)) : QString();
      case kol::rr: return q(opis_kodu(rodzaj_rynku, w.rr));
      case kol::rt: return q(opis_kodu(rodzaj_transakcji, w.rt));
      case kol::sk: return q(opis_kodu(strona, w.sk));
      case kol::sp: return q(opis_kodu(strona, w.sp));
      case kol::vatk: return w.vatk.empty() ? QString() : kwota(txt_float(w.vatk));
      case kol::cena:
      case kol::wartosc: return w.cena ? kwota(*w.cena) : QString();
      case kol::idd: return q(w.idd);
      case kol::powiat: return q(w.powiat);
      case kol::gmina: return q(w.gmina);
      case kol::obreb: return q(w.obreb);
      case kol::teryt: return q(w.teryt);
      case kol::data_umowy: return q(w.data_umowy);
      case kol::rp: return q(opis_kodu(rodzaj_prawa, w.rp));
      case kol::ud: return q(w.ud);
      case kol::stawka: return q(w.stawka_vat);
      case kol::cel: return q(opis_kodu(cel_wyceny, w.cel));
      case kol::podejscie: return q(opis_kodu(podejscie, w.podejscie));
      case kol::rodzaj_wartosci: return q(opis_kodu(rodzaj_wartosci, w.rodzaj_wartosci));
      case kol::data_stanu: return q(w.data_stanu);
    }
    return {};
  }
  const std::vector<wiersz_transakcji>& m_w;
  // Starts on a real list, so the grid and the proxy can ask for the column count before the first
  // odswiez.
  const std::vector<kolumna>* m_k = &kolumny_2021;
};



// The register's own list: passes on to the constructor below with the working file as its source.
// When polacz is given, it is used in place of the connection made from the user's settings.
Trcw_new_frame::Trcw_new_frame(fs::path dir_user, rozmowa r, QWidget* parent, polaczenie_rcn polacz)
    : Trcw_new_frame(std::move(dir_user), std::move(r), parent, std::move(polacz), zrodlo::plik_roboczy) {}

Trcw_new_frame::Trcw_new_frame(fs::path dir_user, rozmowa r, QWidget* parent, polaczenie_rcn polacz, zrodlo z)
    : QWidget(parent), m_zrodlo(z), m_dir_user(std::move(dir_user)), m_polacz(std::move(polacz)),
      m_rozmowa(std::move(r)) {
  // The two names are those under which panele_rejestru_cen registers the frames.
  setObjectName(z == zrodlo::projekt ? "frcw" : "frcw_new");
  // The widgets must exist before the rest runs, since ustaw_dostepnosc and zaladuj_rcn work on
  // them even when no working file could be taken.
  zbuduj();
  // The project's copy lies apart from the register's own working files, so neither ever
  // takes the other's.
  std::error_code ec;
  if (z == zrodlo::projekt) fs::create_directories(m_dir_user / "rcw_projekt", ec);
  auto p = plik_rcn::zajmij(z == zrodlo::projekt ? m_dir_user / "rcw_projekt" : m_dir_user);
  if (p) {
    m_plik.emplace(std::move(*p));
    // Rows of a project an earlier run had open are none of this one's.
    if (z == zrodlo::projekt) (void)m_plik->wyczysc();
  } else {
    // Without its working file the tab lists nothing and its file commands stay off.
    pokaz_blad(p.error());
  }
  ustaw_dostepnosc();
  // Rows an earlier run left in the register's working file are listed at once; without m_plik the
  // list is empty.
  zaladuj_rcn();
}

Trcw_new_frame::~Trcw_new_frame() = default;

// Builds the widgets in order of need: the model over m_wiersze, the proxy over the model, the
// grid over the proxy, and only then the connections to the grid's selection model. The grid makes
// that selection model when its model is set, so giving it another model later would leave the
// timer and the counter connected to the old one.
void Trcw_new_frame::zbuduj() {
  auto* uklad = new QVBoxLayout(this);
  uklad->setContentsMargins(0, 0, 0, 0);
  uklad->setSpacing(0);

  m_bar = new QToolBar(this);
  m_bar->setObjectName("barm_dzialkiBar1");
  m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_new = m_bar->addAction("Nowe dane", this, &Trcw_new_frame::mnu_newClick);
  m_new->setObjectName("mnu_new");
  auto* menu = new QMenu(this);
  m_open_rcn = menu->addAction("Otwórz plik z bazą danych RCN (.rcn)", this, &Trcw_new_frame::mnu_open_rcnClick);
  m_open_rcn->setObjectName("mnu_open_rcn");
  m_wczytaj = menu->addAction("Importuj dane transakcji z serwera", this, &Trcw_new_frame::mnu_wczytajClick);
  m_wczytaj->setObjectName("mnu_wczytaj");
  m_wczytaj_gml = menu->addAction("Importuj dane transakcji z pliku GML", this, &Trcw_new_frame::mnu_wczytaj_gmlClick);
  m_wczytaj_gml->setObjectName("mnu_wczytaj_gml");
  // The sub-menu as the bar's own action, so that the bar's overflow arrow offers it too.
  menu->setTitle("Wczytaj dane");
  menu->menuAction()->setObjectName("mnu_open");
  m_bar->addAction(menu->menuAction());
  m_open = qobject_cast<QToolButton*>(m_bar->widgetForAction(menu->menuAction()));
  if (m_open) m_open->setPopupMode(QToolButton::InstantPopup);
  m_save = m_bar->addAction("Zapisz dane do pliku .rcn", this, &Trcw_new_frame::mnu_saveClick);
  m_save->setObjectName("mnu_save");
  // removeAction takes the actions off the bar without deleting them, which ustaw_dostepnosc
  // relies on: it sets the state of the same actions in both modes.
  if (m_zrodlo == zrodlo::projekt) {
    // Over the project the list is the project's: no file of its own to fill, open or save.
    for (auto* a : {m_new, menu->menuAction(), m_save}) m_bar->removeAction(a);
    m_transakcje = m_bar->addAction("Transakcje", this, &Trcw_new_frame::mnu_transakcjeClick);
    m_transakcje->setObjectName("mnu_transakcje");
    m_wyceny = m_bar->addAction("Wyceny", this, &Trcw_new_frame::mnu_wycenyClick);
    m_wyceny->setObjectName("mnu_wyceny");
    // The group keeps one of the two lists checked at a time, so wczytaj_z_projektu only has to
    // check the one it loads.
    auto* lista = new QActionGroup(this);
    for (auto* a : {m_transakcje, m_wyceny}) {
      a->setCheckable(true);
      lista->addAction(a);
    }
    m_transakcje->setChecked(true);
    m_bar->addAction("Pokaż na mapie", this, &Trcw_new_frame::mnu_pokazClick)->setObjectName("mnu_pokaz");
  }
  auto* eksport = new QMenu("Eksport zaznaczonych wierszy", this);
  eksport->menuAction()->setObjectName("mnu_exp");
  eksport->addAction("Do pliku tekstowego", this, &Trcw_new_frame::mnu_eks_wielowierszowyClick)
      ->setObjectName("mnu_eks_wielowierszowy");
  eksport->addAction("Do pliku CSV", this, &Trcw_new_frame::mnu_exp_csvClick)->setObjectName("mnu_exp_csv");
  eksport->addAction("Do pliku PDF", this, &Trcw_new_frame::mnu_exp_pdfClick)->setObjectName("mnu_exp_pdf");
  m_bar->addAction(eksport->menuAction());
  if (auto* b = qobject_cast<QToolButton*>(m_bar->widgetForAction(eksport->menuAction())))
    b->setPopupMode(QToolButton::InstantPopup);
  m_bar->addSeparator();
  m_bar->addWidget(new QLabel(" Szukaj: ", m_bar));
  m_szukaj = new QLineEdit(m_bar);
  m_szukaj->setObjectName("szukaj");
  m_szukaj->setPlaceholderText("Szukaj ...");
  m_szukaj->setMaximumWidth(260);
  m_bar->addWidget(m_szukaj);
  m_licznik = new QLabel(m_bar);
  m_licznik->setObjectName("lbl_nawigator");
  m_licznik->setContentsMargins(12, 0, 6, 0);
  m_bar->addWidget(m_licznik);
  uklad->addWidget(m_bar);

  m_model = new model_transakcji(m_wiersze, this);
  m_filtr = new QSortFilterProxyModel(this);
  m_filtr->setSourceModel(m_model);
  // Column -1 makes the proxy look in all columns. It matches the display texts, so typing
  // "wtórny" finds rows whose stored code is "2".
  m_filtr->setFilterKeyColumn(-1);
  m_filtr->setFilterCaseSensitivity(Qt::CaseInsensitive);
  m_filtr->setSortRole(model_transakcji::rola_sortowania);
  // The find box filters 300 ms after the last keystroke.
  m_szukaj_timer = new QTimer(this);
  m_szukaj_timer->setSingleShot(true);
  m_szukaj_timer->setInterval(300);
  connect(m_szukaj, &QLineEdit::textChanged, m_szukaj_timer, qOverload<>(&QTimer::start));
  // The text is taken literally, so a dot or a bracket in an identifier is not read as a pattern.
  connect(m_szukaj_timer, &QTimer::timeout, this, [this] { m_filtr->setFilterFixedString(m_szukaj->text()); });

  auto* podzial = new QSplitter(Qt::Vertical, this);
  podzial->setObjectName("cxSplitter1");
  m_grid = new QTableView(podzial);
  m_grid->setObjectName("grd_baza");
  m_grid->setModel(m_filtr);
  m_grid->setSortingEnabled(true);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_grid->verticalHeader()->setDefaultSectionSize(20);
  m_grid->horizontalHeader()->setStretchLastSection(true);

  auto* pnl_dodi = new QWidget(podzial);
  pnl_dodi->setObjectName("pnl_dodi");
  auto* mapa = new QHBoxLayout(pnl_dodi);
  mapa->setContentsMargins(0, 0, 0, 0);
  auto* bar_mapy = new QToolBar(pnl_dodi);
  bar_mapy->setObjectName("bar_Bar1");
  bar_mapy->setOrientation(Qt::Vertical);
  bar_mapy->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar_mapy->addAction("Pokaż działki/budynki", this, &Trcw_new_frame::mnu_dzClick)->setObjectName("mnu_dz");
  auto* tryby = new QActionGroup(this);
  m_select = bar_mapy->addAction("Wybieranie transakcji", this, &Trcw_new_frame::mnu_selectClick);
  m_select->setObjectName("mnu_select");
  m_drag = bar_mapy->addAction("Przesuwanie mapy", this, &Trcw_new_frame::mnu_dragClick);
  m_drag->setObjectName("mnu_drag");
  for (auto* a : {m_select, m_drag}) {
    a->setCheckable(true);
    tryby->addAction(a);
  }
  // This marks the button only. The viewer's mode is set to match further down, and
  // mnu_selectClick and mnu_dragClick keep the two in step afterwards.
  m_select->setChecked(true);
  bar_mapy->addAction("Powiększ", this, [this] { zoom(2); })->setObjectName("mnu_dodi_zoomin");
  bar_mapy->addAction("Pomniejsz", this, [this] { zoom(0.5); })->setObjectName("mnu_dodi_zoom_out");
  mapa->addWidget(bar_mapy);
  m_gis = new kit::gis::viewer(pnl_dodi);
  m_gis->setObjectName("gis");
  m_gis->set_delayed_update(100);
  m_gis->set_progressive_update(2500);
  // The points are added with their coordinates as stored, so the rows' places must already be in
  // this system; importuj_gml converts a file that names another one before its transactions are
  // stored.
  m_gis->set_coord_system(2180);
  m_gis->set_mode(kit::gis::viewer::mode::select);
  mapa->addWidget(m_gis, 1);
  // Beside the map the report of the focused transaction.
  auto* dol = new QSplitter(Qt::Horizontal, podzial);
  dol->setObjectName("cxSplitter2");
  dol->addWidget(pnl_dodi);
  m_preview = new kit::report::preview(dol);
  m_preview->setObjectName("frxPreview1");
  m_preview->set_export_name("Raport_RCiWN");
  m_preview->add_toolbar_action("RTF")->setObjectName("btn_rtf");
  m_preview->add_toolbar_action("DOCX")->setObjectName("btn_docx");
  // The handlers are attached by object name, so the names given just above and those compared
  // here have to stay equal.
  for (auto* a : m_preview->toolbar()->actions()) {
    if (a->objectName() == "btn_rtf") connect(a, &QAction::triggered, this, &Trcw_new_frame::btn_rtfClick);
    if (a->objectName() == "btn_docx") connect(a, &QAction::triggered, this, &Trcw_new_frame::btn_docxClick);
  }
  dol->addWidget(m_preview);
  dol->setStretchFactor(0, 1);
  dol->setStretchFactor(1, 1);
  // A widget made with the splitter as its parent joins it at once, and adding it again moves it
  // to the end. These two calls therefore settle the order: the grid on top, the map with the
  // report below. The sizes set in ustaw_wysokosc_siatki depend on it.
  podzial->addWidget(m_grid);
  podzial->addWidget(dol);
  m_timer1 = new QTimer(this);
  m_timer1->setObjectName("Timer1");
  m_timer1->setSingleShot(true);
  m_timer1->setInterval(200);
  connect(m_timer1, &QTimer::timeout, this, &Trcw_new_frame::Timer1Timer);
  // Over the project a double click on a transaction shows it on the map.
  if (m_zrodlo == zrodlo::projekt)
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
      if (m_wariant != wariant_rcn::wyceny) mnu_pokazClick();
    });
  // Each change of row starts the 200 ms anew, so rows passed more quickly than that get no report
  // of their own.
  connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, m_timer1, qOverload<>(&QTimer::start));
  // Which row of how many the list shows, as the other lists say it.
  const auto licz = [this] {
    // The row is counted in the proxy, so the text follows the filter and the sort: the third of
    // 12 matching rows reads "3 z 12", and a leading 0 means no current row.
    const QModelIndex i = m_grid->currentIndex();
    m_licznik->setText(QString("%1 z %2").arg(i.isValid() ? i.row() + 1 : 0).arg(m_filtr->rowCount()));
  };
  // The proxy's signals cover reloading, filtering and sorting; the selection's signal covers
  // moves. The direct call below sets the first text, before any signal has come.
  connect(m_filtr, &QAbstractItemModel::modelReset, this, licz);
  connect(m_filtr, &QAbstractItemModel::layoutChanged, this, licz);
  connect(m_filtr, &QAbstractItemModel::rowsInserted, this, licz);
  connect(m_filtr, &QAbstractItemModel::rowsRemoved, this, licz);
  connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, licz);
  licz();
  podzial->setStretchFactor(0, 1);
  podzial->setStretchFactor(1, 1);
  uklad->addWidget(podzial, 1);

  // A click in select mode chooses the transaction under the mouse.
  connect(m_gis, &kit::gis::viewer::mouse_up, this, [this](QMouseEvent* e, kit::gis::point p) {
    if (e->button() == Qt::LeftButton && m_gis->current_mode() == kit::gis::viewer::mode::select)
      wybierz_na_mapie(p.x, p.y);
  });
  connect(m_gis, &kit::gis::viewer::wheel, this, [this](QWheelEvent* e, kit::gis::point) {
    if (m_gis->scene().is_empty()) return;
    // The factors undo each other, 2.5 * 0.4 = 1, so one step in and one step out return to the
    // same scale.
    m_gis->zoom_by(e->angleDelta().y() > 0 ? 2.5 : 0.4, e->position());
    e->accept();
  });
}

void Trcw_new_frame::ustaw_dostepnosc() {
  // Over a project the file commands stay off even though m_plik exists, because that file is a
  // copy which wczytaj_z_projektu clears and refills.
  const bool jest = m_plik.has_value() && m_zrodlo == zrodlo::plik_roboczy;
  for (auto* a : {m_new, m_open_rcn, m_wczytaj, m_wczytaj_gml, m_save}) a->setEnabled(jest);
}

void Trcw_new_frame::pokaz_blad(const kit::error& e) {
  // Members of m_rozmowa may be unset, so they are tested before a call here and in the commands
  // below.
  if (m_rozmowa.informacja) m_rozmowa.informacja(QString::fromStdString(e.text));
}

void Trcw_new_frame::mnu_newClick() {
  if (!m_plik) return;
  // Without a way to ask, the answer counts as no and nothing is deleted.
  if (!m_rozmowa.pytanie || !m_rozmowa.pytanie("Na pewno chcesz usunąć dane?")) return;
  if (auto w = m_plik->wyczysc(); !w) pokaz_blad(w.error());
  // Reloaded after an error too, so the list shows what the file really holds.
  zaladuj_rcn();
}

// Makes a signed-in client from the user's settings, or returns the reason as an error. The steps
// run in order (settings, connection and time, sign-in) and the first failure ends the attempt.
// The frame keeps nothing of it: the caller owns the connection.
kit::result<std::unique_ptr<kit::db::rest_client>> Trcw_new_frame::polacz_z_ustawien() const {
  const auto u = czytaj_ustawienia_serwera_rcn(m_dir_user / "opcje.ini", m_dir_user / "sejf.key");
  kit::db::https_options o;
  o.host = u.serwer;
  o.port = u.port;
  o.root = "rcn";
  o.ca_file = u.ca;
  // No account or server is assumed: an office sets its own.
  if (o.host.empty() || u.login.empty())
    return std::unexpected(kit::error{"Brak ustawień serwera rejestru cen (opcje.ini, sekcja RCN: serwer, login, haslo).", 0});
  auto k = kit::db::make_https(o);
  if (!k || !k->time_sync()) return std::unexpected(kit::error{"Nie mogę połączyć się z serwerem!", 0});
  if (!k->sign_in(u.login, u.haslo)) return std::unexpected(kit::error{msg_blad_logowania_rcn, 0});
  return k;
}

void Trcw_new_frame::mnu_wczytajClick() {
  if (!m_plik) return;
  // The connection is made when OK counts the choice, and serves the download after it.
  std::unique_ptr<kit::db::rest_client> serwer;
  // policz and powiaty share serwer by reference: whichever the dialog calls first connects, and
  // the other reuses the connection. A failed attempt leaves serwer null, so the next call tries
  // again. serwer must be declared before dlg, which is given both functions.
  const auto policz = [&](const filtr_rcn& f) -> kit::result<int64_t> {
    if (!serwer) {
      auto k = m_polacz ? m_polacz() : polacz_z_ustawien();
      if (!k) return std::unexpected(k.error());
      serwer = std::move(*k);
    }
    return liczba_na_serwerze(*serwer, f);
  };
  const auto powiaty = [&]() -> kit::result<std::vector<powiat_rcn>> {
    if (!serwer) {
      auto k = m_polacz ? m_polacz() : polacz_z_ustawien();
      if (!k) return std::unexpected(k.error());
      serwer = std::move(*k);
    }
    return powiaty_z_serwera(*serwer);
  };
  Trcw_new_serwer_dlg dlg(m_dir_user / "opcje.ini", policz, m_rozmowa, this, powiaty,
                          std::filesystem::path(dir_common) / "teryt.dat");
  // wykonaj, when set, runs the dialog in place of exec. Either way the answer is read from
  // dlg.ok, so a wykonaj has to leave it there.
  if (m_rozmowa.wykonaj) m_rozmowa.wykonaj(dlg);
  else dlg.ok = dlg.exec() == QDialog::Accepted && dlg.ok;
  // An accepted choice without a connection cannot be downloaded, so both are required.
  if (!dlg.ok || !serwer) return;
  // A range of 0 to 0 makes the bar show plain activity; the first call of the progress function
  // brings the total and sets the real maximum.
  QProgressDialog p("Pobieranie transakcji ...", "Przerwij", 0, 0, this);
  p.setWindowModality(Qt::WindowModal);
  p.setMinimumDuration(500);
  // The window answers between pages, and a stop keeps the pages that came.
  const auto w = pobierz_transakcje(*serwer, dlg.filtr(), m_plik->baza(), [&p](int64_t a, int64_t b) {
    p.setMaximum(static_cast<int>(b));
    p.setValue(static_cast<int>(a));
    QCoreApplication::processEvents();
    return !p.wasCanceled();
  });
  p.close();
  if (!w) pokaz_blad(w.error());
  else if (m_rozmowa.toast)
    m_rozmowa.toast("Pobrano transakcji: " + QString::number(w->pobrane) + ", nowych: " + QString::number(w->dodane));
  // Reached after an error or a stop as well, so transactions stored before it appear in the list.
  zaladuj_rcn();
}

void Trcw_new_frame::mnu_open_rcnClick() {
  if (!m_plik || !m_rozmowa.plik_odczytu) return;
  const QString plik = m_rozmowa.plik_odczytu(filtr_plikow_rcn, ".rcn");
  if (plik.isEmpty()) return;
  {
    klepsydra k;
    // When the copy cannot be read the function returns before zaladuj_rcn, and the list on the
    // screen stays as it was.
    if (auto w = m_plik->wczytaj_kopie(plik.toStdString()); !w) {
      pokaz_blad(w.error());
      return;
    }
  }
  zaladuj_rcn();
}

void Trcw_new_frame::mnu_saveClick() {
  if (!m_plik || !m_rozmowa.plik_zapisu) return;
  const QString plik = m_rozmowa.plik_zapisu(filtr_plikow_rcn, ".rcn");
  if (plik.isEmpty()) return;
  m_ostatni_zapis = plik;
  klepsydra k;
  if (auto w = m_plik->zapisz_kopie(plik.toStdString()); !w) pokaz_blad(w.error());
}

void Trcw_new_frame::mnu_wczytaj_gmlClick() {
  if (!m_plik || !m_rozmowa.plik_odczytu || !czytaj_gml) return;
  const QString wybrany = m_rozmowa.plik_odczytu("Pliki GML|*.gml", "gml");
  if (wybrany.isEmpty()) return;
  importuj_gml(wybrany.toStdString());
}

// Imports in two steps: czytaj_gml turns the file into a temporary project, then
// importuj_transakcje takes that project's transactions into the working file. True means that no
// step reported an error, also when no transaction was added. Once reading has begun the list is
// reloaded whatever the result.
bool Trcw_new_frame::importuj_gml(const fs::path& gml) {
  if (!m_plik || !czytaj_gml) return false;
  if (!fs::exists(gml)) {
    if (m_rozmowa.toast) m_rozmowa.toast("BRAK pliku: " + QString::fromStdString(gml.filename().string()));
    return false;
  }
  std::string blad;
  int64_t dodane = 0;
  {
    klepsydra k;
    // The file is read into a project of the tab's own, beside the working file, and let go
    // once its transactions are in: the open project is not touched.
    const fs::path folder = m_dir_user / "tmp";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string nazwa = "rcn_import";
    // The name is fixed, so a file left by an interrupted import is removed first; otherwise the
    // new import could meet old data.
    fs::remove(folder / (nazwa + ".kk5"), ec);
    const auto w = czytaj_gml(gml, folder, nazwa);
    if (!w.ok) {
      blad = w.komunikat;
    } else if (auto p = kit::db::store::open(folder / (nazwa + ".kk5"), model_projektu()); !p) {
      blad = p.error().text;
    } else {
      // The register's places come in PL-1992, whatever system the file has.
      if (!w.epsg.empty() && w.epsg != "2180") rcn_na_1992(**p, w.epsg);
      // The context is made by hand from the temporary project and the schema the reader reported,
      // because session() describes the open project. The conversion above has to come before the
      // transactions are taken over from that project.
      kontekst kx;
      kx.Database = p->get();
      kx.schemat = w.schemat;
      const auto n = importuj_transakcje(kx, m_plik->baza());
      if (n) dodane = *n;
      else blad = n.error().text;
    }
    // The store opened above goes out of scope with the if chain, so its file is no longer held
    // when it is removed; Windows refuses to delete an open one.
    fs::remove(folder / (nazwa + ".kk5"), ec);
  }
  if (!blad.empty()) pokaz_blad({blad, 1});
  else if (m_rozmowa.toast) m_rozmowa.toast("Dodano transakcji: " + QString::number(dodane));
  zaladuj_rcn();
  return blad.empty();
}

void Trcw_new_frame::mnu_selectClick() {
  // Checked here as well, so that a call from code, not only a click, keeps the button in step
  // with the viewer.
  m_select->setChecked(true);
  m_gis->set_mode(kit::gis::viewer::mode::select);
}

void Trcw_new_frame::mnu_dragClick() {
  m_drag->setChecked(true);
  m_gis->set_mode(kit::gis::viewer::mode::drag);
}

void Trcw_new_frame::zoom(double wspolczynnik) { m_gis->set_zoom(m_gis->zoom() * wspolczynnik); }

// The one way from the working file to the screen, called after commands that may have changed the
// file. When the file cannot be read the list is left empty, and the grid and the map are then
// rebuilt empty too.
void Trcw_new_frame::zaladuj_rcn() {
  // On the UI thread from start to end: no second load can start while one runs, and nothing
  // reads the list half filled.
  klepsydra k;
  m_wiersze.clear();
  if (m_plik) {
    auto l = lista_transakcji(m_plik->baza());
    if (l) m_wiersze = std::move(*l);
    else if (m_rozmowa.toast) m_rozmowa.toast(QString::fromStdString(l.error().text));
  }
  wypelnij_siatke();
  wypelnij_mape();
}

void Trcw_new_frame::wypelnij_siatke() {
  // Turning sorting on makes the view sort at once by the header's current column. The sort by
  // column -1 that follows undoes this and returns the rows to the order of m_wiersze, so a reload
  // does not keep the user's earlier sort.
  m_grid->setSortingEnabled(false);
  m_model->odswiez(m_wariant);
  m_grid->setSortingEnabled(true);
  m_grid->sortByColumn(-1, Qt::AscendingOrder);
  // The widths from the first rows: measuring every row of a long list costs seconds.
  m_grid->horizontalHeader()->setResizeContentsPrecision(200);
  m_grid->resizeColumnsToContents();
  // Making the first row current also starts the timer, which is how the first report after a load
  // gets built.
  if (m_filtr->rowCount() > 0) m_grid->setCurrentIndex(m_filtr->index(0, 0));
}

void Trcw_new_frame::wypelnij_mape() {
  auto& mapa = m_gis->scene();
  // Each lock needs its unlock on the way out: Timer1Timer puts its work off for as long as the
  // map says it is locked.
  m_gis->lock();
  mapa.remove(QString::fromUtf8(warstwa_transakcji));
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->name = QString::fromUtf8(warstwa_transakcji);
  l->add_field("id_obj", kit::gis::field_type::number, 10);
  auto& m = l->params().at(0).marker;
  m.style.set_text("STOCK:CIRCLE");
  m.color.set_text("ARGB:FF800080");
  m.outline_color.set_text("ARGB:FF800080");
  m.size.set_text("SIZE:8 px");
  bool puste = true;
  // A row without a place stays in the grid but gets no point. If no row has one, puste stays true
  // and the view is left where it was.
  for (const auto& w : m_wiersze) {
    if (!w.ma_polozenie()) continue;
    puste = false;
    auto* s = l->create_shape(kit::gis::shape_type::point);
    s->add_part();
    // The geodetic X is the northing: the map's Y.
    s->add_point({w.y, w.x});
    // id_obj ties the point to its row: wybierz_na_mapie and zaznacz_na_mapie compare it with the
    // row's id.
    s->set_field("id_obj", kit::value{w.id});
  }
  mapa.add(std::move(l));
  m_gis->unlock();
  // dopasuj_mape clears m_dopasuj_mape, so the flag for a hidden map has to be set after this
  // call, not before it.
  if (!puste) dopasuj_mape();
  // A map not yet shown has no size of its own: it is fitted again when it gets one.
  m_dopasuj_mape = !puste && !m_gis->isVisible();
  m_gis->invalidate_whole_map();
}

void Trcw_new_frame::dopasuj_mape() {
  m_dopasuj_mape = false;
  auto* punkty = m_gis->scene().get(QString::fromUtf8(warstwa_transakcji));
  if (!punkty || punkty->projected_bounds().empty()) return;
  // The points' own extent: the background's would be the whole world.
  m_gis->set_visible_extent(punkty->projected_bounds());
  // A margin, so that points on the edge of the whole are not cut by the frame.
  m_gis->set_zoom(m_gis->zoom() * 0.7);
  m_gis->invalidate_whole_map();
}

// Replaces the background layer, so it may be called again with other addresses. The result says
// whether warstwa_osm gave a layer; without one the transactions are still shown on the map.
bool Trcw_new_frame::init_dodi(const std::vector<std::string>& adresy, QString* blad) {
  auto& mapa = m_gis->scene();
  m_gis->lock();
  mapa.remove(nazwa_osm_web);
  auto l = warstwa_osm(adresy, m_dir_user / "tile_cache", blad);
  const bool jest = l != nullptr;
  if (l) {
    // The bare pointer is taken before add moves ownership to the scene, because l is empty
    // afterwards and the layer's order still has to be set.
    auto* podklad = l.get();
    mapa.add(std::move(l));
    mapa.set_z_order(podklad, 99999);
  }
  auto* punkty = mapa.get(QString::fromUtf8(warstwa_transakcji));
  // The fixed centre serves a map without points. With points present it would undo the fit made
  // by dopasuj_mape.
  if (!punkty || punkty->projected_bounds().empty()) m_gis->center_on({512200, 469880});
  m_gis->unlock();
  m_gis->invalidate_whole_map();
  return jest;
}

int Trcw_new_frame::wysokosc_siatki(int wysokosc_stron) const {
  const int h = kit::io::ini_file::load(m_dir_user / "opcje.ini").read_int("Split", "rcw", 0);
  // A stored height is used only if it leaves at least 100 pixels to each part. On a page 800 high
  // a stored 300 is kept, while 750, or the 0 of a missing key, gives 400.
  return h < 100 || h > wysokosc_stron - 100 ? wysokosc_stron / 2 : h;
}

void Trcw_new_frame::ustaw_wysokosc_siatki(int wysokosc_stron) {
  auto* podzial = findChild<QSplitter*>("cxSplitter1");
  if (!podzial) return;
  const int h = wysokosc_siatki(wysokosc_stron);
  // The splitter's own height first: sizes that do not add up to it are scaled.
  if (layout()) layout()->activate();
  // The lower part gets what remains: with a splitter 800 high, a grid of 300 and a handle of 5,
  // it is 495. max keeps the size from going negative when the splitter is lower than h.
  podzial->setSizes({h, std::max(0, podzial->height() - h - podzial->handleWidth())});
}

// Only stores the addresses; showEvent makes the background, so a tab that is not opened asks for
// none.
void Trcw_new_frame::init_dodi_przy_pokazaniu(std::vector<std::string> adresy) { m_adresy_dodi = std::move(adresy); }

void Trcw_new_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // std::exchange empties m_adresy_dodi while reading it, so the background is made at the first
  // showing and not at later ones.
  if (auto a = std::exchange(m_adresy_dodi, std::nullopt)) init_dodi(*a);
  // A list read while the tab was hidden is fitted once the layout has given the map its size.
  QTimer::singleShot(0, this, [this] {
    if (m_dopasuj_mape) dopasuj_mape();
  });
  // Later showings leave both splitters where the user has put them.
  if (m_wysokosc_ustawiona) return;
  m_wysokosc_ustawiona = true;
  ustaw_wysokosc_siatki(height());
  // The map and the report share the lower half alike: the report's page would take it all.
  if (auto* dol = findChild<QSplitter*>("cxSplitter2")) dol->setSizes({width() / 2, width() / 2});
}

// The row number counts in the sorted and filtered proxy, not in m_wiersze, so callers find the
// row by the id returned here. -1 means that there is no current row.
int64_t Trcw_new_frame::biezacy_id() const {
  const auto i = m_grid->currentIndex();
  if (!i.isValid()) return -1;
  return m_filtr->index(i.row(), 0).data(model_transakcji::rola_id).toLongLong();
}

// Adds the outlines named in the current row's attributes to the map, asking the server for each
// one the layer does not hold yet. Outlines drawn for other transactions stay.
void Trcw_new_frame::mnu_dzClick() {
  const auto id = biezacy_id();
  const auto it = std::find_if(m_wiersze.begin(), m_wiersze.end(), [id](const wiersz_transakcji& w) { return w.id == id; });
  if (it == m_wiersze.end()) {
    if (m_rozmowa.toast) m_rozmowa.toast("Brak danych!");
    return;
  }
  const auto attr = m_plik ? m_plik->baza().one_field_value("ObjRCN", "Attr", "ID=?", {id}) : std::nullopt;
  const auto idd = identyfikatory_obrysow(attr ? kit::to_text(*attr) : std::string());
  if (idd.empty()) {
    if (m_rozmowa.toast) m_rozmowa.toast("Brak danych!");
    return;
  }
  // Connecting comes after the checks, so a row with nothing to draw costs no sign-in.
  auto k = m_polacz ? m_polacz() : polacz_z_ustawien();
  if (!k) {
    pokaz_blad(k.error());
    return;
  }
  klepsydra kl;
  auto& mapa = m_gis->scene();
  auto* l = dynamic_cast<kit::gis::vector_layer*>(mapa.get(QString::fromUtf8(warstwa_obrysow)));
  m_gis->lock();
  if (!l) {
    auto n = std::make_unique<kit::gis::vector_layer>();
    n->name = QString::fromUtf8(warstwa_obrysow);
    n->add_field("id_obj", kit::gis::field_type::number, 10);
    n->add_field("e", kit::gis::field_type::text, 50);
    auto& a = n->params().at(0).area;
    a.outline_color.set_text("ARGB:FF000000");
    a.outline_width.set_text("SIZE:30 twips");
    a.pattern.set_text("STOCK:TRANSPARENT");
    l = static_cast<kit::gis::vector_layer*>(mapa.add(std::move(n)));
  }
  // An outline shown before is not drawn a second time over itself.
  std::set<std::string> sa;
  // Field "e" holds the identifier an outline was fetched by. Newly drawn ones join the set too,
  // so an identifier listed twice is drawn once.
  l->for_each([&](const kit::gis::shape& s) { sa.insert(kit::to_text(s.get_field("e"))); });
  std::string blad;
  for (const auto& i : idd) {
    if (sa.contains(i)) continue;
    const auto o = obrys_z_serwera(**k, i);
    // A server error ends the loop, but the outlines drawn so far stay, and the message waits
    // until the map is unlocked. An identifier for which the server has no outline is passed over.
    if (!o) {
      blad = o.error().text;
      break;
    }
    if (!*o) continue;
    const auto ksztalt = obj_to_shp((*o)->x, (*o)->y);
    if (!ksztalt) continue;
    auto* s = l->add_shape(*ksztalt, false);
    s->set_field("id_obj", kit::value{id});
    s->set_field("e", kit::value{i});
    sa.insert(i);
  }
  m_gis->unlock();
  m_gis->invalidate_whole_map();
  if (!blad.empty()) pokaz_blad({blad, 0});
}

// Chooses a shape within 5 pixels of the click, marks it and moves the grid to its row. False
// means nothing was hit. True means a shape was marked, even when the filter hides its row and the
// grid stays where it was.
bool Trcw_new_frame::wybierz_na_mapie(double x_mapy, double y_mapy) {
  struct traf {
    kit::gis::vector_layer* l;
    kit::gis::shape* s;
    double priorytet;
  };
  std::vector<traf> trafienia;
  const double tol = m_gis->pixels_to_units(5);
  const kit::gis::extent kwadrat{x_mapy - tol, y_mapy - tol, x_mapy + tol, y_mapy + tol};
  for (const char* nazwa : {warstwa_transakcji, warstwa_obrysow}) {
    auto* l = dynamic_cast<kit::gis::vector_layer*>(m_gis->scene().get(QString::fromUtf8(nazwa)));
    if (!l) continue;
    kit::gis::shape_query q;
    q.box = kwadrat;
    for (auto* s : l->query(q)) {
      const bool punkt = s->type() == kit::gis::shape_type::point || s->type() == kit::gis::shape_type::multipoint;
      // A point of the geodetic X (northing) and Y (easting) lying in the outline.
      if (!punkt && !pkt_w_shp(TPoint_d{y_mapy, x_mapy}, *s)) continue;
      // Points come before outlines, and smaller outlines before larger ones: areas of 500 and
      // 2000 give 1e12 - 500 and 1e12 - 2000, so the 500 is first. A building inside a parcel can
      // thus be reached before the parcel.
      trafienia.push_back({l, s, punkt ? 1e15 : 1e12 - s->area()});
    }
  }
  if (trafienia.empty()) return false;
  // A stable sort keeps hits of equal priority in the order found, so that repeated clicks step
  // through them in one order.
  std::stable_sort(trafienia.begin(), trafienia.end(), [](const traf& a, const traf& b) { return a.priorytet > b.priorytet; });
  // A click on the same place again moves on to the next shape there.
  size_t k = 0;
  // With three hits and the second (index 1) chosen last time, k becomes 2; after the third it
  // wraps to 0. When the last choice is not among the hits, k stays 0 and the first one is taken.
  for (size_t i = 0; i < trafienia.size(); ++i)
    if (trafienia[i].l->name == m_wybor_warstwa && trafienia[i].s->uid() == m_wybor_uid) k = (i + 1) % trafienia.size();
  const auto& t = trafienia[k];
  // Marks are cleared in both layers, so that a shape marked earlier in the other one does not
  // stay marked beside the new choice.
  for (const char* nazwa : {warstwa_transakcji, warstwa_obrysow})
    if (auto* l = dynamic_cast<kit::gis::vector_layer*>(m_gis->scene().get(QString::fromUtf8(nazwa))))
      l->for_each([](const kit::gis::shape& s) { const_cast<kit::gis::shape&>(s).set_selected(false); });
  t.s->set_selected(true);
  m_gis->invalidate_selection();
  m_wybor_warstwa = t.l->name;
  m_wybor_uid = t.s->uid();
  const auto v = t.s->get_field("id_obj");
  // The field may come back as an integer or as a floating number, which is rounded; any other
  // type leaves -1.
  qlonglong szukany = -1;
  if (const auto* i = std::get_if<int64_t>(&v)) szukany = *i;
  else if (const auto* d = std::get_if<double>(&v)) szukany = std::llround(*d);
  m_wybor_opis = t.l->name == QString::fromUtf8(warstwa_obrysow) ? QString::fromStdString(kit::to_text(t.s->get_field("e")))
                                                                  : QString::number(szukany);
  for (int r = 0; r < m_filtr->rowCount(); ++r)
    if (m_filtr->index(r, 0).data(model_transakcji::rola_id).toLongLong() == szukany) {
      // The map stays where the surveyor clicked.
      m_centruj_dodi = false;
      // The flag has to be down before this call, because the call starts the timer whose tick
      // reads the flag in zaznacz_na_mapie and then puts it up again.
      m_grid->setCurrentIndex(m_filtr->index(r, 0));
      m_grid->scrollTo(m_filtr->index(r, 0));
      break;
    }
  return true;
}

// Lets go of the working file. Commands that test m_plik do nothing from here on.
void Trcw_new_frame::close_frame() { m_plik.reset(); }

// The pointer is kept without ownership, so nullptr must be passed in before the store goes away.
// That call also empties the list: wczytaj_z_projektu clears the working file and finds no project
// to read.
void Trcw_new_frame::init_projektu(kit::db::store* projekt) {
  m_projekt = projekt;
  mnu_transakcjeClick();
}

void Trcw_new_frame::mnu_transakcjeClick() { wczytaj_z_projektu(false); }

void Trcw_new_frame::mnu_wycenyClick() { wczytaj_z_projektu(true); }

// Refills the working file from the open project and shows it. Clearing comes first, so that
// transactions and valuations do not end up in one list when the user switches between them.
void Trcw_new_frame::wczytaj_z_projektu(bool wyceny) {
  if (!m_plik || m_zrodlo != zrodlo::projekt) return;
  (wyceny ? m_wyceny : m_transakcje)->setChecked(true);
  {
    klepsydra k;
    // The report of the list before goes with it.
    m_timer1->stop();
    if (auto w = m_plik->wyczysc(); !w) pokaz_blad(w.error());
    // The project's schema as the session read it at the opening: 2015 or 2021 names alike.
    kontekst kx = session();
    // kx is a copy: the database is changed for this import only, and the session keeps its own.
    kx.Database = m_projekt;
    // Set even without a project and before zaladuj_rcn, because wypelnij_siatke takes the grid's
    // columns from it.
    m_wariant = wyceny                         ? wariant_rcn::wyceny
                : rcn_forma_2015(kodek(kx)) ? wariant_rcn::projekt_2015
                                            : wariant_rcn::projekt_2021;
    if (m_projekt) {
      // Valuations are first collected and then stored in two separate steps; transactions go
      // through importuj_transakcje, which the GML import uses as well.
      if (wyceny) {
        auto r = wyceny_projektu(kx, m_plik->baza());
        if (!r) pokaz_blad(r.error());
        else if (auto n = zapisz_transakcje(m_plik->baza(), *r); !n) pokaz_blad(n.error());
      } else if (auto n = importuj_transakcje(kx, m_plik->baza(), {}, true); !n) {
        pokaz_blad(n.error());
      }
    }
  }
  zaladuj_rcn();
}

// Looks for the current transaction's parcels in the open project first and turns to the parcel
// service only when none of them could be shown.
void Trcw_new_frame::mnu_pokazClick() {
  if (!m_plik) return;
  const auto id = biezacy_id();
  if (id < 0) return;
  auto t = czytaj_transakcje(m_plik->baza(), id);
  if (!t || t->id == 0) return;
  // Every property's parcels, in order; only identifiers long enough to name a parcel.
  szczegoly_rcn s;
  // zaladuj_dzialki reads the property tn stands on, so the loop below calls it again after each
  // step in tn.
  zaladuj_nieruchomosci(s, t->attr);
  std::vector<std::string> idd;
  if (s.tn.active())
    for (bool ok = s.tn.first(); ok && !s.tn.eof(); ok = s.tn.next()) {
      zaladuj_dzialki(s);
      for (bool d = s.td.first(); d && !s.td.eof(); d = s.td.next())
        if (const auto v = s.td.as_text("idd"); v.size() > 10 && std::find(idd.begin(), idd.end(), v) == idd.end())
          idd.push_back(v);
    }
  if (idd.empty()) return;
  if (m_projekt) {
    kontekst kx = session();
    kx.Database = m_projekt;
    // The first parcel that the project knows and the map can show ends the command. One that is
    // known but cannot be shown lets the next be tried.
    for (const auto& i : idd)
      if (const int o = dz_id_z_idd(kx, i); o > 0 && pokaz_na_mapie && pokaz_na_mapie(o)) return;
  }
  // The service is asked only after a yes. Its function returns -1 when it stored nothing, so the
  // map is called for a positive id only.
  if (!m_rozmowa.pytanie || !m_rozmowa.pytanie(msg_pytanie_uldk_rcn) || !pobierz_z_uldk) return;
  if (const auto o = pobierz_z_uldk(idd); o > 0 && pokaz_na_mapie) pokaz_na_mapie(o);
}

void Trcw_new_frame::Timer1Timer() {
  // The map busy drawing: another try when the next tick comes.
  if (m_gis->locked()) {
    m_timer1->start();
    return;
  }
  const auto id = biezacy_id();
  m_preview->lock();
  // The preview is given a pointer to m_raport, so it is detached before the report is cleared and
  // refilled, and gets the pointer again at the end.
  m_preview->show_document(nullptr);
  m_raport.clear();
  // The row is looked up by id at the time of the tick. Without a current row the id is -1, and
  // the preview is left with the cleared report.
  const auto it = std::find_if(m_wiersze.begin(), m_wiersze.end(), [id](const wiersz_transakcji& w) { return w.id == id; });
  if (m_plik && it != m_wiersze.end()) {
    const auto* sz = szablon();
    auto t = czytaj_transakcje(m_plik->baza(), id);
    // A missing template costs the report only; the transaction's point is still marked on the
    // map.
    if (t && sz) {
      klepsydra k;
      przygotuj_raport_rcn(*t, m_szczegoly, *sz, m_raport, false, ustawienia_raportu());
    }
    zaznacz_na_mapie(*it);
  }
  m_preview->show_document(&m_raport);
  m_preview->unlock();
  // Up again for the next change of row, whether or not this tick came from a click on the map.
  m_centruj_dodi = true;
}

void Trcw_new_frame::zaznacz_na_mapie(const wiersz_transakcji& w) {
  // After a click on the map the chosen shape is already marked and the view must not move, so
  // there is nothing to do here.
  if (!w.ma_polozenie() || !m_centruj_dodi) return;
  auto* l = dynamic_cast<kit::gis::vector_layer*>(m_gis->scene().get(QString::fromUtf8(warstwa_transakcji)));
  if (!l) return;
  kit::gis::shape_query q;
  // The box only narrows the search. Several transactions may share one place, so the id decides
  // which point is marked. The geodetic y goes first, as it did when the points were added.
  q.box = kit::gis::extent{w.y - 0.1, w.x - 0.1, w.y + 0.1, w.x + 0.1};
  l->for_each([](const kit::gis::shape& s) { const_cast<kit::gis::shape&>(s).set_selected(false); });
  for (auto* s : l->query(q)) {
    const auto v = s->get_field("id_obj");
    const auto* i = std::get_if<int64_t>(&v);
    const auto* d = std::get_if<double>(&v);
    if ((i && *i == w.id) || (d && std::llround(*d) == w.id)) {
      s->set_selected(true);
      break;
    }
  }
  m_gis->invalidate_selection();
  // The geodetic X is the northing: the map's Y.
  m_gis->center_on({w.y, w.x});
}

std::string Trcw_new_frame::opcja(const wpis_opcji<std::string_view>& o) const {
  // The register's settings are the user's own, kept beside its other keys in opcje.ini.
  return kit::io::ini_file::load(m_dir_user / "opcje.ini").read("Opc", o.nazwa, o.domyslna);
}

std::vector<int64_t> Trcw_new_frame::zaznaczone_id() const {
  auto wiersze = m_grid->selectionModel()->selectedRows();
  // selectedRows promises no order, so the rows are sorted by their place in the grid: an export
  // follows the order seen on the screen, whatever order they were picked in.
  std::sort(wiersze.begin(), wiersze.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<int64_t> out;
  for (const auto& i : wiersze) out.push_back(i.data(model_transakcji::rola_id).toLongLong());
  return out;
}

ustawienia_eksportu_rcn Trcw_new_frame::ustawienia_eksportu() const {
  ustawienia_eksportu_rcn u;
  u.metry = session().opcje_usera.metry;
  // toLatin1 gives 0 for a character outside Latin-1, such as the Arabic decimal separator; the
  // comma then stands in, so that the export has a usable sign.
  u.przecinek = QLocale().decimalPoint().at(0).toLatin1();
  if (u.przecinek == 0) u.przecinek = ',';
  u.adres_geoportalu = opcja(opc::rcn_adres_geoportalu);
  u.adres_miejsca = opcja(opc::rcn_adres_miejsca);
  u.wariant = m_wariant;
  return u;
}

ustawienia_raportu_rcn Trcw_new_frame::ustawienia_raportu() const {
  ustawienia_raportu_rcn u;
  u.metry = session().opcje_usera.metry;
  u.adres_stopki = opcja(opc::rcn_adres_stopki);
  u.wariant = m_wariant;
  return u;
}

void Trcw_new_frame::mnu_eks_wielowierszowyClick() { eksport(rodzaj_eksportu::txt); }
void Trcw_new_frame::mnu_exp_csvClick() { eksport(rodzaj_eksportu::csv); }
void Trcw_new_frame::mnu_exp_pdfClick() { eksport(rodzaj_eksportu::pdf); }

void Trcw_new_frame::btn_rtfClick() { zapisz_raport_office(kit::report::office_format::rtf); }

void Trcw_new_frame::btn_docxClick() { zapisz_raport_office(kit::report::office_format::docx); }

void Trcw_new_frame::zapisz_raport_office(kit::report::office_format f) {
  // A report without pages, as after a tick with no current row, is not offered for saving.
  if (m_raport.page_count() == 0 || !m_rozmowa.plik_zapisu) return;
  const bool rtf = f == kit::report::office_format::rtf;
  const QString plik = m_rozmowa.plik_zapisu(rtf ? "Pliki RTF|*.rtf" : "Pliki DOCX|*.docx", rtf ? ".rtf" : ".docx");
  if (plik.isEmpty()) return;
  bool ok = false;
  {
    klepsydra k;
    ok = kit::report::export_office(m_raport, plik.toStdString(), f);
  }
  if (!ok) {
    if (m_rozmowa.informacja)
      m_rozmowa.informacja("Nie można zapisać pliku " + QFileInfo(plik).fileName() + ".");
    return;
  }
  if (m_rozmowa.toast) m_rozmowa.toast("Eksport zakończony.");
}

const kit::report::report_template* Trcw_new_frame::szablon() {
  // One template is cached, for the form it was loaded for. The pointer returned leads into
  // m_szablon and holds until a call made after the form has changed, so callers use it at once
  // and do not store it.
  if (m_szablon && m_szablon_wariant != m_wariant) m_szablon.reset();
  if (!m_szablon) {
    auto t = kit::report::report_template::load(szablon_raportu_rcn(dir_dane, m_wariant));
    if (!t) {
      // Told once: the list goes on without its report.
      if (!std::exchange(m_szablon_brak, true)) pokaz_blad(t.error());
      return nullptr;
    }
    m_szablon = std::move(*t);
    m_szablon_wariant = m_wariant;
  }
  return &*m_szablon;
}

// Writes the selected rows to a file the user names. An empty selection is told to the user; a
// cancelled file choice ends the command without a word.
void Trcw_new_frame::eksport(rodzaj_eksportu r) {
  if (!m_plik) return;
  const auto ids = zaznaczone_id();
  if (ids.empty()) {
    if (m_rozmowa.informacja) m_rozmowa.informacja(msg_brak_zaznaczonych_rcn);
    return;
  }
  if (!m_rozmowa.plik_zapisu) return;
  struct opis {
    const char* filtr;
    const char* rozszerzenie;
  };
  static const opis opisy[] = {{"Plik TXT|*.txt", ".txt"}, {"Pliki CSV|*.csv", ".csv"}, {"Pliki PDF|*.pdf", ".pdf"}};
  // The enumerator's number is the index, so opisy must keep the order of rodzaj_eksportu.
  const auto& o = opisy[static_cast<int>(r)];
  const QString plik = m_rozmowa.plik_zapisu(o.filtr, o.rozszerzenie);
  if (plik.isEmpty()) return;
  // Only a PDF is laid out from the report's template, so it is fetched for that kind alone and
  // before the progress window opens.
  const auto* t = r == rodzaj_eksportu::pdf ? szablon() : nullptr;
  if (r == rodzaj_eksportu::pdf && !t) return;
  QProgressDialog p("Eksport transakcji ...", "Przerwij", 0, static_cast<int>(ids.size()), this);
  p.setWindowModality(Qt::WindowModal);
  p.setMinimumDuration(500);
  // The window answers every 500 transactions (a PDF's every one), so "Przerwij" can be pressed.
  const int co = r == rodzaj_eksportu::pdf ? 1 : 500;
  // For i of 0, 500 and 1000 the bar moves and events are handled; in between only the flag is
  // returned. The button's click is noticed in processEvents, so a stop takes effect at the next
  // such step.
  const auto postep = [&p, co](int64_t i, int64_t) {
    if (i % co == 0) {
      p.setValue(static_cast<int>(i));
      QCoreApplication::processEvents();
    }
    return !p.wasCanceled();
  };
  std::optional<kit::error> blad;
  bool dokonczony = false;
  {
    klepsydra k;
    if (r == rodzaj_eksportu::pdf) {
      // A PDF counts as finished only when it was not interrupted and at least one transaction was
      // written; the text formats need only the first.
      const auto w = eksportuj_pdf_rcn(m_plik->baza(), ids, *t, plik.toStdString(), ustawienia_raportu(), postep);
      if (!w) blad = w.error();
      else dokonczony = !w->przerwane && w->zapisane > 0;
    } else {
      // The place names come from the loaded list, found by id. An id not in the list gives empty
      // names, and its row is still exported.
      const auto miejsce = [this](int64_t id) {
        const auto it =
            std::find_if(m_wiersze.begin(), m_wiersze.end(), [id](const wiersz_transakcji& w) { return w.id == id; });
        return it == m_wiersze.end() ? miejsce_transakcji{} : miejsce_transakcji{it->powiat, it->gmina, it->obreb};
      };
      const auto f = r == rodzaj_eksportu::csv ? format_eksportu_rcn::csv : format_eksportu_rcn::txt;
      const auto w = eksportuj_rcn(f, m_plik->baza(), ids, miejsce, plik.toStdString(), ustawienia_eksportu(), postep);
      if (!w) blad = w.error();
      else dokonczony = !w->przerwane;
    }
  }
  // Closed before the message, so that the progress window does not stay behind it. An interrupted
  // export without an error ends with no message.
  p.close();
  if (blad) pokaz_blad(*blad);
  else if (dokonczony && m_rozmowa.toast) m_rozmowa.toast("Eksport zakończony.");
}

}  // namespace dira
