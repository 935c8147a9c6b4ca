#include "app/ui/tmainfrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <iostream>
#include <utility>

#include "app/informacje_projektu.h"
#include "app/ui/mpzp_ui.h"
#include "app/opcje_wpisy.h"
#include "app/pisownia.h"
#include "app/powiaty.h"
#include "app/start.h"
#include "app/ui/aktualizacja_dlg.h"
#include "app/ui/polecenia_administracji.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/mapa_www_panel.h"
#include "app/ui/podsystemy.h"
#include "app/ui/polecenia_powloki.h"
#include "app/ui/projekt_serwera_okna.h"
#include "app/ui/projekt_z_pliku.h"
#include "app/ui/skorka.h"
#include "app/ui/wyglad_okna.h"
#include "app/zamkniecie.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/sql_mem.h"
#include "common/ui/pasek_postepu.h"
#include "common/uslugi_programu.h"
#include "editor/ui/otworz_edytor.h"
#include "exchange/ui/konwersja_dlg.h"
#include "kit/db/rest.h"
#include "kit/io/ini.h"
#include "model/archiwum.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/xsd_schema.h"

namespace dira {

Tmainfrm* mainfrm = nullptr;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

Tmainfrm::Tmainfrm(konfiguracja_okna konfiguracja, QWidget* parent)
    : QMainWindow(parent),
      m_konf(std::move(konfiguracja)),
      m_pg1(new QTabWidget(this)),
      m_panele(std::make_unique<panele_okna>(m_pg1, m_konf.ustawienia.wersja_mini, session().wersja_rcn)),
      m_ramki({.umiesc = [this](const std::string& p, QWidget* w) { return m_panele->umiesc(p, w); },
               .pokaz_obiekt = [this](int32_t id, bool historia) { ustaw_dane(id, historia); },
               .pokaz_panel = [this](const std::string& p) { m_panele->pokaz(p); },
               .menu = menuBar(),
               .nowa_zakladka = [this](const zakladka_okna& z) { return m_panele->dodaj(z); },
               .nowy_panel = [this](const panel_okna& p) { return m_panele->dodaj(p); },
               .bez_ramek = session().wersja_rcn}) {
  mainfrm = this;
  setObjectName("mainfrm");
  m_przel = czytaj_przelaczniki(m_konf.parametry);
  m_batch_exp = m_przel.batch_exp(m_konf.ustawienia.wersja_mini);
  if (m_konf.ustawienia.wersja_mini) m_konf.tytul = "DIRA.k5 wersja mini";
  if (session().wersja_rcn) m_konf.tytul = "DIRA.k5 wersja RCN";
  setWindowTitle(q(m_konf.tytul));
  pytaj_haslo_mapy = [this](const adres_serwera& serwer, bool odrzucone) {
    return pytaj_haslo_mapy_dlg(this, serwer, odrzucone);
  };

  const auto opcje = kit::io::ini_file::load(m_konf.dir_user / "opcje.ini");
  const opcje_z_ini opcje_programu(m_konf.dir_user / "opcje.ini");
  last_db_name = opcje_programu.czytaj(opc::last_db_name);
  warstwy_do_etykiet = opcje_programu.czytaj(opc::warstwy_do_etykiet);
  m_tiledpaint = opcje.read_bool("Wyglad", "tiledpaint", false);

  zdarzenia_projektu zdarzenia;
  zdarzenia.zamykanie = [this] {
    m_ramki.zamykanie();
    ustaw_dane(-1, false);
  };
  zdarzenia.konwersja = [this] {
    return konwertuj_projekt(this, *m_projekt->Database(), session().lokalnie).ok;
  };
  zdarzenia.wczytanie = [this] {
    mapa_otworz_projekt(fgis(), m_projekt->Database());
    init_framy();
    return true;
  };
  m_projekt = std::make_unique<projekt>(std::move(zdarzenia));

  oproznij_tmp(m_konf.dir_user);
  // The letter editors check spelling with the dictionaries of the documents folder; a batch run
  // opens no editor, and reading the dictionaries took most of its start.
  if (!dir_docs.empty() && !tryb_wsadowy()) ustaw_pisownie(dir_docs, m_konf.dir_user);
  // The schemas a user put into the common data folder come before the ones shipped.
  wczytaj_all_xsd(txsd, m_konf.dir_user, foldery_xsd());
  session().txsd = &txsd;
  wczytaj_xsd_2015(txsd2015, foldery_xsd());
  session().txsd2015 = &txsd2015;
  m_pg1->setObjectName("pg1");
  setCentralWidget(m_pg1);
  // The window's own places, then each subsystem's with its frames; all placed at once.
  dodaj_panele_okna(m_ramki);
  m_rejestry = zarejestruj_ramki(*this, m_ramki);
  m_panele->rozmiesc();
  // After an editor save the data panels show the object as it now is; its class's lists reload.
  ustaw_po_zapisie_edytora([this](const wynik_zapisu& w) {
    ustaw_dane(static_cast<int32_t>(w.id), false);
    if (m_rejestry.po_zapisie_obiektu) m_rejestry.po_zapisie_obiektu(var_txt(w.o_n["Typ"]));
  });
  ustaw_redakcje_jednego_obiektu();
  ustaw_mape_importu_glownej();
  zbuduj_menu();
  m_panele->wczytaj_uklad(m_konf.dir_user, m_konf.serwer);
  m_panele->ukryj_niepelne();
  zastosuj_skorke();
  przywroc_szerokosc_legendy(*this, fgis(), m_konf.dir_user);
  // Wheel events of every widget pass here first (see przekaz_kolko_mapie), every dialog's
  // showing (poszerz_do_tytulu) and the decimal points typed into number boxes.
  qApp->installEventFilter(this);
  resize(1200, 800);

  // Interactive imports run in the import window; a batch run imports on this thread.
  if (!tryb_wsadowy()) ustaw_importer_gml([this](kit::db::store& db, const std::filesystem::path& plik,
                                                 const ustawienia_importu& u) {
    return importuj_w_oknie(this, db, plik, u, m_seria_importu);
  });

  m_timer_start.setSingleShot(true);
  m_timer_start.setInterval(100);
  connect(&m_timer_start, &QTimer::timeout, this, &Tmainfrm::timer_start_tick);
}

Tmainfrm::~Tmainfrm() {
  if (!tryb_wsadowy()) ustaw_importer_gml({});
  ustaw_mape_importu({});
  m_projekt->new_ui();
  if (uslugi_sesji().archiwum.teryt_csv == &teryt_csv) uslugi_sesji().archiwum.teryt_csv = nullptr;
  if (session().txsd == &txsd) session().txsd = nullptr;
  if (session().txsd2015 == &txsd2015) session().txsd2015 = nullptr;
  ustaw_po_zapisie_edytora({});
  if (mainfrm == this) mainfrm = nullptr;
}

void Tmainfrm::zbuduj_menu() {
  auto* plik = menuBar()->addMenu("Plik");
  plik->setObjectName("mnu_plik");
  dodaj_polecenia_projektu(*this, plik, m_przel);
  dodaj_import_gml(*this, plik);
  dodaj_zapisz_jako(*this, plik);
  plik->addSeparator();
  plik->addAction("Zakończ", this, [this] { close(); });

  zarejestruj_polecenia(*this, m_ramki, m_rejestry);

  auto* widok = menuBar()->addMenu("Widok");
  widok->setObjectName("mnu_widok");
  m_panele->dodaj_przelaczniki(widok);
  widok->addSeparator();
  dodaj_polecenia_widoku(*this, widok);
  dodaj_widok_mapy_www(*this, widok);
  dodaj_menu_mpzp(*this, menuBar());
  dodaj_menu_powloki(*this, menuBar());
  m_pasek = new pasek_postepu(menuBar());
  menuBar()->setCornerWidget(m_pasek);
  pasek_postepu::ustaw_glowny(m_pasek);
  if (session().wersja_rcn)
    for (QMenu* m : {plik, widok}) m->menuAction()->setVisible(false);
}

void Tmainfrm::zastosuj_skorke(const std::string& paleta) {
  auto s = czytaj_skorke(m_konf.dir_user);
  if (!paleta.empty()) s.paleta = paleta;
  kolory = dira::zastosuj_skorke(s);
  m_ramki.zastosuj_skorke(kolory);
}

bool Tmainfrm::eventFilter(QObject* watched, QEvent* event) {
  poszerz_do_tytulu(watched, event);
  return kropka_dziesietna(watched, event) || przekaz_kolko_mapie(*this, fgis(), watched, event) ||
         QMainWindow::eventFilter(watched, event);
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
  // With a map server set every opening goes to its project, never to a local file in its place.
  const auto serwer = serwer_projektu(m_konf.ustawienia);
  const auto l = serwer ? zaloguj_do_mapy(*m_projekt, *serwer, m_haslo_mapy, tryb_wsadowy() ? pytanie_o_haslo{} : pytaj_haslo_mapy)
                        : logowanie_mapy{m_projekt->db_open(plik)};
  // A refused newer project is always told, a file's other failures but a missing access right too.
  const bool powiedz = komunikat || l.wynik == wynik_otwarcia::nowsza_wersja || (!serwer && l.wynik != wynik_otwarcia::brak_dostepu);
  if (l.wynik == wynik_otwarcia::otwarty) po_otwarciu();
  else if (!l.anulowane && powiedz) ostrzez(q(serwer ? komunikat_otwarcia(l.wynik, *serwer) : komunikat_otwarcia(l.wynik, plik)));
  ustaw_caption_programu();
  return l.wynik;
}

void Tmainfrm::po_otwarciu() {
  if (!m_projekt->serwer()) last_db_name = m_projekt->plik().string();  // a served project is no file
  // A project holding a plan offers its menu.
  if (auto* m = menuBar()->findChild<QMenu*>("mnu_mpzp"))
    m->menuAction()->setVisible(!session().wersja_rcn && opcje_sesji().czytaj(opc::mpzp) != 0);
  if (auto* d = panel("pnl_map")) d->setWindowTitle(q(tytul_panelu_mapy(*m_projekt)));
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
/// The frames init_framy reloads, in this order (then any other registered frame; a frame of
/// a working file of its own, as the price register's, has no init and stays as it is).
constexpr std::string_view kolejnosc_init[] = {"fdzialki", "fosoby",   "fbud",     "fbudlok",  "fatlas", "fdok",
                                                "fgis",     "fadr_oso", "fadr_pis", "finfo_dz", "fgm",    "fprace",
                                                "foperat",  "fpkt",     "fwfs"};
/// The frames that show the object ustaw_dane chose, in this order (then any other).
constexpr std::string_view kolejnosc_danych[] = {"fdane", "flinki", "farch"};
}  // namespace

void Tmainfrm::init_framy() {
  auto* db = m_projekt->Database();
  if (!db) return;
  for (const auto& nazwa : m_ramki.nazwy(kolejnosc_init)) m_ramki.init(nazwa, *db);
}

void Tmainfrm::msg_brak_proj() {
  QMessageBox::information(this, q(m_konf.tytul),
                           "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
}

void Tmainfrm::ustaw_dane(int32_t id, bool save_hist) {
  if (save_hist) m_historia.zapisz(id);
  m_ramki.ustaw_dane(id, kolejnosc_danych);
}

std::vector<wynik_pliku_importu> Tmainfrm::zakoncz_serie_importu() {
  auto w = m_seria_importu.value_or(std::vector<wynik_pliku_importu>{});
  m_seria_importu.reset();
  return w;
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
  if (!session().wersja_rcn) m_panele->pierwsza_zakladka(opcje_sesji().czytaj(opc::prace_start));
  auto& s = session();
  if (s.db_srv) s.akt_user_id = static_cast<int>(s.db_srv->user().id);
  // The server serves nothing but the change while the password is a default or mailed one:
  // then the user's options are read once the window is up and the change went through.
  const auto konto = s.db_srv ? pobierz_konto(*s.db_srv) : std::nullopt;
  m_opcje_po_zmianie_hasla = konto && konto->haslo_domyslne;
  s.wersja_dostepna = konto ? konto->wersja_dostepna : 0;
  s.aktualizacja_wymagana = konto && konto->aktualizacja_wymagana;
  pokaz_menu_administracji(menuBar());
  if (!m_opcje_po_zmianie_hasla) wczytaj_opcje_usera();
  uslugi_sesji().archiwum.teryt_csv = &teryt_csv;
  m_timer_start.start();
}

void Tmainfrm::wczytaj_opcje_usera() {
  if (const auto w = opcje_sesji().wczytaj(miejsce_opcji::serwer); !w) toast(komunikat(w.error()));
  // The counties are the server's too: asked for only once it serves the account.
  zaladuj_teryt_csv(teryt_csv);
  if (const auto z = tryb_zakladek()) ustaw_zakladki(*z);
  czytaj_opcje_usera();
}

void Tmainfrm::timer_start_tick() {
  m_timer_start.stop();
  auto& s = session();
  wymus_zmiane_hasla_przy_starcie(this);
  if (std::exchange(m_opcje_po_zmianie_hasla, false)) wczytaj_opcje_usera();
  // A project opened since the window showed (from the list, a dropped file) stays: closing it
  // for the last one lost what the user had opened, and the panels' hold on it.
  const bool otwarte = (!m_konf.parametry.empty() && otworz_z_wiersza(*this, m_przel, m_konf.parametry)) ||
                       m_projekt->otwarty();
  std::error_code ec;
  // A surveyor of an office works in its served project: it opens at the start.
  if (!otwarte && serwer_projektu(m_konf.ustawienia)) db_open({}, true);
  else if (!otwarte && opcje_sesji().czytaj(opc::open_last, std::to_string(s.akt_user_id)) &&
      !last_db_name.empty() && std::filesystem::exists(last_db_name, ec))
    db_open(last_db_name, false);
  zwez_legende(fgis());
  // Once per start, outside the price-register configuration.
  if (!s.wersja_rcn) QTimer::singleShot(100, this, [this] { aktualizacja_przy_starcie(*this); });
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
    if (!idd.empty()) opcje_sesji().ustaw(opc::last_idd_dz, idd);
  }
  zamykamy = true;
  if (!m_uklad_domyslny) zapisz_uklad_okien();
  // The price-register configuration leaves the user's opcje.ini as it found it.
  if (!rcn)
    zapisz_wyglad_mapy(*this, fgis(), m_konf.dir_user,
                       {.tiledpaint = m_tiledpaint, .last_db_name = last_db_name, .warstwy_do_etykiet = warstwy_do_etykiet});
  m_projekt->new_ui();
  event->accept();
}

}  // namespace dira
