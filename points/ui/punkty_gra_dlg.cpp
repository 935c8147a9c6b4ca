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
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "common/opcje_wpisy.h"
#include "common/ui/import_tabeli_dlg.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/ui/viewer.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"
#include "points/opcje_wpisy.h"
#include "points/punkty_gra.h"
#include "points/punkty_tabela.h"
#include "points/ui/punkty_gra_mapa.h"

namespace dira {

namespace {

std::string id_usera(const kontekst& k) { return std::to_string(k.akt_user_id); }

const QColor kolor_stary(252, 190, 190), kolor_nowy(176, 247, 199);

}  // namespace

Tpunkty_gra_dlg::Tpunkty_gra_dlg(const kontekst& k, rozmowa r, std::filesystem::path dir_user, usluga_mapy* mapa,
                                 QWidget* parent)
    : QDialog(parent), m_k(k), m_r(std::move(r)), m_dir_user(std::move(dir_user)) {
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

  // The analysis, the update and its report come with their own work.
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
  auto* wynik = new QSplitter(Qt::Vertical, strony);
  wynik->setObjectName("tab_wynik");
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
  wynik->setSizes({1, 1});
  sprzegnij_widoki(*gis_stary, *gis_nowy);
  strony->addTab(wynik, "Wynik analizy");
  strony->setCurrentIndex(0);
  wczytaj_mape(*gis_stary, mapa, false);
  l->addWidget(strony, 1);

  m_odch_zapisana = opcje_sesji().czytaj(opc::odch_pkt, id_usera(m_k));
  m_operat_zapisany = opcje_sesji().czytaj(opc::punkty_gra_operat, id_usera(m_k));
  cx_odch->setValue(m_odch_zapisana);
  mnu_operat->setChecked(m_operat_zapisany);

  connect(btn_wczytaj, &QAction::triggered, this, [this] { btn_wczytajClick(); });
  connect(cx_odch, &QSpinBox::valueChanged, this, [this] { cx_odchChange(); });
  connect(mnu_kolory, &QAction::toggled, this, [this] { grid->view()->viewport()->update(); });
  connect(btn_zamknij, &QAction::triggered, this, [this] { reject(); });
  connect(btn_pomoc, &QAction::triggered, this, [this] { btn_pomocClick(); });
  resize(1660, 760);
}

Tpunkty_gra_dlg::~Tpunkty_gra_dlg() {
  // The renders read the layers: they stop before the viewers go.
  gis_stary->stop_render();
  gis_nowy->stop_render();
  // The grid goes before its model.
  delete grid;
  grid = nullptr;
}

void Tpunkty_gra_dlg::zbuduj_siatke() {
  m_model = std::make_unique<kit::ui::table_model>(tt);
  struct kolumna {
    const char* pole;
    const char* tytul;
    bool tylko_odczyt;
  };
  const kolumna kolumny[] = {
      {"idpkt1", "Id.", true},          {"ozr1", "OZR", false}, {"x1", "X", true},
      {"y1", "Y", true},                {"spd1", "SPD", true},                    {"isd1", "ISD", true},
      {"stb1", "STB", true},            {"operat1", "Operat", false},             {"idpkt2", "Id.", false},
      {"ozr2", "OZR", false}, {"x2", "X", false},               {"y2", "Y", false},
      {"spd2", "SPD", false},           {"isd2", "ISD", false},                   {"stb2", "STB", false},
      {"operat2", "Operat", false},     {"dx", "dx", true},                       {"dy", "dy", true},
      {"dl", "dl", true},               {"uwagi", "Uwagi", true},                 {"jest", "Zmiana", false}};
  for (const auto& k : kolumny) m_model->add_column({k.pole, QString::fromUtf8(k.tytul), true, k.tylko_odczyt});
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
  grid->cell_background = [this](int wiersz, const QString& pole) -> QColor {
    if (!mnu_kolory->isChecked() || wiersz < 0 || wiersz >= tt.record_count()) return {};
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

void Tpunkty_gra_dlg::btn_wczytajClick() {
  if (!m_k.Database) return;
  const QString plik =
      m_r.plik_odczytu ? m_r.plik_odczytu("Pliki TXT, XLS|*.txt;*.xls;*.xlsx|Wszystkie pliki|*.*", ".txt") : QString();
  if (plik.isEmpty()) return;
  grid->begin_update();
  make_tab_gra(tt);
  grid->end_update();
  Tpkt_txt_import_dlg d(2, plik.toStdString(), m_dir_user, this);
  d.setObjectName("Tpkt_txt_import_dlg");
  if (m_r.wykonaj) m_r.wykonaj(d);
  else d.exec();
  if (d.result() != QDialog::Accepted) return;
  wynik_dopasowania w;
  {
    klepsydra kl;
    grid->begin_update();
    dodaj_z_importu(tt, d.tt);
    w = dopasuj_punkty(m_k, tt, cx_odch->value());
    grid->end_update();
  }
  grid->focus_display_row(0);
  if (!w.niejednoznaczne.empty() && m_r.informacja) {
    QStringList l;
    for (const auto& n : w.niejednoznaczne) l << QString::fromStdString(n);
    m_r.informacja("Te numery ma więcej niż jeden punkt graniczny projektu; porównano pierwszy z nich: " + l.join(", "));
  }
}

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
  if (!adres.endsWith('/')) adres += '/';
  QDesktopServices::openUrl(QUrl(adres + "opis-programu/punkty/aktualizacja-punktow-granicznych"));
}

void Tpunkty_gra_dlg::zapisz_opcje() {
  if (cx_odch->value() != m_odch_zapisana) opcje_sesji().ustaw(opc::odch_pkt, cx_odch->value(), id_usera(m_k));
  if (mnu_operat->isChecked() != m_operat_zapisany)
    opcje_sesji().ustaw(opc::punkty_gra_operat, mnu_operat->isChecked(), id_usera(m_k));
  m_odch_zapisana = cx_odch->value();
  m_operat_zapisany = mnu_operat->isChecked();
}

void Tpunkty_gra_dlg::done(int r) {
  zapisz_opcje();
  QDialog::done(r);
}

}  // namespace dira
