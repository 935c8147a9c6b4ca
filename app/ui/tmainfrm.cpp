#include "app/ui/tmainfrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <iostream>
#include <set>
#include <utility>

#include "app/import_gml.h"
#include "app/ostatnie_pliki.h"
#include "app/pisownia.h"
#include "app/powiaty.h"
#include "app/start.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/mapa_wyglad.h"
#include "app/ui/otworz_gml.h"
#include "app/ui/o_programie_dlg.h"
#include "app/ui/skorka.h"
#include "app/ui/slow_dlg.h"
#include "app/ui/zmiana_hasla_dlg.h"
#include "app/uklad_okien.h"
#include "app/wsad.h"
#include "app/zamkniecie.h"
#include "common/filtry_plikow.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/pasek_postepu.h"
#include "common/sql_mem.h"
#include "editor/ui/otworz_edytor.h"
#include "exchange/ui/polecenia_wymiany.h"
#include "topology/ui/polecenia_topologii.h"
#include "points/ui/punkty_ramki.h"
#include "points/ui/uslugi_pobierania_frame.h"
#include "correspondence/ui/ramki_korespondencji.h"
#include "registers/ui/dzialki_frame.h"
#include "gml/ui/tgml_read_dlg.h"
#include "gml/ui/tgml_read_log_dlg.h"
#include "kit/db/rest.h"
#include "model/xsd_schema.h"
#include "map/ui/obraz_z_pliku.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/polecenia_mapy.h"
#include "registers/ui/info_dz_frame.h"
#include "registers/ui/polecenia_kw.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/wzde_archiwum_ui.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "model/archiwum.h"
#include "model/opcje.h"
#include "app/informacje_projektu.h"
#include "app/ui/opisy_mapy_menu.h"
#include "app/ui/polecenia_powloki.h"
#include "app/ui/mapa_www_panel.h"
#include "app/ui/polecenia_www.h"
#include "app/ui/zakladka_www.h"
#include "common/ui/dialog_zapisu.h"

namespace dira {

Tmainfrm* mainfrm = nullptr;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const char* nazwa_obszaru(Qt::DockWidgetArea a) {
  switch (a) {
    case Qt::LeftDockWidgetArea: return "left";
    case Qt::RightDockWidgetArea: return "right";
    case Qt::TopDockWidgetArea: return "top";
    case Qt::BottomDockWidgetArea: return "bottom";
    default: return "";
  }
}

}  // namespace

Tmainfrm::Tmainfrm(konfiguracja_okna konfiguracja, QWidget* parent)
    : QMainWindow(parent),
      m_konf(std::move(konfiguracja)),
      m_ramki({.umiesc = [this](const std::string& p, QWidget* w) { return umiesc_ramke(p, w); },
               .pokaz_obiekt = [this](int32_t id, bool historia) { ustaw_dane(id, historia); },
               .pokaz_panel = [this](const std::string& p) { pokaz_panel(p); },
               .menu = menuBar()}) {
  mainfrm = this;
  setObjectName("mainfrm");
  m_przel = czytaj_przelaczniki(m_konf.parametry);
  m_batch_exp = m_przel.batch_exp(m_konf.ustawienia.wersja_mini);
  if (m_konf.ustawienia.wersja_mini) m_konf.tytul = "DIRA.k5 wersja mini";
  if (session().wersja_rcn) m_konf.tytul = "DIRA.k5 wersja RCN";
  setWindowTitle(q(m_konf.tytul));

  const auto opcje = kit::io::ini_file::load(m_konf.dir_user / "opcje.ini");
  last_db_name = opcje.read("Opc", "last_db_name");
  warstwy_do_etykiet = opcje.read("Opc", "warstwy_do_etykiet");
  m_tiledpaint = opcje.read_bool("Wyglad", "tiledpaint", false);

  zdarzenia_projektu zdarzenia;
  zdarzenia.zamykanie = [this] {
    m_ramki.zamykanie();
    ustaw_dane(-1, false);
  };
  zdarzenia.wczytanie = [this] {
    mapa_otworz_projekt(fgis(), m_projekt->Database());
    init_framy();
    return true;
  };
  m_projekt = std::make_unique<projekt>(std::move(zdarzenia));

  oproznij_tmp(m_konf.dir_user);
  tab_tymcz_utworz();
  // The letter editors check spelling with the dictionaries of the documents folder; a batch run
  // opens no editor, and reading the dictionaries took most of its start.
  if (!dir_docs.empty() && !tryb_wsadowy()) ustaw_pisownie(dir_docs, m_konf.dir_user);
  // The schemas a user put into the common data folder come before the ones shipped.
  wczytaj_all_xsd(txsd, m_konf.dir_user, foldery_xsd());
  session().txsd = &txsd;
  wczytaj_xsd_2015(txsd2015, foldery_xsd());
  session().txsd2015 = &txsd2015;
  zbuduj_zakladki();
  zarejestruj_ramki();
  // After the object editor saved, the data panels show the object as it now is.
  ustaw_po_zapisie_edytora([this](const wynik_zapisu& w) { ustaw_dane(static_cast<int32_t>(w.id), false); });
  ustaw_redakcje_jednego_obiektu();
  ustaw_mape_importu_glownej();
  zbuduj_menu();
  wczytaj_uklad_okien();
  // The reduced configuration has no documents, whatever a saved layout shows.
  if (m_konf.ustawienia.wersja_mini) panel("pnl_dokumenty")->hide();
  undock_width = 650;
  undock_height = 500;
  zastosuj_skorke();
  przywroc_szerokosc_legendy();
  // Wheel events of every widget pass here first (see przekaz_kolko_mapie).
  qApp->installEventFilter(this);
  resize(1200, 800);

  // Interactive imports run in the import window; a batch run imports on this thread.
  if (!tryb_wsadowy()) ustaw_importer_gml([this](kit::db::store& db, const std::filesystem::path& plik,
                                                 const ustawienia_importu& u) { return importuj_w_oknie(db, plik, u); });

  m_timer_start.setSingleShot(true);
  m_timer_start.setInterval(100);
  connect(&m_timer_start, &QTimer::timeout, this, &Tmainfrm::timer_start_tick);
}

Tmainfrm::~Tmainfrm() {
  if (!tryb_wsadowy()) ustaw_importer_gml({});
  ustaw_mape_importu({});
  m_projekt->new_ui();
  if (uslugi_archiwum().teryt_csv == &teryt_csv) uslugi_archiwum().teryt_csv = nullptr;
  if (session().txsd == &txsd) session().txsd = nullptr;
  if (session().txsd2015 == &txsd2015) session().txsd2015 = nullptr;
  ustaw_po_zapisie_edytora({});
  if (mainfrm == this) mainfrm = nullptr;
}

// --- tabs, dock sites and panels ---

QMainWindow* Tmainfrm::miejsce_dokowania(const QString& nazwa) {
  auto* miejsce = new QMainWindow(nullptr);
  miejsce->setObjectName(nazwa);
  miejsce->setWindowFlags(Qt::Widget);
  miejsce->setDockNestingEnabled(true);
  m_miejsca[nazwa.toStdString()] = miejsce;
  return miejsce;
}

QDockWidget* Tmainfrm::nowy_panel(QMainWindow* miejsce, const char* nazwa, const QString& tytul) {
  auto* d = new QDockWidget(tytul, miejsce);
  d->setObjectName(nazwa);
  // Floating panels have no close button and ignore Alt+F4; the view menu shows and hides them.
  d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* zaslepka = new QLabel(tytul, d);
  zaslepka->setAlignment(Qt::AlignCenter);
  d->setWidget(zaslepka);
  d->installEventFilter(this);
  connect(d, &QDockWidget::topLevelChanged, this, [this, d](bool plywa) {
    if (!plywa || undock_width < 0) return;
    undock_width = d->width();
    undock_height = d->height();
    d->resize(static_cast<int>(std::lround(undock_width * 0.8)), static_cast<int>(std::lround(undock_height * 0.8)));
  });
  m_panele[nazwa] = d;
  return d;
}

void Tmainfrm::zbuduj_zakladki() {
  m_pg1 = new QTabWidget(this);
  m_pg1->setObjectName("pg1");
  setCentralWidget(m_pg1);

  auto* dock = miejsce_dokowania("dock");
  auto* pnl_dz = nowy_panel(dock, "pnl_dz", "Działki");
  auto* pnl_map = nowy_panel(dock, "pnl_map", "Dira");
  auto* pnl_data = nowy_panel(dock, "pnl_data", "Dane");
  auto* pnl_linki = nowy_panel(dock, "pnl_linki", "Powiązania");
  auto* pnl_arch = nowy_panel(dock, "pnl_arch", "Archiwum");
  auto* pnl_info_dz = nowy_panel(dock, "pnl_info_dz", "Wypis");
  auto* pnl_test = nowy_panel(dock, "pnl_test", "test");
  auto* pnl_dokumenty = nowy_panel(dock, "pnl_dokumenty", "Dokumenty");
  auto* pnl_osoby = nowy_panel(dock, "pnl_osoby", "Osoby");
  auto* pnl_google = nowy_panel(dock, "pnl_google", "Dira OSM/Google");
  auto* pnl_bud = nowy_panel(dock, "pnl_bud", "Budynki i lokale");
  auto* pnl_rez1 = nowy_panel(dock, "pnl_rez1", "");
  // Splits first: a dock that is already in a tab group would take the new one as a tab.
  dock->addDockWidget(Qt::LeftDockWidgetArea, pnl_dz);
  dock->splitDockWidget(pnl_dz, pnl_map, Qt::Horizontal);
  dock->splitDockWidget(pnl_map, pnl_data, Qt::Horizontal);
  dock->splitDockWidget(pnl_data, pnl_info_dz, Qt::Vertical);
  dock->splitDockWidget(pnl_map, pnl_osoby, Qt::Vertical);
  dock->tabifyDockWidget(pnl_data, pnl_linki);
  dock->tabifyDockWidget(pnl_linki, pnl_arch);
  dock->tabifyDockWidget(pnl_info_dz, pnl_test);
  dock->tabifyDockWidget(pnl_test, pnl_dokumenty);
  dock->tabifyDockWidget(pnl_osoby, pnl_bud);
  dock->tabifyDockWidget(pnl_bud, pnl_rez1);
  dock->addDockWidget(Qt::RightDockWidgetArea, pnl_google);
  for (auto* ukryty : {pnl_test, pnl_google, pnl_rez1}) ukryty->hide();
  pnl_data->raise();
  pnl_info_dz->raise();
  pnl_osoby->raise();
  dock->resizeDocks({pnl_dz, pnl_map, pnl_data}, {260, 700, 300}, Qt::Horizontal);
  dock->resizeDocks({pnl_map, pnl_osoby}, {560, 200}, Qt::Vertical);
  m_pg1->addTab(dock, "Dira, dane ");

  auto jeden = [this](const char* miejsce, const char* nazwa, const char* tytul, const char* zakladka) {
    auto* m = miejsce_dokowania(miejsce);
    m->addDockWidget(Qt::LeftDockWidgetArea, nowy_panel(m, nazwa, tytul));
    m_pg1->addTab(m, zakladka);
  };
  auto zwykla = [this](const char* nazwa, const char* zakladka) {
    // The page holds its frame once one registers; until then its caption stands in.
    auto* w = new QWidget;
    w->setObjectName(nazwa);
    auto* uklad = new QVBoxLayout(w);
    uklad->setContentsMargins(0, 0, 0, 0);
    auto* zaslepka = new QLabel(zakladka, w);
    zaslepka->setAlignment(Qt::AlignCenter);
    uklad->addWidget(zaslepka);
    m_pg1->addTab(w, zakladka);
  };
  jeden("dock_budlok", "pnl_budlok", "Budynki, lokale", "Budynki, lokale");
  const bool mini = m_konf.ustawienia.wersja_mini;
  if (!mini) zwykla("tab_pkt", "Punkty");
  if (!mini) jeden("dock_rap", "pnl_rap", "Raporty", "Raporty");
  if (!mini) jeden("dock_atlas", "pnl_atlas", "Atlas map", "Atlas");

  auto* adr = miejsce_dokowania("dock_adr");
  auto* pnl_adr_oso = nowy_panel(adr, "pnl_adr_oso", "Lista adresowa");
  auto* pnl_adr_pis = nowy_panel(adr, "pnl_adr_pis", "Korespondencja seryjna");
  auto* pnl_adr_poc = nowy_panel(adr, "pnl_adr_poc", "Koperty/zwrotki");
  auto* pnl_adr_rap = nowy_panel(adr, "pnl_adr_rap", "Raporty");
  adr->addDockWidget(Qt::LeftDockWidgetArea, pnl_adr_oso);
  adr->splitDockWidget(pnl_adr_oso, pnl_adr_pis, Qt::Horizontal);
  adr->splitDockWidget(pnl_adr_pis, pnl_adr_poc, Qt::Vertical);
  adr->tabifyDockWidget(pnl_adr_poc, pnl_adr_rap);
  pnl_adr_poc->raise();
  m_pg1->addTab(adr, "Poczta");

  if (!mini) jeden("dock_baza", "pnl_baza", "Baza", "Baza obiektów");
  if (!mini) jeden("dock_rcw", "pnl_rcw", "RCiWN", "Rejestr cen ");
  if (!mini) zwykla("tab_operat", "Operat");
  if (!mini) zwykla("tab_wfs", "Usługi pobierania");
  zwykla("tab_www", "WWW");
  zwykla("tab_prace", "Prace");
  m_pg1->setCurrentIndex(m_pg1->indexOf(adr));
  if (!session().wersja_rcn) return;
  // The price-register configuration shows its own tab alone; the others keep their pages
  // (and their docking layout) without a tab.
  zwykla("tab_rcw_new", "Rejestr Cen Nieruchomości");
  for (int i = 0; i < m_pg1->count(); ++i) m_pg1->setTabVisible(i, m_pg1->widget(i)->objectName() == "tab_rcw_new");
  m_pg1->setCurrentIndex(m_pg1->count() - 1);
}

void Tmainfrm::zbuduj_menu() {
  auto* plik = menuBar()->addMenu("Plik");
  plik->setObjectName("mnu_plik");
  plik->addAction("Nowy", this, &Tmainfrm::mnu_nowyClick);
  plik->addAction("Otwórz", this, &Tmainfrm::mnu_open_dodi_k5Click);
  m_ostatnie = plik->addMenu("Ostatnio otwierane");
  m_ostatnie->setObjectName("mnu_open_last2");
  connect(m_ostatnie, &QMenu::aboutToShow, this, &Tmainfrm::odbuduj_ostatnie);
  plik->addAction("Otwórz plik GML (EGiB, BDOT, GESUT, PZP) bez zakładania projektu", QKeySequence("Ctrl+G"), this,
                  &Tmainfrm::mnu_open_gmlClick);
  dodaj_import_gml(*this, plik);
  dodaj_zapisz_jako(*this, plik);
  plik->addSeparator();
  plik->addAction("Zakończ", this, [this] { close(); });

  dodaj_polecenia_wymiany(
      m_ramki, {.okno = this,
                .projekt = [this] { return m_projekt->Database(); },
                .udostepnij = [](kit::db::store& db) { return std::make_shared<udostepniony_projekt>(db); },
                .zaznaczone_dzialki =
                    [this] { return m_rejestry.dzialki ? m_rejestry.dzialki->zaznaczone_id() : std::vector<int64_t>{}; },
                .ustawienia_importu_swd =
                    [this] {
                      const auto g = ustawienia_z_opcji({});
                      ustawienia_swd u;
                      u.lokalnie = g.lokalnie;
                      u.bez_redakcji = g.bez_redakcji;
                      u.wsp_etykiet = g.wsp_etykiet;
                      u.katalog_tmp = m_konf.dir_user;
                      return u;
                    },
                .mapa_swd = [](const ustawienia_swd& u) { return mapa_redakcji_importu(u.bez_redakcji); },
                .po_imporcie_swd = [this](const wynik_swd& w) { po_imporcie_swd(w); },
                .dir_user = m_konf.dir_user,
                .tytul = q(m_konf.tytul),
                .mini = m_konf.ustawienia.wersja_mini});

  // The tools that work on the open project's map.
  auto* narzedzia = menuBar()->addMenu("Narzędzia");
  narzedzia->setObjectName("mnu_tools");
  dodaj_polecenia_topologii(m_ramki, q(m_konf.ustawienia.pomoc));
  dodaj_polecenia_rejestrow(m_ramki, {this, &m_ramki, m_konf.dir_user, q(m_konf.tytul)});
  dodaj_opisy_mapy(*this, narzedzia);
  dodaj_polecenia_mapy(m_ramki, {.okno = this,
                                 .jest_projekt = [this] { return m_projekt->Database() != nullptr; },
                                 .brak_projektu = [this] { msg_brak_proj(); },
                                 .otworz_ponownie =
                                     [this] {
                                       const std::filesystem::path plik = last_db_name;
                                       new_ui();
                                       db_open(plik, true);
                                     },
                                 .obreby = [this] { return m_rejestry.dzialki ? &m_rejestry.dzialki->tobr : nullptr; }});

  auto* widok = menuBar()->addMenu("Widok");
  widok->setObjectName("mnu_widok");
  const std::pair<const char*, const char*> panele[] = {
      {"Dira", "pnl_map"},      {"Dane", "pnl_data"},   {"Powiązania", "pnl_linki"}, {"Archiwum", "pnl_arch"},
      {"Działki", "pnl_dz"},    {"Wypis", "pnl_info_dz"}, {"Osoby", "pnl_osoby"},  {"Budynki i lokale", "pnl_bud"}};
  for (const auto& [tytul, nazwa] : panele) {
    widok->addAction(przelacznik_panelu(m_panele.at(nazwa), tytul));
  }
  widok->addSeparator();
  widok->addAction("Przywróć domyślne ustawienie okien", this, &Tmainfrm::mnu_oknadefaultClick);
  dodaj_polecenia_widoku(*this, widok);
  dodaj_widok_mapy_www(*this, widok);
  dodaj_informacje_i_opcje(*this, menuBar());
  dodaj_pomoc(*this, menuBar());
  dodaj_o_programie(*this, menuBar());

  auto* konto = menuBar()->addMenu("Moje konto");
  konto->setObjectName("mnu_konto2");
  m_zmiana_hasla = konto->addAction("Zmiana hasła", this, &Tmainfrm::mnu_zmie_hasloClick);
  connect(konto, &QMenu::aboutToShow, this, [this] {
    // A main account changes its password here; a sub-account's password is its main
    // account's to set.
    m_zmiana_hasla->setVisible(zmiana_hasla_widoczna(session().main_user_id, session().akt_user_id));
  });
  menuBar()->addAction("Zamknij", this, [this] { close(); });
  m_pasek = new pasek_postepu(menuBar());
  menuBar()->setCornerWidget(m_pasek);
  pasek_postepu::ustaw_glowny(m_pasek);
  if (session().wersja_rcn)
    for (QMenu* m : {plik, widok}) m->menuAction()->setVisible(false);
}

QDockWidget* Tmainfrm::panel(const std::string& nazwa) const {
  const auto it = m_panele.find(nazwa);
  return it == m_panele.end() ? nullptr : it->second;
}

// --- frames ---

void Tmainfrm::zarejestruj_ramki() {
  // The price-register configuration has no frame of the full program, the map included.
  if (!session().wersja_rcn) dodaj_mape_glowna(m_ramki, [this] { return !tryb_wsadowy(); });
  // The label tool's layers are the window's list, kept in opcje.ini.
  if (auto* mapa = m_ramki.znajdz<Tgis_frame>("fgis")) mapa->warstwy_do_etykiet = &warstwy_do_etykiet;
  // The subsystems' frames register here as they arrive, each with its panel or tab.
  if (!session().wersja_rcn) {
    auto krok = [this](bool wstecz) -> std::optional<int32_t> {
      int32_t id = 0;
      if (wstecz ? m_historia.wstecz(id) : m_historia.naprzod(id)) return id;
      return std::nullopt;
    };
    m_rejestry = dodaj_ramki_rejestrow(
        m_ramki, {m_konf.dir_user, this, [krok] { return krok(true); }, [krok] { return krok(false); },
                  [this] { return !tryb_wsadowy(); },
                  [](QWidget* rodzic, int64_t id) { return otworz_edytor(id, rodzic).ok; }});
    // The reduced configuration has no "Punkty" tab: the frame then finds no place.
    auto admin = [] { return session().db_srv && session().db_srv->user().logon == "Admin"; };
    dodaj_ramke_punktow(m_ramki, {.dir_user = m_konf.dir_user,
                                  .okno = this,
                                  .slownik =
                                      [](QWidget* rodzic, const QString& tytul, const std::string& slownik) {
                                        Tslow_dlg d(tytul.toStdString(), slownik, rodzic);
                                        d.exec();
                                        return d.refresh;
                                      },
                                  .administrator = admin,
                                  .konto_rozszerzone = admin});
    dodaj_ramke_uslug_pobierania(m_ramki);
    auto* mapa = m_ramki.znajdz<Tgis_frame>("fgis");
    dodaj_panel_wypisu(m_ramki, [mapa]() -> const kit::gis::map* { return mapa ? &mapa->mapa().scena() : nullptr; });
    dodaj_ramki_korespondencji(m_ramki, this, m_konf.dir_user);
    auto* frap = dodaj_ramke_raportow(m_ramki, {.mapa = [mapa]() -> kit::gis::map* { return mapa ? &mapa->mapa().scena() : nullptr; },
                                   .dz_sas = [mapa](int64_t id) {
                                     return mapa ? mapa->mapa().get_dz_sas(id).toStdString() : std::string();
                                   },
                                   .wstaw_na_mape =
                                       [this, mapa](const std::filesystem::path& plik) {
                                         if (!mapa) return;
                                         pokaz_panel("pnl_map");
                                         wstaw_obraz_z_pliku(*mapa, QString::fromStdString(plik.string()));
                                       },
                                   .blokada_mapy = [mapa](bool b) {
                                     if (mapa) b ? mapa->zablokuj() : mapa->odblokuj();
                                   },
                                   .strona = ustawienia().strona});
    if (mapa)
      mapa->make_layer_nr_dz = [this] {
        if (auto* a = menuBar()->findChild<QAction*>(QStringLiteral("mnu_make_layer_nr_dz"))) a->trigger();
      };
    if (mapa && frap)
      mapa->test_wzde_arch = [this, frap] {
        pokaz_panel("pnl_rap");
        test_wzde_archiwum(*frap);
      };
  }
  if (auto* www = dodaj_www(*this))
    dodaj_wybor_kw(www->mnu_ekw_sub(), this, q(m_konf.tytul), [www](const wybrany_numer_kw& w) {
      www->otworz_kw(w.tytul.toStdString(), w.kw.toStdString());
    });
}

QWidget* Tmainfrm::strona_zakladki(const std::string& nazwa) const {
  for (int i = 0; i < m_pg1->count(); ++i)
    if (m_pg1->widget(i)->objectName() == QString::fromStdString(nazwa)) return m_pg1->widget(i);
  return nullptr;
}

bool Tmainfrm::umiesc_ramke(const std::string& nazwa, QWidget* widget) {
  if (auto* d = panel(nazwa)) {
    delete d->widget();
    d->setWidget(widget);
    return true;
  }
  auto* strona = strona_zakladki(nazwa);
  if (!strona || !strona->layout()) return false;
  while (auto* element = strona->layout()->takeAt(0)) {
    delete element->widget();
    delete element;
  }
  strona->layout()->addWidget(widget);
  return true;
}

void Tmainfrm::pokaz_panel(const std::string& nazwa) {
  if (auto* strona = strona_zakladki(nazwa)) {
    m_pg1->setCurrentWidget(strona);
    return;
  }
  auto* d = panel(nazwa);
  if (!d) return;
  // The tab of the panel's dock site comes forward, then the panel within it.
  if (auto* miejsce = qobject_cast<QMainWindow*>(d->parentWidget()); miejsce && m_pg1->indexOf(miejsce) >= 0)
    m_pg1->setCurrentWidget(miejsce);
  d->show();
  d->raise();
}

void Tmainfrm::ustaw_zakladki(polozenie_zakladek tryb) {
  // Tabs at a side run along it with their captions turned, each 80 pixels long; at the top or
  // the bottom they take the width of their captions.
  static const char* boczne = "QTabBar::tab { height: 80px; }";
  switch (tryb) {
    case polozenie_zakladek::lewo: m_pg1->setTabPosition(QTabWidget::West); break;
    case polozenie_zakladek::gora: m_pg1->setTabPosition(QTabWidget::North); break;
    case polozenie_zakladek::dol: m_pg1->setTabPosition(QTabWidget::South); break;
    case polozenie_zakladek::prawo: m_pg1->setTabPosition(QTabWidget::East); break;
  }
  const bool z_boku = tryb == polozenie_zakladek::lewo || tryb == polozenie_zakladek::prawo;
  m_pg1->tabBar()->setStyleSheet(z_boku ? boczne : "");
}

void Tmainfrm::zastosuj_skorke(const std::string& paleta) {
  auto s = czytaj_skorke(m_konf.dir_user);
  if (!paleta.empty()) s.paleta = paleta;
  const auto k = dira::zastosuj_skorke(s);
  skin_color = k.skin_color;
  skin_select_color = k.skin_select_color;
  skin_select_text_color = k.skin_select_text_color;
  skin_text_color = k.skin_text_color;
}

namespace {
/// Pixels per inch of the monitor showing the widget, in device pixels.
double dpi_monitora(const QWidget* w) {
  const QScreen* s = w->screen();
  return s ? s->logicalDotsPerInch() * w->devicePixelRatioF() : 96.0;
}
}  // namespace

void Tmainfrm::przywroc_szerokosc_legendy() {
  // The map frame starts without a project: it takes its legend, font and painting settings
  // now, so that a close before any project keeps them as they were.
  inicjuj_mape(fgis());
  const auto ini = kit::io::ini_file::load(m_konf.dir_user / "opcje.ini");
  const int w96 = ini.read_int("Wyglad", "legenda_w", -1);
  const double dpi = dpi_monitora(this);
  // The map frame took the stored width as it stands, which is right at 96 dpi.
  if (w96 < 0 || std::abs(dpi - 96.0 * devicePixelRatioF()) < 0.5) return;
  ustaw_szerokosc_legendy(fgis(), static_cast<int>(std::lround(z_96dpi(w96, dpi) / devicePixelRatioF())));
}

void Tmainfrm::zapisz_wyglad_przy_zamknieciu() {
  wyglad_zamkniecia w;
  w.tiledpaint = m_tiledpaint;
  w.last_db_name = last_db_name;
  w.warstwy_do_etykiet = warstwy_do_etykiet;
  if (const auto l = legenda(fgis())) {
    // Device pixels against the monitor's own pixels per inch.
    const double r = devicePixelRatioF();
    w.legenda = l->widoczna;
    w.legenda_w = szerokosc_legendy_do_zapisu(l->widoczna, static_cast<int>(std::lround(l->szerokosc * r)),
                                              static_cast<int>(std::lround(l->szerokosc_ramki * r)), dpi_monitora(this));
    w.legenda_fs = l->rozmiar_czcionki;
  }
  // The documents preview and the WWW tab's lists write their sizes here once they exist.
  zapisz_wyglad(m_konf.dir_user, w);
}

bool Tmainfrm::przekaz_kolko_mapie(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return false;
  auto* cel = qobject_cast<QWidget*>(watched);
  QWidget* viewer = przegladarka(fgis());
  if (!cel || !viewer) return false;
  QWidget* fokus = QApplication::focusWidget();
  if (!fokus || (fokus != viewer && !viewer->isAncestorOf(fokus))) return false;
  if (cel == viewer || viewer->isAncestorOf(cel)) return false;
  // Only widgets of this window (its floating panels included) hand the wheel on.
  bool nasz = false;
  for (QWidget* w = cel; w && !nasz; w = w->parentWidget()) nasz = w == this;
  if (!nasz) return false;
  const auto* e = static_cast<QWheelEvent*>(event);
  const QPointF miejsce = viewer->mapFromGlobal(e->globalPosition());
  QWheelEvent kopia(miejsce, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                    e->phase(), e->inverted());
  QCoreApplication::sendEvent(viewer, &kopia);
  return true;
}

// --- layout ---

void Tmainfrm::zapisz_uklad_okien() {
  uklad_okien u;
  for (const auto& [nazwa, miejsce] : m_miejsca)
    u.stany.emplace_back(nazwa, miejsce->saveState(wersja_ukladu).toBase64().toStdString());
  for (const auto& [nazwa, d] : m_panele) {
    panel_ukladu p;
    p.nazwa = nazwa;
    if (auto* m = qobject_cast<QMainWindow*>(d->parentWidget())) p.obszar = nazwa_obszaru(m->dockWidgetArea(d));
    p.widoczny = d->toggleViewAction()->isChecked();  // a panel behind another tab is still shown
    p.plywajacy = d->isFloating();
    p.x = d->x();
    p.y = d->y();
    p.w = d->width();
    p.h = d->height();
    u.panele.push_back(p);
  }
  zapisz_uklad(m_konf.dir_user, u);
}

void Tmainfrm::wczytaj_uklad_okien() {
  const auto u = czytaj_uklad(m_konf.dir_user);
  if (!u) return;
  undock_width = -1;  // loading moves panels: nothing recorded, nothing resized
  std::set<QMainWindow*> odtworzone;
  for (const auto& [nazwa, stan] : u->stany) {
    const auto it = m_miejsca.find(nazwa);
    if (it != m_miejsca.end() &&
        it->second->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(stan)), wersja_ukladu))
      odtworzone.insert(it->second);
  }
  // Sites without a packed state (a layout of an older program) take the panel sections.
  for (const auto& p : u->panele) {
    auto* d = panel(p.nazwa);
    if (!d || p.nazwa == "pnl_test" || odtworzone.contains(qobject_cast<QMainWindow*>(d->parentWidget()))) continue;
    d->setVisible(p.widoczny);
    if (p.plywajacy && p.w > 0 && p.h > 0) d->setGeometry(p.x, p.y, p.w, p.h);
  }
  zastosuj_kroki_ukladu(u->wersja);
}

void Tmainfrm::zastosuj_kroki_ukladu(int wersja) {
  auto* dock = m_miejsca.at("dock");
  auto pokaz = [this](const char* nazwa) {
    if (auto* d = panel(nazwa)) d->show();
  };
  for (const auto krok : kroki_aktualizacji(wersja)) {
    switch (krok) {
      case krok_ukladu::dokumenty_lewo:
        dock->addDockWidget(Qt::LeftDockWidgetArea, panel("pnl_dokumenty"));
        pokaz("pnl_dokumenty");
        break;
      case krok_ukladu::google_prawo:
        dock->addDockWidget(Qt::RightDockWidgetArea, panel("pnl_google"));
        pokaz("pnl_google");
        break;
      case krok_ukladu::dokumenty_wypis:
        dock->tabifyDockWidget(panel("pnl_info_dz"), panel("pnl_dokumenty"));
        panel("pnl_dokumenty")->setVisible(m_konf.serwer);
        break;
      case krok_ukladu::budlok: pokaz("pnl_budlok"); break;
      case krok_ukladu::archiwum:
        dock->tabifyDockWidget(panel("pnl_data"), panel("pnl_arch"));
        pokaz("pnl_arch");
        pokaz("pnl_data");
        panel("pnl_data")->raise();
        break;
      case krok_ukladu::atlas: pokaz("pnl_atlas"); break;
    }
  }
}

void Tmainfrm::mnu_oknadefaultClick() {
  std::error_code ec;
  if (!std::filesystem::exists(m_konf.dir_user / "layout.ini", ec)) return;
  usun_uklad(m_konf.dir_user);
  m_uklad_domyslny = true;
  if (QMessageBox::question(this, q(m_konf.tytul),
                            "Aby dokończyć wymagane jest ponowne uruchomienie programu. Czy chcesz teraz zamknąć program?") ==
      QMessageBox::Yes)
    close();
}

bool Tmainfrm::eventFilter(QObject* watched, QEvent* event) {
  if (przekaz_kolko_mapie(watched, event)) return true;
  auto* d = qobject_cast<QDockWidget*>(watched);
  if (d && d->isFloating()) {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier)) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- project ---

void Tmainfrm::ostrzez(const QString& tekst) {
  if (tryb_wsadowy()) {
    std::cerr << tekst.toStdString() << std::endl;
    return;
  }
  QMessageBox::warning(this, q(m_konf.tytul), tekst);
}

bool Tmainfrm::db_open(const std::filesystem::path& plik, bool komunikat) {
  return otworz_projekt(plik, komunikat) == wynik_otwarcia::otwarty;
}

wynik_otwarcia Tmainfrm::otworz_projekt(const std::filesystem::path& plik, bool komunikat) {
  if (m_konf.ustawienia.serwer_dodi) {
    // A project served by a map server would have the server run this program's queries;
    // the server runs none sent by a client, so such a project is not opened at all rather
    // than a local file of the same name in its place.
    if (komunikat) ostrzez(q(msg_serwer_map));
    return wynik_otwarcia::blad_otwarcia;
  }
  const auto wynik = m_projekt->db_open(plik);
  if (wynik == wynik_otwarcia::otwarty) {
    po_otwarciu();
  } else if (komunikat || wynik != wynik_otwarcia::brak_dostepu) {
    ostrzez(q(komunikat_otwarcia(wynik, plik)));
  }
  ustaw_caption_programu();
  return wynik;
}

void Tmainfrm::po_otwarciu() {
  const auto& plik = m_projekt->plik();
  last_db_name = plik.string();
  if (auto* d = panel("pnl_map"))
    d->setWindowTitle(q("Dira [" + plik.filename().string() + "; " + plik.parent_path().string() + "/]"));
  if (!tryb_wsadowy()) zaladuj_informacje_usera();
}

void Tmainfrm::zaladuj_informacje_usera() {
  auto& s = session();
  const auto pola = s.db_srv ? pobierz_definicje(*s.db_srv) : std::nullopt;
  dira::zaladuj_informacje_usera(tuser_info, pola, m_projekt->Database());
}

void Tmainfrm::new_ui() {
  m_projekt->new_ui();
  ustaw_caption_programu();
}

void Tmainfrm::ustaw_caption_programu() {
  // The price-register configuration and the maker's own account keep their title.
  if (session().wersja_rcn || session().akt_user_id == 1) return;
  setWindowTitle(q(tytul_programu(*m_projekt, m_konf.tytul)));
}

namespace {
/// The frames init_framy reloads, in this order (then any other registered frame).
constexpr std::string_view kolejnosc_init[] = {"fdzialki", "fosoby", "fbud", "fbudlok", "fatlas", "fdok",
                                                "fgis",     "fadr_oso", "fadr_pis", "finfo_dz", "fgm", "frcw",
                                                "fprace",   "foperat", "fpkt",     "fwfs"};
/// The frames that show the object ustaw_dane chose, in this order (then any other).
constexpr std::string_view kolejnosc_danych[] = {"fdane", "flinki", "farch"};
/// The price-register frame: reloaded in every configuration while its tab is shown.
constexpr std::string_view rcw_new = "frcw_new";
}  // namespace

void Tmainfrm::init_framy() {
  auto* db = m_projekt->Database();
  if (!db) return;
  if (!session().wersja_rcn)
    for (const auto& nazwa : m_ramki.nazwy(kolejnosc_init))
      if (nazwa != rcw_new) m_ramki.init(nazwa, *db);
  const int rcn = m_pg1->indexOf(strona_zakladki("tab_rcw_new"));
  if (rcn >= 0 && m_pg1->isTabVisible(rcn)) m_ramki.init(rcw_new, *db);
}

void Tmainfrm::msg_brak_proj() {
  QMessageBox::information(this, q(m_konf.tytul),
                           "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
}

void Tmainfrm::ustaw_dane(int32_t id, bool save_hist) {
  if (save_hist) m_historia.zapisz(id);
  m_ramki.ustaw_dane(id, kolejnosc_danych);
}

void Tmainfrm::mnu_nowyClick() {
  const QString plik = plik_do_zapisu(this, "Nowy", {}, filtr_projektu, QFileDialog::DontConfirmOverwrite);
  if (plik.isEmpty()) return;
  std::filesystem::path p = plik.toStdString();
  if (p.extension() != ".kk5") p += ".kk5";
  if (db_open(p, false)) zapisz_last(m_konf.dir_user, p.string());
}

void Tmainfrm::mnu_open_dodi_k5Click() {
  const QString plik = QFileDialog::getOpenFileName(this, "Otwórz", {}, filtr_projektu_i_szkicu);
  if (plik.isEmpty()) return;
  if (db_open(plik.toStdString(), true)) zapisz_last(m_konf.dir_user, plik.toStdString());
}

void Tmainfrm::odbuduj_ostatnie() {
  m_ostatnie->clear();
  int poz = 0;
  for (const auto& plik : czytaj_last(m_konf.dir_user)) {
    auto* a = m_ostatnie->addAction(q(std::filesystem::path(plik).filename().string()));
    a->setToolTip(q(plik));
    a->setData(++poz);
    connect(a, &QAction::triggered, this, [this, plik] {
      std::error_code ec;
      if (!std::filesystem::exists(plik, ec)) {
        toast("Brak pliku \"" + plik + "\" na dysku!");
        return;
      }
      if (db_open(plik, true)) zapisz_last(m_konf.dir_user, plik);
    });
  }
}

void Tmainfrm::mnu_open_gmlClick() {
  const QString plik = wybierz_plik_gml(this);
  if (plik.isEmpty()) return;
  const std::filesystem::path p = plik.toStdString();
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) {
    toast("BRAK pliku: " + p.filename().string());
    return;
  }
  interfejs_importu ui;
  ui.potwierdz = [this](const std::string& pytanie) {
    return QMessageBox::question(this, q(m_konf.tytul), q(pytanie)) == QMessageBox::Yes;
  };
  ui.po_imporcie = [this] {
    mapa_po_imporcie(fgis(), m_projekt->Database(), false);
    init_framy();
  };
  wczytaj_gml_bezposrednio(*m_projekt, m_konf.dir_user, {p, false, false, m_przel.xy == "1", m_przel.rcn == "1"}, ui);
  if (m_projekt->otwarty()) po_otwarciu();
  ustaw_caption_programu();
}

void Tmainfrm::po_imporcie_swd(const wynik_swd& w) {
  // The import wrote the project's options itself: the shell's copy is read again.
  opc_wczytaj(opc_projekt);
  if (w.ok) {
    session().gml2021 = true;
    if (w.wsp_etykiet) session().opcje_usera.wsp_etykiet = *w.wsp_etykiet;
  }
  mapa_po_imporcie(fgis(), m_projekt->Database(), false);
  init_framy();
}

wynik_importu Tmainfrm::importuj_w_oknie(kit::db::store& db, const std::filesystem::path& plik,
                                        const ustawienia_importu& u) {
  // The window's worker writes through its own connection to the project file.
  udostepniony_projekt udostepniony(db);
  Tgml_read_dlg dlg(this, 0);
  dlg.file_name = plik;
  dlg.projekt = db.db().file();
  dlg.ustawienia = u;
  dlg.admin = session().db_srv && session().db_srv->user().logon == "Admin";
  dlg.w_serii = m_seria_importu.has_value();
  dlg.exec();
  wynik_importu w = dlg.wynik();
  if (m_seria_importu) m_seria_importu->push_back({plik, w.ok, w.ok ? w.tekst_konca : w.komunikat});
  if (w.ok && u.roznicowy) {
    Tgml_read_log_dlg log(this, w.troz, w.tdel);
    log.exec();
  }
  return w;
}

std::vector<wynik_pliku_importu> Tmainfrm::zakoncz_serie_importu() {
  auto w = m_seria_importu.value_or(std::vector<wynik_pliku_importu>{});
  m_seria_importu.reset();
  return w;
}

void Tmainfrm::mnu_zmie_hasloClick() {
  if (!session().db_srv) return;
  Tzmiana_hasla_dlg dlg(*session().db_srv, true, this);
  dlg.exec();
}

// --- start-up ---

void Tmainfrm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (m_pokazane) return;
  m_pokazane = true;
  const QRect g = geometry();
  if (const auto poz = czytaj_pozycje_okna(m_konf.dir_user, {g.left(), g.top(), g.height(), g.width()})) {
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    setGeometry(poz->l, poz->t, poz->w, poz->h);
  } else if (okno_zmaksymalizowane(m_konf.dir_user)) {
    // Without a window manager the maximised state alone leaves the window as it was.
    if (const QScreen* e = screen()) setGeometry(e->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  po_pokazaniu();
}

void Tmainfrm::po_pokazaniu() {
  if (m_przel.ukryte_okno(m_konf.ustawienia.wersja_mini)) hide();
  if (!session().wersja_rcn) pierwsza_zakladka();
  auto& s = session();
  if (s.db_srv) s.akt_user_id = static_cast<int>(s.db_srv->user().id);
  if (tryb_wsadowy()) {
    wykonaj_wsad();
    return;
  }
  // The server serves nothing but the change while the password is a default or mailed one:
  // then the user's options are read once the window is up and the change went through.
  const auto konto = s.db_srv ? pobierz_konto(*s.db_srv) : std::nullopt;
  m_opcje_po_zmianie_hasla = konto && konto->haslo_domyslne;
  s.wersja_dostepna = konto ? konto->wersja_dostepna : 0;
  if (!m_opcje_po_zmianie_hasla) wczytaj_opcje_usera();
  uslugi_archiwum().teryt_csv = &teryt_csv;
  m_timer_start.start();
}

void Tmainfrm::wczytaj_opcje_usera() {
  if (const auto w = opc_wczytaj(opc_serwer); !w) toast(komunikat(w.error()));
  // The counties are the server's too: asked for only once it serves the account.
  zaladuj_teryt_csv(teryt_csv);
  if (const auto z = tryb_zakladek()) ustaw_zakladki(*z);
  czytaj_opcje_usera();
}

void Tmainfrm::pierwsza_zakladka() {
  auto pokaz = [this](const char* nazwa) {
    for (int i = 0; i < m_pg1->count(); ++i)
      if (m_pg1->widget(i)->objectName() == nazwa) {
        m_pg1->setCurrentIndex(i);
        return i;
      }
    return -1;
  };
  // The points tab is shown once first, so that it lays itself out.
  pokaz("tab_pkt");
  pokaz("dock");
  if (!ini_opc_bool("prace_start", false)) return;
  const int prace = pokaz("tab_prace");
  if (prace > 0) m_pg1->tabBar()->moveTab(prace, 0);
}

void Tmainfrm::timer_start_tick() {
  m_timer_start.stop();
  auto& s = session();
  if (s.db_srv) {
    const auto konto = wymus_zmiane_hasla(*s.db_srv, [this, &s] {
      Tzmiana_hasla_dlg dlg(*s.db_srv, false, this);
      dlg.exec();
      return dlg.ok;
    });
    s.main_user_id = konto_glowne(konto.konto, s.akt_user_id);
  }
  if (std::exchange(m_opcje_po_zmianie_hasla, false)) wczytaj_opcje_usera();
  const bool otwarte = !m_konf.parametry.empty() && otworz_z_wiersza();
  std::error_code ec;
  if (!otwarte && opc_get_bool(opc_serwer, "open_last" + std::to_string(s.akt_user_id), true) &&
      !last_db_name.empty() && std::filesystem::exists(last_db_name, ec))
    db_open(last_db_name, false);
  // A legend wider than two thirds of the map is narrowed to them.
  if (const auto l = legenda(fgis()); l && l->szerokosc > l->szerokosc_ramki / 3 * 2)
    ustaw_szerokosc_legendy(fgis(), l->szerokosc_ramki / 3 * 2);
}

bool Tmainfrm::otworz_z_wiersza() {
  const auto plan = plan_z_wiersza(m_konf.parametry);
  interfejs_importu ui;
  ui.potwierdz = [this](const std::string& pytanie) {
    return QMessageBox::question(this, q(m_konf.tytul), q(pytanie)) == QMessageBox::Yes;
  };
  ui.po_imporcie = [this] {
    mapa_po_imporcie(fgis(), m_projekt->Database(), false);
    init_framy();
  };
  const bool xy = m_przel.xy == "1";
  switch (plan.co) {
    case plan_otwarcia::rodzaj::nic: return false;
    case plan_otwarcia::rodzaj::projekt_o: return db_open(plan.plik, true);
    case plan_otwarcia::rodzaj::projekt_kk5:
      if (!db_open(plan.plik, true)) return false;
      zapisz_last(m_konf.dir_user, plan.plik.string());
      return true;
    case plan_otwarcia::rodzaj::gml_bez_projektu: {
      const bool ok = wczytaj_gml_bezposrednio(*m_projekt, m_konf.dir_user, {plan.plik, false, false, xy, m_przel.rcn == "1"}, ui).ok;
      if (m_projekt->otwarty()) po_otwarciu();
      ustaw_caption_programu();
      return ok || m_projekt->otwarty();
    }
    case plan_otwarcia::rodzaj::import_gml:
      if (!db_open(plan.plik, false)) return false;
      wczytaj_gml(*m_projekt, {plan.zrodlo, false, false, xy, m_przel.rcn == "1"}, ui);
      ustaw_caption_programu();
      return true;
  }
  return false;
}

void Tmainfrm::wykonaj_wsad() {
  srodowisko_wsadu srodowisko;
  srodowisko.dir_user = m_konf.dir_user;
  srodowisko.serwer = session().db_srv;
  srodowisko.otworz = [this](const std::filesystem::path& plik) { return otworz_projekt(plik, false); };
  srodowisko.projekt = [this] { return m_projekt->Database(); };
  srodowisko.importuj = [this](const zadanie_importu& zadanie) {
    // No map is loaded: the run closes right after, and its exports read the project.
    return wczytaj_gml(*m_projekt, zadanie, interfejs_importu{});
  };
  srodowisko.zamknij = [this] { m_projekt->new_ui(); };
  const auto wynik = uruchom_wsad(m_przel, srodowisko);
  m_kod_wyjscia = wynik.kod_wyjscia();
  if (const auto tekst = komunikat_wsadu(wynik); !tekst.empty()) std::cerr << tekst << std::endl;
  if (!wynik.uwagi.empty()) std::cerr << wynik.uwagi << std::endl;
  // The run ends as soon as its work is done; the close comes once the message loop runs.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void Tmainfrm::closeEvent(QCloseEvent* event) {
  if (tryb_wsadowy()) {
    m_projekt->new_ui();
    event->accept();
    // The hidden window was never shown, so its closing does not end the message loop.
    QCoreApplication::quit();
    return;
  }
  // The parcel current now is where the parcel list starts when the project opens again.
  const bool rcn = session().wersja_rcn;
  if (auto* db = rcn ? nullptr : m_projekt->Database()) {
    const std::string idd = biezaca_dzialka(m_historia, *db);
    if (!idd.empty()) opc_set_str(opc_projekt, "last_idd_dz", idd);
  }
  zamykamy = true;
  tab_tymcz_zamknij();
  if (!m_uklad_domyslny) zapisz_uklad_okien();
  // The price-register configuration leaves the user's opcje.ini as it found it.
  if (!rcn) zapisz_wyglad_przy_zamknieciu();
  m_projekt->new_ui();
  event->accept();
}

}  // namespace dira
