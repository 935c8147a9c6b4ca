/*
 * Runs a dialog that updates the coordinates and attributes of boundary points from a file. An
 * import fills the table tt, matching against the project qualifies its rows by the tolerance
 * cx_odch, and the analysis turns them into the change list stan.tz and the "new state" map.
 * Toggling a decision in that list repeats the analysis, and applying writes the result to the
 * project, refreshes the main map and closes the window. The buttons are enabled in that order,
 * and loading another file disables the later ones again. tt and stan are the shared state: both
 * grids, the marker layer and the report read from them.
 */
#include "points/ui/punkty_gra_dlg.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "common/opcje_wpisy.h"
#include "common/ui/import_tabeli_dlg.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"
#include "kit/report/ui/preview.h"
#include "map_service/usluga_mapy.h"
#include "model/kody_punktow.h"
#include "model/wiersze_redakcji.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"
#include "points/opcje_wpisy.h"
#include "points/punkty_gra.h"
#include "points/punkty_tabela.h"
#include "points/punkty_aktualizacja.h"
#include "points/punkty_raport_zmian.h"
#include "points/ui/punkty_gra_mapa.h"

namespace dira {

namespace {

// The signed-in user's id as text, under which this window's options are read and written, so each
// account keeps its own settings.
std::string id_usera(const kontekst& k) { return std::to_string(k.akt_user_id); }

// Backgrounds of a differing pair of cells: the reddish one for the present value, the greenish
// one for the new value.
const QColor kolor_stary(252, 190, 190), kolor_nowy(176, 247, 199);

}  // namespace

// The order matters: each table is made before the grid that shows it, and the stored options go
// into the controls before any signal is connected. The mapa pointer may be null, in which case
// applying the update skips the refresh of the main map.
Tpunkty_gra_dlg::Tpunkty_gra_dlg(const kontekst& k, rozmowa r, std::filesystem::path dir_user, usluga_mapy* mapa,
                                 QWidget* parent)
    : QDialog(parent), m_k(k), m_r(std::move(r)), m_dir_user(std::move(dir_user)), m_mapa(mapa) {
  setObjectName("Tpunkty_gra_dlg");
  setWindowTitle("Aktualizacja punktów granicznych");
  auto* l = new QVBoxLayout(this);

  auto* pasek = new QToolBar(this);
  pasek->setObjectName("pasek");
  // The bar is the window's own: no pop-up to customise it.
  pasek->setContextMenuPolicy(Qt::PreventContextMenu);
  pasek->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn_wczytaj = pasek->addAction("Wczytaj punkty");
  btn_wczytaj->setObjectName("btn_wczytaj");
  btn_wczytaj->setToolTip("Wczytaj plik tekstowy z nowymi współrzędnymi punktów granicznych");

  auto* ustawienia = new QMenu(this);
  ustawienia->setObjectName("mnu_ustawienia");
  {
    auto* w = new QWidget(ustawienia);
    auto* wl = new QHBoxLayout(w);
    wl->setContentsMargins(24, 2, 8, 2);
    wl->addWidget(new QLabel("Odchyłka kwalifikująca do zmiany współrzędnych [cm]; dl>", w));
    cx_odch = new QSpinBox(w);
    cx_odch->setObjectName("cx_odch");
    // The tolerance is in whole centimetres. The box clamps what is put into it: a stored 150
    // would show as 100, and since 100 differs from the remembered 150, zapisz_opcje would write
    // 100 back on closing.
    cx_odch->setRange(0, 100);
    // Typing would requalify at every digit: the spin buttons only.
    if (auto* e = cx_odch->findChild<QLineEdit*>()) e->setReadOnly(true);
    wl->addWidget(cx_odch);
    auto* a = new QWidgetAction(ustawienia);
    a->setDefaultWidget(w);
    ustawienia->addAction(a);
  }
  mnu_kolory = ustawienia->addAction("Kolorowanie zmian w tabelce");
  mnu_kolory->setObjectName("mnu_kolory");
  mnu_kolory->setCheckable(true);
  mnu_kolory->setChecked(true);
  mnu_operat = ustawienia->addAction(
      "Zmiana wyłącznie w polu \"Operat\" kwalifikuje punkt na wykazie (zakładka \"Punkty\") do kategorii punktów "
      "zmienionych");
  mnu_operat->setObjectName("mnu_operat");
  mnu_operat->setCheckable(true);
  btn_ustawienia = new QToolButton(pasek);
  btn_ustawienia->setObjectName("btn_ustawienia");
  btn_ustawienia->setText("Ustawienia");
  btn_ustawienia->setPopupMode(QToolButton::InstantPopup);
  btn_ustawienia->setMenu(ustawienia);
  pasek->addWidget(btn_ustawienia);

  // The analysis waits for a survey; the update and its report for the analysis.
  btn_analiza = pasek->addAction("Wykonaj analizę");
  btn_analiza->setObjectName("btn_analiza");
  btn_analiza->setEnabled(false);
  btn_zastosuj = pasek->addAction("Zastosuj nowe współrzędne i przebiegi granic");
  btn_zastosuj->setObjectName("btn_zastosuj");
  btn_zastosuj->setToolTip("Zapisz stan nowy współrzędnych i atrybutów punktów granicznych");
  btn_zastosuj->setEnabled(false);
  btn_raport = pasek->addAction("Raport");
  btn_raport->setObjectName("btn_raport");
  btn_raport->setEnabled(false);
  pasek->addSeparator();
  btn_zamknij = pasek->addAction("Zamknij");
  btn_zamknij->setObjectName("btn_zamknij");
  btn_pomoc = pasek->addAction("Pomoc");
  btn_pomoc->setObjectName("btn_pomoc");
  l->addWidget(pasek);

  strony = new QTabWidget(this);
  strony->setObjectName("strony");
  make_tab_gra(tt);
  zbuduj_siatke();
  strony->addTab(grid, "Punkty");
  auto* strona_wyniku = new QSplitter(Qt::Horizontal, strony);
  strona_wyniku->setObjectName("tab_wynik");
  make_tab_tz(stan.tz);
  zbuduj_siatke_wynikow(strona_wyniku);
  auto* wynik = new QSplitter(Qt::Vertical, strona_wyniku);
  wynik->setObjectName("widoki");
  // Makes one titled map pane in the vertical splitter and returns its viewer. The pane owns the
  // viewer through Qt's parent chain, so gis_stary and gis_nowy are plain pointers that need no
  // delete.
  const auto widok = [wynik](const char* nazwa, const char* tytul) {
    auto* w = new QWidget(wynik);
    auto* wl = new QVBoxLayout(w);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->addWidget(new QLabel(QString::fromUtf8(tytul), w));
    auto* g = new kit::gis::viewer(w);
    g->setObjectName(nazwa);
    g->scene().background = Qt::white;
    g->set_mode(kit::gis::viewer::mode::drag);
    wl->addWidget(g, 1);
    wynik->addWidget(w);
    return g;
  };
  gis_stary = widok("gis_stary", "Stan dotychczasowy");
  gis_nowy = widok("gis_nowy", "Stan nowy");
  // Equal numbers give the two maps equal shares of the height; QSplitter scales the values to the
  // space it has.
  wynik->setSizes({1, 1});
  sprzegnij_widoki(*gis_stary, *gis_nowy);
  strona_wyniku->addWidget(wynik);
  strona_wyniku->setSizes({820, 840});
  strony->addTab(strona_wyniku, "Wynik analizy");
  strony->setCurrentIndex(0);
  // The present state is loaded once, here. The new state is loaded again by uruchom at each run.
  wczytaj_mape(*gis_stary, mapa, false);
  l->addWidget(strony, 1);

  // The values as stored are remembered, so that zapisz_opcje can tell whether the user changed
  // anything.
  m_odch_zapisana = opcje_sesji().czytaj(opc::odch_pkt, id_usera(m_k));
  m_operat_zapisany = opcje_sesji().czytaj(opc::punkty_gra_operat, id_usera(m_k));
  // Set before cx_odchChange is connected below, so restoring the stored tolerance can't trigger
  // the requalification question.
  cx_odch->setValue(m_odch_zapisana);
  mnu_operat->setChecked(m_operat_zapisany);

  connect(btn_wczytaj, &QAction::triggered, this, [this] { btn_wczytajClick(); });
  connect(cx_odch, &QSpinBox::valueChanged, this, [this] { cx_odchChange(); });
  // The colours are decided while cells are painted, so a repaint is enough; no data has to be
  // recomputed.
  connect(mnu_kolory, &QAction::toggled, this, [this] { grid->view()->viewport()->update(); });
  connect(btn_zamknij, &QAction::triggered, this, [this] { reject(); });
  connect(btn_pomoc, &QAction::triggered, this, [this] { btn_pomocClick(); });
  connect(btn_analiza, &QAction::triggered, this, [this] { mnu_analizaClick(); });
  connect(btn_zastosuj, &QAction::triggered, this, [this] { mnu_zapiszClick(); });
  connect(btn_raport, &QAction::triggered, this, [this] { mnu_raportClick(); });
  resize(1660, 760);
}

// Members such as m_model and m_model_tz are destroyed before the QWidget base deletes its
// children. Left to Qt, the grids would outlive the models they show, so both are deleted by hand
// here.
Tpunkty_gra_dlg::~Tpunkty_gra_dlg() {
  // The renders read the layers: they stop before the viewers go.
  gis_stary->stop_render();
  gis_nowy->stop_render();
  // The grid goes before its model.
  delete grid;
  grid = nullptr;
  delete grid_tz;
  grid_tz = nullptr;
}

// Builds the grid of the "Punkty" page over tt. Field names ending in 1 belong to the present
// point and those ending in 2 to the new one; the bands, the code texts and the cell colours all
// rely on that suffix.
void Tpunkty_gra_dlg::zbuduj_siatke() {
  m_model = std::make_unique<kit::ui::table_model>(tt);
  struct kolumna {
    const char* pole;
    const char* tytul;
    bool tylko_odczyt;
  };
  // The last value marks a column as read-only. Of the present point just ozr1 and operat1 can be
  // edited, while the new point's fields are open; the differences and remarks are closed to
  // editing.
  const kolumna kolumny[] = {
      {"idpkt1", "Id.", true},          {"ozr1", "OZR", false}, {"x1", "X", true},
      {"y1", "Y", true},                {"spd1", "SPD", true},                    {"isd1", "ISD", true},
      {"stb1", "STB", true},            {"operat1", "Operat", false},             {"idpkt2", "Id.", false},
      {"ozr2", "OZR", false}, {"x2", "X", false},               {"y2", "Y", false},
      {"spd2", "SPD", false},           {"isd2", "ISD", false},                   {"stb2", "STB", false},
      {"operat2", "Operat", false},     {"dx", "dx", true},                       {"dy", "dy", true},
      {"dl", "dl", true},               {"uwagi", "Uwagi", true},                 {"jest", "Zmiana", false}};
  for (const auto& k : kolumny) m_model->add_column({k.pole, QString::fromUtf8(k.tytul), true, k.tylko_odczyt});
  // Not visible, but needed: it is the key field by which the grid identifies rows.
  m_model->add_column({"id", "id", false, true});
  grid = new kit::ui::grid_view(this);
  grid->setObjectName("grid");
  grid->set_model(m_model.get());
  grid->set_key_field("id");
  grid->set_bands({{"Punkty dotychczasowe", {"idpkt1", "ozr1", "x1", "y1", "spd1", "isd1", "stb1", "operat1"}},
                   {"Punkty nowe", {"idpkt2", "ozr2", "x2", "y2", "spd2", "isd2", "stb2", "operat2"}},
                   {"Różnice", {"dx", "dy", "dl"}},
                   {"", {"uwagi", "jest"}}});
  grid->set_navigator_text("[RecordIndex] z [RecordCount]");
  // One line per row: numbers like D.143204_2.0033.1128 would break at their dots.
  grid->view()->setWordWrap(false);
  // The codes as their descriptions, as the points tab shows them.
  const auto opisy = [](const auto& lista) {
    std::vector<std::pair<QString, QString>> out;
    // The first byte of an entry is the stored code and the whole entry is the text shown, so the
    // codes must be single ASCII characters.
    for (const auto& o : lista) out.emplace_back(QString::fromUtf8(o.data(), 1), QString::fromUtf8(o.data(), static_cast<qsizetype>(o.size())));
    return out;
  };
  for (const char* s : {"1", "2"}) {
    grid->set_value_texts(QString("spd") + s, opisy(opisy_spd));
    grid->set_value_texts(QString("isd") + s, opisy(opisy_isd));
    grid->set_value_texts(QString("stb") + s, opisy(opisy_stb));
  }
  const std::pair<const char*, int> szerokosci[] = {
      {"idpkt1", 140}, {"ozr1", 60}, {"x1", 82}, {"y1", 82},  {"spd1", 75},   {"isd1", 70}, {"stb1", 90},
      {"operat1", 80}, {"idpkt2", 140}, {"ozr2", 60}, {"x2", 82}, {"y2", 82}, {"spd2", 75}, {"isd2", 70},
      {"stb2", 90},    {"operat2", 80}, {"dx", 48},    {"dy", 48},  {"dl", 48},  {"uwagi", 115}, {"jest", 50}};
  for (const auto& [pole, w] : szerokosci) grid->set_column_width(pole, w);
  for (const char* pole : {"x1", "y1", "x2", "y2", "dx", "dy", "dl"}) grid->set_display_format(pole, "0.00");
  // Called for a cell when its background is needed; an invalid colour means no special
  // background. Both cells of a differing pair are coloured.
  grid->cell_background = [this](int wiersz, const QString& pole) -> QColor {
    if (!mnu_kolory->isChecked() || wiersz < 0 || wiersz >= tt.record_count()) return {};
    // Cutting the last character gives the attribute: "spd2" becomes "spd" and takes the new
    // colour if r.spd is set. "dx" ends in neither digit and is left alone, and "idpkt1" becomes
    // "idpkt", which matches no attribute and stays uncoloured.
    const QString p = pole.left(pole.size() - 1);
    const bool stary = pole.endsWith('1'), nowy = pole.endsWith('2');
    if (!stary && !nowy) return {};
    const auto r = roznice(tt, wiersz);
    const bool rozne = p == "x" ? r.x : p == "y" ? r.y : p == "spd" ? r.spd : p == "isd" ? r.isd : p == "stb" ? r.stb
                     : p == "ozr" ? r.ozr : p == "operat" ? r.operat : false;
    if (!rozne) return {};
    return stary ? kolor_stary : kolor_nowy;
  };
}

// Replaces the survey: asks for a file, resets both tables, runs the import dialog, then matches
// the imported rows with the project's points. Cancelling the file choice changes nothing, but
// once a file is chosen the former list and analysis are gone, even if the import dialog is then
// cancelled.
void Tpunkty_gra_dlg::btn_wczytajClick() {
  if (!m_k.Database) return;
  const QString plik =
      m_r.plik_odczytu ? m_r.plik_odczytu("Pliki TXT, XLS|*.txt;*.xls;*.xlsx|Wszystkie pliki|*.*", ".txt") : QString();
  if (plik.isEmpty()) return;
  // The table is rebuilt under the grid, so the change is bracketed by begin_update and
  // end_update; the same pairing is kept wherever this window changes a table in bulk.
  grid->begin_update();
  make_tab_gra(tt);
  grid->end_update();
  // An analysis of another survey is no analysis of this one.
  grid_tz->begin_update();
  make_tab_tz(stan.tz);
  grid_tz->end_update();
  btn_analiza->setEnabled(false);
  btn_zastosuj->setEnabled(false);
  btn_raport->setEnabled(false);
  Tpkt_txt_import_dlg d(2, plik.toStdString(), m_dir_user, this);
  d.setObjectName("Tpkt_txt_import_dlg");
  if (m_r.wykonaj) m_r.wykonaj(d);
  else d.exec();
  // The outcome is read from the dialog itself because it may have been run by the m_r.wykonaj
  // hook instead of exec.
  if (d.result() != QDialog::Accepted) return;
  wynik_dopasowania w;
  {
    // Lives for this block, so it is gone before the message below can appear.
    klepsydra kl;
    grid->begin_update();
    dodaj_z_importu(tt, d.tt);
    // Matching needs the imported rows in tt, so it follows dodaj_z_importu, and it already uses
    // the tolerance now in the box.
    w = dopasuj_punkty(m_k, tt, cx_odch->value());
    grid->end_update();
  }
  grid->focus_display_row(0);
  btn_analiza->setEnabled(tt.record_count() > 0);
  // Ambiguous numbers do not stop the work; the user is told which ones were compared with the
  // first point found.
  if (!w.niejednoznaczne.empty() && m_r.informacja) {
    QStringList l;
    for (const auto& n : w.niejednoznaczne) l << QString::fromStdString(n);
    m_r.informacja("Te numery ma więcej niż jeden punkt graniczny projektu; porównano pierwszy z nich: " + l.join(", "));
  }
}

// Requalifies the loaded rows after a tolerance change, once the user agrees. With no rows there
// is nothing to ask about. After a refusal the box keeps the new value, which is stored on
// closing, while the rows keep their earlier qualification.
void Tpunkty_gra_dlg::cx_odchChange() {
  if (!tt.active() || tt.record_count() == 0) return;
  if (!m_r.pytanie || !m_r.pytanie("Wykonać kwalifikację punktów do zmiany na podstawie nowej wartości odchyłki?"))
    return;
  grid->begin_update();
  kwalifikuj_punkty(tt, cx_odch->value());
  grid->end_update();
}

void Tpunkty_gra_dlg::btn_pomocClick() {
  QString adres = QString::fromStdString(opcje_sesji().czytaj(opc::adres_pomocy));
  if (adres.isEmpty()) return;
  // The path below is appended directly, so the base address must end with a slash.
  if (!adres.endsWith('/')) adres += '/';
  QDesktopServices::openUrl(
      QUrl(adres + "opis-programu/narzedzia/automatyczna-aktualizacja-wspolrzednych-i-atrybutow-punktow-granicznych"));
}

// Writes just the options that differ from what was last stored, then remembers the current
// values, so a second call without changes writes nothing.
void Tpunkty_gra_dlg::zapisz_opcje() {
  if (cx_odch->value() != m_odch_zapisana) opcje_sesji().ustaw(opc::odch_pkt, cx_odch->value(), id_usera(m_k));
  if (mnu_operat->isChecked() != m_operat_zapisany)
    opcje_sesji().ustaw(opc::punkty_gra_operat, mnu_operat->isChecked(), id_usera(m_k));
  m_odch_zapisana = cx_odch->value();
  m_operat_zapisany = mnu_operat->isChecked();
}

// QDialog brings both accept and reject here, so the options are kept whichever way the window is
// closed.
void Tpunkty_gra_dlg::done(int r) {
  zapisz_opcje();
  QDialog::done(r);
}

// Builds the grid of the change list over stan.tz, grouped by the point that causes the changes.
// The columns are read-only; the decision in "ok" is changed by a click handled below.
void Tpunkty_gra_dlg::zbuduj_siatke_wynikow(QWidget* rodzic) {
  m_model_tz = std::make_unique<kit::ui::table_model>(stan.tz);
  struct kolumna {
    const char* pole;
    const char* tytul;
  };
  // The titles X and Y occur twice; the bands set below tell the present coordinates from the new
  // ones.
  for (const auto& k : {kolumna{"ok", "Tak/Nie"}, {"idpkt1", "Zmiany związane z punktem"}, {"opis", "Zmiany współrzędnych"},
                        {"xold", "X"}, {"yold", "Y"}, {"x", "X"}, {"y", "Y"}})
    m_model_tz->add_column({k.pole, QString::fromUtf8(k.tytul), true, true});
  m_model_tz->add_column({"id", "id", false, true});
  grid_tz = new kit::ui::grid_view(rodzic);
  grid_tz->setObjectName("grid_tz");
  grid_tz->set_model(m_model_tz.get());
  grid_tz->set_key_field("id");
  grid_tz->set_bands({{"Wykonaj", {"ok"}},
                      {"Opis", {"opis"}},
                      {"Wsp. dotychcz.", {"xold", "yold"}},
                      {"Wsp. nowe", {"x", "y"}}});
  // The field serves as the group heading, so its own column would repeat the same text in each
  // row.
  grid_tz->set_column_visible("idpkt1", false);
  grid_tz->set_group_field("idpkt1", "Zmiany związane z punktem");
  for (const char* pole : {"xold", "yold", "x", "y"}) grid_tz->set_display_format(pole, "0.00");
  for (const auto& [pole, w] : {std::pair{"ok", 55}, {"opis", 330}, {"xold", 82}, {"yold", 82}, {"x", 82}, {"y", 82}})
    grid_tz->set_column_width(pole, w);
  grid_tz->view()->setWordWrap(true);
  grid_tz->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A click on "Tak/Nie" changes the decision; no cell opens an editor.
  connect(grid_tz->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    const auto pole = grid_tz->view()->model()->headerData(i.column(), Qt::Horizontal, Qt::UserRole).toString();
    if (i.column() == 0 || pole == "ok") przelacz_decyzje(grid_tz->focused_row());
  });
  connect(grid_tz, &kit::ui::grid_view::focused_row_changed, this, [this](int wiersz) { centruj(wiersz); });
}

// Moves the new-state map to the row's point: the new position, or the present one where the new X
// is empty. A row without a full pair leaves the map where it is.
void Tpunkty_gra_dlg::centruj(int wiersz) {
  if (!stan.tz.active() || wiersz < 0 || wiersz >= stan.tz.record_count()) return;
  const auto v = [this, wiersz](const char* pole) {
    const auto c = stan.tz.cell(wiersz, stan.tz.find_field(pole));
    const auto* d = std::get_if<double>(&c);
    return d ? std::optional<double>(*d) : std::nullopt;
  };
  auto x = v("x"), y = v("y");
  if (!x) x = v("xold"), y = v("yold");
  // Survey X points north and Y east, while the map takes the horizontal value first, hence the
  // swap: X 5800000, Y 7500000 centres on {7500000, 5800000}.
  if (x && y) gis_nowy->center_on({*y, *x});
}

void Tpunkty_gra_dlg::mnu_analizaClick() {
  if (!tt.active() || tt.record_count() == 0) return;
  strony->setCurrentIndex(1);
  uruchom(tryb_analizy::analiza);
  btn_zastosuj->setEnabled(true);
  btn_raport->setEnabled(true);
}

// Flips one row's "ok" and repeats the analysis, since other changes may depend on that decision.
// The row is remembered by key, not by number, because the repeated run may rebuild the list; the
// key then brings the focus back.
void Tpunkty_gra_dlg::przelacz_decyzje(int wiersz) {
  if (!stan.tz.active() || stan.tz.record_count() == 0 || wiersz < 0) return;
  const int64_t klucz = grid_tz->key_of(wiersz);
  grid_tz->begin_update();
  if (stan.tz.locate("id", {klucz})) {
    stan.tz.edit();
    stan.tz.set("ok", !(stan.tz.as_int("ok") != 0));
    stan.tz.post();
  }
  grid_tz->end_update();
  uruchom(tryb_analizy::powtorz);
  grid_tz->locate_key(klucz);
}

// Rebuilds the new-state map and the change list. The full mode starts an analysis and moves to
// its first row; the repeat mode, used after a decision is toggled, leaves the user's view where
// it was.
void Tpunkty_gra_dlg::uruchom(tryb_analizy tryb) {
  klepsydra kl;
  // Extent and emptiness are read before wczytaj_mape changes the scene. On the first run there is
  // no earlier view worth restoring, so the extent is put back on later runs alone.
  const auto widok = gis_nowy->visible_extent();
  const bool pierwszy = gis_nowy->scene().is_empty();
  // Every run starts from the shapes the main map shows now.
  wczytaj_mape(*gis_nowy, m_mapa, true);
  gis_nowy->lock();
  grid_tz->begin_update();
  analiza(m_k, tt, stan, gis_nowy->scene(), tryb);
  // Drawn after the analysis because it reads the rows of stan.tz that the analysis has just
  // produced.
  warstwa_znacznikow();
  grid_tz->end_update();
  gis_nowy->unlock();
  if (!pierwszy) gis_nowy->set_visible_extent(widok);
  // Close enough to tell a point's move from its neighbours (10 pixels a metre at least).
  if (gis_nowy->zoom() < 10) gis_nowy->set_zoom(10);
  if (tryb == tryb_analizy::analiza && stan.tz.record_count() > 0) {
    grid_tz->focus_display_row(0);
    // Centres explicitly, so the result does not depend on the grid reporting a focus change.
    if (const int w = grid_tz->focused_row(); w >= 0) centruj(w);
  }
  gis_nowy->invalidate_whole_map();
}

// Draws the change list on the new-state map: a circle at each row's point and a line along its
// move. Rows are drawn whatever their "ok" decision.
void Tpunkty_gra_dlg::warstwa_znacznikow() {
  auto& scena = gis_nowy->scene();
  // A layer left by an earlier run is dropped first, so repeated runs don't pile up markers.
  scena.remove(u"Nowe_pkt");
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->name = "Nowe_pkt";
  l->params().opacity = 20;
  auto& sek = l->params().at(0);
  sek.marker.style.set_text("STOCK:CIRCLE");
  sek.marker.color.set_text("ARGB:FFFF0000");
  sek.marker.outline_color.set_text("ARGB:FFFF0000");
  sek.marker.size.set_text("SIZE:100 cm");
  sek.line.color.set_text("ARGB:FFC0C0C0");
  if (stan.tz.active()) {
    const auto v = [this](int w, const char* pole) {
      const auto c = stan.tz.cell(w, stan.tz.find_field(pole));
      const auto* d = std::get_if<double>(&c);
      return d ? std::optional<double>(*d) : std::nullopt;
    };
    for (int w = 0; w < stan.tz.record_count(); ++w) {
      const auto x = v(w, "x"), y = v(w, "y"), xo = v(w, "xold"), yo = v(w, "yold");
      // Both coordinates are chosen by whether the new X exists, so a new X is never paired with a
      // present Y. With no new X and a present X 100, Y 200, the circle stands at {200, 100}.
      const auto px = x ? x : xo, py = x ? y : yo;
      if (px && py) {
        auto* s = l->create_shape(kit::gis::shape_type::point);
        s->add_part();
        s->add_point({*py, *px});
      }
      // A move needs both full positions: from X 100, Y 200 to X 101, Y 202 the line runs from
      // {200, 100} to {202, 101}.
      if (x && y && xo && yo) {
        auto* s = l->create_shape(kit::gis::shape_type::line);
        s->add_part();
        s->add_point({*yo, *xo});
        s->add_point({*y, *x});
      }
    }
  }
  scena.add(std::move(l));
}

// Writes the update to the project. On failure the window stays open with its data; on success the
// main map is refreshed, the owner is notified and the window closes.
void Tpunkty_gra_dlg::mnu_zapiszClick() {
  if (!tt.active() || tt.record_count() == 0 || !m_k.Database) return;
  wynik_aktualizacji w;
  {
    klepsydra kl;
    // A scratch scene for this call, separate from the one displayed in gis_nowy.
    kit::gis::map scena;
    w = zastosuj_aktualizacje(m_k, tt, stan, mnu_operat->isChecked(), scena);
  }
  if (!w.ok) {
    if (m_r.informacja)
      m_r.informacja("Nie udało się zapisać aktualizacji punktów granicznych - żadna zmiana nie została zapisana.");
    return;
  }
  if (m_mapa) {
    klepsydra kl;
    const auto& kod = kodek(m_k);
    // The layers to refresh: a set of known ones, two whose names are derived from the project's
    // codes, and below them those the analysis reported.
    std::vector<std::string> warstwy{std::string(warstwa_dzialek_gra), std::string(warstwa_konturow_uz),
                                     std::string(warstwa_konturow_kl), std::string(warstwa_punktow_gr),
                                     std::string(warstwa_punktow), warstwa_znakow_stabilizowanych(kod),
                                     klasa_redakcji(kod_znaku_ze_stabilizacji(kod, "1"))};
    for (size_t od = 0; od < w.analiza.warstwy.size();) {
      // The list is separated by "|". For "A|B" the first p is 1 and gives "A"; then find returns
      // npos, which min cuts to the length 3, giving "B", and od becomes 4, which ends the loop.
      // Empty pieces are skipped at the refresh.
      const size_t p = std::min(w.analiza.warstwy.find('|', od), w.analiza.warstwy.size());
      warstwy.push_back(w.analiza.warstwy.substr(od, p - od));
      od = p + 1;
    }
    for (const auto& n : warstwy)
      if (!n.empty()) m_mapa->refresh_layer(n, 0);
    m_mapa->wczytaj_styl("Dira");
    m_mapa->przerysuj();
  }
  if (po_aktualizacji) po_aktualizacji();
  accept();
}

// Shows the list of coordinate changes as a report preview. The button stays enabled even when an
// analysis found nothing, so an empty list is turned away here.
void Tpunkty_gra_dlg::mnu_raportClick() {
  if (!tt.active() || tt.record_count() == 0 || !stan.tz.active() || stan.tz.record_count() == 0) return;
  auto szablon = kit::report::report_template::load(szablon_wykazu_zmian());
  if (!szablon) {
    if (m_r.informacja) m_r.informacja("Nie mogę wczytać szablonu raportu " + QString::fromStdString(szablon_wykazu_zmian().string()));
    return;
  }
  // Declared before the dialog on purpose: the preview is given a pointer to it, so it must
  // outlive d.
  kit::report::prepared_document dok;
  {
    klepsydra kl;
    przygotuj_wykaz_zmian(stan.tz, *szablon, dok);
  }
  QDialog d(this);
  d.setObjectName("frxPreview");
  d.setWindowTitle("Raport");
  d.resize(1000, 800);
  auto* l = new QVBoxLayout(&d);
  l->setContentsMargins(0, 0, 0, 0);
  auto* p = new kit::report::preview(&d);
  p->set_export_name("WYKAZ ZMIAN WSPÓŁRZĘDNYCH");
  l->addWidget(p);
  p->show_document(&dok);
  // Deferred until the event loop of the dialog runs, when the preview has its real width; fitting
  // now would use the size before layout.
  QTimer::singleShot(0, p, &kit::report::preview::fit_page_width);
  if (m_r.wykonaj) m_r.wykonaj(d);
  else d.exec();
}

}  // namespace dira
